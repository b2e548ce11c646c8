// The command status bar on the window layer: its help rotation in one and
// two lines on the virtual clock, held texts and locks, the mode switch,
// the information pane, the texts the frame sets, mouse-over tracking with
// the mouse, and the panes drawn.
#include <gtest/gtest.h>

#include <memory>

#include "bitmapqorl/commands/command_status_bar.h"
#include "command_test_support.h"
#include "platform/mfc/cmd_target.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_timers.h"
#include "qorltools/framework/drawing_helpers.h"

namespace {

using namespace command_test;

constexpr unsigned int kOtherPane = 1234;

// A bar with a command pane, the information pane and one more pane; it
// counts its layouts and the items the mouse enters.
class TestBar : public CCommandStatusBar {
 public:
  explicit TestBar(unsigned int flags) : CCommandStatusBar(flags) {}
  // The order fixes the pane indices: 0 is the command pane, 1 the information pane, 2 the extra
  // one. Several tests use 0 and 2 directly, so a pane put in between would break them.
  void SetHelpBar() override {
    ++helpLayouts;
    const unsigned int ids[] = {STATUSBAR_COMMAND_PANE, STATUSBAR_INFO_PANE, kOtherPane};
    SetIndicators(ids, 3);
    SetPaneInfo(2, kOtherPane, SBPS_NORMAL, 60);
  }
  // Sets no panes, so those of the help layout stay when the mode changes. The mouse test relies
  // on this when it asks for the rectangle of pane 0 after the switch.
  void SetOnMouseOverBar() override { ++mouseLayouts; }
  // Entering is recorded as the index and leaving as -100 minus the index, so leaving pane 2 gives
  // -102 and one list keeps both kinds in order.
  void OnMouseOverItemChanged(int item, bool entered) override { items.push_back(entered ? item : -100 - item); }
  String Command() const { return GetPaneText(CommandToIndex(STATUSBAR_COMMAND_PANE)); }
  int helpLayouts = 0;
  int mouseLayouts = 0;
  std::vector<int> items;
};

// The idle text is empty unless a test sets it.
class IdleFrame : public TestFrame {
 public:
  void GetIdleMessage(CXTString<wchar_t>& text) const override { text = idle; }
  String idle;
};

class StatusBarTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (frame) frame->manager.RemoveCommands();
    // The bar was initialised with a pointer to the frame and its window lies inside the frame's,
    // so it has to go first.
    bar.reset();
    frame.reset();
    UseSystemClock();
  }
  TestBar& Make(unsigned int flags) {
    // The manual clock is set before the bar exists, so that the bar's timers start on virtual
    // time and move only when a test advances it.
    UseManualClock(200000);
    frame = std::make_unique<IdleFrame>();
    bar = std::make_unique<TestBar>(flags);
    EXPECT_TRUE(bar->Init(frame.get()));
    return *bar;
  }
  // Advances one period at a time and pumps after each step. Win32 timers do not queue one message
  // per elapsed period, so a single jump of n periods could give fewer than n ticks.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      AdvanceManualClock(STATUSBAR_HELP_PERIOD);
      Pump();
    }
  }
  // A command that stays current, with the help texts given.
  void RunTool(TestCommand& tool) {
    Start(*frame, {&tool});
    // A failed ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_EQ(frame->RunCommand(&tool, 0, nullptr), 1);
    ASSERT_EQ(frame->GetCurrentCommand(), &tool);
  }
  std::unique_ptr<IdleFrame> frame;
  std::unique_ptr<TestBar> bar;
};

TEST_F(StatusBarTest, MadeAlongTheFramesBottomInTheHelpLayout) {
  TestBar& b = Make(0);
  EXPECT_EQ(b.GetDlgCtrlID(), int(STATUSBAR_ID));
  EXPECT_EQ(frame->GetCommandStatusBar(), &b);
  EXPECT_TRUE(b.IsFlagSet(SBF_HELP_BAR));
  EXPECT_EQ(b.helpLayouts, 1);
  CRect bar_rect, client;
  b.GetWindowRect(&bar_rect);
  frame->ScreenToClient(&bar_rect);
  frame->GetClientRect(&client);
  // Both rectangles must be in the frame's client coordinates here, hence the ScreenToClient
  // above.
  EXPECT_EQ(bar_rect.bottom, client.bottom);
  EXPECT_EQ(bar_rect.Height(), b.CalcFixedLayout(TRUE, TRUE).cy);
  // 32767 is the width an MFC control bar returns to be stretched along its frame; only the height
  // is a real measure.
  EXPECT_EQ(b.CalcFixedLayout(TRUE, TRUE), CSize(32767, b.GetLineHeight() + 8));
  frame->SetHelp(String(L"Working"), 0);
  EXPECT_EQ(Text(b.Command()), L"Working");
}

