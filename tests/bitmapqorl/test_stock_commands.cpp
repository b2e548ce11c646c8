// The stock window and help commands: their identities, shortcuts, menu
// places and texts, the window commands run by their keys and twice in a
// row on a frame, the frame without a saved position, the help commands'
// position, and the help opened through the system's viewer or refused
// with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "bitmapqorl/commands/command_toolbar.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "qorltools/framework/dockable_pane.h"
#include "command_test_support.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/services/app_paths.h"

namespace fs = std::filesystem;

namespace {

using namespace command_test;

// Frames of these tests take the stock commands.
struct WithStockCommands {
  // The flag is static and so counts for every TestFrame. Declare this object before the frame:
  // the flag is then up when the frame is built, and goes down only after the frame is destroyed,
  // because locals are destroyed in reverse order.
  WithStockCommands() { TestFrame::stockCommands = true; }
  ~WithStockCommands() { TestFrame::stockCommands = false; }
};

// A frame with one docked panel that the window commands show and hide.
class PanelFrame : public TestFrame {
 public:
  // The order matters: the pane needs the frame as parent, the content window needs the pane, and
  // the panel must be inserted under number 1 before it can be attached or toggled by that number.
  // The last call shows it, so a test starts with panel 1 visible.
  PanelFrame() {
    auto* pane = new CCustomDockablePane;
    pane->Create(L"Panel", this, CRect(0, 0, 120, 200), TRUE, 0x101, WS_CHILD | WS_VISIBLE | CBRS_LEFT);
    m_content.Create(nullptr, L"content", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), pane, 0xE900);
    InsertPanel(1, pane, new CDockControl(&m_content));
    GetFramePanels()->AttachPanelToWnd(1, false, CBRS_ALIGN_LEFT);
    TogglePanel(1, 1);
  }
  // Done in the destructor's body because m_content is still alive there; members are destroyed
  // only after the body has run.
  ~PanelFrame() override { DestroyWindow(); }  // the panel's content goes with the frame

 private:
  CWnd m_content;
};

// One row of the table. Zero in key, modifiers or picture means that the command has none. Order
// and section are kept apart here, although the command returns them packed in one number.
struct Expected {
  std::unique_ptr<CStockCommand> command;
  unsigned int category;
  unsigned int id;
  unsigned int key;
  unsigned int modifiers;
  unsigned int picture;
  int order;
  int section;
  const wchar_t* name;
  const wchar_t* description;
};

TEST(StockCommands, IdentitiesShortcutsPlacesAndTexts) {
  // Set before any command is built, since several expected texts contain the name, for example
  // "Opens Tessarin help".
  SetInternalProductName(String(L"Tessarin"), false);
  std::vector<Expected> table;
  // Takes ownership of the command. The array references of five characters accept only
  // four-letter codes plus the terminator, so a code of another length does not compile.
  auto add = [&](CStockCommand* c, const char (&category)[5], const char (&id)[5], unsigned int key,
                 unsigned int modifiers, unsigned int picture, int order, int section, const wchar_t* name,
                 const wchar_t* description) {
    table.push_back({std::unique_ptr<CStockCommand>(c), FCC(category), FCC(id), key, modifiers, picture, order,
                     section, name, description});
  };
  // Key 123 is VK_F12. The next row has the same key, and only the added modifier bit 0x002, the
  // Ctrl key, tells the two apart.
  add(new CTogglePanelCommand, "WNDW", "GNTG", 123, 0x200, 0, 0, 0, L"Show / &Hide Active Panels",
      L"Hides main window panels");
  add(new CShowAllPanelsCommand, "WNDW", "GNSA", 123, 0x202, 0, 1, 0, L"Display All Panels",
      L"Show all panels including the hidden panels");
  add(new CResetWindowsCommand, "WNDW", "RSWD", 0, 0, 0, 2, 0, L"Reset Window Layout",
      L"Restores the initial window layout");
  add(new CShowToolBarCommand, "WNDW", "GNST", 0, 0, 0, 0, 1, L"Show / Hide Toolbars", L"Show or hides the toolbars");
  add(new CShowStatusBarCommand, "WNDW", "GNSS", 0, 0, 0, 1, 1, L"Show / Hide Status Bar",
      L"Shows or hides the status bar");
  add(new CHelpCommand, "HLPY", "STHL", 112, 0x200, 7020, 0, 0, L"&Help...", L"Opens Tessarin help");
  add(new CHelpCheckUpgrade, "HLPY", "STUG", 0, 0, 0, 1, 2, L"Check Tessarin Update...",
      L"Checks on-line for a new Tessarin release on Kelvane web site");
  add(new CHelpDownloadUpgrade, "HLPY", "STDW", 0, 0, 7053, 2, 2, L"&Download Update...",
      L"Downloads last update silently");
  add(new CHelpTechnicalSupport, "HLPY", "STTS", 0, 0, 7055, 0, 3, L"&Technical Support...",
      L"Send us a technical support request about Tessarin");
  add(new CHelpForum, "HLPY", "STFU", 0, 0, 7054, 1, 3, L"Tessarin &Forum...", L"Opens Tessarin forum on the web");
  add(new CHelpAboutKelvane, "HLPY", "STBK", 0, 0, 0, 2, 3, L"&Kelvane On The Web...", L"Connect to Kelvane web site");
  add(new CHelpAbout, "HLPY", "STAB", 0, 0, 0, 0, 4, L"&About Tessarin", L"Copyright information about Tessarin");
  for (Expected& e : table) {
    CStockCommand& c = *e.command;
    SCOPED_TRACE(Text(c.GetName()));
    const CCommandID id = c.GetCommandID();
    EXPECT_EQ(id.GetGroup(), FCC("GNCD"));
    EXPECT_EQ(id.GetModule(), FCC("GNCD"));
    EXPECT_EQ(id.GetClass(), COMMAND_SIMPLE);
    EXPECT_EQ(id.GetCategory(), e.category);
    EXPECT_EQ(id.GetID(), e.id);
    EXPECT_EQ(id.GetVersion(), 1u);
    EXPECT_TRUE(c.GetState(CS_PASSIVE | CS_ENABLED | CS_SHORTCUT));
    EXPECT_EQ(c.GetAccess().GetOptions(), 0u);
    EXPECT_EQ(c.GetAccess().GetKey(0), e.key);
    EXPECT_EQ(c.GetAccess().GetModifier(0), e.modifiers);
    EXPECT_EQ(c.GetBitmapID(), e.picture);
    int position = 0, sub = 0;
    EXPECT_EQ(c.GetMenuPosition(position, sub), PLACE_SECTION);
    // The high 16 bits hold the order within the section and the low 16 bits the section. Download
    // Update, with order 2 in section 2, gives 0x20002.
    EXPECT_EQ(position, (e.order << 16) | e.section);
    EXPECT_EQ(Text(c.GetName()), e.name);
    String description;
    EXPECT_EQ(c.OnGetHelp(HELP_DESCRIPTION, description), 1);
    EXPECT_EQ(Text(description), e.description);
    String other;
    EXPECT_EQ(c.OnGetHelp(HELP_HINT, other), 0);
    // Without a manager the window commands do nothing.
    if (e.category == FCC("WNDW")) {
      EXPECT_EQ(c.OnApplyCommand(), CMD_NOT_APPLIED);
    }
  }
}

