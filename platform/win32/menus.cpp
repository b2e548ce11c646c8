// Menus and the pop-up menu loop.
#include "platform/win32/menus.h"


#include <algorithm>
#include <atomic>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

// One entry of a menu. The MF_ flags a caller passes are split between type, for what the item is,
// and state, for how it stands now. An item with a sub-menu is recognised by sub being non-null,
// and ItemFromFlags then leaves its id at 0.
struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  std::wstring text;
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

// Guards gMenus, gNextMenu and gSystemMenus. It is recursive because the public functions call one
// another while holding it: GetSystemMenu runs CreatePopupMenu and AppendMenuW, and AppendMenuW
// ends in InsertMenuW, which locks again.
std::recursive_mutex gMenuLock;
std::unordered_map<uintptr_t, std::unique_ptr<Menu>> gMenus;
// Handles are made-up numbers, not pointers. They go up by 0x10 for each menu, so the first is
// 0x21000000 and the second 0x21000010. A destroyed menu's number is not handed out again by the
// next creation, so a stale handle fails its lookup and does not name a newer menu.
uintptr_t gNextMenu = 0x21000000;
// System menus by window, filled on the first GetSystemMenu call for a window and emptied by a
// revert or by ForgetWindowMenus.
std::unordered_map<HWND, HMENU> gSystemMenus;
// The tracking state is per thread, so each thread can run its own menu loop, and EndMenu reaches
// just the loop of the thread that calls it.
thread_local bool tTracking = false;
thread_local bool tEndMenu = false;
thread_local bool tFromBar = false;  // the pop-up tracked hangs from a menu bar
thread_local int tBarMove = 0;       // the way Left or Right left it: to the bar's previous or next menu
thread_local int tBarJump = -1;      // the bar item the mouse moved onto while it was open
thread_local HWND tBarWindow = nullptr;  // a bar window of its own the pop-up hangs from
thread_local int tBarIndex = -1;         // and its item shown open
thread_local bool tBarMouse = false;     // that bar's pop-up was opened by the pointer
thread_local SubMenuOpenHook tSubMenuOpen;  // told of each sub-menu the tracked pop-up opens

// The item of a window's menu bar under a screen point, -1 for none, and the
// item shown open (both defined with the bar below).
int BarItemAt(HWND hwnd, POINT screen);
int BarHot(HWND hwnd);

// The caller must hold gMenuLock for as long as it uses the pointer, since another thread could
// otherwise destroy the menu. It yields null for a null or unknown handle and leaves the last
// error alone; MenuOrFail is the variant that sets it.
Menu* MenuOf(HMENU h) {
  const auto it = gMenus.find(uintptr_t(h));
  return it == gMenus.end() ? nullptr : it->second.get();
}

Menu* MenuOrFail(HMENU h) {
  Menu* m = MenuOf(h);
  if (m == nullptr) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

HMENU NewMenu(bool popup) {
  std::lock_guard guard(gMenuLock);
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  const uintptr_t h = gNextMenu;
  gNextMenu += 0x10;
  gMenus.emplace(h, std::move(m));
  return reinterpret_cast<HMENU>(h);
}

// The item an argument names: a position, or a command searched for in the
// menu and its sub-menus.
struct Found {
  // A null menu means nothing was found. Otherwise menu and handle name the menu that really holds
  // the item, which may be a sub-menu of the one searched, and index counts within that menu.
  Menu* menu = nullptr;
  HMENU handle = nullptr;
  size_t index = 0;
};

// Positions are looked up in the given menu alone, while commands are searched through the whole
// tree below it. Needs gMenuLock held, as the result carries a raw Menu pointer.
Found FindItem(HMENU h, UINT item, bool byPosition) {
  Menu* m = MenuOf(h);
  if (m == nullptr) return {};
  if (byPosition) return item < m->items.size() ? Found{m, h, item} : Found{};
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // The menu's own commands are tried before any sub-menu is entered, so a command here wins
    // over the same id deeper down. Separators are passed over, as their id is commonly 0 and
    // would answer a search for command 0.
    if (it.sub == nullptr && it.id == item && !(it.type & MFT_SEPARATOR)) return Found{m, h, i};
  }
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].sub != nullptr) {
      Found f = FindItem(m->items[i].sub, item, false);
      if (f.menu != nullptr) return f;
    }
  // A sub-menu may be named by its own handle as the command.
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].sub != nullptr && UINT(uintptr_t(m->items[i].sub)) == item) return Found{m, h, i};
  return {};
}

// Sorts the flags into type and state and reads text according to the type: a string for plain
// items, a bitmap handle for MF_BITMAP, and the owner's own value for MF_OWNERDRAW. For example
// MF_STRING | MF_DEFAULT with SC_CLOSE gives type 0, state MF_DEFAULT and id SC_CLOSE. Lookup
// flags such as MF_BYPOSITION are dropped by the masks.
MenuItem ItemFromFlags(UINT flags, UINT_PTR idOrSub, LPCWSTR text) {
  MenuItem it;
  it.type = flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP) {
    it.sub = reinterpret_cast<HMENU>(idOrSub);
  } else {
    it.id = UINT(idOrSub);
  }
  // For bitmap and owner-drawn items the pointer need not point to characters, so it must not be
  // copied as a string.
  if (!(it.type & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text != nullptr) it.text = text;
  if (it.type & MF_BITMAP) it.bitmap = reinterpret_cast<HBITMAP>(const_cast<wchar_t*>(text));
  if (it.type & MF_OWNERDRAW) it.data = ULONG_PTR(text);
  return it;
}

// Destroys a menu with its whole tree of sub-menus. The handles are gathered first because erasing
// the map entry frees the items that hold them. The entry is gone before the recursion starts, so
// a menu reached a second time is simply not found and the walk ends.
void DestroyMenuLocked(HMENU h) {
  Menu* m = MenuOf(h);
  if (m == nullptr) return;
  std::vector<HMENU> subs;
  for (const MenuItem& it : m->items)
    if (it.sub != nullptr) subs.push_back(it.sub);
  gMenus.erase(uintptr_t(h));
  for (HMENU s : subs) DestroyMenuLocked(s);
}