TEST_F(StatusBarTest, TheModeSwitchesOnlyToAnotherModeAndNotWhileLocked) {
  TestBar& b = Make(0);
  // The bar starts in help mode, so this request changes nothing, returns false and lays nothing
  // out.
  EXPECT_FALSE(b.TwoStateSwitch(SBF_HELP_BAR, CCommandStatusBar::LSM_KEEP));
  EXPECT_EQ(b.helpLayouts, 1);
  EXPECT_TRUE(b.TwoStateSwitch(SBF_MOUSE_OVER_BAR, CCommandStatusBar::LSM_LOCK));
  EXPECT_EQ(b.mouseLayouts, 1);
  EXPECT_TRUE(b.IsFlagSet(SBF_MODE_LOCKED));
  EXPECT_FALSE(b.TwoStateSwitch(SBF_HELP_BAR, CCommandStatusBar::LSM_KEEP));
  EXPECT_TRUE(b.IsFlagSet(SBF_MOUSE_OVER_BAR));
  // LSM_UNLOCK gets through the lock that stopped LSM_KEEP. The second help layout comes from this
  // call, the first from Init; the two refused requests added none.
  EXPECT_TRUE(b.TwoStateSwitch(SBF_HELP_BAR, CCommandStatusBar::LSM_UNLOCK));
  EXPECT_EQ(b.helpLayouts, 2);
}

TEST_F(StatusBarTest, OneLineModeShowsTheDescriptionAgainOnTheTenthTick) {
  TestBar& b = Make(0);
  TestCommand tool("INTE", 2, L"Tool");
  tool.SetOptions(0);  // no key help
  tool.description = L"Paints\nwith the brush";
  RunTool(tool);
  Ticks(1);
  EXPECT_EQ(Text(b.Command()), L"Paints with the brush");  // hint and keys are empty
  // A marker that no help text contains: as long as it stands, no tick has rewritten the pane.
  b.SetPaneText(0, String(L"-"));
  // Ticks 2 to 10 leave the marker alone. Tick 11, ten after the first, writes the description
  // again.
  Ticks(9);
  EXPECT_EQ(Text(b.Command()), L"-");
  EXPECT_EQ(b.GetTickCount(), 10);
  Ticks(1);
  EXPECT_EQ(Text(b.Command()), L"Paints with the brush");
}

TEST_F(StatusBarTest, AHeldTextStaysForTenTicks) {
  TestBar& b = Make(0);
  frame->idle = L"Ready";
  b.SetHelp(String(L"Saved"), 1);
  EXPECT_EQ(b.GetHoldTicks(), STATUSBAR_HOLD_TICKS);
  // Ten ticks use up the hold with the text still in place, and the eleventh brings the idle
  // message.
  Ticks(10);
  EXPECT_EQ(Text(b.Command()), L"Saved");
  Ticks(1);
  EXPECT_EQ(Text(b.Command()), L"Ready");
  EXPECT_EQ(b.GetHoldTicks(), STATUSBAR_HOLD_TICKS);  // the idle message holds too
}

