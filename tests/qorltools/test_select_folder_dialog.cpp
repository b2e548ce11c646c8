// The folder picker over a temporary folder tree: opened without a modal
// loop, its tree and path edit followed, its new-folder button clicked, OK
// pressed, and the folders it collects below the chosen one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qorltools/controls/select_folder_dialog.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xthread.h"
#include "platform/win32/window_timers.h"
#include "tests/platform/win32/window_test_support.h"

namespace fs = std::filesystem;

namespace {

// Widens byte by byte, which is right only for ASCII text such as the paths used here.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Copies the list into standard strings, which the tests can compare and sort.
std::vector<std::wstring> Texts(const CXArray<CXTString<wchar_t>>& list) {
  std::vector<std::wstring> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(static_cast<const wchar_t*>(list[i]));
  return out;
}

// The picker opened modeless, so that a test plays the user.
class OpenPicker : public CSelectFolderDlg {
 public:
  using CSelectFolderDlg::CSelectFolderDlg;
  // Creates the window from the template and returns at once, where a modal run would block until
  // the dialog closed.
  bool Open() { return CreateIndirect(m_lpDialogTemplate, nullptr) != 0; }
  // Whether OK or Cancel closed it.
  bool Ended() const { return m_nModalResult == IDOK || m_nModalResult == IDCANCEL; }
  std::wstring Edit() const {
    std::wstring text;
    GetDlgItemText(IDC_SELFOLDER_PATH, text);
    return text;
  }
};

class SelectFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the name must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/xselfolderXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::create_directories(root + "/a/a1");
    fs::create_directories(root + "/a/a2");
    fs::create_directories(root + "/b");
    // The picker watches the folders it shows, /tmp among them, which other
    // programs change all the time: its timers run on the test's clock.
    UseManualClock(50000);
  }
  void TearDown() override {
    // The window goes before the object that serves it. Both checks are needed: the collection
    // test opens no picker, and a window may be gone already.
    if (picker != nullptr && picker->m_hWnd != nullptr) picker->DestroyWindow();
    delete picker;
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
    std::error_code ignored;
    // Removed after the picker that watches these folders is destroyed. The error code overload
    // keeps a failed removal from throwing out of the teardown.
    fs::remove_all(root, ignored);
  }
  // The folder is set before the window exists, so the dialog starts on it. The fixture keeps a
  // single pointer for TearDown to delete, so a test calls this once.
  OpenPicker& Open(unsigned int flags, const std::string& at) {
    picker = new OpenPicker(nullptr, flags);
    picker->SetFolder(CXTString<wchar_t>(W(at).c_str()));
    EXPECT_TRUE(picker->Open());
    wintest::Pump();
    return *picker;
  }
  // Reads the control's own style bit, as IsWindowVisible would also depend on whether its parents
  // are shown.
  bool Visible(int id) { return (::GetWindowLongW(::GetDlgItem(picker->m_hWnd, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(picker->m_hWnd, id)) != 0; }
  void Type(const std::string& text) {
    ::SetDlgItemTextW(picker->m_hWnd, IDC_SELFOLDER_PATH, W(text).c_str());
    wintest::Pump();
  }
  void ClickButton(int id) {
    ::SendMessageW(picker->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(picker->m_hWnd, id)));
    wintest::Pump();
  }

  std::string root;
  OpenPicker* picker = nullptr;
};

TEST_F(SelectFolderTest, OpensOnItsFolderWithTheOptionalPartsHidden) {
  OpenPicker& p = Open(0, root + "/a");
  CShellTreeCtrl& tree = p.GetTree();
  HTREEITEM selected = tree.GetSelectedItem();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(tree.GetItemText(selected), L"a");
  EXPECT_EQ(p.Edit(), W(root + "/a"));
  EXPECT_FALSE(Visible(IDC_SELFOLDER_INFO));
  EXPECT_FALSE(Visible(IDC_SELFOLDER_NOTE));
  EXPECT_FALSE(Visible(IDC_SELFOLDER_SUBDIRS));
  EXPECT_TRUE(Enabled(IDC_SELFOLDER_NEW));
  // Selecting another folder in the tree shows its path.
  tree.Select(tree.GetParentItem(selected), TVGN_CARET);
  wintest::Pump();
  // A path taken from the tree ends with a separator, while the folder given at the opening was
  // shown as it was passed.
  EXPECT_EQ(p.Edit(), W(root + "/"));
}

