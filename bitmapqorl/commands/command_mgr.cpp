/*
 * Keeps the commands of a frame: it indexes them by id, name, window id and shortcut, and runs
 * them on a stack whose top entry is the current command. AddCommand registers first; InitCommands
 * then hands out window ids and fills menus and toolbars, which need those ids, and RemoveCommands
 * undoes both. OpenCommand pushes an entry and RunCommand applies it or shows its dialog, while
 * PopCommand takes it off and returns the focus to the one below. Mouse, key, timer and popup
 * events are passed to commands from here. Window ids and popup ids are drawn from one
 * process-wide table.
 */
#include "bitmapqorl/commands/command_mgr.h"

#include "bitmapqorl/commands/command_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/mfc/menu.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_timers.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

// The C library's case-insensitive wide comparison, as a sign.
int CompareNoCase(const String& a, const String& b) {
  const int r = wcscasecmp(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Cleaned names are compared, so whatever CleanText takes out of a name has no say in the sort
// order.
int CompareNames(const CQorlCommand* a, const CQorlCommand* b) {
  return CompareNoCase(CleanText(a->GetName()), CleanText(b->GetName()));
}

int CompareSigned(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The tick count is cut to 32 bits; OnTimer relies on unsigned subtraction, so a wrap of the count
// does no harm.
uint32_t TickNow() { return static_cast<uint32_t>(LayerTickCount()); }

}  // namespace

// Two accesses count as equal as soon as they share one key and modifier pair, not only when all
// pairs match. An access without keys equals nothing, itself included. This lets a probe with one
// pair find the entry that InitCommands stored for that pair.
bool CHashMethods<CCommandAccess>::CompareKeys(const CCommandAccess& a, const CCommandAccess& b) {
  for (int i = 0; i < a.GetKeyNbr(); ++i)
    for (int j = 0; j < b.GetKeyNbr(); ++j)
      if (a.GetKey(i) == b.GetKey(j) && a.GetModifier(i) == b.GetModifier(j)) return true;
  return false;
}

// --- process-wide registries ----------------------------------------------------

CHashMap<unsigned int, unsigned int, CXTString<wchar_t>> CCommandMgr::groupNames{23};
CHashMap<unsigned int, unsigned int, CXTString<wchar_t>> CCommandMgr::classNames{23};
// Ids in use, for window ids and popup ids alike and across all managers of the process. Because
// both kinds go through this table, an id cannot be handed out twice even if one range grows into
// the other.
CHashTable<unsigned int> CCommandMgr::hashCommandID{23};
// Where the next search for a window id starts. It is not itself known to be free: after an id is
// given out this holds that very id, and the search steps past it.
unsigned int CCommandMgr::lowestCommandID = 0x8000;
unsigned int CCommandMgr::lowestPopupID = 0xC000;
// Chooses between menu places (1) and toolbar places (any other value) in SortCommands. It is a
// static because a qsort callback gets no context argument, so it must be set before each sort and
// two sorts must not overlap.
int CCommandMgr::commandSortMode = 1;

void CCommandMgr::RegisterGroupName(unsigned int group, const CXTString<wchar_t>& name) {
  groupNames.Insert(group, CleanText(name));
}

void CCommandMgr::RegisterGroupName(unsigned int group, unsigned int stringId) {
  RegisterGroupName(group, LoadResourceString(stringId, nullptr));
}

void CCommandMgr::RegisterCategoryName(unsigned int category, const CXTString<wchar_t>& name) {
  classNames.Insert(category, CleanText(name));
}

void CCommandMgr::RegisterCategoryName(unsigned int category, unsigned int stringId) {
  RegisterCategoryName(category, LoadResourceString(stringId, nullptr));
}

// A group that was never registered gets the common fallback name, so such groups sort together in
// SortCommandsByGroup.
CXTString<wchar_t> CCommandMgr::GetGroupName(unsigned int group) {
  const String* name = groupNames.Find(group);
  return name != nullptr ? *name : LoadResourceString(IDS_COMMAND_OTHER_GROUP, L"Other");
}

CXTString<wchar_t> CCommandMgr::GetCategoryName(unsigned int category) {
  const String* name = classNames.Find(category);
  return name != nullptr ? *name : LoadResourceString(IDS_COMMAND_OTHER_CATEGORY, L"Other category");
}

// Takes the first id from start upwards that is not in the table and marks it used. With 0x8000
// and 0x8001 taken and start 0x8000, the result is 0x8002.
unsigned int CCommandMgr::GetGlobalCommandID(unsigned int start) {
  unsigned int id = start;
  while (hashCommandID.IsFound(id)) ++id;
  hashCommandID.Insert(id);
  return id;
}

// Lowers start to the released id so that gaps are filled again: with start at 0x8005, releasing
// 0x8002 makes 0x8002 the next id given. An id that is not in the table leaves start alone, so
// calling this for a foreign id is harmless.
void CCommandMgr::RemoveGlobalCommandID(unsigned int id, unsigned int& start) {
  if (hashCommandID.Remove(id) && id < start) start = id;
}

// The id is tied to the command until OnExitMenuPopup, which empties m_popupIds and gives the id
// back. A caller must not keep it beyond that.
unsigned int CCommandMgr::GetFreePopupCmdId(CQorlCommand* command) {
  lowestPopupID = GetGlobalCommandID(lowestPopupID);
  m_popupIds.Insert(lowestPopupID, command);
  return lowestPopupID;
}

// --- registration -----------------------------------------------------------------

CCommandMgr::CCommandMgr() {
  m_scriptModes.reserve(5);
  m_stack.reserve(5);
  command_pictures::LoadOnce();  // the first manager of the process brings the pictures of the last run
}

CCommandMgr::~CCommandMgr() = default;

// Must run before InitCommands, which works on the list built here. A command can veto its
// registration through OnAddingCommand, and when an id is already taken the first command keeps it
// and the later one is ignored without notice.
void CCommandMgr::AddCommand(CQorlCommand* command, HINSTANCE module) {
  if (command == nullptr) return;
  // Comes before the id check and before SetCommandMgr, so it also runs for commands that are then
  // turned away, and it cannot count on the manager being set by this call.
  command->OnInitAccess();
  if (command->OnAddingCommand() != CMD_OK) return;
  const unsigned int id = command->GetID();
  if (m_byId.IsFound(id)) return;
  command->SetCommandMgr(this);
  m_commands.push_back(command);
  command->InitCommand(m_frame, module);
  // The name is read after InitCommand, so a name that is set there is the one indexed. Forget
  // looks the entry up by the current name, so a name changed later would no longer lead to it.
  m_byName.Insert(command->GetName(), command);
  m_byId.Insert(id, command);
}

// Takes the command out of the name index, the id index and the list. Two commands may have the
// same name, so an index entry is removed only when it points to this very command; otherwise the
// other one would become unreachable.
void CCommandMgr::Forget(CQorlCommand* command) {
  CQorlCommand* named = nullptr;
  const String name = command->GetName();
  if (m_byName.Find(name, named) && named == command) m_byName.Remove(name);
  CQorlCommand* byId = nullptr;
  if (m_byId.Find(command->GetID(), byId) && byId == command) m_byId.Remove(command->GetID());
  m_commands.erase(std::remove(m_commands.begin(), m_commands.end(), command), m_commands.end());
}

// Sorts out which registered commands take part, gives those a window id and shortcuts, and then
// places them in menus and toolbars. Inactive commands stay registered and can still be found by
// id or name, but have no window id; removed ones are forgotten altogether.
void CCommandMgr::InitCommands(const CXTString<wchar_t>& folder, const CXTString<wchar_t>& fileName) {
  std::vector<CQorlCommand*> active;
  // A copy, because Forget erases from m_commands and would upset a loop running over that list
  // itself.
  const std::vector<CQorlCommand*> registered = m_commands;
  for (CQorlCommand* command : registered) {
    const int mode = m_frame != nullptr
                         ? m_frame->IsActiveCommand(command, command->GetInstance(), command->GetGroup())
                         : COMMAND_ACTIVE;
    if (mode == COMMAND_INACTIVE) {
      command->SetState(CS_INACTIVE, 1);
    } else if (mode == COMMAND_REMOVED) {
      Forget(command);
    } else {
      active.push_back(command);
    }
  }
  for (CQorlCommand* command : active) {
    // Storing the result back makes the next search start here rather than at the bottom of the
    // range. Ids therefore follow the order of registration, not the sort order used for the
    // menus.
    lowestCommandID = GetGlobalCommandID(lowestCommandID);
    m_byWindowId.Insert(lowestCommandID, command);
    m_windowIdOf.Insert(command, lowestCommandID);
    const CCommandAccess& access = command->GetAccess();
    for (int i = 0; i < access.GetKeyNbr(); ++i) {
      // A stored shortcut carries KEY_VIRTUAL, so the pair is kept as is.
      CCommandAccess pair;
      // Each pair gets an entry of its own, so a command with three shortcuts is stored three
      // times and a lookup with any one of them succeeds.
      pair.AddKeyAccess(access.GetKey(i), access.GetModifier(i) | KEY_VIRTUAL);
      m_shortcuts.Insert(pair, ShortcutTarget{command, command->GetID()});
    }
  }
  // Sets the mode that SortCommands reads and sorts a fresh copy, so the menu order does not
  // influence the toolbar order. With fewer than two commands there is nothing to sort, and qsort
  // is not called with the data of an empty vector.
  const auto sorted = [&](int mode) {
    commandSortMode = mode;
    std::vector<CQorlCommand*> order = active;
    if (order.size() > 1) std::qsort(order.data(), order.size(), sizeof(CQorlCommand*), SortCommands);
    return order;
  };
  if (m_frame != nullptr) {
    // Window ids must exist by now, since a menu item is inserted under the window id of its
    // command. Tidying waits until all are placed, because a sub-menu can look empty halfway
    // through.
    for (CQorlCommand* command : sorted(1)) m_frame->AddCommandToMenu(command);
    if (CCommandMenu* menu = m_frame->GetMenu()) TidyCommandMenu(menu->m_hMenu);
    for (CQorlCommand* command : sorted(2)) m_frame->AddCommandToToolbar(command);
    for (CCustomToolbar* toolbar : m_frame->CollectToolbars()) TidyCommandToolbar(*toolbar);
  }
  // Folder and file are stored before LoadParameters, which takes no arguments of its own.
  m_parameterFolder = folder;
  m_parameterFile = fileName;
  LoadParameters();
}

// The counterpart of InitCommands. Timers go first so that none fires into a closing command, and
// parameters are saved while the commands are still registered. Commands on the stack are closed
// from the top down without being asked, so none can refuse.
void CCommandMgr::RemoveCommands() {
  RemoveAllTimers(nullptr);
  SaveParameters();
  while (!m_stack.empty()) {
    CQorlCommand* closing = m_stack.back().command;
    closing->LooseFocus(1, nullptr);
    closing->CloseCommand();
    m_stack.pop_back();
    if (!m_stack.empty()) m_stack.back().command->GetFocus(0, closing, CMD_CANCELLED);
  }
  // Each window id goes back, and the menus forget the command's picture
  // (compacting the image lists after the last).
  unsigned int pos = m_byWindowId.GetFirst();
  while (pos != kHashEndPosition) {
    unsigned int id = 0;
    CQorlCommand* command = nullptr;
    m_byWindowId.GetNext(pos, id, command);
    RemoveGlobalCommandID(id, lowestCommandID);
    // GetNext has already moved pos on, so the comparison is true for the last entry alone.
    CCustomMenu::RemoveItemBitmap(id, pos == kHashEndPosition);
  }
  // The manager only drops its pointers; the command objects are not deleted here.
  m_commands.clear();
  m_byName.Free();
  m_byId.Free();
  m_byWindowId.Free();
  m_windowIdOf.Free();
  // The saved marks point to actions held by the undo list, so they are reset before Clear to
  // leave no dangling pointers.
  m_savedUndo = m_savedRedo = nullptr;
  m_undo.Clear();
}

// A negative index throws, while one past the end gives null, so a caller can count upwards until
// null comes back.
CQorlCommand* CCommandMgr::GetCommand(int index) const {
  if (index < 0) XThrowException<CXInvalidArgException>();
  return static_cast<size_t>(index) < m_commands.size() ? m_commands[static_cast<size_t>(index)] : nullptr;
}

CQorlCommand* CCommandMgr::GetCommandById(unsigned int id, bool update) {
  if (id == 0) return nullptr;
  CQorlCommand* command = nullptr;
  if (!m_byId.Find(id, command) || command == nullptr) return nullptr;
  if (update) UpdateState(command);
  return command;
}

CQorlCommand* CCommandMgr::GetCommandByName(const CXTString<wchar_t>& name, bool update) {
  CQorlCommand* command = nullptr;
  if (!m_byName.Find(name, command) || command == nullptr) return nullptr;
  if (update) UpdateState(command);
  return command;
}

CQorlCommand* CCommandMgr::GetWindowsCommand(unsigned int windowId, bool update) {
  CQorlCommand* command = nullptr;
  if (!m_byWindowId.Find(windowId, command) || command == nullptr) return nullptr;
  if (update) UpdateState(command);
  return command;
}

// 0 stands for no window id: the command is null, inactive, removed, or InitCommands has not yet
// run.
unsigned int CCommandMgr::GetWindowsId(CQorlCommand* command) const {
  unsigned int id = 0;
  if (command == nullptr || !m_windowIdOf.Find(command, id)) return 0;
  return id;
}

// Looks for the exact shortcut first. If there is none and Shift is held, it tries again without
// Shift, and a hit then means the options of that command. If Ctrl+K belongs to a command that has
// options, Ctrl+Shift+K finds the same command with KEY_MODE_OPTIONS.
CQorlCommand* CCommandMgr::GetCommandByKey(unsigned int key, unsigned int modifiers, CommandKeyMode& mode,
                                           bool update) {
  mode = KEY_MODE_NORMAL;
  const auto lookUp = [this](unsigned int k, unsigned int m) -> CQorlCommand* {
    // One probe key serves every lookup, so that a lookup allocates nothing.
    m_probe.SetKeyAccess(k, m | KEY_VIRTUAL);
    const ShortcutTarget* target = m_shortcuts.Find(m_probe);
    return target != nullptr ? target->command : nullptr;
  };
  CQorlCommand* command = lookUp(key, modifiers);
  if (command == nullptr && (modifiers & KEY_SHIFT)) {
    command = lookUp(key, modifiers & ~KEY_SHIFT);
    // The manager's GetOptions gives 0 while nothing is on the stack, so the Shift variant finds
    // nothing until some command is open.
    if (command != nullptr && (GetOptions(command) & OPT_OPTIONS))
      mode = KEY_MODE_OPTIONS;
    else
      command = nullptr;
  }
  if (command != nullptr && update) UpdateState(command);
  return command;
}

// The level is a set of bits, each barring one command class. A class that is none of the three
// tested is allowed at any level.
bool CCommandMgr::ClassAllowed(const CQorlCommand* command) const {
  const unsigned int level = GetDisableCommandsLevel();
  if (level == 0) return true;
  const unsigned int commandClass = command->GetClass();
  if (commandClass == COMMAND_SIMPLE) return !(level & DISABLE_SIMPLE);
  if (commandClass == COMMAND_INTERACTIVE) return !(level & DISABLE_INTERACTIVE);
  if (commandClass == COMMAND_DIALOG) return !(level & DISABLE_DIALOG);
  return true;
}

bool CCommandMgr::IsEnabled(unsigned int id, bool update) {
  CQorlCommand* command = GetCommandById(id, update);
  return command != nullptr && IsEnabled(command);
}

// Judges the state as it was last updated; callers that need a fresh answer call UpdateState first
// or use the overload with an id and update set.
bool CCommandMgr::IsEnabled(CQorlCommand* command) const {
  return command != nullptr && ClassAllowed(command) && command->IsEnabled();
}

bool CCommandMgr::IsKeyShortcutEnabled(CQorlCommand* command) const {
  return command != nullptr && ClassAllowed(command) && command->IsKeyShortcutEnabled();
}

bool CCommandMgr::IsChecked(CQorlCommand* command) const { return command != nullptr && command->IsChecked(); }

void CCommandMgr::UpdateState(CQorlCommand* command) {
  if (command == nullptr) return;
  // The frame has the first say, and a result other than 0 means it has set the state itself. Only
  // on 0 does the command work out its own.
  if (m_frame == nullptr || m_frame->UpdateState(command) == 0) command->UpdateState();
}

bool CCommandMgr::GetCommandHelp(CQorlCommand* command, HelpInfo type, CXTString<wchar_t>& text) {
  if (command == nullptr || m_frame == nullptr) return false;
  return m_frame->GetCommandHelp(command, type, text);
}

// Returns an array made with new[] that the caller has to release with delete[]; with no commands
// it is null and count is 0. The registered order in m_commands is not touched.
CQorlCommand** CCommandMgr::GetSortedCommands(int& count) const {
  count = GetNumber();
  if (count == 0) return nullptr;
  CQorlCommand** sorted = new CQorlCommand*[m_commands.size()];
  std::copy(m_commands.begin(), m_commands.end(), sorted);
  std::qsort(sorted, m_commands.size(), sizeof(CQorlCommand*), SortCommandsByGroup);
  return sorted;
}

// A qsort callback, so it gets pointers to the array elements, which are themselves command
// pointers. The low four bits of a place tell its kind. Commands of the same kind are ordered by
// their position; between kinds, commands without a place come first, then sections, while index
// places follow the remaining kinds and command or item places come last.
int CCommandMgr::SortCommands(const void* a, const void* b) {
  const CQorlCommand* ca = *static_cast<CQorlCommand* const*>(a);
  const CQorlCommand* cb = *static_cast<CQorlCommand* const*>(b);
  int pa = 0, sa = 0, pb = 0, sb = 0;
  const unsigned int ka = commandSortMode == 1 ? ca->GetMenuPosition(pa, sa) : ca->GetToolbarPosition(pa, sa);
  const unsigned int kb = commandSortMode == 1 ? cb->GetMenuPosition(pb, sb) : cb->GetToolbarPosition(pb, sb);
  // Positions carry the order in their high 16 bits, and equal ones fall back to the name.
  const auto byHigh = [&](int x, int y) {
    const int r = CompareSigned(x >> 16, y >> 16);
    return r != 0 ? r : CompareNames(ca, cb);
  };
  if ((ka & 0xF) == (kb & 0xF)) {
    if ((ka & PLACE_SECTION) && (kb & PLACE_SECTION)) {
      // The low byte is the section and the high word the order within it. 0x00020001 and
      // 0x00010001 are both in section 1, and the second comes first as 1 is below 2; 0x00000002
      // follows both.
      if ((pa & 0xFF) == (pb & 0xFF)) return byHigh(pa, pb);
      return (pa & 0xFF) < (pb & 0xFF) ? -1 : 1;
    }
    if ((ka & PLACE_INDEX) && (kb & PLACE_INDEX)) return byHigh(pa, pb);
    const bool aOffset = (ka & PLACE_OFFSET) != 0, bOffset = (kb & PLACE_OFFSET) != 0;
    if ((ka & (PLACE_COMMAND | PLACE_ITEM)) == 0 || (!aOffset && !bOffset)) return CompareNames(ca, cb);
    if (aOffset && bOffset) return byHigh(sa, sb);
    // Of two commands of this kind, the one without an offset comes first.
    return aOffset ? 1 : -1;
  }
  if (ka == 0) return -1;
  if (kb == 0) return 1;
  if (ka & PLACE_SECTION) return -1;
  if ((kb & PLACE_SECTION) || (ka & (PLACE_COMMAND | PLACE_ITEM))) return 1;
  if (kb & (PLACE_COMMAND | PLACE_ITEM)) return -1;
  if (ka & PLACE_INDEX) return 1;
  if (kb & PLACE_INDEX) return -1;
  return CompareNames(ca, cb);
}

// Orders by group name, then category name, then command name. The names shown to the user decide,
// not the numbers, so the result depends on the language of the resources.
int CCommandMgr::SortCommandsByGroup(const void* a, const void* b) {
  const CQorlCommand* ca = *static_cast<CQorlCommand* const*>(a);
  const CQorlCommand* cb = *static_cast<CQorlCommand* const*>(b);
  const String ga = GetGroupName(ca->GetGroup()), gb = GetGroupName(cb->GetGroup());
  if (ga != static_cast<const wchar_t*>(gb)) return CompareNoCase(ga, gb);
  const String na = GetCategoryName(ca->GetCategory()), nb = GetCategoryName(cb->GetCategory());
  if (na != static_cast<const wchar_t*>(nb)) return CompareNoCase(na, nb);
  return CompareNames(ca, cb);
}

// --- running commands ---------------------------------------------------------------

CQorlCommand* CCommandMgr::GetCurrentCommand() const { return m_stack.empty() ? nullptr : m_stack.back().command; }

// The command the user is really working with: a volatile one on top is looked through to the
// entry beneath it. Null when the volatile one stands alone.
CQorlCommand* CCommandMgr::GetCurrentTool() const {
  if (m_stack.empty()) return nullptr;
  if (m_stack.back().flags & RUN_VOLATILE) return m_stack.size() > 1 ? m_stack[m_stack.size() - 2].command : nullptr;
  return m_stack.back().command;
}

// From 0 upwards the index counts from the bottom. Negative values count down from the top without
// including it: with three entries, -1 gives entry 1, -2 gives entry 0, and -3 gives null.
CQorlCommand* CCommandMgr::GetStackedCommand(int index) const {
  const int n = GetStackedCommandNbr();
  if (n == 0) return nullptr;
  const int at = index >= 0 ? index : n - 1 + index;
  return at >= 0 && at < n ? m_stack[static_cast<size_t>(at)].command : nullptr;
}

bool CCommandMgr::IsCurrentCommandVolatile() const { return !m_stack.empty() && (m_stack.back().flags & RUN_VOLATILE); }

bool CCommandMgr::IsInModalState() const {
  const CQorlCommand* current = GetCurrentCommand();
  return current != nullptr && current->GetState(CS_MODAL);
}

// True as soon as one command on the stack is not passive, even if it lies below the top.
bool CCommandMgr::CommandsChangeDocument() const {
  return std::any_of(m_stack.begin(), m_stack.end(),
                     [](const StackEntry& e) { return !e.command->GetState(CS_PASSIVE); });
}

// Options as they apply at this moment, which can be fewer than the command declares. A command
// that is not on top keeps only the bits above the low 16. The one on top loses OPT_CANCEL when it
// is volatile or is the lone passive command at the bottom.
unsigned int CCommandMgr::GetOptions(const CQorlCommand* command) const {
  if (m_stack.empty() || command == nullptr) return 0;
  if (command != GetCurrentCommand()) return command->GetOptions() & ~0xFFFFu;
  unsigned int options = command->GetOptions();
  if ((m_stack.size() == 1 && command->GetState(CS_PASSIVE)) || (m_stack.back().flags & RUN_VOLATILE))
    options &= ~static_cast<unsigned int>(OPT_CANCEL);
  return options;
}

// Script modes nest: a non-zero mode is pushed and 0 takes the latest one off. Each mode set needs
// its own 0, and a surplus 0 does nothing.
void CCommandMgr::SetScriptMode(CommandScriptMode mode) {
  if (mode != 0)
    m_scriptModes.push_back(mode);
  else if (!m_scriptModes.empty())
    m_scriptModes.pop_back();
}

// Opening by id always adds RUN_STACKED, so the current command stays open underneath. The
// overload taking a pointer leaves that choice to its caller.
CommandResult CCommandMgr::OpenCommand(unsigned int id, unsigned int flags, void* data) {
  CQorlCommand* command = GetCommandById(id);
  if (command == nullptr) return CMD_UNKNOWN_ID;
  return OpenCommand(command, flags | RUN_STACKED, data);
}

CommandResult CCommandMgr::StackCommand(unsigned int id, unsigned int flags, void* data) {
  return OpenCommand(id, flags, data);
}

CommandResult CCommandMgr::StackCommand(CQorlCommand* command, unsigned int flags, void* data) {
  return OpenCommand(command, flags | RUN_STACKED, data);
}

// Makes room on the stack, opens the command, gives it the focus and runs it. With one passive
// command A at the bottom, opening an active B gives A, B; opening another active C normally
// closes B and gives A, C. If a command that must go answers CMD_STAY, the new one is not opened.
CommandResult CCommandMgr::OpenCommand(CQorlCommand* command, unsigned int flags, void* data) {
  if (command == nullptr) return CMD_NO_COMMAND;
  const StackEntry* top = m_stack.empty() ? nullptr : &m_stack.back();
  if (top != nullptr && (top->flags & RUN_VOLATILE)) {
    if ((flags & RUN_VOLATILE) && top->command == command) return CMD_OK;
    if (PopCommand(VALIDATE_ASK) == CMD_STAY) return CMD_STAY;
    // The pop may have emptied or changed the stack, so the pointer to its top entry is fetched
    // again.
    top = m_stack.empty() ? nullptr : &m_stack.back();
  }
  // Opening the command that is already current is a success with nothing done, unless RUN_REOPEN
  // or RUN_VOLATILE asks for a new run.
  if (!(flags & (RUN_VOLATILE | RUN_REOPEN)) && top != nullptr && top->command == command) return CMD_OK;
  if (!(flags & (RUN_VOLATILE | RUN_STACKED))) {
    // A lone passive command serves as the base of the stack and stays there when an active
    // command opens above it.
    const bool overPassive =
        m_stack.size() == 1 && top->command->GetState(CS_PASSIVE) && !command->GetState(CS_PASSIVE);
    if (!overPassive && (top == nullptr || !top->command->GetState(CS_STAYS_UNDER))) {
      if (command->GetState(CS_CANCELS_CURRENT)) {
        // Such a command cancels the current one outright, whereas the branch below asks it. A
        // passive command that is not interactive reaches neither and simply opens on top.
        if (PopCommand(VALIDATE_CANCEL) == CMD_STAY) return CMD_STAY;
      } else if (command->GetClass() == COMMAND_INTERACTIVE || !command->GetState(CS_PASSIVE)) {
        if (CloseCurrentCommand(VALIDATE_ASK) == CMD_STAY) return CMD_STAY;
      }
    }
  }
  // The command may refuse here, before it is on the stack, so there is nothing to take back for
  // it. Commands closed above stay closed.
  const CommandResult opened = command->OpenCommand(flags, data);
  if (opened != CMD_OK) return opened;
  // The old top hears of the loss before the push, and the new command is pushed before GetFocus,
  // so that it already is the current command when that runs.
  if (!m_stack.empty()) m_stack.back().command->LooseFocus(0, command);
  m_stack.push_back(StackEntry{command, flags});
  command->GetFocus(1, command, CMD_OPENED);
  const CommandResult result = RunCommand(command, flags);
  // The run may have closed the command or opened another above it; only if it is still on top
  // does a failure close it here.
  if (result != CMD_OK && GetCurrentCommand() == command) CloseCurrentCommand(VALIDATE_CLOSE);
  return result;
}

// What running means depends on the class. A simple command is applied and closed at once; a
// dialog or interactive one is applied only with RUN_APPLY, and otherwise shows its dialog or
// stays open for input. Other classes just refresh the frame.
CommandResult CCommandMgr::RunCommand(CQorlCommand* command, unsigned int flags) {
  if (flags & RUN_NO_RUN) return CMD_OK;
  if (command == nullptr) return CMD_NO_COMMAND;
  const auto refresh = [this] {
    if (m_frame != nullptr) m_frame->DoCommandUpdate();
  };
  refresh();
  const bool wasApplying = IsFlagSet(MGR_APPLYING);
  // A stacked command can be run while another is being applied. With the flag left on,
  // CloseCurrentCommand would answer CMD_STAY, so it is cleared for the nested run and put back at
  // the end; a return in between would lose the old value.
  if (flags & RUN_STACKED) SetFlag(MGR_APPLYING, 0);
  const auto applyAndClose = [&] {
    const CommandResult applied = command->ApplyCommand();
    // ApplyCommand may have closed the command already, and then popping would take off the wrong
    // one. VALIDATE_CLOSE skips the question, so the command cannot refuse after being applied.
    if (GetCurrentCommand() == command) PopCommand(VALIDATE_CLOSE);
    refresh();
    return applied;
  };
  CommandResult result = CMD_OK;
  const unsigned int commandClass = command->GetClass();
  if (commandClass == COMMAND_DIALOG) {
    if (flags & RUN_APPLY) {
      result = applyAndClose();
    } else if (command->OpenDialog()) {
      refresh();
    } else {
      result = CMD_DIALOG_FAILED;
    }
  } else if (commandClass == COMMAND_INTERACTIVE) {
    if (flags & RUN_APPLY) {
      result = applyAndClose();
    } else {
      bool panelShown = true;
      command->GetCustomData().GetBool(COMMAND_PARAM_PANEL_SHOWN, panelShown, true);
      // An interactive command with options brings up its panel by itself if its stored setting
      // says the panel was shown; RUN_OPEN_DIALOG forces it. A command without a dialog passes
      // over this and counts as a success.
      if ((command->GetOptions() & OPT_OPTIONS) && panelShown) flags |= RUN_OPEN_DIALOG;
      if ((flags & RUN_OPEN_DIALOG) && command->HasDialog() && !command->OpenDialog())
        result = CMD_DIALOG_FAILED;
      else
        refresh();
    }
  } else if (commandClass == COMMAND_SIMPLE) {
    result = applyAndClose();
  } else {
    refresh();
  }
  if (flags & RUN_STACKED) SetFlag(MGR_APPLYING, wasApplying);
  return result;
}

// Closes the top command. With VALIDATE_CLOSE it is not asked and the result is CMD_CANCELLED;
// otherwise its own answer decides, and CMD_STAY leaves the stack as it is.
CommandResult CCommandMgr::PopCommand(CommandValidation validation) {
  if (m_stack.empty()) return CMD_OK;
  CQorlCommand* closing = m_stack.back().command;
  CommandResult result = CMD_CANCELLED;
  if (validation != VALIDATE_CLOSE) {
    result = closing->ValidateCommand(validation);
    if (result == CMD_STAY) return CMD_STAY;
  }
  closing->LooseFocus(1, nullptr);
  closing->CloseCommand();
  // The command may have been popped meanwhile (a dialog closing it).
  if (!m_stack.empty() && m_stack.back().command == closing) m_stack.pop_back();
  // The command that comes back on top learns which one closed and with what result.
  if (!m_stack.empty()) m_stack.back().command->GetFocus(0, closing, result);
  return result;
}

// Refuses while a command is being applied. A volatile command on top is closed without asking,
// and validation then goes to the one beneath, so two entries may leave the stack in one call.
CommandResult CCommandMgr::CloseCurrentCommand(CommandValidation validation) {
  if (IsFlagSet(MGR_APPLYING)) return CMD_STAY;
  CloseVolatileCommand();
  return m_stack.empty() ? CMD_OK : PopCommand(validation);
}

void CCommandMgr::CloseVolatileCommand() {
  if (IsCurrentCommandVolatile()) PopCommand(VALIDATE_CLOSE);
}

// Empties the stack from the top, or down to its bottom entry when keepBottom is not 0. It stops
// at the first command that wants to stay; those closed before it are not reopened.
CommandResult CCommandMgr::CloseCommands(CommandValidation validation, int keepBottom) {
  SetFlag(MGR_CLOSING, 1);
  CommandResult result = CMD_OK;
  // Tested anew on every pass, as closing one command may close or open others.
  while (!m_stack.empty() && (keepBottom == 0 || m_stack.size() > 1)) {
    if (IsFlagSet(MGR_APPLYING)) {
      result = CMD_STAY;
      // Leaves by break, not return, so that MGR_CLOSING is cleared below on every way out.
      break;
    }
    if (IsCurrentCommandVolatile()) {
      PopCommand(VALIDATE_CLOSE);
      continue;
    }
    if (PopCommand(validation) == CMD_STAY) {
      result = CMD_STAY;
      break;
    }
  }
  SetFlag(MGR_CLOSING, 0);
  return result;
}

// Only asks the current command and leaves it on the stack. The answer to VALIDATE_CLOSE matches
// the one PopCommand gives.
CommandResult CCommandMgr::ValidateCommand(CommandValidation validation) {
  if (validation == VALIDATE_CLOSE) return CMD_CANCELLED;
  CQorlCommand* current = GetCurrentCommand();
  return current != nullptr ? current->ValidateCommand(validation) : CMD_OK;
}

// --- undo ---------------------------------------------------------------------------

void CCommandMgr::AddUndoRedo(CUndoAction* undo, CUndoAction* redo) {
  // While scripting, or while the list is locked, nothing is recorded and
  // the actions handed over are released here.
  if (IsScripting() || !m_undo.CanStore()) {
    delete undo;
    delete redo;
    return;
  }
  m_undo.AddUndo(undo, redo);
  // The first change to an unmodified document also fixes the saved marks, by which GetUndo and
  // GetRedo can later tell that the user is back at the unmodified state.
  if (m_frame != nullptr && !m_frame->IsModified() && undo != nullptr && undo->IsDocumentModified()) {
    m_frame->SetModifiedFlag(true);
    m_undo.GetInitialDocumentUndoRedo(-1, m_savedUndo, m_savedRedo);
  }
}

// Arriving at the saved action means the document equals its saved state again, so the flag is
// cleared; any other action that changes the document sets it. Actions that do not change the
// document leave the flag alone.
void CCommandMgr::MarkModifiedFromUndo(CUndoAction* action, CUndoAction* saved) {
  if (m_frame != nullptr && action != nullptr && action->IsDocumentModified()) m_frame->SetModifiedFlag(action != saved);
}

// Step 0 only looks at the action and leaves the modified flag alone; any other step counts as a
// move through the list.
CUndoAction* CCommandMgr::GetUndo(int step) {
  CUndoAction* action = m_undo.GetUndo(step);
  if (step != 0) MarkModifiedFromUndo(action, m_savedUndo);
  return action;
}

CUndoAction* CCommandMgr::GetRedo(int step) {
  CUndoAction* action = m_undo.GetRedo(step);
  if (step != 0) MarkModifiedFromUndo(action, m_savedRedo);
  return action;
}

CXTString<wchar_t> CCommandMgr::GetUndoName() {
  const CUndoAction* action = m_undo.GetUndo(0);
  return action != nullptr ? action->GetName() : String();
}

CXTString<wchar_t> CCommandMgr::GetRedoName() {
  const CUndoAction* action = m_undo.GetRedo(0);
  return action != nullptr ? action->GetName() : String();
}

// Moves the saved marks to the present place in the undo list. The list itself is kept, so the
// user can still undo past the save.
void CCommandMgr::OnDocumentSaved() { m_undo.GetInitialDocumentUndoRedo(0, m_savedUndo, m_savedRedo); }

void CCommandMgr::OnDocumentChanged() {
  m_savedUndo = m_savedRedo = nullptr;
  m_undo.Clear();
}

// --- events ---------------------------------------------------------------------------

CQorlCommand* CCommandMgr::UsableCommand() const {
  CQorlCommand* current = GetCurrentCommand();
  return current != nullptr && !current->GetState(CS_MODAL) ? current : nullptr;
}

bool CCommandMgr::ButtonDown(unsigned int bit, unsigned int keys, const CPoint& point,
                             int (CQorlCommand::*handler)(unsigned int, const CPoint&)) {
  CQorlCommand* command = UsableCommand();
  if (command == nullptr) return false;
  // The flags and the position are set before the handler, so the command already sees the button
  // as down. Each press starts out as a static click until OnMouseMove finds that the cursor has
  // gone too far.
  SetFlag(bit | MGR_STATIC_CLICK, 1);
  m_clickPos = point;
  return (command->*handler)(keys, point) != 0;
}

bool CCommandMgr::ButtonUp(unsigned int bit, unsigned int keys, const CPoint& point,
                           int (CQorlCommand::*handler)(unsigned int, const CPoint&)) {
  CQorlCommand* command = UsableCommand();
  if (command == nullptr) {
    // The flag is cleared even with no command to take the event, or the button would seem held
    // from then on.
    SetFlag(bit, 0);
    return false;
  }
  const int handled = (command->*handler)(keys, point);
  // Cleared only after the handler, which can thus still tell which button was being held.
  SetFlag(bit, 0);
  // The handler may have closed the command.
  if (GetCurrentCommand() == command) command->SetCursor(point);
  return handled != 0;
}

bool CCommandMgr::DoubleClick(unsigned int keys, const CPoint& point,
                              int (CQorlCommand::*handler)(unsigned int, const CPoint&)) {
  CQorlCommand* command = UsableCommand();
  if (command == nullptr) return false;
  // Windows sends the second press of a double click as a message of its own, in place of a
  // button-down. No button counts as held during the handler, so moves that follow are not taken
  // for a drag.
  SetFlag(MGR_LEFT_DOWN | MGR_RIGHT_DOWN | MGR_MIDDLE_DOWN, 0);
  return (command->*handler)(keys, point) != 0;
}

bool CCommandMgr::OnLButtonDown(unsigned int keys, const CPoint& point) {
  return ButtonDown(MGR_LEFT_DOWN, keys, point, &CQorlCommand::OnLButtonDown);
}
bool CCommandMgr::OnRButtonDown(unsigned int keys, const CPoint& point) {
  return ButtonDown(MGR_RIGHT_DOWN, keys, point, &CQorlCommand::OnRButtonDown);
}
bool CCommandMgr::OnMButtonDown(unsigned int keys, const CPoint& point) {
  return ButtonDown(MGR_MIDDLE_DOWN, keys, point, &CQorlCommand::OnMButtonDown);
}
bool CCommandMgr::OnLButtonUp(unsigned int keys, const CPoint& point) {
  return ButtonUp(MGR_LEFT_DOWN, keys, point, &CQorlCommand::OnLButtonUp);
}
bool CCommandMgr::OnRButtonUp(unsigned int keys, const CPoint& point) {
  return ButtonUp(MGR_RIGHT_DOWN, keys, point, &CQorlCommand::OnRButtonUp);
}
bool CCommandMgr::OnMButtonUp(unsigned int keys, const CPoint& point) {
  return ButtonUp(MGR_MIDDLE_DOWN, keys, point, &CQorlCommand::OnMButtonUp);
}
bool CCommandMgr::OnLButtonDblClk(unsigned int keys, const CPoint& point) {
  return DoubleClick(keys, point, &CQorlCommand::OnLButtonDblClk);
}
bool CCommandMgr::OnRButtonDblClk(unsigned int keys, const CPoint& point) {
  return DoubleClick(keys, point, &CQorlCommand::OnRButtonDblClk);
}
bool CCommandMgr::OnMButtonDblClk(unsigned int keys, const CPoint& point) {
  return DoubleClick(keys, point, &CQorlCommand::OnMButtonDblClk);
}

void CCommandMgr::OnMouseMove(unsigned int keys, const CPoint& point) {
  // A release outside the window may never arrive as a message. Each button believed down is
  // therefore checked against its real state, where the high bit 0x8000 means pressed.
  if (IsClick()) {
    const struct {
      unsigned int bit;
      int vk;
    } buttons[] = {{MGR_LEFT_DOWN, VK_LBUTTON}, {MGR_RIGHT_DOWN, VK_RBUTTON}, {MGR_MIDDLE_DOWN, VK_MBUTTON}};
    for (const auto& b : buttons)
      if (IsFlagSet(b.bit) && !(::GetAsyncKeyState(b.vk) & 0x8000)) SetFlag(b.bit, 0);
  }
  if (CQorlCommand* command = UsableCommand()) {
    float distance = 0;
    // Beyond 5 pixels the click becomes a drag, and moving back does not undo that. An offset of 3
    // and 4 gives exactly 5.0 and is still static.
    if (IsClick() && GetClickDistance(distance) && distance > 5.0f) SetFlag(MGR_STATIC_CLICK, 0);
    command->OnMouseMove(keys, point);
  }
  // Set last, so that during the handler it still holds the position of the move before.
  m_prevMousePos = point;
}

bool CCommandMgr::OnMouseWheel(unsigned int keys, short delta, CPoint point) {
  CQorlCommand* command = UsableCommand();
  return command != nullptr && command->OnMouseWheel(keys, delta, point) != 0;
}

// With no command the activation is allowed. A modal command is asked too, unlike for the other
// mouse events.
bool CCommandMgr::OnMouseActivate(int hitCode) {
  CQorlCommand* current = GetCurrentCommand();
  return current == nullptr || current->OnMouseActivate(hitCode);
}

bool CCommandMgr::SetCursor(const CPoint& point) {
  CQorlCommand* command = UsableCommand();
  return command != nullptr && command->SetCursor(point) != 0;
}

// A volatile command gets the key first, and if it is modal or does not use it, the tool beneath
// gets its turn. Otherwise the current command is the only one asked.
bool CCommandMgr::OnKey(unsigned char key) {
  CQorlCommand* command = GetCurrentCommand();
  if (command != nullptr && IsCurrentCommandVolatile()) {
    if (!command->GetState(CS_MODAL) && command->OnKey(key) != 0) return true;
    // Read from the stack again, because the key may have closed the volatile command.
    command = GetCurrentTool();
  }
  if (command == nullptr || command->GetState(CS_MODAL)) return false;
  return command->OnKey(key) != 0;
}

void CCommandMgr::OnDraw(CDC* dc) {
  // Drawn from the bottom of the stack up, so the current command paints over the others.
  for (size_t i = 0; i < m_stack.size(); ++i) m_stack[i].command->OnDraw(dc);
}

void CCommandMgr::OnEraseBkgnd(CDC* dc) {
  for (size_t i = 0; i < m_stack.size(); ++i) m_stack[i].command->OnEraseBkgnd(dc);
}

// Gives the flag of the button when exactly one is down, and 0 for none or for several at once.
unsigned int CCommandMgr::IsSingleClick() const {
  const unsigned int down = m_flags & (MGR_LEFT_DOWN | MGR_RIGHT_DOWN | MGR_MIDDLE_DOWN);
  return down == MGR_LEFT_DOWN || down == MGR_RIGHT_DOWN || down == MGR_MIDDLE_DOWN ? down : 0;
}

// Measures from the last press to the cursor as it is now, not to the point of a message. On
// false, with no button down or no viewer, distance is 0.
bool CCommandMgr::GetClickDistance(float& distance) const {
  distance = 0;
  if (m_frame == nullptr || !IsClick()) return false;
  CWnd* viewer = m_frame->GetViewer();
  if (viewer == nullptr) return false;
  POINT cursor{0, 0};
  ::GetCursorPos(&cursor);
  viewer->ScreenToClient(&cursor);
  const float dx = static_cast<float>(cursor.x - m_clickPos.x);
  const float dy = static_cast<float>(cursor.y - m_clickPos.y);
  distance = std::sqrt(dx * dx + dy * dy);
  return true;
}

// --- timers ---------------------------------------------------------------------------

void CCommandMgr::AddTimer(CQorlCommand* command, unsigned int id, unsigned int periodMs, bool persistent) {
  if (command == nullptr) return;
  const auto same = [&](const TimerCommandInfo& t) { return t.command == command && t.id == id; };
  const auto it = std::find_if(m_timers.begin(), m_timers.end(), same);
  if (it != m_timers.end()) m_timers.erase(it);
  m_timers.push_back(TimerCommandInfo{command, id, periodMs, TickNow(), persistent});
  // Tells a running OnTimer that the vector has changed under its loop.
  SetFlag(MGR_TIMERS_CHANGED, 1);
  if (m_frame != nullptr) m_frame->EnableCommandTimer(true);
}

void CCommandMgr::RemoveTimer(CQorlCommand* command, unsigned int id) {
  const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                               [&](const TimerCommandInfo& t) { return t.command == command && t.id == id; });
  if (it == m_timers.end()) return;
  m_timers.erase(it);
  SetFlag(MGR_TIMERS_CHANGED, 1);
  if (m_timers.empty() && m_frame != nullptr) m_frame->EnableCommandTimer(false);
}

// With a command, its persistent timers survive; with null, every timer of every command goes,
// persistent or not.
void CCommandMgr::RemoveAllTimers(CQorlCommand* command) {
  if (command == nullptr) {
    m_timers.clear();
    if (m_frame != nullptr) m_frame->EnableCommandTimer(false);
    return;
  }
  SetFlag(MGR_TIMERS_CHANGED, 1);
  // Runs backwards, so that erasing an entry does not shift those still to be looked at.
  for (size_t i = m_timers.size(); i-- > 0;)
    if (m_timers[i].command == command && !m_timers[i].persistent) m_timers.erase(m_timers.begin() + long(i));
  if (m_timers.empty() && m_frame != nullptr) m_frame->EnableCommandTimer(false);
}

bool CCommandMgr::IsTimerEnabled(const CQorlCommand* command, unsigned int id) const {
  return std::any_of(m_timers.begin(), m_timers.end(),
                     [&](const TimerCommandInfo& t) { return t.command == command && t.id == id; });
}

// Calls each timer whose period has passed. One frame timer drives them all, so a period is a
// minimum: a command is called at the first tick after it has run out.
void CCommandMgr::OnTimer() {
  SetFlag(MGR_TIMERS_CHANGED, 0);
  uint32_t now = TickNow();
  for (size_t i = 0; i < m_timers.size();) {
    TimerCommandInfo& timer = m_timers[i];
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives
    // 0x20, or 32. The comparison is strict, so with a period of 100 the call comes at 101 or
    // later.
    if (now - timer.last > timer.period) {
      // Set before the call, since the handler may add or remove timers and leave this reference
      // invalid. It also keeps a rescan from calling the same timer straight away.
      timer.last = now;
      timer.command->OnTimer(timer.id);
    }
    if (IsFlagSet(MGR_TIMERS_CHANGED)) {
      // A call added or removed a timer: scan again from the first one.
      SetFlag(MGR_TIMERS_CHANGED, 0);
      now = TickNow();
      i = 0;
      continue;
    }
    ++i;
  }
}

// --- right-button menu ------------------------------------------------------------------

bool CCommandMgr::FillRightMenu(CMenu* menu) {
  CQorlCommand* command = GetCurrentCommand();
  if (menu == nullptr || command == nullptr || command->GetState(CS_NO_RIGHT_MENU) ||
      command->GetClass() != COMMAND_INTERACTIVE)
    return false;
  const unsigned int options = command->GetOptions();
  if (!(options & (OPT_VALIDATE | OPT_CANCEL | OPT_OPTIONS))) return false;
  const String quoted = String(L" \"") + command->GetName() + L"\"";
  const auto item = [&](unsigned int id, unsigned int label, unsigned int key) {
    // The text after the tab is shown by Windows in the shortcut column of the menu.
    const String text = LoadResourceString(label, nullptr) + quoted + L"\t" +
                        CleanEnhancedText(LoadResourceString(key, nullptr));
    menu->AppendMenu(MF_STRING, id, static_cast<const wchar_t*>(text));
  };
  // Sets these items apart from what the caller has already put in the menu.
  if (menu->GetMenuItemCount() > 0) menu->AppendMenu(MF_SEPARATOR);
  if (options & OPT_OPTIONS) {
    item(ID_COMMAND_RIGHT_OPTIONS, IDS_COMMAND_OPTIONS, IDS_COMMAND_KEY_OPTIONS);
    menu->AppendMenu(MF_SEPARATOR);
  }
  if (options & OPT_CANCEL) item(ID_COMMAND_RIGHT_CANCEL, IDS_COMMAND_CANCEL, IDS_COMMAND_KEY_ESC);
  if (options & OPT_VALIDATE) item(ID_COMMAND_RIGHT_VALIDATE, IDS_COMMAND_VALIDATE, IDS_COMMAND_KEY_RETURN);
  return true;
}

bool CCommandMgr::DoRightMenu(unsigned int id) {
  CQorlCommand* command = GetCurrentCommand();
  if (command == nullptr) return false;
  switch (id) {
    case ID_COMMAND_RIGHT_OPTIONS:
      // The item acts as if the o key had been pressed, so a command handles its options in OnKey
      // alone.
      command->OnKey('o');
      return true;
    case ID_COMMAND_RIGHT_CANCEL:
      command->UserValidateCommand(VALIDATE_CANCEL);
      return true;
    case ID_COMMAND_RIGHT_VALIDATE:
      command->UserValidateCommand(VALIDATE_APPLY);
      return true;
    default:
      return false;
  }
}

// --- popup items ------------------------------------------------------------------------

void CCommandMgr::AddPopupCmdID(CMenu* menu, CQorlCommand* command) {
  if (menu == nullptr) return;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (CMenu* sub = menu->GetSubMenu(i)) {
      AddPopupCmdID(sub, command);
      continue;
    }
    const UINT id = menu->GetMenuItemID(i);
    // GetMenuItemID gives 0 for a separator and -1 for an item that opens a sub-menu; neither can
    // be picked.
    if (id != 0 && id != static_cast<UINT>(-1)) m_popupIds.Insert(id, command);
  }
}

