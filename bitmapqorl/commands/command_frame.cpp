#include "bitmapqorl/commands/command_frame.h"

#include "bitmapqorl/commands/qorl_command.h"

CCommandDlg::~CCommandDlg() {
  if (GetSafeHwnd() != nullptr) CWnd::DestroyWindow();
}

void CCommandDlg::DestroyDialog() {
  if (GetSafeHwnd() != nullptr) CWnd::DestroyWindow();
  if (m_command != nullptr) m_command->RemoveDialog(this);
}
