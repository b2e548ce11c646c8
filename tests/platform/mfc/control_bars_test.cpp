// The frame's control bars over the common controls: toolbars, status bars
// and rebars aligned to the sides of a frame take their room in its layout,
// follow their commands at the frame's idle time, and toolbar buttons name
// their commands to the help mode.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/bars.h"
#include "platform/win32/window_position.h"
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

// A store of the bars' places in memory.
class CMemoryBarStore : public CBarStateStore {
 public:
  int Get(const wchar_t* section, const wchar_t* entry, int defaultValue) override {
    const auto it = values.find(std::wstring(section) + L"/" + entry);
    return it != values.end() ? it->second : defaultValue;
  }
  void Set(const wchar_t* section, const wchar_t* entry, int value) override {
    values[std::wstring(section) + L"/" + entry] = value;
  }
  std::map<std::wstring, int> values;
};

// A toolbar with a gripper, docked by the frame.
void MakeDockable(CBarsFrame* frame, CToolBar& bar, UINT id) {
  ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(0, 0, 0, 0), id));
  const UINT ids[] = {kHandled, kRefused};
  ASSERT_TRUE(bar.SetButtons(ids, 2));
}

// The gripper dragged from its strip to a screen point, as the mouse does.
void DragGripperTo(CToolBar& bar, POINT screen) {
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  POINT client = screen;
  ::ScreenToClient(bar.m_hWnd, &client);
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(WORD(client.x), WORD(client.y)));
}

TEST_F(ControlBars, DockedBarsShareRowsAtTheirSides) {
  frame->EnableDocking(CBRS_ALIGN_ANY);
  CToolBar first, second, third;
  MakeDockable(frame, first, AFX_IDW_TOOLBAR);
  MakeDockable(frame, second, AFX_IDW_TOOLBAR + 1);
  MakeDockable(frame, third, AFX_IDW_TOOLBAR + 2);
  frame->DockControlBar(&first, CBRS_ALIGN_TOP, 0, 0);
  frame->DockControlBar(&second, CBRS_ALIGN_TOP, 0, 300);
  frame->DockControlBar(&third, CBRS_ALIGN_TOP);  // a row of its own
  const RECT a = InFrame(first), b = InFrame(second), c = InFrame(third), v = InFrame(pane);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(b.top, 0) << "one row";
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(b.left, 300);
  EXPECT_EQ(a.right - a.left, first.CalcFixedLayout(FALSE, TRUE).cx) << "docked bars keep their length";
  RECT button{};
  ASSERT_TRUE(first.GetItemRect(0, &button));
  EXPECT_GE(button.left, first.GetGripperRect().right) << "the first button is clear of the gripper";
  EXPECT_EQ(third.GetDockRow(), 1);
  EXPECT_EQ(c.top, a.bottom);
  EXPECT_EQ(v.top, c.bottom);
  // A row emptied closes up; bars of one place follow one another.
  frame->DockControlBar(&first, CBRS_ALIGN_TOP, 1, 0);
  frame->DockControlBar(&second, CBRS_ALIGN_TOP, 1, 300);
  EXPECT_EQ(third.GetDockRow(), 0);
  EXPECT_EQ(first.GetDockRow(), 0);
  EXPECT_EQ(InFrame(third).top, 0);
  EXPECT_EQ(InFrame(first).top, 0);
  EXPECT_GE(InFrame(third).left, InFrame(first).right);
  EXPECT_EQ(InFrame(pane).top, InFrame(first).bottom);
}

