#include <gtest/gtest.h>

#include "qorltools/files/file_info.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xplatform.h"
#include "test_file_name_support.h"

using file_test::FreshRegistry;
using file_test::String;
using file_test::TempFolder;
using file_test::W;

namespace {

CFileInfo Parse(const wchar_t* name, _FILENAME_TYPE type = FILENAME_UNKNOWN, unsigned int classId = 0) {
  CFileInfo info;
  info.Init(CFileNameSpec(name, classId), type);
  return info;
}

String CurrentFolder() {
  String folder;
  xGetCurrentDirectory(folder);
  return folder;
}

using FileInfoTest = FreshRegistry;

TEST_F(FileInfoTest, SplitsNames) {
  const struct {
    const wchar_t* input;
    const wchar_t* complete;
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* extension;
    const wchar_t* root;
    bool folder;
  } cases[] = {
      {L"/models/ship.obj", L"/models/ship.obj", L"/models/", L"ship", L".obj", L"/", false},
      {L"C:\\models\\ship.obj", L"C:/models/ship.obj", L"C:/models/", L"ship", L".obj", L"C:/", false},
      {L"\\\\server\\share\\a.obj", L"//server/share/a.obj", L"//server/share/", L"a", L".obj", L"//server/share",
       false},
      // A dot in a folder name is no extension.
      {L"/ver1.2/readme", L"/ver1.2/readme", L"/ver1.2/", L"readme", L"", L"/", false},
      {L"/x/archive.tar.gz", L"/x/archive.tar.gz", L"/x/", L"archive.tar", L".gz", L"/", false},
      // A host file name may hold a '?': only URLs have a query.
      {L"/x/what?.txt", L"/x/what?.txt", L"/x/", L"what?", L".txt", L"/", false},
      {L"/models/", L"/models/", L"/models/", L"", L"", L"/", true},
      {L"/", L"/", L"/", L"", L"", L"/", true},
      {L"/a/b", L"/a/b", L"/a/", L"b", L"", L"/", false},
  };
  for (const auto& c : cases) {
    const CFileInfo info = Parse(c.input);
    EXPECT_EQ(W(info.GetCompleteName()), c.complete) << c.input;
    EXPECT_EQ(W(info.GetPath()), c.path) << c.input;
    EXPECT_EQ(W(info.GetNameWithoutExt()), c.name) << c.input;
    EXPECT_EQ(W(info.GetExtension()), c.extension) << c.input;
    EXPECT_EQ(W(info.GetRoot()), c.root) << c.input;
    EXPECT_EQ(info.IsDirectory(), c.folder) << c.input;
    EXPECT_EQ(info.IsFile(), !c.folder) << c.input;
    EXPECT_FALSE(info.IsURL()) << c.input;
  }
}

TEST_F(FileInfoTest, DerivedParts) {
  const CFileInfo ship = Parse(L"/models/ship.obj");
  EXPECT_EQ(W(ship.GetName()), L"ship.obj");
  EXPECT_EQ(W(ship.GetParentDirectory()), L"/");
  EXPECT_EQ(W(ship.GetTopDirectory()), L"models");
  EXPECT_EQ(W(ship.GetPathWithoutRoot()), L"models/");
  EXPECT_EQ(W(ship.GetQuery(true)), L"");

  const CFileInfo root = Parse(L"/");
  EXPECT_EQ(root.GetClass(), FCC("FLDR"));
  EXPECT_EQ(root.GetProperties(), 0x100000u);
  EXPECT_EQ(W(root.GetParentDirectory()), L"");
  EXPECT_EQ(W(root.GetTopDirectory()), L"");

  const CFileInfo deep = Parse(L"C:\\a\\b\\c\\");
  EXPECT_EQ(W(deep.GetParentDirectory()), L"C:/a/b/");
  EXPECT_EQ(W(deep.GetTopDirectory()), L"c");
}

TEST_F(FileInfoTest, RelativeNames) {
  const CFileInfo made = Parse(L"sub\\a.txt");
  EXPECT_EQ(W(made.GetPath()), W(CurrentFolder()) + L"sub/");
  EXPECT_EQ(W(made.GetNameWithoutExt()), L"a");
  EXPECT_EQ(W(Parse(L"sub/a.txt", FILENAME_KEEP_RELATIVE).GetPath()), L"sub/");
  EXPECT_EQ(W(Parse(L"sub/a.txt", FILENAME_FILE).GetPath()), L"");
  EXPECT_EQ(W(Parse(L"a.txt").GetPath()), L"");  // no folder part at all
}

TEST_F(FileInfoTest, FolderGivenByTheCaller) {
  const CFileInfo info = Parse(L"/x/y", FILENAME_FOLDER);
  EXPECT_TRUE(info.IsDirectory());
  EXPECT_EQ(W(info.GetPath()), L"/x/y");  // taken as it is
  EXPECT_EQ(W(info.GetCompleteName()), L"/x/y");
  EXPECT_EQ(info.GetClass(), FCC("FLDR"));
  EXPECT_EQ(info.GetKindOf(), 0x100000u);
}

TEST_F(FileInfoTest, ExistingFolderWithoutSeparator) {
  TempFolder temp;
  temp.MakeFolder("sub.d");
  const CFileInfo info = Parse(temp.Child("sub.d"));
  EXPECT_TRUE(info.IsDirectory());
  EXPECT_EQ(W(info.GetCompleteName()), W(temp.Child("sub.d")) + L"/");
  EXPECT_EQ(W(info.GetExtension()), L"");
}

TEST_F(FileInfoTest, URLs) {
  const CFileInfo file = Parse(L"http://host/m/model.obj?v=2");
  EXPECT_TRUE(file.IsURL());
  EXPECT_FALSE(file.IsDirectory());
  EXPECT_EQ(W(file.GetExtension()), L".obj");
  EXPECT_EQ(W(file.GetNameWithoutExt()), L"model");
  EXPECT_EQ(W(file.GetQuery(false)), L"v=2");
  EXPECT_EQ(W(file.GetQuery(true)), L"?v=2");

  // A '/' in the query does not move the name.
  const CFileInfo slashed = Parse(L"http://host/get/model.obj?path=/a/b");
  EXPECT_EQ(W(slashed.GetNameWithoutExt()), L"model");
  EXPECT_EQ(W(slashed.GetExtension()), L".obj");
  EXPECT_EQ(W(slashed.GetQuery(true)), L"?path=/a/b");

  const CFileInfo noQuery = Parse(L"http://host/m/model.obj");
  EXPECT_EQ(W(noQuery.GetQuery(true)), L"");
  EXPECT_EQ(W(noQuery.GetNameWithoutExt()), L"model");

  // A folder URL keeps its name: it is its own folder part.
  const CFileInfo folder = Parse(L"http://host/m/");
  EXPECT_TRUE(folder.IsURL());
  EXPECT_TRUE(folder.IsDirectory());
  EXPECT_EQ(W(folder.GetCompleteName()), L"http://host/m/");
  EXPECT_EQ(W(folder.GetPath()), L"http://host/m/");
  EXPECT_EQ(folder.GetClass(), FCC("FLDR"));
}

TEST_F(FileInfoTest, TypeFromTheRegistry) {
  const CFileInfo bitmap = Parse(L"/x/a.BMP");
  EXPECT_EQ(bitmap.GetClass(), FCC("BMP "));
  EXPECT_EQ(bitmap.GetProperties(), 0x1011u);
  EXPECT_EQ(bitmap.GetKindOf(), 0x1000u);
  EXPECT_EQ(bitmap.GetLoader(), FCC("KELV"));
  EXPECT_EQ(bitmap.GetSaver(), FCC("UNKN"));
  EXPECT_EQ(bitmap.GetInitIoCallback(), nullptr);
  EXPECT_EQ(bitmap.GetParserNbr(), 1u);
  EXPECT_FALSE(bitmap.CanTryAnotherParser());

  const CFileInfo unknown = Parse(L"/x/a.qqq");
  EXPECT_EQ(unknown.GetClass(), 0u);
  EXPECT_EQ(unknown.GetProperties(), 0u);
  EXPECT_EQ(unknown.GetLoader(), FCC("UNKN"));
  EXPECT_EQ(unknown.GetSaver(), FCC("UNKN"));

  // A class given by the caller is kept, with its own record.
  const CFileInfo forced = Parse(L"/x/a.bmp", FILENAME_UNKNOWN, FCC("AVI "));
  EXPECT_EQ(forced.GetClass(), FCC("AVI "));
  EXPECT_EQ(forced.GetProperties(), 0x10113u);

  const CFileInfo empty = Parse(L"");
  EXPECT_EQ(W(empty.GetCompleteName()), L"");
  EXPECT_EQ(W(empty.GetPath()), L"");
  EXPECT_EQ(empty.GetLoader(), FCC("UNKN"));
  EXPECT_EQ(empty.GetProperties(), 0u);
}

TEST_F(FileInfoTest, ParserChain) {
  // ".wmv" is registered by 'MPG4' first, then 'WMV '.
  CFileInfo info = Parse(L"/v/clip.wmv");
  EXPECT_EQ(info.GetParserNbr(), 2u);
  EXPECT_EQ(info.GetClass(), FCC("MPG4"));
  EXPECT_TRUE(info.CanTryAnotherParser());
  info.TryNextParser();
  EXPECT_EQ(info.GetClass(), FCC("WMV "));
  EXPECT_FALSE(info.CanTryAnotherParser());
  info.TryNextParser();  // nothing more
  EXPECT_EQ(info.GetClass(), FCC("WMV "));

  const CFileInfo forced = Parse(L"/v/clip.wmv", FILENAME_UNKNOWN, FCC("WMV "));
  EXPECT_FALSE(forced.CanTryAnotherParser());
  EXPECT_EQ(forced.GetClass(), FCC("WMV "));

  const CFileInfo copy = info;
  EXPECT_EQ(copy.GetClass(), FCC("WMV "));
  EXPECT_EQ(W(copy.GetCompleteName()), L"/v/clip.wmv");
}

TEST_F(FileInfoTest, DigitInfo) {
  const struct {
    const wchar_t* name;
    int value;
    const wchar_t* digits;
    const wchar_t* starred;
    const wchar_t* plain;
  } cases[] = {
      {L"/r/shot0042b.tga", 42, L"0042", L"shot*b", L"shotb"},
      {L"/r/frame.tga", -1, L"", L"frame", L"frame"},
      {L"/r/12.tga", 12, L"12", L"*", L""},
      {L"/r/v2_take15.png", 15, L"15", L"v2_take*", L"v2_take"},
  };
  for (const auto& c : cases) {
    const CFileInfo info = Parse(c.name);
    String pattern(L"old"), digits(L"old");
    EXPECT_EQ(info.GetDigitInfo(pattern, digits, true), c.value) << c.name;
    EXPECT_EQ(W(digits), c.digits) << c.name;
    EXPECT_EQ(W(pattern), c.starred) << c.name;
    EXPECT_EQ(info.GetDigitInfo(pattern, digits, false), c.value) << c.name;
    EXPECT_EQ(W(pattern), c.plain) << c.name;
  }
  EXPECT_EQ(CFileInfo::GetDigit(L"/x/img007.png"), 7);
}

TEST_F(FileInfoTest, SameDirSameFileUNCAndLinks) {
  const CFileInfo info = Parse(L"/a/b/x.txt");
  EXPECT_TRUE(info.IsSameDir(L"/a/b/y.txt"));
  EXPECT_FALSE(info.IsSameDir(L"/a/B/x.txt"));
  EXPECT_TRUE(info.IsSameFile(L"\\a\\b\\x.txt"));
  EXPECT_FALSE(info.IsSameFile(L"/a/b/X.txt"));

  CFileInfo unc = Parse(L"\\\\server\\share\\a.obj");
  EXPECT_TRUE(unc.IsUNCPath());
  EXPECT_TRUE(unc.IsUNCPath());
  CFileInfo local = Parse(L"/a.obj");
  EXPECT_FALSE(local.IsUNCPath());

  CFileInfo link = Parse(L"/desk/tool.LNK");
  EXPECT_FALSE(link.IsShortcut());
  EXPECT_EQ(W(link.ResolveShortcut()), L"/desk/tool.LNK");
}

}  // namespace
