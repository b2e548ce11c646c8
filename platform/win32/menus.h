// Menus: menu bars and pop-up menus with their items (text, separators,
// sub-menus, states, check marks and radio checks, default items, item
// data), the window's system menu, and TrackPopupMenu's modal loop.
//
// The loop runs nested inside the caller and is driven by input like any
// other: Up and Down move the highlight over the enabled items, Right or
// Enter open a sub-menu, Left and Escape close one, Enter or an item's
// '&' letter chooses, a click on an item chooses it and a click elsewhere
// cancels. Without a display a menu that runs out of input is cancelled.
#pragma once

#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"

inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_CHANGE = 0x0080;
inline constexpr UINT MF_APPEND = 0x0100;
inline constexpr UINT MF_DELETE = 0x0200;
inline constexpr UINT MF_REMOVE = 0x1000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_USECHECKBITMAPS = 0x0200;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_UNHILITE = 0x0000;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;

inline constexpr UINT MFT_STRING = MF_STRING;
inline constexpr UINT MFT_BITMAP = MF_BITMAP;
inline constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
inline constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
inline constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
inline constexpr UINT MFT_RIGHTORDER = 0x2000;
inline constexpr UINT MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = MF_CHECKED;
inline constexpr UINT MFS_HILITE = MF_HILITE;
inline constexpr UINT MFS_ENABLED = MF_ENABLED;
inline constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
inline constexpr UINT MFS_UNHILITE = MF_UNHILITE;
inline constexpr UINT MFS_DEFAULT = MF_DEFAULT;

inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;
inline constexpr UINT TPM_RECURSE = 0x0001;

inline constexpr LONG_PTR MENU_ITEM_HEIGHT = 20;  // pixels per item of a pop-up menu
inline constexpr LONG_PTR MENU_SEPARATOR_HEIGHT = 9;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // with its sub-menus
BOOL IsMenu(HMENU menu);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps a sub-menu
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a sub-menu
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 for sub-menus and bad positions
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);  // the previous check state, or -1
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);  // the previous state, or -1
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
// The window's copy of the system menu (Restore, Move, Size, Minimize,
// Maximize, Close); revert drops the copy and answers null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
// The chosen command with TPM_RETURNCMD (0 when cancelled), else TRUE and
// the command posted to owner as WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void* params);
BOOL EndMenu();

// Pop-ups of a menu bar that is a window of its own (not the non-client
// bar): between BeginBarPopup and EndBarPopup the pop-up tracked (opened
// from the keyboard: on its first item), Left and Right at its first level end it to go to the
// bar's previous or next menu, and the pointer moving onto another item of
// the bar ends it to open that one. The bar answers the registered message
// MenuBarHitTestMessage (lParam: a screen point) with the index of its item
// with a menu at the point, -1 for none.
UINT MenuBarHitTestMessage();

// Draws the picture of a pop-up menu's command item into its picture column
// (the check-mark column, in the pop-up's client coordinates); true when it
// drew one. The layer that keeps the pictures installs it; null for none.
using MenuItemPictureHook = bool (*)(HMENU menu, UINT id, HDC dc, const RECT& column, bool disabled);
void SetMenuItemPictureHook(MenuItemPictureHook hook);
// The side of a pop-up menu's pictures: its picture column and its items
// grow to hold larger ones than the layer's own 16 pixels; 0 (or no hook)
// keeps them. The layer that keeps the pictures installs it.
using MenuPictureSizeHook = int (*)(HMENU menu);
void SetMenuPictureSizeHook(MenuPictureSizeHook hook);
// Told on the tracking thread when a tracked pop-up opens one of its
// sub-menus (level 1 for a sub-menu of the menu tracked), before its items
// are read: the layer whose pop-up objects show the menu prepares the
// sub-menu there, whether or not the owner is notified. The caller of
// TrackPopupMenu installs it for its tracking and puts the previous one back;
// null for none.
struct SubMenuOpenHook {
  void (*open)(void* context, HMENU subMenu, int level) = nullptr;
  void* context = nullptr;
};
SubMenuOpenHook SetSubMenuOpenHook(SubMenuOpenHook hook);  // the previous one
// An item of a pop-up menu as the pop-up lays it out, in its client area
// (the right edge open), and its picture column into picture; empty for a
// position out of range.
RECT GetMenuItemBounds(HMENU menu, int position, RECT* picture = nullptr);
void BeginBarPopup(HWND bar, int index, bool keyboard);
struct BarPopupEnd {
  int move;  // -1 or +1 for Left or Right, 0 otherwise
  int jump;  // the item the pointer moved onto, -1 for none
};
BarPopupEnd EndBarPopup();

inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCWSTR t) { return AppendMenuW(m, f, id, t); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCWSTR t) { return InsertMenuW(m, p, f, id, t); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCWSTR t) { return ModifyMenuW(m, p, f, id, t); }
inline int GetMenuString(HMENU m, UINT i, LPWSTR b, int s, UINT f) { return GetMenuStringW(m, i, b, s, f); }
