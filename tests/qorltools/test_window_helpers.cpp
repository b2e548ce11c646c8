// The window, screen and keyboard helpers and the message boxes, driven
// through the window layer headless: scripted input, then the messages the
// windows got and where they are.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/win32/kernel.h"
#include "platform/win32/monitors.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/services/app_paths.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

class WindowHelpers : public testing::Test {
 protected:
  // The order matters: capture is released while its window still exists, Pump then delivers what
  // the destruction left in the queue, and the log is cleared last so that none of those messages
  // show up in the next test.
  void TearDown() override {
    ReleaseCapture();
    DestroyAll();
    Pump();
    Log().clear();
  }
};

CRect RectOf(HWND hwnd) {
  CRect r;
  GetWindowRect(hwnd, &r);
  return r;
}

// ---------------------------------------------------------------------------
// Keyboard

TEST(KeyConversions, HotKeyValuesAndProgramKeys) {
  struct Case {
    unsigned short value;
    unsigned key, modifiers;            // program key
    unsigned char regKey, regModifiers; // hot-key registration
  };
  // The value holds the key in its low byte and modifier bits in its high byte: 1 Shift, 2 Ctrl, 4
  // Alt, 8 extended. Registration swaps two of them, with Alt as 1 and Shift as 4. So 0x0B is 1 +
  // 2 + 8: the program key keeps 3, and registration gets 4 + 2 = 6.
  const Case cases[] = {
      {0x0B41, 0x41, 3, 0x41, 6},  // Shift, Ctrl, extended, 'A': the extended bit is dropped
      {0x0441, 0x41, 4, 0x41, 1},  // Alt
      {0x0770, 0x70, 7, 0x70, 7},  // Shift, Ctrl, Alt, F1
      {0x0020, 0x20, 0, 0x20, 0},
  };
  for (const Case& c : cases) {
    unsigned key = 0, modifiers = 0;
    HotKey2QorlKey(c.value, key, modifiers);
    EXPECT_EQ(key, c.key) << std::hex << c.value;
    EXPECT_EQ(modifiers, c.modifiers) << std::hex << c.value;
    unsigned char regKey = 0, regModifiers = 0;
    HotKey2RegisterKey(c.value, regKey, regModifiers);
    EXPECT_EQ(regKey, c.regKey) << std::hex << c.value;
    EXPECT_EQ(regModifiers, c.regModifiers) << std::hex << c.value;
  }
  // Only Shift, Ctrl and Alt survive, and only the key's low byte.
  EXPECT_EQ(QorlKey2HotKey(0x41, 0xF), 0x0741);
  // The 0x100 bit of 0x141 has to go before the modifiers are put in the high byte; kept, it would
  // read as Shift and give 0x0341.
  EXPECT_EQ(QorlKey2HotKey(0x141, 2), 0x0241);
  EXPECT_EQ(QorlKey2HotKey(0x70, 0), 0x0070);
}

