/*
 * Puts commands into Win32 menus, runs what is picked from a popup, and cleans up menus once they
 * are filled. The insertion paths give items the manager's window id, not the command id, and a
 * pick is translated back through the same manager. Placement works on item positions, with
 * separators as the borders of sections. Tidying comes after the commands are placed, since it
 * removes the separators that section placement counts.
 */
#include "bitmapqorl/commands/command_menu.h"

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/command_pictures.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/win32/menus.h"
#include "platform/win32/window_messages.h"

namespace {

// A state bit that greys a command's item as a disabled command's.
constexpr unsigned int kStateGreyed = 0x80;

// GetMenuItemID gives 0 for a separator but -1 for an item that opens a submenu, so submenus do
// not end a section.
bool IsSeparator(HMENU menu, int index) { return ::GetMenuItemID(menu, index) == 0; }

// The command's menu picture at the menu's icon size on its background;
// null when it has none.
CBitmap* MenuPicture(CCommandMenu* menu, CQorlCommand* command) {
  const void* picture =
      CCommandMgr::GetBitmap(command, menu->GetIconSize(), menu->GetBackgroundColor(), int(PICT_MENU_NORMAL));
  return const_cast<CBitmap*>(static_cast<const CBitmap*>(picture));
}

int Insert(CCommandMenu* menu, int index, unsigned int flags, unsigned int windowId, CQorlCommand* command, int name) {
  return menu->InsertMenuW(unsigned(index), flags | MF_BYPOSITION, windowId,
                           static_cast<const wchar_t*>(command->GetMenuName(name)), MenuPicture(menu, command));
}

// The index where a command placed relative to a reference item goes.
int PlaceByReference(CCommandMgr& manager, CCommandMenu* menu, unsigned int kind, int position, int& sub) {
  unsigned int reference = unsigned(position);
  // With PLACE_COMMAND the position is a command id and must be translated; otherwise it already
  // is the window id to look for. An unknown command gives 0, which skips the search and leaves
  // the index at -1.
  if (kind & PLACE_COMMAND) {
    CQorlCommand* other = manager.GetCommandById(unsigned(position), false);
    reference = other != nullptr ? manager.GetWindowsId(other) : 0;
  }
  unsigned int found = 0;
  int index = reference != 0 && menu->FindMenuOption(reference, found, 1) != nullptr ? int(found) : -1;
  HMENU h = menu->m_hMenu;
  const int count = ::GetMenuItemCount(h);
  // Stops on the separator above the reference, so the new item lands in front of that separator.
  // For A, separator, B with B as reference, the index goes from 2 to 1.
  if (kind & PLACE_BEFORE_SECTION) {
    while (index > 0 && !IsSeparator(h, index)) --index;
  } else if (kind & PLACE_END_OF_SECTION) {
    while (index < count && !IsSeparator(h, index)) ++index;
  } else if (kind & PLACE_AFTER) {
    // The high word of sub is a distance and its low byte is left for the caller's separator
    // choice. With the reference at 3 and sub 0x00020001, the index becomes 5 and sub becomes 1.
    if (kind & PLACE_OFFSET) {
      index += sub >> 16;
      sub &= 0xFF;
    } else {
      index += 1;
    }
  } else if (kind & PLACE_OFFSET) {
    index -= sub >> 16;
    sub &= 0xFF;
  }
  return index;
}

// The index of the end (or, with PLACE_SECTION_START, the start) of section
// g; missing separators are appended first.
int PlaceInSection(CCommandMenu* menu, unsigned int kind, int section) {
  HMENU h = menu->m_hMenu;
  const int count = ::GetMenuItemCount(h);
  int i = 0;
  // Section 0 has no separator in front of it, so its end is the first separator or the end of the
  // menu.
  if (section == 0) {
    while (i < count && !IsSeparator(h, i)) ++i;
    return i;
  }
  int separators = 0;
  for (; i < count; ++i)
    if (IsSeparator(h, i) && ++separators == section) break;
  if (separators == section) {
    if (kind & PLACE_SECTION_START) return i + 1;
    int j = i + 1;
    while (j < count && !IsSeparator(h, j)) ++j;
    return j;
  }
  // Section 3 in a menu with one separator appends two more. The new section is empty, so its
  // start and end are the same index and PLACE_SECTION_START makes no difference.
  for (int n = separators; n < section; ++n) ::AppendMenuW(h, MF_SEPARATOR, 0, nullptr);
  return ::GetMenuItemCount(h);
}

}  // namespace

