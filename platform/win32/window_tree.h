// The window tree: window classes, creation and destruction, parents,
// owners and children, Z order, identity, window values and properties, and
// the default window procedure.
//
// Every window belongs to the thread that created it; only that thread may
// destroy it or change its procedure. A thread's remaining windows are
// destroyed when it exits, which may be after the thread's other
// thread-local data is gone: a thread whose procedures use such data
// destroys its windows itself. A handle that no longer names a window
// (destroyed, or never made) is refused with ERROR_INVALID_WINDOW_HANDLE and
// the function's failure value, whatever the call.
//
// Class names and property names compare without regard to case. The system
// classes "#32770" (dialogs), "#32768" (pop-up menus), "Button", "Static" and
// "Edit" are registered when the layer starts.
#pragma once

#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"

// Classes.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int size);
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Creation and destruction. WS_CHILD windows need a parent; for other
// windows a parent argument names the owner (its top-level window). The
// messages of creation come in the platform's order: WM_GETMINMAXINFO,
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, then WM_SIZE and WM_MOVE, the
// showing of a visible window and WM_PARENTNOTIFY. Destruction hides the
// window, destroys its owned windows, sends WM_DESTROY from the window down
// to its children and WM_NCDESTROY from the deepest child up to the window;
// the handle dies after the window's WM_NCDESTROY, so a procedure may delete
// its own object there.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// The tree. The desktop window is the parent of every top-level window;
// HWND_MESSAGE makes a message-only window, which no enumeration of
// top-level windows lists. New top-level windows come first in the Z order
// (after the topmost ones); new children come last, so that the order of
// children is their creation order.
HWND GetDesktopWindow();
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a top-level window
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT command);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT command);
HWND GetLastActivePopup(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);

// Identity and text. Text of a window of the calling thread goes through
// WM_GETTEXT and WM_SETTEXT; of another thread's window it is read from the
// record, as on the platform.
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND hwnd);

// Window values: GWL_STYLE, GWL_EXSTYLE (with WM_STYLECHANGING and
// WM_STYLECHANGED), GWLP_WNDPROC (subclassing; own thread only), GWLP_ID,
// GWLP_USERDATA, GWLP_HINSTANCE, GWLP_HWNDPARENT (the owner), and the
// class's extra bytes at offsets from 0.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Properties, by name or by atom (MAKEINTATOM).
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE value);
HANDLE GetPropW(HWND hwnd, LPCWSTR name);
HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

// Atoms shared by class names, property names and registered messages.
ATOM GlobalAddAtomW(LPCWSTR name);
ATOM GlobalFindAtomW(LPCWSTR name);
UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size);

// The names without the character-set suffix.
inline ATOM RegisterClassEx(const WNDCLASSEXW* wc) { return RegisterClassExW(wc); }
inline BOOL UnregisterClass(LPCWSTR name, HINSTANCE instance) { return UnregisterClassW(name, instance); }
inline BOOL GetClassInfoEx(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* wc) {
  return GetClassInfoExW(instance, name, wc);
}
inline int GetClassName(HWND hwnd, LPWSTR buffer, int size) { return GetClassNameW(hwnd, buffer, size); }
inline ULONG_PTR GetClassLongPtr(HWND hwnd, int index) { return GetClassLongPtrW(hwnd, index); }
inline ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return SetClassLongPtrW(hwnd, index, value);
}
inline HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                           int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
inline HWND FindWindow(LPCWSTR className, LPCWSTR windowName) { return FindWindowW(className, windowName); }
inline HWND FindWindowEx(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(parent, after, className, windowName);
}
inline BOOL SetWindowText(HWND hwnd, LPCWSTR text) { return SetWindowTextW(hwnd, text); }
inline int GetWindowText(HWND hwnd, LPWSTR buffer, int size) { return GetWindowTextW(hwnd, buffer, size); }
inline int GetWindowTextLength(HWND hwnd) { return GetWindowTextLengthW(hwnd); }
inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetWindowLongPtrW(hwnd, index); }
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrW(hwnd, index, value); }
inline LONG GetWindowLong(HWND hwnd, int index) { return GetWindowLongW(hwnd, index); }
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) { return SetWindowLongW(hwnd, index, value); }
inline LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(proc, hwnd, message, wParam, lParam);
}
inline LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
inline BOOL SetProp(HWND hwnd, LPCWSTR name, HANDLE value) { return SetPropW(hwnd, name, value); }
inline HANDLE GetProp(HWND hwnd, LPCWSTR name) { return GetPropW(hwnd, name); }
inline HANDLE RemoveProp(HWND hwnd, LPCWSTR name) { return RemovePropW(hwnd, name); }