TEST_F(ControlBars, AGripperDraggedDocksAtTheNearestSideOrFloatsOutside) {
  frame->EnableDocking(CBRS_ALIGN_ANY);
  CToolBar bar;
  MakeDockable(frame, bar, AFX_IDW_TOOLBAR);
  frame->DockControlBar(&bar, CBRS_ALIGN_TOP, 0, 0);
  RECT client;
  frame->GetClientRect(&client);
  POINT nearLeft{5, client.bottom / 2};
  frame->ClientToScreen(&nearLeft);
  DragGripperTo(bar, nearLeft);
  EXPECT_EQ(bar.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
  EXPECT_TRUE(bar.CWnd::GetStyle() & CCS_VERT) << "its buttons go down the side";
  EXPECT_EQ(InFrame(bar).left, 0);
  EXPECT_EQ(InFrame(pane).left, InFrame(bar).right);
  EXPECT_EQ(InFrame(pane).top, 0);

  // Let go outside the frame, it floats in a small frame the frame owns.
  RECT window;
  frame->GetWindowRect(&window);
  DragGripperTo(bar, POINT{window.right + 30, window.top + 40});
  ASSERT_TRUE(bar.IsFloating());
  CFrameWnd* floating = bar.GetFloatingFrame();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(::GetParent(bar.m_hWnd), floating->m_hWnd);
  EXPECT_EQ(::GetWindow(floating->m_hWnd, GW_OWNER), frame->m_hWnd);
  EXPECT_TRUE(floating->IsWindowVisible());
  EXPECT_FALSE(bar.CWnd::GetStyle() & CCS_VERT);
  EXPECT_EQ(InFrame(pane).left, 0) << "the side's room is given back";
  // Its commands still go to the frame.
  bar.SendMessage(WM_COMMAND, kHandled, LPARAM(bar.m_hWnd));
  // Closing the small frame hides the bar, which stays the frame's.
  floating->SendMessage(WM_CLOSE);
  EXPECT_TRUE(::IsWindow(bar.m_hWnd));
  EXPECT_FALSE(floating->IsWindowVisible());
  // Dragged back onto the frame's top, it docks there again.
  floating->ShowWindow(SW_SHOW);
  POINT nearTop{client.right / 2, 3};
  frame->ClientToScreen(&nearTop);
  DragGripperTo(bar, nearTop);
  EXPECT_FALSE(bar.IsFloating());
  EXPECT_EQ(bar.GetFloatingFrame(), nullptr);
  EXPECT_EQ(bar.GetParent(), frame);
  EXPECT_EQ(bar.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
}

TEST_F(ControlBars, BarPlacesAreKeptAndRestoredAndOddStoredValuesRefused) {
  frame->EnableDocking(CBRS_ALIGN_ANY);
  CMemoryBarStore store;
  {
    CToolBar left, floating;
    MakeDockable(frame, left, AFX_IDW_TOOLBAR);
    MakeDockable(frame, floating, AFX_IDW_TOOLBAR + 1);
    frame->DockControlBar(&left, CBRS_ALIGN_LEFT, 0, 12);
    frame->FloatControlBar(&floating, CPoint(620, 80));
    frame->SaveBarState(L"Frame-WorkSpace", store);
  }
  EXPECT_EQ(store.values[L"Frame-WorkSpace/Bar59392-Side"], int(CBRS_ALIGN_LEFT));
  EXPECT_EQ(store.values[L"Frame-WorkSpace/Bar59393-Floating"], 1);

  // The next run: the same bars come back where they were.
  CToolBar left, floating, odd;
  MakeDockable(frame, left, AFX_IDW_TOOLBAR);
  MakeDockable(frame, floating, AFX_IDW_TOOLBAR + 1);
  MakeDockable(frame, odd, AFX_IDW_TOOLBAR + 2);
  store.values[L"Frame-WorkSpace/Bar59394-Side"] = 12345;  // no side
  ASSERT_TRUE(frame->LoadBarState(L"Frame-WorkSpace", store));
  EXPECT_EQ(left.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
  EXPECT_EQ(left.GetDockOffset(), 12);
  ASSERT_TRUE(floating.IsFloating());
  RECT r;
  floating.GetFloatingFrame()->GetWindowRect(&r);
  EXPECT_EQ(r.left, 620);
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(odd.GetDockRow(), -1) << "a stored side that is none is not taken";

  // A floating place off the screen comes back on it; a hidden bar stays hidden.
  CMemoryBarStore far;
  far.values[L"S/Bar59393-Side"] = int(CBRS_ALIGN_TOP);
  far.values[L"S/Bar59393-Floating"] = 1;
  far.values[L"S/Bar59393-X"] = 1000000;
  far.values[L"S/Bar59393-Y"] = -500;
  far.values[L"S/Bar59392-Side"] = int(CBRS_ALIGN_BOTTOM);
  far.values[L"S/Bar59392-Row"] = 999;
  far.values[L"S/Bar59392-Visible"] = 0;
  ASSERT_TRUE(frame->LoadBarState(L"S", far));
  floating.GetFloatingFrame()->GetWindowRect(&r);
  EXPECT_LE(r.right, ScreenWidth());
  EXPECT_GE(r.top, 0);
  EXPECT_EQ(left.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM);
  EXPECT_EQ(left.GetDockRow(), 0);
  EXPECT_FALSE(left.IsVisible());
}

}  // namespace
