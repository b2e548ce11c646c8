// The file combo box, headless, over a folder made for each test: the list
// of the typed folder with its sections, when it shows, the common paths
// of a derived class, the keys, committing and refusing a path, and the
// short display texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/window_timers.h"
#include "qorltools/controls/file_combo_box.h"
#include "tests/qorltools/custom_tree_support.h"

namespace {

// Runs the combo box in a parent window over a temporary folder on disk, so that the lists it
// builds can be compared row by row. Type() reports the focus, sets the edit text and pumps;
// notifications that reach the parent are handed back to the combo box through OnNotify. Items()
// and Edit() then read what a user would see. Keys skip the parent: the tests call OnKeydown
// directly, which returns 1 for the navigation and editing keys checked here and 0 for a plain
// letter.
constexpr int kComboId = 70;

class TestFileCombo : public CFileComboBox {
 public:
  using CFileComboBox::UpdateFileList;
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> sections;
  std::vector<bool> limits;
  bool refuse = false;
  std::wstring rewriteTo;
  bool OnGetCommonPaths(int index, CXArray<CXTString<wchar_t>>& paths, CXTString<wchar_t>& title,
                        bool& limited) override {
    // An index past the last section returns false, so a test that sets no sections gets no common
    // paths.
    if (index >= int(sections.size())) return false;
    for (const std::wstring& p : sections[size_t(index)].second) paths.Add(CXTString<wchar_t>(p.c_str()));
    title = sections[size_t(index)].first.c_str();
    // limits may be shorter than sections; a missing entry counts as not limited, and the size is
    // checked before the element is read.
    limited = limits.size() > size_t(index) && limits[size_t(index)];
    return true;
  }
  bool OnFileChange(CXTString<wchar_t>& file) override {
    // The rewrite goes back through the reference and is made even when the path is then refused.
    if (!rewriteTo.empty()) file = rewriteTo.c_str();
    return !refuse;
  }
};

// The owner forwards the combo box's notifications, as the dialogs do.
class ForwardingParent : public treetest::ParentWnd {
 public:
  // Not owned. Null until the combo box is created and again before it is destroyed, so
  // notifications sent during either go to the base class.
  TestFileCombo* combo = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && combo != nullptr && HWND(lParam) == combo->m_hWnd) {
      switch (HIWORD(wParam)) {
        case CBN_SELCHANGE:
        case CBN_SETFOCUS:
        case CBN_KILLFOCUS:
        case CBN_EDITCHANGE:
        case CBN_SELENDOK: combo->OnNotify(HIWORD(wParam)); return 0;
        default: break;
      }
    }
    return treetest::ParentWnd::WindowProc(message, wParam, lParam);
  }
};

class FileCombo : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the Xs in place.
    char name[] = "/tmp/filecomboXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = std::filesystem::path(name);
    // The mixed case shows how the list is sorted: by character code Beta would come before alpha,
    // but the tests expect alpha, Beta, gamma.
    for (const char* folder : {"Beta", "alpha", "gamma", "trail."}) std::filesystem::create_directory(dir / folder);
    std::ofstream(dir / "notes.txt") << "x";
    UseManualClock(40000);
    ASSERT_TRUE(parent.Make());
    ::SetForegroundWindow(parent.m_hWnd);
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                                 CBS_AUTOHSCROLL,
                             RECT{10, 10, 310, 300}, &parent, kComboId));
    parent.combo = &combo;
  }
  void TearDown() override {
    parent.combo = nullptr;
    combo.DestroyWindow();
    parent.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    // The manual clock is not part of the fixture, so it has to be switched back here or it would
    // stay on for later tests.
    UseSystemClock();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::wstring Dir(const std::string& rest = "") const { return (dir.wstring() + L"/") + std::wstring(rest.begin(), rest.end()); }
  // Types a text into the edit field, as a user's change arrives.
  void Type(const std::wstring& text) {
    combo.OnNotify(CBN_SETFOCUS);
    ::SetWindowTextW(combo.GetEditCtrl()->m_hWnd, text.c_str());
    wintest::Pump();
  }
  std::vector<std::wstring> Items() {
    std::vector<std::wstring> out;
    for (int i = 0; i < combo.GetCount(); ++i) {
      std::wstring t;
      combo.GetLBText(i, t);
      // Brackets mark the section headers, so one comparison covers the kind of each row as well
      // as its text and order.
      out.push_back(combo.IsSelSectionSeparator(i) ? L"[" + t + L"]" : t);
    }
    return out;
  }
  std::wstring Edit() { return combo.GetEditCtrl()->GetWindowText(); }

  std::filesystem::path dir;
  ForwardingParent parent;
  TestFileCombo combo;
};

