// Dialogs: templates as C++ data in dialog units, modeless and modal
// dialogs, the default dialog procedure, the dialog keyboard interface
// (IsDialogMessage: Tab and Shift+Tab through the tab stops, arrows through
// a group, Enter for the default button, Escape for Cancel), dialog-item
// helpers and the message box.
//
// A modal loop (DialogBoxIndirectParam, MessageBox) disables the owner,
// runs nested inside whatever handler called it and returns after
// EndDialog. When the loop runs out of messages it sends WM_ENTERIDLE to
// the owner (where a test may script the user). Without a display, a loop
// that is still idle after that is answered as the user would most simply
// answer it: first Enter, then Escape, then the dialog is ended with
// IDCANCEL, so that no headless run waits for ever.
#pragma once

#include <vector>

#include "platform/win32/controls.h"
#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;
inline constexpr int IDC_STATIC = -1;

inline constexpr DWORD DS_ABSALIGN = 0x01;
inline constexpr DWORD DS_SYSMODAL = 0x02;
inline constexpr DWORD DS_LOCALEDIT = 0x20;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_NOIDLEMSG = 0x100;
inline constexpr DWORD DS_SETFOREGROUND = 0x200;
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_NOFAILCREATE = 0x0010;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000;
inline constexpr DWORD DS_CONTEXTHELP = 0x2000;
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr UINT DM_REPOSITION = WM_USER + 2;
inline constexpr WORD DC_HASDEFID = 0x534B;

inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = 8;
inline constexpr int DWLP_USER = 16;
inline constexpr int DLGWINDOWEXTRA = 30;

// One control of a dialog template; coordinates in dialog units.
struct DialogItemTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  int id;
  const wchar_t* className;  // "Button", "Edit", "Static" or a registered class
  const wchar_t* text;
};

// A dialog template; coordinates in dialog units, relative to the owner's
// client area (the screen without an owner) unless DS_CENTER.
struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  const wchar_t* title;
  const wchar_t* fontFace;  // with DS_SETFONT
  WORD pointSize;
  std::vector<DialogItemTemplate> items;
  const wchar_t* className = nullptr;  // null: the dialog class
};

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
// The value given to EndDialog, or -1 when the dialog could not be made.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// One wait of a modal loop that a caller runs itself for a dialog made by
// CreateDialogIndirectParam: WM_ENTERIDLE to the owner when nothing is
// waiting, then, without a display, the idle answer described above
// (idleCount counts the answers given since the last input). TRUE when
// the dialog has been ended (by EndDialog, or by that answer), its value
// then in *result.
BOOL WaitForModalDialogInput(HWND dialog, HWND owner, int* idleCount, INT_PTR* result);
// Whether a message is the user's input (keys, the mouse): what makes a
// waiting modal dialog no longer idle. Paints, timers and posted messages do not.
inline bool IsUserInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}
LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// TRUE when the message was meant for the dialog and has been handled
// (translated and dispatched when it was not a dialog key).
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Dialog units to pixels: x by the base width / 4, y by the base height / 8.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units of the system's dialog font, width in the low word.
LONG GetDialogBaseUnits();

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_HELP = 0x4000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// The message box: a modal dialog (class "#32770") with the text in a
// static control (id 0xFFFF) and the buttons of the type, the default one
// focused. Escape answers Cancel where the box has it, OK for an OK box,
// and nothing otherwise. Answers the id of the button chosen, 0 when the
// box could not be made.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

inline LRESULT SendDlgItemMessage(HWND d, int id, UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageW(d, id, m, w, l); }
inline int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxW(owner, text, caption, type);
}
inline BOOL IsDialogMessage(HWND dialog, MSG* msg) { return IsDialogMessageW(dialog, msg); }
