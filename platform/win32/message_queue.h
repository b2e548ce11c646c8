// Messages: one queue per thread, sent, posted and notified messages,
// retrieval with filters, dispatch, registered messages and hooks.
//
// A message sent to a window of another thread waits in that thread's queue
// until the thread retrieves messages (GetMessage, PeekMessage, WaitMessage,
// or its own wait inside SendMessage); while the sender waits it serves the
// messages other threads send to it, so two threads that send to each other
// do not lock up. Retrieval takes, in this order: sent messages (handled on
// the spot), posted messages, the quit request, input, WM_PAINT for windows
// with an update area, and WM_TIMER for due timers.
//
// Messages whose parameters are pointers the receiver would read after the
// call (WM_SETTEXT, WM_COPYDATA, WM_NOTIFY and the other system messages
// below WM_USER that carry a pointer) cannot be posted: ERROR_MESSAGE_SYNC_ONLY.
#pragma once

#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Queue status bits.
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_HOTKEY = 0x0080;
inline constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
inline constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
inline constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
inline constexpr UINT PM_QS_INPUT = QS_INPUT << 16;
inline constexpr UINT PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16;
inline constexpr UINT PM_QS_PAINT = QS_PAINT << 16;
inline constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;

// SendMessageTimeout options.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
inline constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;
inline constexpr UINT SMTO_ERRORONEXIT = 0x0020;

// InSendMessageEx answers.
inline constexpr DWORD ISMEX_NOSEND = 0x00000000;
inline constexpr DWORD ISMEX_SEND = 0x00000001;
inline constexpr DWORD ISMEX_NOTIFY = 0x00000002;
inline constexpr DWORD ISMEX_REPLIED = 0x00000008;

// Hooks.
inline constexpr int WH_MSGFILTER = -1;
inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int WH_CALLWNDPROC = 4;
inline constexpr int WH_CBT = 5;
inline constexpr int WH_FOREGROUNDIDLE = 11;
inline constexpr int HC_ACTION = 0;
inline constexpr int HCBT_ACTIVATE = 5;
inline constexpr int HCBT_CREATEWND = 3;
inline constexpr int HCBT_DESTROYWND = 4;
inline constexpr int HCBT_SETFOCUS = 9;
// The modal loops' codes for WH_MSGFILTER and WM_ENTERIDLE.
inline constexpr int MSGF_DIALOGBOX = 0;
inline constexpr int MSGF_MESSAGEBOX = 1;
inline constexpr int MSGF_MENU = 2;
inline constexpr int MSGF_USER = 4096;

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sends and waits at most timeoutMs milliseconds of real time for the answer
// of a window of another thread; 0 on time-out (ERROR_TIMEOUT) or when the
// window is gone.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result);
// Sends to a window of the calling thread; to another thread's window it
// queues the message as sent and returns at once.
BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// 1 for a message, 0 for WM_QUIT, -1 for a bad window filter.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
LRESULT DispatchMessageW(const MSG* msg);
// Posts WM_CHAR / WM_SYSCHAR for a key message that makes a character, from
// the thread's key state and the US keyboard layout.
BOOL TranslateMessage(const MSG* msg);
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();

DWORD GetMessageTime();
DWORD GetMessagePos();
BOOL InSendMessage();
DWORD InSendMessageEx(void* reserved);
// Answers the cross-thread message being handled before the handler returns.
BOOL ReplyMessage(LRESULT result);

// A message number in 0xC000..0xFFFF, the same for the same name (compared
// without case) for the life of the process; 0 for an empty name.
UINT RegisterWindowMessageW(LPCWSTR name);

// Hooks of the calling thread (threadId 0 or the calling thread's id) or of
// a given thread: WH_MSGFILTER, WH_GETMESSAGE, WH_CALLWNDPROC, WH_CBT and
// WH_FOREGROUNDIDLE (called when the thread's queue runs empty).
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Offers a message of a modal loop to the WH_MSGFILTER hooks; TRUE when one
// of them consumed it.
BOOL CallMsgFilterW(MSG* msg, int code);

inline LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, message, wParam, lParam);
}
inline LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                  DWORD_PTR* result) {
  return SendMessageTimeoutW(hwnd, message, wParam, lParam, flags, timeoutMs, result);
}
inline BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendNotifyMessageW(hwnd, message, wParam, lParam);
}
inline BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(hwnd, message, wParam, lParam);
}
inline BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageW(threadId, message, wParam, lParam);
}
inline BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return GetMessageW(msg, hwnd, filterMin, filterMax);
}
inline BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  return PeekMessageW(msg, hwnd, filterMin, filterMax, removeFlags);
}
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageW(msg); }
inline UINT RegisterWindowMessage(LPCWSTR name) { return RegisterWindowMessageW(name); }
inline HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
  return SetWindowsHookExW(kind, proc, module, threadId);
}
inline BOOL CallMsgFilter(MSG* msg, int code) { return CallMsgFilterW(msg, code); }
