// The command manager: registration and initialisation, finding commands,
// running them on the stack, routing input and timers, the right-button
// menu and the undo entry points.
#include <algorithm>

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "platform/mfc/menu.h"
#include "platform/win32/gdi.h"
#include "qorltools/framework/custom_menu.h"
#include "platform/win32/window_timers.h"
#include "qorltools/runtime/xexception.h"

namespace {

using namespace command_test;

class RefusedCommand : public TestCommand {
 public:
  using TestCommand::TestCommand;
  // Answering CMD_STAY here keeps the manager from registering the command, so its id 3 is not
  // found afterwards.
  CommandResult OnAddingCommand() override { return CMD_STAY; }
};

TEST(CommandMgr, RegistrationByIdAndName) {
  TestFrame frame;
  TestCommand first("SIMP", 1, L"Same"), sameId("SIMP", 1, L"Other"), sameName("SIMP", 2, L"Same");
  RefusedCommand refused("SIMP", 3);
  // Of the five pointers two are taken. The second repeats id 1 and is turned away, the fourth
  // refuses by itself and the null is skipped. A repeated name is no obstacle: the third command
  // is registered and takes the name over.
  Start(frame, {&first, &sameId, &sameName, &refused, nullptr});
  CCommandMgr& m = frame.manager;
  EXPECT_EQ(m.GetNumber(), 2);
  EXPECT_EQ(m.GetCommandById(1), &first);
  EXPECT_EQ(m.GetCommandById(0), nullptr);
  EXPECT_EQ(m.GetCommandById(3), nullptr);
  EXPECT_EQ(m.GetCommandByName(L"Same"), &sameName);  // the later name wins
  EXPECT_EQ(m.GetCommandByName(L"Other"), nullptr);
  EXPECT_EQ(sameId.GetCommandMgr(), nullptr);
  EXPECT_EQ(m.GetCommand(1), &sameName);
  EXPECT_EQ(m.GetCommand(2), nullptr);
  bool raised = false;
  // The two ends of the index range differ: an index past the last command answers nullptr, while
  // a negative one raises an exception. It is thrown as a pointer, so the handler has to name the
  // pointer type.
  try {
    m.GetCommand(-1);
  } catch (CXInvalidArgException*) {
    raised = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(raised);
  m.RemoveCommands();
  EXPECT_EQ(m.GetNumber(), 0);
  EXPECT_EQ(m.GetCommandById(1), nullptr);
}

TEST(CommandMgr, InitialisationGivesWindowIdsAndShortcutsToActiveCommands) {
  // The counter is static and shared by all managers. Commands left registered by an earlier test
  // would shift each id expected below, so the test stops here if the start value is not the usual
  // one.
  ASSERT_EQ(CCommandMgr::lowestCommandID, 0x8000u);
  TestFrame frame;
  TestCommand a("SIMP", 1, L"A"), inactive("SIMP", 2, L"B"), removed("SIMP", 3, L"C"), b("INTE", 4, L"D"),
      c("DIAL", 5, L"E");
  const auto keys = [](unsigned int key) {
    // The inner function runs later, during Start, when the parameter of the outer one is gone;
    // the key therefore has to be captured by value.
    return [key](CCommandAccess& access) { access.AddKeyAccess(key, KEY_VIRTUAL | KEY_CONTROL); };
  };
  a.initAccess = keys('K');
  inactive.initAccess = keys('I');
  b.initAccess = keys('K');  // the same shortcut, registered later
  c.initAccess = [](CCommandAccess& access) { access.AddKeyAccess('P', KEY_VIRTUAL); };
  c.SetOptions(OPT_VALIDATE | OPT_CANCEL | OPT_OPTIONS);
  frame.activeModes = {{&inactive, COMMAND_INACTIVE}, {&removed, COMMAND_REMOVED}};
  Start(frame, {&a, &inactive, &removed, &b, &c});
  CCommandMgr& m = frame.manager;

  // Ids are handed out in the order of registration, and the inactive and the removed command use
  // none up: the fourth command passed to Start gets 0x8001, directly after the first.
  EXPECT_EQ(m.GetWindowsId(&a), 0x8000u);
  EXPECT_EQ(m.GetWindowsId(&b), 0x8001u);
  EXPECT_EQ(m.GetWindowsId(&c), 0x8002u);
  EXPECT_EQ(m.GetWindowsCommand(0x8001), &b);
  EXPECT_TRUE(inactive.IsInactive());
  EXPECT_EQ(m.GetWindowsId(&inactive), 0u);
  EXPECT_EQ(m.GetCommandById(2), &inactive);
  EXPECT_EQ(m.GetCommandById(3), nullptr);
  // An inactive command stays registered and can be found by its id, while a removed one is
  // dropped altogether, which leaves four of the five.
  EXPECT_EQ(m.GetNumber(), 4);
  EXPECT_EQ(frame.menuOrder.size(), 3u);
  EXPECT_EQ(std::count(frame.menuOrder.begin(), frame.menuOrder.end(), &inactive), 0);

  const struct {
    unsigned int key, modifiers;
    CQorlCommand* found;
    CommandKeyMode mode;
  } lookups[] = {
      {'K', KEY_CONTROL, &b, KEY_MODE_NORMAL},           // the later command holds the pair
      {'K', KEY_VIRTUAL | KEY_CONTROL, &b, KEY_MODE_NORMAL},
      {'I', KEY_CONTROL, nullptr, KEY_MODE_NORMAL},      // an inactive command's shortcut
      {'P', KEY_SHIFT, &c, KEY_MODE_OPTIONS},            // Shift opens the options
      {'K', KEY_CONTROL | KEY_SHIFT, nullptr, KEY_MODE_NORMAL},  // without OPT_OPTIONS
      {'Q', 0, nullptr, KEY_MODE_NORMAL},
  };
  // The options the manager gives are those of running commands.
  m.OpenCommand(&b, 0);
  for (const auto& l : lookups) {
    // The mode starts with the value that most rows do not expect, so those rows prove that the
    // lookup writes it even when it finds no command. Shift is tried as a modifier on top of a
    // known shortcut: 'P' with Shift leads to the command holding plain 'P', but Control+Shift+'K'
    // fails because the holder of Control+'K' has no OPT_OPTIONS.
    CommandKeyMode mode = KEY_MODE_OPTIONS;
    EXPECT_EQ(m.GetCommandByKey(l.key, l.modifiers, mode), l.found) << char(l.key) << l.modifiers;
    EXPECT_EQ(mode, l.mode) << char(l.key) << l.modifiers;
  }

  // The class-disable byte: 2 turns every 'INTE' command off.
  m.SetDisableCommandsLevel(0x302);
  EXPECT_EQ(m.GetDisableCommandsLevel(), 2u);
  EXPECT_FALSE(m.IsEnabled(&b));
  EXPECT_FALSE(m.IsKeyShortcutEnabled(&b));
  EXPECT_TRUE(m.IsEnabled(1));
  EXPECT_TRUE(m.IsEnabled(5));
  EXPECT_FALSE(m.IsEnabled(99u));
  m.SetDisableCommandsLevel(0);
  EXPECT_TRUE(m.IsEnabled(&b));

  m.RemoveCommands();
  // Removing the commands has to give back their window ids and the entries in the static table,
  // or the next manager would start from a higher number.
  EXPECT_EQ(CCommandMgr::lowestCommandID, 0x8000u);
  EXPECT_FALSE(CCommandMgr::hashCommandID.IsFound(0x8001));
}

TEST(CommandMgr, MenuOrderAndGroupOrder) {
  TestFrame frame;
  TestCommand s2("SIMP", 1, L"b"), s1("SIMP", 2, L"z"), s1late("SIMP", 3, L"a"), s1same("SIMP", 4, L"&A2"),
      none("SIMP", 5, L"y"), item("SIMP", 6, L"x");
  // The low half of the position is the section and the high half the order inside it. Comparing
  // whole numbers would be wrong: 0x10002 is less than 0x20001, yet section 2 has to come after
  // all of section 1. The two commands at 0x20001 are ordered by name, "a" before "&A2", with the
  // ampersand and the case ignored.
  s2.GetAccess().SetMenuPosition(PLACE_SECTION, 0x10002, 0);
  s1.GetAccess().SetMenuPosition(PLACE_SECTION, 0x10001, 0);
  s1late.GetAccess().SetMenuPosition(PLACE_SECTION, 0x20001, 0);
  s1same.GetAccess().SetMenuPosition(PLACE_SECTION, 0x20001, 0);
  item.GetAccess().SetMenuPosition(PLACE_ITEM, 0, 0);
  Start(frame, {&s2, &s1, &s1late, &s1same, &none, &item});
  // No place first, then the numbered sections by section and order
  // (names without case for equal places), then the item places.
  const std::vector<CQorlCommand*> expected{&none, &s1, &s1late, &s1same, &s2, &item};
  EXPECT_EQ(frame.menuOrder, expected);

  CCommandMgr::RegisterGroupName(FCC("TEST"), L"Tests");
  CCommandMgr::RegisterCategoryName(FCC("CATE"), L"Zeta");
  s2.SetGroup(FCC("NOGR"));  // "Other" before "Tests"
  item.SetCategory(FCC("NOCA"));  // "Other category" before "Zeta"
  int count = 0;
  // The order is by group name, then category name, then command name. After the two commands
  // moved to the unnamed group and category, the other four follow as a, A2, y, z. The array is
  // allocated for the caller, who frees it with delete[]; with no commands the answer is nullptr
  // and a count of 0.
  CQorlCommand** sorted = frame.manager.GetSortedCommands(count);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(std::vector<CQorlCommand*>(sorted, sorted + count),
            (std::vector<CQorlCommand*>{&s2, &item, &s1late, &s1same, &none, &s1}));
  delete[] sorted;
  // The menus' pictures of the commands go with them.
  CCustomMenu::SetCustomToolbarImage(new CCustomToolbarImage(24), nullptr);
  // The id is read while the command is still registered, because it is the key of the picture and
  // the manager no longer knows it after RemoveCommands.
  const unsigned int windowsId = frame.manager.GetWindowsId(&s1);
  ASSERT_NE(windowsId, 0u);
  CBitmap picture;
  const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  ASSERT_TRUE(picture.Attach(::CreateBitmap(2, 2, 1, 32, pixels)));
  ASSERT_TRUE(CCustomMenu::SetItemBitmap(windowsId, &picture));
  ASSERT_GE(CCustomMenu::GetImageList(false)->GetImage(windowsId), 0);
  frame.manager.RemoveCommands();
  // Window ids are reused, so a picture left behind would turn up beside whichever command is
  // given this id next.
  EXPECT_EQ(CCustomMenu::GetImageList(false)->GetImage(windowsId), -1);
  // The toolbar image is static state of the menu class and would otherwise carry over into later
  // tests.
  CCustomMenu::SetCustomToolbarImage(nullptr, nullptr);
  EXPECT_EQ(frame.manager.GetSortedCommands(count), nullptr);
  EXPECT_EQ(count, 0);
}

// --- running ------------------------------------------------------------------

struct Running : testing::Test {
  // The order of the members matters: the frame is built first because the reference after it
  // points into it, and it is destroyed last, after the commands.
  TestFrame frame;
  CCommandMgr& m = frame.manager;
  TestCommand simple{"SIMP", 1, L"Simple"}, tool{"INTE", 2, L"Tool"}, other{"INTE", 3, L"Other"},
      dialog{"DIAL", 4, L"Dialog"}, passive{"INTE", 5, L"Passive"};
  void SetUp() override {
    passive.SetState(CS_PASSIVE, 1);
    Start(frame, {&simple, &tool, &other, &dialog, &passive});
  }
  // The commands are members of the fixture and still exist here, so the manager can let go of
  // them before they are destroyed. This also returns the shared window ids, on which the
  // expectations of other tests rely.
  void TearDown() override { m.RemoveCommands(); }
  // Lists the running commands from the bottom up, so the last element is the current command.
  std::vector<CQorlCommand*> Stack() {
    std::vector<CQorlCommand*> s;
    for (int i = 0; i < m.GetStackedCommandNbr(); ++i) s.push_back(m.GetStackedCommand(i));
    return s;
  }
};

TEST_F(Running, OpeningClosesReplacesOrStacks) {
  // A simple command applies and leaves the stack as it was.
  EXPECT_EQ(m.OpenCommand(&simple, 0), CMD_OK);
  // The whole life of a simple command fits in one call: it gets the focus, applies, loses the
  // focus and closes, and the stack is empty again on return.
  EXPECT_EQ(simple.log, (std::vector<std::string>{"focus 1 9", "apply", "lose 1", "close"}));
  EXPECT_EQ(m.GetStackedCommandNbr(), 0);
  frame.allowApply = 0;
  EXPECT_EQ(m.OpenCommand(&simple, 0), CMD_APPLY_REFUSED);
  frame.allowApply = 1;

  EXPECT_EQ(m.OpenCommand(&tool, 0), CMD_OK);
  EXPECT_EQ(m.OpenCommand(&tool, 0), CMD_OK);  // already current: nothing
  EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&tool});
  // An interactive command replaces the current one (cancelled, no question).
  EXPECT_EQ(m.OpenCommand(&other, 0), CMD_OK);
  EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&other});
  // By id, or with RUN_STACKED, over the current one.
  EXPECT_EQ(m.OpenCommand(2u, 0), CMD_OK);
  EXPECT_EQ(m.StackCommand(&dialog, 0), CMD_OK);
  EXPECT_EQ(Stack(), (std::vector<CQorlCommand*>{&other, &tool, &dialog}));
  // Negative indices count down from the current command. With three on the stack, -1 is the
  // middle one, -2 the bottom one and -3 is already outside, just as 3 is when counting from the
  // bottom.
  EXPECT_EQ(m.GetStackedCommand(-1), &tool);
  EXPECT_EQ(m.GetStackedCommand(-2), &other);
  EXPECT_EQ(m.GetStackedCommand(-3), nullptr);
  EXPECT_EQ(m.GetStackedCommand(3), nullptr);
  EXPECT_EQ(m.OpenCommand(99u, 0), CMD_UNKNOWN_ID);
  EXPECT_EQ(m.OpenCommand(nullptr, 0), CMD_NO_COMMAND);

  // The second argument is the number of commands to leave on the stack: 1 closes two of the three
  // and keeps the bottom one, 0 empties it.
  EXPECT_EQ(m.CloseCommands(VALIDATE_CLOSE, 1), CMD_OK);
  EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&other});
  EXPECT_EQ(m.CloseCommands(VALIDATE_CLOSE, 0), CMD_OK);
  EXPECT_EQ(m.GetCurrentCommand(), nullptr);
  EXPECT_FALSE(m.IsFlagSet(MGR_CLOSING));
}

