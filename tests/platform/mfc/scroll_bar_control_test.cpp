// The scroll-bar control and CScrollBar: the SB_CTL bar's range, page and
// position, and the scrolls the parent hears of from the mouse and keys.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/win32/notify_recorder.h"
#include "platform/mfc/control_classes.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/virtual_keys.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

// Drives an SB_CTL scroll bar both as a bare window and through CScrollBar, then checks what the
// bar keeps and what it sends. Each test makes the bar a child of the fixture's parent, whose list
// of scrolls is the evidence for mouse and key handling. Codes empties that list, so each check
// sees just the scrolls since the one before.
class ScrollBarControl : public ::testing::Test {
 protected:
  void TearDown() override { DestroyAll(); }
  // Empties the whole record, dropping scrolls of other messages too; anything else a test wants
  // from it, such as the sender, must be looked at before this call.
  std::vector<WORD> Codes(UINT message) {
    std::vector<WORD> out;
    for (const auto& s : parent.scrolls)
      if (s.message == message) out.push_back(s.code);
    parent.scrolls.clear();
    return out;
  }
  NotifyParent parent;
};

TEST_F(ScrollBarControl, KeepsItsRangeAndPositionThroughMessagesAndTheFrameworkObject) {
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(10, 10, 210, 27), CWnd::FromHandle(parent.hwnd), 30));
  bar.SetScrollRange(0, 50);
  EXPECT_EQ(bar.SetScrollPos(20), 0);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 20);
  int low = -1, high = -1;
  SendMessageW(bar, SBM_GETRANGE, WPARAM(&low), LPARAM(&high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 50);
  // Without SIF_RANGE in the mask the two zeros for the range are ignored and 0 to 50 stays. The
  // highest position is 50 - 11 + 1 = 40.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE | SIF_POS, 0, 0, 11, 45, 0};
  bar.SetScrollInfo(&info);
  EXPECT_EQ(bar.GetScrollPos(), 40);  // clamped: the page of 11 ends at 50
  EXPECT_EQ(bar.GetScrollLimit(), 40);
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 99, TRUE), 40);
  EXPECT_EQ(bar.GetScrollPos(), 40);
  // The message answers the old position. Range 10 to 20 holds 11 units, just the page, so the
  // highest position is 20 - 11 + 1 = 10 and 40 is pulled down to it.
  EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 10, 20), 40);
  EXPECT_EQ(bar.GetScrollPos(), 10);
  // Disabling both arrows disables the control.
  EXPECT_TRUE(bar.EnableScrollBar(ESB_DISABLE_BOTH));
  EXPECT_FALSE(IsWindowEnabled(bar));
  bar.EnableScrollBar(ESB_ENABLE_BOTH);
  EXPECT_TRUE(IsWindowEnabled(bar));
}

TEST_F(ScrollBarControl, TellsItsParentOfPressesAndKeysByItsOrientation) {
  struct Case {
    DWORD style;
    RECT rect;
    UINT message;
    UINT lineKey, pageKey;
    POINT firstArrow, secondArrow, track;
  };
  for (const Case& c : {Case{SBS_VERT, RECT{10, 10, 27, 210}, WM_VSCROLL, VK_DOWN, VK_NEXT, {8, 5}, {8, 195}, {8, 150}},
                        Case{SBS_HORZ, RECT{10, 10, 210, 27}, WM_HSCROLL, VK_RIGHT, VK_NEXT, {5, 8}, {195, 8}, {150, 8}}}) {
    SCOPED_TRACE(c.message);
    HWND bar = parent.Make(WC_SCROLLBAR, c.style, c.rect, 31);
    // With the position at 0 the short thumb lies at the start, so a press at 150 of 200 falls on
    // the track beyond it and pages forward.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, LPARAM(&info));
    parent.scrolls.clear();
    for (const auto& [at, code] : {std::pair{c.secondArrow, SB_LINEDOWN}, std::pair{c.firstArrow, SB_LINEUP}, std::pair{c.track, SB_PAGEDOWN}}) {
      SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(at.x), WORD(at.y)));
      // Stops here when nothing came, since front() on an empty vector is undefined.
      ASSERT_FALSE(parent.scrolls.empty());
      EXPECT_EQ(parent.scrolls.front().from, bar);  // the control names itself
      EXPECT_EQ(Codes(c.message), (std::vector<WORD>{code, SB_ENDSCROLL}));
    }
    SendMessageW(bar, WM_KEYDOWN, c.lineKey, 0);
    EXPECT_EQ(Codes(c.message), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
    SendMessageW(bar, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(Codes(c.message), (std::vector<WORD>{SB_TOP, SB_ENDSCROLL}));
    // The position is the parent's to move: a press alone leaves it.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    DestroyWindow(bar);
  }
}

}  // namespace
