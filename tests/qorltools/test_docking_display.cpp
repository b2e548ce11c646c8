// Docked panels, the splitter and the rectangle tracker on an X11 display:
// shown by the X11 back end, dragged with real X events, their pixels read
// back from the screen.
#include <memory>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win32/display_x11.h"
#include "qorltools/framework/qorl_tracker.h"
#include "qorltools/framework/splitter_wnd.h"
#include "qorltools/framework/visual_manager.h"
#include "tests/qorltools/docking_test_support.h"

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace {

// Pumps for a tenth of a second, long enough for paints to be shown.
void Settle() {
  // Messages are dispatched every two milliseconds during the wait. One long sleep would leave the
  // paints queued, and the pixels read afterwards would be old ones. The steady clock keeps the
  // wait's length independent of changes to the system time.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < end) {
    wintest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A point of a window's client area in its top-level window's coordinates.
POINT OnTop(HWND top, HWND child, POINT p) {
  // ClientToScreen rewrites p in place, so the subtraction below works on screen coordinates. With
  // the frame at (50, 50), a client point that lies at screen (170, 160) becomes (120, 110).
  ClientToScreen(child, &p);
  RECT frame;
  GetWindowRect(top, &frame);
  return POINT{p.x - frame.left, p.y - frame.top};
}

// The first button pressed at one point of a top-level window, moved and
// released at another, delivered by the X server.
void DragOnTop(Display* x, HWND top, POINT from, POINT to) {
  RECT frame;
  GetWindowRect(top, &frame);
  int rx = 0, ry = 0;
  ::Window window = 0;
  // Translating from the root window to itself changes no coordinates. The call is made for its
  // last result, the child of the root under the point, which is the X window that shows the
  // top-level window.
  XTranslateCoordinates(x, DefaultRootWindow(x), DefaultRootWindow(x), frame.left + from.x, frame.top + from.y, &rx, &ry,
                        &window);
  // A fatal assertion leaves this helper but not the test that called it. That test goes on and
  // then fails in its own wait for the drag's effect.
  ASSERT_NE(window, 0u);
  const auto send = [&](int type, POINT at, unsigned state) {
    XEvent e{};
    e.type = type;
    e.xany.display = x;
    e.xany.window = window;
    if (type == MotionNotify) {
      // Event coordinates count from the X window's corner. The callers' points count from the
      // top-level window's corner, so they are passed on unchanged.
      e.xmotion.x = at.x, e.xmotion.y = at.y, e.xmotion.state = state, e.xmotion.same_screen = True;
    } else {
      e.xbutton.x = at.x, e.xbutton.y = at.y, e.xbutton.button = Button1, e.xbutton.state = state;
      e.xbutton.same_screen = True;
    }
    // The bitwise or binds tighter than the conditional, so a motion event gets both motion masks.
    // The X server hands a sent event to the clients that selected one of the mask's event types
    // on the window.
    const long mask = type == MotionNotify ? PointerMotionMask | ButtonMotionMask
                      : type == ButtonPress ? ButtonPressMask
                                            : ButtonReleaseMask;
    XSendEvent(x, window, True, mask, &e);
  };
  send(ButtonPress, from, 0);
  // A stop halfway makes the drag two moves, as a hand would produce. For a drag of 100 pixels the
  // moves arrive at 50 and at 100.
  send(MotionNotify, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, Button1Mask);
  send(MotionNotify, to, Button1Mask);
  // X reports the button state from just before an event, so the release still carries Button1Mask
  // while the press above carries 0.
  send(ButtonRelease, to, Button1Mask);
  // Xlib buffers requests. Nothing reads from this connection afterwards, so without the flush the
  // events could stay in the buffer while the test waits.
  XFlush(x);
}

// Fixture that starts a display of its own and opens a second connection to it. Input is sent over
// that connection, so it reaches the windows through the X server and not by a direct call.
class DockingDisplay : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    // The skip returns from SetUp and the test body does not run, but TearDown still does. It
    // therefore meets a null x and has to test for it.
    if (!display.open()) GTEST_SKIP() << "no X server could be started";
    x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    profile.SetRegistryKey(L"Kelvane", L"Docking display test");
    SetApplicationProfile(&profile);
    wintest::RegisterTestClass(L"TestSolidFill", &wintest::SolidFillProc);
  }
  void TearDown() override {
    // Windows go first, while the connection and the profile still exist. The profile is then
    // unset before the member it points to is destroyed.
    wintest::DestroyAll();
    if (x != nullptr) XCloseDisplay(x);
    SetApplicationProfile(nullptr);
    RegistryFolderTest::TearDown();
  }
  wintest::VirtualDisplay display;
  Display* x = nullptr;
  CApplicationProfile profile;
};