TEST_F(Running, ReopeningAndVolatileCommandsAsk) {
  EXPECT_EQ(m.OpenCommand(&dialog, 0), CMD_OK);
  {
    // Reopened: the current command is asked first; Cancel keeps it.
    BoxAnswers answers(IDCANCEL);
    // What is written to the error stream while the question is asked is caught and dropped, to
    // keep it out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.OpenCommand(&dialog, RUN_REOPEN), CMD_STAY);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(answers.Boxes(), 1);
  }
  EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&dialog});
  m.CloseCommands(VALIDATE_CLOSE, 0);

  // A volatile command closes when another opens, after the question.
  EXPECT_EQ(m.OpenCommand(&dialog, RUN_VOLATILE), CMD_OK);
  EXPECT_TRUE(m.IsCurrentCommandVolatile());
  EXPECT_EQ(m.OpenCommand(&dialog, RUN_VOLATILE), CMD_OK);  // itself again: nothing
  {
    BoxAnswers answers(IDCANCEL);
    testing::internal::CaptureStderr();
    // The question comes before the new command is put on the stack. A Cancel therefore ends the
    // whole opening with CMD_STAY, and the old command is still current.
    EXPECT_EQ(m.OpenCommand(&tool, 0), CMD_STAY);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(answers.Boxes(), 1);
    EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&dialog});
  }
  {
    BoxAnswers answers(IDNO);
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.OpenCommand(&tool, 0), CMD_OK);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&tool});
  }
}

