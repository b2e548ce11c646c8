// What the user does to the items of a CCustomTree beyond selecting them:
// three-state check boxes with propagation, renaming in place, deleting the
// selection, the clipboard keys, and dragging items inside the tree.
#include <vector>

#include "platform/win32/clipboard.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_timers.h"
#include "qorltools/controls/custom_tree.h"

namespace {

// Height in client pixels of the band at the top and bottom edge where a drag scrolls the tree.
constexpr int kScrollZone = 20;
constexpr long long kHoverExpandDelay = 500;

long long Now() { return (long long)LayerTickCount(); }

}  // namespace

// ---- Check states ----

_TreeCheckState CCustomTree::IsCheck(HTREEITEM item) {
  if (item == nullptr) return TREE_CHECK_NONE;
  // The state-image index sits in bits 12 to 15, and the enum values are those indexes: 0x2000 >>
  // 12 gives 2, TREE_CHECK_UNCHECKED.
  return _TreeCheckState(GetItemState(item, TVIS_STATEIMAGEMASK) >> 12);
}

// Sets this one item, without asking CanChangeCheckState and without touching parents or children.
// Callers ask for permission first and do their own propagation.
void CCustomTree::SetCheck(HTREEITEM item, _TreeCheckState state, bool notify) {
  if (item == nullptr) return;
  SetItemState(item, UINT(state) << 12, TVIS_STATEIMAGEMASK);
  if (notify) CheckStateChange(item, state);
}

// Turns the ancestors of item mixed, not item itself. An ancestor that refuses is skipped and the
// climb goes on above it.
void CCustomTree::SetParentGrayState(HTREEITEM item, bool notify) {
  if (!HasCheckBoxes() || item == nullptr) return;
  for (HTREEITEM at = GetParentItem(item); at != nullptr; at = GetParentItem(at))
    if (CanChangeCheckState(at, TREE_CHECK_MIXED)) SetCheck(at, TREE_CHECK_MIXED, notify);
}

// Handles item and the siblings after it, so pass the first child to cover a whole level. Children
// are visited before their parent. The function only ever raises refused, so the caller must start
// it at 0.
void CCustomTree::RecurseCheckItem(HTREEITEM item, _TreeCheckState state, int& refused) {
  for (HTREEITEM at = item; at != nullptr; at = GetNextSiblingItem(at)) {
    if (HTREEITEM child = GetChildItem(at)) RecurseCheckItem(child, state, refused);
    if (CanChangeCheckState(at, state)) {
      // A refusal counts only if the item is left in another state; a locked item that already has
      // the wanted state does not disturb its ancestors.
      SetCheck(at, state, true);
    } else if (IsCheck(at) != state) {
      SetParentGrayState(at, true);
      refused = 1;
    }
  }
}

namespace {
// Whether a sibling of item, before or after it, has another state than state.
bool SiblingDiffers(CCustomTree& tree, HTREEITEM item, _TreeCheckState state) {
  for (HTREEITEM at = tree.GetPrevSiblingItem(item); at != nullptr; at = tree.GetPrevSiblingItem(at))
    if (tree.IsCheck(at) != state) return true;
  for (HTREEITEM at = tree.GetNextSiblingItem(item); at != nullptr; at = tree.GetNextSiblingItem(at))
    if (tree.IsCheck(at) != state) return true;
  return false;
}
}  // namespace

// Applies a user's check to an item, its descendants and then its ancestors. Begin and
// EndCheckStateChange bracket the whole change, while CheckStateChange fires for each item set.
void CCustomTree::UserCheckItem(HTREEITEM item, _TreeCheckState state) {
  if (!HasCheckBoxes() || item == nullptr || !CanChangeCheckState(item, state)) return;
  BeginCheckStateChange();
  // This has to come before the descent: a descendant that refuses turns its ancestors mixed, and
  // setting the item afterwards would wipe that out.
  SetCheck(item, state, true);
  int refused = 0;
  if (HTREEITEM child = GetChildItem(item)) RecurseCheckItem(child, state, refused);
  // After a refusal the descent has already grayed the ancestors, so the upward pass is left out.
  if (!refused) {
    _TreeCheckState c = IsCheck(item);
    if (c == TREE_CHECK_MIXED || SiblingDiffers(*this, item, c)) {
      SetParentGrayState(item, true);
    } else {
      // Here all siblings agree with the item, so the parent may take the same state. Example: the
      // last unchecked child of P is checked, so P becomes checked; if P has an unchecked sibling,
      // c turns mixed and P's parent becomes mixed.
      for (HTREEITEM at = GetParentItem(item); at != nullptr; at = GetParentItem(at)) {
        if (CanChangeCheckState(at, c)) SetCheck(at, c, true);
        // The state is read back from the item rather than assumed, because it may have refused
        // the change.
        c = SiblingDiffers(*this, at, IsCheck(at)) ? TREE_CHECK_MIXED : IsCheck(at);
      }
    }
  }
  EndCheckStateChange();
}