// Separators count as not enabled, which is what makes the keyboard and the mouse pass over them.
bool Enabled(const MenuItem& it) { return !(it.state & (MF_GRAYED | MF_DISABLED)) && !(it.type & MFT_SEPARATOR); }

// Finds the letter after the first single ampersand, in lower case, or 0 if there is none. A
// doubled ampersand is a literal one and is skipped as a pair: "Mi&nimize" gives n, and "A && &B"
// gives b. An ampersand at the very end marks nothing.
wchar_t Mnemonic(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == L'&') {
      if (text[i + 1] == L'&') {
        ++i;
        continue;
      }
      return wchar_t(std::towlower(wint_t(text[i + 1])));
    }
  return 0;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard guard(gMenuLock);
  if (MenuOrFail(menu) == nullptr) return FALSE;
  DestroyMenuLocked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard guard(gMenuLock);
  return MenuOf(menu) != nullptr;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCWSTR text) {
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOrFail(menu);
  if (m == nullptr) return FALSE;
  // A sub-menu must already exist when it is attached, so callers build the inner menu first.
  if ((flags & MF_POPUP) && MenuOf(reinterpret_cast<HMENU>(idOrSub)) == nullptr)
    return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  // Appending is the default: position 0xFFFFFFFF, a position past the end and a command that is
  // not found all leave the insertion point at the end of the given menu.
  size_t at = m->items.size();
  Menu* target = m;
  if (flags & MF_BYPOSITION) {
    if (position != 0xFFFFFFFF && position < m->items.size()) at = position;
  } else {
    Found f = FindItem(menu, position, false);
    // By command, the new item goes in front of the one found, and into the sub-menu that holds it
    // when the search went deeper.
    if (f.menu != nullptr) target = f.menu, at = f.index;
  }
  target->items.insert(target->items.begin() + long(at), ItemFromFlags(flags, idOrSub, text));
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSub, LPCWSTR text) {
  return InsertMenuW(menu, 0xFFFFFFFF, (flags & ~MF_BYCOMMAND) | MF_BYPOSITION, idOrSub, text);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCWSTR text) {
  std::lock_guard guard(gMenuLock);
  // The replacement is built from nothing, so the old item's state, data and bitmap do not carry
  // over. A sub-menu the old item had is only detached; its handle stays valid.
  Found f = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
  if (f.menu == nullptr) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  f.menu->items[f.index] = ItemFromFlags(flags, idOrSub, text);
  return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOW)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // A blank item is appended first, which also checks the menu handle and sets the error, then
  // moved to its place, and SetMenuItemInfoW fills it in. The fields are thus interpreted in one
  // function for both inserting and changing.
  if (!AppendMenuW(menu, MF_STRING, 0, L"")) return FALSE;
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOf(menu);
  MenuItem it = m->items.back();
  // The blank must be out of the list before the search below, or its id of 0 could be found as
  // the item to insert before.
  m->items.pop_back();
  size_t at = m->items.size();
  if (byPosition) {
    if (item < m->items.size()) at = item;
  } else {
    Found f = FindItem(menu, item, false);
    // A match inside a sub-menu does not count here, because its index would mean nothing in this
    // menu; the item then stays at the end.
    if (f.menu == m) at = f.index;
  }
  m->items.insert(m->items.begin() + long(at), it);
  // By position, since the blank's id is still 0 and could not single it out.
  return SetMenuItemInfoW(menu, UINT(at), TRUE, info);
}

// Only the fields named in fMask are changed; the others keep their values.
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOW)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(gMenuLock);
  Found f = FindItem(menu, item, byPosition != FALSE);
  if (f.menu == nullptr) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  MenuItem& it = f.menu->items[f.index];
  // The type goes first because the text test below reads the new type: turning an item into a
  // separator in the same call makes its dwTypeData ignored.
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = info->fType;
  if ((info->fMask & (MIIM_TYPE | MIIM_STRING)) && info->dwTypeData != nullptr && !(it.type & (MFT_SEPARATOR | MFT_BITMAP)))
    it.text = info->dwTypeData;
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) {
    if (info->hSubMenu != nullptr && MenuOf(info->hSubMenu) == nullptr)
      return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
    it.sub = info->hSubMenu;
  }
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  if (info->fMask & MIIM_BITMAP) it.bitmap = info->hbmpItem;
  return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOW)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(gMenuLock);
  Found f = FindItem(menu, item, byPosition != FALSE);
  if (f.menu == nullptr) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  const MenuItem& it = f.menu->items[f.index];
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
  if (info->fMask & MIIM_STATE) info->fState = it.state;
  if (info->fMask & MIIM_ID) info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
  if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
    if (info->dwTypeData != nullptr && info->cch > 0) {
      // Room is kept for the terminating zero. With the text "&Save" and cch 4, three characters
      // "&Sa" are copied and a zero is put at index 3.
      const size_t n = std::min(it.text.size(), size_t(info->cch - 1));
      it.text.copy(info->dwTypeData, n);
      info->dwTypeData[n] = 0;
    }
    // Reports the full length without the terminator, 5 in that case, however much was copied. A
    // caller can pass a null dwTypeData to learn the size, then call again with a buffer of cch +
    // 1.
    info->cch = UINT(it.text.size());
  }
  return TRUE;
}

namespace {

BOOL TakeItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
  std::lock_guard guard(gMenuLock);
  Found f = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
  if (f.menu == nullptr) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  // Read before the erase, which frees the item. With destroySub false the sub-menu lives on under
  // its handle and belongs to whoever removed it; with true its whole tree goes too.
  HMENU sub = f.menu->items[f.index].sub;
  f.menu->items.erase(f.menu->items.begin() + long(f.index));
  if (destroySub && sub != nullptr) DestroyMenuLocked(sub);
  return TRUE;
}

}  // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeItem(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeItem(menu, position, flags, true); }

