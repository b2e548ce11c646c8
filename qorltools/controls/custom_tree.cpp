// The tree control base: model binding, item helpers, the selection mirror
// and the mouse and keyboard selection. Check states, editing, deletion and
// drag and drop are in custom_tree_editing.cpp.
#include "qorltools/controls/custom_tree.h"

#include <vector>

#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_timers.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/xexception.h"

IMPLEMENT_DYNAMIC(CCustomTreeEdit, CEdit)
IMPLEMENT_DYNCREATE(CCustomTree, CTreeCtrl)

namespace {

const UINT kDifferMessage = RegisterWindowMessageW(L"CustomTreeDifferMsg");

constexpr UINT TVS_EX_DOUBLEBUFFER = 0x0004;
constexpr UINT kStateMaskImages = 0xFF00;
// A drag starting sooner than this after the press is taken for a click.
constexpr long long kDragDelay = 80;

bool IsRootMarker(HTREEITEM item) { return item == nullptr || item == TVI_ROOT; }

// Fills the control from the model, one traversal call at a time.
class AddTreeCallback : public TreeTraversalCallback {
 public:
  AddTreeCallback(CTree* tree, CCustomTree& control, TVINSERTSTRUCTW& item, bool useNodeIcons, int expand,
                  CHashTable<CTreeNode*>* collapsed, int& notifyGuard)
      : TreeTraversalCallback(tree),
        m_control(control),
        m_item(item),
        m_nodeIcons(useNodeIcons),
        m_expand(expand),
        m_collapsed(collapsed),
        m_notifyGuard(notifyGuard) {}

  bool OnNode(CTreeNode* node, int code) override {
    if (!m_control.CanAddNode(node)) return true;
    if (code == TreeNodeAfter) {
      m_item.hParent = IsRootMarker(m_item.hParent) ? TVI_ROOT : m_control.GetParentItem(m_item.hParent);
      if (m_item.hParent == nullptr) m_item.hParent = TVI_ROOT;
      return true;
    }
    const bool withChildren = code == TreeNodeBefore;
    const bool expanded = withChildren && m_expand != 0 && (m_collapsed == nullptr || !m_collapsed->IsFound(node));
    const CXTString<wchar_t> name = node->GetDisplayName();
    m_item.item.pszText = const_cast<LPWSTR>(static_cast<const wchar_t*>(name));
    m_item.item.iImage = m_control.GetItemIcon(node, m_expand != 0);
    m_item.item.iSelectedImage = m_item.item.iImage;
    m_item.item.lParam = LPARAM(m_control.GetItemNodeData(node));
    m_item.item.state = 0;
    if (m_nodeIcons)
      m_item.item.state = UINT((m_control.GetMaskIcon(node, m_expand != 0) << 4) | m_control.GetOverlayIcon(node, m_expand != 0))
                          << 8;
    if (expanded) m_item.item.state |= TVIS_EXPANDED;
    m_control.AttachTreeItemCallback(node, m_item);
    HTREEITEM inserted = m_control.InsertItem(&m_item);
    if (inserted != nullptr && !m_selected && (m_item.item.state & TVIS_SELECTED) && (m_item.item.stateMask & TVIS_SELECTED)) {
      m_selected = true;
      ++m_notifyGuard;
      m_control.SelectItem(inserted, false);
      --m_notifyGuard;
    }
    if (withChildren && inserted != nullptr) m_item.hParent = inserted;
    return true;
  }

 private:
  CCustomTree& m_control;
  TVINSERTSTRUCTW& m_item;
  bool m_nodeIcons;
  int m_expand;
  CHashTable<CTreeNode*>* m_collapsed;
  int& m_notifyGuard;
  bool m_selected = false;
};

}  // namespace

UINT CCustomTree::DifferMessage() { return kDifferMessage; }

CCustomTree::CCustomTree(int mode) : m_mode(unsigned(mode)) {}

CCustomTree::~CCustomTree() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  delete m_labelEdit;
  delete m_dragImage;
}

LPCWSTR CCustomTree::GetWndClass() {
  static const std::wstring name = AfxRegisterWndClass(0);
  return name.c_str();
}

// ---- Virtual operations ----

BOOL CCustomTree::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CTreeCtrl::Create(style, rect, parent, id)) return FALSE;
  SendMessage(TVM_SETEXTENDEDSTYLE, TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
  return TRUE;
}

int CCustomTree::UserRenameItem(HTREEITEM, CXTString<wchar_t>&) { return 1; }
int CCustomTree::UserCanRenameItem(HTREEITEM) { return 1; }
int CCustomTree::UserCanDeleteItem(HTREEITEM) { return 1; }
int CCustomTree::UserDeleteItem(HTREEITEM item) { return int(SendMessage(TVM_DELETEITEM, 0, LPARAM(item))); }
int CCustomTree::GetMaskIcon(HTREEITEM, bool) { return 0; }
int CCustomTree::GetMaskIcon(CTreeNode*, bool) { return 0; }
int CCustomTree::GetOverlayIcon(HTREEITEM, bool) { return 0; }
int CCustomTree::GetOverlayIcon(CTreeNode*, bool) { return 0; }

int CCustomTree::GetItemIcon(HTREEITEM item, bool expanded) {
  if (item == nullptr || GetChildItem(item) == nullptr) return m_leafImage;
  return expanded ? m_openFolderImage : m_closedFolderImage;
}

int CCustomTree::GetItemIcon(CTreeNode* node, bool expanded) {
  if (node == nullptr || node->GetChild() == nullptr) return m_leafImage;
  return expanded ? m_openFolderImage : m_closedFolderImage;
}