// Sets the items one by one with no propagation. Items already in the state are skipped, so they
// raise no CheckStateChange.
void CCustomTree::CheckAll(_TreeCheckState state, bool notify) {
  if (!HasCheckBoxes()) return;
  if (notify) BeginCheckStateChange();
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (IsCheck(item) != state && CanChangeCheckState(item, state)) SetCheck(item, state, notify);
  if (notify) EndCheckStateChange();
}

void CCustomTree::InvertCheck(bool notify) {
  if (!HasCheckBoxes()) return;
  if (notify) BeginCheckStateChange();
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true)) {
    const _TreeCheckState now = IsCheck(item);
    // A mixed item has no opposite. A parent with one checked and one unchecked child stays mixed
    // after both children are swapped.
    if (now == TREE_CHECK_MIXED) continue;
    const _TreeCheckState next = now == TREE_CHECK_CHECKED ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED;
    if (CanChangeCheckState(item, next)) SetCheck(item, next, notify);
  }
  if (notify) EndCheckStateChange();
}

void CCustomTree::CheckItems(CXArray<CTreeNode*>& nodes, _TreeCheckState state, bool notify) {
  // An empty list leaves the tree as it is; it does not clear the other checks.
  if (!HasCheckBoxes() || nodes.GetSize() == 0) return;
  if (notify) BeginCheckStateChange();
  // First puts all items that allow it into the opposite state, so that the listed nodes stand out
  // afterwards. With notify set, this nests a second Begin/EndCheckStateChange pair inside the
  // outer one, which overrides must tolerate.
  CheckAll(state == TREE_CHECK_CHECKED ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED, true);
  CHashTable<CTreeNode*> wanted;
  for (int i = 0; i < nodes.GetSize(); ++i) wanted.Insert(nodes[i]);
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (wanted.IsFound(GetItemNode(item)) && IsCheck(item) != state && CanChangeCheckState(item, state))
      SetCheck(item, state, notify);
  if (notify) EndCheckStateChange();
}

// Returns the state shared by the whole level item belongs to, or mixed if its members differ. Any
// member of the level will do as item; TREE_CHECK_NONE as expected means no particular state is
// required.
_TreeCheckState CCustomTree::GetCheckLevelState(HTREEITEM item, int recursive, _TreeCheckState expected) {
  if (item == nullptr) return TREE_CHECK_NONE;
  const _TreeCheckState state = IsCheck(item);
  if (expected != TREE_CHECK_NONE && expected != state) return TREE_CHECK_MIXED;
  HTREEITEM parent = GetParentItem(item);
  for (HTREEITEM at = parent != nullptr ? GetChildItem(parent) : GetRootItem(); at != nullptr; at = GetNextSiblingItem(at)) {
    if (IsCheck(at) != state) return TREE_CHECK_MIXED;
    // Each child level must be uniform and have the same state as this one: two checked siblings,
    // one with an unchecked child, give mixed.
    if (recursive)
      if (HTREEITEM child = GetChildItem(at))
        if (GetCheckLevelState(child, 1, state) != state) return TREE_CHECK_MIXED;
  }
  return state;
}

// ---- Renaming ----

int CCustomTree::EditItem(HTREEITEM item) {
  // Only one label can be edited at a time, so a request during a running edit is refused.
  if (item == nullptr || GetEditControl() != nullptr || !UserCanRenameItem(item)) return 0;
  SelectItem(item, true);
  HWND edit = HWND(SendMessage(TVM_EDITLABELW, 0, LPARAM(item)));
  if (edit == nullptr || !::IsWindow(edit)) return 0;
  if (m_labelEdit == nullptr) m_labelEdit = new CCustomTreeEdit;
  // The wrapper object is reused for later edits, but it can be attached to only one window, so it
  // must let go of the previous edit box first.
  if (m_labelEdit->m_hWnd != nullptr) m_labelEdit->UnsubclassWindow();
  m_labelEdit->SubclassWindow(edit);
  return 1;
}

BOOL CCustomTree::PreTranslateMessage(MSG* msg) {
  // While a label is edited, these keys and all Ctrl combinations go straight to the focused
  // window, before accelerators or dialog navigation can take them. Returning TRUE keeps the
  // message from being dispatched a second time.
  if (msg != nullptr && msg->message == WM_KEYDOWN && GetEditControl() != nullptr &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_DELETE || ::GetKeyState(VK_CONTROL) < 0)) {
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
    return TRUE;
  }
  return CTreeCtrl::PreTranslateMessage(msg);
}