TEST_F(FileCombo, ATypedFolderListsItsParentAndItsEntriesSorted) {
  Type(Dir());
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"[Parent folder]", L"/tmp/", L"[Sub folders]", Dir("alpha/"), Dir("Beta/"),
                                                Dir("gamma/"), Dir("notes.txt")}))
      << "a folder ending with a dot is left out";
  EXPECT_TRUE(combo.GetDroppedState());
  combo.SetMode(FILE_COMBO_FOLDERS);
  // The text after the last separator filters the folder: g leaves only gamma/, and the parent
  // section goes too.
  Type(Dir("g"));
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"[Sub folders]", Dir("gamma/")}));
}

TEST_F(FileCombo, AFolderWithoutItsSeparatorHidesTheListAndTheSeparatorShowsIt) {
  Type(Dir("alpha"));
  EXPECT_FALSE(combo.GetDroppedState());
  Type(Dir());
  EXPECT_TRUE(combo.GetDroppedState());
  Type(Dir("nothing-here/"));
  EXPECT_FALSE(combo.GetDroppedState()) << "an empty list stays closed";
}

TEST_F(FileCombo, TheRootListsOnlyItsSubFolders) {
  // The root's content differs between machines, so only the headers are checked.
  CXTString<wchar_t> root(L"/");
  combo.UpdateFileList(root);
  const std::vector<std::wstring> items = Items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], L"[Sub folders]");
  EXPECT_EQ(std::count(items.begin(), items.end(), L"[Parent folder]"), 0);
}

TEST_F(FileCombo, CommonPathsAreFilteredByTheTypedText) {
  std::vector<std::wstring> many;
  std::filesystem::create_directory(dir / "many");
  // 20 paths, more than the 16 a limited section shows.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "many/common" + std::to_string(100 + i);
    std::filesystem::create_directory(dir / name);
    many.push_back(Dir(name));
  }
  combo.sections = {{L"Recent", {Dir("gamma/"), Dir("ALPHA-missing"), Dir("Beta")}}, {L"Many", many}};
  combo.limits = {false, true};
  Type(L"bet");
  EXPECT_EQ(Items(), (std::vector<std::wstring>{L"[Recent]", Dir("Beta")})) << "substring, without case";
  Type(Dir());
  const std::vector<std::wstring> items = Items();
  const auto many0 = std::find(items.begin(), items.end(), L"[Many]");
  ASSERT_NE(many0, items.end());
  // Counts from the header to the end of the list, which works because Many is the last section.
  EXPECT_EQ(items.end() - many0 - 1, 16) << "a limited section shows 16 paths of an absolute text";
  EXPECT_EQ(std::find(items.begin(), items.end(), L"[Recent]"), items.end()) << "its folders are listed already";
}

TEST_F(FileCombo, UpAndDownNeverStopOnAHeaderAndAHeaderIsNeverSelected) {
  Type(Dir());
  ASSERT_TRUE(combo.GetDroppedState());
  // Rows: 0 header, 1 /tmp/, 2 header, 3 alpha/, 4 Beta/, 5 gamma/, 6 notes.txt. Down from 1 skips
  // 2 and lands on 3; Up from 1 skips 0 and wraps to 6.
  combo.SetCurSel(1);
  EXPECT_EQ(combo.OnKeydown(VK_DOWN), 1);
  EXPECT_EQ(combo.GetCurSel(), 3) << "over the Sub folders header";
  EXPECT_EQ(combo.OnKeydown(VK_UP), 1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(combo.OnKeydown(VK_UP), 1);
  EXPECT_EQ(combo.GetCurSel(), 6) << "wrapping to the last item";
  combo.SetCurSel(2);
  // Notified by hand, as a click on the header in row 2 would do; the combo box answers by
  // clearing the selection.
  combo.OnNotify(CBN_SELCHANGE);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.OnKeydown('A'), 0);
}

