// Links: desktop entries of type Link and symbolic links read into
// records, desktop links written byte for byte, hot-key texts, and the
// owning list filled from a folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qorltools/files/file_info.h"
#include "qorltools/files/shortcut.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xexception.h"
#include "test_platform_folder.h"

namespace {

using String = CXTString<wchar_t>;

// The copy lets gtest compare the text with wide literals by content and print both sides on a
// failure.
std::wstring W(const String& s) { return std::wstring(static_cast<const wchar_t*>(s)); }
String Wide(const std::string& s) { return String(s.c_str()); }

// Paths and file contents come from the base fixture; this class adds the wide path form that the
// link calls take and the making of symbolic links.
class ShortcutTest : public PlatformFolderTest {
 protected:
  String P(const std::string& name) const { return Wide(Path(name)); }
  // The target text is stored as given, so "models/car.obj" makes a relative link; only the link's
  // own name is placed in the test folder. A failed ASSERT leaves this helper, not the calling
  // test.
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(symlink(target.c_str(), Path(name).c_str()), 0);
  }
};

// The record's own path is left out on purpose of the check list: a refused Init still sets
// GetPath, and callers compare that themselves.
void ExpectEmptyRecord(const CShortcut& link) {
  EXPECT_EQ(W(link.GetLinkPath()), L"");
  EXPECT_EQ(W(link.GetLinkArguments()), L"");
  EXPECT_EQ(W(link.GetLinkDescription()), L"");
  EXPECT_EQ(W(link.GetLinkWorkingDirectory()), L"");
  EXPECT_EQ(link.GetLinkHotKey(), 0);
  EXPECT_EQ(link.GetLinkIcon(), nullptr);
  EXPECT_EQ(link.GetTargetIcon(), nullptr);
}

void ExpectLink(const CShortcut& link, const String& target, const wchar_t* description, const wchar_t* folder) {
  EXPECT_EQ(W(link.GetLinkPath()), W(target));
  EXPECT_EQ(W(link.GetLinkDescription()), description);
  EXPECT_EQ(W(link.GetLinkWorkingDirectory()), folder);
}

