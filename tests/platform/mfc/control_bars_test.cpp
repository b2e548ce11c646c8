// The frame's control bars over the common controls: toolbars, status bars
// and rebars aligned to the sides of a frame take their room in its layout,
// follow their commands at the frame's idle time, and toolbar buttons name
// their commands to the help mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/bars.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

constexpr UINT kHandled = 41001, kRefused = 41002, kNobody = 41003, kCaps = 41010;

// A frame that handles one command, refuses another through its update
// handler, writes an indicator's text, and takes the help of commands.
class CBarsFrame : public CFrameWnd {
 public:
  std::vector<UINT> helped;
  int ran = 0;

 protected:
  void OnHandled() { ++ran; }
  void OnRefused() { ++ran; }
  void OnUpdateRefused(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnUpdateCaps(CCmdUI* ui) { ui->SetText(L"CAP"); }
  LRESULT OnCommandHelp(WPARAM, LPARAM lParam) {
    helped.push_back(UINT(lParam));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarsFrame, CFrameWnd)
  ON_COMMAND(kHandled, OnHandled)
  ON_COMMAND(kRefused, OnRefused)
  ON_UPDATE_COMMAND_UI(kRefused, OnUpdateRefused)
  ON_UPDATE_COMMAND_UI(kCaps, OnUpdateCaps)
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

class ControlBars : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new CBarsFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400)));
    ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
  }
  void TearDown() override {
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    wintest::DestroyAll();
  }
  RECT InFrame(const CWnd& w) const {
    RECT r;
    w.GetWindowRect(&r);
    frame->ScreenToClient(&r);
    return r;
  }
  // Three buttons: handled, refused by its update handler, handled by nobody.
  void AddButtons(CToolBar& bar) {
    const UINT ids[] = {kHandled, 0, kRefused, kNobody};
    ASSERT_TRUE(bar.SetButtons(ids, 4));
  }
  CBarsFrame* frame = nullptr;
  CWnd pane;
};

TEST_F(ControlBars, BarsTakeTheirSidesOfTheFrameAndTheViewGetsTheRest) {
  // The bars take their room in the order they were made: the row at the
  // top, the status bar across the bottom, the column between them.
  CToolBar top, left;
  CStatusBar status;
  ASSERT_TRUE(top.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER));
  ASSERT_TRUE(status.Create(frame));
  ASSERT_TRUE(left.CreateEx(frame, TBSTYLE_FLAT | CCS_VERT, WS_CHILD | WS_VISIBLE | CBRS_LEFT, CRect(0, 0, 0, 0),
                            AFX_IDW_TOOLBAR + 1));
  // The bar styles are the bar's, not the window's.
  EXPECT_EQ(top.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
  EXPECT_TRUE(top.GetBarStyle() & CBRS_GRIPPER);
  EXPECT_FALSE(top.CWnd::GetStyle() & CBRS_GRIPPER);
  EXPECT_FALSE(left.IsHorizontal());
  AddButtons(top);
  AddButtons(left);
  const UINT panes[] = {0, kCaps};
  ASSERT_TRUE(status.SetIndicators(panes, 2));
  status.SetPaneInfo(1, kCaps, SBPS_NORMAL, 40);
  frame->RecalcLayout();

  RECT client;
  frame->GetClientRect(&client);
  const RECT t = InFrame(top), l = InFrame(left), s = InFrame(status), v = InFrame(pane);
  EXPECT_EQ(t.top, 0);
  EXPECT_EQ(t.right - t.left, client.right) << "a docked row is as wide as its frame";
  EXPECT_EQ(t.bottom - t.top, top.CalcFixedLayout(FALSE, TRUE).cy);
  EXPECT_GT(t.bottom, 0);
  EXPECT_EQ(s.bottom, client.bottom);
  EXPECT_EQ(s.right - s.left, client.right);
  EXPECT_EQ(l.top, t.bottom);
  EXPECT_EQ(l.bottom, s.top);
  EXPECT_EQ(l.left, 0);
  EXPECT_GT(l.right, 0);
  EXPECT_EQ(v.left, l.right);
  EXPECT_EQ(v.top, t.bottom);
  EXPECT_EQ(v.right, client.right);
  EXPECT_EQ(v.bottom, s.top);
  // The status bar's last pane keeps its width at the end, the first takes the rest.
  int rights[2] = {};
  ASSERT_EQ(status.GetParts(2, rights), 2);
  EXPECT_EQ(rights[1], -1);
  EXPECT_LT(rights[0], int(client.right) - 40);
  EXPECT_GT(rights[0], int(client.right) - 100);

  // A hidden bar gives its room back.
  top.ShowWindow(SW_HIDE);
  frame->RecalcLayout();
  EXPECT_EQ(InFrame(pane).top, 0);
  EXPECT_EQ(InFrame(left).top, 0);
}

