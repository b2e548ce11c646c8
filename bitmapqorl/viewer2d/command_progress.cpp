/*
 * Shows the progress of a running command in a small dialog and keeps the program painting while
 * the command holds the interface thread. Open disables the parent and shows the window; GetView
 * then gives the monitor three static callbacks, with this object as their context. Each progress
 * report moves the bar, sets the text and pumps the pending messages, and in that pump the user's
 * cancel comes in. Close undoes what Open did, can be called more than once, and is also called by
 * the destructor.
 */
#include "bitmapqorl/viewer2d/command_progress.h"

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"

namespace {

const DialogTemplate& Template() {
  static const DialogTemplate dialog{
      DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION,
      WS_EX_TOOLWINDOW,
      0, 0, 186, 46, L"", L"MS Sans Serif", 8,
      {
          {WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 7, 7, 172, 12, IDC_COMMAND_PROGRESS_TEXT, WC_STATIC, L""},
          {WS_CHILD | WS_VISIBLE | WS_BORDER | PBS_SMOOTH, 0, 7, 25, 172, 12, IDC_COMMAND_PROGRESS_BAR, PROGRESS_CLASS,
           L"Progress1"},
      }};
  return dialog;
}

// True for keyboard messages (0x100 to 0x109) and client-area mouse messages (0x200 to 0x20E).
bool IsInput(UINT message) { return (message >= 0x100 && message <= 0x109) || (message >= 0x200 && message <= 0x20E); }

}  // namespace

CCommandProgressWnd::CCommandProgressWnd() = default;

CCommandProgressWnd::~CCommandProgressWnd() { Close(); }

bool CCommandProgressWnd::Open(CWnd* parent) {
  if (m_hWnd != nullptr) return true;
  if (!CreateIndirect(&Template(), parent)) return false;
  m_parent = parent;
  // Only a parent that was enabled is disabled and remembered, so Close does not enable a window
  // that was already disabled before Open.
  if (m_parent != nullptr && m_parent->m_hWnd != nullptr && ::IsWindowEnabled(m_parent->m_hWnd)) {
    ::EnableWindow(m_parent->m_hWnd, FALSE);
    m_parentDisabled = true;
  }
  ::SendDlgItemMessageW(m_hWnd, IDC_COMMAND_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  ShowWindow(SW_SHOW);
  Pump();
  return true;
}

void CCommandProgressWnd::Close() {
  // The parent is enabled before the popup is destroyed; with a disabled parent, Windows would
  // activate some other window instead.
  if (m_parentDisabled && m_parent != nullptr && m_parent->m_hWnd != nullptr) ::EnableWindow(m_parent->m_hWnd, TRUE);
  m_parentDisabled = false;
  if (m_hWnd != nullptr) DestroyWindow();
  if (m_parent != nullptr && m_parent->m_hWnd != nullptr) ::SetFocus(m_parent->m_hWnd);
  m_parent = nullptr;
}

MagickCommandMonitorView CCommandProgressWnd::GetView() {
  MagickCommandMonitorView view;
  if (m_hWnd == nullptr) return view;
  view.show = &ShowProgress;
  view.title = &ShowTitle;
  view.marquee = &ShowMarquee;
  view.context = this;
  return view;
}

void CCommandProgressWnd::OnCancel() { CancelMagickCommandMonitor(); }

void CCommandProgressWnd::ShowProgress(void* context, int percent, const wchar_t* status) {
  auto* self = static_cast<CCommandProgressWnd*>(context);
  if (self->m_hWnd == nullptr) return;
  ::SendDlgItemMessageW(self->m_hWnd, IDC_COMMAND_PROGRESS_BAR, PBM_SETPOS, WPARAM(percent), 0);
  ::SetDlgItemTextW(self->m_hWnd, IDC_COMMAND_PROGRESS_TEXT, status != nullptr ? status : L"");
  self->Pump();
}

void CCommandProgressWnd::ShowTitle(void* context, const wchar_t* title) {
  auto* self = static_cast<CCommandProgressWnd*>(context);
  if (self->m_hWnd != nullptr) ::SetWindowTextW(self->m_hWnd, title != nullptr ? title : L"");
}

void CCommandProgressWnd::ShowMarquee(void* context, int on) {
  auto* self = static_cast<CCommandProgressWnd*>(context);
  HWND bar = self->m_hWnd != nullptr ? ::GetDlgItem(self->m_hWnd, IDC_COMMAND_PROGRESS_BAR) : nullptr;
  if (bar == nullptr) return;
  // The bar accepts PBM_SETMARQUEE only with the PBS_MARQUEE style, so the style is changed before
  // the message is sent.
  const LONG_PTR style = ::GetWindowLongPtrW(bar, GWL_STYLE);
  ::SetWindowLongPtrW(bar, GWL_STYLE, on != 0 ? (style | PBS_MARQUEE) : (style & ~LONG_PTR(PBS_MARQUEE)));
  ::SendMessageW(bar, PBM_SETMARQUEE, on != 0 ? 1 : 0, 0);
}

void CCommandProgressWnd::Pump() {
  MSG msg;
  // The handle is tested again on each round, because a dispatched message may destroy this
  // window.
  while (m_hWnd != nullptr && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage has taken WM_QUIT off the queue; it is posted again so that the outer message
    // loop ends too.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(int(msg.wParam));
      return;
    }
    // The rest of the program paints and runs its timers, but takes no
    // input while the command runs.
    if (IsInput(msg.message) && msg.hwnd != m_hWnd && !::IsChild(m_hWnd, msg.hwnd)) continue;
    // Handles the dialog keys; Escape becomes the cancel command here and so reaches OnCancel.
    if (::IsDialogMessageW(m_hWnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}
