// Command dialogs on the window layer: modal and modeless opening, the
// modal result, scripted commands, OK and Cancel through the command, keys
// the dialog passes to the frame, posted validation, control changes the
// command follows, and a dialog that cannot be made.
#include <gtest/gtest.h>

#include <functional>

#include "command_test_support.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/virtual_keys.h"

namespace {

using namespace command_test;

// Both templates use this number for their edit box.
constexpr int kValueEdit = 101;
// Static text in the template with buttons, but a check box in the panel, where the test posts
// Return to it.
constexpr int kLabel = 102;
constexpr UINT kCheck = WM_APP + 1;  // the test's own look at the open dialog

// Returns a reference to a static template because the dialog keeps its address. The panel has
// neither OK nor Cancel, which lets a test see where Return goes when there is no OK button.
const DialogTemplate& ToolTemplate(bool withButtons) {
  static const DialogTemplate withOk = {
      DS_SETFONT | WS_POPUP | WS_CAPTION,
      0, 0, 0, 160, 80, L"Tool options", L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 8, 8, 60, 12, kValueEdit, WC_EDIT, L"1"},
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 8, 26, 60, 10, kLabel, WC_STATIC, L"label"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 40, 60, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 100, 60, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
  static const DialogTemplate panel = {
      DS_SETFONT | WS_POPUP | WS_CAPTION,
      0, 0, 0, 160, 40, L"Tool panel", L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 8, 8, 60, 12, kValueEdit, WC_EDIT, L"1"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, 0, 8, 24, 60, 10, kLabel, WC_BUTTON, L"check"},
      }};
  return withButtons ? withOk : panel;
}

// The dialog of ToolCommand: it reports what it is told and lets the test
// act once it is up.
class ToolDialog : public CCommandDlg {
 public:
  // The log belongs to the command and is held by reference, so the command must outlive the
  // dialog, whose destructor still writes to it.
  ToolDialog(CQorlCommand* command, std::vector<std::string>& log, bool withButtons)
      : CCommandDlg(command, 0), m_log(log) {
    m_lpDialogTemplate = &ToolTemplate(withButtons);
  }
  // ToolCommand has no delete of its own, so this entry shows that the dialog disposed of itself,
  // and counting it shows that this happened once.
  ~ToolDialog() override { m_log.push_back("deleted"); }
  // Records the modal result as it stands at exit: 1 is IDOK and 2 is IDCANCEL.
  void OnDialogExit(bool applied) override {
    m_log.push_back(std::string(applied ? "exit applied" : "exit") + " result " + std::to_string(GetModalResult()));
  }
  // The base class fills the dialog before the test's callback sees it. The callback runs while
  // initialisation is still in progress, so tests close the dialog by posting a message, which
  // waits until the handler has returned.
  BOOL OnInitDialog() override {
    CCommandDlg::OnInitDialog();
    m_log.push_back(IsModal() ? "shown modal" : "shown modeless");
    if (onShown) onShown(*this);
    return TRUE;
  }
  // Gives a test a second look at the dialog after messages posted earlier have been handled.
  // Without an onCheck callback the message goes to the base class like any other.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == kCheck && onCheck) {
      onCheck(*this);
      *result = 0;
      return TRUE;
    }
    return CCommandDlg::OnWndMsg(message, wParam, lParam, result);
  }
  std::function<void(ToolDialog&)> onShown, onCheck;

 private:
  std::vector<std::string>& m_log;
};

// An interactive command whose dialog the test shapes.
class ToolCommand : public TestCommand {
 public:
  ToolCommand() : TestCommand("INTE", 40, L"Tool") {
    hasDialog = 1;
    SetOptions(OPT_VALIDATE | OPT_CANCEL | OPT_OPTIONS);  // opens with its options
  }
  // Callbacks and template are set before OpenDialog because a modal open does not return until
  // the dialog has closed.
  int OnOpenDialog() override {
    log.push_back("dialog");
    dialog = new ToolDialog(this, log, withButtons);
    dialog->onShown = onShown;
    dialog->onCheck = onCheck;
    // With the template pointer cleared and an unknown resource number, there is nothing to build
    // the window from, so opening fails.
    if (templateMissing) {
      dialog->m_lpDialogTemplate = nullptr;
      dialog->m_nIDTemplate = 0x7ABC;  // no such template
    }
    // The 7 is the dialog's number and comes back in OnUpdateFromDialog, hence the "follow 7"
    // entries.
    const int opened = dialog->OpenDialog(7, mode);
    // A dialog that fails to open has already deleted itself, so the pointer is dropped rather
    // than kept.
    if (!opened) dialog = nullptr;
    return opened;
  }
  void OnUpdateFromDialog(unsigned int id) override { log.push_back("follow " + std::to_string(id)); }