TEST(KeyConversions, CharToVKey) {
  struct Case {
    unsigned ch, flags;
    unsigned short vk;
  };
  // With 0x100, digits and operators become keypad codes. Adding 0x001 turns digits into the
  // navigation keys on the same caps, unless 0x002 is set as well. '5' has no such key here and
  // stays VK_NUMPAD5. Without 0x100 the '7' comes back unchanged, as do 'A' and VK_F5 in their
  // rows.
  const Case cases[] = {
      {'7', 0x101, VK_HOME},      {'7', 0x103, VK_NUMPAD7},  {'7', 0x100, VK_NUMPAD7},
      {'0', 0x101, VK_INSERT},    {'5', 0x101, VK_NUMPAD5},  {'9', 0x101, VK_PRIOR},
      {'3', 0x101, VK_NEXT},      {'8', 0x101, VK_UP},       {'*', 0x100, VK_MULTIPLY},
      {'+', 0x101, VK_ADD},       {'-', 0x100, VK_SUBTRACT}, {'.', 0x100, VK_DECIMAL},
      {'/', 0x100, VK_DIVIDE},    {'A', 0x100, 'A'},         {'7', 0x001, '7'},
      {VK_F5, 0x300, VK_F5},      {0, 0x100, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CharToVKey(c.ch, c.flags), c.vk) << c.ch << " " << std::hex << c.flags;
}

TEST_F(WindowHelpers, KeysDownAsTheInjectedInputLeftThem) {
  HWND top = MakeTopLevel(L"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The injected keys go to the foreground window, so it is set before the first key, and Pump has
  // to process them before the state is asked for.
  SetForegroundWindow(top);
  Key(VK_RSHIFT, true);
  Key('K', true);
  Pump();
  EXPECT_TRUE(IsKeyDown('K', 0));
  EXPECT_TRUE(IsKeyDown('K', QORLKEY_SHIFT));  // the right key counts
  // IsKeyDown wants every modifier in the mask: Shift is down but Ctrl is not, so the answer is no
  // even though K is held.
  EXPECT_FALSE(IsKeyDown('K', QORLKEY_SHIFT | QORLKEY_CTRL));
  EXPECT_FALSE(IsKeyDown('J', 0));
  // IsOneKeyDown is content with a single modifier of the mask, here Shift without Alt.
  EXPECT_TRUE(IsOneKeyDown(QORLKEY_SHIFT | QORLKEY_ALT));
  EXPECT_FALSE(IsOneKeyDown(QORLKEY_CTRL | QORLKEY_ALT));
  // Both keys are released by hand, because the fixture's teardown releases none and a held key
  // could reach the tests that follow.
  Key('K', false);
  Key(VK_RSHIFT, false);
  Pump();
  EXPECT_FALSE(IsKeyDown('K', 0));
  EXPECT_FALSE(IsOneKeyDown(QORLKEY_SHIFT));
}

// ---------------------------------------------------------------------------
// Redraw lock

std::vector<WPARAM> RedrawSwitches(HWND hwnd) {
  // Gives the wParam of each logged WM_SETREDRAW in order of arrival: FALSE switches drawing off,
  // TRUE switches it on again. It sees what was logged since the last Log().clear().
  std::vector<WPARAM> out;
  for (const Record& r : Messages(WM_SETREDRAW, hwnd)) out.push_back(r.wParam);
  return out;
}

// With no rectangle and no erase, GetUpdateRect just asks; the update region stays as it was, so
// the check can be repeated.
bool HasUpdate(HWND hwnd) { return GetUpdateRect(hwnd, nullptr, FALSE) != 0; }

TEST_F(WindowHelpers, NestedRedrawLocksTalkToTheWindowOnceEachWay) {
  HWND top = MakeTopLevel(L"lock", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CWnd* wnd = CWnd::FromHandle(top);
  Pump();
  // Messages from creating and showing the window are dropped here, so the lists below hold just
  // what the lock sent.
  Log().clear();
  {
    CLockWndRedraw lock;
    // The false binds the window without locking it. The four Lock calls then take the count
    // through 1, 2, 1 and 0, and the window hears only of the step from 0 to 1 and the step from 1
    // to 0.
    lock.SetWnd(wnd, false);
    lock.Lock(true, true);
    lock.Lock(true, true);
    EXPECT_EQ(RedrawSwitches(top), (std::vector<WPARAM>{FALSE}));
    lock.Lock(false, true);
    EXPECT_EQ(RedrawSwitches(top), (std::vector<WPARAM>{FALSE}));
    EXPECT_FALSE(HasUpdate(top));
    lock.Lock(false, true);
    EXPECT_EQ(RedrawSwitches(top), (std::vector<WPARAM>{FALSE, TRUE}));
    EXPECT_TRUE(HasUpdate(top));  // the last unlock redraws
  }
  // The lock went back to 0: destruction says nothing more.
  EXPECT_EQ(RedrawSwitches(top).size(), 2u);
}

TEST_F(WindowHelpers, ScopedRedrawLock) {
  HWND top = MakeTopLevel(L"lock", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CWnd* wnd = CWnd::FromHandle(top);
  Pump();
  Log().clear();
  {
    // This constructor locks at once, so the count starts at 1, and the inner pair takes it to 2
    // and back without a message. The TRUE arrives at the closing brace.
    CLockWndRedraw lock(wnd);
    EXPECT_EQ(RedrawSwitches(top), (std::vector<WPARAM>{FALSE}));
    lock.Lock(true, false);
    lock.Lock(false, false);  // back to the constructor's lock: still locked
    EXPECT_EQ(RedrawSwitches(top), (std::vector<WPARAM>{FALSE}));
  }
  EXPECT_EQ(RedrawSwitches(top), (std::vector<WPARAM>{FALSE, TRUE}));
  Pump();
  EXPECT_FALSE(HasUpdate(top));  // destruction does not invalidate
  Log().clear();
  {
    CLockWndRedraw lock(wnd);
    lock.Lock(true, false);  // left locked twice at destruction
  }
  // No TRUE follows: the count stood at 2, and destruction does not force it down to 0, so the
  // window is left with redraw switched off until teardown destroys it.
  EXPECT_EQ(RedrawSwitches(top), (std::vector<WPARAM>{FALSE}));
  // Without a window nothing is sent.
  CLockWndRedraw none(nullptr);
  none.SetWnd(nullptr, true);
  none.Lock(true, true);
  // The explicit Lock is counted even without a window, while the constructor and SetWnd with true
  // leave no count behind for a null one.
  EXPECT_EQ(none.GetLockCount(), 1);
}

// ---------------------------------------------------------------------------
// Screens and placement

TEST(Screens, TheOneMonitor) {
  // The expectations assume one monitor with its origin at 0,0, which makes the virtual screen and
  // the monitor the same rectangle.
  const CRect screen(0, 0, ScreenWidth(), ScreenHeight());
  EXPECT_EQ(GetScreenRect(CRect(5000, 5000, 5100, 5100)), screen);  // the nearest
  EXPECT_EQ(GetScreenRect(CRect(10, 10, 20, 20)), screen);
  // The point lies 40 pixels left of the monitor and still gets it, as the lookup takes the
  // nearest one.
  EXPECT_EQ(GetScreenRectFromMouse(CPoint(-40, 30)), screen);
  EXPECT_EQ(GetScreenRectFromWnd(nullptr), screen);
  EXPECT_EQ(GetVirtualScreenRect(), screen);
  // CheckMonitor, in contrast, does not settle for the nearest monitor: the point must lie on one.
  EXPECT_EQ(CheckMonitor(CPoint(5, 5)), 1);
  EXPECT_EQ(CheckMonitor(CPoint(-1, 5)), 0);
  // The right edge is exclusive: x equal to the width is the first column outside, and the last
  // one inside is one less.
  EXPECT_EQ(CheckMonitor(CPoint(ScreenWidth(), 5)), 0);
  const RECT outside{-500, -500, -400, -400};
  EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(WindowHelpers, CheckWindowScreenLeavesAHundredPixels) {
  struct Case {
    int x, y;
    bool off;
  };
  // A window counts as off screen when fewer than 100 pixels of it remain on either axis. At x =
  // 99 - 400 = -301 the right edge is at 99, so it is off; one pixel further right it is not.
  const Case cases[] = {
      {ScreenWidth() - 99, 100, true},   // 99 pixels left on the right
      {ScreenWidth() - 100, 100, false}, // 100 pixels left
      {99 - 400, 100, true},            // the window is 400 wide: its right edge at 99
      {100 - 400, 100, false},
      {100, ScreenHeight() - 99, true},
      {100, 99 - 300, true},            // 300 high
      {100, 100 - 300, false},
  };
  for (const Case& c : cases) {
    HWND top = MakeTopLevel(L"placed", WS_OVERLAPPEDWINDOW, {c.x, c.y, c.x + 400, c.y + 300});
    // With false the function only reports; the next check makes sure the window was not moved.
    EXPECT_EQ(CheckWindowScreen(CWnd::FromHandle(top), false), c.off) << c.x << "," << c.y;
    EXPECT_EQ(RectOf(top).TopLeft(), CPoint(c.x, c.y));
    DestroyWindow(top);
  }
  EXPECT_FALSE(CheckWindowScreen(nullptr, true));
}

TEST_F(WindowHelpers, CheckWindowScreenMovesBackToTheCorner) {
  // The window counts as lost only while the screen is less than 3100 wide or less than 2100 high,
  // because 100 visible pixels on both axes would be enough to leave it alone.
  HWND top = MakeTopLevel(L"lost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {3000, 2000, 3400, 2300});
  HWND other = MakeTopLevel(L"active", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetActiveWindow(other);
  EXPECT_TRUE(CheckWindowScreen(CWnd::FromHandle(top), true));
  // The same offset, caption height plus frame width, is used for x and y. The size of 400 by 300
  // is kept.
  const int d = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(RectOf(top), CRect(d, d, d + 400, d + 300));
  EXPECT_EQ(GetActiveWindow(), other);  // moved without activation
  // The corner itself passes the check, so a second call finds nothing to move.
  EXPECT_FALSE(CheckWindowScreen(CWnd::FromHandle(top), true));
}

TEST_F(WindowHelpers, SetWindowInDisplay) {
  struct Case {
    DWORD style;
    int width, height;
    int x, y;
    unsigned flags;
    int wantX, wantY;
  };
  const int W = ScreenWidth(), H = ScreenHeight();
  // Positions below 1 are raised to 1. At the far side, at least 40 pixels stay on screen: W - 10
  // becomes W - 40. WID_WHOLE keeps the full window on screen with 10 pixels to spare: W - 300 -
  // 10 = W - 310. With WID_BOTTOMRIGHT the point is the lower right corner: 800 - 300 = 500 and
  // 700 - 200 = 500. WID_TOPLEVEL lets a window without a caption keep its position instead of
  // being centred.
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, 300, 200, -50, -60, 0, 1, 1},
      {WS_OVERLAPPEDWINDOW, 300, 200, 500, 400, 0, 500, 400},
      {WS_OVERLAPPEDWINDOW, 300, 200, W - 10, H - 5, 0, W - 40, H - 40},
      {WS_OVERLAPPEDWINDOW, 300, 200, W - 10, H - 5, WID_WHOLE, W - 310, H - 210},
      // Wider than the monitor: the right-hand test wins, left of the edge.
      {WS_OVERLAPPEDWINDOW, W + 100, 200, 50, 50, WID_WHOLE, W - (W + 110), 50},
      {WS_OVERLAPPEDWINDOW, 300, 200, 800, 700, WID_BOTTOMRIGHT, 500, 500},
      {WS_POPUP, 300, 200, 50, 50, WID_TOPLEVEL, 50, 50},
      {WS_POPUP, 300, 200, -50, 50, WID_TOPLEVEL, 1, 50},
      // Without a caption the window is centred.
      {WS_POPUP, 300, 201, 50, 50, 0, (W - 300) / 2, (H - 201) / 2},
  };
  for (const Case& c : cases) {
    HWND top = MakeTopLevel(L"placed", c.style, {0, 0, c.width, c.height});
    // x and y carry the wanted position in and the corrected one out, so each call needs its own
    // fresh copy of the row's values.
    int x = c.x, y = c.y;
    SetWindowInDisplay(CWnd::FromHandle(top), x, y, c.flags);
    EXPECT_EQ(x, c.wantX) << c.x << "," << c.y << " flags " << c.flags;
    EXPECT_EQ(y, c.wantY) << c.x << "," << c.y << " flags " << c.flags;
    EXPECT_EQ(RectOf(top).TopLeft(), CPoint(0, 0));  // not moved without flag 1
    // The first call has overwritten both. Passing its 500,500 on with WID_BOTTOMRIGHT would take
    // the size off a second time and give 200,300.
    x = c.x, y = c.y;
    SetWindowInDisplay(CWnd::FromHandle(top), x, y, c.flags | WID_MOVE);
    EXPECT_EQ(RectOf(top), CRect(c.wantX, c.wantY, c.wantX + c.width, c.wantY + c.height));
    DestroyWindow(top);
  }
  int x = 7, y = 8;
  SetWindowInDisplay(nullptr, x, y, WID_MOVE);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

// ---------------------------------------------------------------------------
// Windows

TEST_F(WindowHelpers, IsDescendantClimbsParentsAndOwners) {
  HWND top = MakeTopLevel(L"top", WS_OVERLAPPEDWINDOW);
  HWND child = MakeChild(top, 1);
  HWND grandchild = MakeChild(child, 2);
  // For a WS_POPUP window the parent argument names the owner, so this link to top is ownership
  // and not parenthood.
  HWND owned = CreateWindowExW(0, RecorderClass(), L"owned", WS_POPUP, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  HWND stranger = MakeTopLevel(L"stranger", WS_OVERLAPPEDWINDOW);
  // A window counts as its own descendant.
  EXPECT_TRUE(IsDescendant(top, top));
  EXPECT_TRUE(IsDescendant(top, grandchild));
  EXPECT_TRUE(IsDescendant(child, grandchild));
  EXPECT_TRUE(IsDescendant(top, owned));
  EXPECT_FALSE(IsDescendant(child, owned));
  EXPECT_FALSE(IsDescendant(grandchild, top));
  EXPECT_FALSE(IsDescendant(top, stranger));
  EXPECT_FALSE(IsDescendant(top, nullptr));
}

TEST_F(WindowHelpers, FindMainThreadWindowAndByClass) {
  // This holds only if earlier tests left no visible window on this thread, which the fixture's
  // teardown sees to.
  EXPECT_EQ(FindMainThreadWindow(GetCurrentThreadId()), nullptr);
  HWND hidden = MakeTopLevel(L"hidden", WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(FindMainThreadWindow(GetCurrentThreadId()), nullptr);
  HWND main = MakeTopLevel(L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND owned =
      CreateWindowExW(0, RecorderClass(), L"owned", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  // The owned popup is visible too, but a main window must have no owner, so the result has to be
  // main.
  CWnd* found = FindMainThreadWindow(GetCurrentThreadId());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_hWnd, main);
  // Another thread's windows are not this thread's.
  DWORD otherThread = 0;
  // Only the id is needed. The thread has ended by the time it is looked up and never made a
  // window.
  std::thread([&] { otherThread = GetCurrentThreadId(); }).join();
  EXPECT_EQ(FindMainThreadWindow(otherThread), nullptr);

  CWnd* byClass = FindWindowByClassName(RecorderClass());
  ASSERT_NE(byClass, nullptr);
  // All three windows share the recorder class and the order of the search is left open, so each
  // of them is a valid answer.
  EXPECT_TRUE(byClass->m_hWnd == hidden || byClass->m_hWnd == main || byClass->m_hWnd == owned);
  EXPECT_EQ(FindWindowByClassName(L"NoSuchClass"), nullptr);
}

LRESULT ColouredParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The brush is made once and kept, because the receiver uses it after this procedure has
  // returned. The window's user data decides whether it is handed out; 0 means the parent offers
  // no brush.
  static HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
  if (message == WM_CTLCOLORSTATIC) return GetWindowLongPtrW(hwnd, GWLP_USERDATA) != 0 ? LRESULT(brush) : 0;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(WindowHelpers, ParentBackgroundColour) {
  RegisterTestClass(L"TestColouredParent", &ColouredParentProc);
  HWND parent = CreateWindowExW(0, L"TestColouredParent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND child = MakeChild(parent, 5);
  const COLORREF fallback = RGB(1, 2, 3);
  EXPECT_EQ(GetParentBackgroundColor(CWnd::FromHandle(child), fallback), fallback);  // no brush
  SetWindowLongPtrW(parent, GWLP_USERDATA, 1);
  EXPECT_EQ(GetParentBackgroundColor(CWnd::FromHandle(child), fallback), RGB(12, 34, 56));
  EXPECT_EQ(GetParentBackgroundColor(CWnd::FromHandle(parent), fallback), fallback);  // no parent
  EXPECT_EQ(GetParentBackgroundColor(nullptr, fallback), fallback);
  // The class can't be unregistered while a window of it exists, so the parent goes here and does
  // not wait for teardown. Its child goes with it.
  DestroyWindow(parent);
  UnregisterClassW(L"TestColouredParent", nullptr);
}

TEST_F(WindowHelpers, ActivateWindowBringsForwardOrMinimises) {
  HWND a = MakeTopLevel(L"a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = MakeTopLevel(L"b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // b is put in front so that the first toggle on a starts from the background.
  SetForegroundWindow(b);
  ActivateWindow(CWnd::FromHandle(a), 1, 0);  // toggle: not in front yet, so forward
  EXPECT_EQ(GetForegroundWindow(), a);
  ActivateWindow(CWnd::FromHandle(a), 1, 0);  // toggle in front: minimised
  EXPECT_TRUE(IsIconic(a));
  ActivateWindow(CWnd::FromHandle(a), 0, 1);  // minimised: restored
  EXPECT_FALSE(IsIconic(a));
  // With 0 as the second argument there is no toggling and the third decides: 1 restored a above,
  // 0 minimises b here.
  ActivateWindow(CWnd::FromHandle(b), 0, 0);
  EXPECT_TRUE(IsIconic(b));
  ActivateWindow(nullptr, 1, 1);
}

TEST_F(WindowHelpers, CursorWindow) {
  HWND top = MakeTopLevel(L"under", WS_POPUP | WS_VISIBLE, {300, 300, 400, 400});
  // The point is in the middle of the popup, which covers 300 to 400 on both axes.
  MoveMouse({350, 350});
  Pump();
  CWnd* under = GetCursorWnd(false);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->m_hWnd, top);
  EXPECT_EQ(GetCursorWnd(true), nullptr);  // the left button is up
}

// The window whose pixels the picker reads: red on the left half, blue on
// the right.
LRESULT TwoColourProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The colours meet at client x = 50. The fixture below puts the window at 600,100, so screen x
  // 600 to 649 reads red and 650 to 699 blue.
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT left{0, 0, 50, 100}, right{50, 0, 100, 100};
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    DeleteObject(red);
    DeleteObject(blue);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct PickLog {
  std::vector<COLORREF> seen;
  // A negative value lets the pick run on; otherwise the callback ends it at that number of
  // colours.
  int stopAfter = -1;
};

int RecordPick(COLORREF& color, void* user) {
  auto* log = static_cast<PickLog*>(user);
  log->seen.push_back(color);
  // 1 goes on and 0 ends the pick. With stopAfter at 1 the first colour already makes the size 1,
  // 1 < 1 fails, and the result is 0.
  return log->stopAfter < 0 || int(log->seen.size()) < log->stopAfter ? 1 : 0;
}

class PickColorTest : public WindowHelpers {
 protected:
  void SetUp() override {
    RegisterTestClass(L"TestTwoColours", &TwoColourProc);
    source = CreateWindowExW(0, L"TestTwoColours", L"", WS_POPUP | WS_VISIBLE, 600, 100, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    picker = MakeTopLevel(L"picker", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 300, 300});
    // The source is painted at once, since the picker reads its pixels. The picker window ends at
    // x = 300 and so never covers it.
    UpdateWindow(source);
    SetForegroundWindow(picker);
    Pump();
  }
  void TearDown() override {
    // The base teardown destroys the windows first; the class can be unregistered only after that.
    WindowHelpers::TearDown();
    UnregisterClassW(L"TestTwoColours", nullptr);
  }
  HWND source = nullptr, picker = nullptr;
};

TEST_F(PickColorTest, MovesShowAndAClickPicks) {
  // The input is queued before the call, because PickColor does not return until the pick has
  // ended and nothing could be sent in the meantime.
  MoveMouse({610, 150});  // red
  Click({690, 150});      // blue
  PickLog log;
  COLORREF color = RGB(9, 9, 9);
  EXPECT_TRUE(PickColor(CWnd::FromHandle(picker), color, &RecordPick, &log));
  EXPECT_EQ(color, RGB(0, 0, 255));
  // The move and the click give at least two colours. More are allowed, so only the first and the
  // last are compared.
  ASSERT_GE(log.seen.size(), 2u);
  EXPECT_EQ(log.seen.front(), RGB(255, 0, 0));
  EXPECT_EQ(log.seen.back(), RGB(0, 0, 255));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PickColorTest, TheCallbackEndsThePick) {
  MoveMouse({610, 150});
  MoveMouse({690, 150});
  PickLog log;
  log.stopAfter = 1;
  COLORREF color = RGB(9, 9, 9);
  // A 0 from the callback accepts the current colour and is no cancel: the result is true with
  // red, and the move to blue no longer counts.
  EXPECT_TRUE(PickColor(CWnd::FromHandle(picker), color, &RecordPick, &log));
  EXPECT_EQ(color, RGB(255, 0, 0));
  // Input the pick did not use is taken out of the queue here.
  Pump();
}

TEST_F(PickColorTest, EscapeOrARightClickCancels) {
  for (int way = 0; way < 2; ++way) {
    MoveMouse({610, 150});
    if (way == 0) {
      Tap(VK_ESCAPE);
    } else {
      INPUT in{};
      in.type = INPUT_MOUSE;
      in.mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
      // The button press alone has to cancel; no release is sent.
      SendInput(1, &in, sizeof(in));
    }
    PickLog log;
    COLORREF color = RGB(9, 9, 9);
    EXPECT_FALSE(PickColor(CWnd::FromHandle(picker), color, &RecordPick, &log)) << way;
    // After a cancel the caller's colour must be the one it passed in.
    EXPECT_EQ(color, RGB(9, 9, 9));
    EXPECT_EQ(GetCapture(), nullptr);
    Pump();
  }
}

TEST_F(PickColorTest, AnotherWindowsCaptureRefuses) {
  SetCapture(source);
  COLORREF color = RGB(9, 9, 9);
  EXPECT_FALSE(PickColor(CWnd::FromHandle(picker), color, &RecordPick, nullptr));
  // The pick gives up and does not take the capture over, so source still holds it. Teardown
  // releases it.
  EXPECT_EQ(GetCapture(), source);
  EXPECT_FALSE(PickColor(nullptr, color, &RecordPick, nullptr));
}

// ---------------------------------------------------------------------------
// Message boxes

struct ShownBox {
  std::wstring caption;
  HWND owner = nullptr;
  bool topmost = false;
};

// The hook procedure is a plain function without a user pointer, so the list it fills has to be
// reachable without one. BoxTest empties it before each test.
std::vector<ShownBox>& ShownBoxes() {
  static std::vector<ShownBox> boxes;
  return boxes;
}

// Records each box as it appears and answers it with OK.
LRESULT AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    auto box = reinterpret_cast<HWND>(wParam);
    wchar_t name[16] = {};
    GetClassNameW(box, name, 16);
    // #32770 is the system's dialog class. The check is needed because the tests' own windows are
    // activated as well and must not be recorded or answered.
    if (std::wstring(name) == L"#32770") {
      wchar_t caption[128] = {};
      GetWindowTextW(box, caption, 128);
      ShownBoxes().push_back(
          {caption, GetWindow(box, GW_OWNER), (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0});
      // The answer is posted, not sent: the box is still being activated, and its own message loop
      // picks the command up afterwards.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class BoxTest : public WindowHelpers {
 protected:
  void SetUp() override {
    ShownBoxes().clear();
    // The hook covers this thread only, so boxes on other threads are neither recorded nor
    // answered.
    hook = SetWindowsHookExW(WH_CBT, &AnswerBoxes, nullptr, GetCurrentThreadId());
    // gtest allows one stderr capture at a time, so each one started here has to be collected in
    // TearDown.
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    shown = testing::internal::GetCapturedStderr();
    UnhookWindowsHookEx(hook);
    WindowHelpers::TearDown();
  }
  HHOOK hook = nullptr;
  std::string shown;
};

TEST_F(BoxTest, WarningBoxOwnerAndTitle) {
  WarningBox(L"", L"Look out");  // no window: top-most, no owner
  HWND visible = MakeTopLevel(L"visible", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetActiveWindow(visible);
  WarningBox(L"Saving", L"Disk almost full");
  // With this window hidden no visible one is active, and the third box must fall back to what the
  // first one got: no owner, and top-most.
  ShowWindow(visible, SW_HIDE);
  HWND hidden = MakeTopLevel(L"hidden", WS_OVERLAPPEDWINDOW);
  SetActiveWindow(hidden);
  WarningBox(L"Saving", L"Disk almost full");
  ASSERT_EQ(ShownBoxes().size(), 3u);
  EXPECT_EQ(ShownBoxes()[0].caption, std::wstring(static_cast<const wchar_t*>(GetApplicationName(true))));
  EXPECT_EQ(ShownBoxes()[0].owner, nullptr);
  EXPECT_TRUE(ShownBoxes()[0].topmost);
  EXPECT_EQ(ShownBoxes()[1].caption, L"Saving");
  EXPECT_EQ(ShownBoxes()[1].owner, visible);
  EXPECT_FALSE(ShownBoxes()[1].topmost);
  EXPECT_EQ(ShownBoxes()[2].owner, nullptr);  // the active window is invisible
  EXPECT_TRUE(ShownBoxes()[2].topmost);
}

TEST_F(BoxTest, ShowLastErrorShowsTheSystemText) {
  ShowLastError(ERROR_FILE_NOT_FOUND);
  ShowLastError(0x0FFFFFF0);  // no text: nothing
  // Silence is set per thread, so a thread of its own keeps the rest of the test unaffected.
  std::thread([] {
    SetSilentThread(true, 0);
    ShowLastError(ERROR_FILE_NOT_FOUND);
    SetSilentThread(false, 0);
  }).join();
  // Only the first of the three calls may show a box: the second code has no text and the third
  // call runs silent.
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST(MessageBoxSilent, AnswersWithTheDefaultButtonAndShowsNothing) {
  std::thread([] {
    SetSilentThread(true, 0);
    testing::internal::CaptureStderr();
    // The buttons are Yes, No and Cancel, and MB_DEFBUTTON3 makes the third the default, hence
    // IDCANCEL. Without such a flag the first button is the default, so the next call gives IDYES.
    EXPECT_EQ(CMessageBox(L"Delete?", MB_YESNOCANCEL | MB_DEFBUTTON3, 0), IDCANCEL);
    EXPECT_EQ(CMessageBox(L"Delete?", MB_YESNO, 0), IDYES);
    WarningBox(1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    SetSilentThread(false, 0);
  }).join();
}

}  // namespace