TEST_F(Running, PassiveStaysUnderAndCancelsCurrent) {
  EXPECT_EQ(m.OpenCommand(&passive, 0), CMD_OK);
  EXPECT_EQ(m.GetOptions(&passive), 0u);  // alone and passive: no Esc
  EXPECT_FALSE(m.CommandsChangeDocument());
  EXPECT_EQ(m.OpenCommand(&tool, 0), CMD_OK);
  EXPECT_EQ(Stack(), (std::vector<CQorlCommand*>{&passive, &tool}));
  EXPECT_TRUE(m.CommandsChangeDocument());
  EXPECT_EQ(m.GetOptions(&passive), 0u);  // not current: only OPT_OPTIONS and up
  // Cleared so that the log shows just what closing the command above causes: the passive one gets
  // the focus back and is not opened a second time.
  passive.log.clear();
  EXPECT_EQ(m.CloseCurrentCommand(VALIDATE_CANCEL), CMD_CANCELLED);
  EXPECT_EQ(passive.log, std::vector<std::string>{"focus 0 11"});
  m.CloseCommands(VALIDATE_CLOSE, 0);

  // A command that stays under keeps running below the next one.
  tool.SetState(CS_STAYS_UNDER, 1);
  m.OpenCommand(&tool, 0);
  m.OpenCommand(&other, 0);
  EXPECT_EQ(Stack(), (std::vector<CQorlCommand*>{&tool, &other}));
  m.CloseCommands(VALIDATE_CLOSE, 0);
  tool.SetState(CS_STAYS_UNDER, 0);

  // One that cancels the current command does so without a question.
  m.OpenCommand(&dialog, 0);
  other.SetState(CS_CANCELS_CURRENT, 1);
  dialog.log.clear();
  // Cancel is prepared although no box is expected. If the question were asked after all, the
  // answer would keep the dialog command open and the checks below would fail.
  BoxAnswers answers(IDCANCEL);
  EXPECT_EQ(m.OpenCommand(&other, 0), CMD_OK);
  EXPECT_EQ(answers.Boxes(), 0);
  EXPECT_EQ(dialog.log.front(), "cancel");
  EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&other});
}