IMPLEMENT_DYNCREATE(CCommandMenu, CCustomMenu)

CCommandMenu::CCommandMenu(CCommandMgr* manager, bool large) : m_manager(manager) { SetLargeMenu(large); }

CCommandMenu::~CCommandMenu() = default;

CCustomMenu* CCommandMenu::CreateMenuObject(CCustomMenu* parent) {
  // Creating through the runtime class gives submenus the same derived type as this menu. When
  // that yields nothing or another kind of object, a plain CCommandMenu takes its place.
  CObject* object = GetRuntimeClass()->CreateObject();
  auto* menu = dynamic_cast<CCommandMenu*>(object);
  if (menu == nullptr) {
    delete object;
    menu = new CCommandMenu(nullptr, true);
  }
  // A menu made through its runtime class does not know the manager, and without one InsertCommand
  // refuses every command.
  menu->SetCommandMgr(m_manager);
  if (parent != nullptr) menu->SetLargeMenu(parent->IsLargeMenu());
  return menu;
}

bool CCommandMenu::InsertCommand(unsigned int commandId, unsigned int position, bool onlyIfEnabled, void* data) {
  if (m_manager == nullptr || m_hMenu == nullptr) return false;
  CQorlCommand* command = m_manager->GetCommandById(commandId, true);
  if (command == nullptr || command->IsInactive()) return false;
  const unsigned int windowId = m_manager->GetWindowsId(command);
  if (windowId == 0) return false;
  unsigned int flags = MF_STRING;
  // Either a missing CS_ENABLED or the grey bit greys the item; with onlyIfEnabled it is left out
  // instead.
  if (!command->GetState(CS_ENABLED) || (command->GetStateBits() & kStateGreyed) != 0) {
    if (onlyIfEnabled) return false;
    flags |= MF_GRAYED;
  }
  if (command->GetState(CS_CHECKED)) flags |= MF_CHECKED;
  if (position == 0xFFFFFFFFu) position = unsigned(GetMenuItemCount());
  // Kept by command id, not window id, because TrackPopupMenu looks it up that way when the item
  // is picked.
  if (data != nullptr) m_data.Insert(commandId, data);
  return Insert(this, int(position), flags, windowId, command, 1) == 1;
}

int CCommandMenu::SortInsertMenuUsingCommandBitmap(unsigned int flags, unsigned long long itemId, const wchar_t* text,
                                                   CQorlCommand* command) {
  InsertMenuW(GetSortPosition(text), flags | MF_BYPOSITION, UINT_PTR(itemId), text, MenuPicture(this, command));
  return 0;
}

void* CCommandMenu::GetCommandData(unsigned int commandId) const {
  void* data = nullptr;
  return m_data.Find(commandId, data) ? data : nullptr;
}

unsigned CCommandMenu::TrackPopupMenu(CPoint point, CWnd* window, unsigned flags, int extra) {
  // The pick is always requested as a return value, so Windows sends no WM_COMMAND itself and the
  // code below decides who gets it.
  const unsigned picked = CCustomMenu::TrackPopupMenu(point, window, flags | TPM_RETURNCMD, extra);
  CQorlCommand* command = m_manager != nullptr && picked != 0 ? m_manager->GetWindowsCommand(picked, false) : nullptr;
  // Set before returning, so a caller using TPM_RETURNCMD can tell whether the number it gets is a
  // command id or a plain item id.
  m_lastPickWasCommand = command != nullptr;
  if (flags & TPM_RETURNCMD) return command != nullptr ? command->GetID() : picked;
  if (command != nullptr) {
    if (CCommandFrameWnd* frame = m_manager->GetCommandWnd())
      frame->RunCommand(command, RUN_STACKED, GetCommandData(command->GetID()));
  } else if (window != nullptr && window->GetSafeHwnd() != nullptr) {
    ::SendMessageW(window->m_hWnd, WM_COMMAND, WPARAM(picked & 0xFFFF), LPARAM(window->m_hWnd));
  }
  return picked;
}

