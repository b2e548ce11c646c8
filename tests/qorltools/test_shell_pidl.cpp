// Shell item lists, their walk and texts, the file operations through the
// shell with the delete question, the context menu in a window's pop-up,
// and the thumbnail refresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mfc/frame_wnd.h"
#include "platform/win32/menus.h"
#include "qorltools/controls/shell_context_menu.h"
#include "qorltools/framework/shell_pidl.h"
#include "qorltools/runtime/thread_tree.h"
#include "tests/platform/win32/window_test_support.h"

namespace fs = std::filesystem;

namespace {

using String = CXTString<wchar_t>;

// Each byte becomes one wide character, so this is right for ASCII only; the paths and texts
// passed in here are ASCII.
String Wide(const std::string& s) { return String(std::wstring(s.begin(), s.end()).c_str()); }

// Each test gets its own folder with docs/sub and docs/f0.txt to docs/f8.txt. The two XDG
// variables point into that folder for the test's duration, so deleted files and cached thumbnails
// land below root and go away with it.
class ShellPidlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char name[] = "/tmp/pidlXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::create_directories(root + "/docs/sub");
    for (int i = 0; i < 9; ++i) std::ofstream(root + "/docs/f" + std::to_string(i) + ".txt") << i;
    for (const char* key : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(key);
      // An unset variable is kept as nullopt, apart from one set to an empty text, so that
      // TearDown can unset it again instead of leaving it empty.
      saved.emplace_back(key, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  }
  void TearDown() override {
    // The question handler outlives the test that set it, so it is taken back here even when a
    // failed ASSERT left the test early.
    SetShellDeleteQuestion(nullptr);
    for (const auto& [key, value] : saved) {
      if (value) setenv(key.c_str(), value->c_str(), 1);
      else unsetenv(key.c_str());
    }
    wintest::DestroyAll();
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that is already gone or cannot
    // be removed does not end the run.
    fs::remove_all(root, ignored);
  }
  std::string root;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace

TEST_F(ShellPidlTest, ListHelpersAcceptNullAndWalkTheItems) {
  EXPECT_EQ(ShellGetSize(nullptr), 0u);
  EXPECT_EQ(ShellClone(nullptr), nullptr);
  EXPECT_EQ(ShellConcatenate(nullptr, nullptr), nullptr);
  EXPECT_EQ(ShellGetLastItem(nullptr), nullptr);
  EXPECT_EQ(ShellGetNextItem(nullptr), nullptr);
  // A null list does not count as empty. Empty means a list that consists of its terminator alone,
  // as at the end of this test.
  EXPECT_FALSE(ShellIsEmpty(nullptr));

  CShellPidl file(Wide(root + "/docs/f1.txt"), nullptr);
  ASSERT_FALSE(file.IsNull());
  CShellPidl docs(Wide(root + "/docs"), nullptr);
  // The parent is the folder's list, byte for byte.
  CShellPidl parent;
  parent.Attach(ShellGetParent(file));
  // The sizes must agree before the comparison below, which reads that many bytes from both lists;
  // ASSERT stops the test otherwise.
  ASSERT_EQ(ShellGetSize(parent), ShellGetSize(docs));
  EXPECT_EQ(std::memcmp(parent.Get(), docs.Get(), ShellGetSize(docs)), 0);
  // Parent plus last item gives the list back.
  CShellPidl again(parent, ShellGetLastItem(file));
  EXPECT_EQ(again.GetPath(true, false), Wide(root + "/docs/f1.txt"));
  // The last item's next is the end; a copy compares equal.
  EXPECT_EQ(ShellGetNextItem(ShellGetLastItem(file)), nullptr);
  CShellPidl copy = file;
  // The copy has its own memory: a different address, but the same bytes.
  EXPECT_NE(copy.Get(), file.Get());
  EXPECT_EQ(std::memcmp(copy.Get(), file.Get(), ShellGetSize(file)), 0);
  // The empty list (the desktop's) has only its terminator.
  CShellPidl desktop;
  // The prefix of a list up to its own start holds no items, which leaves just the terminator.
  desktop.Attach(ShellCopyPrefix(file, file));
  EXPECT_TRUE(ShellIsEmpty(desktop));
  // The terminator is a zero two-byte count, hence 2; a null list has size 0.
  EXPECT_EQ(ShellGetSize(desktop), 2u);
}

TEST_F(ShellPidlTest, PathsComeFromTheParentFolderOrTheDesktop) {
  // parsing asks for the full path instead of the display name. slash adds a closing "/" to
  // folders only, so f2.txt stays as it is although its row asks for one.
  struct Row {
    std::string path;
    bool parsing, slash;
    std::string expected;
  };
  const Row rows[] = {
      {root + "/docs/sub", true, false, root + "/docs/sub"},
      {root + "/docs/sub", true, true, root + "/docs/sub/"},
      {root + "/docs/sub", false, true, "sub/"},
      {root + "/docs/f2.txt", false, true, "f2.txt"},
      // A top-level item: the desktop answers.
      {"/tmp", false, false, "tmp"},
      {"/tmp", true, true, "/tmp/"},
  };
  for (const Row& row : rows) {
    CShellPidl item(Wide(row.path), nullptr);
    EXPECT_EQ(item.GetPath(row.parsing, row.slash), Wide(row.expected)) << row.path;
  }
  CShellPidl folder(Wide(root + "/docs"), nullptr);
  EXPECT_EQ(folder.GetTypeName(), String(L"File folder"));
  EXPECT_EQ(folder.GetIconIndex(SHGFI_OPENICON), SHELL_ICON_OPEN_FOLDER);
  // A path that does not exist gives a null list rather than a list that fails later.
  EXPECT_TRUE(CShellPidl(L"/no/such/thing", nullptr).IsNull());
  // The profile folder is a known folder.
  EXPECT_FALSE(CShellPidl(FOLDERID_Profile).IsNull());
}

TEST_F(ShellPidlTest, TheNavigatorGivesEachLevel) {
  CShellPidl file(Wide(root + "/docs/f1.txt"), nullptr);
  CShellPidlNavigator walk(file);
  const int levels = walk.GetLevelCount();
  // The levels used below are taken from this count, so a wrong one ends the test here.
  ASSERT_EQ(levels, 4);  // tmp, the test folder, docs, f1.txt
  CShellPidl first;
  // GetLevels takes a count and GetLevel below takes an index from zero. The same 3 therefore
  // means tmp, the test folder and docs here, but the fourth item alone, f1.txt, there.
  first.Attach(walk.GetLevels(3));
  EXPECT_EQ(first.GetPath(true, false), Wide(root + "/docs"));
  CShellPidl last;
  last.Attach(walk.GetLevel(3));
  // ShellGetLastItem points into file's own list, so its size from there is that of one item and
  // the terminator, the same as a list made of that level alone.
  EXPECT_EQ(ShellGetSize(last), ShellGetSize(ShellGetLastItem(file)));
  // With four levels the indexes run from 0 to 3; 4 and -1 lie just outside and give null.
  EXPECT_EQ(walk.GetLevel(4), nullptr);
  EXPECT_EQ(walk.GetLevel(-1), nullptr);
  CShellPidlNavigator copy = walk;
  EXPECT_EQ(copy.GetLevelCount(), 4);
}

TEST_F(ShellPidlTest, ShellStringsReadEachKindOfText) {
  CShellPidl item(Wide(root + "/docs/f1.txt"), nullptr);
  CShellString text;
  // GetPointer notes the item and the kind of text and hands out the STRRET to fill in, the way a
  // folder's GetDisplayNameOf would fill it. Converting to String reads it afterwards.
  STRRET* wide = text.GetPointer(ShellGetLastItem(item), STRRET_WSTR);
  // The receiver of an STRRET_WSTR text releases it with the COM task allocator, so it must come
  // from there. Four characters are "abc" and its terminator.
  wide->pOleStr = static_cast<wchar_t*>(CoTaskMemAlloc(4 * sizeof(wchar_t)));
  std::wcscpy(wide->pOleStr, L"abc");
  EXPECT_EQ(String(text), String(L"abc"));
  // An offset points into the kept item: past count and kind, the name.
  STRRET* offset = text.GetPointer(ShellGetLastItem(item), STRRET_OFFSET);
  offset->uOffset = 3;
  EXPECT_EQ(String(text), String(L"f1.txt"));
  // An offset past the item's end must give an empty text and not a read beyond the item.
  offset->uOffset = 5000;  // outside the item
  EXPECT_EQ(String(text), String());
  // No item is needed here, because an STRRET_CSTR text lies inside the structure itself.
  STRRET* narrow = text.GetPointer(nullptr, STRRET_CSTR);
  std::strcpy(narrow->cStr, "plain");
  EXPECT_EQ(String(text), String(L"plain"));
}

TEST_F(ShellPidlTest, RenamesDropUnchangedPairsAndDeletesAskFirst) {
  const std::string docs = root + "/docs";
  CShellPathArray same, to;
  same.Add(Wide(docs + "/f1.txt"));
  // The one pair has the same old and new name, so it is dropped. Nothing is left to do, and that
  // counts as success.
  EXPECT_EQ(ShellRenameFiles(same, same, SHELL_OPERATION_SILENT, nullptr, nullptr), 1);
  EXPECT_TRUE(fs::exists(docs + "/f1.txt"));
  EXPECT_EQ(ShellRenameFiles(Wide(docs + "/f1.txt"), Wide(docs + "/g1.txt"), 0, nullptr, nullptr), 1);
  EXPECT_TRUE(fs::exists(docs + "/g1.txt"));

  // A move into the folder the files are in is refused.
  CShellPathArray files;
  files.Add(Wide(docs + "/f2.txt"));
  EXPECT_EQ(ShellCopyFiles(files, Wide(docs), SHELL_OPERATION_MOVE, nullptr, nullptr), 0);
  // Without SHELL_OPERATION_MOVE this is a copy, so docs/f2.txt is still there for the delete
  // below.
  EXPECT_EQ(ShellCopyFiles(files, Wide(docs + "/sub"), SHELL_OPERATION_SILENT, nullptr, nullptr), 1);
  EXPECT_TRUE(fs::exists(docs + "/sub/f2.txt"));

  // Nine items: eight named, then "...".
  static String asked;
  // The handler below captures nothing, so it reaches the answer and the recorded text through
  // statics.
  static int answer = IDNO;
  SetShellDeleteQuestion([](const String& text, CWnd*) {
    asked = text;
    return answer;
  });
  CShellPathArray nine;
  nine.Add(Wide(docs + "/sub"));
  // With sub first, this adds f2.txt to f9.txt as entries 1 to 8. There is no f9.txt, so entry 8
  // is replaced by g1.txt, which the rename above made; then all nine exist.
  for (int i = 2; i < 10; ++i) nine.Add(Wide(docs + "/f" + std::to_string(i) + ".txt"));
  nine[8] = Wide(docs + "/g1.txt");
  EXPECT_EQ(ShellDeleteFiles(nine, 0, nullptr), 0);
  std::string expected = "Do you want to delete the following 9 item(s) ?\n\n" + docs + "/sub\n";
  // The first item appears with its full path and the others by name. sub and f2.txt to f8.txt
  // make the eight lines, and g1.txt, the ninth, is covered by the dots.
  for (int i = 2; i < 9; ++i) expected += "f" + std::to_string(i) + ".txt\n";
  expected += "...\n";
  EXPECT_EQ(asked, Wide(expected));
  EXPECT_TRUE(fs::exists(docs + "/f2.txt"));  // No: nothing deleted
  answer = IDYES;
  EXPECT_EQ(ShellDeleteFiles(nine, 0, nullptr), 1);
  EXPECT_FALSE(fs::exists(docs + "/f2.txt"));
  // The delete is a move to the trash below XDG_DATA_HOME, which SetUp pointed at root/share.
  EXPECT_TRUE(fs::exists(root + "/share/Trash/files/f2.txt"));
  // Silent deletes do not ask.
  asked = String();
  CShellPathArray last;
  last.Add(Wide(docs + "/f0.txt"));
  EXPECT_EQ(ShellDeleteFiles(last, SHELL_OPERATION_SILENT, nullptr), 1);
  EXPECT_TRUE(asked.IsEmpty());
  // The question's own box has No as its default: where nobody can answer
  // it (a silent thread), nothing is deleted.
  SetShellDeleteQuestion(nullptr);
  SetSilentThread(true, 0);
  std::ofstream(docs + "/kept.txt") << "kept";
  CShellPathArray kept;
  kept.Add(Wide(docs + "/kept.txt"));
  EXPECT_EQ(ShellDeleteFiles(kept, 0, nullptr), 0);
  // TearDown does not lift the thread's silence, so it has to be lifted here or it would reach the
  // next test.
  SetSilentThread(false, 0);
  EXPECT_TRUE(fs::exists(docs + "/kept.txt"));
}

TEST_F(ShellPidlTest, CopiesReportTheirRenamedTargets) {
  const std::string docs = root + "/docs";
  CShellPathArray files;
  files.Add(Wide(docs + "/sub"));
  void* mapping = nullptr;
  // A folder copied into its own parent is renamed.
  EXPECT_EQ(ShellCopyFiles(files, Wide(docs), 0, nullptr, &mapping), 1);
  EXPECT_TRUE(fs::is_directory(docs + "/sub - Copy"));
  CShellPathArray oldNames, newNames;
  // The mapping lists one renamed target, from docs/sub to "docs/sub - Copy". It is released only
  // after the names were read from it.
  EXPECT_EQ(ShellGetMappingInformation(mapping, oldNames, newNames), 1);
  EXPECT_EQ(newNames[0], Wide(docs + "/sub - Copy"));
  ShellFreeNameMapping(mapping);
  // A null mapping gives 0 and also clears the arrays, which still held the names from the call
  // above.
  EXPECT_EQ(ShellGetMappingInformation(nullptr, oldNames, newNames), 0);
  EXPECT_EQ(oldNames.GetSize(), 0);
  CShellPathArray none;
  // An empty list of files is a failure, not a copy with nothing to do.
  EXPECT_EQ(ShellCopyFiles(none, Wide(docs), 0, nullptr, nullptr), 0);
}

TEST_F(ShellPidlTest, ThumbnailRefreshDropsTheCachedPictures) {
  const std::string file = root + "/docs/f1.txt";
  // The cache names a picture by the MD5 of the file's URI.
  const std::string command = "printf %s 'file://" + file + "' | md5sum";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char digest[33] = {};
  // md5sum prints the 32 hex digits first and then the input's name. The 33rd character of the
  // array stays zero and ends the text.
  ASSERT_EQ(std::fread(digest, 1, 32, pipe), 32u);
  pclose(pipe);
  for (const char* size : {"normal", "large"}) {
    fs::create_directories(root + "/cache/thumbnails/" + size);
    std::ofstream(root + "/cache/thumbnails/" + size + "/" + digest + ".png") << "png";
  }
  // A picture of another file, to show that the refresh removes by digest and does not empty the
  // folder.
  std::ofstream(root + "/cache/thumbnails/normal/other.png") << "png";
  EXPECT_TRUE(ShellRefreshExplorerThumbnail(Wide(file)));
  EXPECT_FALSE(fs::exists(root + "/cache/thumbnails/normal/" + std::string(digest) + ".png"));
  EXPECT_FALSE(fs::exists(root + "/cache/thumbnails/large/" + std::string(digest) + ".png"));
  EXPECT_TRUE(fs::exists(root + "/cache/thumbnails/normal/other.png"));
  EXPECT_FALSE(ShellRefreshExplorerThumbnail(L"/no/such/file.png"));
}

TEST_F(ShellPidlTest, IconSizesAndTypes) {
  // A nonzero argument selects the small icon size, zero the large one.
  EXPECT_EQ(ShellGetIconSize(1), CSize(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)));
  EXPECT_EQ(ShellGetIconSize(0), CSize(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)));
  // The type follows from the text of the path: the test creates neither path, and the closing "/"
  // alone makes the second one a folder.
  EXPECT_EQ(ShellGetType(L"/x/a.png"), String(L"PNG File"));
  EXPECT_EQ(ShellGetType(L"/x/folder/"), String(L"File folder"));
  EXPECT_EQ(ShellGetType(String()), String());
}

