/*
 * Checks how path text is taken apart, joined, compared, shortened and matched, and how a
 * file-name object pairs such text with a type class from the registry. Most checks work on text
 * alone; the ones that build a TempFolder do so because the answer depends on what is on disk. One
 * rule runs through the comparisons: host paths compare with case, while paths in Windows form
 * compare without it. The tests of the name object start and end with a closed registry, so that
 * types registered elsewhere cannot change the class an extension gives. The path tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/thread_tree.h"
#include "test_file_name_support.h"

using file_test::FreshRegistry;
using file_test::S;
using file_test::String;
using file_test::TempFolder;
using file_test::W;

namespace {

// ---------------------------------------------------------------------------
// CFileNameSpec

using FileNameSpecTest = FreshRegistry;

// Class 0 passed to the constructor asks the registry for the class of the extension, without
// regard to case, so ".BMP" gives "BMP ". The default-choice flag records whether the class came
// from that lookup or from the caller.
TEST_F(FileNameSpecTest, ConstructionReadsBothSeparatorsAndTakesTheClass) {
  const CFileNameSpec fromExtension(String(L"C:\\a\\b.BMP"), 0);
  EXPECT_EQ(W(fromExtension.GetFileName()), L"C:/a/b.BMP");
  EXPECT_EQ(fromExtension.GetClass(), FCC("BMP "));
  EXPECT_TRUE(fromExtension.IsDefaultParserChoice());

  // A class given by the caller wins over the registered one for ".bmp" and turns the
  // default-choice flag off.
  const CFileNameSpec given(L"/a/b.bmp", FCC("XXXX"));
  EXPECT_EQ(given.GetClass(), FCC("XXXX"));
  EXPECT_FALSE(given.IsDefaultParserChoice());

  // An unregistered extension is no error: the class just stays 0. A null pointer is read as an
  // empty name.
  EXPECT_EQ(CFileNameSpec(L"/a/b.nothing", 0).GetClass(), 0u);
  EXPECT_EQ(W(CFileNameSpec(static_cast<const wchar_t*>(nullptr), 0).GetFileName()), L"");

  const CFileNameSpec empty;
  EXPECT_EQ(empty.GetClass(), 0u);
  EXPECT_TRUE(empty.IsDefaultParserChoice());
}

// Assigning text differs from constructing with it: the backslashes stay as typed. It also drops
// the explicit "XXXX" and looks the class up again from the new extension.
TEST_F(FileNameSpecTest, AssigningTextKeepsItAndSetClassZeroLooksItUp) {
  CFileNameSpec spec(L"/a/b.obj", FCC("XXXX"));
  spec = String(L"C:\\x\\y.avi");
  EXPECT_EQ(W(spec.GetFileName()), L"C:\\x\\y.avi");
  EXPECT_EQ(spec.GetClass(), FCC("AVI "));
  EXPECT_TRUE(spec.IsDefaultParserChoice());

  spec.SetClass(FCC("MPG4"));
  EXPECT_EQ(spec.GetClass(), FCC("MPG4"));
  EXPECT_FALSE(spec.IsDefaultParserChoice());
  // Zero is a request and not a stored value, so the class goes from "MPG4" back to the "AVI "
  // that the name's extension gives.
  spec.SetClass(0);
  EXPECT_EQ(spec.GetClass(), FCC("AVI "));
  EXPECT_TRUE(spec.IsDefaultParserChoice());
}

TEST_F(FileNameSpecTest, CopyAndMoveKeepEverything) {
  CFileNameSpec source(L"/a/b.bmp", FCC("XXXX"));
  const CFileNameSpec moved(std::move(source));
  EXPECT_EQ(W(source.GetFileName()), L"/a/b.bmp");  // the moved-from object keeps its values
  EXPECT_EQ(W(moved.GetFileName()), L"/a/b.bmp");
  EXPECT_EQ(moved.GetClass(), FCC("XXXX"));
  EXPECT_FALSE(moved.IsDefaultParserChoice());
  // One IsSameFile check covers the assignment, because it compares both name and class. A copy
  // that lost "XXXX" would fail here even with the right name.
  CFileNameSpec assigned;
  assigned = moved;
  EXPECT_TRUE(assigned.IsSameFile(moved));
}

TEST_F(FileNameSpecTest, SameFileNeedsTheSameClassAndNameByTheHostRule) {
  // Both separators count as equal here, so the two spellings name one file.
  EXPECT_TRUE(CFileNameSpec(L"/a/b.bmp", 0).IsSameFile(CFileNameSpec(L"\\a\\b.bmp", 0)));
  // Host file names are case-sensitive...
  EXPECT_FALSE(CFileNameSpec(L"/a/B.bmp", 0).IsSameFile(CFileNameSpec(L"/a/b.bmp", 0)));
  // ...names in Windows form are not.
  EXPECT_TRUE(CFileNameSpec(L"C:\\A\\b.bmp", 0).IsSameFile(CFileNameSpec(L"c:/a/B.BMP", 0)));
  // The name is identical, but "XXXX" stands against the looked-up "BMP ", and a different class
  // is enough to make the files differ.
  EXPECT_FALSE(CFileNameSpec(L"/a/b.bmp", FCC("XXXX")).IsSameFile(CFileNameSpec(L"/a/b.bmp", 0)));
}

// ---------------------------------------------------------------------------
// Separators and parts

TEST(FilePathText, SlashTermination) {
  String s;
  // Removing a separator from empty text changes nothing, but adding one turns empty text into
  // "/", the root. A caller with an optional folder has to test for empty first.
  fileRemoveSlashTermination(s);
  EXPECT_EQ(W(s), L"");
  fileSlashTerminate(s);
  EXPECT_EQ(W(s), L"/");
  s = L"/a";
  fileSlashTerminate(s);
  EXPECT_EQ(W(s), L"/a/");
  // A trailing backslash already counts as a terminator, so no slash is added and the text keeps
  // its own style.
  s = L"C:\\a\\";
  fileSlashTerminate(s);
  EXPECT_EQ(W(s), L"C:\\a\\");
  EXPECT_TRUE(fileIsSlashTerminated(s));
  fileRemoveSlashTermination(s);
  EXPECT_EQ(W(s), L"C:\\a");
  EXPECT_FALSE(fileIsSlashTerminated(s));
  EXPECT_FALSE(fileIsSlashTerminated(String()));

  String windows(L"C:\\maps\\wood.jpg");
  // The result tells whether anything was changed. The second call returns false because no
  // backslash is left.
  EXPECT_TRUE(fileConvertSlash(windows));
  EXPECT_EQ(W(windows), L"C:/maps/wood.jpg");
  EXPECT_FALSE(fileConvertSlash(windows));
}

TEST(FilePathText, RootsRelativeAndUNC) {
  // Both a leading slash and a drive letter with its separator make a path absolute.
  EXPECT_TRUE(fileIsPathRelative(L"sub/a.txt"));
  EXPECT_FALSE(fileIsPathRelative(L"/a.txt"));
  EXPECT_FALSE(fileIsPathRelative(L"C:\\a.txt"));
  EXPECT_TRUE(fileIsUNCPath(L"\\\\server\\share\\a.obj"));
  EXPECT_FALSE(fileIsUNCPath(L"/server/share"));
  EXPECT_EQ(W(fileGetRoot(L"/a/b")), L"/");
  // The root keeps the separator the input used; nothing is converted on the way.
  EXPECT_EQ(W(fileGetRoot(L"C:\\a\\b")), L"C:\\");
  // Just the last extension goes, so ".tar" stays, and the dot in the folder "/a.b" is not
  // mistaken for one.
  EXPECT_EQ(W(fileRemoveExtension(L"/a.b/c.tar.gz")), L"/a.b/c.tar");
}

TEST(FilePathText, Extensions) {
  // The extension comes back with its dot and in its own case, so callers that compare it must
  // ignore case themselves. For a URL the query is left out: "model.obj?v=2" gives ".obj".
  const struct {
    const wchar_t* path;
    const wchar_t* extension;
  } cases[] = {
      {L"/x/a.obj", L".obj"},
      {L"C:\\maps\\wood.JPG", L".JPG"},
      {L"/x.d/readme", L""},
      {L"/x/noext", L""},
      {L"http://host/m/model.obj?v=2", L".obj"},
      {L"http://host/m/model.obj", L".obj"},
      // A dot in the host or a folder of a URL is no extension.
      {L"http://host.com/dir/file?x=1", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(W(fileGetExtension(c.path)), c.extension) << c.path;
}

TEST(FilePathText, StripNameGivesTheFolderPart) {
  // A real folder is needed for the last check: without a trailing separator, the text alone
  // cannot tell a folder from a file.
  TempFolder temp;
  EXPECT_EQ(W(fileStripName(String())), L"");
  EXPECT_EQ(W(fileStripName(L"/a/b/")), L"/a/b/");
  EXPECT_EQ(W(fileStripName(L"/a/b/file.txt")), L"/a/b/");
  EXPECT_EQ(W(fileStripName(L"/file.txt")), L"/");
  // A bare file name has no folder part and gives empty text, while a bare drive gets a slash
  // added.
  EXPECT_EQ(W(fileStripName(L"file.txt")), L"");
  EXPECT_EQ(W(fileStripName(L"C:")), L"C:/");
  // An existing folder is its own folder part.
  EXPECT_EQ(W(fileStripName(temp.Path())), W(temp.Path()) + L"/");
}

TEST(FilePathText, StripPathGivesTheLastElement) {
  TempFolder temp;
  EXPECT_EQ(W(fileStripPath(L"/a/b/c.txt", false)), L"c.txt");
  // The second argument asks for the extension to be removed as well, which makes "c.txt" into
  // "c".
  EXPECT_EQ(W(fileStripPath(L"C:\\a\\c.txt", true)), L"c");
  EXPECT_EQ(W(fileStripPathAndExtension(L"/a/b/c.tar.gz")), L"c.tar");
  EXPECT_EQ(W(fileStripPath(L"/a/b/", false)), L"");
  // This mirrors fileStripName: an existing folder is all folder part, so no last element is left,
  // even though the text has no trailing separator.
  EXPECT_EQ(W(fileStripPath(temp.Path(), false)), L"");
}

TEST(FilePathText, ShortestAbsoluteAndRelativeForms) {
  // The "." is dropped and "b/.." cancels out, which leaves "/a/c.txt".
  String p(L"/a/./b/../c.txt");
  EXPECT_TRUE(fileMakePathShortest(p));
  EXPECT_EQ(W(p), L"/a/c.txt");
  // A URL is refused with false and its text stays as it was, ".." included.
  String url(L"http://host/a/../b");
  EXPECT_FALSE(fileMakePathShortest(url));
  EXPECT_EQ(W(url), L"http://host/a/../b");

  EXPECT_EQ(W(fileMakeAbsolutePath(L"/base/", L"sub/a.txt", false)), L"/base/sub/a.txt");
  // The ".." is resolved while joining: it cancels "base" and leaves "/x/a.txt". A name that is
  // already absolute ignores the base, as the next check shows.
  EXPECT_EQ(W(fileMakeAbsolutePath(L"/base/", L"../x/a.txt", false)), L"/x/a.txt");
  EXPECT_EQ(W(fileMakeAbsolutePath(L"/base/", L"/abs/a.txt", false)), L"/abs/a.txt");
  // The last argument says the name is a folder, which gives the result a trailing slash.
  EXPECT_EQ(W(fileMakeAbsolutePath(L"/base/", L"sub", true)), L"/base/sub/");

  EXPECT_EQ(W(fileMakeRelativePath(L"/base/", L"/base/a.txt", false, FILENAME_FILE)), L"a.txt");
  // With the kind unknown, "./" is put in front unless the third argument is true. With
  // FILENAME_FILE the bare name comes back.
  EXPECT_EQ(W(fileMakeRelativePath(L"/base/", L"/base/a.txt", false, FILENAME_UNKNOWN)), L"./a.txt");
  EXPECT_EQ(W(fileMakeRelativePath(L"/base/", L"/base/a.txt", true, FILENAME_UNKNOWN)), L"a.txt");
  // Leaving "/base/" takes one "../" before the path goes down into "other".
  EXPECT_EQ(W(fileMakeRelativePath(L"/base/", L"/other/b.txt", false, FILENAME_FILE)), L"../other/b.txt");
  EXPECT_EQ(W(fileMakeRelativePath(L"/base/", L"rel/b.txt", false, FILENAME_FILE)), L"rel/b.txt");
  // No relative path leads from one drive to another, so the target is returned unchanged,
  // backslashes included.
  EXPECT_EQ(W(fileMakeRelativePath(L"C:\\base\\", L"D:\\b.txt", false, FILENAME_FILE)), L"D:\\b.txt");
}

// ---------------------------------------------------------------------------
// Folders

TEST(FilePathFolders, CompareDirectory) {
  // The result describes the first folder as seen from the second: "/a/b" against "/a" is
  // DIR_SUBFOLDER, and the swapped pair is DIR_PARENT. A match must end at a separator, or "/ab/"
  // would pass for a subfolder of "/a/". A trailing separator makes no difference.
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    DirCompare result;
  } cases[] = {
      {L"/A", L"/A/", DIR_SAME},
      {L"/a/b", L"/a", DIR_SUBFOLDER},
      {L"/a", L"/a/b", DIR_PARENT},
      {L"/a\\b\\", L"/a/", DIR_SUBFOLDER},
      // The second folder must begin the first, not only stand in it.
      {L"/a/", L"/x/a/b/", DIR_DIFFERENT},
      {L"/x/a/b/", L"/a/", DIR_DIFFERENT},
      {L"/ab/", L"/a/", DIR_DIFFERENT},
      // Host folders compare with case, Windows forms without.
      {L"/a", L"/A", DIR_DIFFERENT},
      {L"C:\\A", L"c:\\a\\", DIR_SAME},
      {L"c:\\a\\b", L"C:\\A", DIR_SUBFOLDER},
      {L"rel", L"/rel", DIR_DIFFERENT},
      {L"rel/a", L"rel", DIR_DIFFERENT},
      {L"rel", L"rel/", DIR_SAME},
  };
  for (const auto& c : cases) EXPECT_EQ(fileCompareDirectory(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(FilePathFolders, ParentAndTopDirectory) {
  String root(L"/");
  // The root has no parent: the call returns false and leaves the text alone, so a loop that
  // climbs upwards ends here.
  EXPECT_FALSE(fileGetParentDirectory(root));
  EXPECT_EQ(W(root), L"/");
  String folder(L"/a/b/");
  EXPECT_TRUE(fileGetParentDirectory(folder));
  EXPECT_EQ(W(folder), L"/a/");
  // For a file, the parent of its folder.
  String file(L"/a/b/c.txt");
  EXPECT_TRUE(fileGetParentDirectory(file));
  EXPECT_EQ(W(file), L"/a/");
  // The first call removes "share" and rewrites the separators, which gives "//server/". The
  // second has nothing left to remove that would still be a name.
  String share(L"\\\\server\\share\\");
  EXPECT_TRUE(fileGetParentDirectory(share));
  EXPECT_EQ(W(share), L"//server/");
  EXPECT_FALSE(fileGetParentDirectory(share));  // "//" alone starts a UNC name

  EXPECT_EQ(W(fileTopDirectory(L"/a/b/", false)), L"b");
  // For a file the name of its folder is returned, and the last argument adds the slash.
  EXPECT_EQ(W(fileTopDirectory(L"/a/b/c.txt", true)), L"b/");
}

TEST(FilePathFolders, SameDirAndSameFile) {
  EXPECT_TRUE(fileIsSameDir(L"/a/b/x.txt", L"/a/b/y.obj"));
  EXPECT_FALSE(fileIsSameDir(L"/a/b/x.txt", L"/a/c/x.txt"));
  EXPECT_TRUE(fileIsSameFile(L"/a/x.txt", L"\\a\\x.txt"));
  // The names differ in case only, which is enough to make them two files in host form but not in
  // the drive form below.
  EXPECT_FALSE(fileIsSameFile(L"/a/x.txt", L"/a/X.txt"));
  EXPECT_TRUE(fileIsSameFile(L"C:\\a\\x.txt", L"c:/A/X.TXT"));
}

TEST(FilePathFolders, NoNameIsAShellLink) {
  EXPECT_FALSE(fileIsShortcut(L"/"));
  // The ".lnk" extension alone does not make a name a shortcut.
  EXPECT_FALSE(fileIsShortcut(L"/x/target.lnk"));
}

// ---------------------------------------------------------------------------
// Shortening

TEST(FilePathShortening, CutName) {
  // The limit covers name and extension but not the folder. With 12, ".obj" takes 4 and 8
  // characters of the name stay; with 20, 16 stay. A limit of 0 means no cutting.
  const String longName(L"/d/averyveryverylongname.obj");
  EXPECT_EQ(W(fileCutName(longName, 12)), L"/d/averyver.obj");  // at least 8 characters stay
  EXPECT_EQ(W(fileCutName(longName, 0)), W(longName));
  EXPECT_EQ(W(fileCutName(longName, 20)), L"/d/averyveryverylon.obj");
  EXPECT_EQ(W(fileCutName(L"/d/short.obj", 12)), L"/d/short.obj");
  EXPECT_EQ(W(fileCutName(L"averyveryverylongname.obj", 12)), L"averyver.obj");
}

TEST(FilePathShortening, CompactPath) {
  const String path(L"/abcdefghij/klmnop.txt");
  // The tail is kept because it holds the file name. With 12, the dots count as 3 and 9 characters
  // of the tail remain; with 5, the tail still has 7 characters.
  EXPECT_EQ(W(fileCompactPath(path, 5)), L"/...nop.txt");
  EXPECT_EQ(W(fileCompactPath(path, 12)), L"/...lmnop.txt");
  EXPECT_EQ(W(fileCompactPath(path, path.GetLength())), W(path));
  EXPECT_EQ(W(fileCompactPath(L"abcdefghijklmnop", 5)), L"...jklmnop");
}

// ---------------------------------------------------------------------------
// Wildcards

TEST(FilePathWildcards, OnePattern) {
  // The rows with repeated text matter most. For "abcbc" and "*bc", the first "bc" is followed by
  // more text, so the star has to give up that match and take in more. A "?" stands for exactly
  // one character, which is why "shot042" fails against four of them.
  const struct {
    const wchar_t* name;
    const wchar_t* pattern;
    bool caseSensitive;
    bool match;
  } cases[] = {
      {L"ABC.TXT", L"*.txt", false, true},
      {L"ABC.TXT", L"*.txt", true, false},
      {L"abc", L"ab", false, false},
      {L"ab", L"abc", false, false},
      {L"", L"***", false, true},
      {L"", L"", false, true},
      {L"abc", L"", false, false},
      {L"abc", L"a?c", true, true},
      {L"abcbc", L"*bc", true, true},
      {L"axbyc", L"a*b*c", true, true},
      {L"ab", L"a*b*c", true, false},
      {L"mississippi", L"*sip*", true, true},
      {L"mississippi", L"m*iss*pi", true, true},
      {L"shot0042.tga", L"shot????.tga", true, true},
      {L"shot042.tga", L"shot????.tga", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileMatchWilcards(c.name, c.pattern, c.caseSensitive), c.match) << c.name << " ~ " << c.pattern;
}

TEST(FilePathWildcards, SetOfPatterns) {
  CHashTable<String, CHashMethods<String>> patterns;
  // An empty set matches nothing; it does not mean that no filter is set.
  EXPECT_FALSE(fileMatchWilcards(L"a.bmp", patterns));
  patterns.Insert(L"*.bmp");
  patterns.Insert(L"*.jpg");
  // The form that takes a set has no case argument and ignores case. One matching pattern is
  // enough.
  EXPECT_TRUE(fileMatchWilcards(L"PHOTO.JPG", patterns));
  EXPECT_TRUE(fileMatchWilcards(L"/x/a.bmp", patterns));
  EXPECT_FALSE(fileMatchWilcards(L"a.tif", patterns));
}

// ---------------------------------------------------------------------------
// Names typed by the user

TEST(FilePathValidName, ChecksInOrder) {
  TempFolder temp;
  // The same empty name passes with 0x08 and fails without it. Checks that are expected to fail
  // here carry 0x20, so that no message is shown.
  EXPECT_TRUE(fileIsValidFileName(String(), 0x08));
  EXPECT_FALSE(fileIsValidFileName(String(), 0x20));
  EXPECT_FALSE(fileIsValidFileName(L"a:b", 0x11 | 0x20));
  EXPECT_TRUE(fileIsValidFileName(L"a/b", 0x01));           // only the name part is searched
  EXPECT_FALSE(fileIsValidFileName(L"a/b", 0x10 | 0x20));   // the whole text
  EXPECT_TRUE(fileIsValidFileName(L"dir/", 0x01 | 0x20));   // a folder is not searched
  EXPECT_TRUE(fileIsValidFileName(L"a*b", 0x20));           // nothing asked
  EXPECT_FALSE(fileIsValidFileName(L"/tmp/a*b", 0x02 | 0x20));
  EXPECT_FALSE(fileIsValidFileName(L"rel/a.txt", 0x02 | 0x20));
  EXPECT_TRUE(fileIsValidFileName(L"rel/a.txt", 0x02 | 0x04 | 0x20));
  // A file that does not exist yet is accepted, as long as its folder does.
  EXPECT_TRUE(fileIsValidFileName(temp.Child("a.txt"), 0x03 | 0x20));
  EXPECT_FALSE(fileIsValidFileName(L"C:\\x\\a.txt", 0x02 | 0x20));  // no such root here
}

TEST(FilePathValidName, TellsTheUserUnlessSilent) {
  // Messages are caught from the error stream. The captured text must be fetched once, after the
  // last call, because fetching it also ends the capture.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fileIsValidFileName(String(), 0));
  EXPECT_FALSE(fileIsValidFileName(L"a:b", 0x11));
  EXPECT_FALSE(fileIsValidFileName(L"rel/a.txt", 0x02));
  EXPECT_FALSE(fileIsValidFileName(L"a|b", 0x22));
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("You must enter a file or a directory name."), std::string::npos);
  EXPECT_NE(shown.find("The name cannot contain the following characters: * ? \" < > | : / \\"), std::string::npos);
  EXPECT_NE(shown.find("The path of the filename must be absolute (C:\\tmp\\example.txt)"), std::string::npos);
  EXPECT_EQ(shown.find("a|b"), std::string::npos);
  // Each message once: the silent check showed nothing.
  EXPECT_EQ(shown.find("characters"), shown.rfind("characters"));
}

// ---------------------------------------------------------------------------
// Existence and folder tests

TEST(FileSystemTests, ExistsAndIsDirectory) {
  TempFolder temp;
  temp.MakeFile("a.txt");
  temp.MakeFolder("sub");
  // The value is passed by address, so the call could change it. Starting from a known 750 makes
  // such a write visible below.
  unsigned int timeOut = 750;
  EXPECT_TRUE(fileExists(temp.Child("a.txt"), &timeOut));
  EXPECT_TRUE(fileExists(temp.Child("sub")));
  EXPECT_FALSE(fileExists(temp.Child("missing.txt"), &timeOut));
  EXPECT_EQ(timeOut, 750u);  // local paths are not guarded

  EXPECT_FALSE(fileIsDirectory(String(), false));
  // With false as second argument a trailing separator settles the question without a look at the
  // disk. The same call without that separator still finds the real "sub" below, so the text
  // decides only when it can.
  EXPECT_TRUE(fileIsDirectory(L"/no/such/folder/", false));  // taken from the text alone
  EXPECT_FALSE(fileIsDirectory(L"/no/such/folder/", true));
  EXPECT_TRUE(fileIsDirectory(temp.Child("sub"), true));
  EXPECT_TRUE(fileIsDirectory(temp.Child("sub"), false));
  EXPECT_FALSE(fileIsDirectory(temp.Child("a.txt"), true));
  EXPECT_TRUE(fileIsDirectory(L"/", true));
  EXPECT_TRUE(fileIsDirectory(L"C:", true));               // a root
  EXPECT_FALSE(fileIsDirectory(L"\\\\server\\share\\x", false));  // never touched
}

}  // namespace