  // Modal unless a test says otherwise; 0 opens the dialog modeless, and RunCommand then returns
  // with it still open.
  unsigned int mode = CMDDLG_MODAL;
  bool withButtons = true;
  bool templateMissing = false;
  // Tests read this after a modeless open, while the dialog is still up. In modal tests the dialog
  // is gone by the time RunCommand returns, so they use the reference passed to the callbacks.
  ToolDialog* dialog = nullptr;
  std::function<void(ToolDialog&)> onShown, onCheck;
};

// Posts rather than sends, so the message is handled after the current handler has returned and in
// the order it was queued.
void Post(HWND to, UINT message, WPARAM wParam = 0) { PostMessageW(to, message, wParam, 0); }

// Messages as the program's loop hands them out: pre-translated from the
// target's own window up to its top-level one first.
void LoopPump() { command_test::AppPump(); }

// Presses OK in one round and Cancel in the other, each with a fresh frame and command, and
// compares the order of the log entries from opening to deletion.
TEST(CommandDialog, ModalResultSaysWhetherTheCommandApplied) {
  const struct {
    UINT button;
    const char* exit;
  } cases[] = {
      {IDOK, "exit applied result 1"},
      {IDCANCEL, "exit result 2"},
  };
  for (const auto& c : cases) {
    TestFrame frame;
    ToolCommand tool;
    Start(frame, {&tool});
    bool frameWasDisabled = false;
    tool.onShown = [&](ToolDialog& d) {
      // Has to be sampled while the dialog is up, because the frame is enabled again by the time
      // RunCommand returns.
      frameWasDisabled = !frame.IsWindowEnabled();
      // The result is -1 until the dialog is ended.
      EXPECT_EQ(d.GetModalResult(), -1);
      // A button number with a zero high word is what a button click sends (BN_CLICKED is 0).
      // Without this message the modal run would not end.
      Post(d.m_hWnd, WM_COMMAND, c.button);
    };
    EXPECT_EQ(frame.RunCommand(&tool, 0, nullptr), 1);
    EXPECT_TRUE(frameWasDisabled) << "a modal dialog holds its frame in modal state";
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_EQ(frame.GetCurrentCommand(), nullptr);
    EXPECT_EQ(tool.GetDialogCount(), 0);
    const std::vector<std::string> expected{"dialog", "shown modal", c.exit, "deleted"};
    std::vector<std::string> seen;
    // The command logs other entries as well, such as "apply", so only the dialog's own are kept.
    // rfind with position 0 tests whether the entry starts with the word.
    for (const std::string& entry : tool.log)
      if (entry == "dialog" || entry.rfind("shown", 0) == 0 || entry.rfind("exit", 0) == 0 || entry == "deleted")
        seen.push_back(entry);
    EXPECT_EQ(seen, expected) << c.button;
  }
}

// Script mode overrides the mode the command asks for: the dialog reports exactly CMDDLG_MODAL,
// with the two requested flags gone.
TEST(CommandDialog, ScriptedCommandsOpenTheirDialogsModal) {
  TestFrame frame;
  ToolCommand tool;
  tool.mode = CMDDLG_OK_FOLLOWS_VALIDITY | CMDDLG_CANCEL_DIALOG;  // asked for modeless
  Start(frame, {&tool});
  unsigned int openMode = 0;
  tool.onShown = [&](ToolDialog& d) {
    openMode = d.GetOpenMode();
    // The dialog is modal here, so the close has to be queued from inside it or RunCommand would
    // not return.
    Post(d.m_hWnd, WM_COMMAND, IDCANCEL);
  };
  frame.manager.SetScriptMode(1);
  frame.RunCommand(&tool, 0, nullptr);
  frame.manager.SetScriptMode(0);
  EXPECT_EQ(openMode, CMDDLG_MODAL);
  EXPECT_EQ(frame.GetCurrentCommand(), nullptr);
}

// The key and the check message are posted in that order to windows of the same thread, so onCheck
// sees the state the key left behind. The command must still be current and not applied, with the
// focus on OK.
TEST(CommandDialog, ReturnInASingleLineEditMovesToOkWithoutValidating) {
  TestFrame frame;
  ToolCommand tool;
  Start(frame, {&tool});
  int focusAfter = -1;
  bool stillRunning = false;
  tool.onShown = [&](ToolDialog& d) {
    HWND edit = GetDlgItem(d.m_hWnd, kValueEdit);
    SetFocus(edit);
    // Posted so that it passes through the message loop, where dialogs look at keys before the
    // edit box gets them.
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    Post(d.m_hWnd, kCheck);
  };
  tool.onCheck = [&](ToolDialog& d) {
    focusAfter = GetDlgCtrlID(GetFocus());
    stillRunning = frame.GetCurrentCommand() == &tool && !tool.GetState(CS_APPLIED);
    // The key did not close the dialog, so it is cancelled here to let RunCommand return.
    Post(d.m_hWnd, WM_COMMAND, IDCANCEL);
  };
  frame.RunCommand(&tool, 0, nullptr);
  EXPECT_TRUE(stillRunning);
  EXPECT_EQ(focusAfter, IDOK);
}

