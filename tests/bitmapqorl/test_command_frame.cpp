// The command frame, its view and the command dialog on the window layer:
// shortcut keys, menu ids and posted run requests, the remembered last
// command, the close guard, message callbacks, the view's events, erasing
// and drawing into a bitmap, and dialogs opened by commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "command_test_support.h"
#include "platform/mfc/dc.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/services/app_profile.h"

namespace {

using namespace command_test;

// Sends the key down and up in one SendInput call and pumps the frame before returning, so
// whatever the shortcut starts has been logged when the caller looks. Keyboard input goes to the
// window with the focus, so SetFocus has to come first.
void PressKey(CCommandFrameWnd& frame, WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  FramePump(frame);
}

// A profile in a file of a folder of the test's own.
class FrameTest : public ::testing::Test {
 protected:
  // mkdtemp writes the unique name back into its argument, which is why pattern is a writable
  // array and not a pointer to a literal. The profile is registered by address, so m_profile has
  // to stay alive until TearDown withdraws it.
  void SetUp() override {
    char pattern[] = "/tmp/cmdframe-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_profile.SetProfileFile(CXTString<wchar_t>((m_folder + "/profile.ini").c_str()));
    SetApplicationProfile(&m_profile);
  }
  // The global profile pointer is cleared first, because m_profile goes away with the fixture. The
  // error_code overload of remove_all reports a failure without throwing out of TearDown.
  void TearDown() override {
    SetApplicationProfile(nullptr);
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }
  // The default of -1 tells a section with no entry from a stored command id.
  int Stored(const wchar_t* section) { return int(m_profile.GetProfileInt(section, L"lastcommand", -1)); }

  std::string m_folder;
  CApplicationProfile m_profile;
};

// The key is captured by value because the callback outlives this call. The command's address is
// returned so that the call can stand directly in the list given to Start.
TestCommand* Shortcut(TestCommand& command, unsigned int key) {
  command.initAccess = [key](CCommandAccess& access) { access.AddKeyAccess(key, KEY_VIRTUAL); };
  return &command;
}

// --- shortcut keys ----------------------------------------------------------------

TEST_F(FrameTest, ShortcutsRunFromTheViewButNeverFromEditsHotKeysOrPopups) {
  TestFrame frame;
  TestCommand simple("SIMP", 1, L"Simple");
  Start(frame, {Shortcut(simple, 'K')});
  // Four windows set up the refusals: two key-taking controls inside the frame, a popup owned by
  // the frame, and a child one level below that popup. The last one shows that the check has to
  // look further than the focus window's own style.
  HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 210, 80, 20, frame.m_hWnd, nullptr,
                              nullptr, nullptr);
  HWND hotKey = CreateWindowExW(0, HOTKEY_CLASS, L"", WS_CHILD | WS_VISIBLE, 90, 210, 80, 20, frame.m_hWnd,
                                nullptr, nullptr, nullptr);
  HWND popup = CreateWindowExW(0, L"Static", L"popup", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame.m_hWnd, nullptr,
                               nullptr, nullptr);
  HWND inPopup = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, popup, nullptr, nullptr,
                                 nullptr);
  const struct {
    const char* where;
    HWND focus;
    bool runs;
  } cases[] = {
      {"view", frame.ViewWindow().m_hWnd, true},
      {"edit box", edit, false},
      {"hot-key control", hotKey, false},
      {"popup window", popup, false},
      {"child of a popup", inPopup, false},
  };
  for (const auto& c : cases) {
    // Clearing the log for each case makes the count belong to one key press: exactly one "apply"
    // from the view, none from the other four windows.
    simple.log.clear();
    SetFocus(c.focus);
    PressKey(frame, 'K');
    EXPECT_EQ(std::count(simple.log.begin(), simple.log.end(), "apply"), c.runs ? 1 : 0) << c.where;
  }
  // A disabled frame runs nothing either.
  SetFocus(frame.ViewWindow().m_hWnd);
  frame.EnableWindow(FALSE);
  simple.log.clear();
  // The message is built by hand and given straight to ProcessKeyMsg. The same message is refused
  // while the frame is disabled and accepted once it is enabled again, so the enabled state alone
  // decides the answer.
  MSG key{frame.ViewWindow().m_hWnd, WM_KEYDOWN, 'K', 0, 0, {}};
  EXPECT_FALSE(frame.ProcessKeyMsg(&key));
  frame.EnableWindow(TRUE);
  EXPECT_TRUE(frame.ProcessKeyMsg(&key));
  // Key releases and characters are not shortcuts.
  for (UINT message : {UINT(WM_KEYUP), UINT(WM_CHAR)}) {
    // Window and key are those of the accepted message above and only the message number differs.
    MSG other{frame.ViewWindow().m_hWnd, message, 'K', 0, 0, {}};
    EXPECT_FALSE(frame.ProcessKeyMsg(&other));
  }
  // Nor are keys while the menu loop runs.
  frame.SendMessage(WM_ENTERMENULOOP, 0, 0);
  EXPECT_TRUE(frame.IsMenuOpen());
  EXPECT_FALSE(frame.ProcessKeyMsg(&key));
  frame.SendMessage(WM_EXITMENULOOP, 0, 0);
  EXPECT_FALSE(frame.IsMenuOpen());
  // Destroying the popup takes its child with it; the edit box and the hot-key control are
  // children of the frame.
  DestroyWindow(popup);
}

