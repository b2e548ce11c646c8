#include "platform/mfc/menu.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/mfc/wnd.h"
#include "platform/win32/resources.h"

namespace {

std::mutex gPermanentLock;
std::unordered_map<HMENU, CMenu*>& Permanent() {
  static auto* menus = new std::unordered_map<HMENU, CMenu*>;
  return *menus;
}

std::unordered_map<HMENU, std::unique_ptr<CMenu>>& Temporary() {
  thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> menus;
  return menus;
}

}  // namespace

IMPLEMENT_DYNCREATE(CMenu, CObject)

void AfxDeleteTempMenus() {
  for (auto& [handle, menu] : Temporary()) menu->m_hMenu = nullptr;  // the handles are not ours
  Temporary().clear();
}

CMenu::~CMenu() {
  if (m_hMenu != nullptr && FromHandlePermanent(m_hMenu) == this) DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
  if (menu == nullptr) return nullptr;
  std::lock_guard guard(gPermanentLock);
  const auto it = Permanent().find(menu);
  return it == Permanent().end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu) {
  if (menu == nullptr || !::IsMenu(menu)) return nullptr;
  if (CMenu* permanent = FromHandlePermanent(menu)) return permanent;
  auto& slot = Temporary()[menu];
  if (slot == nullptr) slot = std::make_unique<CMenu>();
  slot->m_hMenu = menu;
  return slot.get();
}

BOOL CMenu::Attach(HMENU menu) {
  if (menu == nullptr || m_hMenu != nullptr) return FALSE;
  {
    std::lock_guard guard(gPermanentLock);
    if (!Permanent().emplace(menu, this).second) return FALSE;
  }
  m_hMenu = menu;
  if (auto it = Temporary().find(menu); it != Temporary().end()) {
    it->second->m_hMenu = nullptr;
    Temporary().erase(it);
  }
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  if (menu != nullptr) {
    std::lock_guard guard(gPermanentLock);
    const auto it = Permanent().find(menu);
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hMenu = nullptr;
  return menu;
}

BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(WORD(id)))); }

BOOL CMenu::DestroyMenu() {
  HMENU menu = Detach();
  return menu != nullptr && ::DestroyMenu(menu);
}

int CMenu::GetMenuString(UINT item, std::wstring& text, UINT flags) const {
  wchar_t buffer[512];
  const int length = ::GetMenuStringW(m_hMenu, item, buffer, 512, flags);
  text.assign(buffer, size_t(std::max(0, length)));
  return length;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : nullptr, rect);
}
