// Input: keyboard and mouse input injected with SendInput (what tests and a
// display back end feed in), the key state, the cursor, focus, activation,
// the foreground window, enabling and mouse capture, and the drag-detection
// loop.
//
// Injected input waits in one system-wide stream, in order, and becomes a
// window message when the thread of its target retrieves messages: keys go
// to the focus window of the foreground window's thread (as WM_SYSKEYDOWN
// while Alt is down without Ctrl, or for F10), mouse input to the capture
// window or to the window under the cursor, with a WM_SETCURSOR, a
// WM_MOUSEACTIVATE and activation on a click into an inactive window, and
// double clicks for classes with CS_DBLCLKS. A click on a disabled child goes
// to its parent; one on a disabled top-level window is dropped.
#pragma once

#include "platform/win32/user_types.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_messages.h"

inline constexpr DWORD INPUT_MOUSE = 0;
inline constexpr DWORD INPUT_KEYBOARD = 1;
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
inline constexpr DWORD KEYEVENTF_UNICODE = 0x0004;
inline constexpr DWORD KEYEVENTF_SCANCODE = 0x0008;
inline constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
inline constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr DWORD MOUSEEVENTF_XDOWN = 0x0080;
inline constexpr DWORD MOUSEEVENTF_XUP = 0x0100;
inline constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
inline constexpr DWORD MOUSEEVENTF_HWHEEL = 0x1000;
inline constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;

struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct INPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
  };
};

// Queues input; absolute mouse coordinates are screen pixels here (not the
// platform's 0..65535 scale), relative ones move the cursor. Answers the
// number of events queued.
UINT SendInput(UINT count, const INPUT* inputs, int size);
// The state of a key as the calling thread's retrieved messages left it:
// bit 15 down, bit 0 toggled.
SHORT GetKeyState(int vk);
BOOL GetKeyboardState(BYTE* keys);
// The state of a key as the injected input left it, whoever retrieved it.
SHORT GetAsyncKeyState(int vk);
// MAPVK_VK_TO_VSC (0) and MAPVK_VSC_TO_VK (1) for the US layout.
UINT MapVirtualKeyW(UINT code, UINT mapType);
inline UINT MapVirtualKey(UINT code, UINT mapType) { return MapVirtualKeyW(code, mapType); }
// The key that types a character on the US layout: the virtual-key code in
// the low byte and the shift state in the high byte (1 Shift, 2 Ctrl,
// 4 Alt); -1 when no key types it.
SHORT VkKeyScanW(WCHAR ch);

BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT* point);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
// The system cursors (IDC_ARROW and the rest) have fixed handles.
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_UPARROW = MAKEINTRESOURCEW(32516);
inline const LPCWSTR IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const LPCWSTR IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
inline const LPCWSTR IDC_HELP = MAKEINTRESOURCEW(32651);
// A system cursor for a null instance; resource cursors of modules come from
// the resource layer (null here, ERROR_RESOURCE_NAME_NOT_FOUND).
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
inline HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) { return LoadCursorW(instance, name); }

// Focus and activation of the calling thread's windows.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// TRUE when the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// The previous capture window; it gets WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

UINT GetDoubleClickTime();
// Asks for WM_MOUSELEAVE when the mouse next leaves the window's client
// area (TME_LEAVE; TME_CANCEL withdraws the request, TME_QUERY reads it).
// Hover tracking is not kept: TME_HOVER alone fails.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* request);
// The drag-detection loop: captures the mouse and answers TRUE when it
// leaves the drag rectangle around point (screen coordinates) with the left
// button down, FALSE when the button is released, a key is pressed first or
// the input runs out without a display.
BOOL DragDetect(HWND hwnd, POINT point);