// Runs the same shortcut twice from the same starting state, first plain and then with Shift held.
// The dialog count goes from 0 to 1, so Shift opens the dialog even though the panel is marked as
// closed.
TEST_F(FrameTest, ShiftWithTheShortcutOpensTheOptionsDialog) {
  TestFrame frame;
  // The options of a command are known while some command runs: here the
  // program's default tool.
  TestCommand base("INTE", 1, L"Select"), tool("INTE", 2, L"Tool");
  // The passive command is the one the frame falls back to: after the tool is cancelled, base is
  // current again without another RunCommand.
  base.SetState(CS_PASSIVE, 1);
  tool.hasDialog = 1;
  tool.SetOptions(OPT_VALIDATE | OPT_CANCEL | OPT_OPTIONS);
  Start(frame, {&base, Shortcut(tool, 'P')});
  frame.RunCommand(&base, 0, nullptr);
  tool.GetCustomData().SetBool(COMMAND_PARAM_PANEL_SHOWN, false);  // its panel was closed last time
  SetFocus(frame.ViewWindow().m_hWnd);
  PressKey(frame, 'P');
  EXPECT_EQ(frame.GetCurrentCommand(), &tool);
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "dialog"), 0);
  // Cancelling puts base back as the current command, so the second press starts the tool anew and
  // does not meet one that is already running.
  frame.ValidateCommand(VALIDATE_CANCEL);
  ASSERT_EQ(frame.GetCurrentCommand(), &base);
  INPUT shift{};
  shift.type = INPUT_KEYBOARD;
  shift.ki.wVk = VK_SHIFT;
  // Only the press of Shift is sent here. It stays down while PressKey sends and pumps P, and it
  // is released afterwards so that the key does not remain held.
  SendInput(1, &shift, sizeof(INPUT));
  PressKey(frame, 'P');
  shift.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &shift, sizeof(INPUT));
  FramePump(frame);
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "dialog"), 1);
}

// --- menu ids and posted requests ---------------------------------------------------

TEST_F(FrameTest, MenuIdsRunCommandsAndUpdateTheirItems) {
  TestFrame frame;
  TestCommand simple("SIMP", 1, L"Simple"), tool("INTE", 2, L"Tool");
  Start(frame, {&simple, &tool});
  // The id in a menu is the one the manager assigned, not the command's own number 1, so it has to
  // be asked for.
  const UINT simpleId = frame.manager.GetWindowsId(&simple);
  frame.SendMessage(WM_COMMAND, simpleId, 0);
  EXPECT_EQ(std::count(simple.log.begin(), simple.log.end(), "apply"), 1);

  // Stands in for a menu item and records what the frame tells it. The initial -1 is neither
  // checked nor unchecked, so a later 1 can only come from a call to SetCheck.
  struct Item : CCmdUI {
    void Enable(BOOL on) override { enabled = on != 0; }
    void SetCheck(int check) override { checked = check; }
    bool enabled = false;
    int checked = -1;
  } item;
  item.m_nID = simpleId;
  // The command's state is changed between two update requests for the same item, which shows that
  // each request reads the current state.
  simple.Enable(0);
  EXPECT_TRUE(frame.OnCmdMsg(simpleId, CN_UPDATE_COMMAND_UI, &item, nullptr));
  EXPECT_FALSE(item.enabled);
  simple.Enable(1);
  simple.SetState(CS_CHECKED, 1);
  EXPECT_TRUE(frame.OnCmdMsg(simpleId, CN_UPDATE_COMMAND_UI, &item, nullptr));
  EXPECT_TRUE(item.enabled);
  EXPECT_EQ(item.checked, 1);
  // An id that belongs to no command goes on to the class library's routing.
  EXPECT_FALSE(frame.OnCmdMsg(0x7FFF, CN_COMMAND, nullptr, nullptr));
}