// ---- The context menu ----

namespace {

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The property is the trace that the message came through to the window's own procedure; the
  // test looks for it after sending WM_DRAWITEM.
  if (message == WM_DRAWITEM) ::SetPropW(hwnd, L"drawn", reinterpret_cast<HANDLE>(1));
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(ShellPidlTest, ContextMenusFillPopupsAndTakeOverTheWindowWhileShown) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  CShellPidl docs(Wide(root + "/docs"), nullptr);
  IShellFolder* folder = nullptr;
  // The menu is asked for by an item relative to its folder, so the test needs docs as an
  // IShellFolder and, below, the last item of sub's list instead of the whole list.
  ASSERT_EQ(desktop->BindToObject(docs, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  CShellPidl item(Wide(root + "/docs/sub"), nullptr);

  wintest::RegisterTestClass(L"ShellMenuOwner", &RecordingProc);
  HWND hwnd = ::CreateWindowExW(0, L"ShellMenuOwner", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  CWnd owner;
  owner.Attach(hwnd);
  {
    // The menu lives in its own scope, so it is gone before the folders are released and the
    // window is destroyed.
    CShellContextMenu menu;
    EXPECT_FALSE(menu.GetItemContextMenu(folder, ShellGetLastItem(item), nullptr));
    ASSERT_TRUE(menu.GetItemContextMenu(folder, ShellGetLastItem(item), &owner));
    CMenu popup;
    popup.CreatePopupMenu();
    // Command 5 lies outside the range 20000 to 21000 given to the shell below, so the two sets of
    // commands cannot collide.
    popup.AppendMenu(MF_STRING, 5, L"Mine");
    ::SetMenuDefaultItem(popup.GetSafeHmenu(), 5, FALSE);
    ASSERT_TRUE(menu.QueryContextMenu(popup, 0, 20000, 21000, CMF_NOVERBS | CMF_CANRENAME | CMF_NODEFAULT));
    // open, cut, copy, paste, delete, rename
    EXPECT_EQ(menu.GetFirstId(), 20000u);
    // Six commands numbered from 20000 end at 20005. GetCommandVerb and GetCommandHelp take such
    // an id, so 20003 is the fourth command, paste, and 20006 is one past the end.
    EXPECT_EQ(menu.GetLastId(), 20005u);
    // CMF_NODEFAULT keeps the shell from replacing the default the caller had chosen.
    EXPECT_EQ(::GetMenuDefaultItem(popup.GetSafeHmenu(), FALSE, 0), 5u);
    String verb, help;
    EXPECT_TRUE(menu.GetCommandVerb(20003, verb));
    EXPECT_EQ(verb, String(L"paste"));
    EXPECT_TRUE(menu.GetCommandHelp(20004, help));
    EXPECT_FALSE(help.IsEmpty());
    EXPECT_FALSE(menu.GetCommandVerb(20006, verb));
    // FindVerb ignores case and returns the offset from the first id, not the id itself. Offset 0
    // is a real command, so "not found" is 0xFFFFFFFF.
    EXPECT_EQ(menu.FindVerb(L"DELETE"), 4u);
    EXPECT_EQ(menu.FindVerb(L"explore"), 0xFFFFFFFFu);

    // While attached the window's messages pass through the menu; twice
    // attached, the procedure is not chained onto itself.
    const LONG_PTR own = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    menu.Attach(&owner);
    menu.Attach(&owner);
    EXPECT_NE(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), own);
    EXPECT_NE(::GetPropW(hwnd, L"ShellContextMenu"), nullptr);
    // A button's drawing reaches the window's own procedure.
    DRAWITEMSTRUCT draw{};
    draw.CtlType = 4;  // a button
    ::SendMessageW(hwnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    EXPECT_NE(::GetPropW(hwnd, L"drawn"), nullptr);
    menu.Detach();
    // One Detach is enough after two Attach calls: the second must not have saved the menu's
    // procedure as the window's own.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), own);
    EXPECT_EQ(::GetPropW(hwnd, L"ShellContextMenu"), nullptr);

    // A window destroyed while attached gets its procedure back first.
    menu.Attach(&owner);
    EXPECT_TRUE(menu.InvokeVerb(L"delete", true));
    EXPECT_FALSE(fs::exists(root + "/docs/sub"));
  }
  // The window is let go here because it is destroyed by its handle below, not through the CWnd.
  owner.Detach();
  folder->Release();
  desktop->Release();
  ::DestroyWindow(hwnd);
}
