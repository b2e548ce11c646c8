/*
 * Gives window tests a class that logs every message before the default handling, a message pump,
 * synthetic keyboard and mouse input, and a cleanup that clears the thread for the next test.
 * Windows from MakeTopLevel and MakeChild feed the log, which Messages filters. The log belongs to
 * one thread, so it must be read on the thread that runs the window procedures. The input helpers
 * only send events; a test pumps afterwards to have queued messages dispatched.
 */
#include "window_test_support.h"

#include <mutex>

#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"

namespace wintest {

namespace {

LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Record{hwnd, message, wParam, lParam});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The handles are gathered first and destroyed later, as destroying a window inside the
// enumeration would change the list being walked. TRUE keeps the enumeration going.
BOOL CollectOwn(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<Record>& Log() {
  thread_local std::vector<Record> log;
  return log;
}

std::vector<Record> Messages(UINT message, HWND hwnd) {
  std::vector<Record> out;
  for (const Record& r : Log())
    if (r.message == message && (hwnd == nullptr || r.hwnd == hwnd)) out.push_back(r);
  return out;
}

ATOM RegisterClassWith(const wchar_t* name, WNDPROC proc, UINT style, int extra) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc);
}

ATOM RegisterTestClass(const wchar_t* name, WNDPROC proc) { return RegisterClassWith(name, proc, 0, 0); }

const wchar_t* RecorderClass() {
  static std::once_flag once;
  // A second registration under the same name would fail, hence the once flag. The 16 extra bytes
  // hold two 8-byte values, at offsets 0 and 8.
  std::call_once(once, [] { RegisterClassWith(L"TestRecorder", &RecorderProc, CS_DBLCLKS, 16); });
  return L"TestRecorder";
}

HWND MakeTopLevel(const wchar_t* title, DWORD style, RECT r) {
  return CreateWindowExW(0, RecorderClass(), title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                         nullptr, nullptr, nullptr);
}

HWND MakeChild(HWND parent, int id, RECT r, DWORD style) {
  // For a child window the menu argument carries the control id.
  return CreateWindowExW(0, RecorderClass(), L"child", WS_CHILD | style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
}

LRESULT SolidFillProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The colour is read at each paint, so one stored after creation shows from the next paint on.
    HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Key(UINT vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = WORD(vk);
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(INPUT));
}

void Tap(UINT vk) {
  Key(vk, true);
  Key(vk, false);
}

void MoveMouse(POINT screen) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = screen.x;
  in.mi.dy = screen.y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(INPUT));
}

void Click(POINT screen) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = screen.x;
  in.mi.dy = screen.y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(INPUT));
  // Without the move flag the coordinates are ignored, so the release happens where the press left
  // the pointer.
  in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(INPUT));
}

void DestroyAll() {
  std::vector<HWND> own;
  EnumThreadWindows(GetCurrentThreadId(), &CollectOwn, LPARAM(&own));
  // Destroying an owner takes its owned windows along, so a gathered handle may be dead by its
  // turn.
  for (HWND h : own)
    if (IsWindow(h)) DestroyWindow(h);
  Pump();
  // Input left over from a test goes nowhere once its windows are gone.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  Log().clear();
}

}  // namespace wintest
