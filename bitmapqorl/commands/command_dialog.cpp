/*
 * Takes a command's dialog from creation to deletion and passes the user's actions on to the
 * command. OpenDialog makes the window, and OnInitDialog registers the dialog with its command. A
 * modeless dialog is then removed from PostNcDestroy, a modal one by OpenDialog after its loop, so
 * the deletion happens once. Buttons, posted requests and control changes all end in calls on
 * m_command, which may be null and is tested each time.
 */
#include "bitmapqorl/commands/command_dialog.h"

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/virtual_keys.h"

namespace {

// Both helpers accept null because they run in the constructor's initialiser list, before any test
// of the command could be made.
CCustomData* RecordOf(CQorlCommand* command) { return command != nullptr ? &command->GetCustomData() : nullptr; }
CWnd* FrameOf(CQorlCommand* command) { return command != nullptr ? command->GetCommandFrameWnd() : nullptr; }

}  // namespace

IMPLEMENT_DYNAMIC(CCommandDlg, CQorlDialog)

CCommandDlg::CCommandDlg(CQorlCommand* command, unsigned int templateId)
    : CQorlDialog(RecordOf(command), templateId, FrameOf(command)), m_command(command) {}

CCommandDlg::~CCommandDlg() {
  // Its command is letting it go: the window closes without reaching back.
  m_command = nullptr;
  // With m_command null, PostNcDestroy asks for no RemoveDialog, which would delete an object
  // already being destroyed. The handle must still map to this object, or another object's window
  // could be closed.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

int CCommandDlg::OpenDialog(unsigned int dialogId, unsigned int mode) {
  // A script has to wait for the dialog, so it is forced modal and loses two bits: mode 0x6
  // becomes 0x1, and 0x8 becomes 0x9.
  if (m_command != nullptr && m_command->IsScripting())
    mode = (mode & ~(CMDDLG_OK_FOLLOWS_VALIDITY | CMDDLG_CANCEL_DIALOG)) | CMDDLG_MODAL;
  m_mode = mode;
  m_modalResult = -1;
  m_dialogId = dialogId;
  m_modalParent = nullptr;
  m_previousActive = nullptr;
  if (IsModal()) {
    m_previousActive = ::GetActiveWindow();
    m_modalParent = m_pParentWnd;
    if (m_modalParent != nullptr) {
      if (auto* frame = dynamic_cast<CFrameWnd*>(m_modalParent)) {
        // The flag records that the parent is held in modal state, so that EndModalState runs
        // exactly once, either after a failed creation or in DestroyWindow.
        frame->BeginModalState();
        m_modalStateHeld = true;
      }
    }
  }
  // While this is set, PostNcDestroy does not remove the dialog. A creation that fails late
  // destroys the window, and the object is still needed below.
  m_creating = true;
  const BOOL created = m_lpDialogTemplate != nullptr ? CreateIndirect(m_lpDialogTemplate, m_pParentWnd)
                                                     : Create(m_nIDTemplate, m_pParentWnd);
  m_creating = false;
  if (!created || m_hWnd == nullptr) {
    if (m_modalStateHeld) {
      static_cast<CFrameWnd*>(m_modalParent)->EndModalState();
      m_modalStateHeld = false;
    }
    if (IsModal()) RestoreActiveWnd();
    CQorlCommand* command = m_command;
    // Creation can fail before or after OnInitDialog registered the dialog. A registered one must
    // go through its command, or the command would keep a pointer to a deleted object.
    if (command != nullptr && command->GetDialogID(this) != 0xFFFFFFFFu)
      command->RemoveDialog(this);  // deletes the dialog
    else
      delete this;
    return 0;
  }
  if (!IsModal()) return 1;
  ShowWindow(SW_SHOW);
  RunModalLoop(0);
  // The loop ended with the window: the dialog leaves its command, which
  // deletes it.
  if (CQorlCommand* command = m_command)
    command->RemoveDialog(this);
  else
    delete this;
  return 1;
}

void CCommandDlg::RestoreActiveWnd() {
  // The handle was saved before the modal loop, and its window may have closed since.
  if (m_previousActive != nullptr && ::IsWindow(m_previousActive)) {
    ::SetActiveWindow(m_previousActive);
  } else if (m_pParentWnd != nullptr && m_pParentWnd->GetSafeHwnd() != nullptr) {
    m_pParentWnd->SetActiveWindow();
  }
}

void CCommandDlg::UpdateOK(unsigned int mode) {
  HWND ok = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDOK) : nullptr;
  if (ok == nullptr) return;
  ::EnableWindow(ok, (mode & CMDDLG_OK_FOLLOWS_VALIDITY) != 0 && AreParamsValid());
}

void CCommandDlg::ValidateCommand() {
  // Posted, not sent: the control handler that asks has returned before the command acts and
  // perhaps deletes this dialog.
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_COMMANDDIALOG_REGISTER_MSG, CMDDLG_REQUEST_VALIDATE, 0);
}

