/*
 * Fills a tree branch the first time it opens. TVN_ITEMEXPANDING reaches PreExpandItem, which
 * hangs a wait item under a childless branch and notes the branch in m_filling; TVN_ITEMEXPANDED
 * reaches ExpandItem, which removes the wait item and has the subclass's PopulateItem insert the
 * children. PopulateRoot and RefreshSubItems call the same pair directly, in that order, because
 * ExpandItem does nothing for an item that m_filling does not hold. The top level is treated as
 * the branch TVI_ROOT.
 */
#include "qorltools/controls/waiting_tree_ctrl.h"

#include "platform/win32/scroll_bars.h"
#include "qorltools/framework/shell_pidl.h"

IMPLEMENT_DYNAMIC(CWaitingTreeCtrl, CCustomTree)

namespace {
// "Loading..."
constexpr unsigned int kWaitTextId = 5369;
constexpr UINT kCollapseReset = TVE_COLLAPSE | TVE_COLLAPSERESET;
}  // namespace

CWaitingTreeCtrl::CWaitingTreeCtrl(int mode) : CCustomTree(mode), m_waitText(xLoadString(kWaitTextId)) {}

void CWaitingTreeCtrl::SetWaitMessage(const wchar_t* text, HICON icon) {
  m_waitText = text != nullptr ? text : L"";
  m_waitIcon = icon;
}

void CWaitingTreeCtrl::DeleteChildren(HTREEITEM item) {
  HTREEITEM child = GetChildItem(item);
  while (child != nullptr) {
    // The sibling is fetched first, since a deleted item's handle can no longer be asked for it.
    HTREEITEM next = GetNextSiblingItem(child);
    CTreeCtrl::DeleteItem(child);
    child = next;
  }
}

void CWaitingTreeCtrl::PreExpandItem(HTREEITEM item) {
  if (!HasNoChildren(item)) {
    // A branch that already has children needs no filling: with m_filling cleared, the ExpandItem
    // that follows returns at once.
    m_filling = nullptr;
    return;
  }
  m_filling = item;
  UpdateWindow();
  m_waitItem = CTreeCtrl::InsertItem(TVIF_TEXT, m_waitText, 0, 0, 0, 0, 0, item, TVI_LAST);
  m_total = 1;
  m_done = 0;
}

void CWaitingTreeCtrl::ExpandItem(HTREEITEM item) {
  if (m_filling == nullptr || m_filling != item) return;
  // Cleared before PopulateItem runs, so that a nested ExpandItem for the same item returns at
  // once.
  m_filling = nullptr;
  if (m_drawWait && m_waitItem != nullptr) {
    EnsureVisible(m_waitItem);
    UpdateWindow();
    DrawUserIcon();
  }
  RedrawLock lock(*this);
  if (m_waitItem != nullptr) {
    HTREEITEM wait = m_waitItem;
    m_waitItem = nullptr;
    CTreeCtrl::DeleteItem(wait);
  }
  const int filled = PopulateItem(item);
  if (item == TVI_ROOT) return;
  if (!HasNoChildren(item)) {
    // The children come into view one after the other until the branch
    // itself would scroll out at the top.
    for (HTREEITEM child = GetChildItem(item); child != nullptr && GetFirstVisibleItem() != item;
         child = GetNextSiblingItem(child))
      EnsureVisible(child);
  } else if (filled != 0) {
    // Filled with success yet empty: the expand button goes, as there is nothing to open.
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = item;
    tv.cChildren = 0;
    SetItem(&tv);
  } else {
    // A child that keeps the button, so that the branch can be opened again.
    CTreeCtrl::InsertItem(L"", item, TVI_LAST);
    PostMessage(TVM_EXPAND, kCollapseReset, LPARAM(item));
  }
}

void CWaitingTreeCtrl::PopulateRoot() {
  PreExpandItem(TVI_ROOT);
  ExpandItem(TVI_ROOT);
  RedrawLock lock(*this);
  // EnsureVisible may also scroll sideways, so the horizontal position is read before it and set
  // again after.
  const int horizontal = ::GetScrollPos(m_hWnd, SB_HORZ);
  if (HTREEITEM first = GetRootItem()) EnsureVisible(first);
  SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, horizontal), 0);
}

void CWaitingTreeCtrl::RefreshSubItems(HTREEITEM item) {
  if (item != TVI_ROOT && item != nullptr && HasNoChildren(item)) return;
  RedrawLock lock(*this);
  if (item == TVI_ROOT || item == nullptr) {
    DeleteAllQuietly();
    PopulateRoot();
    return;
  }
  // The children must go first, because PreExpandItem starts a filling only for a childless item.
  DeleteChildren(item);
  PreExpandItem(item);
  ExpandItem(item);
}

bool CWaitingTreeCtrl::GetItemImageRect(HTREEITEM item, RECT* rect) {
  if (rect == nullptr || GetImageList(TVSIL_NORMAL) == nullptr) return false;
  RECT text{};
  if (!GetItemRect(item, &text, TRUE)) return false;
  const CSize icon = ShellGetIconSize(1);
  // Works back from the label: with a 16 by 16 icon and a label that starts at x 40 and runs from
  // y 100 to 120, the icon spans x 21 to 37 and y 102 to 118.
  rect->left = text.left - icon.cx - 3;
  rect->right = rect->left + icon.cx;
  rect->top = text.top + ((text.bottom - text.top) - icon.cy) / 2;
  rect->bottom = rect->top + icon.cy;
  return true;
}

void CWaitingTreeCtrl::DrawUserIcon() {
  RECT rect{};
  if (m_waitItem == nullptr || !GetItemImageRect(m_waitItem, &rect)) return;
  HDC dc = ::GetDC(m_hWnd);
  if (dc == nullptr) return;
  COLORREF background = GetBkColor();
  if (background == COLORREF(-1)) background = ::GetSysColor(COLOR_WINDOW);
  HBRUSH brush = ::CreateSolidBrush(background);
  // The window layer draws no icon handles: the wait icon's place is
  // cleared on the background, with or without an icon.
  ::FillRect(dc, &rect, brush);
  ::DeleteObject(brush);
  ::ReleaseDC(m_hWnd, dc);
}

LRESULT CWaitingTreeCtrl::OnItemExpanding(const NMTREEVIEWW* tv) {
  HTREEITEM item = tv->itemNew.hItem;
  const UINT action = tv->action & TVE_ACTIONMASK;
  if (action == TVE_EXPAND) {
    PreExpandItem(item);
    return 0;
  }
  // The whole action is compared, not the masked one: the collapse posted here also carries
  // TVE_COLLAPSERESET, so it is let through instead of being refused and posted again.
  if (tv->action == TVE_COLLAPSE && WantsRefresh(item) != 0) {
    PostMessage(TVM_EXPAND, kCollapseReset, LPARAM(item));
    return 1;
  }
  return 0;
}

void CWaitingTreeCtrl::OnItemExpanded(const NMTREEVIEWW* tv) {
  if ((tv->action & TVE_ACTIONMASK) == TVE_EXPAND) ExpandItem(tv->itemNew.hItem);
}

BOOL CWaitingTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(lParam);
    if (tv->hdr.code == TVN_ITEMEXPANDINGW) {
      *result = OnItemExpanding(tv);
      return TRUE;
    }
    if (tv->hdr.code == TVN_ITEMEXPANDEDW) OnItemExpanded(tv);
  }
  return CCustomTree::OnChildNotify(message, wParam, lParam, result);
}
