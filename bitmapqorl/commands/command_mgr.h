// CCommandMgr: the command manager of one command frame window. It
// registers the frame's commands and initialises the active ones (window
// ids, shortcuts, menu and toolbar places, saved parameters), finds them by
// id, name, window id or key, runs them on a stack whose top is the current
// command, routes the view's events and the frame's timer to it, fills the
// right-button menu, keeps the undo list and saves and loads the commands'
// parameter file. It owns no command: the frame creates, adds and deletes
// them.
//
// The group and category names and the set of window ids in use are
// process-wide and shared by every manager; like the managers themselves
// they are used from the user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmapqorl/commands/command_access.h"
#include "bitmapqorl/commands/command_id.h"
#include "bitmapqorl/commands/undo_records.h"
#include "platform/mfc/geometry_types.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class CCommandFrameWnd;
class CDC;
class CMenu;
class CQorlCommand;

// Manager flags (above the low byte, which holds the disabled classes).
inline constexpr unsigned int MGR_CLOSING = 0x100;
inline constexpr unsigned int MGR_APPLYING = 0x200;
inline constexpr unsigned int MGR_TIMERS_CHANGED = 0x400;
inline constexpr unsigned int MGR_RIGHT_DOWN = 0x10000;
inline constexpr unsigned int MGR_LEFT_DOWN = 0x20000;
inline constexpr unsigned int MGR_MIDDLE_DOWN = 0x40000;
inline constexpr unsigned int MGR_STATIC_CLICK = 0x80000;

// Bits of the disabled-class byte.
inline constexpr unsigned int DISABLE_SIMPLE = 0x1;
inline constexpr unsigned int DISABLE_INTERACTIVE = 0x2;
inline constexpr unsigned int DISABLE_DIALOG = 0x4;

using CommandScriptMode = int;

enum CommandKeyMode : int {
  KEY_MODE_NORMAL = 0,
  KEY_MODE_OPTIONS = 1,  // Shift with the command's shortcut: open with its options
};

// A one-shortcut access as the key of the shortcut map: it hashes as its
// first shortcut and two keys are equal when they share a shortcut.
template <>
struct CHashMethods<CCommandAccess> {
  static unsigned int HashKey(const CCommandAccess& key) { return key.GetKey(0) + key.GetModifier(0) / 16; }
  static bool CompareKeys(const CCommandAccess& a, const CCommandAccess& b);
};

class CCommandMgr {
 public:
  CCommandMgr();
  CCommandMgr(const CCommandMgr&) = delete;
  CCommandMgr& operator=(const CCommandMgr&) = delete;
  virtual ~CCommandMgr();

  // --- process-wide names and window ids ---
  // Names are stored without their '&' marks; a second registration of a
  // code replaces its name.
  static void RegisterGroupName(unsigned int group, const CXTString<wchar_t>& name);
  static void RegisterGroupName(unsigned int group, unsigned int stringId);
  static void RegisterCategoryName(unsigned int category, const CXTString<wchar_t>& name);
  static void RegisterCategoryName(unsigned int category, unsigned int stringId);
  // The registered name, else "Other" (groups) or "Other category".
  static CXTString<wchar_t> GetGroupName(unsigned int group);
  static CXTString<wchar_t> GetCategoryName(unsigned int category);

  static CHashMap<unsigned int, unsigned int, CXTString<wchar_t>> groupNames;
  static CHashMap<unsigned int, unsigned int, CXTString<wchar_t>> classNames;
  static CHashTable<unsigned int> hashCommandID;
  static unsigned int lowestCommandID;
  static unsigned int lowestPopupID;
  static int commandSortMode;

  // Takes the id out of the set; a starting point above it comes down to it.
  static void RemoveGlobalCommandID(unsigned int id, unsigned int& start);
  // A window id for an item of a popup menu the command builds.
  unsigned int GetFreePopupCmdId(CQorlCommand* command);

  // --- registration and initialisation ---
  void Init(CCommandFrameWnd* frame) { m_frame = frame; }
  CCommandFrameWnd* GetCommandWnd() const { return m_frame; }
  void AddCommand(CQorlCommand* command, HINSTANCE module);
  void InitCommands(const CXTString<wchar_t>& folder, const CXTString<wchar_t>& fileName);
  void RemoveCommands();

  int GetNumber() const { return static_cast<int>(m_commands.size()); }
  CQorlCommand* GetCommand(int index) const;
  CQorlCommand* GetCommandById(unsigned int id, bool update = false);
  CQorlCommand* GetCommandByName(const CXTString<wchar_t>& name, bool update = false);
  CQorlCommand* GetWindowsCommand(unsigned int windowId, bool update = false);
  unsigned int GetWindowsId(CQorlCommand* command) const;
  CQorlCommand* GetCommandByKey(unsigned int key, unsigned int modifiers, CommandKeyMode& mode, bool update = false);