// A solid window of the colour as a panel's content.
CCustomDockablePane* AddSolidPanel(CCustomFrameWnd* frame, unsigned id, COLORREF colour, DWORD side) {
  auto* pane = new CCustomDockablePane;
  if (!pane->Create(L"panel", frame, CRect(0, 0, 200, 300), TRUE, 0x100 + id, WS_CHILD | WS_VISIBLE | CBRS_LEFT)) return nullptr;
  // Ten by ten is a starting size. The tests read the colour 100 pixels into the panel, which
  // works once the docking layout has stretched this window.
  HWND content = CreateWindowExW(0, L"TestSolidFill", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, pane->m_hWnd, nullptr,
                                 nullptr, nullptr);
  // The colour travels in the window's user data, so one window class serves for each colour.
  SetWindowLongPtrW(content, GWLP_USERDATA, LONG_PTR(colour));
  frame->InsertPanel(id, pane, new CDockControl(CWnd::FromHandle(content)));
  frame->GetFramePanels()->AttachPanelToWnd(id, false, side);
  return pane;
}

TEST_F(DockingDisplay, DockedPanelsShowAndTheirDividerFollowsARealDrag) {
  auto* frame = new CPanelFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"panels", WS_POPUP, CRect(50, 50, 850, 650)));
  CCustomDockablePane* left = AddSolidPanel(frame, 1, RGB(255, 0, 0), CBRS_ALIGN_LEFT);
  CCustomDockablePane* right = AddSolidPanel(frame, 2, RGB(0, 0, 255), CBRS_ALIGN_RIGHT);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  frame->SetFlag(CFRAME_NO_STATE, true);  // opens where it was made, inside the X screen
  frame->ShowWindow(SW_SHOW);
  // The pixel reads as CLR_INVALID until the frame has been shown, so this waits for the first
  // picture before colours are compared.
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(frame->m_hWnd, 10, 300) != CLR_INVALID; }));
  Settle();
  const HWND top = frame->m_hWnd;
  const POINT inLeft = OnTop(top, left->m_hWnd, POINT{100, 100});
  const POINT inRight = OnTop(top, right->m_hWnd, POINT{100, 100});
  EXPECT_EQ(GetDisplayedPixel(top, inLeft.x, inLeft.y), RGB(255, 0, 0));
  EXPECT_EQ(GetDisplayedPixel(top, inRight.x, inRight.y), RGB(0, 0, 255));
  // The size is taken before the drag, so the later check measures the change and does not depend
  // on the size that docking chose.
  const int width = right->GetDockedSize();
  const POINT grab = OnTop(top, right->GetDefaultDivider()->m_hWnd, POINT{2, 100});
  // This point lies 60 pixels left of the right panel. Once the panel has grown by 100 pixels to
  // the left, the same point lies 40 pixels inside it.
  const POINT beside = OnTop(top, right->m_hWnd, POINT{-60, 100});
  EXPECT_NE(GetDisplayedPixel(top, beside.x, beside.y), RGB(0, 0, 255));
  // The right panel's divider is on its left edge, so dragging to smaller x makes the panel wider.
  DragOnTop(x, top, grab, POINT{grab.x - 100, grab.y});
  ASSERT_TRUE(wintest::PumpUntil([&] { return right->GetDockedSize() == width + 100; }));
  Settle();
  // The blue panel now reaches 100 pixels further left.
  EXPECT_EQ(GetDisplayedPixel(top, beside.x, beside.y), RGB(0, 0, 255));
  frame->DestroyWindow();
  wintest::Pump();
}

