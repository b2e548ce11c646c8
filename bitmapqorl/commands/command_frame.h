// CCommandFrameWnd: the main window of every program, a custom frame that
// hosts commands. It owns the command manager, runs commands from menu and
// toolbar ids, shortcut keys and requests posted from any thread, routes the
// command timer and status-bar help texts to the manager, remembers the
// last viewing tool in the profile (integer "lastcommand" in the section
// named by the frame's class), lets other code see each message first
// through message callbacks, and keeps the frame open while a running
// command's save question is answered.
#pragma once

#include <initializer_list>
#include <vector>

#include "bitmapqorl/commands/command_dialog.h"
#include "bitmapqorl/commands/command_id.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/command_plugins.h"
#include "bitmapqorl/commands/command_view.h"
#include "bitmapqorl/commands/toolbar_group.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CCustomData;
class CCommandStatusBar;
class CCustomToolbar;
class CQorlCommand;

// What the frame answers to IsActiveCommand.
enum _COMMANDMGR_ACTIVE_MODE : int {
  COMMAND_REMOVED = -1,  // taken out of the manager
  COMMAND_INACTIVE = 0,  // kept, marked CS_INACTIVE
  COMMAND_ACTIVE = 1,
};

// The timer that drives the commands' timers, every 10 ms.
inline constexpr UINT_PTR COMMAND_FRAME_TIMER = 99;
inline constexpr UINT COMMAND_FRAME_TIMER_PERIOD = 10;

// Frame state bits.
inline constexpr unsigned int CMDFRAME_CLOSE_QUESTION = 0x1;  // a close question is being asked
inline constexpr unsigned int CMDFRAME_POPUP_PREPARED = 0x2;  // a command popup was filled in this menu loop

// Requests of the registered message "CommandFrameWndRegisterMsg" (wParam).
inline constexpr WPARAM CMDFRAME_REQUEST_DESTROY = 1;
inline constexpr WPARAM CMDFRAME_REQUEST_POPUP_CLOSED = 2;
inline constexpr WPARAM CMDFRAME_REQUEST_RUN = 3;

// The profile entry of the last command.
inline constexpr wchar_t COMMAND_FRAME_LAST_COMMAND[] = L"lastcommand";

class CCommandFrameWnd : public CCustomFrameWnd {
  DECLARE_DYNCREATE(CCommandFrameWnd)
 public:
  // Sees a message before the frame; non-zero consumes it.
  using MessageCallback = int (*)(CCommandFrameWnd* frame, MSG* message, void* data);

  CCommandFrameWnd();
  ~CCommandFrameWnd() override;

  // --- message callbacks ---
  // Appends the pair; its index.
  int AddMessageCallback(MessageCallback callback, void* data);
  // Removes the first pair of that callback; 0 when it is not in the list.
  int RemoveMessageCallback(MessageCallback callback);
  int GetMessageCallbackCount() const { return static_cast<int>(m_callbacks.size()); }
  // Ends full-screen mode on Escape typed outside popup windows, then
  // removes itself.
  static int CancelFullScreen(CCommandFrameWnd* frame, MSG* message, void* data);

  // --- the view ---
  // Creates the viewer's window as a visible child of parent (this frame
  // when null); 0 without a viewer.
  int CreateView(CWnd* parent, unsigned int id);
  // The view the commands draw in, given this frame and made the active
  // view; null clears both. The frame destroys its window, never the object.
  void SetViewer(CCommandView* viewer);
  CCommandView* GetViewer() const { return m_viewer; }
  void SetBackgroundColor(COLORREF color);