TEST_F(ControlBars, BarsFollowTheirCommandsAtTheFramesIdleTime) {
  CToolBar bar;
  CStatusBar status;
  ASSERT_TRUE(bar.Create(frame));
  ASSERT_TRUE(status.Create(frame));
  AddButtons(bar);
  const UINT panes[] = {0, kCaps};
  ASSERT_TRUE(status.SetIndicators(panes, 2));
  EXPECT_EQ(status.CommandToIndex(kCaps), 1);
  EXPECT_EQ(status.GetItemID(1), kCaps);
  EXPECT_TRUE(bar.IsButtonEnabled(int(kNobody)));
  frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  EXPECT_TRUE(bar.IsButtonEnabled(int(kHandled)));
  EXPECT_FALSE(bar.IsButtonEnabled(int(kRefused)));
  EXPECT_FALSE(bar.IsButtonEnabled(int(kNobody))) << "nobody handles its command";
  EXPECT_EQ(status.GetPaneText(1), L"CAP");
  // A hidden bar is left as it is.
  bar.EnableButton(int(kNobody), TRUE);
  bar.ShowWindow(SW_HIDE);
  frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  EXPECT_TRUE(bar.IsButtonEnabled(int(kNobody)));
}

TEST_F(ControlBars, AButtonClickedInHelpModeAsksTheFrameForItsCommandsHelp) {
  CToolBar bar;
  ASSERT_TRUE(bar.Create(frame));
  AddButtons(bar);
  frame->RecalcLayout();
  RECT item{};
  ASSERT_TRUE(bar.GetItemRect(bar.CommandToIndex(kRefused), &item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  EXPECT_EQ(bar.SendMessage(WM_HELPHITTEST, 0, at), LRESULT(HID_BASE_COMMAND + kRefused));
  EXPECT_EQ(bar.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(item.right + 400, 1)), 0) << "no button there";

  frame->OnContextHelp();
  MSG click{bar.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at, 0, {}};
  EXPECT_TRUE(frame->PreTranslateMessage(&click));
  EXPECT_FALSE(frame->IsInHelpMode());
  ASSERT_EQ(frame->helped.size(), 1u);
  EXPECT_EQ(frame->helped[0], kRefused);
  EXPECT_EQ(frame->ran, 0) << "the click in help mode runs nothing";
}

TEST_F(ControlBars, RebarsHoldOtherBarsInTheirBands) {
  CReBar rebar;
  ASSERT_TRUE(rebar.Create(frame));
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR + 2));
  AddButtons(bar);
  ASSERT_TRUE(rebar.AddBar(&bar, L"Tools"));
  EXPECT_EQ(rebar.GetReBarCtrl().GetBandCount(), 1u);
  EXPECT_EQ(bar.GetParent(), &rebar);
  frame->RecalcLayout();
  const RECT r = InFrame(rebar), v = InFrame(pane);
  EXPECT_EQ(r.top, 0);
  EXPECT_GT(r.bottom, 0);
  EXPECT_EQ(int(r.bottom - r.top), int(rebar.GetBarHeight()));
  EXPECT_EQ(v.top, r.bottom);
}

}  // namespace