int AddCommandToMenu(CCommandMgr& manager, CQorlCommand* command, CCommandMenu* menu) {
  if (command == nullptr || menu == nullptr || menu->m_hMenu == nullptr) return 0;
  if (command->IsHidden() || !command->IsInMenu()) return 0;
  int position = 0;
  int sub = 0;
  const unsigned int kind = command->GetMenuPosition(position, sub);
  const unsigned int windowId = manager.GetWindowsId(command);
  int index = 0;
  // The first matching kind wins: a reference item, then a section, then a fixed index, and
  // otherwise the end of the menu.
  if (kind & (PLACE_COMMAND | PLACE_ITEM)) {
    index = PlaceByReference(manager, menu, kind, position, sub);
  } else if (kind & PLACE_SECTION) {
    index = PlaceInSection(menu, kind, position & 0xFF);
  } else if (kind & PLACE_INDEX) {
    // The index is in the high word: 0x00030000 means index 3.
    index = position >> 16;
  } else {
    index = menu->GetMenuItemCount();
  }
  Insert(menu, index, MF_STRING, windowId, command, 1);
  if (sub != 0) {
    // The item is looked up again, as the computed index may be -1 or past the end. With the
    // command at 4, a positive sub puts the separator at 5; a negative one puts it at 4 and moves
    // the command to 5.
    const int at = GetMenuPositionFromID(menu, windowId);
    ::InsertMenuW(menu->m_hMenu, unsigned(sub > 0 ? at + 1 : at), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }
  return 1;
}

void TidyCommandMenu(HMENU menu) {
  if (menu == nullptr) return;
  // Runs backwards so that removing an entry does not shift those still to be visited. Submenus
  // are tidied first, so one left empty by that goes too, while one that was empty from the start
  // stays.
  for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
    HMENU sub = ::GetSubMenu(menu, i);
    if (sub == nullptr) continue;
    const int before = ::GetMenuItemCount(sub);
    TidyCommandMenu(sub);
    // Taken out of its menu, not destroyed: the menu objects keep theirs.
    if (before > 0 && ::GetMenuItemCount(sub) == 0) ::RemoveMenu(menu, UINT(i), MF_BYPOSITION);
  }
  bool afterSeparator = true;  // the menu's start counts as one
  for (int i = 0; i < ::GetMenuItemCount(menu);) {
    const bool separator = IsSeparator(menu, i) && ::GetSubMenu(menu, i) == nullptr;
    if (separator && afterSeparator) {
      ::DeleteMenu(menu, UINT(i), MF_BYPOSITION);
      // The index stays, because the next item has moved into this place. Separator, A, separator,
      // separator, B becomes A, separator, B.
      continue;
    }
    afterSeparator = separator;
    ++i;
  }
  // The loop leaves no two separators in a row, so at most one can remain at the end.
  const int count = ::GetMenuItemCount(menu);
  if (count > 0 && IsSeparator(menu, count - 1) && ::GetSubMenu(menu, count - 1) == nullptr)
    ::DeleteMenu(menu, UINT(count - 1), MF_BYPOSITION);
}

int AddCommandToMenu(CCommandMenu* menu, CCommandMgr* manager, unsigned int commandId, unsigned int position,
                     unsigned int flags) {
  if (manager == nullptr || menu == nullptr) return int(position);
  CQorlCommand* command = manager->GetCommandById(commandId, false);
  if (command == nullptr) return int(position);
  // The state is refreshed first, so the check mark shows the command as it is now.
  manager->UpdateState(command);
  if (command->GetState(CS_CHECKED)) flags |= MF_CHECKED;
  menu->InsertMenuW(position, flags, manager->GetWindowsId(command), static_cast<const wchar_t*>(command->GetMenuName(0)),
                    MenuPicture(menu, command));
  // The next free position, so calls can be chained: after an insertion at 3 it is 4. An unknown
  // command gives the position back unchanged and leaves no gap.
  return int(position) + 1;
}