TEST_F(StatusBarTest, NestedLocksStopTheRotationUntilTheLastUnlock) {
  TestBar& b = Make(0);
  frame->idle = L"Ready";
  // Locks are counted, so two of them need two unlocks: the count goes 2, 1, 0.
  b.LockCommandText();
  b.LockCommandText();
  b.SetHelp(String(L"Menu prompt"), 0);
  // Twelve ticks are more than the eleven after which an unlocked bar would have moved on to the
  // idle message.
  Ticks(12);
  EXPECT_EQ(Text(b.Command()), L"Menu prompt");
  b.UnlockCommandText();
  EXPECT_EQ(b.IsCommandTextLock(), 1);
  Ticks(12);
  EXPECT_EQ(Text(b.Command()), L"Menu prompt");
  b.UnlockCommandText();
  EXPECT_EQ(b.IsCommandTextLock(), 0);
  EXPECT_EQ(Text(b.Command()), L"Ready");  // at once
  // Another text is set first, so that the return of "Ready" shows the ticks at work.
  b.SetHelp(String(L"Again"), 0);
  Ticks(11);
  EXPECT_EQ(Text(b.Command()), L"Ready");  // the timer runs again
}

TEST_F(StatusBarTest, TheInformationPaneIsSizedToItsTextAndHiddenWhenEmpty) {
  TestBar& b = Make(0);
  const int info = b.CommandToIndex(STATUSBAR_INFO_PANE);
  b.SetInfo(String(L"12 %"));
  EXPECT_EQ(b.GetPaneStyle(info), SBPS_OWNERDRAW);
  // The width is that of the text in the bold font plus 10. Drawing in a wider font than the
  // measured one could cut the text off.
  const int width = GetTextLength(&b, String(L"12 %"), 0, 0, GetBoldFont()).cx + 10;
  EXPECT_EQ(b.GetPaneWidth(info), width);
  // SetInfo would choose neither this style nor this width, so they survive only if the second
  // call with the same text returns without touching the pane.
  b.SetPaneInfo(info, STATUSBAR_INFO_PANE, SBPS_POPOUT, 3);
  b.SetInfo(String(L"12 %"));  // the same text: nothing changes
  EXPECT_EQ(b.GetPaneStyle(info), SBPS_POPOUT);
  EXPECT_EQ(b.GetPaneWidth(info), 3);
  b.SetInfo(String());
  EXPECT_EQ(b.GetPaneStyle(info), SBPS_NOBORDERS);
  EXPECT_EQ(b.GetPaneWidth(info), 0);
}

TEST_F(StatusBarTest, TextsSetOnTheBarKeepOnlyTheFirstLineFeedInTwoLineMode) {
  struct Case {
    unsigned int flags;
    const wchar_t* text;
    const wchar_t* shown;
  } cases[] = {
      {SBF_TWO_LINES, L"a\nb\nc", L"a\nb c"},
      {0, L"a\nb\nc", L"a b c"},
      {0, L"", L"before"},  // an empty text changes nothing
  };
  for (const Case& c : cases) {
    TestBar& b = Make(c.flags);
    // Without a text already in the pane, the case with the empty text could not show that nothing
    // changed.
    b.SetPaneText(0, String(L"before"));
    ::SetWindowTextW(b.m_hWnd, c.text);
    EXPECT_EQ(Text(b.Command()), c.shown);
    // The next Make replaces the frame before the bar. Without these resets the old bar would
    // still be there when its frame is destroyed.
    bar.reset();
    frame.reset();
  }
}

TEST_F(StatusBarTest, TwoLineModeShowsTheNameAndShortcutBeforeTheDescription) {
  TestBar& b = Make(SBF_TWO_LINES);
  TestCommand tool("INTE", 2, L"&Brush");
  tool.SetOptions(0);  // no key help
  tool.description = L"Paints";
  tool.initAccess = [](CCommandAccess& access) { access.AddKeyAccess('B', KEY_VIRTUAL | KEY_CONTROL); };
  RunTool(tool);
  Ticks(1);
  // The ampersand that marks the mnemonic is dropped from the name, and the shortcut text is taken
  // from the command itself. The header and the description are on separate lines.
  const std::wstring expected = L"<b>Brush</b> - <b>" + Text(tool.GetKeyAccess()) + L"</b>\nPaints";
  EXPECT_EQ(Text(b.Command()), expected);
  // With idle help, the phase that changes every fifth tick shows it under
  // the header.
  b.SetIdleHelp(String(L"Click to paint"));
  // Ticks 1 to 5 form one phase, and idle help takes the second line as soon as it exists: ticks 2
  // to 5 show it. Tick 6 opens the next phase, which shows the description again.
  Ticks(1);
  EXPECT_EQ(Text(b.Command()), L"<b>Brush</b> - <b>Ctrl+B</b>\nClick to paint");
  Ticks(3);
  EXPECT_EQ(Text(b.Command()), L"<b>Brush</b> - <b>Ctrl+B</b>\nClick to paint");
  Ticks(1);
  EXPECT_EQ(Text(b.Command()), expected);
}

