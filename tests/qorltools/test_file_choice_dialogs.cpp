// The file choice and search progress dialogs, headless: the choice
// answered through the modal loop, the search window fed clicks while a
// search pumps its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorltools/framework/file_choice_dialogs.h"
#include "qorltools/resources/framework_resources.h"
#include "tests/qorltools/dialog_test_support.h"

using namespace dlgtest;

namespace {

// Plays the user of the file choice dialog and of the search window, then compares the resulting
// lists, texts and window states. The choice dialog is modal, so any input for it is queued on the
// owner as steps before DoModal and runs inside its loop. The search window is modeless: the test
// creates it, makes the clicks itself and has to pump before their effect can be seen. TearDown
// destroys the windows after each case.
CFileNameArrayW Names(std::initializer_list<const wchar_t*> names) {
  CFileNameArrayW out;
  for (const wchar_t* n : names) out.Add(CXTString<wchar_t>(n));
  return out;
}

std::vector<std::wstring> Texts(const CFileNameArrayW& names) {
  std::vector<std::wstring> out;
  for (int i = 0; i < names.GetSize(); ++i) out.push_back(static_cast<const wchar_t*>(names[i]));
  return out;
}

class FileChoice : public ::testing::Test {
 protected:
  void TearDown() override {
    if (owner.m_hWnd != nullptr) owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  void MakeOwner() {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 500, nullptr,
                               nullptr));
  }
  CScriptOwner owner;
};

struct PreselectCase {
  const char* name;
  const wchar_t* preselect;
  std::vector<std::wstring> chosen;
};

class Preselection : public FileChoice, public ::testing::WithParamInterface<PreselectCase> {};

// Nobody plays the user: OK takes what the dialog opened with.
TEST_P(Preselection, IsWhatOkTakes) {
  const PreselectCase& c = GetParam();
  // b.obj stands twice, so a single b.obj in the result shows that one of the two equal entries
  // was ticked, not both.
  CFileNameArrayW files = Names({L"a.obj", L"b.obj", L"c.obj", L"b.obj"}), chosen;
  EXPECT_TRUE(fileMultipleFilesDialog(chosen, files, c.preselect));
  EXPECT_EQ(Texts(chosen), c.chosen);
}

