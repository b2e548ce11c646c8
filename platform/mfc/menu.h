// CMenu: the framework's object of a menu handle. A menu attached to an
// object (Attach, CreateMenu, LoadMenu) finds it again through FromHandle;
// other menus get a temporary object that lives until the thread's next
// idle time.
#pragma once

#include <string>

#include "platform/mfc/object.h"
#include "platform/win32/menus.h"
#include "platform/win32/user_types.h"

class CWnd;

// Most members hand m_hMenu straight to the Win32 function of the same name and return its answer
// unchanged, so failure values are those of Win32.
class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() = default;
  // Two objects holding one handle would both destroy it, so copying is ruled out.
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  // A menu still attached is destroyed with its object.
  ~CMenu() override;

  static CMenu* FromHandle(HMENU menu);
  static CMenu* FromHandlePermanent(HMENU menu);
  BOOL Attach(HMENU menu);
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }

  // A new menu goes straight to Attach, so this object becomes its owner and the result is that of
  // Attach.
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(UINT id);
  BOOL DestroyMenu();

  // With MF_POPUP in flags, id carries a submenu handle instead of a command. Windows destroys
  // submenus with their parent, so a CMenu that still owns that submenu must Detach it.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::AppendMenuW(m_hMenu, flags, id, text); }
  // MF_BYPOSITION in flags makes position a zero-based index; without it, position is a command
  // id.
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) {
    return ::InsertMenuW(m_hMenu, position, flags, id, text);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) {
    return ::ModifyMenuW(m_hMenu, position, flags, id, text);
  }
  // Takes a submenu out without destroying it, whereas DeleteMenu destroys it along with the item.
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  // An item that opens a submenu has no id and gives UINT(-1).
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  // The result can be a temporary object, so it must not be kept past idle time.
  CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
  UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
  int GetMenuString(UINT item, std::wstring& text, UINT flags) const;
  UINT CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
  UINT EnableMenuItem(UINT item, UINT enable) { return UINT(::EnableMenuItem(m_hMenu, item, enable)); }
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
    return ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
  }
  BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE) { return ::SetMenuDefaultItem(m_hMenu, item, byPosition); }
  // The caller fills in cbSize and fMask of info before the call.
  BOOL GetMenuItemInfo(UINT item, MENUITEMINFOW* info, BOOL byPosition = FALSE) const {
    return ::GetMenuItemInfoW(m_hMenu, item, byPosition, info);
  }
  BOOL SetMenuItemInfo(UINT item, const MENUITEMINFOW* info, BOOL byPosition = FALSE) {
    return ::SetMenuItemInfoW(m_hMenu, item, byPosition, info);
  }
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);
  // Owner-drawn items.
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  virtual void MeasureItem(MEASUREITEMSTRUCT*) {}

  HMENU m_hMenu = nullptr;
};
