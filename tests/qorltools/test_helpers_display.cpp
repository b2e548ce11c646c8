// The drawing and box helpers on an X11 display: markup text painted by a
// window shows on the screen, and a warning box is answered by a real click.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/display_x11.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/window_placement.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "tests/platform/win32/registry_test_support.h"
#include "tests/platform/win32/window_test_support.h"

// A frame that a click sends into full-screen mode and back.
class CClickedFrame : public CCustomFrameWnd {
  // The runtime class carries this name, and the placement test uses the same name as its profile
  // section. Rename both together.
  DECLARE_DYNCREATE(CClickedFrame)
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The base class still gets the message after the toggle, so its normal handling of the press
    // is kept.
    if (message == WM_LBUTTONDOWN) ToggleFullScreen();
    return CCustomFrameWnd::WindowProc(message, wParam, lParam);
  }
};
IMPLEMENT_DYNCREATE(CClickedFrame, CCustomFrameWnd)

namespace {

LRESULT MarkupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming back.
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &ps.rcPaint, white);
    DeleteObject(white);
    SetTextColor(dc, RGB(0, 0, 0));
    CDC* cdc = CDC::FromHandle(dc);
    DrawEnhancedText(cdc, L"<b>black</b> <e>red</e> <i>blue</i>", 4, 4, 200, 20, 0, nullptr);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Whether the display shows a pixel close to the colour somewhere in the
// rectangle of the window.
bool Shows(HWND hwnd, RECT area, COLORREF want) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF c = GetDisplayedPixel(hwnd, x, y);
      // A pixel that can't be read ends the whole search as "not found", so the area has to lie
      // inside the visible window. The areas used below stay within x 4..210 and y 4..24 of a 220
      // by 28 window.
      if (c == CLR_INVALID) return false;
      // Each channel may differ by up to 39, which leaves room for glyph edges blended with the
      // background.
      if (std::abs(GetRValue(c) - GetRValue(want)) < 40 && std::abs(GetGValue(c) - GetGValue(want)) < 40 &&
          std::abs(GetBValue(c) - GetBValue(want)) < 40)
        return true;
    }
  return false;
}

TEST(HelpersDisplay, MarkupTextShowsInItsColours) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  wintest::RegisterTestClass(L"TestMarkupWindow", &MarkupProc);
  HWND top = CreateWindowExW(0, L"TestMarkupWindow", L"", WS_POPUP | WS_VISIBLE, 40, 40, 220, 28, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  // The text starts at (4, 4), so a white pixel at (1, 1) shows that the background has been
  // painted.
  EXPECT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(top, 1, 1) == RGB(255, 255, 255); }));
  CDC* dc = CDC::FromHandle(GetDC(top));
  // The measured widths include the trailing space, so each sum gives the x where the next word
  // starts.
  const int black = DrawEnhancedText(dc, L"<b>black</b> ", 4, 4, 200, 20, ETEXT_MEASURE, nullptr).cx;
  const int red = DrawEnhancedText(dc, L"red ", 4, 4, 200, 20, ETEXT_MEASURE, nullptr).cx;
  ReleaseDC(top, dc->GetSafeHdc());
  EXPECT_TRUE(Shows(top, {4, 4, 4 + black, 24}, RGB(0, 0, 0)));
  EXPECT_TRUE(Shows(top, {4 + black, 4, 4 + black + red, 24}, RGB(255, 0, 0)));
  // Finding no blue here shows that the last word does not run into the span of the second.
  EXPECT_FALSE(Shows(top, {4 + black, 4, 4 + black + red, 24}, RGB(0, 0, 255)));
  EXPECT_TRUE(Shows(top, {4 + black + red, 4, 210, 24}, RGB(0, 0, 255)));
  DestroyWindow(top);
  wintest::Pump();
  // A window class can't be unregistered while a window of it exists, so this comes after the
  // destruction.
  UnregisterClassW(L"TestMarkupWindow", nullptr);
}

// Set by the timer callback, which has no parameter for user data; it proves that the box was
// found and clicked.
bool g_boxShown = false;

// Clicks the OK button of the warning box once it is on the screen.
void ClickOk(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(L"#32770", nullptr);
  // Returning with the timer still running means another try at the next tick, until the box is
  // both created and painted.
  if (box == nullptr || GetDisplayedPixel(box, 2, 2) == CLR_INVALID) return;
  // Stopped before the click so that a later tick can't click again.
  KillTimer(nullptr, id);
  g_boxShown = true;
  RECT frame, button;
  GetWindowRect(box, &frame);
  GetWindowRect(GetDlgItem(box, IDOK), &button);
  // Both rectangles are in screen coordinates, and subtracting the frame's corner makes the click
  // relative to the box. A button spanning x 200..280 in a box at x 100 is clicked at 140.
  SendDisplayClick(box, (button.left + button.right) / 2 - frame.left, (button.top + button.bottom) / 2 - frame.top);
}

TEST(HelpersDisplay, WarningBoxAnsweredByAClick) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  g_boxShown = false;
  // Must be set before the box opens, since WarningBox returns only after it is answered and the
  // timer fires from the message loop inside it.
  SetTimer(nullptr, 0, 20, &ClickOk);
  testing::internal::CaptureStderr();
  WarningBox(L"Saving", L"Disk almost full");
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(g_boxShown);
  EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);
}

class FrameDisplay : public RegistryFolderTest {};