int CCustomTree::GetSelectedItemIcon(HTREEITEM item, bool expanded) { return CCustomTree::GetItemIcon(item, expanded); }
int CCustomTree::GetSelectedItemIcon(CTreeNode* node, bool expanded) { return CCustomTree::GetItemIcon(node, expanded); }
int CCustomTree::CanChangeCheckState(HTREEITEM, _TreeCheckState) { return 1; }
bool CCustomTree::CanAddNode(CTreeNode*) { return true; }
TreeDragDropMode CCustomTree::UserCanDragItem(HTREEITEM) { return TREE_DRAG_INTERNAL; }
int CCustomTree::DoDrag(HTREEITEM, CPoint&) { return 1; }

BOOL CCustomTree::ReplaceIcon(HTREEITEM item, bool expanded) {
  TVITEMW t{};
  t.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  t.hItem = item;
  if (m_tree != nullptr) {
    CTreeNode* node = GetItemNode(item);
    t.iImage = GetItemIcon(node, expanded);
    t.iSelectedImage = GetSelectedItemIcon(node, expanded);
    if (HasCheckBoxes()) t.state = UINT((GetMaskIcon(node, expanded) << 4) | GetOverlayIcon(node, expanded)) << 8;
  } else {
    t.iImage = GetItemIcon(item, expanded);
    t.iSelectedImage = GetSelectedItemIcon(item, expanded);
    if (HasCheckBoxes()) t.state = UINT((GetMaskIcon(item, expanded) << 4) | GetOverlayIcon(item, expanded)) << 8;
  }
  if (HasCheckBoxes()) {
    t.mask |= TVIF_STATE;
    t.stateMask = kStateMaskImages;
  }
  return BOOL(SendMessage(TVM_SETITEMW, 0, LPARAM(&t)));
}

CTreeNode* CCustomTree::GetItemNode(HTREEITEM item) {
  if (IsRootMarker(item)) return nullptr;
  return reinterpret_cast<CTreeNode*>(GetItemData(item));
}

DWORD_PTR CCustomTree::GetItemNodeData(CTreeNode* node) { return DWORD_PTR(node); }

void CCustomTree::AttachTreeInitItemCallback(TVINSERTSTRUCTW&, bool& useNodeIcons) { useNodeIcons = false; }

bool CCustomTree::ReplaceFolderImage(int& slot, UINT bitmapId, bool masked) {
  HBITMAP bitmap = ::LoadBitmapW(xFrameworkResources(), MAKEINTRESOURCEW(WORD(bitmapId)));
  if (bitmap == nullptr || m_itemImages.GetSafeHandle() == nullptr) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    return false;
  }
  if (slot >= 0) {
    // The old picture goes; the pictures after it move down one place.
    m_itemImages.Remove(slot);
    for (int* other : {&m_openFolderImage, &m_closedFolderImage, &m_leafImage})
      if (other != &slot && *other > slot) --*other;
    slot = -1;
  }
  slot = masked ? m_itemImages.Add(bitmap, COLORREF(0x0000FF)) : m_itemImages.Add(bitmap, HBITMAP(nullptr));
  ::DeleteObject(bitmap);
  return slot >= 0;
}

bool CCustomTree::SetOpenFolderIcon(UINT bitmapId) { return ReplaceFolderImage(m_openFolderImage, bitmapId, true); }
bool CCustomTree::SetCloseFolderIcon(UINT bitmapId) { return ReplaceFolderImage(m_closedFolderImage, bitmapId, true); }
bool CCustomTree::SetItemIcon(UINT bitmapId) { return ReplaceFolderImage(m_leafImage, bitmapId, false); }

void CCustomTree::InitializeControl() {
  m_itemImages.Create(16, 16, ILC_COLOR8 | ILC_MASK, 3, 1);
  SetCloseFolderIcon(IDB_TREE_CLOSED_FOLDER);
  SetOpenFolderIcon(IDB_TREE_OPEN_FOLDER);
  SetItemIcon(IDB_TREE_LEAF);
  PostMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(m_itemImages.GetSafeHandle()));
  if (HasCheckBoxes()) {
    m_stateImages.Create(16, 16, ILC_COLOR8 | ILC_MASK, 4, 2);
    HBITMAP bitmap = ::LoadBitmapW(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDB_TREE_CHECK_STATES)));
    if (bitmap != nullptr) {
      m_stateImages.Add(bitmap, COLORREF(0xFFFFFF));
      ::DeleteObject(bitmap);
    }
    PostMessage(TVM_SETIMAGELIST, TVSIL_STATE, LPARAM(m_stateImages.GetSafeHandle()));
  }
}

