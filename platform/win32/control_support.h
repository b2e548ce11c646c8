// What the control classes of the window layer share: their style, the
// notification of their parent, a paint pass and class registration. Only
// the layer's own sources include this header.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"

#pragma GCC visibility push(hidden)

namespace kwin {

inline DWORD ControlStyle(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// WM_COMMAND with the control's id and a notification code to its parent.
inline void NotifyParentCommand(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent != nullptr)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), code), LPARAM(hwnd));
}

// A paint pass with a font selected (the dialog font when null), a
// transparent background and the client area filled with a system colour.
struct ControlPaintScope {
  HWND hwnd;
  PAINTSTRUCT ps;
  HDC dc;
  RECT client;
  ControlPaintScope(HWND h, HFONT font, int fillColor) : hwnd(h) {
    dc = BeginPaint(hwnd, &ps);
    GetClientRect(hwnd, &client);
    SelectObject(dc, font != nullptr ? HGDIOBJ(font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    if (fillColor >= 0) FillRect(dc, &client, GetSysColorBrush(fillColor));
  }
  ~ControlPaintScope() { EndPaint(hwnd, &ps); }
  ControlPaintScope(const ControlPaintScope&) = delete;
  ControlPaintScope& operator=(const ControlPaintScope&) = delete;
};

// WM_NOTIFY with the control's id and a notification code to its parent;
// the parent's answer (0 without a parent).
inline LRESULT NotifyParent(HWND hwnd, NMHDR* header, UINT code) {
  header->hwndFrom = hwnd;
  header->idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
  header->code = code;
  HWND parent = GetParent(hwnd);
  return parent != nullptr ? SendMessageW(parent, WM_NOTIFY, header->idFrom, LPARAM(header)) : 0;
}

// The state record of a control, owned through its first extra bytes.
template <typename T>
T* ControlState(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}

// Makes the record at WM_NCCREATE and frees it at WM_NCDESTROY; null when
// the message is not for the control (no record).
template <typename T>
T* ControlLifetime(HWND hwnd, UINT message) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, 0, LONG_PTR(new T));
    return nullptr;
  }
  T* state = ControlState<T>(hwnd);
  if (message == WM_NCDESTROY && state != nullptr) {
    delete state;
    SetWindowLongPtrW(hwnd, 0, 0);
    return nullptr;
  }
  return state;
}

// Registers a system control class with one pointer of extra bytes.
inline void RegisterControlClass(const wchar_t* name, WNDPROC proc, UINT style, LPCWSTR cursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.lpszClassName = name;
  RegisterClassInternal(&wc, true);
}

}  // namespace kwin

#pragma GCC visibility pop