// Each file breaks one condition: no entry at all, another Type, no URL, the keys in a foreign
// group, a URL naming a host, an encoded null character, too large a file, and no file.
TEST_F(ShortcutTest, NonLinksAreRefusedWithThePathSet) {
  Write("plain.txt", "text");
  Write("app.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
  Write("nourl.desktop", "[Desktop Entry]\nType=Link\n");
  Write("othergroup.desktop", "[Other]\nType=Link\nURL=file:///tmp\n");
  Write("remote.desktop", "[Desktop Entry]\nType=Link\nURL=file://server/share/x\n");
  Write("nul.desktop", "[Desktop Entry]\nType=Link\nURL=file:///tmp/a%00b\n");
  // The first 42 bytes form a complete link entry, so only the 70000 filler bytes can cause the
  // refusal.
  Write("huge.desktop", "[Desktop Entry]\nType=Link\nURL=file:///tmp\n" + std::string(70000, '#'));
  for (const char* name : {"plain.txt", "app.desktop", "nourl.desktop", "othergroup.desktop", "remote.desktop",
                           "nul.desktop", "huge.desktop", "missing.desktop"}) {
    CShortcut link;
    EXPECT_FALSE(link.Init(P(name), 0)) << name;
    EXPECT_EQ(W(link.GetPath()), W(P(name))) << name;
    ExpectEmptyRecord(link);
  }
}

TEST_F(ShortcutTest, DesktopLinkIsRead) {
  Write("target file.obj", "");
  // The entry mixes a CR LF line end, spaces around an equals sign, a localized key and a second
  // group with its own URL. The localized comment and the later URL must not replace the plain
  // ones.
  Write("model.desktop",
        "# a comment\n"
        "[Desktop Entry]\r\n"
        "Version=1.0\n"
        "Type = Link\n"
        "Name=Model\n"
        "Comment[fr]=Modèle\n"
        "Comment=The\\smodel\\nof a car\n"
        "Path=/work/dir\n"
        "URL=file://" + m_dir + "/target%20file.obj\n"
        "[Desktop Action Other]\n"
        "URL=file:///elsewhere\n");
  CShortcut link;
  ASSERT_TRUE(link.Init(P("model.desktop"), 0));
  // The escapes \s and \n become a space and a line break, and %20 in the URL becomes the space in
  // "target file.obj".
  ExpectLink(link, P("target file.obj"), L"The model\nof a car", L"/work/dir");
  // The link name is the target's file name without its extension; the entry's Name=Model does not
  // count.
  EXPECT_EQ(W(link.GetLinkName()), L"target file");
  EXPECT_EQ(W(link.GetLinkArguments()), L"");
  EXPECT_TRUE(link.TargetExists());

  // Reading a non-link afterwards resets every field.
  EXPECT_FALSE(link.Init(P("target file.obj"), 0));
  ExpectEmptyRecord(link);
}

// A relative target counts from the folder that holds the link, not from the working directory of
// the test process.
TEST_F(ShortcutTest, SymbolicLinksResolveFromTheirFolder) {
  ASSERT_EQ(mkdir(Path("models").c_str(), 0700), 0);
  Write("models/car.obj", "");
  Link("models/car.obj", "relative");
  Link(Path("models/car.obj"), "absolute");
  Link("models", "folder");
  Link("gone.obj", "dangling");
  for (const char* name : {"relative", "absolute"}) {
    CShortcut link;
    ASSERT_TRUE(link.Init(P(name), 0)) << name;
    EXPECT_EQ(W(link.GetLinkPath()), W(P("models/car.obj"))) << name;
    EXPECT_EQ(W(link.GetLinkName()), L"car");
    EXPECT_TRUE(link.TargetExists());
  }
  CShortcut folder;
  ASSERT_TRUE(folder.Init(P("folder"), 0));
  // GetPath stays the path of the link itself, even after the target has been resolved.
  EXPECT_EQ(W(folder.GetPath()), W(P("folder")));
  EXPECT_TRUE(folder.TargetExists());
  CShortcut dangling;
  // Init succeeds for a link whose target is gone, since reading a link and reaching its target
  // are separate questions. TargetExists answers the second.
  ASSERT_TRUE(dangling.Init(P("dangling"), 0));
  EXPECT_FALSE(dangling.TargetExists());
}

// Both kinds of link must lead to the same file through CFileInfo, and a plain file resolves to
// its own path, so callers need not test IsShortcut first.
TEST_F(ShortcutTest, FileInformationResolvesLinks) {
  Write("car.obj", "");
  Link(Path("car.obj"), "car link");
  ASSERT_TRUE(CShortcut::CreateShortcut(P("car.desktop"), P("car.obj"), L"", L"", L"", 0));
  for (const char* name : {"car link", "car.desktop"}) {
    CFileInfo info;
    info.Init(CFileNameSpec(P(name), 0), FILENAME_FILE);
    EXPECT_TRUE(info.IsShortcut()) << name;
    EXPECT_EQ(W(info.ResolveShortcut()), W(P("car.obj"))) << name;
  }
  CFileInfo plain;
  plain.Init(CFileNameSpec(P("car.obj"), 0), FILENAME_FILE);
  EXPECT_FALSE(plain.IsShortcut());
  EXPECT_EQ(W(plain.ResolveShortcut()), W(P("car.obj")));
}

TEST_F(ShortcutTest, CreatedLinkIsADesktopEntry) {
  Write("car model.obj", "");
  // The arguments "-x" and the hot key 0x0246 leave no trace in the expected file; target, folder
  // and description do.
  ASSERT_TRUE(CShortcut::CreateShortcut(P("car.desktop"), P("car model.obj"), L"-x", L"/work", L"A car", 0x0246));
  EXPECT_EQ(Read("car.desktop"), "[Desktop Entry]\nType=Link\nName=car\nComment=A car\nURL=file://" + m_dir +
                                     "/car%20model.obj\nPath=/work\n");
  CShortcut link;
  ASSERT_TRUE(link.Init(P("car.desktop"), 0));
  ExpectLink(link, P("car model.obj"), L"A car", L"/work");

  // Without a description the link file's own name stands for it; a
  // multi-line text is escaped.
  ASSERT_TRUE(CShortcut::CreateShortcut(P("bare.desktop"), P("car model.obj"), L"", L"", L"", 0));
  EXPECT_EQ(Read("bare.desktop"), "[Desktop Entry]\nType=Link\nName=bare\nComment=bare.desktop\nURL=file://" +
                                      m_dir + "/car%20model.obj\n");
  ASSERT_TRUE(CShortcut::CreateShortcut(P("web.desktop"), L"https://example.com/a", L"", L"", L"two\nlines", 0));
  EXPECT_EQ(Read("web.desktop"),
            "[Desktop Entry]\nType=Link\nName=web\nComment=two\\nlines\nURL=https://example.com/a\n");
  CShortcut web;
  ASSERT_TRUE(web.Init(P("web.desktop"), 0));
  EXPECT_EQ(W(web.GetLinkDescription()), L"two\nlines");
  EXPECT_EQ(W(web.GetLinkPath()), L"https://example.com/a");

  // The folder "none" does not exist, and creating a link does not make it.
  EXPECT_FALSE(CShortcut::CreateShortcut(P("none/x.desktop"), P("car model.obj"), L"", L"", L"", 0));
  Link(Path("elsewhere.txt"), "trap.desktop");  // a link file is never written through
  EXPECT_FALSE(CShortcut::CreateShortcut(P("trap.desktop"), P("car model.obj"), L"", L"", L"", 0));
  // Opening trap.desktop for writing in the ordinary way would follow the link and create this
  // file.
  EXPECT_FALSE(Exists("elsewhere.txt"));
}

TEST(ShortcutHotKeyTest, HotKeyTexts) {
  EXPECT_EQ(W(CShortcut::GetLinkHotKeyString(0)), L"No hot key defined");
  // The low byte 0x46 is the key and the high byte 2 the modifiers, the two values handed to
  // Key2String.
  EXPECT_EQ(W(CShortcut::GetLinkHotKeyString(0x0246)), W(Key2String(0x46, 2)));
  EXPECT_FALSE(CShortcut::GetLinkHotKeyString(0x0246).IsEmpty());
}

TEST_F(ShortcutTest, FolderLinksWithUnreachableTargetsAreSkippedNotDeleted) {
  Write("kept.obj", "");
  Write("notes.txt", "");
  ASSERT_TRUE(CShortcut::CreateShortcut(P("good.desktop"), P("kept.obj"), L"", L"", L"", 0));
  Write("lost.obj", "");
  ASSERT_TRUE(CShortcut::CreateShortcut(P("lost.desktop"), P("lost.obj"), L"", L"", L"", 0));
  // The target goes only after its link was written, which leaves a well-formed entry that leads
  // nowhere.
  ASSERT_EQ(unlink(Path("lost.obj").c_str()), 0);
  Link("gone.obj", "dangling");

  String folder = Wide(m_dir);
  CShortcutsArray links;
  // With 1 as the last argument, links with missing targets are left out: of good, lost and
  // dangling only good remains.
  EXPECT_EQ(links.ReadShortcuts(folder, 0, 1), 1);
  EXPECT_EQ(W(links[0]->GetLinkPath()), W(P("kept.obj")));
  EXPECT_TRUE(Exists("lost.desktop"));
  struct stat st;
  // lstat looks at the link itself; stat would follow it to the missing target and fail even
  // though the link is there.
  EXPECT_EQ(lstat(Path("dangling").c_str(), &st), 0);

  CShortcutsArray all;
  // With 0 all three links count, whether or not their targets exist; kept.obj and notes.txt are
  // no links and add nothing.
  EXPECT_EQ(all.ReadShortcuts(folder, 0, 0), 3);
  EXPECT_EQ(all.ReadShortcuts(folder, 0, 0), 6);  // added to those present
}

TEST_F(ShortcutTest, ArrayCopyAndRemoveOwnTheirRecords) {
  Write("a.obj", "");
  ASSERT_TRUE(CShortcut::CreateShortcut(P("a.desktop"), P("a.obj"), L"", L"", L"first", 0));
  ASSERT_TRUE(CShortcut::CreateShortcut(P("b.desktop"), P("a.obj"), L"", L"", L"second", 0));
  String folder = Wide(m_dir);
  auto* source = new CShortcutsArray();
  ASSERT_EQ(source->ReadShortcuts(folder, 0, 1), 2);

  CShortcutsArray target;
  // This earlier record must vanish: the copy leaves two records, not three, so Copy replaces what
  // the target held.
  target.Add(new CShortcut());
  EXPECT_EQ(source->Copy(target), 2);
  delete source;  // the copies stand alone
  ASSERT_EQ(target.GetSize(), 2);
  std::vector<std::wstring> descriptions = {W(target[0]->GetLinkDescription()), W(target[1]->GetLinkDescription())};
  // Sorting keeps the check independent of the order in which the folder was read.
  std::sort(descriptions.begin(), descriptions.end());
  EXPECT_EQ(descriptions, (std::vector<std::wstring>{L"first", L"second"}));

  // Two records from index 1 would reach index 2, past the last one. The exception is thrown as a
  // pointer, and the array must stay unchanged.
  EXPECT_THROW(target.RemoveAt(1, 2), CXInvalidArgException*);
  XDeleteThreadException();
  EXPECT_EQ(target.GetSize(), 2);
  target.RemoveAt(0, 1);
  EXPECT_EQ(target.GetSize(), 1);
  target.RemoveAll();
  EXPECT_EQ(target.GetSize(), 0);

  CShortcut copy;
  {
    CShortcut original;
    ASSERT_TRUE(original.Init(P("a.desktop"), 0));
    // The original is destroyed at the end of the block, so the later checks read texts that the
    // copy must hold itself.
    copy = original;
  }
  EXPECT_EQ(W(copy.GetLinkDescription()), L"first");
  EXPECT_EQ(W(CShortcut(copy).GetLinkPath()), W(P("a.obj")));
}

}  // namespace