TEST_F(FrameDisplay, OpensAtTheRememberedPlacementAndClicksIntoFullScreen) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  CApplicationProfile profile;
  profile.SetRegistryKey(L"Kelvane", L"Frame display test");
  SetApplicationProfile(&profile);
  // The last four numbers are left, top, right and bottom, so the window is 400 by 300.
  WINDOWPLACEMENT stored{sizeof(WINDOWPLACEMENT), 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1}, {200, 120, 600, 420}};
  WriteProfileBinary(L"CClickedFrame", L"placement", &stored, sizeof(stored));
  profile.WriteProfileInt(L"CClickedFrame", L"maximized", 0);
  profile.WriteProfileInt(L"CClickedFrame", L"fullscreen", 0);
  // There is no matching delete: as usual for MFC frames, the object frees itself when its window
  // is destroyed.
  auto* frame = new CClickedFrame;
  // The rectangle given here differs from the stored one on purpose, so a match below can only
  // come from the profile.
  ASSERT_TRUE(frame->Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300)));
  frame->ShowWindow(SW_SHOW);  // the first display places it
  CRect r;
  frame->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(200, 120, 600, 420));
  EXPECT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(frame->m_hWnd, 390, 290) != CLR_INVALID; }));
  // This point lies outside the 400 by 300 window and can't be read yet. The same probe becomes
  // readable once the window fills the screen.
  EXPECT_EQ(GetDisplayedPixel(frame->m_hWnd, 1000, 700), CLR_INVALID);
  // A real click on the client area: full screen.
  CRect client;
  frame->GetClientRect(&client);
  frame->ClientToScreen(&client);
  // Click positions count from the window's corner, not the client's. Adding 20 to the client
  // offset gets past border and caption, where a press would arrive as a non-client message and
  // not toggle.
  ASSERT_TRUE(SendDisplayClick(frame->m_hWnd, client.left - r.left + 20, client.top - r.top + 20));
  // The click travels through the display server, so the state is polled while messages are
  // pumped.
  EXPECT_TRUE(wintest::PumpUntil([&] { return frame->IsFullScreen(); }));
  EXPECT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(frame->m_hWnd, 1000, 700) != CLR_INVALID; }));
  // Saved while still full screen, to show that the normal rectangle is kept and not overwritten
  // by the screen size.
  frame->SaveAllWindowPosition();
  void* data = nullptr;
  unsigned size = 0;
  ASSERT_EQ(GetProfileBinary(L"CClickedFrame", L"placement", &data, &size), 1);
  // Three 4-byte fields, two 8-byte points and a 16-byte rectangle make 44.
  ASSERT_EQ(size, 44u);
  WINDOWPLACEMENT saved{};
  std::memcpy(&saved, data, 44);
  // The buffer belongs to the caller and is released as an array of bytes.
  delete[] static_cast<unsigned char*>(data);
  EXPECT_EQ(CRect(saved.rcNormalPosition), CRect(200, 120, 600, 420));  // from before full screen
  EXPECT_EQ(profile.GetProfileInt(L"CClickedFrame", L"fullscreen", -1), 1u);
  // Another click: back at the placement.
  ASSERT_TRUE(SendDisplayClick(frame->m_hWnd, 20, 20));
  EXPECT_TRUE(wintest::PumpUntil([&] { return !frame->IsFullScreen(); }));
  frame->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(200, 120, 600, 420));
  frame->DestroyWindow();
  wintest::Pump();
  // The profile is a local object registered by address, so it is unregistered before it goes out
  // of scope, and only after the frame is gone.
  SetApplicationProfile(nullptr);
}

UINT g_clickedCommand = 0;

// Clicks the second item of the pop-up menu once it is on the screen.
void ClickSecondItem(HWND, UINT, UINT_PTR id, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  if (popup == nullptr || GetDisplayedPixel(popup, 2, 2) == CLR_INVALID) return;
  KillTimer(nullptr, id);
  // One and a half item heights reach the middle of the second row; with a height of 20, y would
  // be 32. This holds only while the item above has the normal height, which is why the separator
  // comes last in the menu.
  SendDisplayClick(popup, 20, int(MENU_ITEM_HEIGHT + MENU_ITEM_HEIGHT / 2) + 2);
}

TEST(HelpersDisplay, CustomPopupMenuChosenByAClick) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  HWND owner = wintest::MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 400, 300});
  SetForegroundWindow(owner);
  wintest::PumpUntil([&] { return GetDisplayedPixel(owner, 5, 5) != CLR_INVALID; });
  CCustomMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenuW(MF_STRING, 0xC100, L"First", static_cast<CBitmap*>(nullptr));
  menu.AppendMenuW(MF_STRING, 0xC101, L"Second", static_cast<CBitmap*>(nullptr));
  menu.AppendMenuW(MF_SEPARATOR, 0, nullptr, static_cast<CBitmap*>(nullptr));
  SetTimer(nullptr, 0, 20, &ClickSecondItem);
  // TPM_RETURNCMD makes the call return the chosen identifier instead of posting WM_COMMAND to the
  // owner, and 0 if nothing is chosen. It blocks until then, so the timer has to be running
  // already.
  g_clickedCommand = menu.TrackPopupMenu(CPoint(100, 100), CWnd::FromHandle(owner), TPM_RETURNCMD, 0);
  EXPECT_EQ(g_clickedCommand, 0xC101u);
  EXPECT_EQ(FindWindowW(L"#32768", nullptr), nullptr);
  DestroyWindow(owner);
  wintest::Pump();
}

}  // namespace