TEST_F(FrameTest, PostedRunRequestsRunOnceAndOnlyFromTheirFrame) {
  TestFrame frame, other;
  TestCommand simple("SIMP", 1, L"Simple");
  Start(frame, {&simple});
  // A non-zero answer means that the request was posted, not that a command ran. Four requests are
  // made: the null pointer is turned down at once, 99 is posted but matches no command, and the
  // remaining two give the two "apply" entries counted after the pump.
  EXPECT_NE(frame.PostRunCommand(1, 0), 0);
  EXPECT_NE(frame.PostRunCommand(&simple, 0), 0);
  EXPECT_EQ(frame.PostRunCommand(static_cast<CQorlCommand*>(nullptr), 0), 0);
  EXPECT_NE(frame.PostRunCommand(99, 0), 0);  // posted, and dropped by the frame
  FramePump(frame);
  EXPECT_EQ(std::count(simple.log.begin(), simple.log.end(), "apply"), 2);

  // A run request is honoured only when it was made for that frame and
  // not yet handled: whatever else carries wParam 3 runs nothing.
  const UINT message = WM_COMMANDFRAME_REGISTER_MSG;
  simple.log.clear();
  EXPECT_EQ(frame.SendMessage(message, CMDFRAME_REQUEST_RUN, 0), 0);
  EXPECT_EQ(frame.SendMessage(message, CMDFRAME_REQUEST_RUN, 0x12345678), 0);
  // The other frame has been given no commands, yet it still posts a request for id 1.
  EXPECT_NE(other.PostRunCommand(1, 0), 0);
  MSG posted{};
  // Taking the message out of the other frame's queue before it is dispatched leaves its request
  // unhandled. Its lParam is then a genuine request whose only fault is that it arrives at the
  // wrong frame.
  ASSERT_TRUE(PeekMessageW(&posted, other.m_hWnd, message, message, PM_REMOVE));
  EXPECT_EQ(frame.SendMessage(message, CMDFRAME_REQUEST_RUN, posted.lParam), 0);  // another frame's request
  EXPECT_TRUE(simple.log.empty());
  // The other requests answer 1.
  EXPECT_EQ(frame.SendMessage(message, CMDFRAME_REQUEST_POPUP_CLOSED, 0), 1);
  EXPECT_EQ(frame.SendMessage(message, 7, 0), 1);
}

// --- the last command -------------------------------------------------------------------

class CLastToolFrame : public CCommandFrameWnd {
  // The run-time class name matters here: it is the profile section under which the frame's last
  // command is kept, so each class that is to remember its own tool needs this macro pair.
  DECLARE_DYNCREATE(CLastToolFrame)
 public:
  // Each new frame adds the same command objects from the shared list, so a command's flags and
  // log carry over from one frame of the test to the next.
  void AddCommands() override {
    for (CQorlCommand* command : commands) GetCommands()->AddCommand(command, nullptr);
  }
  // An MFC frame window deletes itself at this point. These frames are local variables, so the
  // override has to leave the object alone.
  void PostNcDestroy() override {}
  // Static, so that the test can fill it before a frame exists. It holds plain pointers to the
  // test's local commands and owns none of them.
  static inline std::vector<CQorlCommand*> commands;
};
IMPLEMENT_DYNCREATE(CLastToolFrame, CCommandFrameWnd)

