// The tooltip and the slider on an X11 display: a real click places the
// cursor, the tip with its shadow shows next to it, and the slider shows
// its parent's pixels, all read back from the screen.
#include <gtest/gtest.h>

#include "platform/win32/display_x11.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/framework/rich_edit_helpers.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/qorltools/striped_window_support.h"

namespace {

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 24 && std::abs(GetGValue(a) - GetGValue(b)) < 24 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 24;
}

TEST(ControlsDisplay, ARealClickShowsTheTipWithItsShadowNextToTheCursor) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  const COLORREF green = RGB(0, 160, 0);
  CStripedWnd owner(green, green);
  ASSERT_TRUE(owner.Make(CRect(40, 100, 440, 400)));
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(owner.m_hWnd, 5, 5) == green; }));
  CCustomToolTip tip;
  ASSERT_TRUE(tip.Create(&owner, 0));
  tip.SetDelayTime(0);
  ASSERT_TRUE(SendDisplayClick(owner.m_hWnd, 100, 200));
  ASSERT_TRUE(wintest::PumpUntil([] {  // the click has moved the cursor
    POINT at{};
    ::GetCursorPos(&at);
    return at.x == 140 && at.y == 300;
  }));
  tip.SetText(5, L"Title<br>Shown on the screen", 1);
  ASSERT_TRUE(wintest::PumpUntil([&] { return tip.IsWindowVisible() != 0; }));
  const CRect r = tip.GetTipRect();
  EXPECT_EQ(r.bottom, 100 + 200 - 5);  // above the cursor
  const COLORREF fill = COLORREF(tip.GetParams().Word(10));
  EXPECT_TRUE(wintest::PumpUntil([&] { return Near(GetDisplayedPixel(tip.m_hWnd, r.Width() - 4, 3), fill); }));
  ASSERT_NE(tip.GetShadow(), nullptr);
  // The shadow is blended over the window beneath, fading outwards.
  HWND shadow = tip.GetShadow()->m_hWnd;
  const int middle = r.Height() / 2;
  const auto blend = [&](int alpha) {
    auto channel = [&](int under) { return (under * (255 - alpha) + 0x5A * alpha) / 255; };
    return RGB(channel(0), channel(160), channel(0));
  };
  // Where the shadow stands out of the tip: 2 pixels in from its edge at
  // half its strength, at its very edge at a sixth.
  EXPECT_TRUE(wintest::PumpUntil([&] { return Near(GetDisplayedPixel(shadow, r.Width() - 3, middle), blend(64)); }))
      << std::hex << GetDisplayedPixel(shadow, r.Width() - 3, middle);
  EXPECT_TRUE(Near(GetDisplayedPixel(shadow, r.Width() - 1, middle), blend(21)))
      << std::hex << GetDisplayedPixel(shadow, r.Width() - 1, middle);
  EXPECT_TRUE(Near(GetDisplayedPixel(shadow, r.Width() / 2, r.Height() - 3), blend(64)));
  // The tip's corners are cut round: the owner shows through its very
  // corner, not next to it.
  RECT ownerRect;
  owner.GetWindowRect(&ownerRect);
  const COLORREF corner = GetDisplayedPixel(owner.m_hWnd, r.left - ownerRect.left, r.top - ownerRect.top);
  EXPECT_EQ(corner, green) << std::hex << corner;
  EXPECT_NE(GetDisplayedPixel(owner.m_hWnd, r.left - ownerRect.left + 6, r.top - ownerRect.top + 6), green);
  tip.DestroyWindow();
  owner.DestroyWindow();
  wintest::Pump();
}

TEST(ControlsDisplay, TheSliderShowsItsParentsStripesAroundItsThumb) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  CStripedWnd parent(RGB(255, 0, 0), RGB(0, 0, 255));
  ASSERT_TRUE(parent.Make(CRect(40, 40, 340, 140)));
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(parent.m_hWnd, 1, 1) == RGB(255, 0, 0); }));
  CCustomSlider slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 220, 60), &parent, 1));
  slider.SetRange(0, 100);
  slider.SetPos(50);
  slider.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  const CRect thumb = slider.GetThumbRect();
  EXPECT_TRUE(wintest::PumpUntil([&] {
    return GetDisplayedPixel(parent.m_hWnd, 20 + thumb.CenterPoint().x, 20 + thumb.CenterPoint().y) ==
           GetSysColor(COLOR_BTNFACE);
  }));
  // Above the channel the parent's own stripes show.
  for (int x : {21, 25, 201})
    EXPECT_EQ(GetDisplayedPixel(parent.m_hWnd, x, 22), parent.Stripe(x)) << x;
  slider.DestroyWindow();
  parent.DestroyWindow();
  wintest::Pump();
}

}  // namespace