namespace {
// Sends a copy or cut to the label's edit box when some of its text is selected.
bool ActOnEditSelection(CEdit* edit, UINT message) {
  if (edit == nullptr) return false;
  int start = 0, end = 0;
  edit->GetSel(start, end);
  // Equal ends mean an empty selection. False tells the caller that the edit box did not take the
  // command.
  if (start == end) return false;
  edit->SendMessage(message);
  return true;
}
}  // namespace

bool CCustomTree::OnEditCopy() { return ActOnEditSelection(GetEditControl(), WM_COPY); }
bool CCustomTree::OnEditCut() { return ActOnEditSelection(GetEditControl(), WM_CUT); }

bool CCustomTree::OnEditPaste() {
  CEdit* edit = GetEditControl();
  // Windows also offers CF_TEXT when the clipboard holds Unicode text, so this one test covers
  // both.
  if (edit == nullptr || !::IsClipboardFormatAvailable(CF_TEXT)) return false;
  edit->Paste();
  return true;
}

bool CCustomTree::OnEditUndo() {
  CEdit* edit = GetEditControl();
  if (edit == nullptr || !edit->SendMessage(EM_CANUNDO)) return false;
  edit->SendMessage(EM_UNDO);
  return true;
}

// ---- Deleting the selection ----

bool CCustomTree::UserCanDeleteSelectedItems() {
  // One refusal rejects the whole selection; an empty selection passes.
  for (unsigned int pos = m_selection.GetFirst(); pos != kHashEndPosition;)
    if (!UserCanDeleteItem(m_selection.GetNext(pos))) return false;
  return true;
}

void CCustomTree::UserDeleteSelectedItems(int selectNeighbour) {
  // Deleting changes the selection set, so the loop works on a copy of it.
  CXArray<HTREEITEM> snapshot;
  if (GetSelectedItems(snapshot) == 0) return;
  MultiSelection bracket(*this);
  Raise guard(m_notifyGuard);
  HTREEITEM neighbour = nullptr;
  // Looks for the item to select afterwards: the nearest ancestor of the first selected item that
  // is not itself selected and so due for deletion.
  if (selectNeighbour)
    if (HTREEITEM first = GetFirstSelectedItem())
      for (HTREEITEM at = GetParentItem(first); at != nullptr; at = GetParentItem(at))
        if (!IsSelectedState(at)) {
          neighbour = at;
          break;
        }
  bool anyAllowed = false;
  {
    Raise deleting(m_deletionDepth);
    BeginDeleteItem();
    for (int i = 0; i < snapshot.GetSize(); ++i) {
      HTREEITEM item = snapshot[i];
      // Such a handle is no longer valid and must not reach the virtual operations.
      if (m_deleted.IsFound(item)) continue;  // it went with an ancestor
      if (UserCanDeleteItem(item)) {
        anyAllowed = true;
        UserDeleteItem(item);
      }
    }
    EndDeleteItem(anyAllowed);
  }
  // This test needs m_deleted, so it must precede the Clear. The neighbour can have gone too, for
  // example with a selected ancestor further up.
  if (neighbour != nullptr && m_deleted.IsFound(neighbour)) neighbour = nullptr;
  m_deleted.Clear();
  // Items that refused deletion may still be selected; the neighbour is chosen only when nothing
  // is.
  if (m_selection.GetCount() == 0 && neighbour != nullptr) {
    SelectItem(neighbour, true);
    SetSelectedState(neighbour, true);
  }
}

// ---- Drag and drop ----

void CCustomTree::BeginDrag(HTREEITEM item, CPoint point) {
  if (m_dragMode != TREE_DRAG_NONE) return;
  m_dropTarget = nullptr;
  if (item == nullptr) return;
  const TreeDragDropMode mode = UserCanDragItem(item);
  if (mode == TREE_DRAG_NONE) return;
  m_dragMode = mode;
  m_dragItem = item;
  // The window layer makes no drag images: the drag runs without one.
  if (!IsSingle()) {
    ClearSelection(false);
    SetCaret(nullptr);
  }
  m_anchor = nullptr;
  m_dragTimer = SetTimer(kTreeDragTimer, 75);
  // With the capture, mouse moves and the button release reach the tree even outside its window.
  SetCapture();
  // Called last, so that an override of DoDrag finds the drag state complete.
  DoDrag(item, point);
}