// Frame that counts the splitter's size messages and then passes them on, so the base class
// handles them as usual.
class CCountingFrame : public CFrameWnd {
 public:
  int splitterMessages = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SPLITTER_SIZE_CHANGE) ++splitterMessages;
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DockingDisplay, SplitterBarShowsItsGripAndAMovedBarIsTold) {
  CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CCustomVisualManager));
  auto* frame = new CCountingFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"split", WS_POPUP, CRect(60, 60, 460, 460)));
  // The splitter object is the caller's: its window goes with the frame.
  auto owned = std::make_unique<CCustomSplitterWnd>();
  CCustomSplitterWnd* splitter = owned.get();
  ASSERT_TRUE(splitter->CreateStatic(frame, 1, 2));
  for (int c = 0; c < 2; ++c) {
    // For a child window the menu argument is its control ID. The splitter finds its panes by the
    // IDs that IdFromRowCol gives, so each pane must be created with the right one.
    HWND pane = CreateWindowExW(0, L"TestSolidFill", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, splitter->m_hWnd,
                                HMENU(INT_PTR(splitter->IdFromRowCol(0, c))), nullptr, nullptr);
    SetWindowLongPtrW(pane, GWLP_USERDATA, LONG_PTR(RGB(255, 255, 255)));
  }
  // Column 0 asks for 150 pixels with a minimum of 10. RecalcLayout then moves the panes and the
  // bar to match, so it must come before the bar's rectangle is read.
  splitter->SetColumnInfo(0, 150, 10);
  splitter->RecalcLayout();
  frame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(frame->m_hWnd, 10, 10) != CLR_INVALID; }));
  Settle();
  const CRect bar = splitter->GetColumnBarRect(0);
  // Both points are in the same column of the bar and two rows apart, so the grip pattern alone
  // accounts for their different colours.
  const POINT dot = OnTop(frame->m_hWnd, splitter->m_hWnd, POINT{bar.left + 4, bar.top + 5});  // a row 0x33
  const POINT face = OnTop(frame->m_hWnd, splitter->m_hWnd, POINT{bar.left + 4, bar.top + 3});  // a row 0xFF
  EXPECT_EQ(GetDisplayedPixel(frame->m_hWnd, dot.x, dot.y), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(GetDisplayedPixel(frame->m_hWnd, face.x, face.y), GetSysColor(COLOR_BTNFACE));
  const POINT grab = OnTop(frame->m_hWnd, splitter->m_hWnd, POINT{bar.left + 4, 200});
  DragOnTop(x, frame->m_hWnd, grab, POINT{grab.x + 60, 200});
  ASSERT_TRUE(wintest::PumpUntil([&] { return frame->splitterMessages == 1; }));
  int current = 0, minimum = 0;
  splitter->GetColumnInfo(0, current, minimum);
  // The column was set to 150 and the bar was dragged 60 to the right, which gives 210.
  EXPECT_EQ(current, 210);
  Settle();
  // Checked again after more pumping: one drag sends one message, with no late second one.
  EXPECT_EQ(frame->splitterMessages, 1);
  frame->DestroyWindow();
  wintest::Pump();
}

// A window that tracks its tracker when clicked and draws it when painted.
CQorlTracker* g_tracker = nullptr;
// Result of the last Track call. The test polls it to learn that the drag has ended.
BOOL g_tracked = FALSE;

LRESULT TrackerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    CDC* cdc = CDC::FromHandle(dc);
    // The fill covers the whole client area before the tracker is drawn, which wipes out handles
    // left from its earlier position.
    cdc->FillSolidRect(0, 0, 400, 300, RGB(255, 255, 255));
    if (g_tracker != nullptr) g_tracker->Draw(cdc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_LBUTTONDOWN && g_tracker != nullptr) {
    // The button-down position is packed in lParam, and CPoint unpacks it. The flag is set when
    // Track returns, and the test reads the new rectangle only after that.
    g_tracked = g_tracker->Track(CWnd::FromHandle(hwnd), CPoint(lParam));
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(DockingDisplay, TrackerHandlesFollowARealDrag) {
  wintest::RegisterTestClass(L"TestTrackerWindow", &TrackerProc);
  HWND top = CreateWindowExW(0, L"TestTrackerWindow", L"", WS_POPUP | WS_VISIBLE, 80, 80, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  CQorlTracker tracker(CRect(40, 40, 140, 120), TRACKER_HANDLES_INSIDE | TRACKER_SOLID_LINE);
  g_tracker = &tracker;
  g_tracked = FALSE;
  // The point (300, 250) lies outside the tracker's rectangle, so white there shows that the
  // window has been painted.
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(top, 300, 250) == RGB(255, 255, 255); }));
  Settle();
  EXPECT_EQ(GetDisplayedPixel(top, 135, 115), RGB(0, 0, 0));  // the bottom-right handle
  // The bottom-right handle dragged 60 right and 40 down.
  DragOnTop(x, top, POINT{135, 115}, POINT{195, 155});
  ASSERT_TRUE(wintest::PumpUntil([&] { return g_tracked != FALSE; }));
  Settle();
  // The grabbed corner moves from (140, 120) by 60 and 40 to (200, 160), and the opposite corner
  // stays at (40, 40).
  EXPECT_EQ(tracker.GetRect(), CRect(40, 40, 200, 160));
  EXPECT_EQ(GetDisplayedPixel(top, 195, 155), RGB(0, 0, 0));
  EXPECT_EQ(GetDisplayedPixel(top, 135, 115), RGB(255, 255, 255));  // inside now, not a handle
  // The tracker is a local object and the window procedure draws through this pointer, so it is
  // cleared before the window is destroyed and the last messages are pumped.
  g_tracker = nullptr;
  DestroyWindow(top);
  wintest::Pump();
  // A window class can be unregistered only when no window of it is left, so this follows
  // DestroyWindow.
  UnregisterClassW(L"TestTrackerWindow", nullptr);
}

}  // namespace
