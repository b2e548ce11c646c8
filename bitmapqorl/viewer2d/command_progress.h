// The window of a running image command (dialog 7175): "Computing <name>"
// over the percentage and status text of the command monitor and its bar.
// While it is open its viewer takes no input; Escape or the close box
// cancels the command at its next progress report.
#pragma once

#include "bitmapqorl/bitmaps/magick_progress.h"
#include "platform/mfc/dialog.h"

inline constexpr unsigned int IDD_COMMAND_PROGRESS = 7175;
inline constexpr int IDC_COMMAND_PROGRESS_BAR = 7168;
inline constexpr int IDC_COMMAND_PROGRESS_TEXT = 7169;

class CCommandProgressWnd : public CDialog {
 public:
  CCommandProgressWnd();
  ~CCommandProgressWnd() override;

  // Shows the window over parent (disabled meanwhile); false when it
  // cannot be made.
  bool Open(CWnd* parent);
  void Close();
  // The monitor's view of this window (null callbacks when it is not
  // open).
  MagickCommandMonitorView GetView();

 protected:
  void OnOK() override {}
  void OnCancel() override;

 private:
  static void ShowProgress(void* context, int percent, const wchar_t* status);
  static void ShowTitle(void* context, const wchar_t* title);
  static void ShowMarquee(void* context, int on);
  // Pending messages, but the user's input for other windows.
  void Pump();

  CWnd* m_parent = nullptr;
  bool m_parentDisabled = false;
};
