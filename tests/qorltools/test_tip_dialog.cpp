// The tip of the day: which tip shows, what is remembered in the profile,
// driven by clicks and keys on a modal run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../platform/win32/registry_test_support.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/resources.h"
#include "platform/win32/rich_edit.h"
#include "qorltools/framework/tip_dialog.h"
#include "tests/qorltools/dialog_test_support.h"

namespace {

constexpr UINT kTips = 4321;
constexpr UINT kNoMarkers = 4322;

// Each tip ends at a paragraph that reads endtip; the second is spelled EndTip, so the search for
// it must ignore case. In the second tip the word "bold" covers characters 7 to 10.
const char kTipsRtf[] =
    "{\\rtf1\\ansi First tip\\par endtip\\par Second \\b bold\\b0  tip\\par EndTip\\par Third tip\\par endtip}";
const char kPlainRtf[] = "{\\rtf1\\ansi Nothing to cut here}";

// Static, so the address given to RegisterCustomResources stays valid until TearDown replaces it
// with null.
const std::vector<CustomResource>& Tips() {
  static const std::vector<CustomResource> entries = {
      {kTips, L"TXT", kEnglishUs, kTipsRtf, DWORD(sizeof(kTipsRtf))},  // the NUL ends the text
      {kNoMarkers, L"TXT", kEnglishUs, kPlainRtf, DWORD(sizeof(kPlainRtf) - 1)},
  };
  return entries;
}

class TipDialog : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    RegisterCustomResources(AfxGetResourceHandle(), &Tips());
    app.SetRegistryKey(L"Kelvane");
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    app.m_pMainWnd = &owner;
  }
  void TearDown() override {
    // Cleared before the window goes, so the application does not keep a pointer to a destroyed
    // main window.
    app.m_pMainWnd = nullptr;
    owner.DestroyWindow();
    wintest::DestroyAll();
    RegisterCustomResources(AfxGetResourceHandle(), nullptr);
    RegistryFolderTest::TearDown();
  }
  // One modal run: each step looks at the dialog (the active window) and acts
  // as the user; the tips shown, in order.
  std::vector<std::wstring> Run(bool atStartup, std::vector<std::function<void(HWND)>> actions, UINT tips = kTips) {
    // The steps capture this list by reference, so they may run only while Run is active; the
    // modal call below does not return until the dialog closes.
    std::vector<std::wstring> shown;
    for (auto& act : actions)
      owner.steps.push_back([&shown, act] {
        HWND box = ::GetActiveWindow();
        std::wstring tip = dlgtest::WindowTextOf(::GetDlgItem(box, IDC_TIP_TEXT));
        // The control's text can hold paragraph breaks, which would otherwise get into the
        // comparisons.
        std::erase(tip, L'\r');
        std::erase(tip, L'\n');
        shown.push_back(tip);
        act(box);
      });
    if (atStartup) ShowTipAtStartup(tips); else ShowTipOfTheDay(tips);
    // If no dialog opened, the steps are still queued and refer to the local list, so they must go
    // before Run returns.
    owner.steps.clear();
    return shown;
  }
  // The default -7 stands for an entry that was never written; the cast back to int lets a stored
  // -1 be read as such.
  int Stored(const wchar_t* entry) { return int(app.GetProfileInt(L"Tip", entry, -7)); }

  CWinApp app{L"Tip test"};
  dlgtest::CScriptOwner owner;
};

// The control is looked up when the step runs, since no dialog exists yet when the list of steps
// is built.
auto Press(int id) {
  return [id](HWND box) { wintest::Click(dlgtest::CentreOf(::GetDlgItem(box, id))); };
}
// Does nothing itself, but a step records the tip before it acts, so a dialog that should not have
// opened leaves an entry.
void Look(HWND) {}

