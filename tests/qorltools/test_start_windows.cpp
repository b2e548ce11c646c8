// The about window and the start-up splash, headless on the window layer:
// the mouse, keys and timers that close them, and the pixels they paint.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "qorltools/framework/start_windows.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

constexpr UINT kPicture = 3000;
constexpr COLORREF kKeyed = RGB(189, 189, 189);

// A 40 x 30 picture: blue, with a band of the key colour in rows 10 to 19.
struct Picture {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(40 * 30, 0xFF0000FFu);
  Picture() {
    for (int y = 10; y < 20; ++y)
      for (int x = 0; x < 40; ++x) pixels[size_t(y * 40 + x)] = 0xFFBDBDBDu;
  }
};

const ResourceSet& Pictures() {
  static const Picture picture;
  static const ResourceSet set = {kEnglishUs, {}, {}, {}, {}, {{kPicture, 40, 30, picture.pixels.data()}}};
  return set;
}

class StartWindows : public ::testing::Test {
 protected:
  void SetUp() override { AddResources(AfxGetResourceHandle(), &Pictures()); }
  void TearDown() override {
    CSplashWnd::HideSplashScreen();
    CSplashWnd::EnableSplashScreen(0);
    UseSystemClock();
    wintest::DestroyAll();
  }
};

COLORREF PixelOf(HWND hwnd, int x, int y) {
  HDC dc = ::GetDC(hwnd);
  const COLORREF c = ::GetPixel(dc, x, y);
  ::ReleaseDC(hwnd, dc);
  return c;
}

POINT CentreOf(HWND hwnd) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// What a thread timer saw of the about window while its loop ran, before
// it clicked to close it.
struct AboutLook {
  HWND hwnd = nullptr;
  RECT rect{};
  bool visible = false, topMost = false, captured = false;
  COLORREF centre = 0, corner = 0, keyed = 0;
};
AboutLook* gLook = nullptr;
CAboutWnd* gAbout = nullptr;

void LookAndClick(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  AboutLook& look = *gLook;
  look.hwnd = gAbout->m_hWnd;
  ::GetWindowRect(look.hwnd, &look.rect);
  look.visible = ::IsWindowVisible(look.hwnd) != 0;
  look.topMost = (::GetWindowLongW(look.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  look.captured = ::GetCapture() == look.hwnd;
  ::UpdateWindow(look.hwnd);
  look.centre = PixelOf(look.hwnd, 100, 5);
  look.corner = PixelOf(look.hwnd, 0, 0);
  look.keyed = PixelOf(look.hwnd, 5, 15);
  wintest::Click(POINT{look.rect.left + 3, look.rect.top + 3});
}

TEST_F(StartWindows, TheAboutPanelShowsTheTitleAndHidesOnAClick) {
  auto* about = new CAboutWnd(-1, -1);
  EXPECT_FALSE(about->HasBitmap());
  AboutLook look;
  gLook = &look, gAbout = about;
  ::SetTimer(nullptr, 0, 10, &LookAndClick);
  about->Show(0, 0);  // returns once the click hid it
  EXPECT_TRUE(look.visible);
  EXPECT_TRUE(look.topMost);
  EXPECT_TRUE(look.captured);
  EXPECT_EQ(look.rect.right - look.rect.left, 200);
  EXPECT_EQ(look.rect.bottom - look.rect.top, 100);
  EXPECT_EQ(look.corner, RGB(255, 255, 255));  // the raised border
  EXPECT_EQ(look.centre, RGB(247, 201, 45));
  ASSERT_NE(about->m_hWnd, nullptr);
  EXPECT_FALSE(about->IsWindowVisible());
  about->Hide();
}

TEST_F(StartWindows, TheAboutPictureLeavesTheKeyColourOutAndItsTimerHidesIt) {
  auto* about = new CAboutWnd(-1, int(kPicture));
  ASSERT_TRUE(about->HasBitmap());
  AboutLook look;
  gLook = &look, gAbout = about;
  ::SetTimer(nullptr, 0, 10, &LookAndClick);
  about->Show(0, 0);
  EXPECT_EQ(look.rect.right - look.rect.left, 40);
  EXPECT_EQ(look.rect.bottom - look.rect.top, 30);
  EXPECT_EQ(look.corner, RGB(0, 0, 255));
  EXPECT_NE(look.keyed, kKeyed);  // not painted at all
  // A new picture destroys the window; the next Show ends by its timer.
  about->ChangeBitmap(-1);
  EXPECT_EQ(about->m_hWnd, nullptr);
  about->Show(1, 30);
  EXPECT_FALSE(about->IsWindowVisible());
  about->Hide();
}

TEST_F(StartWindows, OneSplashAtATimeOnceEnabledClosedByAClickOrItsTimer) {
  CSplashWnd::ShowSplashScreen(kPicture, 0, nullptr);
  EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);  // not enabled
  CSplashWnd::EnableSplashScreen(1);
  CSplashWnd::ShowSplashScreen(kPicture + 1, 0, nullptr);
  EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);  // no such picture: nothing left behind
  CSplashWnd::ShowSplashScreen(kPicture, 0, nullptr);
  CSplashWnd* splash = CSplashWnd::c_pSplashWnd;
  ASSERT_NE(splash, nullptr);
  HWND hwnd = splash->m_hWnd;
  CSplashWnd::ShowSplashScreen(kPicture, 0, nullptr);
  EXPECT_EQ(CSplashWnd::c_pSplashWnd, splash);
  RECT r;
  ::GetWindowRect(hwnd, &r);
  EXPECT_EQ(std::vector<long>({r.right - r.left, r.bottom - r.top}), std::vector<long>({40, 30}));
  EXPECT_EQ(::GetCapture(), hwnd);
  EXPECT_TRUE(::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // The picture with a black line around it.
  EXPECT_EQ(PixelOf(hwnd, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelOf(hwnd, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(hwnd, 5, 15), kKeyed);
  wintest::Click(CentreOf(hwnd));
  wintest::Pump();
  EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
  EXPECT_FALSE(::IsWindow(hwnd));
  // With its timer it closes after 750 ms.
  UseManualClock(1000);
  CSplashWnd::ShowSplashScreen(kPicture, 1, nullptr);
  ASSERT_NE(CSplashWnd::c_pSplashWnd, nullptr);
  AdvanceManualClock(749);
  wintest::Pump();
  EXPECT_NE(CSplashWnd::c_pSplashWnd, nullptr);
  AdvanceManualClock(1);
  wintest::Pump();
  EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
  // A key closes it too, and so does HideSplashScreen.
  CSplashWnd::ShowSplashScreen(kPicture, 0, nullptr);
  ASSERT_NE(CSplashWnd::c_pSplashWnd, nullptr);
  ::SendMessageW(CSplashWnd::c_pSplashWnd->m_hWnd, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
  CSplashWnd::ShowSplashScreen(kPicture, 0, nullptr);
  CSplashWnd::HideSplashScreen();
  EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
}

}  // namespace