TEST_F(Running, DialogsAndTheOptionsPanel) {
  dialog.openDialog = 0;
  EXPECT_EQ(m.OpenCommand(&dialog, 0), CMD_DIALOG_FAILED);
  EXPECT_EQ(m.GetStackedCommandNbr(), 0);  // closed again
  // The dialog is still set to fail, yet this succeeds: RUN_APPLY applies the command and closes
  // it without opening the dialog.
  EXPECT_EQ(m.OpenCommand(&dialog, RUN_APPLY), CMD_OK);
  EXPECT_EQ(std::count(dialog.log.begin(), dialog.log.end(), "apply"), 1);
  EXPECT_EQ(m.GetStackedCommandNbr(), 0);

  tool.SetOptions(OPT_CANCEL | OPT_OPTIONS);
  tool.hasDialog = 1;
  const struct {
    int panelShown;  // -1: never closed yet
    bool dialogOpened;
  } cases[] = {{-1, true}, {1, true}, {0, false}};
  for (const auto& c : cases) {
    // Removing the entry first makes the -1 row a true "no value stored" case and keeps one row
    // from seeing what an earlier one left. A missing value counts as shown; a stored 0 alone
    // keeps the panel closed.
    tool.GetCustomData().RemoveCustom(COMMAND_PARAM_PANEL_SHOWN);
    if (c.panelShown >= 0) tool.GetCustomData().SetBool(COMMAND_PARAM_PANEL_SHOWN, c.panelShown);
    tool.log.clear();
    EXPECT_EQ(m.OpenCommand(&tool, RUN_REOPEN), CMD_OK);
    EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "dialog"), c.dialogOpened ? 1 : 0) << c.panelShown;
    m.CloseCommands(VALIDATE_CLOSE, 0);
  }
}