int GetMenuItemCount(HMENU menu) {
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOrFail(menu);
  return m == nullptr ? -1 : int(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOf(menu);
  if (m == nullptr || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
  const MenuItem& it = m->items[size_t(position)];
  // An item that opens a sub-menu has no command, so it answers -1, the same as a position out of
  // range.
  return it.sub != nullptr ? UINT(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOf(menu);
  if (m == nullptr || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  return m->items[size_t(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  std::lock_guard guard(gMenuLock);
  Found f = FindItem(menu, id, (flags & MF_BYPOSITION) != 0);
  if (f.menu == nullptr) return UINT(-1);
  const MenuItem& it = f.menu->items[f.index];
  UINT state = it.state | it.type;
  if (it.sub != nullptr) {
    Menu* sub = MenuOf(it.sub);
    // For a sub-menu the item count goes into the second byte, capped at 255 so that it cannot
    // spill further. A sub-menu of three items adds MF_POPUP, 0x10, and 3 << 8, giving 0x310 with
    // no other flags set.
    state |= MF_POPUP | (UINT(sub != nullptr ? std::min<size_t>(sub->items.size(), 255) : 0) << 8);
  }
  return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
  std::lock_guard guard(gMenuLock);
  Found f = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
  if (f.menu == nullptr) return 0;
  const std::wstring& text = f.menu->items[f.index].text;
  // Without a buffer the result is the full length needed, not counting the terminator. With one,
  // it is the number of characters really copied.
  if (buffer == nullptr || size <= 0) return int(text.size());
  const size_t n = std::min(text.size(), size_t(size - 1));
  text.copy(buffer, n);
  buffer[n] = 0;
  return int(n);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard guard(gMenuLock);
  Found f = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
  if (f.menu == nullptr) return DWORD(-1);
  UINT& state = f.menu->items[f.index].state;
  const DWORD old = state & MF_CHECKED;
  // Only the check bit is taken from flags, so the lookup flag passed along with it never ends up
  // in the item's state.
  state = (state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard guard(gMenuLock);
  Found f = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
  if (f.menu == nullptr) return -1;
  UINT& state = f.menu->items[f.index].state;
  const BOOL old = BOOL(state & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so flags with neither of them enables the item. The old pair
  // is returned, and -1 stands for an item that was not found.
  state = (state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard guard(gMenuLock);
  const bool byPosition = (flags & MF_BYPOSITION) != 0;
  Found a = FindItem(menu, first, byPosition), b = FindItem(menu, last, byPosition), c = FindItem(menu, check, byPosition);
  // All three must lie in one menu, since the loop below uses their indexes side by side. A
  // command search may have landed in different sub-menus.
  if (a.menu == nullptr || a.menu != b.menu || c.menu != a.menu) return FALSE;
  // The ends may come in either order. If the item to check lies outside them, the whole range
  // ends up unchecked.
  for (size_t i = std::min(a.index, b.index); i <= std::max(a.index, b.index); ++i) {
    MenuItem& it = a.menu->items[i];
    if (i == c.index) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
    } else {
      it.state &= ~MF_CHECKED;
    }
  }
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOrFail(menu);
  if (m == nullptr) return FALSE;
  Found f{};
  if (item != UINT(-1)) {
    f = FindItem(menu, item, byPosition != 0);
    // The default must be an item of this menu itself; a command found in a sub-menu is refused.
    if (f.menu != m) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  for (size_t i = 0; i < m->items.size(); ++i)
    m->items[i].state = (item != UINT(-1) && i == f.index) ? (m->items[i].state | MF_DEFAULT) : (m->items[i].state & ~MF_DEFAULT);
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOrFail(menu);
  if (m == nullptr) return UINT(-1);
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].state & MF_DEFAULT) return byPosition ? UINT(i) : m->items[i].id;
  return UINT(-1);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  std::lock_guard guard(gMenuLock);
  const auto it = gSystemMenus.find(hwnd);
  // Reverting drops the window's own copy and returns null. The next call without revert builds a
  // fresh standard menu, and handles from before are no longer valid.
  if (revert) {
    if (it != gSystemMenus.end()) {
      DestroyMenuLocked(it->second);
      gSystemMenus.erase(it);
    }
    return nullptr;
  }
  // The handle is tested as well as the entry, because a program may have destroyed the menu
  // itself through DestroyMenu; a new one is then built in its place.
  if (it != gSystemMenus.end() && MenuOf(it->second) != nullptr) return it->second;
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, SC_RESTORE, L"&Restore");
  AppendMenuW(m, MF_STRING, SC_MOVE, L"&Move");
  AppendMenuW(m, MF_STRING, SC_SIZE, L"&Size");
  AppendMenuW(m, MF_STRING, SC_MINIMIZE, L"Mi&nimize");
  AppendMenuW(m, MF_STRING, SC_MAXIMIZE, L"Ma&ximize");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING | MF_DEFAULT, SC_CLOSE, L"&Close\tAlt+F4");
  gSystemMenus[hwnd] = m;
  return m;
}

HMENU GetMenu(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  return w == nullptr || (w->style & WS_CHILD) ? nullptr : w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  // Tested before the system lock is taken, so gMenuLock and the system lock are never held
  // together here. The frame update after the block likewise runs with the lock released, as it
  // can send messages to the window. A null menu takes the bar away.
  if (menu != nullptr && !IsMenu(menu)) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  {
    std::lock_guard guard(System().lock);
    Window* w = LookupOrFail(hwnd);
    if (w == nullptr) return FALSE;
    if (w->style & WS_CHILD) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    w->menu = menu;
  }
  // The menu bar takes its place in the frame.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd) && RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

namespace kwin {

// Ends the menus that live as long as their window: the system menu, if one was ever asked for,
// and the bar passed in. A menu that is merely shown as a pop-up is not touched. A bar handle
// already destroyed does no harm, as the lookup finds nothing.
void ForgetWindowMenus(HWND hwnd, HMENU bar) {
  std::lock_guard guard(gMenuLock);
  const auto it = gSystemMenus.find(hwnd);
  if (it != gSystemMenus.end()) {
    DestroyMenuLocked(it->second);
    gSystemMenus.erase(it);
  }
  if (bar != nullptr) DestroyMenuLocked(bar);
}

}  // namespace kwin

// --- The pop-up loop ---------------------------------------------------------

namespace {

constexpr int kMenuMargin = 20;  // check-mark column and sub-menu arrow column

// One open pop-up window in the chain from the first menu to the innermost sub-menu. The window
// keeps a raw pointer to this in its user data, so the object must stay at its address and outlive
// the window. Highlight is -1 while nothing is selected.
struct Level {
  HMENU menu;
  HWND window = nullptr;
  int highlight = -1;
};

// Hands out a copy so that painting and message sending go on without gMenuLock and cannot be
// upset by an owner that changes the menu meanwhile. An unknown or destroyed menu gives an empty
// list, so an index from an earlier copy has to be checked again.
std::vector<MenuItem> ItemsOf(HMENU menu) {
  std::lock_guard guard(gMenuLock);
  Menu* m = MenuOf(menu);
  return m == nullptr ? std::vector<MenuItem>{} : m->items;
}

std::atomic<MenuPictureSizeHook> gPictureSizeHook{nullptr};

// The layout of a pop-up's items: its picture column's side, the left
// margin that holds it, and the height of an item that is no separator.
struct PopupMetrics {
  int picture = kMenuMargin - 4;
  int margin = kMenuMargin;
  int itemHeight = int(MENU_ITEM_HEIGHT);
};

// Pictures no larger than the standard 16 pixels leave the layout as it is. A side of 24 gives a
// picture column of 24, a margin of 28 and items at least 28 high, which leaves two pixels around
// the picture for the frame of a checked item. Painting, hit testing and window sizing must all
// use these numbers or they would disagree on where items lie.
PopupMetrics MetricsOf(HMENU menu) {
  PopupMetrics m;
  const MenuPictureSizeHook hook = gPictureSizeHook.load();
  const int side = hook != nullptr ? hook(menu) : 0;
  if (side > m.picture) {
    m.picture = side;
    m.margin = side + 4;
    m.itemHeight = std::max(m.itemHeight, side + 4);
  }
  return m;
}

// The picture column of an item: the picture's square, centred on the
// item's height, at the left margin.
RECT PictureColumn(const RECT& item, const PopupMetrics& m) {
  // With an item from 28 to 56 and a picture of 24, the middle is 42, so the square runs from 30
  // to 54 in height and from 2 to 26 across.
  const int top = (item.top + item.bottom) / 2 - m.picture / 2;
  return RECT{2, top, 2 + m.picture, top + m.picture};
}

int ItemHeight(const MenuItem& it, const PopupMetrics& m) {
  return (it.type & MFT_SEPARATOR) ? int(MENU_SEPARATOR_HEIGHT) : m.itemHeight;
}

// The item at a point in the pop-up's client coordinates, or -1.
int ItemAt(HMENU menu, POINT pt) {
  const auto items = ItemsOf(menu);
  const PopupMetrics metrics = MetricsOf(menu);
  int top = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const int h = ItemHeight(items[i], metrics);
    if (pt.y >= top && pt.y < top + h) return int(i);
    top += h;
  }
  return -1;
}

std::atomic<MenuItemPictureHook> gPictureHook{nullptr};

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* level = reinterpret_cast<Level*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    // A click in the pop-up must not activate it, so the owner stays the active window while its
    // menu is open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      // The pointer is set just after the window is created. Until then it is null and only the
      // background is painted.
      if (level != nullptr) {
        const auto items = ItemsOf(level->menu);
        const PopupMetrics metrics = MetricsOf(level->menu);
        int top = 0;
        for (size_t i = 0; i < items.size(); ++i) {
          const MenuItem& it = items[i];
          RECT r{0, top, client.right, top + ItemHeight(it, metrics)};
          top = r.bottom;
          if (it.type & MFT_SEPARATOR) {
            RECT line{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_3DSHADOW));
            continue;
          }
          const bool lit = int(i) == level->highlight;
          if (lit) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
          SetTextColor(dc, GetSysColor(!Enabled(it) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
          const MenuItemPictureHook picture = gPictureHook.load();
          const RECT column = PictureColumn(r, metrics);
          const bool checked = (it.state & MF_CHECKED) != 0;
          const bool withPicture = picture != nullptr && it.sub == nullptr && it.id != 0;
          // A checked item's picture stands on a pale square of the
          // highlight framed two pixels wide, as a pressed button: the
          // mark of the state, seen also around a picture with no
          // transparent edge.
          RECT frame{column.left - 2, column.top - 2, column.right + 2, column.bottom + 2};
          if (withPicture && checked && !lit) {
            const COLORREF h = GetSysColor(COLOR_HIGHLIGHT), m = GetSysColor(COLOR_MENU);
            // One part highlight to three parts menu colour: a channel of 0 in the highlight and
            // 240 in the menu colour comes out as 180.
            const auto mix = [](int a, int b) { return (a + 3 * b) / 4; };
            HBRUSH pale = CreateSolidBrush(RGB(mix(GetRValue(h), GetRValue(m)), mix(GetGValue(h), GetGValue(m)),
                                               mix(GetBValue(h), GetBValue(m))));
            FillRect(dc, &frame, pale);
            DeleteObject(pale);
          }
          // The hook tells whether it drew something. If it did not, a checked item falls back to
          // the plain tick below.
          const bool drawn = withPicture && picture(level->menu, it.id, dc, column, !Enabled(it));
          if (drawn && checked) {
            HBRUSH edge = GetSysColorBrush(lit ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT);
            FrameRect(dc, &frame, edge);
            RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
            FrameRect(dc, &inner, edge);
          } else if (checked) {
            const POINT tick[3] = {{6, r.top + 10}, {9, r.top + 13}, {14, r.top + 6}};
            SelectObject(dc, GetStockObject(lit ? WHITE_PEN : BLACK_PEN));
            Polyline(dc, tick, 3);
          }
          const size_t tab = it.text.find(L'\t');
          RECT text{r.left + metrics.margin, r.top, r.right - kMenuMargin, r.bottom};
          // The text before the tab is the label on the left, and what follows is the shortcut on
          // the right. Without a tab, find gives npos and the minimum picks the whole length.
          DrawTextW(dc, it.text.c_str(), int(std::min(tab, it.text.size())), &text, DT_SINGLELINE | DT_VCENTER);
          if (tab != std::wstring::npos)
            DrawTextW(dc, it.text.c_str() + tab + 1, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
          if (it.sub != nullptr) {
            const POINT arrow[3] = {{r.right - 12, r.top + 6}, {r.right - 8, r.top + 10}, {r.right - 12, r.top + 14}};
            SelectObject(dc, GetStockObject(lit ? WHITE_BRUSH : BLACK_BRUSH));
            SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, arrow, 3);
          }
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Registers the window class the first time a pop-up is opened; call_once keeps two threads that
// open their first menu together from registering it twice.
const wchar_t* PopupClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = &PopupProc;
    wc.lpszClassName = L"#32768";
    RegisterClassInternal(&wc, true);
  });
  return L"#32768";
}

// The state of one run of the pop-up loop. The first level is the menu asked for and the last is
// the innermost, which gets the keys and holds the mouse capture. The handlers only set chosen and
// done; TrackPopupMenuEx sees done after the current message and does the closing and the
// reporting.
struct Tracker {
  HWND owner;
  bool notify;
  std::vector<std::unique_ptr<Level>> levels;
  UINT chosen = 0;
  bool done = false;

  void Select(Level& level, int index) {
    // Mouse moves within one item arrive in numbers, so an unchanged selection neither repaints
    // nor tells the owner again.
    if (level.highlight == index) return;
    level.highlight = index;
    InvalidateRect(level.window, nullptr, TRUE);
    if (!notify || index < 0) return;
    const auto items = ItemsOf(level.menu);
    const MenuItem& it = items[size_t(index)];
    const UINT flags = it.state | it.type | (it.sub != nullptr ? MF_POPUP : 0);
    // A sub-menu is reported by its position and a command by its id, with MF_POPUP in the flags
    // telling the owner which of the two it got.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(WORD(it.sub != nullptr ? UINT(index) : it.id), WORD(flags)),
                 LPARAM(level.menu));
  }

  // Shows a menu as the new innermost level. The level is added to the list at the end, so during
  // the hook and WM_INITMENUPOPUP the size of the list is the depth of the new menu: 0 for the
  // first, 1 for its sub-menu.
  void Open(HMENU menu, POINT at, UINT flags) {
    if (!levels.empty() && tSubMenuOpen.open != nullptr) tSubMenuOpen.open(tSubMenuOpen.context, menu, int(levels.size()));
    // Sent before the items are read, since owners commonly fill in, check or grey items in answer
    // to it. Reading them earlier would measure the old contents.
    if (notify) SendMessageW(owner, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(WORD(levels.size()), FALSE));
    const auto items = ItemsOf(menu);
    const PopupMetrics metrics = MetricsOf(menu);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int width = 80, height = 0;
    for (const MenuItem& it : items) {
      SIZE s{0, 0};
      std::wstring shown;
      for (size_t i = 0; i < it.text.size(); ++i)
        if (it.text[i] != L'&' || (i + 1 < it.text.size() && it.text[i + 1] == L'&' && (++i, true))) shown.push_back(it.text[i] == L'\t' ? L' ' : it.text[i]);
      GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &s);
      width = std::max(width, int(s.cx) + metrics.margin + kMenuMargin + (shown.size() != it.text.size() ? 16 : 0));
      height += ItemHeight(it, metrics);
    }
    DeleteDC(dc);
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, WS_POPUP | WS_BORDER, FALSE, 0);
    const int w = r.right - r.left, h = r.bottom - r.top;
    int x = at.x, y = at.y;
    if (flags & TPM_RIGHTALIGN) x -= w;
    else if (flags & TPM_CENTERALIGN) x -= w / 2;
    if (flags & TPM_BOTTOMALIGN) y -= h;
    else if (flags & TPM_VCENTERALIGN) y -= h / 2;
    // The window is pushed back onto the screen: one 200 wide asked for at 700 on a screen of 800
    // starts at 600. The inner max keeps the upper bound from going below 0, which clamp does not
    // allow, so a menu larger than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, ScreenWidth() - w));
    y = std::clamp(y, 0, std::max(0, ScreenHeight() - h));
    auto level = std::make_unique<Level>();
    level->menu = menu;
    level->window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, PopupClass(), L"", WS_POPUP | WS_BORDER, x, y, w, h,
                                    owner, nullptr, nullptr, nullptr);
    // Done before the window is shown, so that its first painting already finds its items.
    SetWindowLongPtrW(level->window, GWLP_USERDATA, LONG_PTR(level.get()));
    ShowWindow(level->window, SW_SHOWNA);
    // With the capture, clicks outside the menu also reach this thread's loop, where they cancel
    // it. The innermost level always has it, and Close hands it back to the parent.
    SetCapture(level->window);
    levels.push_back(std::move(level));
  }

  // Closes the innermost level; there must be one. The window goes before its Level is freed,
  // because its procedure reads the Level through the user data. The handle is copied out first so
  // that the owner can still be told which menu closed.
  void Close() {
    HMENU menu = levels.back()->menu;
    DestroyWindow(levels.back()->window);
    levels.pop_back();
    if (notify) SendMessageW(owner, WM_UNINITMENUPOPUP, WPARAM(menu), 0);
    if (!levels.empty()) SetCapture(levels.back()->window);
  }

  // Opens the sub-menu of the item at index of the innermost level beside it.
  void OpenSub(int index) {
    Level& level = *levels.back();
    const auto items = ItemsOf(level.menu);
    RECT wr;
    GetWindowRect(level.window, &wr);
    const PopupMetrics metrics = MetricsOf(level.menu);
    int top = 0;
    for (int i = 0; i < index; ++i) top += ItemHeight(items[size_t(i)], metrics);
    // Two pixels over the parent's right edge and level with its item, so the pointer does not
    // cross a gap on its way into the sub-menu. The overlap is why Hit looks at the innermost
    // level first.
    Open(items[size_t(index)].sub, POINT{wr.right - 2, wr.top + top}, 0);
  }

  // Chooses or opens the item at index of the innermost level.
  void Activate(int index) {
    Level& level = *levels.back();
    const auto items = ItemsOf(level.menu);
    if (index < 0 || size_t(index) >= items.size()) return;
    const MenuItem& it = items[size_t(index)];
    // Choosing a greyed item or a separator does nothing and keeps the menu open.
    if (!Enabled(it)) return;
    Select(level, index);
    if (it.sub != nullptr) {
      // Already open from pointing at it: only its first item is selected.
      if (levels.size() < 2 || levels.back()->menu != it.sub) OpenSub(index);
      const auto subItems = ItemsOf(it.sub);
      for (size_t i = 0; i < subItems.size(); ++i)
        if (Enabled(subItems[i])) {
          Select(*levels.back(), int(i));
          break;
        }
      return;
    }
    // The command is only noted here. TrackPopupMenuEx returns or posts it once every pop-up is
    // closed.
    chosen = it.id;
    done = true;
  }

  // Steps to the next enabled item and wraps round at the ends. With four items and the last
  // selected, a step of 1 gives (3 + 1 + 4) % 4 = 0. With nothing selected, down starts at the
  // first item and up at the last. At most n items are tried, so a menu with none enabled keeps
  // its selection.
  void Move(int step) {
    Level& level = *levels.back();
    const auto items = ItemsOf(level.menu);
    const int n = int(items.size());
    if (n == 0) return;
    int i = level.highlight;
    for (int k = 0; k < n; ++k) {
      i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
      if (Enabled(items[size_t(i)])) {
        Select(level, i);
        return;
      }
    }
  }

  // The level and item under a screen point; false outside every level.
  bool Hit(POINT screen, size_t* levelIndex, int* item) {
    // Innermost first, since a sub-menu lies over the edge of its parent.
    for (size_t k = levels.size(); k-- > 0;) {
      RECT wr;
      GetWindowRect(levels[k]->window, &wr);
      if (!PtInRect(&wr, screen)) continue;
      POINT local = screen;
      ScreenToClient(levels[k]->window, &local);
      *levelIndex = k;
      *item = ItemAt(levels[k]->menu, local);
      return true;
    }
    return false;
  }

  void Key(UINT vk) {
    switch (vk) {
      case VK_DOWN: Move(1); break;
      case VK_UP: Move(-1); break;
      case VK_RIGHT: {
        const auto items = ItemsOf(levels.back()->menu);
        const int i = levels.back()->highlight;
        // Right opens a sub-menu if the item has one. Otherwise, in a menu hung from a bar, it
        // ends this loop and leaves 1 in tBarMove, so that the bar opens its next menu.
        if (i >= 0 && items[size_t(i)].sub != nullptr) Activate(i);
        else if (tFromBar) tBarMove = 1, done = true;
        break;
      }
      case VK_LEFT:
        // In a sub-menu Left goes back one level. Only in the first level does it leave for the
        // bar's previous menu.
        if (levels.size() > 1) Close();
        else if (tFromBar) tBarMove = -1, done = true;
        break;
      case VK_ESCAPE:
        if (levels.size() > 1) Close(); else done = true;
        break;
      case VK_RETURN: Activate(levels.back()->highlight); break;
      default: {
        if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) break;
        // Virtual key codes of letters and digits equal the upper-case characters, while Mnemonic
        // answers in lower case.
        const wchar_t letter = wchar_t(std::towlower(wint_t(vk)));
        const auto items = ItemsOf(levels.back()->menu);
        for (size_t i = 0; i < items.size(); ++i)
          if (Enabled(items[i]) && Mnemonic(items[i].text) == letter) {
            Activate(int(i));
            return;
          }
        // No item has the letter: the owner may know one that it drew.
        if (!notify) break;
        const LRESULT answer = SendMessageW(owner, WM_MENUCHAR, MAKEWPARAM(WORD(letter), WORD(MF_POPUP)),
                                            LPARAM(levels.back()->menu));
        // The high word of the owner's answer says what to do and the low word names the item by
        // position. Activate checks that position itself; Select does not, so the second branch
        // tests it first.
        if (HIWORD(answer) == MNC_EXECUTE) Activate(int(LOWORD(answer)));
        else if (HIWORD(answer) == MNC_SELECT && size_t(LOWORD(answer)) < items.size())
          Select(*levels.back(), int(LOWORD(answer)));
      }
    }
  }

  void Mouse(const MSG& msg, UINT flags) {
    POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    // The position in the message is relative to the window that got it, and with the capture that
    // may be another level than the one under the pointer. Screen coordinates let Hit test them
    // all.
    ClientToScreen(msg.hwnd, &pt);
    size_t levelIndex = 0;
    int item = -1;
    const bool inside = Hit(pt, &levelIndex, &item);
    switch (msg.message) {
      case WM_MOUSEMOVE:
        if (inside) {
          Level& level = *levels[levelIndex];
          const auto items = ItemsOf(level.menu);
          const bool valid = item >= 0 && size_t(item) < items.size();
          // The sub-menu of the item under the pointer is already open.
          if (valid && item == level.highlight && levels.size() > levelIndex + 1 &&
              levels[levelIndex + 1]->menu == items[size_t(item)].sub)
            break;
          while (levels.size() > levelIndex + 1) Close();
          if (item >= 0) Select(*levels.back(), item);
          // Pointing at an item with a sub-menu opens it.
          if (valid && items[size_t(item)].sub != nullptr && Enabled(items[size_t(item)])) OpenSub(item);
        } else if (tFromBar && tBarWindow != nullptr) {
          // A bar that is a window of its own is asked by message which item lies under the screen
          // point, as its layout is not known here. An item other than the open one ends this loop
          // and is left in tBarJump for the bar to open.
          const int barItem = int(SendMessageW(tBarWindow, MenuBarHitTestMessage(), 0, MAKELPARAM(WORD(pt.x), WORD(pt.y))));
          if (barItem >= 0 && barItem != tBarIndex) tBarJump = barItem, done = true;
        } else if (tFromBar) {
          // Along the bar the open menu follows the mouse to the item under it.
          const int barItem = BarItemAt(owner, pt);
          // Items of the bar without a sub-menu are passed over, so the open menu stays until the
          // mouse reaches one that can be opened.
          if (barItem >= 0 && barItem != BarHot(owner) && GetSubMenu(GetMenu(owner), barItem) != nullptr)
            tBarJump = barItem, done = true;
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        if (!inside) done = true;  // a click elsewhere cancels
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        // The right button chooses items only if the caller asked for it with TPM_RIGHTBUTTON; the
        // left one always does.
        if (msg.message == WM_RBUTTONUP && !(flags & TPM_RIGHTBUTTON)) break;
        if (inside && item >= 0) {
          while (levels.size() > levelIndex + 1) Close();
          Activate(item);
        }
        break;
      default: break;
    }
  }
};

}  // namespace

// Runs a message loop of its own until an item is chosen or the menu is cancelled, and returns
// only then. With TPM_RETURNCMD the result is the chosen id, or 0 for none. Otherwise the command
// is posted to the owner and the result is TRUE even after a cancel.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*) {
  if (!IsMenu(menu)) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  if (!IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  if (tTracking && !(flags & TPM_RECURSE)) return SetLastError(ERROR_POPUP_ALREADY_ACTIVE), FALSE;
  // A nested run allowed by TPM_RECURSE must not clear tTracking at its end, as the run around it
  // is still going on.
  const bool outer = !tTracking;
  tTracking = true;
  tEndMenu = false;
  Tracker t{owner, !(flags & TPM_NONOTIFY), {}};
  if (t.notify) SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
  t.Open(menu, POINT{x, y}, flags);
  if (tFromBar && !tBarMouse) t.Move(1);  // a menu opened from the bar's keys starts on its first item
  // The owner is checked on each round, because a handler called from this loop may destroy it.
  while (!t.done && !tEndMenu && IsWindow(owner)) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (t.notify) SendMessageW(owner, WM_ENTERIDLE, MSGF_MENU, LPARAM(t.levels.back()->window));
      // The owner may have queued something while it handled WM_ENTERIDLE, so the queue is looked
      // at again before waiting.
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) continue;
      if (!DisplayAttached() && NextTimerDelay(CurrentQueue()) < 0) break;  // nobody to answer: cancelled
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message was taken out of the queue above. It is posted again so that the
      // program's main loop also sees it and ends.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (CallMsgFilterW(&msg, MSGF_MENU)) continue;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      t.Key(UINT(msg.wParam));
    } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
      // Key releases and character messages are dropped in the branch below, and mouse messages go
      // to the tracker alone, so no window acts on them while the menu is open. All else, such as
      // painting and timers, is dispatched as usual.
      t.Mouse(msg, flags);
    } else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP && msg.message != WM_CHAR &&
               msg.message != WM_SYSCHAR) {
      DispatchMessageW(&msg);
    }
  }
  while (!t.levels.empty()) t.Close();
  ReleaseCapture();
  if (t.notify && IsWindow(owner)) {
    // Flags of 0xFFFF with a null menu tell the owner that the menu has closed, so it can clear a
    // status line.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  if (outer) tTracking = false;
  if (flags & TPM_RETURNCMD) return BOOL(t.chosen);
  // Posted and not sent, so the owner handles the command after this function has wound up. An id
  // of 0 is the same as nothing chosen and posts no command.
  if (t.chosen != 0 && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(WORD(t.chosen), 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

namespace {

struct BarItem {
  RECT rect;  // window coordinates
  HMENU sub;
  UINT id;
  std::wstring text;
  bool enabled;
};

std::mutex gBarLock;
std::unordered_map<HWND, int> gBarHot;  // the bar item shown open or selected

// Works upwards from the client area: the bar lies just above it, beyond any client or static
// edge. With the client top at 45 in the window, an edge of 2 and a bar height of 19, the strip
// runs from 24 to 43. The result is in window coordinates, as frame painting uses.
RECT BarRect(HWND hwnd) {
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  OffsetRect(&client, -window.left, -window.top);
  const DWORD ex = DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  const int bottom = client.top - ((ex & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CYEDGE) : 0) -
                     ((ex & WS_EX_STATICEDGE) ? GetSystemMetrics(SM_CYBORDER) : 0);
  return RECT{client.left, bottom - GetSystemMetrics(SM_CYMENU), client.right, bottom};
}

// Works out the items' places afresh on each call, so painting and hit testing agree after a
// change to the menu. Each item is its text width plus 16: texts of 24 and 30 from x = 4 give 4 to
// 44 and 44 to 90. A window without a menu gives an empty list.
std::vector<BarItem> BarLayout(HWND hwnd) {
  HMENU bar = GetMenu(hwnd);
  if (bar == nullptr) return {};
  const RECT strip = BarRect(hwnd);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::vector<BarItem> out;
  int x = strip.left;
  for (const MenuItem& it : ItemsOf(bar)) {
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, it.text.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
    const int width = int(text.right) + 16;
    out.push_back(BarItem{RECT{x, strip.top, x + width, strip.bottom}, it.sub, it.id, it.text, Enabled(it)});
    x += width;
  }
  DeleteDC(dc);
  return out;
}

int BarItemAt(HWND hwnd, POINT screen) {
  RECT window;
  GetWindowRect(hwnd, &window);
  const POINT at{screen.x - window.left, screen.y - window.top};
  const auto items = BarLayout(hwnd);
  for (size_t i = 0; i < items.size(); ++i)
    if (PtInRect(&items[i].rect, at)) return int(i);
  return -1;
}

int BarHot(HWND hwnd) {
  std::lock_guard guard(gBarLock);
  const auto it = gBarHot.find(hwnd);
  return it == gBarHot.end() ? -1 : it->second;
}

// Marks the item to be drawn lit, or none for a negative index, which removes the entry so that
// the map does not grow with closed windows. The redraw follows after gBarLock is released,
// because painting reads the mark through BarHot and this mutex is not recursive.
void SetBarHot(HWND hwnd, int index) {
  {
    std::lock_guard guard(gBarLock);
    if (index < 0) gBarHot.erase(hwnd); else gBarHot[hwnd] = index;
  }
  DrawMenuBar(hwnd);
}

// The bar's menu at index opened below its item; the way Left or Right left it.
int OpenBarItem(HWND hwnd, const BarItem& item) {
  // A bar item without a sub-menu acts as a plain command. It answers 0, which ends the tracking
  // of the bar.
  if (item.sub == nullptr) {
    if (item.enabled) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(WORD(item.id), 0), 0);
    return 0;
  }
  RECT window;
  GetWindowRect(hwnd, &window);
  // These are set just before the pop-up loop, whose key and mouse handling reads tFromBar and
  // leaves its answer in tBarMove and tBarJump. tFromBar is cleared again at once so that a
  // context menu opened later does not take Left and Right for the bar.
  tFromBar = true;
  tBarMove = 0;
  tBarJump = -1;
  TrackPopupMenuEx(item.sub, TPM_LEFTALIGN | TPM_TOPALIGN, window.left + item.rect.left, window.top + item.rect.bottom,
                   hwnd, nullptr);
  tFromBar = false;
  return tBarMove;
}

}  // namespace

namespace kwin {

void PaintMenuBar(HWND hwnd, HDC dc) {
  if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) || GetMenu(hwnd) == nullptr) return;
  const RECT strip = BarRect(hwnd);
  FillRect(dc, &strip, GetSysColorBrush(COLOR_MENU));
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  // The lit item comes from the same mark that SetBarHot changes, and the strip and items from the
  // same layout the mouse is tested against.
  const int hot = BarHot(hwnd);
  const auto items = BarLayout(hwnd);
  for (size_t i = 0; i < items.size(); ++i) {
    RECT r = items[i].rect;
    const bool lit = int(i) == hot;
    if (lit) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(!items[i].enabled ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    DrawTextW(dc, items[i].text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

bool InMenuBar(HWND hwnd, POINT screen) {
  if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) || GetMenu(hwnd) == nullptr) return false;
  RECT window;
  GetWindowRect(hwnd, &window);
  RECT strip = BarRect(hwnd);
  OffsetRect(&strip, window.left, window.top);
  return PtInRect(&strip, screen) != 0;
}

// Runs the bar from a click or a key until a command is chosen or the user leaves it. A click
// opens the item under it at once, and one beside the items does nothing. The keyboard first only
// selects the leftmost item. A second bar is not started while a menu is being tracked on this
// thread.
void TrackMenuBar(HWND hwnd, POINT screen, bool keyboard) {
  const auto items = BarLayout(hwnd);
  if (items.empty() || tTracking) return;
  const int n = int(items.size());
  int index = 0;
  if (!keyboard) {
    RECT window;
    GetWindowRect(hwnd, &window);
    const POINT at{screen.x - window.left, screen.y - window.top};
    index = -1;
    for (int i = 0; i < n; ++i)
      if (PtInRect(&items[size_t(i)].rect, at)) index = i;
    if (index < 0) return;
  }
  SendMessageW(hwnd, WM_INITMENU, WPARAM(GetMenu(hwnd)), 0);
  bool open = !keyboard;
  while (IsWindow(hwnd)) {
    SetBarHot(hwnd, index);
    if (open) {
      const int move = OpenBarItem(hwnd, items[size_t(index)]);
      // The mouse moved to another item of the bar, so that one is opened next. This is tested
      // before move, which is 0 in this case and would end the loop.
      if (tBarJump >= 0 && tBarJump < n) {
        index = tBarJump;
        continue;
      }
      if (move == 0) break;
      // Wraps round at both ends: with three items, Left from the first gives (0 - 1 + 3) % 3 = 2.
      // As open stays true, the neighbour's menu appears straight away.
      index = (index + move + n) % n;
      continue;
    }
    // The bar is selected from the keyboard, nothing open yet.
    MSG msg;
    if (!NextModalMessage(&msg)) break;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      const UINT vk = UINT(msg.wParam);
      if (vk == VK_LEFT || vk == VK_RIGHT) index = (index + (vk == VK_LEFT ? -1 : 1) + n) % n;
      else if (vk == VK_DOWN || vk == VK_UP || vk == VK_RETURN) open = true;
      else if (vk == VK_ESCAPE || vk == VK_MENU || vk == VK_F10) break;
      else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        for (int i = 0; i < n; ++i)
          if (items[size_t(i)].enabled && Mnemonic(items[size_t(i)].text) == wchar_t(std::towlower(wint_t(vk))))
            index = i, open = true;
        // A letter that belongs to no enabled item leaves the bar.
        if (!open) break;
      }
      continue;
    }
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) break;
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
      continue;
    DispatchMessageW(&msg);
  }
  // Every way out of the loop comes through here, so no item is left drawn lit.
  SetBarHot(hwnd, -1);
}

}  // namespace kwin