  // --- commands ---
  CCommandMgr* GetCommands() { return &m_commands; }
  const CCommandMgr* GetCommands() const { return &m_commands; }
  CQorlCommand* GetCurrentCommand() const { return m_commands.GetCurrentCommand(); }
  CQorlCommand* FindCommand(unsigned int id) { return m_commands.GetCommandById(id, false); }
  CQorlCommand* FindCommandByWindowID(unsigned int windowId) { return m_commands.GetWindowsCommand(windowId, false); }
  // The command remembered in the profile, null when none.
  CQorlCommand* GetLastCommand();
  CommandResult GetRunCommandResult() const { return m_runResult; }
  void DisableCommands(unsigned int level) { m_commands.SetDisableCommandsLevel(level); }
  // Runs the command of that id through the virtual RunCommand; 0 when none.
  int RunCommand(unsigned int id, unsigned int flags, void* data);
  // Asks the frame, through its message queue, to run a command: the only
  // way other threads may start one. The result of posting; 0 for a null
  // command.
  int PostRunCommand(unsigned int id, unsigned int flags);
  int PostRunCommand(CQorlCommand* command, unsigned int flags);
  // Posts the close request of the system menu.
  void PostCloseWindow();
  // Shortcut handling of a key message; true when the key ran something.
  bool ProcessKeyMsg(MSG* message);
  // The document was replaced, or saved: the modified mark is cleared and
  // the undo list told.
  void DocumentChanged();
  void DocumentSaved();
  // Runs or stops the frame's command timer (nothing before the window).
  virtual void EnableCommandTimer(int on);
  // Status-bar help: through the command status bar when there is one,
  // else into pane 0 of the frame's status bar.
  void SetHelp(const CXTString<wchar_t>& text, int mode) const;
  void SetHelp(unsigned int stringId, int mode) const;
  // Refreshes the command user interface (menus, toolbars).
  virtual void DoCommandUpdate() { CCustomFrameWnd::DoCommandUpdate(); }
  // The document's modified mark.
  virtual void SetModifiedFlag(bool modified) { CCustomFrameWnd::SetModifiedFlag(modified ? 1 : 0); }
  virtual bool IsModified() const { return IsFlagSet(CFRAME_MODIFIED); }
  unsigned int GetFrameState() const { return m_state; }
  unsigned int GetFullScreenCommand() const { return m_fullScreenCommand; }
  // The command the floating toolbar of the full-screen mode shows.
  void SetFullScreenCommand(unsigned int id) { m_fullScreenCommand = id; }
  // The floating toolbar of full-screen mode, holding the full-screen
  // command and shown at the point; null without that command. The caller
  // owns it.
  CTransparentToolbar* InitFullscreenToolbar(const CPoint& point) override;

  // --- bars, as the window commands reach them (the panels are the
  // framework frame's) ---
  // Shows or hides every command toolbar of the frame.
  virtual void ShowToolbars(bool show, bool keepMenuBar);
  virtual bool AreToolbarsShown() const;
  virtual void ShowStatusBar(bool show);
  virtual bool IsStatusBarShown() const;
  // The program's picture ids (the about box's for 1); 0 here.
  unsigned int GetProductResourceID(int) const override { return 0; }
  virtual void PrepareForHelp() {}

  // --- hooks of the commands and the manager ---
  virtual void GetIdleMessage(CXTString<wchar_t>&) const {}
  // The command status bar's help of that kind, unless its text is locked.
  virtual void UpdateStatusBar(HelpInfo kind);
  // The message bar when it is a command status bar; null otherwise.
  CCommandStatusBar* GetCommandStatusBar() const;
  virtual int SaveEnabled() const { return 1; }
  // CMD_OK to go on, CMD_CANCELLED to stay, CMD_NOT_APPLIED when saving
  // failed; this frame has nothing to save.
  virtual CommandResult AskForSave(int, int) { return CMD_OK; }
  // Opens the command through the manager; 1 when it runs.
  virtual int RunCommand(CQorlCommand* command, unsigned int flags, void* data);
  virtual CommandResult ValidateCommand(CommandValidation validation);
  // Non-zero when the frame set the command's state itself.
  virtual int UpdateState(CQorlCommand*) { return 0; }
  // The viewer's help for the command; false without a viewer.
  virtual bool GetCommandHelp(const CQorlCommand* command, HelpInfo type, CXTString<wchar_t>& text) const;
  // The main menu, as a command menu.
  virtual CCommandMenu* GetMenu() const { return dynamic_cast<CCommandMenu*>(GetMainMenu()); }
  // The menu a command goes in; null for the main menu.
  virtual CCommandMenu* GetCommandMenu(CQorlCommand*) { return nullptr; }
  // Places a command in the frame's menus and on its toolbars; called in
  // menu order, then in toolbar order, when the manager initialises. A
  // command goes in the menu GetCommandMenu gives, by its menu place.
  virtual void AddCommandToMenu(CQorlCommand* command);
  virtual void AddCommandToToolbar(CQorlCommand* command);
  // The toolbar a command goes on; null for none.
  virtual CCustomToolbar* GetCommandToolbar(CQorlCommand*) { return nullptr; }
  // Every command toolbar of this frame: its child windows and the
  // top-level windows it owns (floating toolbars), without duplicates.
  std::vector<CCustomToolbar*> CollectToolbars() const;

