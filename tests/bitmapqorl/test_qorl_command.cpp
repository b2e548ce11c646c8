// The command base class: state, parameters, validation, dialogs, keys
// and help texts, driven through a manager and a frame of the window layer.
#include <gtest/gtest.h>

#include "command_test_support.h"

namespace {

using namespace command_test;

// A dialog of a command, with its window on the window layer.
class TestDialog : public CCommandDlg {
 public:
  // Creates a real window at once, because the tests ask the dialog for its window's enabled
  // state. The log is held by reference and must outlive the dialog.
  TestDialog(bool panel, std::vector<std::string>& log) : CCommandDlg(nullptr, 0), m_panel(panel), m_log(log) {
    CreateEx(0, nullptr, L"panel", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr);
  }
  // Lets a test count deletions. The tests never delete a dialog themselves: after AddDialog it is
  // RemoveDialog or the closing of the command that ends it.
  ~TestDialog() override { m_log.push_back("dialog deleted"); }
  bool IsPanelOptions() const override { return m_panel; }
  bool ValidateControls(int, CCustomData*) override { return valid; }
  void OnDialogExit(bool applied) override { m_log.push_back(applied ? "exit applied" : "exit"); }
  void OnApplyCommand() override { m_log.push_back("dialog apply"); }
  bool valid = true;