CQorlCommand* CCommandMgr::IsPopupCmd(unsigned int id) const {
  CQorlCommand* command = nullptr;
  return m_popupIds.Find(id, command) ? command : nullptr;
}

bool CCommandMgr::DoPopupCmd(unsigned int id) {
  CQorlCommand* command = IsPopupCmd(id);
  return command != nullptr && command->DoPopupCmd(id) != 0;
}

unsigned int CCommandMgr::GetPopupCmdState(unsigned int id) {
  CQorlCommand* command = IsPopupCmd(id);
  return command != nullptr ? command->GetPopupCmdState(id) : 0;
}

bool CCommandMgr::GetPopupCmdHelp(unsigned int id, HelpInfo type, CXTString<wchar_t>& text) {
  CQorlCommand* command = IsPopupCmd(id);
  return command != nullptr && command->GetPopupCmdHelp(id, type, text);
}

// Ends the life of the popup ids and the built menus. Until then the popup functions can look up a
// picked id; afterwards they find nothing.
void CCommandMgr::OnExitMenuPopup() {
  unsigned int pos = m_popupIds.GetFirst();
  while (pos != kHashEndPosition) {
    unsigned int id = 0;
    CQorlCommand* command = nullptr;
    m_popupIds.GetNext(pos, id, command);
    // A built menu may contain items of ordinary commands, whose window ids have to last until
    // RemoveCommands. Only the other ids are given back.
    if (!m_byWindowId.IsFound(id)) RemoveGlobalCommandID(id, lowestPopupID);
  }
  m_popupIds.Free();
  m_popupMenus.Free();
}