class COtherToolFrame : public CLastToolFrame {
  // Inherits AddCommands and the list unchanged; only the class name, and with it the profile
  // section, is different.
  DECLARE_DYNCREATE(COtherToolFrame)
};
IMPLEMENT_DYNCREATE(COtherToolFrame, CLastToolFrame)

TEST_F(FrameTest, ViewingToolsAreRememberedPerFrameClassAndRunAgainAtFirstDisplay) {
  // Frames are created one after another over a single profile file, so each block builds on what
  // the earlier ones stored. Command 5 is written in the first block, must survive the second, is
  // run again in the third and is passed over in the fourth.
  TestCommand move("INTE", 5, L"Move"), zoom("INTE", 6, L"Zoom"), plain("INTE", 7, L"Plain");
  move.SetState(CS_LAST_COMMAND, 1);
  zoom.SetState(CS_LAST_COMMAND, 1);
  CLastToolFrame::commands = {&move, &zoom, &plain};
  {
    CLastToolFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, L"tools", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    EXPECT_EQ(frame.RunCommand(5, 0, nullptr), 1);
    EXPECT_EQ(Stored(L"CLastToolFrame"), 5);
    // The run itself succeeds and the tool does carry the flag, so RUN_VOLATILE alone keeps the
    // stored 5 from becoming 6.
    EXPECT_EQ(frame.RunCommand(6, RUN_VOLATILE, nullptr), 1);  // a volatile run is not remembered
    EXPECT_EQ(Stored(L"CLastToolFrame"), 5);
    EXPECT_EQ(frame.RunCommand(7, 0, nullptr), 1);  // not a viewing tool
    EXPECT_EQ(Stored(L"CLastToolFrame"), 5);
    EXPECT_EQ(frame.RunCommand(42, 0, nullptr), 0);
    // Makes the tool refuse to open. RunCommand then answers 0 and the reason is read separately
    // through GetRunCommandResult. The result is set back to CMD_OK below because the next block
    // runs the same object.
    zoom.openResult = CMD_STAY;
    EXPECT_EQ(frame.RunCommand(6, 0, nullptr), 0);  // refused: nothing remembered
    EXPECT_EQ(frame.GetRunCommandResult(), CMD_STAY);
    EXPECT_EQ(Stored(L"CLastToolFrame"), 5);
    zoom.openResult = CMD_OK;
    // Resolves the stored 5 to the command object, although commands 6 and 7 have run since.
    EXPECT_EQ(frame.GetLastCommand(), &move);
    frame.DestroyWindow();
  }
  {
    COtherToolFrame other;
    ASSERT_TRUE(other.Create(nullptr, L"other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    // The id goes to the section of the derived class, and the entry of its base class keeps its
    // 5.
    other.RunCommand(6, 0, nullptr);
    EXPECT_EQ(Stored(L"COtherToolFrame"), 6);
    EXPECT_EQ(Stored(L"CLastToolFrame"), 5);
    other.DestroyWindow();
  }
  {
    move.log.clear();
    CLastToolFrame again;
    ASSERT_TRUE(again.Create(nullptr, L"tools", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    // Creating the window runs nothing yet; the remembered tool waits for ShowWindow.
    EXPECT_EQ(again.GetCurrentCommand(), nullptr);
    again.ShowWindow(SW_SHOW);  // the first display runs the remembered tool
    EXPECT_EQ(again.GetCurrentCommand(), &move);
    again.DestroyWindow();
  }
  {
    // A remembered command that is no viewing tool any more is ignored.
    move.SetState(CS_LAST_COMMAND, 0);
    // The profile still holds 5 from the first block, so only the flag taken from the command
    // keeps it from running.
    CLastToolFrame again;
    ASSERT_TRUE(again.Create(nullptr, L"tools", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    again.ShowWindow(SW_SHOW);
    EXPECT_EQ(again.GetCurrentCommand(), nullptr);
    again.DestroyWindow();
  }
  // The list is static and would otherwise go on pointing at commands that end with this test.
  CLastToolFrame::commands.clear();
}

// --- closing ----------------------------------------------------------------------------

class ClosingFrame : public TestFrame {
 public:
  // Plays the user's answer to the question. The counter goes up before the nested close is sent,
  // so a second close that got through would come back here and show as an extra question. When
  // ask is false the configured answer is not used.
  CommandResult OnCloseDocument(bool ask) override {
    ++questions;
    // The user clicks the close box again while the question is open.
    SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    return ask ? answer : CMD_OK;
  }
  void OnDestroyed() { destroyed = true; }
  // Notes the destruction and then passes the message on. The frame object is a local of the test,
  // so the flag can still be read after its window is gone.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY) destroyed = true;
    return TestFrame::WindowProc(message, wParam, lParam);
  }
  CommandResult answer = CMD_OK;
  int questions = 0;
  bool destroyed = false;
};

// Cancels the first attempt and accepts the second on the same frame. The frame and its tool must
// survive the cancel in working order for the second attempt to succeed.
TEST_F(FrameTest, ClosingWhileACommandRunsAsksOnceAndStaysWhenCancelled) {
  {
    ClosingFrame frame;
    TestCommand tool("INTE", 3, L"Tool");
    Start(frame, {&tool});
    frame.manager.OpenCommand(&tool, 0);
    frame.answer = CMD_CANCELLED;
    frame.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    FramePump(frame);
    EXPECT_EQ(frame.questions, 1);  // the second close during the question was ignored
    EXPECT_FALSE(frame.destroyed);
    EXPECT_EQ(frame.GetCurrentCommand(), &tool);
    // The flag that blocks a nested close must be cleared after a cancelled answer too, or the
    // frame could not ask again; the second question below depends on it.
    EXPECT_EQ(frame.GetFrameState() & CMDFRAME_CLOSE_QUESTION, 0u);

    frame.answer = CMD_OK;
    // This request is posted, so nothing happens until the pump runs.
    frame.PostCloseWindow();
    FramePump(frame);
    EXPECT_EQ(frame.questions, 2);
    EXPECT_TRUE(frame.destroyed);
    // One "close" over both attempts: the cancelled one did not close the tool.
    EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "close"), 1);
  }
  {
    // Without a running command the frame closes at once.
    ClosingFrame frame;
    frame.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    FramePump(frame);
    EXPECT_EQ(frame.questions, 0);
    EXPECT_TRUE(frame.destroyed);
  }
}

// --- message callbacks ------------------------------------------------------------------

std::vector<std::string> g_calls;
// The registered data decides the result: with data it returns 1 and the message counts as
// consumed, without data it returns 0 and the walk goes on.
int First(CCommandFrameWnd*, MSG*, void* data) {
  g_calls.push_back("first");
  return data != nullptr;
}
// Removes itself while the frame is still walking the list, which moves the entries behind it
// forward by one.
int Second(CCommandFrameWnd* frame, MSG*, void*) {
  g_calls.push_back("second");
  frame->RemoveMessageCallback(&Second);
  return 0;
}

// Second is registered in front of First so that the removal happens before the end of the list.
// AddMessageCallback answers with the index of the new entry, 0 and then 1.
TEST_F(FrameTest, MessageCallbacksSeeMessagesFirstInOrder) {
  TestFrame frame;
  EXPECT_EQ(frame.AddMessageCallback(&Second, nullptr), 0);
  EXPECT_EQ(frame.AddMessageCallback(&First, nullptr), 1);
  MSG msg{frame.m_hWnd, WM_NULL, 0, 0, 0, {}};
  EXPECT_FALSE(frame.PreTranslateMessage(&msg));
  // A callback that leaves the list makes the walk skip none behind it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(frame.GetMessageCallbackCount(), 1);
  EXPECT_EQ(frame.RemoveMessageCallback(&Second), 0);
  // The same function is registered again with other data and forms an entry of its own, so the
  // list now holds First twice.
  frame.AddMessageCallback(&First, &frame);  // consumes
  g_calls.clear();
  EXPECT_TRUE(frame.PreTranslateMessage(&msg));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "first"}));  // the first pair has no data: on to the second
  g_calls.clear();
  // Each call takes out one entry, so two registrations need two removals. For a function that is
  // not in the list the answer is 0, as for Second above.
  EXPECT_EQ(frame.RemoveMessageCallback(&First), 1);
  EXPECT_EQ(frame.RemoveMessageCallback(&First), 1);
  EXPECT_EQ(frame.GetMessageCallbackCount(), 0);
}

