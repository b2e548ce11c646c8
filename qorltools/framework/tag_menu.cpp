/*
 * Builds a Win32 pop-up from a tree of tag entries, tracks it through the custom menu manager and
 * hands back the result; an empty tree, a failed menu creation or the lack of an owner window
 * gives 0.
 */
#include "qorltools/framework/tag_menu.h"

#include "platform/win32/menus.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_tree.h"
#include "qorltools/framework/menu_bar.h"

namespace {

void Fill(HMENU menu, const std::vector<TagMenuItem>& items) {
  for (const TagMenuItem& item : items) {
    if (!item.items.empty()) {
      HMENU sub = ::CreatePopupMenu();
      // The sub-menu is filled before it is attached. Once attached it belongs to its parent, so
      // the single DestroyMenu on the root frees the whole tree.
      Fill(sub, item.items);
      ::AppendMenuW(menu, MF_POPUP | MF_STRING, UINT_PTR(sub), item.text);
    } else {
      ::AppendMenuW(menu, MF_STRING, item.id, item.text);
    }
  }
}

}  // namespace

unsigned int TrackTagMenu(const TagMenuItem& menu, const POINT& at) {
  if (menu.items.empty()) return 0;
  HMENU popup = ::CreatePopupMenu();
  if (popup == nullptr) return 0;
  Fill(popup, menu.items);
  // The window with the focus owns the menu (the edit a tag goes into).
  HWND owner = ::GetFocus() != nullptr ? ::GetFocus() : ::GetActiveWindow();
  const unsigned int chosen =
      owner != nullptr ? GetCustomMenuManager()->TrackPopupMenu(popup, at.x, at.y, CWnd::FromHandle(owner), FALSE, false)
                       : 0;
  ::DestroyMenu(popup);
  return chosen;
}

void InstallTagMenuTracker(bool install) { SetTagMenuTracker(install ? &TrackTagMenu : nullptr); }
