// Multi-line edits scroll: the first line in view follows the scroll bar,
// the wheel, the scrolling messages and the caret, and the parent hears of
// each move.
#include <gtest/gtest.h>

#include <string>

#include "notify_recorder.h"
#include "platform/win32/controls.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/virtual_keys.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

class EditScrolling : public ::testing::Test {
 protected:
  void SetUp() override {
    edit = parent.Make(WC_EDIT, ES_MULTILINE | WS_VSCROLL, RECT{10, 10, 210, 110}, 40);
    std::wstring text;
    for (int i = 0; i < 30; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
    text += L"last";
    SetWindowTextW(edit, text.c_str());
    UpdateWindow(edit);
  }
  void TearDown() override { DestroyAll(); }
  int First() { return int(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)); }
  int Scrolls() {
    int n = 0;
    for (WPARAM w : parent.commands) n += HIWORD(w) == EN_VSCROLL;
    parent.commands.clear();
    return n;
  }
  NotifyParent parent;
  HWND edit = nullptr;
};

TEST_F(EditScrolling, TheFirstLineFollowsTheBarTheWheelAndTheMessages) {
  // The bar shows the lines in view among all of them.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &info));
  EXPECT_EQ(info.nMax, 30);
  const int visible = int(info.nPage);
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, 10);
  EXPECT_EQ(First(), 0);
  SendMessageW(edit, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(First(), 1);
  EXPECT_EQ(Scrolls(), 1);
  SendMessageW(edit, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(First(), 1 + visible);
  SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(First(), 31 - visible);  // the last line at the bottom, no further
  SendMessageW(edit, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(First(), 31 - visible);
  parent.commands.clear();
  SendMessageW(edit, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Scrolls(), 0);  // nothing moved, nothing told
  SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(WHEEL_DELTA)), 0);
  EXPECT_EQ(First(), 28 - visible);
  SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(First(), 0);  // the thumb's track position, none set: the top
  EXPECT_TRUE(SendMessageW(edit, EM_LINESCROLL, 0, 4));
  EXPECT_EQ(First(), 4);
  EXPECT_EQ(SendMessageW(edit, EM_SCROLL, SB_LINEUP, 0), MAKELRESULT(1, TRUE));
  EXPECT_EQ(First(), 3);
  EXPECT_EQ(SendMessageW(edit, EM_SCROLL, SB_TOP, 0), FALSE);  // only lines and pages
  UpdateWindow(edit);
  GetScrollInfo(edit, SB_VERT, &info);
  EXPECT_EQ(info.nPos, 3);
}

TEST_F(EditScrolling, TypingKeepsTheCaretInView) {
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_SETSEL, WPARAM(-1), -1);
  SendMessageW(edit, WM_KEYDOWN, VK_END, 0);
  SendMessageW(edit, WM_CHAR, L'!', 0);
  EXPECT_GT(First(), 20);
  SendMessageW(edit, WM_KEYDOWN, VK_HOME, 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(First(), 0);
  // A single-line edit has no lines to scroll.
  HWND line = parent.Make(WC_EDIT, 0, RECT{10, 120, 210, 140}, 41);
  EXPECT_FALSE(SendMessageW(line, EM_LINESCROLL, 0, 3));
  EXPECT_EQ(SendMessageW(line, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace
