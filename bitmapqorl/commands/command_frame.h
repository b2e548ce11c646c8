// The frame side of the command framework: CCommandFrameWnd, the window that
// owns a command manager and answers its questions, and CCommandDlg, the
// base of a command's dialogs. Both hold the least the commands and the
// manager ask of them; each hook has the behaviour of a frame or dialog
// that adds nothing of its own.
#pragma once

#include "bitmapqorl/commands/command_id.h"
#include "platform/mfc/frame_wnd.h"
#include "qorltools/runtime/xstring.h"

class CCommandMgr;
class CCustomData;
class CQorlCommand;

// What the frame answers to IsActiveCommand.
enum _COMMANDMGR_ACTIVE_MODE : int {
  COMMAND_REMOVED = -1,  // taken out of the manager
  COMMAND_INACTIVE = 0,  // kept, marked CS_INACTIVE
  COMMAND_ACTIVE = 1,
};

class CCommandFrameWnd : public CFrameWnd {
 public:
  CCommandFrameWnd() = default;
  ~CCommandFrameWnd() override = default;

  // Whether a registered command takes part in this frame.
  virtual int IsActiveCommand(CQorlCommand*, HINSTANCE /*module*/, unsigned int /*group*/) { return COMMAND_ACTIVE; }
  // Non-zero lets the command apply.
  virtual int OnApplyCommand(CQorlCommand*) { return 1; }
  virtual void OnCancelCommand(CQorlCommand*) {}
  // What is kept as the command's open data until it closes.
  virtual void* OnOpenCommand(CQorlCommand*, void* data) { return data; }
  virtual void OnCloseCommand(CQorlCommand*, void* /*openData*/) {}
  // Non-zero when the frame set the command's state itself.
  virtual int UpdateState(CQorlCommand*) { return 0; }
  // Text the frame adds to a command's help; true when it added some.
  virtual bool GetCommandHelp(CQorlCommand*, HelpInfo, CXTString<wchar_t>&) { return false; }
  // Runs or stops the one timer that serves the commands' timers.
  virtual void EnableCommandTimer(bool) {}
  // Refreshes the command user interface (menus, toolbars).
  virtual void DoCommandUpdate() {}
  // The document's modified mark.
  virtual void SetModifiedFlag(bool modified) { m_modified = modified; }
  virtual bool IsModified() const { return m_modified; }
  // The view the commands work in; null when the frame has none.
  virtual CWnd* GetViewer() { return nullptr; }
  // Places a command in the frame's menus and on its toolbars; called in
  // menu order, then in toolbar order, when the manager initialises.
  virtual void AddCommandToMenu(CQorlCommand*) {}
  virtual void AddCommandToToolbar(CQorlCommand*) {}

 private:
  bool m_modified = false;
};

class CCommandDlg : public CWnd {
 public:
  CCommandDlg() = default;
  ~CCommandDlg() override;

  // Destroys the window and takes the dialog out of its command, which
  // deletes it: nothing of the object may be used afterwards (a dialog that
  // belongs to no command only loses its window).
  virtual void DestroyDialog();
  // Whether the dialog is the command's options panel.
  virtual bool IsPanelOptions() const { return false; }
  // Checks the values of the controls (mode 1: without saving them into
  // record when it is null); true when every value is valid.
  virtual bool ValidateControls(int /*mode*/, CCustomData* /*record*/) { return true; }

  virtual void OnDialogExit(bool /*applied*/) {}
  // Writes the controls into the command before it applies.
  virtual void OnApplyCommand() {}
  virtual void OnCancelCommand() {}
  virtual void OnCommandGetFocus(int /*reason*/, CQorlCommand*, CommandResult) {}
  virtual void OnCommandLooseFocus(int /*reason*/, CQorlCommand*) {}
  virtual void UpdateOK(unsigned int) {}

  void SetCommand(CQorlCommand* command) { m_command = command; }
  CQorlCommand* GetCommand() const { return m_command; }

 private:
  CQorlCommand* m_command = nullptr;
};
