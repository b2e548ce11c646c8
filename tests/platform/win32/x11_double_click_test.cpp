// Double clicks measured on the time the X server gave each press, not on
// when the program's thread came to read it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/display_clock.h"
#include "platform/win32/kernel.h"
#include "window_test_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

using namespace wintest;

namespace {

TEST(DisplayClock, MapsTheServersTimesOntoTheLayersClockByTheLeastDelaySeen) {
  struct Event {
    DWORD server, read;
    bool learn;
    DWORD local;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"a late reading does not move the clocks apart",
       {{1000, 5000, true, 5000}, {1100, 5800, true, 5100}, {1200, 5900, true, 5200}}},
      {"a prompt reading brings a late first one down",
       {{1000, 5500, true, 5500}, {1100, 5105, true, 5105}, {1200, 5900, true, 5205}}},
      {"the server's clock wraps",
       {{0xFFFFFF00u, 100, true, 100}, {0x00000064u, 400, true, 400}, {0x000000C8u, 2000, true, 500}}},
      {"ours wraps", {{1000, 0xFFFFFFF0u, true, 0xFFFFFFF0u}, {1100, 0x00000060u, true, 0x00000054u}}},
      {"another client's times teach nothing",
       {{1000, 5000, true, 5000}, {900000, 5100, false, 5100}, {1200, 5300, true, 5200}}},
      {"another client's time is not put before the first event", {{123, 5000, false, 5000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kwin::DisplayClock clock;
    for (const Event& e : c.events) EXPECT_EQ(clock.Local(e.server, e.read, e.learn), e.local) << e.server;
  }
  kwin::DisplayClock clock;
  clock.Local(1000, 5004);
  clock.Local(1100, 5100);
  EXPECT_EQ(clock.Server(6000), 2000u) << "the server's time now, for events of our own";
  clock.Reset();
  EXPECT_EQ(clock.Local(7000, 7010), 7010u) << "a new connection learns anew";
}

// What a window that takes double clicks heard of presses of the left
// button, and when; the first press may hold its thread up, as a long
// compute or repaint does.
struct Press {
  UINT message;
  DWORD time;     // GetMessageTime
  DWORD handled;  // the layer's clock when it was handled
};
std::vector<Press> g_presses;
int g_holdFirstMs = 0;

LRESULT PressRecorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    g_presses.push_back(Press{message, GetMessageTime(), DWORD(GetTickCount64())});
    if (g_presses.size() == 1 && g_holdFirstMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(g_holdFirstMs));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A window shown on a private X server and a connection of the test's own,
// through which the server makes pointer events as a user's (XTest): the
// server stamps them with its time.
class X11DoubleClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.open()) GTEST_SKIP() << "no X server could be started";
    x_ = XOpenDisplay(display_.name().c_str());
    ASSERT_NE(x_, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x_, &event, &error, &major, &minor)) GTEST_SKIP() << "the server has no XTest";
    static const ATOM cls = RegisterClassWith(L"TestDoubleClicks", &PressRecorder, CS_DBLCLKS, 0);
    ASSERT_NE(cls, 0);
    top_ = CreateWindowExW(0, L"TestDoubleClicks", L"", WS_POPUP | WS_VISIBLE, 50, 60, 120, 100, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return IsMappedOnDisplay(top_); }));
    Pump();
    g_presses.clear();
    g_holdFirstMs = 0;
  }
  void TearDown() override {
    g_holdFirstMs = 0;
    DestroyAll();
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  // Two clicks at the middle of the window, the second pressed `gapMs`
  // after the first by the server's clock; the requests are sent at once.
  void TwoClicks(unsigned long gapMs) {
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(x_, ::Window(GetDisplayWindow(top_)), DefaultRootWindow(x_), 60, 50, &rootX, &rootY, &child);
    XTestFakeMotionEvent(x_, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, gapMs);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
  }
  std::vector<UINT> Messages() const {
    std::vector<UINT> out;
    for (const Press& p : g_presses) out.push_back(p.message);
    return out;
  }
  VirtualDisplay display_;
  Display* x_ = nullptr;
  HWND top_ = nullptr;
};

TEST_F(X11DoubleClicks, AQuickPairIsADoubleClickThoughTheThreadReadsTheSecondPressLate) {
  // The first press holds the thread past the double-click time; the
  // second press waits meanwhile.
  g_holdFirstMs = 700;
  TwoClicks(100);
  ASSERT_TRUE(PumpUntil([&] { return g_presses.size() >= 2; }));
  Pump();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
  ASSERT_EQ(g_presses.size(), 2u);
  EXPECT_GE(g_presses[1].handled - g_presses[0].handled, 700u);
  // The message times are the presses' own, on the clock GetTickCount reads.
  EXPECT_LT(g_presses[1].time - g_presses[0].time, GetDoubleClickTime());
  for (const Press& p : g_presses) EXPECT_LE(int32_t(p.time - p.handled), 0) << "never later than it was read";
}

TEST_F(X11DoubleClicks, ASlowPairReadAtOnceIsTwoClicks) {
  TwoClicks(700);
  XSync(x_, False);  // the server has made both presses; the program reads them now
  ASSERT_TRUE(PumpUntil([&] { return g_presses.size() >= 2; }));
  Pump();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
  ASSERT_EQ(g_presses.size(), 2u);
  EXPECT_GE(g_presses[1].time - g_presses[0].time, 700u);
}

}  // namespace