TEST_F(TipDialog, EachOpeningShowsTheTipAfterTheLastAndTheLastWrapsToTheFirst) {
  EXPECT_EQ(Run(false, {Press(IDOK)}), std::vector<std::wstring>({L"First tip"}));
  // OK stores the index of the tip on show, and the next opening starts one after it.
  EXPECT_EQ(Stored(L"CurrentTip"), 0);
  EXPECT_EQ(Stored(L"ShowTipDlg"), 0);
  // The next opening shows the second tip, with its formatting.
  bool bold = false;
  auto lookAtBold = [&](HWND box) {
    // Selecting characters 8 to 9 takes one letter inside the bold word, so its format is not
    // mixed with that of its neighbours.
    HWND text = ::GetDlgItem(box, IDC_TIP_TEXT);
    ::SendMessageW(text, EM_SETSEL, 8, 9);
    CHARFORMATW f{};
    f.cbSize = sizeof(f);
    ::SendMessageW(text, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    bold = (f.dwMask & CFM_BOLD) && (f.dwEffects & CFE_BOLD);
  };
  // The first step leaves the dialog on its tip, so the second step records the same text again.
  // Next then leads to the third tip and wraps to the first.
  EXPECT_EQ(Run(false, {lookAtBold, Press(IDC_TIP_NEXT), Press(IDC_TIP_NEXT), Press(IDOK)}),
            std::vector<std::wstring>({L"Second bold tip", L"Second bold tip", L"Third tip", L"First tip"}));
  EXPECT_TRUE(bold);
  EXPECT_EQ(Stored(L"CurrentTip"), 0);
  // A stored place past the last tip starts again at the first.
  app.WriteProfileInt(L"Tip", L"CurrentTip", 7);
  EXPECT_EQ(Run(false, {Press(IDOK)}), std::vector<std::wstring>({L"First tip"}));
}

TEST_F(TipDialog, DontDisplaySuppressesOnlyTheStartUpTip) {
  auto checkAndClose = [](HWND box) {
    wintest::Click(dlgtest::CentreOf(::GetDlgItem(box, IDC_TIP_DONT_DISPLAY)));
    // Lets the dialog handle the click on the check box before the click on OK closes it.
    wintest::Pump();
    wintest::Click(dlgtest::CentreOf(::GetDlgItem(box, IDOK)));
  };
  EXPECT_EQ(Run(true, {checkAndClose}).size(), 1u);
  EXPECT_EQ(Stored(L"ShowTipDlg"), 1);
  EXPECT_TRUE(Run(true, {Look, Press(IDOK)}).empty());
  // The setting does not affect an explicit request, and the place moves on from the stored 0 to
  // the second tip.
  EXPECT_EQ(Run(false, {Press(IDOK)}), std::vector<std::wstring>({L"Second bold tip"}));
  // A program started for automation shows no start-up tip either.
  app.WriteProfileInt(L"Tip", L"ShowTipDlg", 0);
  // The switch that COM puts on the command line of a server it starts.
  app.m_lpCmdLine = L"/Embedding";
  EXPECT_TRUE(Run(true, {Look, Press(IDOK)}).empty());
}

TEST_F(TipDialog, EscapeWritesNothingAndATextWithoutTipsShowsNone) {
  app.WriteProfileInt(L"Tip", L"CurrentTip", 1);
  // Posted, so the step has returned before the dialog handles the cancel and closes.
  EXPECT_EQ(Run(false, {[](HWND box) { ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0); }}),
            std::vector<std::wstring>({L"Third tip"}));
  EXPECT_EQ(Stored(L"CurrentTip"), 1);
  EXPECT_EQ(Stored(L"ShowTipDlg"), -7);
  EXPECT_EQ(Run(false, {Press(IDOK)}, kNoMarkers), std::vector<std::wstring>({L""}));
  // With no tip found the stored place is -1, and one after that is index 0.
  EXPECT_EQ(Stored(L"CurrentTip"), -1);  // the next opening starts with the first tip
}

TEST_F(TipDialog, ShowingATipLeavesTheUsersClipboardAlone) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const wchar_t kept[] = L"the user's text";
  // The clipboard takes movable global memory, and once SetClipboardData succeeds the system owns
  // the block, so it is not freed here.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(kept));
  std::memcpy(GlobalLock(block), kept, sizeof(kept));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  // Goes through both ways of showing a tip, the opening and Next.
  Run(false, {Press(IDC_TIP_NEXT), Press(IDOK)});
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(data)), kept);
  GlobalUnlock(data);
  CloseClipboard();
}

}  // namespace