// The offset is read when a command is constructed: it is back at 0 before any position is
// queried, yet the forum command made in between still reports section 3 + 2 = 5, and the one made
// earlier keeps 3.
TEST(StockCommands, HelpCommandsMadeAfterAPositionChangeMoveDown) {
  CHelpForum before;
  SetHelpCommandsPosition(2);
  CHelpForum after;
  CHelpCommand help;
  SetHelpCommandsPosition(0);
  int position = 0, sub = 0;
  before.GetMenuPosition(position, sub);
  EXPECT_EQ(position & 0xFFFF, 3);
  after.GetMenuPosition(position, sub);
  EXPECT_EQ(position & 0xFFFF, 5);
  help.GetMenuPosition(position, sub);
  // The help command was also made under the offset of 2, but its section 0 does not move.
  EXPECT_EQ(position & 0xFFFF, 0);
}

TEST(StockCommands, KeysAndRunsToggleThePanelsToolbarsAndStatusBar) {
  WithStockCommands stock;
  PanelFrame frame;
  frame.manager.InitCommands(String(), String());
  ASSERT_NE(frame.FindCommand(FCC("RSWD")), nullptr);
  CCustomToolbar toolbar;
  ASSERT_TRUE(toolbar.InitToolbar(&frame, 0xE800, 0, String(), 0, true));
  CStatusBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &frame, AFX_IDW_STATUS_BAR));

  ::SetFocus(frame.ViewWindow().m_hWnd);
  // Zero-initialised, so only the fields that matter are set. The two entries are a press and a
  // release of the same key, and the array can be sent again as a whole.
  INPUT f12[2]{};
  f12[0].type = f12[1].type = INPUT_KEYBOARD;
  f12[0].ki.wVk = f12[1].ki.wVk = VK_F12;
  f12[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // The starting state must be known, because F12 toggles: the first stroke hides the panel and
  // the second brings it back.
  ASSERT_TRUE(frame.IsPanelShown(1));
  SendInput(2, f12, sizeof(INPUT));
  FramePump(frame);
  EXPECT_TRUE(frame.AreSomePanelsHidden());
  EXPECT_FALSE(frame.IsPanelShown(1));
  SendInput(2, f12, sizeof(INPUT));
  FramePump(frame);
  EXPECT_FALSE(frame.AreSomePanelsHidden());
  EXPECT_TRUE(frame.IsPanelShown(1));
  // Hides the panel by itself, without the hide-all toggle, so that Ctrl+F12 has something to
  // show.
  frame.TogglePanel(1, 0);
  ASSERT_FALSE(frame.IsPanelShown(1));
  INPUT ctrl[4]{};
  for (INPUT& in : ctrl) in.type = INPUT_KEYBOARD;
  // The order is Ctrl down, F12 down, F12 up, Ctrl up. Ctrl encloses the F12 stroke; otherwise the
  // plain F12 command would run.
  ctrl[0].ki.wVk = ctrl[3].ki.wVk = VK_CONTROL;
  ctrl[1].ki.wVk = ctrl[2].ki.wVk = VK_F12;
  ctrl[2].ki.dwFlags = ctrl[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, ctrl, sizeof(INPUT));
  FramePump(frame);
  EXPECT_TRUE(frame.IsPanelShown(1));

  EXPECT_TRUE(frame.AreToolbarsShown());
  // Each show/hide command runs twice, so the test sees both directions and leaves the frame as it
  // found it.
  EXPECT_EQ(frame.RunCommand(FCC("GNST"), 0, nullptr), 1);
  EXPECT_FALSE(frame.AreToolbarsShown());
  EXPECT_EQ(frame.RunCommand(FCC("GNST"), 0, nullptr), 1);
  EXPECT_TRUE(frame.AreToolbarsShown());
  EXPECT_TRUE(frame.IsStatusBarShown());
  frame.RunCommand(FCC("GNSS"), 0, nullptr);
  EXPECT_FALSE(frame.IsStatusBarShown());
  frame.RunCommand(FCC("GNSS"), 0, nullptr);
  EXPECT_TRUE(frame.IsStatusBarShown());
  EXPECT_EQ(frame.RunCommand(FCC("RSWD"), 0, nullptr), 1);
  frame.manager.RemoveCommands();
}