 private:
  bool m_panel;
  // Written to even by the destructor. The test declares its vector after the command, so the
  // vector dies first and each dialog has to be gone before the test body ends.
  std::vector<std::string>& m_log;
};

TEST(QorlCommand, NewCommandStateAndOptions) {
  TestCommand simple("SIMP", 1), dialog("DIAL", 2);
  EXPECT_TRUE(simple.IsEnabled());
  EXPECT_TRUE(simple.IsKeyShortcutEnabled());
  EXPECT_FALSE(simple.IsChecked());
  EXPECT_EQ(simple.GetOptions(), unsigned(OPT_CANCEL));
  EXPECT_EQ(dialog.GetOptions(), unsigned(OPT_VALIDATE | OPT_CANCEL));
  // Clearing the shortcut state leaves the command enabled, whereas disabling a command, as done
  // with the second one below, takes its shortcut away too.
  simple.SetState(CS_SHORTCUT, 0);
  EXPECT_FALSE(simple.IsKeyShortcutEnabled());
  EXPECT_TRUE(simple.IsEnabled());
  dialog.Enable(0);
  EXPECT_FALSE(dialog.IsEnabled());
  EXPECT_FALSE(dialog.IsKeyShortcutEnabled());
}

TEST(QorlCommand, MenuNamesAndKeyTexts) {
  // A popup's name loses its trailing dots and gets no tab. Any other name keeps its dots and is
  // followed by a tab and the key text, so "Plain..." without a key still ends in a tab.
  const struct {
    const wchar_t* name;
    bool popup;
    unsigned int key, modifiers;
    const wchar_t* menuName;
  } cases[] = {
      {L"&Recent files...", true, 0, 0, L"&Recent files"},
      {L"&Save", false, 'S', KEY_VIRTUAL | KEY_CONTROL, L"&Save\tCtrl+S"},
      {L"Plain...", false, 0, 0, L"Plain...\t"},
  };
  for (const auto& c : cases) {
    TestCommand command("SIMP", 1, c.name);
    command.SetState(CS_POPUP, c.popup);
    command.GetAccess().AddKeyAccess(c.key, c.modifiers);
    EXPECT_EQ(Text(command.GetMenuName(1)), c.menuName);
  }
  TestCommand two("SIMP", 1);
  two.GetAccess().AddKeyAccess('S', KEY_VIRTUAL | KEY_CONTROL);
  two.GetAccess().AddKeyAccess(VK_F1, KEY_VIRTUAL);
  // Several keys are listed in the order they were added, separated by a comma and a space.
  EXPECT_EQ(Text(two.GetKeyAccess()), L"Ctrl+S, F1");
}

TEST(QorlCommand, ParametersBelongToTheirCommand) {
  TestFrame frame;
  TestCommand command("DIAL", 7);
  frame.manager.AddCommand(&command, nullptr);
  ASSERT_TRUE(command.GetCustomData().HasData(COMMAND_PARAM_ID));
  // Adding the command to the manager has stamped its bag with its id: six values of four bytes
  // each, 24 in all.
  EXPECT_EQ(command.GetCustomData().GetDataSize(COMMAND_PARAM_ID), 24u);

  // Builds a bag as a command with this id and group would have stamped it. The 'LEVL' value is a
  // marker that shows afterwards whether the bag's contents were taken over.
  const auto bagOf = [](CCommandID id, unsigned int group) {
    CCustomData bag;
    unsigned char bytes[24];
    id.Store(bytes);
    bag.SetBinary(COMMAND_PARAM_ID, bytes, 24);
    bag.SetUInt(COMMAND_PARAM_GROUP, group);
    bag.SetUInt(FCC("LEVL"), 9);
    return bag;
  };
  const unsigned int T = FCC("TEST");
  // Module, id, version and group have to match the command's own; category and class may differ.
  // The refused rows each change a single field of the accepted first row, so a failure points at
  // that field.
  const struct {
    const char* what;
    CCustomData bag;
    int accepted;
  } cases[] = {
      {"same id", bagOf(CCommandID(T, T, FCC("DIAL"), FCC("CATE"), 7, 1), T), 1},
      {"other category and class", bagOf(CCommandID(T, T, FCC("SIMP"), FCC("OTHR"), 7, 1), T), 1},
      {"other version", bagOf(CCommandID(T, T, FCC("DIAL"), FCC("CATE"), 7, 2), T), 0},
      {"other id", bagOf(CCommandID(T, T, FCC("DIAL"), FCC("CATE"), 8, 1), T), 0},
      {"other module", bagOf(CCommandID(T, FCC("MODU"), FCC("DIAL"), FCC("CATE"), 7, 1), T), 0},
      {"other 'COGP'", bagOf(CCommandID(T, T, FCC("DIAL"), FCC("CATE"), 7, 1), FCC("GRUP")), 0},
  };
  for (const auto& c : cases) {
    // Drops the marker left by an accepted row. Otherwise a refused row would still find the 9
    // from an earlier bag and look as if it had been accepted.
    command.GetCustomData().RemoveCustom(FCC("LEVL"));
    EXPECT_EQ(command.SetParameters(c.bag), c.accepted) << c.what;
    EXPECT_EQ(command.GetCustomData().HasData(FCC("LEVL")), c.accepted == 1) << c.what;
  }
  // An empty bag is valid and gets the stamp again.
  EXPECT_EQ(command.SetParameters(CCustomData()), 1);
  EXPECT_TRUE(command.GetCustomData().HasData(COMMAND_PARAM_ID));
  EXPECT_TRUE(command.GetCustomData().HasData(COMMAND_PARAM_GROUP));
  EXPECT_FALSE(command.GetCustomData().HasData(FCC("LEVL")));
  // The manager was given the address of a local that is destroyed before the frame, so the
  // command is taken out while both still exist.
  frame.manager.RemoveCommands();
}

TEST(QorlCommand, ApplyEmptiesTheBagsAndHonoursFrameAndScript) {
  TestFrame frame;
  TestCommand command("INTE", 3);
  Start(frame, {&command});
  // Both bags are filled first so that each way through ApplyCommand shows which of them it
  // empties.
  CCustomData input;
  input.SetInt(FCC("IN  "), 1);
  command.SetInputData(input);
  command.GetOutput().SetInt(FCC("OUT "), 1);

  // In script mode the call reports success without applying. It empties the output but leaves the
  // input, which is still there for the check after the refusal below.
  frame.manager.SetScriptMode(1);
  EXPECT_EQ(command.ApplyCommand(), CMD_OK);
  EXPECT_TRUE(command.log.empty());  // nothing applied
  EXPECT_FALSE(command.GetOutput().HasData());
  frame.manager.SetScriptMode(0);

  frame.allowApply = 0;
  EXPECT_EQ(command.ApplyCommand(), CMD_APPLY_REFUSED);
  EXPECT_EQ(command.log, std::vector<std::string>{"cancel"});
  EXPECT_TRUE(command.GetInputData().HasData());  // kept for a later apply

  frame.allowApply = 1;
  EXPECT_EQ(command.ApplyCommand(), CMD_OK);
  EXPECT_TRUE(command.GetState(CS_APPLIED));
  EXPECT_FALSE(command.GetInputData().HasData());
  EXPECT_FALSE(frame.manager.IsFlagSet(MGR_APPLYING));
  // The applied state follows the latest result: it is set by the success above and has to be
  // cleared again by this one.
  command.applyResult = CMD_NOT_APPLIED;
  EXPECT_EQ(command.ApplyCommand(), CMD_NOT_APPLIED);
  EXPECT_FALSE(command.GetState(CS_APPLIED));
  frame.manager.RemoveCommands();
}

TEST(QorlCommand, ValidationByOptionsAndAnswers) {
  const struct {
    const char* cls;
    CommandValidation validation;
    int answer;  // the message box's button, 0 for none shown
    CommandResult result;
    std::vector<std::string> log;
  } cases[] = {
      {"SIMP", VALIDATE_APPLY, 0, CMD_STAY, {}},  // no OPT_VALIDATE: nothing applied
      {"DIAL", VALIDATE_APPLY, 0, CMD_OK, {"apply"}},
      {"DIAL", VALIDATE_CANCEL, 0, CMD_CANCELLED, {"cancel"}},
      {"SIMP", VALIDATE_ASK, 0, CMD_CANCELLED, {"cancel"}},  // nothing to validate: no question
      {"DIAL", VALIDATE_ASK, IDYES, CMD_OK, {"apply"}},
      {"DIAL", VALIDATE_ASK, IDNO, CMD_CANCELLED, {"cancel"}},
      {"DIAL", VALIDATE_ASK, IDCANCEL, CMD_STAY, {}},
      {"DIAL", VALIDATE_ASK_YESNO, IDNO, CMD_CANCELLED, {"cancel"}},
  };
  for (const auto& c : cases) {
    TestFrame frame;
    // The constructor takes a reference to an array of five characters, but the table holds plain
    // pointers. The cast is valid only while each class text is exactly four letters plus its
    // terminator.
    TestCommand command(*reinterpret_cast<const char(*)[5]>(c.cls), 4);
    Start(frame, {&command});
    frame.manager.OpenCommand(&command, RUN_NO_RUN);
    // Drops whatever opening the command logged, so that the comparison below sees only what the
    // validation did.
    command.log.clear();
    BoxAnswers answers(c.answer);
    testing::internal::CaptureStderr();
    EXPECT_EQ(command.ValidateCommand(c.validation), c.result) << c.cls << " " << c.validation;
    testing::internal::GetCapturedStderr();
    // An answer of 0 doubles as "no box expected", so a question asked needlessly fails the row
    // just as a missing one does.
    EXPECT_EQ(answers.Boxes(), c.answer != 0 ? 1 : 0) << c.cls << " " << c.validation;
    EXPECT_EQ(command.log, c.log) << c.cls << " " << c.validation;
    frame.manager.RemoveCommands();
  }
}

TEST(QorlCommand, KeysOfARunningCommand) {
  TestFrame frame;
  TestCommand tool("INTE", 1), passive("INTE", 2);
  passive.SetState(CS_PASSIVE, 1);
  Start(frame, {&tool, &passive});

  frame.manager.OpenCommand(&passive, 0);
  // Esc is not handled by a passive command, which stays current; the same key closes the ordinary
  // tool further down.
  EXPECT_EQ(passive.OnKey(27), 0);
  EXPECT_EQ(frame.manager.GetCurrentCommand(), &passive);

  frame.manager.OpenCommand(&tool, 0);
  ASSERT_EQ(frame.manager.GetCurrentCommand(), &tool);
  EXPECT_EQ(tool.OnKey('x'), 0);
  EXPECT_EQ(tool.OnKey(27), 1);  // Esc cancels it
  // Opening the tool did not discard the passive command: once the tool is cancelled, the passive
  // one is current again.
  EXPECT_EQ(frame.manager.GetCurrentCommand(), &passive);

  // 'O' opens the options: the dialog when none is open.
  tool.SetOptions(OPT_CANCEL | OPT_OPTIONS);
  tool.openDialog = 1;
  // Esc closed the tool above, so it has to be opened again before its option key can be tried.
  frame.manager.OpenCommand(&tool, RUN_NO_RUN);
  tool.log.clear();
  EXPECT_EQ(tool.OnKey('o'), 1);
  EXPECT_EQ(tool.log, std::vector<std::string>{"dialog"});
  frame.manager.RemoveCommands();
}

TEST(QorlCommand, HelpTexts) {
  TestFrame frame;
  TestCommand dialog("DIAL", 1, L"&Resize..."), inte("INTE", 2, L"&Zoom");
  inte.SetOptions(OPT_PREVIOUS_STEP | OPT_CANCEL | OPT_OPTIONS);
  inte.GetAccess().AddKeyAccess('Z', KEY_VIRTUAL);
  inte.description = L"Zooms in";
  Start(frame, {&dialog, &inte});
  String text;

  frame.manager.OpenCommand(&dialog, RUN_NO_RUN);
  dialog.GetHelp(HELP_KEYS, text);
  EXPECT_EQ(Text(text), L"<k>Return</k>: Validate  <k>Esc</k>: Cancel  ");
  frame.helpExtra = L"<k>Space</k>: Pan";
  dialog.GetHelp(HELP_KEYS, text);
  EXPECT_EQ(Text(text), L"<k>Return</k>: Validate  <k>Esc</k>: Cancel  <k>Space</k>: Pan");
  // The frame's text is appended to the command's own key list, so it is emptied here to keep it
  // out of the texts compared below.
  frame.helpExtra.Empty();

  // Not the current command: only the options, reached with Shift.
  inte.GetHelp(HELP_KEYS, text);
  EXPECT_EQ(Text(text), L"<b>Shift+Z</b> : Options  ");
  // Makes way for the second command. Its key help depends on being current: the Shift form above
  // becomes the full list of keys once it is opened.
  frame.manager.CloseCommands(VALIDATE_CLOSE, 0);
  frame.manager.OpenCommand(&inte, RUN_NO_RUN);
  CHashMap<unsigned int, unsigned int, unsigned int> wording;
  wording.Insert(OPT_PREVIOUS_STEP, 7273);  // "Cancel" in place of "Previous step"
  inte.GetCommandHelp(HELP_KEYS, text, String(), &wording);
  EXPECT_EQ(Text(text), L"<k>Backspace</k>: Cancel  <k>O</k>: Options  <k>Esc</k>: Cancel  ");

  inte.GetHelp(HELP_TEXT, text);
  EXPECT_EQ(Text(text), L"<b>Zoom - Z</b> \nZooms in");
  inte.GetHelp(HELP_HTML, text);
  // The HTML form uses a break in place of the newline and adds the key list. "Previous step" is
  // back because the replaced wording applied only to the call it was passed to.
  EXPECT_EQ(Text(text),
            L"<b>Zoom - Z</b> <br>Zooms in<br><br><k>Backspace</k>: Previous step  <k>O</k>: Options  "
            L"<k>Esc</k>: Cancel  ");
  inte.GetHelp(HELP_NO_PARAMETERS, text);
  EXPECT_EQ(Text(text), L"No parameters\n");
  // An information request returns 0 and empties the text, even though "x" was passed in; a hint
  // is handed through unchanged with 1.
  EXPECT_EQ(inte.GetCommandHelp(HELP_INFO, text, String(L"x"), nullptr), 0);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(inte.GetCommandHelp(HELP_HINT, text, String(L"hint"), nullptr), 1);
  EXPECT_EQ(Text(text), L"hint");

  String question;
  dialog.AskForValidation(question);
  EXPECT_EQ(Text(question), L"Apply Resize... command?");
  frame.manager.RemoveCommands();
}

TEST(QorlCommand, DialogsModalCountAndClosing) {
  TestFrame frame;
  TestCommand command("INTE", 1);
  Start(frame, {&command});
  frame.manager.OpenCommand(&command, RUN_NO_RUN);
  std::vector<std::string> log;
  auto* modal = new TestDialog(false, log);
  auto* panel = new TestDialog(true, log);
  command.AddDialog(modal, 5, DIALOG_MODE_MODAL);
  command.AddDialog(panel, 1, 0);
  EXPECT_TRUE(command.GetState(CS_MODAL));
  EXPECT_EQ(command.GetDialog(1), panel);
  EXPECT_EQ(command.GetDialogID(panel), 1u);
  EXPECT_EQ(command.GetDialogID(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(command.GetDialogMode(5), DIALOG_MODE_MODAL);
  // An unknown id gives mode 0, which is also the mode the panel was added with, so 0 does not
  // tell whether a dialog exists.
  EXPECT_EQ(command.GetDialogMode(9), 0u);
  EXPECT_EQ(command.ValidateDialog(DIALOG_VALIDATE, 9), 0);
  EXPECT_EQ(command.UserValidateDialog(DIALOG_VALIDATE, 9), 0);

  // A dialog whose controls do not validate stops the validation of all.
  modal->valid = false;
  EXPECT_EQ(command.ValidateDialogs(DIALOG_VALIDATE), 0);
  modal->valid = true;
  EXPECT_EQ(command.ValidateDialogs(DIALOG_VALIDATE), 1);

  // Applying disables the modal dialog's window and has every dialog write
  // its controls.
  command.ApplyCommand();
  EXPECT_FALSE(modal->IsWindowEnabled());
  EXPECT_EQ(std::count(log.begin(), log.end(), "dialog apply"), 2);

  // The panel goes first to show that the modal state lasts as long as a modal dialog remains.
  // Each pointer is dead after its removal, since the dialog is deleted there.
  command.RemoveDialog(panel);  // not modal
  EXPECT_TRUE(command.GetState(CS_MODAL));
  command.RemoveDialog(modal);
  EXPECT_FALSE(command.GetState(CS_MODAL));
  EXPECT_EQ(std::count(log.begin(), log.end(), "dialog deleted"), 2);
  // Both dialogs hear "applied" because the command was applied before they were removed.
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit applied"), 2);

  // Closing destroys the open dialogs and records whether the panel showed;
  // the dialog hears that the command applied.
  log.clear();
  command.AddDialog(new TestDialog(true, log), 1, 0);
  frame.manager.CloseCommands(VALIDATE_CLOSE, 0);
  EXPECT_EQ(command.GetDialogCount(), 0);
  // The order matters: the dialog is told of its exit while it still exists, and only then
  // deleted.
  EXPECT_EQ(log, (std::vector<std::string>{"exit applied", "dialog deleted"}));
  bool shown = false;
  // The default passed is false, so a true value can only come from the bag, where closing
  // recorded it.
  EXPECT_TRUE(command.GetCustomData().GetBool(COMMAND_PARAM_PANEL_SHOWN, shown, false));
  EXPECT_TRUE(shown);
  frame.manager.RemoveCommands();
}

}  // namespace