void CCustomTree::PreSubclassWindow() {
  CTreeCtrl::PreSubclassWindow();
  InitializeControl();
  PostMessage(TVM_SETEXTENDEDSTYLE, TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
}

// ---- Model binding ----

void CCustomTree::DeleteAllQuietly() {
  Raise keep(m_keepNodes), guard(m_notifyGuard), multi(m_multiDepth);
  SendMessage(TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
}

void CCustomTree::AttachTree(CTree* tree, int expand, int sort, HTREEITEM, CHashTable<CTreeNode*>* collapsed) {
  RedrawLock lock(*this);
  if (tree != nullptr && tree == m_tree) {
    DeleteAllItemsData();
    m_tree = nullptr;
  }
  DeleteAllQuietly();
  m_tree = tree;
  m_anchor = nullptr;
  if (tree == nullptr || tree->GetRoot() == nullptr) return;
  TVINSERTSTRUCTW item{};
  item.hParent = TVI_ROOT;
  item.hInsertAfter = sort != 0 ? TVI_SORT : TVI_FIRST;
  item.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  item.item.stateMask = TVIS_SELECTED | TVIS_BOLD | TVIS_EXPANDED;
  bool useNodeIcons = false;
  AttachTreeInitItemCallback(item, useNodeIcons);
  useNodeIcons = useNodeIcons && HasCheckBoxes();
  if (useNodeIcons) item.item.stateMask |= kStateMaskImages;
  AddTreeCallback callback(tree, *this, item, useNodeIcons, expand, collapsed, m_notifyGuard);
  tree->DoTraversal(tree->GetRoot(), TreeTraversalDescendants, &callback);
}

void CCustomTree::DetachTree(int deleteTree) {
  if (m_tree == nullptr) return;
  if (deleteTree) {
    DeleteAllQuietly();
    delete m_tree;
  } else {
    DeleteAllItemsData();
  }
  m_tree = nullptr;
}

void CCustomTree::DeleteAllItemsData() {
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true)) {
    const DWORD_PTR data = CTreeCtrl::GetItemData(item);
    DeleteItemData(data);
  }
}

HTREEITEM CCustomTree::FindItem(HTREEITEM first, CTreeNode* node, bool recursive) {
  if (node == nullptr || m_tree == nullptr) return nullptr;
  if (IsRootMarker(first)) first = GetRootItem();
  for (HTREEITEM item = first; item != nullptr; item = GetNextSiblingItem(item)) {
    if (recursive) {
      HTREEITEM child = GetChildItem(item);
      if (child != nullptr) {
        HTREEITEM found = FindItem(child, node, true);
        if (found != nullptr) return found;
      }
    }
    if (GetItemNode(item) == node) return item;
  }
  return nullptr;
}

HTREEITEM CCustomTree::UpdateItem(CTreeNode* node, bool add) {
  if (m_tree == nullptr || node == nullptr) return nullptr;
  if (HTREEITEM item = FindItem(nullptr, node, true)) {
    const CXTString<wchar_t> name = node->GetDisplayName();
    SetItemText(item, name);
    ReplaceIcon(item, (node->GetFlags() & kTreeNodeExpanded) != 0);
    return item;
  }
  if (!add) return nullptr;
  // The path from the top-level ancestor down to the node.
  std::vector<CTreeNode*> path(size_t(std::max(0, CTree::GetDepth(node))));
  CTreeNode* at = node;
  for (size_t i = path.size(); i-- > 0 && at != nullptr; at = at->GetParent()) path[i] = at;
  HTREEITEM parent = TVI_ROOT;
  HTREEITEM item = nullptr;
  for (CTreeNode* level : path) {
    item = nullptr;
    for (HTREEITEM c = parent == TVI_ROOT ? GetRootItem() : GetChildItem(parent); c != nullptr; c = GetNextSiblingItem(c))
      if (GetItemNode(c) == level) {
        item = c;
        break;
      }
    if (item == nullptr) {
      TVINSERTSTRUCTW insert{};
      insert.hParent = parent;
      insert.hInsertAfter = TVI_SORT;
      insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
      const CXTString<wchar_t> name = level->GetDisplayName();
      insert.item.pszText = const_cast<LPWSTR>(static_cast<const wchar_t*>(name));
      insert.item.iImage = insert.item.iSelectedImage = GetItemIcon(level, false);
      insert.item.lParam = LPARAM(GetItemNodeData(level));
      if (HasCheckBoxes()) {
        insert.item.mask |= TVIF_STATE;
        insert.item.stateMask = kStateMaskImages;
        insert.item.state = UINT((GetMaskIcon(level, false) << 4) | GetOverlayIcon(level, false)) << 8;
      }
      AttachTreeItemCallback(level, insert);
      item = InsertItem(&insert);
      if (item == nullptr) return nullptr;
    }
    parent = item;
  }
  return item;
}

BOOL CCustomTree::DeleteAllItems(bool deleteNodes) {
  if (deleteNodes) return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(TVI_ROOT)));
  Raise keep(m_keepNodes);
  return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(TVI_ROOT)));
}

BOOL CCustomTree::DeleteItem(HTREEITEM item, bool deleteNodes) {
  if (deleteNodes) return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(item)));
  Raise keep(m_keepNodes);
  return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(item)));
}

void CCustomTree::DeleteItems(HTREEITEM first, bool deleteNodes) {
  if (IsRootMarker(first)) return;
  std::vector<HTREEITEM> siblings;
  for (HTREEITEM item = first; item != nullptr; item = GetNextSiblingItem(item)) siblings.push_back(item);
  if (!deleteNodes) ++m_keepNodes;
  // Bottom-up: the control reports a branch's descendants before the item.
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) SendMessage(TVM_DELETEITEM, 0, LPARAM(*it));
  if (!deleteNodes) --m_keepNodes;
}

// ---- Navigation ----

HTREEITEM CCustomTree::GetNextItem(HTREEITEM item, bool includeChildren) {
  if (item == nullptr) return nullptr;
  if (includeChildren)
    if (HTREEITEM child = GetChildItem(item)) return child;
  for (HTREEITEM at = item; at != nullptr; at = GetParentItem(at))
    if (HTREEITEM next = GetNextSiblingItem(at)) return next;
  return nullptr;
}