  bool IsEnabled(unsigned int id, bool update = false);
  bool IsEnabled(CQorlCommand* command) const;
  bool IsKeyShortcutEnabled(CQorlCommand* command) const;
  bool IsChecked(CQorlCommand* command) const;
  void SetDisableCommandsLevel(unsigned int level) { m_flags = (m_flags & ~0xFFu) | (level & 0xFFu); }
  unsigned int GetDisableCommandsLevel() const { return m_flags & 0xFFu; }
  void UpdateState(CQorlCommand* command);
  bool GetCommandHelp(CQorlCommand* command, HelpInfo type, CXTString<wchar_t>& text);
  // A new array (released with delete[]) sorted by group, category and
  // name; null when there is no command.
  CQorlCommand** GetSortedCommands(int& count) const;
  static int SortCommands(const void* a, const void* b);
  static int SortCommandsByGroup(const void* a, const void* b);

  // --- parameter file ---
  void LoadParameters();
  void SaveParameters();
  CXTString<wchar_t> GetParameterFile() const { return m_parameterFolder + m_parameterFile; }

  // --- running commands ---
  CommandResult OpenCommand(CQorlCommand* command, unsigned int flags, void* data = nullptr);
  CommandResult OpenCommand(unsigned int id, unsigned int flags, void* data = nullptr);
  CommandResult StackCommand(unsigned int id, unsigned int flags, void* data = nullptr);
  CommandResult StackCommand(CQorlCommand* command, unsigned int flags, void* data = nullptr);
  CommandResult RunCommand(CQorlCommand* command, unsigned int flags);
  CommandResult CloseCurrentCommand(CommandValidation validation);
  void CloseVolatileCommand();
  CommandResult CloseCommands(CommandValidation validation, int keepBottom);
  CommandResult ValidateCommand(CommandValidation validation);
  CQorlCommand* GetCurrentCommand() const;
  CQorlCommand* GetCurrentTool() const;
  int GetStackedCommandNbr() const { return static_cast<int>(m_stack.size()); }
  CQorlCommand* GetStackedCommand(int index) const;
  bool IsCurrentCommandVolatile() const;
  bool IsInModalState() const;
  bool CommandsChangeDocument() const;
  unsigned int GetOptions(const CQorlCommand* command) const;
  void SetFlag(unsigned int bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  bool IsFlagSet(unsigned int bits) const { return (m_flags & bits) == bits; }
  bool IsOneFlagSet(unsigned int bits) const { return (m_flags & bits) != 0; }
  void SetScriptMode(CommandScriptMode mode);
  CommandScriptMode GetScriptMode() const { return m_scriptModes.empty() ? 0 : m_scriptModes.back(); }
  bool IsScripting() const { return GetScriptMode() != 0; }

  // --- undo ---
  void AddUndoRedo(CUndoAction* undo, CUndoAction* redo);
  CUndoAction* GetUndo(int step);
  CUndoAction* GetRedo(int step);
  CXTString<wchar_t> GetUndoName();
  CXTString<wchar_t> GetRedoName();
  void LockUndoRedo() { m_undo.Lock(); }
  void UnlockUndoRedo() { m_undo.Unlock(); }
  bool CanStoreUndoRedo() const { return m_undo.CanStore() != 0; }
  void OnDocumentSaved();
  void OnDocumentChanged();
  CUndoCommand& GetUndoList() { return m_undo; }

  // --- events ---
  bool OnLButtonDown(unsigned int keys, const CPoint& point);
  bool OnRButtonDown(unsigned int keys, const CPoint& point);
  bool OnMButtonDown(unsigned int keys, const CPoint& point);
  bool OnLButtonUp(unsigned int keys, const CPoint& point);
  bool OnRButtonUp(unsigned int keys, const CPoint& point);
  bool OnMButtonUp(unsigned int keys, const CPoint& point);
  bool OnLButtonDblClk(unsigned int keys, const CPoint& point);
  bool OnRButtonDblClk(unsigned int keys, const CPoint& point);
  bool OnMButtonDblClk(unsigned int keys, const CPoint& point);
  void OnMouseMove(unsigned int keys, const CPoint& point);
  bool OnMouseWheel(unsigned int keys, short delta, CPoint point);
  bool OnMouseActivate(int hitCode);
  bool SetCursor(const CPoint& point);
  bool OnKey(unsigned char key);
  void OnDraw(CDC* dc);
  void OnEraseBkgnd(CDC* dc);
  bool IsClick() const { return IsOneFlagSet(MGR_LEFT_DOWN | MGR_RIGHT_DOWN | MGR_MIDDLE_DOWN); }
  bool IsDualClick() const { return IsFlagSet(MGR_LEFT_DOWN | MGR_RIGHT_DOWN); }
  unsigned int IsSingleClick() const;
  bool IsStaticClick() const { return IsFlagSet(MGR_STATIC_CLICK); }
  bool GetClickDistance(float& distance) const;
  CPoint GetClickPos() const { return m_clickPos; }
  CPoint GetPrevMousePos() const { return m_prevMousePos; }

  // --- timers ---
  void AddTimer(CQorlCommand* command, unsigned int id, unsigned int periodMs, bool persistent);
  void RemoveTimer(CQorlCommand* command, unsigned int id);
  void RemoveAllTimers(CQorlCommand* command);
  bool IsTimerEnabled(const CQorlCommand* command, unsigned int id) const;
  void OnTimer();
  int GetTimerCount() const { return static_cast<int>(m_timers.size()); }

  // --- the process-wide picture cache ---
  // The command's picture of that size, background colour and kind, made on
  // the first request; null when it has none. Not owned by the caller.
  static const void* GetBitmap(CQorlCommand* command, const CSize& size, unsigned long background, int kind);
  // Drops the command's pictures of a kind (menu: the normal look; toolbar:
  // every look).
  static void RemoveBitmapFromCache(CQorlCommand* command, const CSize& size, unsigned long background, int kind);
  // Empties the cache and deletes its file, once per message time.
  static void ResetBitmapCache(unsigned long time);
  // Saves the cache when it changed, then empties it (library shut-down).
  static void CloseBitmapCache();

  // --- right-button menu ---
  bool FillRightMenu(CMenu* menu);
  bool DoRightMenu(unsigned int id);

  // --- items of the popup menus commands build ---
  // Records every item id above 0 of the menu and its sub-menus as the
  // command's.
  void AddPopupCmdID(CMenu* menu, CQorlCommand* command);
  CQorlCommand* IsPopupCmd(unsigned int id) const;
  bool DoPopupCmd(unsigned int id);
  unsigned int GetPopupCmdState(unsigned int id);
  bool GetPopupCmdHelp(unsigned int id, HelpInfo type, CXTString<wchar_t>& text);
  // The menu closed: its item ids go back, except those that are also
  // commands' window ids; the popups built for it are forgotten.
  void OnExitMenuPopup();
  // A menu is about to open: every enabled CS_POPUP command among its items
  // (and those of its framework sub-menus) builds its popup in it, once per
  // menu loop; the items of what it built route back to it.
  void OnInitMenuPopup(CMenu* menu);
  // The menu built for a command in the current menu loop; null when none.
  CMenu* GetPopupMenu(CQorlCommand* command) const;
  // Opens the drop-down of the command's toolbar button, when it is on one.
  void ShowToolbarMenu(CQorlCommand* command);

 protected:
  static unsigned int GetGlobalCommandID(unsigned int start);
  CommandResult PopCommand(CommandValidation validation);

 private:
  struct ShortcutTarget {
    CQorlCommand* command = nullptr;
    unsigned int id = 0;
  };
  struct StackEntry {
    CQorlCommand* command;
    unsigned int flags;
  };
  struct TimerCommandInfo {
    CQorlCommand* command;
    unsigned int id;
    unsigned int period;
    uint32_t last;
    bool persistent;
  };

  // The current command when it takes events: not null, not modal.
  CQorlCommand* UsableCommand() const;
  bool ButtonDown(unsigned int bit, unsigned int keys, const CPoint& point,
                  int (CQorlCommand::*handler)(unsigned int, const CPoint&));
  bool ButtonUp(unsigned int bit, unsigned int keys, const CPoint& point,
                int (CQorlCommand::*handler)(unsigned int, const CPoint&));
  bool DoubleClick(unsigned int keys, const CPoint& point, int (CQorlCommand::*handler)(unsigned int, const CPoint&));
  void Forget(CQorlCommand* command);
  bool ClassAllowed(const CQorlCommand* command) const;
  void MarkModifiedFromUndo(CUndoAction* action, CUndoAction* saved);

  CCommandFrameWnd* m_frame = nullptr;
  CUndoAction* m_savedUndo = nullptr;
  CUndoAction* m_savedRedo = nullptr;
  std::vector<CommandScriptMode> m_scriptModes;
  CXTString<wchar_t> m_parameterFolder;
  CXTString<wchar_t> m_parameterFile;
  unsigned int m_flags = 0;
  CPoint m_clickPos;
  CPoint m_prevMousePos;
  std::vector<CQorlCommand*> m_commands;
  CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, CQorlCommand*> m_byName{23};
  CHashMap<unsigned int, unsigned int, CQorlCommand*> m_byId{23};
  CHashMap<unsigned int, unsigned int, CQorlCommand*> m_byWindowId{23};
  CHashMap<CQorlCommand*, CQorlCommand*, unsigned int> m_windowIdOf{23};
  CHashMap<CCommandAccess, const CCommandAccess&, ShortcutTarget> m_shortcuts{23};
  CHashMap<unsigned int, unsigned int, CQorlCommand*> m_popupIds{23};
  CHashMap<CQorlCommand*, CQorlCommand*, CMenu*> m_popupMenus{23};
  std::vector<TimerCommandInfo> m_timers;
  CUndoCommand m_undo;
  std::vector<StackEntry> m_stack;
  CCommandAccess m_probe;  // the key of shortcut lookups
};