TEST_F(Running, NothingClosesWhileApplying) {
  m.OpenCommand(&tool, 0);
  // Set by hand to stand in for an apply that is still under way, during which closing the current
  // command would pull it away from under its own code.
  m.SetFlag(MGR_APPLYING, 1);
  EXPECT_EQ(m.CloseCurrentCommand(VALIDATE_CANCEL), CMD_STAY);
  EXPECT_EQ(m.CloseCommands(VALIDATE_CLOSE, 0), CMD_STAY);
  EXPECT_FALSE(m.IsFlagSet(MGR_CLOSING));  // cleared on every way out
  EXPECT_EQ(m.GetCurrentCommand(), &tool);
  // A stacked command still runs and closes.
  EXPECT_EQ(m.StackCommand(&simple, 0), CMD_OK);
  EXPECT_EQ(m.GetCurrentCommand(), &tool);
  // The simple command applied and finished inside the outer apply. The flag must survive that, so
  // the inner run may not simply clear it at its end.
  EXPECT_TRUE(m.IsFlagSet(MGR_APPLYING));
  m.SetFlag(MGR_APPLYING, 0);
  EXPECT_EQ(m.ValidateCommand(VALIDATE_CLOSE), CMD_CANCELLED);
  EXPECT_EQ(m.ValidateCommand(VALIDATE_CANCEL), CMD_CANCELLED);  // asks the command, leaves it
  EXPECT_EQ(m.GetCurrentCommand(), &tool);
}

TEST_F(Running, ScriptModesNest) {
  EXPECT_FALSE(m.IsScripting());
  // A mode other than 0 is put on top of the earlier ones and 0 takes the top one off: 1, then 2,
  // then back to 1, then 0. One more 0 than needed has no effect, so the depth does not go below
  // nothing.
  m.SetScriptMode(1);
  m.SetScriptMode(2);
  EXPECT_EQ(m.GetScriptMode(), 2);
  m.SetScriptMode(0);
  EXPECT_EQ(m.GetScriptMode(), 1);
  EXPECT_TRUE(tool.IsScripting());
  m.SetScriptMode(0);
  m.SetScriptMode(0);
  EXPECT_EQ(m.GetScriptMode(), 0);
}

TEST_F(Running, KeysGoToTheVolatileCommandFirst) {
  m.OpenCommand(&tool, 0);
  m.OpenCommand(&other, RUN_VOLATILE | RUN_STACKED);
  // The current tool is looked for beneath the volatile command, which is the current command at
  // this point.
  EXPECT_EQ(m.GetCurrentTool(), &tool);
  EXPECT_EQ(m.GetOptions(&other), 0u);  // volatile: no Esc of its own
  other.SetOptions(OPT_CANCEL);
  // Esc goes to the volatile command: closing the current command closes
  // the volatile one first, then the one under it.
  EXPECT_TRUE(m.OnKey(27));
  EXPECT_EQ(m.GetStackedCommandNbr(), 0);
  m.OpenCommand(&tool, 0);
  EXPECT_FALSE(m.OnKey('q'));
  tool.SetState(CS_MODAL, 1);
  EXPECT_FALSE(m.OnKey(27));
  tool.SetState(CS_MODAL, 0);
}

// --- input through the window layer ---------------------------------------------------

struct Input : Running {
  // Test positions are relative to the view, whereas the input is sent in screen coordinates, so
  // that the window's place on the screen does not matter.
  POINT ViewPoint(int x, int y) {
    POINT p{x, y};
    frame.ViewWindow().ClientToScreen(&p);
    return p;
  }
  void Mouse(int x, int y, DWORD buttons) {
    const POINT p = ViewPoint(x, y);
    MouseInput(p.x, p.y, buttons);
  }
};