// The messages that must be refused come first, because the Escape that succeeds also removes the
// callback from the list.
TEST_F(FrameTest, EscapeLeavesFullScreenOnlyOutsidePopupsAndOnlyOnce) {
  TestFrame frame;
  frame.SetFullScreen(TRUE);
  ASSERT_TRUE(frame.IsFullScreen());
  frame.AddMessageCallback(&CCommandFrameWnd::CancelFullScreen, nullptr);
  HWND popup = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame.m_hWnd, nullptr,
                               nullptr, nullptr);
  MSG inPopup{popup, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_FALSE(frame.PreTranslateMessage(&inPopup));
  EXPECT_TRUE(frame.IsFullScreen());
  MSG other{frame.ViewWindow().m_hWnd, WM_KEYDOWN, 'A', 0, 0, {}};
  EXPECT_FALSE(frame.PreTranslateMessage(&other));
  MSG inView{frame.ViewWindow().m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(frame.PreTranslateMessage(&inView));
  EXPECT_FALSE(frame.IsFullScreen());
  EXPECT_EQ(frame.GetMessageCallbackCount(), 0);
  DestroyWindow(popup);
}

// --- the view -------------------------------------------------------------------------------

class ViewCommand : public TestCommand {
 public:
  using TestCommand::TestCommand;
  // The comma expression logs the event and then returns 1. The other one-line handlers work the
  // same way.
  int OnMButtonDblClk(unsigned int, const CPoint&) override { return log.push_back("mdbl"), 1; }
  int OnRButtonDblClk(unsigned int, const CPoint&) override { return log.push_back("rdbl"), 1; }
  int OnLButtonDblClk(unsigned int, const CPoint&) override { return log.push_back("ldbl"), 1; }
  int OnMButtonDown(unsigned int, const CPoint&) override { return log.push_back("mdown"), 1; }
  // The filled rectangle covers x 10 to 29 and y 5 to 14, which decides the pixels that the bitmap
  // test reads.
  void OnDraw(CDC* dc) override {
    log.push_back("draw");
    dc->FillSolidRect(10, 5, 20, 10, RGB(255, 0, 0));
  }
  // Only logs the call and paints nothing, so any colour found after erasing was put there by the
  // view.
  void OnEraseBkgnd(CDC*) override { log.push_back("erase"); }
};

// A frame with a view of the command view class itself.
class ViewFrame : public TestFrame {
 public:
  // The frame gets the view object first, then its window is created, and only then can it be
  // moved. The size of 200 by 150 leaves room for the mouse position 20, 30 used below.
  ViewFrame() {
    SetViewer(view);
    CreateView(nullptr, 2);
    view->MoveWindow(0, 0, 200, 150);
  }
  // Initialised before the constructor body runs, so the object already exists when SetViewer
  // receives it.
  CCommandView* view = new CCommandView;  // deleted with its window
};

TEST_F(FrameTest, ViewHandsItsMouseEventsToTheRunningCommand) {
  ViewFrame frame;
  ViewCommand tool("INTE", 8, L"Tool");
  Start(frame, {&tool});
  frame.manager.OpenCommand(&tool, 0);
  const struct {
    UINT message;
    const char* seen;
  } cases[] = {
      {WM_MBUTTONDBLCLK, "mdbl"},
      {WM_RBUTTONDBLCLK, "rdbl"},
      {WM_LBUTTONDBLCLK, "ldbl"},
      {WM_MBUTTONDOWN, "mdown"},
      {WM_LBUTTONDOWN, "ldown"},
      {WM_MOUSEMOVE, "move"},
  };
  for (const auto& c : cases) {
    tool.log.clear();
    tool.mouse.clear();
    frame.view->SendMessage(c.message, 0, MAKELPARAM(20, 30));
    // The events that ViewCommand overrides are found in the text log and the others in the mouse
    // list, so a match in either one counts.
    const bool seen = std::count(tool.log.begin(), tool.log.end(), c.seen) == 1 ||
                      (!tool.mouse.empty() && tool.mouse.back().what == c.seen);
    EXPECT_TRUE(seen) << c.seen;
  }
  // While the menu is open, button presses are dropped.
  frame.SendMessage(WM_ENTERMENULOOP, 0, 0);
  // Cleared after the menu loop has been entered, so that only the two presses sent next could
  // leave an entry.
  tool.log.clear();
  tool.mouse.clear();
  frame.view->SendMessage(WM_MBUTTONDOWN, 0, MAKELPARAM(20, 30));
  frame.view->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 30));
  EXPECT_TRUE(tool.log.empty());
  EXPECT_TRUE(tool.mouse.empty());
  frame.SendMessage(WM_EXITMENULOOP, 0, 0);
  frame.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
}