  // Whether a registered command takes part in this frame.
  virtual int IsActiveCommand(CQorlCommand*, HINSTANCE /*module*/, unsigned int /*group*/) { return COMMAND_ACTIVE; }
  // Non-zero lets the command apply.
  virtual int OnApplyCommand(CQorlCommand*) { return 1; }
  virtual void OnCancelCommand(CQorlCommand*) {}
  // What is kept as the command's open data until it closes.
  virtual void* OnOpenCommand(CQorlCommand*, void* data) { return data; }
  virtual void OnCloseCommand(CQorlCommand*, void* /*openData*/) {}

  bool IsMenuOpen() const override { return m_menuLoop != 0; }
  CCustomMenu* CreateMainMenu() override { return new CCommandMenu(&m_commands, false); }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnFirstDisplay() override;
  bool GetMessageString(UINT id, std::wstring& text) const override;

 protected:
  // ask ? AskForSave : CMD_OK.
  virtual CommandResult OnCloseDocument(bool ask) { return ask ? AskForSave(0, 0) : CMD_OK; }
  // The frame's own commands, registered at creation before the frame's
  // bars exist: the stock window commands (no layout reset for a frame
  // without a saved position); derived frames add theirs (AddOwnedCommand).
  virtual void AddCommands();
  // Initialises the manager's commands with the parameter file
  // "<class>.prefs" of the user preferences folder, then tidies the main
  // menu.
  virtual void InitCommands();
  // Re-runs the remembered command when it still exists and is a viewing
  // tool; 1 when it ran.
  virtual int RestoreLastCommand();

  // Registers a command the frame owns and deletes when it is destroyed.
  void AddOwnedCommand(CQorlCommand* command, HINSTANCE module);
  // Docks the toolbars over the view's room as the frame lays them out:
  // those of row side by side along its top, left down its left side
  // under them; the view keeps the rest. Hidden or missing bars take no
  // room.
  void DockToolbarsOverView(std::initializer_list<CCustomToolbar*> row, CCustomToolbar* left);
  // Loads the command plug-ins of the group from the program's plug-ins
  // folder and registers their commands, each with its plug-in's module.
  virtual void AddPluginCommands(unsigned int group);
  // The loader's plug-ins of the group from the plug-ins folder; nothing
  // when no folder is set.
  virtual void LoadPlugins(unsigned int group);

 public:
  CCommandPluginLoader& GetPluginLoader() { return m_plugins; }

 private:
  struct CallbackEntry {
    MessageCallback callback;
    void* data;
  };

  int HandleCreate(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleDestroy();
  LRESULT HandleRegistered(WPARAM request, LPARAM record);
  bool HandleSysCommand(WPARAM code);
  void HandleCommandHelp(WPARAM wParam, LPARAM lParam);
  void RememberLastCommand(const CQorlCommand* command);
  CWnd* MessageBar() const;

  unsigned int m_state = 0;
  std::vector<CallbackEntry> m_callbacks;
  CCommandPluginLoader m_plugins;
  CCommandMgr m_commands;
  CCommandView* m_viewer = nullptr;
  CommandResult m_runResult = CMD_OK;
  unsigned int m_fullScreenCommand = 0;
  CXArray<CQorlCommand*> m_ownedCommands;
  unsigned int m_menuLoop = 0;
};