TEST_F(SelectFolderTest, ATypedFolderOpensTheTreeAndOnlyAbsolutePathsOfferSubfolders) {
  OpenPicker& p = Open(SELFOLDER_SUBDIRS | SELFOLDER_RELATIVE, root);
  EXPECT_TRUE(Visible(IDC_SELFOLDER_SUBDIRS));
  EXPECT_TRUE(Visible(IDC_SELFOLDER_NOTE));
  Type(root + "/a/a2");
  EXPECT_EQ(p.GetTree().GetItemText(p.GetTree().GetSelectedItem()), L"a2");
  EXPECT_TRUE(Enabled(IDC_SELFOLDER_SUBDIRS));
  Type("../images");
  EXPECT_FALSE(Enabled(IDC_SELFOLDER_SUBDIRS));
  // This path is absolute but does not exist, and the subfolder box is disabled for it just as for
  // the relative one.
  Type(root + "/missing");
  EXPECT_FALSE(Enabled(IDC_SELFOLDER_SUBDIRS));
}

TEST_F(SelectFolderTest, NewMakesAFolderUnderTheSelectedOneAndEditsItsName) {
  OpenPicker& p = Open(0, root + "/b");
  ClickButton(IDC_SELFOLDER_NEW);
  // The folder is on disk as soon as the button is clicked, before the user has settled its name.
  EXPECT_TRUE(fs::is_directory(root + "/b/New Folder"));
  CShellTreeCtrl& tree = p.GetTree();
  EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), L"New Folder");
  // The tree returns an edit control only while a label is being edited, so a handle here proves
  // that the rename has begun.
  HWND edit = HWND(tree.SendMessage(TVM_GETEDITCONTROL));
  EXPECT_NE(edit, nullptr);
  // Escape goes to the label's edit box: the rename ends, the picker stays.
  MSG escape{};
  escape.hwnd = edit;
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  // The message is handed over as a message loop would do it. The dialog must leave Escape to the
  // edit box, since in a dialog that key otherwise means Cancel.
  EXPECT_TRUE(p.PreTranslateMessage(&escape));
  wintest::Pump();
  EXPECT_FALSE(p.Ended());
  // Giving up the rename keeps the new folder under its default name.
  EXPECT_TRUE(fs::is_directory(root + "/b/New Folder"));
}

TEST_F(SelectFolderTest, OkTakesTheTypedPathWithItsSeparator) {
  OpenPicker& p = Open(0, root + "/a");
  Type(root + "/b");
  ClickButton(IDOK);
  EXPECT_TRUE(p.Ended());
  EXPECT_EQ(p.GetFolder(), CXTString<wchar_t>(W(root + "/b/").c_str()));
  CXArray<CXTString<wchar_t>> folders;
  // Without the subfolder option the list holds just the chosen folder, with the separator that OK
  // added.
  EXPECT_EQ(p.GetFolders(folders), 1);
  EXPECT_EQ(Texts(folders), std::vector<std::wstring>{W(root + "/b/")});
}

TEST_F(SelectFolderTest, WithSubfoldersTheStartingFolderEndsTheList) {
  OpenPicker& p = Open(SELFOLDER_SUBDIRS | SELFOLDER_SUBDIRS_CHECKED, root + "/a");
  ClickButton(IDOK);
  ASSERT_TRUE(p.Ended());
  CXArray<CXTString<wchar_t>> folders;
  // The three are a1, a2 and the starting folder itself.
  ASSERT_EQ(p.GetFolders(folders), 3);
  EXPECT_EQ(Texts(folders).back(), W(root + "/a/"));
  std::vector<std::wstring> firsts = {Texts(folders)[0], Texts(folders)[1]};
  // The order in which a directory lists its entries is not fixed, so the two subfolders are
  // sorted before the comparison.
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(firsts, (std::vector<std::wstring>{W(root + "/a/a1/"), W(root + "/a/a2/")}));
}

TEST_F(SelectFolderTest, ACollectionOfManyFoldersAsksOnceAndNoStopsIt) {
  // With the starting folder these make 41, well past the 30 at which the question comes.
  for (int i = 0; i < 40; ++i) fs::create_directories(root + "/many/f" + std::to_string(i));
  // This dialog is never opened: collecting from a given start needs no window.
  CSelectFolderDlg asking(nullptr, SELFOLDER_SUBDIRS);
  CXArray<CXTString<wchar_t>> folders;
  CXTString<wchar_t> start(W(root + "/many").c_str());
  // A silent thread answers the question with its default button, No.
  SetSilentThread(true, CXThread::GetCurrentThreadID());
  // False reports that the collection was stopped; the 30 folders found by then stay in the list.
  EXPECT_FALSE(asking.GetFolders(folders, start));
  SetSilentThread(false, CXThread::GetCurrentThreadID());
  EXPECT_EQ(folders.GetSize(), 30);
  CSelectFolderDlg never(nullptr, SELFOLDER_SUBDIRS | SELFOLDER_NEVER_ASK);
  // Drops the 30 folders of the stopped run, so that the 41 below are counted from this run alone.
  folders.SetSize(0);
  EXPECT_TRUE(never.GetFolders(folders, start));
  EXPECT_EQ(folders.GetSize(), 41);
}

}  // namespace