TEST_F(FileCombo, EnterInFolderModeCommitsAFolderWithItsSeparator) {
  combo.SetMode(FILE_COMBO_FOLDERS);
  Type(Dir("alpha"));
  EXPECT_EQ(combo.OnKeydown(VK_RETURN), 1);
  EXPECT_TRUE(combo.GetCommittedFile() == Dir("alpha/").c_str());
  EXPECT_FALSE(combo.IsEditing());
  combo.refuse = true;
  Type(Dir("gamma"));
  combo.OnKeydown(VK_RETURN);
  EXPECT_TRUE(combo.GetCommittedFile() == Dir("alpha/").c_str()) << "a refused path leaves the committed one";
  EXPECT_TRUE(combo.GetCurrentPath() == Dir("alpha/").c_str());
}

TEST_F(FileCombo, TheEditShowsTheCommittedPathCompactedToTheWidth) {
  const std::wstring deep = L"/very/long/folder/names/that/do/not/fit/in/the/field/at/all/file.txt";
  combo.SetFile(deep.c_str());
  const std::wstring shown = Edit();
  EXPECT_LT(shown.size(), deep.size());
  EXPECT_NE(shown.find(L"..."), std::wstring::npos);
  EXPECT_NE(shown.find(L"file.txt"), std::wstring::npos);
  combo.rewriteTo = L"/short.txt";
  Type(L"/other.txt");
  combo.OnKeydown(VK_RETURN);
  EXPECT_TRUE(combo.GetCommittedFile() == L"/short.txt");
  EXPECT_EQ(Edit(), L"/short.txt");
}

TEST_F(FileCombo, ControlBackspaceCutsBackToThePreviousSeparator) {
  struct Case {
    const wchar_t* text;
    int start, end;
    const wchar_t* left;
  };
  // The caret or selection comes as start and end. In the first case the cut goes from 15 back to
  // just after the separator at 10. In the second that separator touches the caret and is passed
  // over, leaving /home/. A selection goes first: 8 to 15 leaves /home/us, then /home/; 0 to 5
  // leaves /user with nothing before the caret to cut.
  const std::vector<Case> cases = {
      {L"/home/user/docs", 15, 15, L"/home/user/"},
      {L"/home/user/", 11, 11, L"/home/"},
      {L"/home/user/docs", 8, 15, L"/home/"},
      {L"name", 4, 4, L""},
      {L"/home/user", 0, 5, L"/user"},
  };
  combo.OnNotify(CBN_SETFOCUS);
  combo.GetEditCtrl()->SetFocus();
  for (const Case& c : cases) {
    wintest::Key(VK_CONTROL, true);
    // Pumped so that the key state shows Control as down before OnKeydown runs.
    wintest::Pump();
    ::SetWindowTextW(combo.GetEditCtrl()->m_hWnd, c.text);
    wintest::Pump();
    combo.GetEditCtrl()->SetSel(c.start, c.end);
    EXPECT_EQ(combo.OnKeydown(VK_BACK), 1);
    wintest::Key(VK_CONTROL, false);
    wintest::Pump();
    EXPECT_EQ(Edit(), c.left) << c.text;
  }
}

TEST_F(FileCombo, DisplayTextsAreShortWithTheLastNameInBold) {
  // A relative file keeps the paths below from being entries of the current folder, so they appear
  // in the long form: last name in bold, the name before it kept, anything earlier shown as dots.
  combo.SetFile(L"relative.txt");
  struct Case {
    const wchar_t* path;
    const wchar_t* shown;
  };
  for (const Case& c : {Case{L"/", L"/"}, Case{L"/usr/", L"/<b>usr</b>"}, Case{L"/usr/share/doc/", L"/...share/<b>doc</b>"},
                        Case{L"/usr/share/", L"/...usr/<b>share</b>"}})
    EXPECT_TRUE(combo.GetDisplayedDir(c.path) == c.shown) << c.path << " " << static_cast<const wchar_t*>(combo.GetDisplayedDir(c.path));
  // With this folder current, the same path that gave /...share/ and a bold doc above is cut to
  // its bare name.
  combo.SetFile(L"/usr/share/");
  EXPECT_TRUE(combo.GetDisplayedDir(L"/usr/share/doc/") == L"doc") << "an entry of the typed folder shows its name";
}

}  // namespace