void CCommandDlg::CancelCommand() {
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_COMMANDDIALOG_REGISTER_MSG, CMDDLG_REQUEST_CANCEL, 0);
}

bool CCommandDlg::ValidateControls(int save, CCustomData* record) {
  if (m_hWnd == nullptr) return true;
  return ValidateDialog(save, record) != 0;
}

void CCommandDlg::DestroyDialog() {
  if (m_hWnd != nullptr) {
    // A modeless dialog leaves its command as its window goes; a modal one
    // when its loop ends.
    DestroyWindow();
    return;
  }
  // With no window there is no PostNcDestroy to come, so the dialog is removed here.
  if (CQorlCommand* command = m_command) command->RemoveDialog(this);
}

BOOL CCommandDlg::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  // A result of -1 means the loop has not been ended, so a second call skips this block. The
  // parent leaves its modal state before it is activated, since a disabled window cannot take the
  // input, and both happen while the dialog's window still exists, so that Windows does not pick
  // another window to activate.
  if (IsModal() && m_modalResult == -1) {
    m_modalResult = m_command != nullptr && m_command->GetState(CS_APPLIED) ? 1 : 2;
    EndModalLoop(m_modalResult);
    if (m_modalStateHeld) {
      static_cast<CFrameWnd*>(m_modalParent)->EndModalState();
      m_modalStateHeld = false;
    }
    RestoreActiveWnd();
  }
  return CQorlDialog::DestroyWindow();
}

void CCommandDlg::PostNcDestroy() {
  CQorlDialog::PostNcDestroy();
  // A modeless dialog leaves its command with its window (a failed creation
  // is settled by OpenDialog).
  if (m_creating || IsModal()) return;
  if (CQorlCommand* command = m_command) command->RemoveDialog(this);  // deletes the dialog
}

BOOL CCommandDlg::OnInitDialog() {
  CQorlDialog::OnInitDialog();
  if (m_command != nullptr) m_command->AddDialog(this, m_dialogId, m_mode);
  return TRUE;
}

BOOL CCommandDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A non-null pHandlerInfo only asks who would handle the command, so it goes to the base. A real
  // OK or Cancel is consumed here even without a command.
  if (nCode == CN_COMMAND && pHandlerInfo == nullptr && (nID == IDOK || nID == IDCANCEL)) {
    if (CQorlCommand* command = m_command)
      command->UserValidateDialog(nID == IDOK ? DIALOG_VALIDATE : DIALOG_CANCEL, m_dialogId);
    return TRUE;
  }
  return CQorlDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CCommandDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMANDDIALOG_REGISTER_MSG) {
    if (CQorlCommand* command = m_command) {
      if (wParam == CMDDLG_REQUEST_VALIDATE)
        command->UserValidateCommand(VALIDATE_APPLY);
      else if (wParam == CMDDLG_REQUEST_CANCEL)
        command->UserValidateCommand(VALIDATE_CANCEL);
    }
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  if (message == WM_COMMANDHELP) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && m_command != nullptr) app->WinHelpInternal(m_command->GetID(), HELP_CONTEXT);
    if (result != nullptr) *result = TRUE;
    return TRUE;
  }
  return CQorlDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CCommandDlg::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && m_hWnd != nullptr) {
    bool passOn = true;
    if (!IsEditMsg(msg, passOn)) {
      const WPARAM key = msg->wParam;
      const bool navigation = key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
      // Tab and the arrows stay with the dialog. Return and Escape go to the parent only when the
      // dialog lacks the matching button. The key is posted as a copy, and the base still sees the
      // original.
      bool toParent = !navigation;
      if (key == VK_RETURN) toParent = ::GetDlgItem(m_hWnd, IDOK) == nullptr;
      if (key == VK_ESCAPE) toParent = ::GetDlgItem(m_hWnd, IDCANCEL) == nullptr;
      // Keys the dialog has no use for reach the running command through
      // the frame, so that command shortcuts keep working.
      if (toParent && m_pParentWnd != nullptr && m_pParentWnd->GetSafeHwnd() != nullptr)
        ::PostMessageW(m_pParentWnd->m_hWnd, msg->message, msg->wParam, msg->lParam);
    }
  }
  return CQorlDialog::PreTranslateMessage(msg);
}

int CCommandDlg::DialogChange(unsigned id, int userChange, unsigned notification) {
  ++m_changeDepth;
  const int verdict = CQorlDialog::DialogChange(id, userChange, notification);
  --m_changeDepth;
  // Filling the dialog from its record (initialisation or re-initialisation)
  // runs as change 0 and is no change of the user's.
  const bool filling = id == 0 || !IsFlagSet(DLG_FLAG_INITIALISED);
  // A change that sets off others nests: the inner calls return at depth 1 or more and stay
  // silent, and the outermost tells the command once, if its verdict is not 0.
  if (verdict != 0 && m_changeDepth == 0 && !filling && m_command != nullptr)
    m_command->OnUpdateFromDialog(m_dialogId);
  return verdict;
}
