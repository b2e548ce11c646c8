// A window class that records the messages it gets, and helpers that drive
// the layer's message loop and input in tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/dialog_manager.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"
#include "tests/support/virtual_display.h"

namespace wintest {

struct Record {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The messages every recording window of the calling thread got, in order.
std::vector<Record>& Log();
// The recorded messages of one kind (all windows when hwnd is null).
std::vector<Record> Messages(UINT message, HWND hwnd = nullptr);
// The names of the recording class ("TestRecorder", with CS_DBLCLKS).
const wchar_t* RecorderClass();
// Registers a class with a procedure of the test's own.
ATOM RegisterTestClass(const wchar_t* name, WNDPROC proc);
// The same with a class style and window extra bytes.
ATOM RegisterClassWith(const wchar_t* name, WNDPROC proc, UINT style, int extra);
// A window procedure that fills the client area with the colour kept in
// the window's user data.
LRESULT SolidFillProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HWND MakeTopLevel(const wchar_t* title = L"top", DWORD style = WS_OVERLAPPEDWINDOW, RECT r = {100, 100, 500, 400});
HWND MakeChild(HWND parent, int id, RECT r = {10, 10, 60, 40}, DWORD style = WS_VISIBLE);
// Dispatches every message waiting for the calling thread.
void Pump();
void Key(UINT vk, bool down);
void Tap(UINT vk);
void Click(POINT screen);
void MoveMouse(POINT screen);
// Destroys every top-level window the calling thread still has.
void DestroyAll();

using VirtualDisplay = testsupport::VirtualDisplay;

// Pumps messages until done() holds or the seconds have passed. The limit
// is generous, as a busy machine delays what a test waits for; a test that
// waits for something not to happen gives its own short limit.
template <typename F>
bool PumpUntil(F done, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A control's centre in its top-level window's coordinates.
inline POINT CentreIn(HWND top, HWND control) {
  RECT outer{}, inner{};
  ::GetWindowRect(top, &outer);
  ::GetWindowRect(control, &inner);
  return POINT{(inner.left + inner.right) / 2 - outer.left, (inner.top + inner.bottom) / 2 - outer.top};
}

// A click of the X server at the centre of a control, or at the centre of
// one cell of a grid of 8 columns and rows rows over it; false when its
// top-level window is not shown.
inline bool ClickOnDisplay(HWND top, HWND control, int cell = -1, int rows = 1) {
  RECT t{}, r{};
  if (!::GetWindowRect(top, &t) || !::GetWindowRect(control, &r)) return false;
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  if (cell >= 0) {
    const int w = (r.right - r.left) / 8, h = (r.bottom - r.top) / rows;
    x = r.left + (cell % 8) * w + w / 2;
    y = r.top + (cell / 8) * h + h / 2;
  }
  return SendDisplayClick(top, x - t.left, y - t.top);
}

// A 32-bit picture top row first, selected into a memory device context.
struct Canvas {
  Canvas(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  void* bits = nullptr;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

}  // namespace wintest