TEST(StockCommands, AFrameWithoutASavedPositionHasNoLayoutReset) {
  class NoStateFrame : public CCommandFrameWnd {
   public:
    NoStateFrame() {
      UseTestPreferences();
      // Must come before Create to be in force while the window is being created.
      SetFlag(CFRAME_NO_STATE, true);
      Create(nullptr, L"No state", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100));
    }
    // The MFC frame class deletes itself in this handler. This frame lives on the stack, so the
    // handler is emptied.
    void PostNcDestroy() override {}
  };
  NoStateFrame frame;
  EXPECT_EQ(frame.FindCommand(FCC("RSWD")), nullptr);
  EXPECT_NE(frame.FindCommand(FCC("GNTG")), nullptr);
  // One fewer than the five window commands in the table above: the layout reset is the one left
  // out.
  EXPECT_EQ(frame.GetCommands()->GetNumber(), 4);
  frame.DestroyWindow();
}

// A stand-in for the system's opener, first on the path: it writes its
// arguments, one a line, to a file.
class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/help-viewer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_log = m_folder + "/args";
    std::ofstream script(m_folder + "/xdg-open");
    // The arguments go to a temporary name first and are then renamed, so the log appears complete
    // in one step and Logged() never reads half of it.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_log << ".tmp'\nmv '" << m_log
           << ".tmp' '" << m_log << "'\n";
    script.close();
    fs::permissions(m_folder + "/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Copied before setenv runs, because the pointer from getenv may not outlive a change of the
    // variable. A PATH that is not set is kept as an empty string.
    m_path = path != nullptr ? path : "";
    setenv("PATH", (m_folder + ":" + m_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", m_path.c_str(), 1);
    std::error_code error;
    fs::remove_all(m_folder, error);
  }
  std::string Logged() {
    // The viewer is a process of its own, so its log may appear late. Waits at most 200 x 5 ms,
    // about one second; after that a missing file reads as an empty string.
    for (int i = 0; i < 200 && !fs::exists(m_log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(m_log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string m_folder, m_log, m_path;
};

TEST_F(HelpViewer, TheHelpFileGoesToTheViewerAsOneArgument) {
  // The name holds spaces, a semicolon and a dollar sign. A shell would split or expand it, so a
  // single logged line equal to the name shows that it was passed on untouched.
  const std::string help = m_folder + "/help; rm -rf $HOME.html";
  std::ofstream(help) << "<html></html>";
  CWinApp app(L"Tessarin");
  // Widens byte by byte, which is right only for ASCII paths such as this one. The string must
  // live until the command has run, since the application gets a pointer into it.
  const std::wstring wide(help.begin(), help.end());
  app.m_pszHelpFilePath = wide.c_str();
  CHelpCommand command;
  EXPECT_EQ(command.OnApplyCommand(), CMD_OK);
  EXPECT_EQ(Logged(), help + "\n");
}

TEST_F(HelpViewer, AMissingHelpFileIsReported) {
  CWinApp app(L"Tessarin");
  app.m_pszHelpFilePath = L"/nonexistent/help.html";
  // Answers the message box with OK, so that the test does not wait for a user, and counts the
  // boxes shown.
  BoxAnswers boxes(IDOK);
  CHelpCommand command;
  EXPECT_EQ(command.OnApplyCommand(), CMD_NOT_APPLIED);
  EXPECT_EQ(boxes.Boxes(), 1);
  EXPECT_FALSE(fs::exists(m_log));
}

}  // namespace