void SetMenuItemPictureHook(MenuItemPictureHook hook) { gPictureHook.store(hook); }

// Returns the hook that was set before, so a caller can put it back when its own menu is done. It
// applies to the calling thread only, unlike the two picture hooks, which are shared by all
// threads.
SubMenuOpenHook SetSubMenuOpenHook(SubMenuOpenHook hook) { return std::exchange(tSubMenuOpen, hook); }

void SetMenuPictureSizeHook(MenuPictureSizeHook hook) { gPictureSizeHook.store(hook); }

// Gives an item's place in the pop-up's client coordinates from the same heights that painting
// uses, without needing an open window. The width is not known here, so right is just a large
// value. A position out of range gives an empty rectangle and leaves picture untouched.
RECT GetMenuItemBounds(HMENU menu, int position, RECT* picture) {
  const auto items = ItemsOf(menu);
  const PopupMetrics metrics = MetricsOf(menu);
  RECT r{0, 0, 0, 0};
  if (position < 0 || size_t(position) >= items.size()) return r;
  for (int i = 0; i < position; ++i) r.top += ItemHeight(items[size_t(i)], metrics);
  r.bottom = r.top + ItemHeight(items[size_t(position)], metrics);
  r.right = 0x7FFF;
  if (picture != nullptr) *picture = PictureColumn(r, metrics);
  return r;
}