void CCustomTree::BeginExternalDrag(CPoint) {
  if (m_dragMode != TREE_DRAG_NONE) return;
  m_dragMode = TREE_DRAG_EXTERNAL;
  // With no dragged item, DropIsValid has no ancestor to compare and accepts any item as target.
  m_dragItem = nullptr;
  m_dragTimer = SetTimer(kTreeDragTimer, 1);
}

// Refuses a target below the dragged item: with A > B > C, dragging A over C climbs to B, then A,
// and returns null. The dragged item itself passes; OnLButtonUp ignores that drop.
HTREEITEM CCustomTree::DropIsValid(HTREEITEM dragItem, HTREEITEM target) {
  if (target == nullptr) return nullptr;
  if (dragItem != nullptr)
    for (HTREEITEM at = GetParentItem(target); at != nullptr; at = GetParentItem(at))
      if (at == dragItem) return nullptr;
  return target;
}

BOOL CCustomTree::OnDrag(CPoint point) {
  if (m_dragMode == TREE_DRAG_NONE) return FALSE;
  UINT hit = 0;
  HTREEITEM hover = HitTest(point, &hit);
  // m_hoverItem is what lies under the cursor, m_dropTarget what the drop accepts; OnLButtonUp
  // needs both. The delay restarts whenever the hovered item changes, and a collapsed item opens
  // on the first call after it has run out.
  if (hover != m_hoverItem) {
    m_hoverItem = hover;
    m_hoverStartTime = Now();
  } else if (hover != nullptr && Now() - m_hoverStartTime > kHoverExpandDelay && GetChildItem(hover) != nullptr &&
             !GetItemState(hover, TVIS_EXPANDED)) {
    Expand(hover, TVE_EXPAND);
  }
  m_dropTarget = DropIsValid(m_dragItem, m_hoverItem);
  SelectDropTarget(m_dropTarget);
  return m_dropTarget != nullptr;
}

void CCustomTree::PerformScroll(CPoint point) {
  ++m_scrollTicks;
  CRect client;
  GetClientRect(&client);
  HTREEITEM candidate = nullptr;
  if (point.y < client.top + kScrollZone) {
    const int d = std::max(0, int(point.y - client.top));
    // Scrolls faster near the edge: at distance 0, or beyond the edge, d / 5 + 1 is 1 and every
    // tick scrolls; at 12 pixels it is 3, so every third tick does.
    if (m_scrollTicks % (d / 5 + 1) != 0) return;
    candidate = GetFirstVisibleItem();
    SendMessage(WM_VSCROLL, SB_LINEUP);
  } else if (point.y > client.bottom - kScrollZone) {
    const int d = std::max(0, int(client.bottom - point.y));
    if (m_scrollTicks % (d / 5 + 1) != 0) return;
    candidate = GetFirstVisibleItem();
    const int count = int(GetVisibleCount());
    // Steps from the first visible item to the last, stopping early when the items do not fill the
    // window.
    for (int i = 1; i < count && candidate != nullptr; ++i) {
      HTREEITEM next = GetNextVisibleItem(candidate);
      if (next == nullptr) break;
      candidate = next;
    }
    SendMessage(WM_VSCROLL, SB_LINEDOWN);
  } else {
    return;
  }
  m_dropTarget = DropIsValid(m_dragItem, candidate);
  SelectDropTarget(m_dropTarget);
}