HTREEITEM CCustomTree::GetLastItem(HTREEITEM item) {
  if (item == nullptr) {
    item = GetRootItem();
    if (item == nullptr) return nullptr;
    for (HTREEITEM next = GetNextSiblingItem(item); next != nullptr; next = GetNextSiblingItem(next)) item = next;
  }
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetChildItem(item)) {
    item = child;
    for (HTREEITEM next = GetNextSiblingItem(item); next != nullptr; next = GetNextSiblingItem(next)) item = next;
  }
  return item;
}

HTREEITEM CCustomTree::GetPrevItem(HTREEITEM item) {
  if (item == nullptr) return nullptr;
  if (HTREEITEM prev = GetPrevSiblingItem(item)) return GetLastItem(prev);
  return GetParentItem(item);
}

int CCustomTree::GetChildCount(HTREEITEM item, bool directOnly) {
  int count = 0;
  for (HTREEITEM c = IsRootMarker(item) ? GetRootItem() : GetChildItem(item); c != nullptr; c = GetNextSiblingItem(c)) {
    ++count;
    if (!directOnly) count += GetChildCount(c, false);
  }
  return count;
}

bool CCustomTree::IsSibling(HTREEITEM a, HTREEITEM b) {
  if (a == nullptr || b == nullptr) return false;
  return GetParentItem(a) == GetParentItem(b);
}

HTREEITEM CCustomTree::GetFirstSelectedItem() {
  if (m_selection.GetCount() == 0) return nullptr;
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (IsSelectedState(item)) return item;
  return nullptr;
}

HTREEITEM CCustomTree::GetNextSelectedItem(HTREEITEM item, bool siblingsOnly) {
  if (item == nullptr) return nullptr;
  for (HTREEITEM at = siblingsOnly ? GetNextSiblingItem(item) : GetNextItem(item, true); at != nullptr;
       at = siblingsOnly ? GetNextSiblingItem(at) : GetNextItem(at, true))
    if (IsSelectedState(at)) return at;
  return nullptr;
}

HTREEITEM CCustomTree::GetPrevSelectedItem(HTREEITEM item, bool siblingsOnly) {
  if (item == nullptr) return nullptr;
  for (HTREEITEM at = siblingsOnly ? GetPrevSiblingItem(item) : GetPrevItem(item); at != nullptr;
       at = siblingsOnly ? GetPrevSiblingItem(at) : GetPrevItem(at))
    if (IsSelectedState(at)) return at;
  return nullptr;
}

DWORD_PTR CCustomTree::GetItemData(HTREEITEM item) const {
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd)) throw CXInvalidArgException();
  return CTreeCtrl::GetItemData(item);
}

void CCustomTree::ExpandAll(HTREEITEM item, bool expand, bool thisItemOnly) {
  RedrawLock lock(*this);
  struct Walk {
    CCustomTree& tree;
    bool expand;
    void Run(HTREEITEM first, bool one) {
      for (HTREEITEM at = first; at != nullptr; at = one ? nullptr : tree.GetNextSiblingItem(at)) {
        HTREEITEM child = tree.GetChildItem(at);
        if (child == nullptr) continue;
        tree.SetItemState(at, expand ? TVIS_EXPANDED : 0, TVIS_EXPANDED);
        Run(child, false);
      }
    }
  } walk{*this, expand};
  if (IsRootMarker(item))
    walk.Run(GetRootItem(), false);
  else
    walk.Run(item, thisItemOnly);
}

void CCustomTree::SortItems(HTREEITEM item) {
  std::vector<HTREEITEM> parents;
  struct Collect {
    CCustomTree& tree;
    std::vector<HTREEITEM>& out;
    void Run(HTREEITEM at) {
      int children = 0;
      for (HTREEITEM c = at == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(at); c != nullptr;
           c = tree.GetNextSiblingItem(c)) {
        ++children;
        Run(c);
      }
      if (children >= 2) out.push_back(at);
    }
  } collect{*this, parents};
  collect.Run(IsRootMarker(item) ? TVI_ROOT : item);
  for (HTREEITEM parent : parents) SendMessage(TVM_SORTCHILDREN, 0, LPARAM(parent));
}

bool CCustomTree::SetRedraw(bool on) {
  if (!on) {
    if (m_redrawDepth++ == 0 && m_hWnd != nullptr) SendMessage(WM_SETREDRAW, FALSE);
  } else if (m_redrawDepth > 0) {
    if (--m_redrawDepth == 0 && m_hWnd != nullptr) {
      SendMessage(WM_SETREDRAW, TRUE);
      Invalidate(FALSE);
    }
  }
  return m_redrawDepth == 0;
}

void CCustomTree::SetMode(unsigned int mode, int on, int reset) {
  if (reset) m_mode &= ~0xFFFFu;
  if (on)
    m_mode |= mode & 0xFFFFu;
  else
    m_mode &= ~(mode & 0xFFFFu);
}

// ---- Selection ----

void CCustomTree::BeginMultiSelection() {
  if (!IsSingle()) ++m_multiDepth;
}

void CCustomTree::EndMultiSelection() {
  if (IsSingle() || m_multiDepth == 0) return;
  if (--m_multiDepth != 0) return;
  if (m_selection.GetCount() >= 2) {
    OnMultiSelectionChanged();
    return;
  }
  HTREEITEM first = nullptr;
  if (m_selection.GetCount() == 1) {
    unsigned int pos = m_selection.GetFirst();
    first = m_selection.GetNext(pos);
  }
  SelectionChange(first, first != nullptr);
}