TEST_F(StatusBarTest, TheFramesPromptsLockTheTextAndTheIdlePromptUnlocksIt) {
  TestBar& b = Make(0);
  TestCommand simple("SIMP", 1, L"Simple");
  Start(*frame, {&simple});
  frame->idle = L"Ready";
  std::wstring prompt;
  // Asking for a command's prompt is enough to lock the text, so the rotation cannot overwrite the
  // prompt.
  frame->GetMessageString(frame->manager.GetWindowsId(&simple), prompt);
  EXPECT_EQ(b.IsCommandTextLock(), 1);
  // The idle prompt is reported as found but comes back empty. Its text goes to the bar as idle
  // help instead, and the lock taken above is released.
  EXPECT_TRUE(frame->GetMessageString(AFX_IDS_IDLEMESSAGE, prompt));
  EXPECT_TRUE(prompt.empty());
  EXPECT_EQ(Text(b.GetIdleHelp()), L"Ready");
  EXPECT_EQ(b.IsCommandTextLock(), 0);
}

TEST_F(StatusBarTest, TheMouseOverTheBarSwitchesToTheMouseOverLayoutAndTracksItems) {
  TestBar& b = Make(0);
  const CRect other = b.GetPaneRect(2);
  // The point is worked out in the bar's client coordinates and then converted, because MouseInput
  // is given screen coordinates.
  POINT p{other.left + 5, other.top + 3};
  ::ClientToScreen(b.m_hWnd, &p);
  MouseInput(p.x, p.y, 0);
  EXPECT_TRUE(b.IsFlagSet(SBF_MOUSE_OVER_BAR));
  EXPECT_TRUE(b.IsFlagSet(SBF_MOUSE_SEEN));
  EXPECT_EQ(b.GetMouseOverItem(), 2);
  const CRect command = b.GetPaneRect(0);
  p = POINT{command.left + 5, command.top + 3};
  ::ClientToScreen(b.m_hWnd, &p);
  MouseInput(p.x, p.y, 0);
  // Entering pane 2, leaving it (-100 - 2 = -102), then entering pane 0: the old item is left
  // before the new one is entered.
  EXPECT_EQ(b.items, (std::vector<int>{2, -102, 0}));
  // Leaving the bar: the timer finds the mouse outside.
  CRect window;
  frame->GetWindowRect(&window);
  // Near the frame's top left corner, so still over the frame but well above the bar at its
  // bottom.
  MouseInput(window.left + 20, window.top + 40, 0);
  AdvanceManualClock(STATUSBAR_MOUSE_PERIOD);
  Pump();
  EXPECT_EQ(b.GetMouseOverItem(), -1);
  EXPECT_TRUE(b.IsFlagSet(SBF_HELP_BAR));
}

TEST_F(StatusBarTest, ThePanesAreDrawnWithTheirTexts) {
  TestBar& b = Make(0);
  b.SetInfo(String(L"Info"));
  // Paints what is still pending; without it the pixels read below could date from before the text
  // was set.
  b.UpdateWindow();
  const CRect info = b.GetPaneRect(b.CommandToIndex(STATUSBAR_INFO_PANE));
  HDC dc = ::GetDC(b.m_hWnd);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Counts the pixels that differ from the button face. The limit of 10 is low on purpose, so that
  // the check does not depend on the exact shape of the glyphs.
  int ink = 0;
  for (int x = info.left; x < info.right; ++x)
    for (int y = info.top; y < info.bottom; ++y)
      if (::GetPixel(dc, x, y) != face) ++ink;
  // No text was set in the command pane, so its centre must still have the plain face colour.
  const COLORREF empty = ::GetPixel(dc, b.GetPaneRect(0).CenterPoint().x, b.GetPaneRect(0).CenterPoint().y);
  ::ReleaseDC(b.m_hWnd, dc);
  EXPECT_GT(ink, 10);
  EXPECT_EQ(empty, face);
}

}  // namespace