// Resets all drag state, so callers must copy the items they still need beforehand. The mode is
// cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a nested call then returns
// immediately.
void CCustomTree::EndDrag() {
  if (m_dragMode == TREE_DRAG_NONE) return;
  KillTimer(kTreeDragTimer);
  m_dragTimer = UINT_PTR(-1);
  m_dragMode = TREE_DRAG_NONE;
  delete m_dragImage;
  m_dragImage = nullptr;
  m_dropTarget = m_dragItem = m_hoverItem = nullptr;
  m_scrollTicks = 0;
  m_hoverStartTime = 0;
  m_buttonDownTime = -1;
  SelectDropTarget(nullptr);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CCustomTree::OnMouseMove(UINT, CPoint point) {
  if (m_dragMode == TREE_DRAG_INTERNAL) {
    OnDrag(point);
    return;
  }
  Default();
}

void CCustomTree::OnTimer(UINT_PTR) {
  if (m_mode & CUSTOMTREE_READ_ONLY) return;
  // A non-negative key state means the button is up. If its release never reached the tree, the
  // drag ends here without a drop.
  if (m_dragMode == TREE_DRAG_INTERNAL && ::GetAsyncKeyState(VK_LBUTTON) >= 0) {
    EndDrag();
    return;
  }
  // A timer message carries no position, so the cursor is polled; this keeps scrolling going while
  // the mouse rests.
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  PerformScroll(CPoint(cursor.x, cursor.y));
}

void CCustomTree::OnLButtonUp(UINT flags, CPoint point) {
  m_buttonDownTime = -1;
  Default();
  if (m_dragMode == TREE_DRAG_INTERNAL) {
    // EndDrag nulls these members, so they are saved first.
    HTREEITEM source = m_dragItem, target = m_dropTarget, hover = m_hoverItem;
    EndDrag();
    if (source == nullptr || source == target) return;
    // Over an item the drop refuses (one of the dragged item's own
    // descendants) nothing happens; only empty space drops at the top level.
    if (target == nullptr && hover != nullptr) return;
    if (target != nullptr) Expand(target, TVE_EXPAND);
    // A move is a copy followed by deleting the source, in that order because the copy reads the
    // source. Holding Ctrl leaves the source in place.
    HTREEITEM copy = CopyBranch(source, target, TVI_SORT);
    if (!(flags & MK_CONTROL)) SendMessage(TVM_DELETEITEM, 0, LPARAM(source));
    if (copy != nullptr) SelectItem(copy, true);
    return;
  }
  if (!HasCheckBoxes()) return;
  UINT hit = 0;
  HTREEITEM item = HitTest(point, &hit);
  if (item == nullptr || !(hit & TVHT_ONITEMSTATEICON)) return;
  BeginCheckStateChange();
  // Clicking the box of an unselected item selects it alone; clicking one inside the selection
  // changes all selected items.
  if (!IsItemSelected(item)) SelectItem(item, true);
  // The clicked item decides the state for all of them; a mixed box becomes checked.
  const _TreeCheckState state = IsCheck(item) == TREE_CHECK_CHECKED ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED;
  // Collected first because UserCheckItem calls virtual operations that may alter the selection.
  std::vector<HTREEITEM> selected;
  for (HTREEITEM at = GetFirstSelectedItem(); at != nullptr; at = GetNextSelectedItem(at, false)) selected.push_back(at);
  for (HTREEITEM at : selected) UserCheckItem(at, state);
  EndCheckStateChange();
}

// Copies a single item without its children and returns the new handle, or null if the item cannot
// be read.
HTREEITEM CCustomTree::CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter) {
  if (item == nullptr) return nullptr;
  wchar_t text[1024] = {0};
  TVITEMW source{};
  source.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  source.hItem = item;
  source.pszText = text;
  source.cchTextMax = int(std::size(text));
  source.stateMask = TVIS_STATEIMAGEMASK;
  if (!GetItem(&source)) return nullptr;
  LPARAM data = source.lParam;
  // With a model bound, the node is copied too and the new item carries the copy's data. Without
  // one, both items hold the same lParam value.
  if (m_tree != nullptr) {
    CTreeNode* node = GetItemNode(item);
    CTreeNode* parentNode = newParent != nullptr ? GetItemNode(newParent) : m_tree->GetRoot();
    CTreeNode* copied = node != nullptr ? m_tree->CopyNode(node, parentNode, false, 0) : nullptr;
    data = LPARAM(GetItemNodeData(copied));
  }
  TVINSERTSTRUCTW insert{};
  insert.hParent = newParent != nullptr ? newParent : TVI_ROOT;
  insert.hInsertAfter = insertAfter;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = text;
  insert.item.iImage = source.iImage;
  insert.item.iSelectedImage = source.iSelectedImage;
  insert.item.lParam = data;
  // Only the check state is carried over; the copy starts neither selected nor expanded.
  insert.item.state = source.state & TVIS_STATEIMAGEMASK;
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  return InsertItem(&insert);
}

HTREEITEM CCustomTree::CopyBranch(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter) {
  HTREEITEM top = CopyItem(item, newParent, insertAfter);
  if (top == nullptr) return nullptr;
  // A copy made inside the branch itself is not copied again.
  struct Walk {
    CCustomTree& tree;
    HTREEITEM top;
    void Run(HTREEITEM from, HTREEITEM to) {
      // The children are listed before any is copied, so that new items inserted under the same
      // parent do not join the walk. TVI_LAST then keeps their order; insertAfter applies to the
      // top item only.
      std::vector<HTREEITEM> children;
      for (HTREEITEM c = tree.GetChildItem(from); c != nullptr; c = tree.GetNextSiblingItem(c))
        if (c != top) children.push_back(c);
      for (HTREEITEM c : children)
        if (HTREEITEM copy = tree.CopyItem(c, to, TVI_LAST)) Run(c, copy);
    }
  } walk{*this, top};
  walk.Run(item, top);
  return top;
}
