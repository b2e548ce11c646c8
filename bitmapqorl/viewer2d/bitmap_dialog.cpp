/*
 * Keeps previews in step with the values of a settings dialog. A change only sets a pending flag
 * and a time stamp; a window timer polls them and has the command compute the viewer's preview
 * once the delay has passed without a further change. Preview controls inside the dialog are
 * looked up once, bound to the command and notified separately.
 */
#include "bitmapqorl/viewer2d/bitmap_dialog.h"

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/preview_bitmap_control.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_timers.h"

IMPLEMENT_DYNAMIC(CBitmapDlg, CCommandDlg)

namespace {

unsigned int Now() { return static_cast<unsigned int>(LayerTickCount()); }

}  // namespace

CBitmapDlg::CBitmapDlg(unsigned int dialogId, CBitmapCommand* command, CLayerBitmap* bitmap)
    : CCommandDlg(command, dialogId),
      m_inputBitmap(bitmap),
      m_bitmapCommand(command),
      m_viewer(command != nullptr ? command->GetViewer2D() : nullptr) {}

// Polling at half the delay keeps the lag small: with 500, the timer fires every 250. Without a
// window nothing starts, and OnInitDialog makes up for it.
void CBitmapDlg::StartTimer() {
  if (m_hWnd != nullptr) SetTimer(BITMAPDLG_PREVIEW_TIMER, m_previewDelay / 2, nullptr);
}

void CBitmapDlg::EnablePreview(int on, unsigned int delay) {
  if (on == 0) {
    if (m_hWnd != nullptr) KillTimer(BITMAPDLG_PREVIEW_TIMER);
    m_flags &= ~(BITMAPDLG_PREVIEW | BITMAPDLG_PENDING);
    return;
  }
  m_previewDelay = delay < BITMAPDLG_MIN_DELAY ? BITMAPDLG_MIN_DELAY : delay;
  if (m_bitmapCommand != nullptr) m_bitmapCommand->GetParameters(m_parameters);
  // Pending is set at once, so a first preview comes without any change of values.
  m_flags |= BITMAPDLG_PREVIEW | BITMAPDLG_PENDING;
  StartTimer();
}

void CBitmapDlg::InvalidatePreview() {
  m_flags |= BITMAPDLG_PENDING;
  m_lastChangeTick = Now();
}

void CBitmapDlg::ParametersModified() {
  SaveData(m_parameters);
  // Compared with the values last previewed, so a notification without a real change does not
  // restart the wait.
  if (!m_parameters.IsEqual(m_previewedParameters)) InvalidatePreview();
}

void CBitmapDlg::UpdatePreview() {
  if (m_viewer == nullptr || m_bitmapCommand == nullptr || (m_flags & BITMAPDLG_PENDING) == 0) return;
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x00000100 gives
  // 512.
  if (Now() - m_lastChangeTick < m_previewDelay) return;
  // A pending result keeps the flag, so the preview is tried again after another delay; any other
  // result, even a failure, ends the request.
  if (m_bitmapCommand->Preview(0) != CMD_PREVIEW_PENDING) m_flags &= ~BITMAPDLG_PENDING;
  m_lastChangeTick = Now();
  m_previewedParameters = m_parameters;
}

template <typename F>
void CBitmapDlg::ForEachPreviewControl(F action) {
  if (m_hWnd == nullptr) return;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    auto* control = dynamic_cast<CPreviewBitmapControl*>(CWnd::FromHandlePermanent(child));
    // Tests the child's own style bit, which is set even while the dialog itself is not yet shown.
    if (control != nullptr && (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0) action(*control);
  }
}

void CBitmapDlg::EnablePreviews(int on, unsigned int delay) {
  if ((m_flags & BITMAPDLG_PREVIEW) != 0) EnablePreview(on, delay);
  if ((m_flags & BITMAPDLG_HAS_CONTROLS) != 0)
    ForEachPreviewControl([on](CPreviewBitmapControl& control) { control.EnablePreview(on); });
}

void CBitmapDlg::CheckPreviewControl() {
  if ((m_flags & BITMAPDLG_CONTROLS_FOUND) != 0 || m_hWnd == nullptr) return;
  // Set only once a window exists, so the search runs a single time, whether SetDataToDialog or
  // OnInitDialog gets here first.
  m_flags |= BITMAPDLG_CONTROLS_FOUND;
  const Bitmap* source = m_viewer != nullptr                                             ? m_viewer->GetCurrentLayerBitmap()
                         : m_inputBitmap != nullptr && m_inputBitmap->GetLayersNumber(0x0FFFFFFF) > 0 ? m_inputBitmap->GetLayer(0)
                                                                                          : nullptr;
  ForEachPreviewControl([&](CPreviewBitmapControl& control) {
    control.Init(this, m_bitmapCommand, source);
    m_flags |= BITMAPDLG_HAS_CONTROLS;
  });
}

void CBitmapDlg::SetDataToDialog() {
  CCommandDlg::SetDataToDialog();
  CheckPreviewControl();
  if ((m_flags & BITMAPDLG_HAS_CONTROLS) != 0)
    ForEachPreviewControl([](CPreviewBitmapControl& control) { control.ParametersModified(); });
  // Reads the values just written back out of the dialog, so this must follow the base call.
  if ((m_flags & BITMAPDLG_PREVIEW) != 0) ParametersModified();
}

BOOL CBitmapDlg::OnInitDialog() {
  CCommandDlg::OnInitDialog();
  CheckPreviewControl();
  if ((m_flags & BITMAPDLG_PREVIEW) != 0) StartTimer();
  return TRUE;
}

BOOL CBitmapDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_TIMER && wParam == BITMAPDLG_PREVIEW_TIMER) UpdatePreview();
  return CCommandDlg::OnWndMsg(message, wParam, lParam, result);
}

void CBitmapDlg::OnApplyCommand() {
  // Previews stop before the command is applied, so the timer cannot start one meanwhile; the
  // delay has no effect when switching off.
  EnablePreviews(0, 500);
  CCommandDlg::OnApplyCommand();
}

void CBitmapDlg::OnDialogExit(bool applied) {
  if (m_viewer != nullptr && !applied && (m_flags & BITMAPDLG_PREVIEW) != 0) m_viewer->SetPreviewBitmap(nullptr);
  CCommandDlg::OnDialogExit(applied);
}
