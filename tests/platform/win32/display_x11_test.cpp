#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <cstring>

#include "platform/win32/clipboard.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

LRESULT RedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT r{0, 0, 30, 30};
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_LBUTTONDOWN) SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(DisplayX11, RealWindowShowsThePaintedImageAndTakesClicks) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  RegisterTestClass(L"TestX11Red", &RedProc);
  HWND top = CreateWindowExW(0, L"TestX11Red", L"", WS_POPUP | WS_VISIBLE, 50, 60, 80, 80, nullptr, nullptr, nullptr,
                             nullptr);
  EXPECT_TRUE(PumpUntil([&] { return GetDisplayedPixel(top, 10, 10) == RGB(255, 0, 0); }));
  EXPECT_EQ(GetDisplayedPixel(top, 50, 50), RGB(0, 0, 0));
  ASSERT_TRUE(SendDisplayClick(top, 12, 17));
  PumpUntil([&] { return GetWindowLongPtrW(top, GWLP_USERDATA) != 0; });
  const LPARAM at = GetWindowLongPtrW(top, GWLP_USERDATA);
  EXPECT_EQ(GET_X_LPARAM(at), 12);
  EXPECT_EQ(GET_Y_LPARAM(at), 17);
  DestroyWindow(top);
  Pump();
  UnregisterClassW(L"TestX11Red", nullptr);
}

}  // namespace

namespace {

void PutText(const wchar_t* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(block), text, bytes);
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
}

std::wstring TakeText() {
  if (!OpenClipboard(nullptr)) return L"<not open>";
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  std::wstring text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : L"<none>";
  CloseClipboard();
  return text;
}

TEST(Clipboard, TextRoundTripsHeadless) {
  PutText(L"Vertices: 1\u00E9");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(TakeText(), L"Vertices: 1\u00E9");
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  EXPECT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE, 4)), nullptr);  // text is wide text here
  CloseClipboard();
}

TEST(Clipboard, TextGoesThroughTheDisplaysSelection) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  PutText(L"from the layer");
  EXPECT_EQ(TakeText(), L"from the layer");  // our own selection answers from memory
}

}  // namespace