TEST_F(Input, StaticClicksAndDrags) {
  m.OpenCommand(&tool, 0);
  Mouse(20, 20, 0);
  Mouse(20, 20, MOUSEEVENTF_LEFTDOWN);
  Mouse(23, 24, 0);  // 5 pixels away: still a static click
  EXPECT_TRUE(m.IsStaticClick());
  Mouse(20, 20, MOUSEEVENTF_LEFTUP);
  const auto call = [&](const char* what) {
    const auto it = std::find_if(tool.mouse.begin(), tool.mouse.end(),
                                 [&](const TestCommand::MouseCall& c) { return c.what == what; });
    return it != tool.mouse.end() ? *it : TestCommand::MouseCall{"none", CPoint(), false, 0};
  };
  const auto down = call("ldown");
  const auto up = call("lup");
  EXPECT_EQ(down.point.x, 20);
  EXPECT_EQ(down.singleClick, MGR_LEFT_DOWN);
  EXPECT_TRUE(up.staticClick);
  // On release the command is still told which button was held, although the manager reports no
  // click once the release is dealt with.
  EXPECT_EQ(up.singleClick, MGR_LEFT_DOWN);
  EXPECT_FALSE(m.IsClick());

  // Away from the first click, so that this is no double click.
  Mouse(60, 60, MOUSEEVENTF_LEFTDOWN);
  Mouse(66, 60, 0);  // 6 pixels: a drag
  EXPECT_FALSE(m.IsStaticClick());
  // A second button pressed while the first is held makes a dual click. It no longer counts as a
  // single one, and the click position moves to the new press, from 60 to 66.
  Mouse(66, 60, MOUSEEVENTF_RIGHTDOWN);
  EXPECT_TRUE(m.IsDualClick());
  EXPECT_EQ(m.IsSingleClick(), 0u);
  EXPECT_EQ(m.GetClickPos().x, 66);
  // Released outside the view: the next move finds the buttons up.
  MouseInput(2, 2, MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTUP);
  // The release went to a place outside the view, so the manager has not heard of it and still
  // believes the buttons are down. It corrects this from the button state at the next move.
  EXPECT_TRUE(m.IsClick());
  Mouse(30, 30, 0);
  EXPECT_FALSE(m.IsClick());
  EXPECT_EQ(m.GetPrevMousePos().x, 30);
}

TEST_F(Input, ModalCommandsTakeNoInputButDraw) {
  m.OpenCommand(&tool, 0);
  tool.SetState(CS_MODAL, 1);
  Mouse(20, 20, MOUSEEVENTF_LEFTDOWN);
  Mouse(20, 20, MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(tool.mouse.empty());
  EXPECT_FALSE(m.IsClick());
  EXPECT_FALSE(m.SetCursor(CPoint(1, 1)));
  // Being modal blocks input but not drawing; otherwise the command's picture would disappear from
  // the view while its dialog is open.
  tool.log.clear();
  m.OnDraw(nullptr);
  EXPECT_EQ(tool.log, std::vector<std::string>{"draw"});
  EXPECT_TRUE(m.OnMouseActivate(1));
}

// --- timers -------------------------------------------------------------------------

struct Timers : Running {
  void SetUp() override {
    Running::SetUp();
    // The manual clock has to be in place before a timer is set, so that start times and later
    // checks come from the same clock.
    UseManualClock(10000);
    m.OpenCommand(&tool, 0);
  }
  void TearDown() override {
    // The clock is shared beyond this fixture and would stay frozen for later tests. The base
    // class still has to remove the commands afterwards.
    UseSystemClock();
    Running::TearDown();
  }
};

// The clock moves and the frame's timer messages are delivered.
void Advance(ULONGLONG ms) {
  // Moving the clock calls no command by itself; the timers are served when the frame's timer
  // message is pumped.
  AdvanceManualClock(ms);
  Pump();
}

TEST_F(Timers, ServedAfterMoreThanTheirPeriod) {
  // The timer is set at 10000. At 10100 exactly 100 ms have passed, which is not more than the
  // period, so it is first served at 10110. At 10120 it is quiet again, as the period now counts
  // from the last service.
  tool.SetTimer(1, 100, false);
  EXPECT_TRUE(frame.timerRunning);
  Advance(100);
  EXPECT_TRUE(tool.timerCalls.empty());  // exactly the period: not yet
  Advance(10);
  EXPECT_EQ(tool.timerCalls, std::vector<unsigned int>{1});
  Advance(10);
  EXPECT_EQ(tool.timerCalls.size(), 1u);

  // The same id again replaces the entry: new period, counted from now.
  tool.SetTimer(1, 50, false);
  EXPECT_EQ(m.GetTimerCount(), 1);
  Advance(50);
  EXPECT_EQ(tool.timerCalls.size(), 1u);
  Advance(10);
  EXPECT_EQ(tool.timerCalls.size(), 2u);

  // The last argument protects a timer from CloseAllTimer, so it has to be closed by its own id.
  // The frame's timer runs as long as one entry is left and stops with the last.
  tool.SetTimer(2, 10, true);
  tool.CloseAllTimer();
  EXPECT_FALSE(tool.IsTimerEnabled(1));
  EXPECT_TRUE(tool.IsTimerEnabled(2));
  EXPECT_TRUE(frame.timerRunning);
  tool.CloseTimer(2);
  EXPECT_FALSE(frame.timerRunning);
  Advance(100);
  EXPECT_EQ(tool.timerCalls.size(), 2u);
}

TEST_F(Timers, ACommandClosingInItsTimerEndsTheScan) {
  // This command is not open, yet its timer is served, so timers do not depend on the stack. The
  // scan serves 7, then 1, whose handler closes the tool and thereby removes both of its entries.
  // Timer 2 must not be called after that, and entry 7 is the one that remains.
  other.SetTimer(7, 10, false);
  tool.SetTimer(1, 10, false);
  tool.SetTimer(2, 10, false);
  tool.onTimer = [&](unsigned int) { m.CloseCurrentCommand(VALIDATE_CANCEL); };
  Advance(20);
  EXPECT_EQ(tool.timerCalls, std::vector<unsigned int>{1});
  EXPECT_EQ(other.timerCalls, std::vector<unsigned int>{7});
  EXPECT_EQ(m.GetTimerCount(), 1);
  // A null command means the timers of all commands, not those of one.
  m.RemoveAllTimers(nullptr);
  EXPECT_EQ(m.GetTimerCount(), 0);
  EXPECT_FALSE(frame.timerRunning);
}

TEST_F(Input, KeysFromTheKeyboard) {
  // Keyboard input goes to the window with the focus, so the view needs it before the first key is
  // sent.
  SetFocus(frame.ViewWindow().GetSafeHwnd());
  m.OpenCommand(&passive, 0);
  KeyInput(VK_ESCAPE);  // a passive command ignores Esc
  EXPECT_EQ(m.GetCurrentCommand(), &passive);
  m.OpenCommand(&tool, 0);
  KeyInput(VK_ESCAPE);
  EXPECT_EQ(Stack(), std::vector<CQorlCommand*>{&passive});
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "cancel"), 1);
  m.OpenCommand(&dialog, RUN_STACKED);
  dialog.log.clear();
  KeyInput(VK_RETURN);  // Return validates and applies
  EXPECT_EQ(dialog.log.front(), "apply");
  EXPECT_EQ(m.GetCurrentCommand(), &passive);
}