void CCommandMgr::OnInitMenuPopup(CMenu* menu) {
  if (menu == nullptr || menu->m_hMenu == nullptr) return;
  // A command may turn its item into a sub-menu: the count is read anew.
  for (int position = 0; position < menu->GetMenuItemCount(); ++position) {
    if (CMenu* sub = menu->GetSubMenu(position)) {
      // Only sub-menus that are custom menus are walked into; others are left as they are.
      if (dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(sub->m_hMenu)) != nullptr)
        OnInitMenuPopup(CMenu::FromHandlePermanent(sub->m_hMenu));
      continue;
    }
    CQorlCommand* command = GetWindowsCommand(menu->GetMenuItemID(position), false);
    // A command already in m_popupMenus has had its menu built since the last OnExitMenuPopup and
    // is not asked to build it twice.
    if (command == nullptr || !IsEnabled(command) || m_popupMenus.IsFound(command)) continue;
    UpdateState(command);
    auto* parent = dynamic_cast<CCustomMenu*>(menu);
    if (!command->GetState(CS_POPUP) || parent == nullptr) continue;
    CCustomMenu* built = command->OnPopupMenu(parent, unsigned(position));
    if (built == nullptr) continue;
    // Tidied before the items are counted and registered, so that sub-menus taken out leave no
    // trace in m_popupIds.
    TidyCommandMenu(built->m_hMenu);
    built->SetLargeMenu(parent->IsLargeMenu());
    // When the first item of the built menu opens a sub-menu, that sub-menu is what GetPopupMenu
    // hands out; otherwise it is the built menu itself.
    CMenu* remembered = built;
    if (built->GetMenuItemCount() > 0) {
      if (CMenu* first = built->GetSubMenu(0)) remembered = first;
    }
    m_popupMenus.Insert(command, remembered);
    AddPopupCmdID(built, command);
  }
}

CMenu* CCommandMgr::GetPopupMenu(CQorlCommand* command) const {
  CMenu* menu = nullptr;
  return m_popupMenus.Find(command, menu) ? menu : nullptr;
}

// Does nothing for a command without a window id, since the toolbar finds the button by that id.
void CCommandMgr::ShowToolbarMenu(CQorlCommand* command) {
  const unsigned int id = GetWindowsId(command);
  if (id == 0 || m_frame == nullptr) return;
  if (CCustomToolbar* toolbar = m_frame->GetCommandToolbar(command)) toolbar->OpenPopup(id, 1);
}