TEST(CommandDialog, KeysADialogHasNoUseForReachTheRunningCommand) {
  TestFrame frame;
  ToolCommand tool;
  tool.mode = 0;
  tool.withButtons = false;
  Start(frame, {&tool});
  frame.RunCommand(&tool, 0, nullptr);
  // A modeless open returns with the dialog still up, so the rest of the test drives it from
  // outside.
  ASSERT_NE(tool.dialog, nullptr);
  EXPECT_EQ(tool.log.back(), "shown modeless");
  // Return on the panel's check box: without OK it goes to the frame, where
  // the running command validates.
  HWND check = GetDlgItem(tool.dialog->m_hWnd, kLabel);
  PostMessageW(check, WM_KEYDOWN, VK_RETURN, 0);
  LoopPump();
  LoopPump();
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "apply"), 1);
  EXPECT_EQ(frame.GetCurrentCommand(), nullptr);
  EXPECT_EQ(tool.GetDialogCount(), 0);  // the modeless dialog left with its window
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "deleted"), 1);
}

// Runs once for validating and once for cancelling. Each call leaves the command current until
// messages are pumped, and then logs exactly one entry of its own kind and none of the other.
TEST(CommandDialog, PostedValidationClosesTheCommandAfterTheCurrentMessage) {
  for (bool validate : {true, false}) {
    TestFrame frame;
    ToolCommand tool;
    tool.mode = 0;
    Start(frame, {&tool});
    frame.RunCommand(&tool, 0, nullptr);
    ASSERT_NE(tool.dialog, nullptr);
    if (validate)
      tool.dialog->ValidateCommand();
    else
      tool.dialog->CancelCommand();
    EXPECT_EQ(frame.GetCurrentCommand(), &tool);  // not yet
    LoopPump();
    EXPECT_EQ(frame.GetCurrentCommand(), nullptr);
    EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "apply"), validate ? 1 : 0);
    EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "cancel"), validate ? 0 : 1);
  }
}

TEST(CommandDialog, TheCommandFollowsUserChangesButNotTheFilling) {
  TestFrame frame;
  ToolCommand tool;
  tool.mode = 0;
  Start(frame, {&tool});
  frame.RunCommand(&tool, 0, nullptr);
  ASSERT_NE(tool.dialog, nullptr);
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "follow 7"), 0);  // the dialog was only filled
  // Setting the text from code makes the edit box send the same change notification as typing
  // does, so it stands in for the user.
  SetDlgItemTextW(tool.dialog->m_hWnd, kValueEdit, L"2");
  LoopPump();
  EXPECT_GE(std::count(tool.log.begin(), tool.log.end(), "follow 7"), 1);
  // One change may be reported more than once, so the count is taken as a baseline instead of
  // being expected to equal 1.
  const auto before = std::count(tool.log.begin(), tool.log.end(), "follow 7");
  // Refills the same controls, which must not be taken for user changes, so the count has to stay
  // at the baseline.
  tool.dialog->ReinitDialog(tool.GetCustomData());
  LoopPump();
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "follow 7"), before);
  // The modeless command is still running and is cancelled while the frame and the command both
  // exist.
  frame.ValidateCommand(VALIDATE_CANCEL);
}

TEST(CommandDialog, OkFollowsTheParametersOnlyWhenAsked) {
  TestFrame frame;
  ToolCommand tool;
  tool.mode = 0;
  Start(frame, {&tool});
  frame.RunCommand(&tool, 0, nullptr);
  ASSERT_NE(tool.dialog, nullptr);
  HWND ok = GetDlgItem(tool.dialog->m_hWnd, IDOK);
  // With the flag, OK is enabled for the command's present parameters; the call with 0 below
  // leaves it disabled.
  tool.UpdateOK(CMDDLG_OK_FOLLOWS_VALIDITY);
  EXPECT_TRUE(IsWindowEnabled(ok));
  tool.UpdateOK(0);
  EXPECT_FALSE(IsWindowEnabled(ok));
  frame.ValidateCommand(VALIDATE_CANCEL);
}

// The mode stays at its modal default, so the failure also has to undo the frame's modal state:
// the frame is enabled, the modal depth is back to 0 and no dialog is counted.
TEST(CommandDialog, ADialogThatCannotBeMadeDeletesItselfAndReleasesTheFrame) {
  TestFrame frame;
  ToolCommand tool;
  tool.templateMissing = true;
  Start(frame, {&tool});
  // The failure shows twice: RunCommand returns 0, and the frame keeps the reason as its run
  // result.
  EXPECT_EQ(frame.RunCommand(&tool, 0, nullptr), 0);
  EXPECT_EQ(frame.GetRunCommandResult(), CMD_DIALOG_FAILED);
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "deleted"), 1);
  EXPECT_TRUE(frame.IsWindowEnabled());
  EXPECT_EQ(frame.GetModalDepth(), 0);
  EXPECT_EQ(tool.GetDialogCount(), 0);
}

}  // namespace