// --- right-button menu ------------------------------------------------------------------

TEST_F(Running, RightButtonMenu) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_FALSE(m.FillRightMenu(&menu));  // nothing runs
  EXPECT_FALSE(m.DoRightMenu(ID_COMMAND_RIGHT_OPTIONS));

  m.OpenCommand(&tool, 0);
  ASSERT_TRUE(m.FillRightMenu(&menu));
  // Without further options a tool gets just the Cancel item, and no separator is put in front
  // because the menu was empty.
  ASSERT_EQ(menu.GetMenuItemCount(), 1);
  EXPECT_EQ(menu.GetMenuItemID(0), ID_COMMAND_RIGHT_CANCEL);
  std::wstring text;
  menu.GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(text, L"Cancel \"Tool\"\tEsc: ");

  CMenu full;
  full.CreatePopupMenu();
  full.AppendMenu(MF_STRING, 5, L"Zoom");
  tool.SetOptions(OPT_VALIDATE | OPT_CANCEL | OPT_OPTIONS);
  ASSERT_TRUE(m.FillRightMenu(&full));
  // An id of 0 marks a separator. Since the menu already holds an item, one is set before the
  // added part, and a second divides Options from Cancel and Validate.
  const std::vector<UINT> ids{5, 0, ID_COMMAND_RIGHT_OPTIONS, 0, ID_COMMAND_RIGHT_CANCEL, ID_COMMAND_RIGHT_VALIDATE};
  ASSERT_EQ(full.GetMenuItemCount(), int(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(full.GetMenuItemID(int(i)), ids[i]) << i;
  full.GetMenuString(2, text, MF_BYPOSITION);
  EXPECT_EQ(text, L"Options \"Tool\"\tO: ");

  tool.log.clear();
  EXPECT_TRUE(m.DoRightMenu(ID_COMMAND_RIGHT_OPTIONS));
  EXPECT_EQ(tool.log, std::vector<std::string>{"dialog"});
  // An id that is not one of the right-button items is answered with false and changes nothing, so
  // the tool is still there for the Cancel that follows.
  EXPECT_FALSE(m.DoRightMenu(1234));
  EXPECT_TRUE(m.DoRightMenu(ID_COMMAND_RIGHT_CANCEL));
  EXPECT_EQ(m.GetCurrentCommand(), nullptr);

  tool.SetState(CS_NO_RIGHT_MENU, 1);
  m.OpenCommand(&tool, 0);
  EXPECT_FALSE(m.FillRightMenu(&menu));
  m.OpenCommand(&dialog, 0);  // not interactive
  EXPECT_FALSE(m.FillRightMenu(&menu));
}

// A command that builds a popup of two items, one in a sub-menu.
class PopupCommand : public TestCommand {
 public:
  using TestCommand::TestCommand;
  unsigned int GetPopupCmdState(unsigned int id) override { return id == first ? CS_ENABLED | CS_CHECKED : 0; }
  int DoPopupCmd(unsigned int id) override {
    done.push_back(id);
    return 1;
  }
  bool GetPopupCmdHelp(unsigned int id, HelpInfo, CXTString<wchar_t>& text) override {
    text = id == first ? L"first" : L"second";
    return true;
  }
  // Needs a registered command, since the ids come from its manager. Each request reserves its id
  // at once, which is why the second call gets a different one before either item is in a menu.
  void Build(CMenu& menu, CMenu& sub) {
    first = GetCommandMgr()->GetFreePopupCmdId(this);
    second = GetCommandMgr()->GetFreePopupCmdId(this);
    menu.CreatePopupMenu();
    sub.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, first, L"First");
    sub.AppendMenu(MF_STRING, second, L"Second");
    menu.AppendMenu(MF_POPUP, UINT_PTR(sub.GetSafeHmenu()), L"More");
  }
  unsigned int first = 0, second = 0;
  std::vector<unsigned int> done;
};