const PreselectCase kPreselectCases[] = {
    {"EmptySelectsAll", L"", {L"a.obj", L"b.obj", L"c.obj", L"b.obj"}},
    {"UnknownSelectsAll", L"z.obj", {L"a.obj", L"b.obj", L"c.obj", L"b.obj"}},
    {"TheLastEqualEntry", L"b.obj", {L"b.obj"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Preselection, ::testing::ValuesIn(kPreselectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileChoice, SelectButtonsOkAppendsAndCancelKeepsWhatWasChosen) {
  MakeOwner();
  CFileNameArrayW files = Names({L"a.obj", L"b.obj"}), chosen = Names({L"old.obj"});
  {
    CMultipleFilesDialog dialog(&owner);
    dialog.SetFiles(&chosen, &files, L"a.obj");
    std::wstring text;
    // Queued first because DoModal does not return until the dialog closes. None followed by All
    // leaves both files ticked although only a.obj was preselected, so chosen grows from 1 to 3
    // entries.
    owner.steps.push_back([&] {
      wchar_t buffer[200] = {};
      ::GetDlgItemTextW(dialog.m_hWnd, IDC_MULTIPLE_FILES_TEXT, buffer, 200);
      text = buffer;
      ::SendDlgItemMessageW(dialog.m_hWnd, IDC_MULTIPLE_FILES_NONE, BM_CLICK, 0, 0);
      ::SendDlgItemMessageW(dialog.m_hWnd, IDC_MULTIPLE_FILES_ALL, BM_CLICK, 0, 0);
      ::SendDlgItemMessageW(dialog.m_hWnd, IDOK, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(text,
              L"Several files have been found. Select the files on which you would like to apply depth of field "
              L"effects:");
  }
  EXPECT_EQ(Texts(chosen), (std::vector<std::wstring>{L"old.obj", L"a.obj", L"b.obj"}));
  {
    CMultipleFilesDialog dialog(&owner);
    // The empty preselect ticks both files, so None has to be pressed for OK to add nothing.
    dialog.SetFiles(&chosen, &files, L"");
    owner.steps.push_back([&] {
      ::SendDlgItemMessageW(dialog.m_hWnd, IDC_MULTIPLE_FILES_NONE, BM_CLICK, 0, 0);
      ::SendDlgItemMessageW(dialog.m_hWnd, IDOK, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(chosen.GetSize(), 3) << "nothing ticked, nothing added";
  }
  {
    CMultipleFilesDialog dialog(&owner);
    // Both files are ticked again here, so a size still at 3 shows that Escape drops the ticks; 5
    // would mean they had been added.
    dialog.SetFiles(&chosen, &files, L"");
    owner.steps.push_back([] { wintest::Tap(VK_ESCAPE); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(chosen.GetSize(), 3);
  }
}

// ---- the search window ----

struct SearchCase {
  const char* name;
  int blockInput;
  int mode;
  // This field and the next are expected results; the two above are passed to SetSearchInformation
  // as they stand.
  bool otherWindowClicked;
  bool cancelShown;
};

class SearchWindow : public FileChoice, public ::testing::WithParamInterface<SearchCase> {};

// Gives screen coordinates: a window from 400 to 480 across and 300 to 340 down yields (440, 320).
POINT CentreOf(HWND hwnd) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_P(SearchWindow, PumpsMessagesBlocksOtherInputAndCancels) {
  const SearchCase& c = GetParam();
  MakeOwner();
  HWND other = wintest::MakeChild(owner.m_hWnd, 77, RECT{400, 300, 480, 340});
  CSearchFileInfo info(&owner);
  info.SetSearchInformation(c.blockInput, L"Looking for textures", L"In <b>models</b>", c.mode);
  ASSERT_TRUE(info.Create(&owner));
  info.ShowWindow(SW_SHOW);
  wintest::Pump();
  wchar_t title[100] = {}, text[100] = {};
  ::GetWindowTextW(info.m_hWnd, title, 100);
  ::GetDlgItemTextW(info.m_hWnd, IDC_SEARCH_TEXT, text, 100);
  EXPECT_STREQ(title, L"Looking for textures");
  EXPECT_STREQ(text, L"In <b>models</b>");  // the markup static draws its text as markup
  EXPECT_TRUE(::SendDlgItemMessageW(info.m_hWnd, IDC_SEARCH_ANIMATION, ACM_ISPLAYING, 0, 0));
  HWND cancel = ::GetDlgItem(info.m_hWnd, IDCANCEL);
  // IsWindowVisible also asks the parents, so this needs the ShowWindow above: inside a hidden
  // dialog even a shown Cancel button counts as invisible.
  EXPECT_EQ(::IsWindowVisible(cancel) != 0, c.cancelShown);

  // Drops what was logged so far, so that a WM_LBUTTONDOWN found below comes from this click.
  wintest::Log().clear();
  wintest::Click(CentreOf(other));
  info.PumpMessages();
  EXPECT_EQ(!wintest::Messages(WM_LBUTTONDOWN, other).empty(), c.otherWindowClicked);
  info.SetText(L"Still looking");
  ::GetDlgItemTextW(info.m_hWnd, IDC_SEARCH_TEXT, text, 100);
  EXPECT_STREQ(text, L"Still looking");
  EXPECT_EQ(info.UserCancel(), 0);
  // With no button to press, the caller ends the search through Close, which clears the handle.
  if (!c.cancelShown) {
    info.Close();
    EXPECT_EQ(info.m_hWnd, nullptr);
    return;
  }
  wintest::Click(CentreOf(cancel));
  info.PumpMessages();
  // The answer outlives the window, so a search loop can still ask for it after the pump that
  // closed the dialog.
  EXPECT_EQ(info.UserCancel(), 1);
  EXPECT_EQ(info.m_hWnd, nullptr) << "Cancel closes the window at once";
}

const SearchCase kSearchCases[] = {
    {"BlockingInput", 1, 0, false, true},
    {"NotBlockingWithoutCancel", 0, 0x102, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SearchWindow, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