UINT MenuBarHitTestMessage() {
  static const UINT message = RegisterWindowMessageW(L"KwinMenuBarHitTest");
  return message;
}

// For a bar that is its own window: call this, then track the pop-up on the same thread, then call
// EndBarPopup. Between the two calls Left, Right and moves over the bar end the pop-up and are
// noted. A pop-up opened by key starts with its first enabled item selected, one opened by the
// pointer with none.
void BeginBarPopup(HWND bar, int index, bool keyboard) {
  tFromBar = true;
  tBarMouse = !keyboard;
  tBarWindow = bar;
  tBarIndex = index;
  tBarMove = 0;
  tBarJump = -1;
}

BarPopupEnd EndBarPopup() {
  // Copied before the reset below, which puts all the bar state back so that the next ordinary
  // pop-up is not taken for one of the bar's.
  const BarPopupEnd end{tBarMove, tBarJump};
  tFromBar = false;
  tBarWindow = nullptr;
  tBarIndex = -1;
  tBarMouse = false;
  tBarMove = 0;
  tBarJump = -1;
  return end;
}

// Only raises a flag, which the pop-up loop tests before it takes its next message; the windows
// are therefore still open when this returns. It fails when this thread is tracking no menu.
BOOL EndMenu() {
  if (!tTracking) return FALSE;
  tEndMenu = true;
  return TRUE;
}