TEST(CommandMgr, PopupItemIdsRouteToTheirCommand) {
  TestFrame frame;
  PopupCommand popup("INTE", 1, L"Recent");
  Start(frame, {&popup});
  CCommandMgr& m = frame.manager;
  // Taken from the static counter instead of written as a number, so the test does not depend on
  // where the popup ids start.
  const unsigned int before = CCommandMgr::lowestPopupID;
  CMenu menu, sub;
  popup.Build(menu, sub);
  EXPECT_EQ(popup.first, before);
  EXPECT_EQ(popup.second, before + 1);
  // One call on the outer menu has to cover the sub-menu too: the second item sits in there, and
  // its id is the one looked up next.
  m.AddPopupCmdID(&menu, &popup);
  EXPECT_EQ(m.IsPopupCmd(popup.second), &popup);
  EXPECT_EQ(m.GetPopupCmdState(popup.first), unsigned(CS_ENABLED | CS_CHECKED));
  EXPECT_EQ(m.GetPopupCmdState(12345), 0u);
  String text;
  EXPECT_TRUE(m.GetPopupCmdHelp(popup.second, HELP_HINT, text));
  EXPECT_EQ(Text(text), L"second");
  EXPECT_FALSE(m.GetPopupCmdHelp(12345, HELP_HINT, text));
  EXPECT_TRUE(m.DoPopupCmd(popup.first));
  EXPECT_FALSE(m.DoPopupCmd(12345));
  EXPECT_EQ(popup.done, std::vector<unsigned int>{popup.first});

  // The menu closed: the ids are free again and reused lowest first.
  m.OnExitMenuPopup();
  EXPECT_EQ(m.IsPopupCmd(popup.first), nullptr);
  EXPECT_FALSE(CCommandMgr::hashCommandID.IsFound(popup.first));
  EXPECT_EQ(CCommandMgr::lowestPopupID, before);
  m.RemoveCommands();
}

// --- undo -------------------------------------------------------------------------

// An undo step that counts its deletions.
class CountedStep : public CUndoAction {
 public:
  CountedStep(int& deleted, unsigned int flags = 0) : CUndoAction(FCC("TEST"), nullptr, L"Step", flags), m_deleted(deleted) {}
  ~CountedStep() override { ++m_deleted; }

 private:
  // Refers to the counter of the test, so the steps must be gone before that variable is. The undo
  // list belongs to the fixture and lives longer, and the test therefore ends by emptying it.
  int& m_deleted;
};

TEST_F(Running, UndoMarksTheDocumentAndScriptsRecordNothing) {
  int deleted = 0;
  m.SetScriptMode(2);
  // The manager takes over both steps even when it does not record them, and deletes them on the
  // spot while a script runs; the caller must not touch them afterwards.
  m.AddUndoRedo(new CountedStep(deleted), new CountedStep(deleted));
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(m.GetUndoList().GetSize(), 0);
  m.SetScriptMode(0);
  m.LockUndoRedo();
  EXPECT_FALSE(m.CanStoreUndoRedo());
  m.AddUndoRedo(new CountedStep(deleted), new CountedStep(deleted));
  EXPECT_EQ(deleted, 4);  // a locked list takes nothing, and nothing leaks
  m.UnlockUndoRedo();

  m.AddUndoRedo(new CountedStep(deleted), new CountedStep(deleted));
  EXPECT_TRUE(frame.IsModified());
  EXPECT_EQ(Text(m.GetUndoName()), L"Step");
  EXPECT_TRUE(m.GetRedoName().IsEmpty());
  // The argument is the number of steps to move: 0 looks at the next undo step and leaves the
  // position alone, 1 moves back over it and brings the modified mark up to date.
  EXPECT_NE(m.GetUndo(0), nullptr);
  EXPECT_TRUE(frame.IsModified());  // looking moves nothing
  ASSERT_NE(m.GetUndo(1), nullptr);
  EXPECT_FALSE(frame.IsModified());  // back at the unmodified state
  ASSERT_NE(m.GetRedo(1), nullptr);
  EXPECT_TRUE(frame.IsModified());
  // Saved here: undoing leaves the saved state, redoing comes back to it.
  m.OnDocumentSaved();
  frame.SetModifiedFlag(false);
  m.GetUndo(1);
  EXPECT_TRUE(frame.IsModified());
  m.GetRedo(1);
  EXPECT_FALSE(frame.IsModified());
  // A step that does not modify the document leaves the mark alone.
  m.AddUndoRedo(new CountedStep(deleted, UNDO_KEEPS_DOCUMENT), new CountedStep(deleted));
  EXPECT_FALSE(frame.IsModified());
  // Empties the list and deletes its steps. The count reaches 8: two dropped by the script, two by
  // the lock and the four that were recorded.
  m.OnDocumentChanged();
  EXPECT_EQ(m.GetUndoList().GetSize(), 0);
  EXPECT_EQ(deleted, 8);
}

}  // namespace