TEST_F(FrameTest, ErasingFillsTheClipBoxWithTheBackgroundColour) {
  ViewFrame frame;
  ViewCommand tool("INTE", 8, L"Tool");
  Start(frame, {&tool});
  frame.manager.OpenCommand(&tool, 0);
  EXPECT_EQ(frame.view->GetBackgroundColor(), COLORREF(0x808080));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would give a monochrome one that cannot show the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, 40, 30};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // White differs from both background colours, so a pixel that the erase did not touch can be
  // recognised.
  FillRect(memory, &all, white);
  DeleteObject(white);
  // Right and bottom edges are exclusive: the region covers x 5 to 14 and y 5 to 9. Pixels 5,5 and
  // 14,9 are therefore its first and last, while 15,9 and 4,5 lie just outside. SelectClipRgn
  // works with a copy, so the region can be deleted straight away.
  HRGN clip = CreateRectRgn(5, 5, 15, 10);
  SelectClipRgn(memory, clip);
  DeleteObject(clip);
  frame.view->SendMessage(WM_ERASEBKGND, WPARAM(memory), 0);
  EXPECT_EQ(GetPixel(memory, 5, 5), COLORREF(0x808080));
  EXPECT_EQ(GetPixel(memory, 14, 9), COLORREF(0x808080));
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "erase"), 1);
  // GetPixel gives no colour for a point outside the clipping region, so the region is removed
  // before the outer pixels are read.
  SelectClipRgn(memory, nullptr);
  EXPECT_EQ(GetPixel(memory, 15, 9), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(memory, 4, 5), RGB(255, 255, 255));
  frame.SetBackgroundColor(RGB(0, 0, 200));
  // With no region selected the clip box is the whole bitmap, and its last pixel 39,29 takes the
  // new colour. The colour was set on the frame and reaches the view from there.
  frame.view->SendMessage(WM_ERASEBKGND, WPARAM(memory), 0);
  EXPECT_EQ(GetPixel(memory, 39, 29), RGB(0, 0, 200));
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(FrameTest, DrawInBitmapGivesTheRequestedSizeDrawnByTheCommand) {
  ViewFrame frame;
  ViewCommand tool("INTE", 8, L"Tool");
  Start(frame, {&tool});
  frame.manager.OpenCommand(&tool, 0);
  rgbBitmap* drawn = frame.view->DrawInBitmap(CSize(64, 48));
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->GetWidth(), 64);
  EXPECT_EQ(drawn->GetHeight(), 48);
  // GetLine takes the row and the index takes the column, so this is x 12, y 7, inside the
  // command's red rectangle. It lies at the command's own coordinates and is not scaled from the
  // size of the view.
  const rgbPixel inside = drawn->GetLine(7)[12];
  EXPECT_EQ(inside.r, 255);
  EXPECT_EQ(inside.g, 0);
  EXPECT_EQ(inside.b, 0);
  // The point x 40, y 30 lies outside the rectangle, and the check asks only that it is not red,
  // leaving the background colour open.
  const rgbPixel outside = drawn->GetLine(30)[40];
  EXPECT_FALSE(outside.r == 255 && outside.g == 0 && outside.b == 0);
  EXPECT_EQ(std::count(tool.log.begin(), tool.log.end(), "erase"), 0);  // not erased first
  // The caller disposes of the returned bitmap. A size with a zero side gives null and leaves
  // nothing to release.
  drawn->DeleteBitmap();
  EXPECT_EQ(frame.view->DrawInBitmap(CSize(0, 10)), nullptr);
}

}  // namespace