void CCustomTree::ClearSelection(bool keepCaret) {
  if (m_selection.GetCount() == 0) return;
  CXArray<HTREEITEM> items;
  GetSelectedItems(items);
  for (int i = 0; i < items.GetSize(); ++i) SetItemState(items[i], 0, TVIS_SELECTED | TVIS_BOLD);
  if (!keepCaret) SetCaret(nullptr);
}

int CCustomTree::GetSelectedItems(CXArray<HTREEITEM>& items) const {
  items.RemoveAll(true);
  for (unsigned int pos = m_selection.GetFirst(); pos != kHashEndPosition;) items.Add(m_selection.GetNext(pos));
  return items.GetSize();
}

void CCustomTree::SelectItem(HTREEITEM item, bool clearOthers) {
  if (!IsSingle() && clearOthers) {
    ClearSelection(false);
    SetCaret(nullptr);
  }
  m_anchor = item;
  if (item == nullptr) return;
  if (IsSubtree() && GetChildItem(item) != nullptr) {
    MultiSelection bracket(*this);
    SetSelectedState(item, true);
    SetCaret(item);
    SelectChild(item, TREESEL_SELECT | TREESEL_EXPANDED_DESCENDANTS);
    return;
  }
  SetSelectedState(item, true);
  SetCaret(item);
}

namespace {
bool StateFromFlags(bool selected, unsigned int flags) {
  if (flags & TREESEL_INVERT) return !selected;
  return (flags & TREESEL_SELECT) != 0;
}
}  // namespace

void CCustomTree::SelectItem(HTREEITEM item, unsigned int flags, bool) {
  if (item == nullptr) return;
  SetSelectedState(item, StateFromFlags(IsSelectedState(item), flags));
  if (!IsSingle()) SelectChild(item, flags);
}

void CCustomTree::SelectChild(HTREEITEM item, unsigned int flags) {
  if (IsSingle() || item == nullptr) return;
  HTREEITEM first = item == TVI_ROOT ? GetRootItem() : GetChildItem(item);
  if (first == nullptr) return;
  if ((flags & TREESEL_EXPANDED_DESCENDANTS) && item != TVI_ROOT && !GetItemState(item, TVIS_EXPANDED)) return;
  RedrawLock lock(*this);
  MultiSelection bracket(*this);
  struct Walk {
    CCustomTree& tree;
    unsigned int flags;
    void Run(HTREEITEM from) {
      for (HTREEITEM at = from; at != nullptr; at = tree.GetNextSiblingItem(at)) {
        HTREEITEM child = tree.GetChildItem(at);
        if (child != nullptr && ((flags & TREESEL_ALL_DESCENDANTS) ||
                                 ((flags & TREESEL_EXPANDED_DESCENDANTS) && tree.GetItemState(at, TVIS_EXPANDED))))
          Run(child);
        tree.SetSelectedState(at, StateFromFlags(tree.IsSelectedState(at), flags));
      }
    }
  } walk{*this, flags};
  walk.Run(first);
}

void CCustomTree::SelectAll(bool select) { SelectChild(TVI_ROOT, TREESEL_ALL_DESCENDANTS | (select ? unsigned(TREESEL_SELECT) : 0u)); }
void CCustomTree::InvertSelection() { SelectChild(TVI_ROOT, TREESEL_ALL_DESCENDANTS | TREESEL_INVERT); }

