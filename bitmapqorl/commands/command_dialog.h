// CCommandDlg: the dialog of a command. It is bound to the command's
// parameter record, opens modal or modeless under the command's frame,
// registers itself with its command while it is open, hands OK and Cancel
// to the command (which decides whether the dialog or the command is
// validated), and lets the command follow each change of its controls.
#pragma once

#include "bitmapqorl/commands/command_id.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/runtime/xstring.h"

class CCustomData;
class CQorlCommand;

// Open modes of a command dialog.
inline constexpr unsigned int CMDDLG_MODAL = 0x1;
inline constexpr unsigned int CMDDLG_OK_FOLLOWS_VALIDITY = 0x2;
inline constexpr unsigned int CMDDLG_CANCEL_DIALOG = 0x4;
inline constexpr unsigned int CMDDLG_PANEL_OPTIONS = 0x8;

// Requests of the registered message "CommandDialogRegisterMsg".
inline constexpr WPARAM CMDDLG_REQUEST_VALIDATE = 1;
inline constexpr WPARAM CMDDLG_REQUEST_CANCEL = 2;

class CCommandDlg : public CQorlDialog {
  DECLARE_DYNAMIC(CCommandDlg)
 public:
  // The dialog on the command's parameter record with that template, under
  // the command's frame. A null command gives a dialog of no command.
  CCommandDlg(CQorlCommand* command, unsigned int templateId);
  ~CCommandDlg() override;

  // Creates and runs the dialog: a modal one returns when it closed, a
  // modeless one at once. 1 when the window was made; 0 when it could not
  // be, and the object is then deleted.
  int OpenDialog(unsigned int dialogId, unsigned int mode);

  unsigned int GetDlgID() const { return m_dialogId; }
  int IsModal() const { return (m_mode & CMDDLG_MODAL) != 0; }
  // The dialog is its command's options panel.
  virtual bool IsPanelOptions() const { return (m_mode & CMDDLG_PANEL_OPTIONS) != 0; }
  // -1 while open; 1 when the command was applied, 2 when not.
  int GetModalResult() const { return m_modalResult; }
  unsigned int GetOpenMode() const { return m_mode; }

  // Enables OK when bit 0x2 of mode is set and the parameters are valid,
  // disables it otherwise.
  virtual void UpdateOK(unsigned int mode);

  // Asks the command, after the current message, to validate or cancel.
  virtual void ValidateCommand();
  virtual void CancelCommand();
  // The command tells its dialogs what happened to it.
  virtual void OnApplyCommand() {}
  virtual void OnCancelCommand() {}
  virtual void OnDialogExit(bool /*applied*/) {}
  virtual void OnCommandGetFocus(int /*reason*/, CQorlCommand* /*other*/, CommandResult) {}
  virtual void OnCommandLooseFocus(int /*reason*/, CQorlCommand* /*other*/) {}

  // The layer's validation of the controls; with save non-zero the values
  // go into record (the parameter record when null) when all are valid.
  // True when they are, or when the dialog has no window.
  virtual bool ValidateControls(int save, CCustomData* record);
  // Closes the dialog: the window goes, and the dialog leaves its command,
  // which deletes it; nothing of the object may be used afterwards.
  virtual void DestroyDialog();

  void SetCommand(CQorlCommand* command) { m_command = command; }
  CQorlCommand* GetCommand() const { return m_command; }

  BOOL DestroyWindow() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnInitDialog() override;
  int DialogChange(unsigned id, int userChange, unsigned notification) override;

 protected:
  // Activates the window that was active when the modal dialog opened, or
  // the parent when that one is gone.
  void RestoreActiveWnd();
  void PostNcDestroy() override;

 private:
  unsigned int m_dialogId = 0;
  unsigned int m_mode = 0;
  int m_modalResult = -1;
  CQorlCommand* m_command = nullptr;
  CWnd* m_modalParent = nullptr;
  HWND m_previousActive = nullptr;
  int m_changeDepth = 0;
  bool m_creating = false;
  bool m_modalStateHeld = false;
};