int CCustomTree::SelectItems(HTREEITEM first, HTREEITEM last, int siblingsMode) {
  if (IsSingle()) return 0;
  ClearSelection(false);
  SetCaret(nullptr);
  if (first == nullptr || last == nullptr) return 0;
  HTREEITEM start = last, end = first;
  for (HTREEITEM at = first; at != nullptr; at = GetNextItem(at, true))
    if (at == last) {
      start = first, end = last;
      break;
    }
  MultiSelection bracket(*this);
  if (siblingsMode == 0 || IsSibling(first, last)) {
    SetCaret(last);
    for (HTREEITEM at = start; at != nullptr; at = siblingsMode ? GetNextSiblingItem(at) : GetNextVisibleItem(at)) {
      SetSelectedState(at, true);
      if (siblingsMode) SelectChild(at, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
      if (at == end) break;
    }
    return 1;
  }
  ClearSelection(false);
  SetCaret(nullptr);
  m_anchor = last;
  SetSelectedState(last, true);
  SelectChild(last, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
  return 0;
}

void CCustomTree::SelectItems(CXArray<CTreeNode*>& nodes, bool withDescendants) {
  RedrawLock lock(*this);
  MultiSelection bracket(*this);
  ClearSelection(false);
  if (nodes.GetSize() == 0) return;
  CHashTable<CTreeNode*> wanted;
  for (int i = 0; i < nodes.GetSize(); ++i) wanted.Insert(nodes[i]);
  int selected = 0;
  for (HTREEITEM item = GetRootItem(); item != nullptr && selected < nodes.GetSize(); item = GetNextItem(item, true)) {
    if (!wanted.IsFound(GetItemNode(item))) continue;
    SetSelectedState(item, true);
    if (selected++ == 0) SetCaret(item);
    if (withDescendants) SelectChild(item, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
  }
}

int CCustomTree::IsAllChildsSelected(HTREEITEM item, int expandedOnly) {
  if (item == nullptr || !IsSelectedState(item)) return 0;
  if (expandedOnly && !GetItemState(item, TVIS_EXPANDED)) return 1;
  for (HTREEITEM c = GetChildItem(item); c != nullptr; c = GetNextSiblingItem(c))
    if (!IsAllChildsSelected(c, expandedOnly)) return 0;
  return 1;
}

// ---- Messages ----

LRESULT CCustomTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The selection mirror sees the control's own messages first.
  switch (message) {
    case TVM_DELETEITEM:
      if (IsRootMarker(HTREEITEM(lParam))) m_selection.Clear();
      break;
    case TVM_SETITEMW: {
      const auto* in = reinterpret_cast<const TVITEMW*>(lParam);
      const LRESULT done = CTreeCtrl::WindowProc(message, wParam, lParam);
      if (done && in != nullptr && (in->mask & TVIF_STATE) && (in->stateMask & TVIS_SELECTED)) {
        if (in->state & TVIS_SELECTED)
          m_selection.Insert(in->hItem);
        else
          m_selection.Remove(in->hItem);
      }
      return done;
    }
    case TVM_INSERTITEMW: {
      const auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      const LRESULT done = CTreeCtrl::WindowProc(message, wParam, lParam);
      if (done && in != nullptr && (in->item.mask & TVIF_STATE) && (in->item.stateMask & TVIS_SELECTED) &&
          (in->item.state & TVIS_SELECTED))
        m_selection.Insert(HTREEITEM(done));
      return done;
    }
    case TVM_SELECTITEM: {
      if ((wParam & 0xFF) != TVGN_CARET) break;
      HTREEITEM before = CTreeCtrl::GetSelectedItem();
      const LRESULT done = CTreeCtrl::WindowProc(message, wParam, lParam);
      if (done) {
        if (lParam != 0) m_selection.Insert(HTREEITEM(lParam));
        // The item that was the caret loses its selected state with it.
        if (before != nullptr && before != HTREEITEM(lParam) && !IsSelectedState(before)) m_selection.Remove(before);
      }
      return done;
    }
    case TVM_GETSELECTEDCOUNT: return LRESULT(m_selection.GetCount());
    default: break;
  }
  if (message == kDifferMessage) return OnDifferMsg(wParam, lParam);
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(UINT(wParam), point); return 0;
    case WM_LBUTTONUP: OnLButtonUp(UINT(wParam), point); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(UINT(wParam), point); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(UINT(wParam), point); return 0;
    case WM_MOUSEMOVE: OnMouseMove(UINT(wParam), point); return 0;
    case WM_KEYDOWN: OnKeyDown(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_TIMER:
      if (wParam == kTreeDragTimer) {
        OnTimer(UINT_PTR(wParam));
        return 0;
      }
      break;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_KILLFOCUS: OnKillFocus(); return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: OnScroll(message, wParam, lParam); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    default: break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

BOOL CCustomTree::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY || lParam == 0) return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(lParam);
  switch (header->code) {
    case TVN_SELCHANGEDW: {
      *result = 0;
      HTREEITEM old = tv->itemOld.hItem, now = tv->itemNew.hItem;
      if (m_focusGuard != 0) {
        // Only the set follows while the focus arrives.
        if (old != nullptr && !IsSelectedState(old)) m_selection.Remove(old);
        if (now != nullptr && IsSelectedState(now)) m_selection.Insert(now);
        return TRUE;
      }
      const bool quiet = m_multiDepth != 0 || m_notifyGuard != 0;
      if (old != nullptr) {
        if (!IsSelectedState(old)) m_selection.Remove(old);
        SetItemState(old, 0, TVIS_BOLD);
        if (!quiet) SelectionChange(old, 0);
      }
      if (now != nullptr) {
        if (IsSelectedState(now)) m_selection.Insert(now);
        if (CTreeCtrl::GetSelectedItem() == now) SetItemState(now, TVIS_BOLD, TVIS_BOLD);
        if (!quiet) {
          if (m_selection.GetCount() < 2)
            SelectionChange(now, 1);
          else
            OnMultiSelectionChanged();
        }
      }
      return TRUE;
    }
    case TVN_ITEMEXPANDEDW: {
      HTREEITEM item = tv->itemNew.hItem;
      const bool expanded = GetItemState(item, TVIS_EXPANDED) != 0;
      if (m_tree != nullptr)
        if (CTreeNode* node = GetItemNode(item)) node->SetFlag(kTreeNodeExpanded, expanded);
      ReplaceIcon(item, expanded);
      if (expanded && IsItemSelected(item) && IsSubtree()) SelectChild(item, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
      *result = 0;
      return TRUE;
    }
    case TVN_DELETEITEMW: {
      HTREEITEM item = tv->itemOld.hItem;
      if (m_deletionDepth > 0) m_deleted.Insert(item);
      m_selection.Remove(item);
      if (item == m_anchor) m_anchor = nullptr;
      if (item == m_dropTarget) m_dropTarget = nullptr;
      if (item == m_hoverItem) m_hoverItem = nullptr;
      if (item == m_dragItem) m_dragItem = nullptr;
      if (m_tree != nullptr) {
        CTreeNode* node = m_keepNodes == 0 ? GetItemNode(item) : nullptr;
        const DWORD_PTR data = DWORD_PTR(tv->itemOld.lParam);
        if (data != 0) DeleteItemData(data);
        if (node != nullptr) m_tree->DeleteNode(node, nullptr);
      }
      *result = 0;
      return TRUE;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
      if (!IsModeSet(CUSTOMTREE_SELECTION_COLORS)) return FALSE;
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return TRUE;
      }
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (cd->nmcd.uItemState & CDIS_SELECTED)) {
        cd->clrText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        cd->clrTextBk = ::GetSysColor(COLOR_HIGHLIGHT);
      }
      *result = CDRF_DODEFAULT;
      return TRUE;
    }
    case NM_DBLCLK: {
      const DWORD at = ::GetMessagePos();
      CPoint point(GET_X_LPARAM(LPARAM(at)), GET_Y_LPARAM(LPARAM(at)));
      ScreenToClient(&point);
      UINT flags = 0;
      HTREEITEM item = HitTest(point, &flags);
      DoubleClick(item, flags);
      return FALSE;
    }
    case TVN_BEGINDRAGW: {
      *result = 0;
      if (m_buttonDownTime < 0 || (long long)(LayerTickCount()) - m_buttonDownTime < kDragDelay) return TRUE;
      HTREEITEM item = tv->itemNew.hItem;
      if (m_tree != nullptr && GetItemNode(item) == nullptr) return TRUE;
      BeginDrag(item, CPoint(tv->ptDrag.x, tv->ptDrag.y));
      return TRUE;
    }
    case TVN_BEGINRDRAGW: *result = 0; return TRUE;
    case TVN_BEGINLABELEDITW: {
      const auto* d = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
      *result = UserCanRenameItem(d->item.hItem) ? 0 : 1;
      return TRUE;
    }
    case TVN_ENDLABELEDITW: {
      const auto* d = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
      HTREEITEM item = d->item.hItem;
      SelectItem(item, true);
      SetSelectedState(item, true);
      *result = 0;
      if (d->item.pszText != nullptr) {
        CXTString<wchar_t> text(d->item.pszText);
        const std::wstring current = GetItemText(item);
        if (current != d->item.pszText) *result = UserRenameItem(item, text) != 0;
      }
      return TRUE;
    }
    default: break;
  }
  return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CCustomTree::OnLButtonDown(UINT flags, CPoint point) {
  if (m_mode & CUSTOMTREE_MENU_SHOWING) return;
  if (::GetFocus() != m_hWnd) SetFocus();
  UINT hit = 0;
  HTREEITEM item = HitTest(point, &hit);
  const bool onItem = item != nullptr && (hit & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMBUTTON));
  if (item != nullptr && HasCheckBoxes() && (hit & TVHT_ONITEMSTATEICON)) return;  // checked on release
  if (onItem) {
    m_buttonDownTime = (long long)LayerTickCount();
    if (IsSingle() || (hit & TVHT_ONITEMBUTTON)) {
      Default();
      return;
    }
    const bool ctrl = (flags & MK_CONTROL) != 0, shift = (flags & MK_SHIFT) != 0;
    MultiSelection bracket(*this);
    if (ctrl) {
      if (IsSubtree() && (m_anchor == nullptr || !IsSibling(m_anchor, item))) {
        ClearSelection(false);
        SetCaret(nullptr);
        Default();
        m_anchor = item;
        SelectChild(item, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
      } else {
        const bool select = shift ? !IsAllChildsSelected(item, 1) : !IsSelectedState(item);
        SetSelectedState(item, select);
        if (select) {
          if (IsSubtree())
            SelectChild(item, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
          else if (shift)
            SelectChild(item, TREESEL_SELECT | TREESEL_EXPANDED_DESCENDANTS);
        } else if (IsSubtree() || shift || !GetItemState(item, TVIS_EXPANDED)) {
          SelectChild(item, TREESEL_ALL_DESCENDANTS);
        }
        m_anchor = item;
        if (IsModeSet(CUSTOMTREE_KEEP_ONE) && m_selection.GetCount() == 0) SetSelectedState(item, true);
      }
    } else if (shift) {
      if (m_anchor == nullptr) {
        m_anchor = item;
        SetCaret(nullptr);
      } else if (item == m_anchor) {
        SetCaret(nullptr);
      }
      Default();
      SelectItems(m_anchor, item, int(m_mode & CUSTOMTREE_SUBTREE_SELECTION));
    } else {
      ClearSelection(false);
      SetCaret(nullptr);
      Default();
      SelectItem(item, false);  // the anchor too; in subtree mode with the shown branch
    }
    return;
  }
  if (hit & TVHT_NOWHERE) {
    if (IsModeSet(CUSTOMTREE_EMPTY_CLICK_CLEARS)) {
      if (!IsSingle()) {
        ClearSelection(false);
        SetCaret(nullptr);
      }
      m_anchor = nullptr;
    }
  }
}

void CCustomTree::OnLButtonDblClk(UINT flags, CPoint point) {
  if (m_mode & (CUSTOMTREE_CHECK_BOXES | CUSTOMTREE_MODIFIER_DBLCLK)) {
    UINT hit = 0;
    HTREEITEM item = HitTest(point, &hit);
    if (item != nullptr && HasCheckBoxes() && (hit & TVHT_ONITEMSTATEICON)) return;
    if (item != nullptr && (m_mode & CUSTOMTREE_MODIFIER_DBLCLK) && ((flags & (MK_SHIFT | MK_CONTROL)) || ::GetKeyState(VK_MENU) < 0) &&
        (hit & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
      const bool was = IsSelectedState(item);
      DoubleClick(item, hit);
      SetSelectedState(item, !was);
      return;
    }
  }
  Default();
}

void CCustomTree::OnRButtonDown(UINT, CPoint point) {
  Default();
  UINT hit = 0;
  HTREEITEM item = HitTest(point, &hit);
  m_rightClickItem = item;
  bool wasSelected = false;
  const bool keep = IsModeSet(CUSTOMTREE_RIGHT_KEEPS_SELECTION);
  if (!keep) {
    SelectItem(item, true);
  } else if (item != nullptr) {
    wasSelected = IsSelectedState(item);
    SetSelectedState(item, true);
  }
  m_mode |= CUSTOMTREE_MENU_SHOWING;
  ShowRightMenu(item, hit);
  m_mode &= ~CUSTOMTREE_MENU_SHOWING;
  if (m_mode & CUSTOMTREE_MENU_CHANGED_SELECTION) {
    m_mode &= ~CUSTOMTREE_MENU_CHANGED_SELECTION;
  } else if (keep && item != nullptr && m_rightClickItem == item) {
    SetSelectedState(item, wasSelected);
  }
  m_rightClickItem = nullptr;
}

void CCustomTree::OnKeyDown(UINT key, UINT, UINT) {
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
  if (ctrl && (key == 'C' || key == 'X' || key == 'V' || key == 'Z')) {
    bool consumed = false;
    if (GetEditControl() != nullptr) {
      consumed = key == 'C' ? OnEditCopy() : key == 'X' ? OnEditCut() : key == 'V' ? OnEditPaste() : OnEditUndo();
    } else {
      consumed = (key == 'C' ? OnCopy() : key == 'X' ? OnCut() : key == 'V' ? OnPaste() : OnUndo()) != 0;
    }
    if (!consumed) Default();
    return;
  }
  HTREEITEM caret = CTreeCtrl::GetSelectedItem();
  switch (key) {
    case VK_SPACE: {
      m_anchor = nullptr;
      const bool wasIn = IsItemSelected(caret);
      if (!ctrl) ClearSelection(true);
      if (caret != nullptr) SetSelectedState(caret, !wasIn);
      Default();
      return;
    }
    case VK_LEFT:
    case VK_RIGHT:
      m_anchor = nullptr;
      ClearSelection(true);
      Default();
      SelectItem(CTreeCtrl::GetSelectedItem(), true);
      return;
    case VK_UP:
    case VK_DOWN: {
      if (IsSingle()) break;
      if (!ctrl && !shift) {
        ClearSelection(true);
        Default();
        m_anchor = CTreeCtrl::GetSelectedItem();
        return;
      }
      if (m_anchor != nullptr) {
        MultiSelection bracket(*this);
        HTREEITEM next = caret == nullptr ? nullptr : key == VK_UP ? GetPrevVisibleItem(caret) : GetNextVisibleItem(caret);
        if (next != nullptr) {
          SelectItems(m_anchor, next, int(m_mode & CUSTOMTREE_SUBTREE_SELECTION));
        } else if (HTREEITEM parent = GetParentItem(m_anchor)) {
          if (IsSubtree()) {
            SelectItem(parent, true);
          } else {
            ClearSelection(false);
            SetCaret(parent);
            for (HTREEITEM at = parent; at != nullptr; at = GetNextVisibleItem(at)) {
              SetSelectedState(at, true);
              if (at == m_anchor) break;
            }
          }
        }
        if (IsModeSet(CUSTOMTREE_KEEP_ONE) && m_selection.GetCount() == 0 && caret != nullptr) SetSelectedState(caret, true);
        return;
      }
      if (caret != nullptr) {
        RedrawLock lock(*this);
        MultiSelection bracket(*this);
        m_anchor = caret;
        SetSelectedState(caret, true);
        if (GetChildItem(caret) != nullptr) {
          if (IsSubtree())
            SelectChild(caret, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
          else if (shift && GetItemState(caret, TVIS_EXPANDED))
            SelectChild(caret, TREESEL_SELECT | TREESEL_EXPANDED_DESCENDANTS);
        }
      }
      Default();
      return;
    }
    case VK_DELETE:
      if (m_mode & CUSTOMTREE_READ_ONLY) break;
      UserDeleteSelectedItems(1);
      return;
    case VK_F2:
      if (m_mode & CUSTOMTREE_READ_ONLY) break;
      if (HTREEITEM first = GetFirstSelectedItem()) EditItem(first);
      return;
    default: break;
  }
  Default();
}

void CCustomTree::OnSetFocus() {
  if (IsModeSet(CUSTOMTREE_FOCUS_RESET)) {
    HTREEITEM caret = CTreeCtrl::GetSelectedItem();
    {
      Raise guard(m_focusGuard);
      Default();
    }
    if (caret == nullptr) {
      if (!IsSingle()) {
        ClearSelection(false);
        SetCaret(nullptr);
      }
      m_anchor = nullptr;
    }
  } else {
    Default();
  }
  if (!IsSingle()) Invalidate(FALSE);
}

void CCustomTree::OnKillFocus() {
  Default();
  if (!IsSingle()) Invalidate(FALSE);
}

void CCustomTree::OnScroll(UINT, WPARAM, LPARAM) {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  if (::GetKeyState(VK_LBUTTON) < 0 && ::WindowFromPoint(cursor) == m_hWnd && ::GetFocus() != m_hWnd) SetFocus();
  Default();
}

void CCustomTree::OnDestroy() {
  if (m_labelEdit != nullptr) {
    if (m_labelEdit->m_hWnd != nullptr) m_labelEdit->UnsubclassWindow();
    delete m_labelEdit;
    m_labelEdit = nullptr;
  }
  EndDrag();
  DeleteAllQuietly();
  SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  SendMessage(TVM_SETIMAGELIST, TVSIL_STATE, 0);
  m_itemImages.DeleteImageList();
  m_stateImages.DeleteImageList();
  Default();
}
