// CCustomTree: the tree control every tree of the system derives from. On
// top of the window layer's tree view it binds the items to a CTree model,
// keeps a true multi-selection in a set that mirrors the items' selected
// state, draws three-state check boxes from its own state images, and lets
// the user rename, delete, copy and drag items. Every decision goes through
// a virtual operation, so that derived trees say what is allowed and what
// it means.
#pragma once

#include "platform/mfc/image_list.h"
#include "platform/mfc/item_view_classes.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/tree.h"
#include "qorltools/runtime/xarray.h"

// What a drag over the tree is.
enum TreeDragDropMode : int {
  TREE_DRAG_NONE = 0,
  TREE_DRAG_INTERNAL = 1,  // an item of this tree is moved or copied inside it
  TREE_DRAG_EXTERNAL = 2,  // something from elsewhere passes over the tree
};

// The check state of an item, kept in its state-image bits.
enum _TreeCheckState : int {
  TREE_CHECK_NONE = 0,
  TREE_CHECK_CHECKED = 1,
  TREE_CHECK_UNCHECKED = 2,
  TREE_CHECK_MIXED = 3,
};

// Bits of the mode word.
enum : unsigned int {
  CUSTOMTREE_SINGLE_SELECTION = 0x1,
  CUSTOMTREE_SUBTREE_SELECTION = 0x2,
  CUSTOMTREE_KEEP_ONE = 0x4,
  CUSTOMTREE_READ_ONLY = 0x8,
  CUSTOMTREE_CHECK_BOXES = 0x10,
  CUSTOMTREE_MODIFIER_DBLCLK = 0x20,
  CUSTOMTREE_FOCUS_RESET = 0x80,
  CUSTOMTREE_SELECTION_COLORS = 0x100,
  CUSTOMTREE_RIGHT_KEEPS_SELECTION = 0x200,
  CUSTOMTREE_EMPTY_CLICK_CLEARS = 0x400,
  CUSTOMTREE_MENU_SHOWING = 0x10000,       // internal
  CUSTOMTREE_MENU_CHANGED_SELECTION = 0x20000,  // internal, set by derived classes
};

// Flags of SelectItem (item, flags, ...) and SelectChild.
enum : unsigned int {
  TREESEL_SELECT = 0x1,
  TREESEL_INVERT = 0x2,
  TREESEL_ALL_DESCENDANTS = 0x10,
  TREESEL_EXPANDED_DESCENDANTS = 0x20,
};

// The timer of a running drag.
inline constexpr UINT_PTR kTreeDragTimer = 581;
// The node flag that remembers whether a node's item was expanded.
inline constexpr TreeNodeFlag kTreeNodeExpanded = TreeNodeFlag(1);

// The edit box of a label edit: subclassed each time a label is edited.
class CCustomTreeEdit : public CEdit {
  DECLARE_DYNAMIC(CCustomTreeEdit)
 public:
  void PreSubclassWindow() override {}
};

class CCustomTree : public CTreeCtrl {
  DECLARE_DYNCREATE(CCustomTree)
 public:
  CCustomTree() : CCustomTree(0) {}
  explicit CCustomTree(int mode);
  ~CCustomTree() override;
  CCustomTree(const CCustomTree&) = delete;
  CCustomTree& operator=(const CCustomTree&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  virtual int UserRenameItem(HTREEITEM item, CXTString<wchar_t>& newText);
  virtual int UserCanRenameItem(HTREEITEM item);
  virtual void BeginDeleteItem() {}
  virtual void EndDeleteItem(int anyDeleted) { (void)anyDeleted; }
  virtual int UserCanDeleteItem(HTREEITEM item);
  virtual int UserDeleteItem(HTREEITEM item);
  virtual int OnUndo() { return 0; }
  virtual int OnCopy() { return 0; }
  virtual int OnCut() { return 0; }
  virtual int OnPaste() { return 0; }
  virtual void ShowRightMenu(HTREEITEM item, UINT hitFlags) { (void)item, (void)hitFlags; }
  virtual void DoubleClick(HTREEITEM item, UINT hitFlags) { (void)item, (void)hitFlags; }
  virtual int GetMaskIcon(HTREEITEM item, bool expanded);
  virtual int GetMaskIcon(CTreeNode* node, bool expanded);
  virtual int GetOverlayIcon(HTREEITEM item, bool expanded);
  virtual int GetOverlayIcon(CTreeNode* node, bool expanded);
  virtual int GetItemIcon(HTREEITEM item, bool expanded);
  virtual int GetItemIcon(CTreeNode* node, bool expanded);
  virtual int GetSelectedItemIcon(HTREEITEM item, bool expanded);
  virtual int GetSelectedItemIcon(CTreeNode* node, bool expanded);
  virtual void OnMultiSelectionChanged() {}
  virtual void SelectionChange(HTREEITEM item, int selected) { (void)item, (void)selected; }
  virtual void CheckStateChange(HTREEITEM item, _TreeCheckState state) { (void)item, (void)state; }
  virtual int CanChangeCheckState(HTREEITEM item, _TreeCheckState state);
  virtual void UserCheckItem(HTREEITEM item, _TreeCheckState state);
  virtual void BeginCheckStateChange() {}
  virtual void EndCheckStateChange() {}
  virtual bool CanAddNode(CTreeNode* node);
  virtual TreeDragDropMode UserCanDragItem(HTREEITEM item);
  virtual int DoDrag(HTREEITEM item, CPoint& point);
  virtual HTREEITEM DropIsValid(HTREEITEM dragItem, HTREEITEM target);
  virtual BOOL ReplaceIcon(HTREEITEM item, bool expanded);
  virtual CTreeNode* GetItemNode(HTREEITEM item);
  virtual DWORD_PTR GetItemNodeData(CTreeNode* node);
  virtual void DeleteItemData(DWORD_PTR data) { (void)data; }
  virtual void AttachTreeInitItemCallback(TVINSERTSTRUCTW& item, bool& useNodeIcons);
  virtual void AttachTreeItemCallback(CTreeNode* node, TVINSERTSTRUCTW& item) { (void)node, (void)item; }
  virtual void InitializeControl();

  // ---- Construction and model binding ----
  static LPCWSTR GetWndClass();
  CTree* GetTree() const { return m_tree; }
  void AttachTree(CTree* tree, int expand, int sort, HTREEITEM unused = nullptr,
                  CHashTable<CTreeNode*>* collapsed = nullptr);
  void DetachTree(int deleteTree);
  HTREEITEM UpdateItem(CTreeNode* node, bool add);
  HTREEITEM FindItem(HTREEITEM first, CTreeNode* node, bool recursive);
  BOOL DeleteAllItems(bool deleteNodes);
  BOOL DeleteItem(HTREEITEM item, bool deleteNodes);
  void DeleteItems(HTREEITEM first, bool deleteNodes);
  void DeleteAllItemsData();

  // ---- Navigation ----
  HTREEITEM GetNextItem(HTREEITEM item, bool includeChildren);
  HTREEITEM GetPrevItem(HTREEITEM item);
  HTREEITEM GetLastItem(HTREEITEM item);
  int GetChildCount(HTREEITEM item, bool directOnly);
  bool IsSibling(HTREEITEM a, HTREEITEM b);
  HTREEITEM GetFirstSelectedItem();
  HTREEITEM GetNextSelectedItem(HTREEITEM item, bool siblingsOnly);
  HTREEITEM GetPrevSelectedItem(HTREEITEM item, bool siblingsOnly);
  HTREEITEM GetRightClickItem() const { return m_rightClickItem; }
  DWORD_PTR GetItemData(HTREEITEM item) const;
  void ExpandAll(HTREEITEM item, bool expand, bool thisItemOnly);
  void SortItems(HTREEITEM item);
  bool SetRedraw(bool on);
  void SetMode(unsigned int mode, int on, int reset);
  unsigned int GetMode() const { return m_mode; }

  // ---- Images ----
  bool SetOpenFolderIcon(UINT bitmapId);
  bool SetCloseFolderIcon(UINT bitmapId);
  bool SetItemIcon(UINT bitmapId);
  CImageList& GetItemImageList() { return m_itemImages; }
  CImageList& GetStateImageList() { return m_stateImages; }

  // ---- Selection ----
  void SelectItem(HTREEITEM item, bool clearOthers);
  void SelectItem(HTREEITEM item, unsigned int selectFlags, bool unused);
  void SelectChild(HTREEITEM item, unsigned int selectFlags);
  int SelectItems(HTREEITEM first, HTREEITEM last, int siblingsMode);
  void SelectItems(CXArray<CTreeNode*>& nodes, bool withDescendants);
  void SelectAll(bool select);
  void InvertSelection();
  void ClearSelection(bool keepCaret);
  bool IsItemSelected(HTREEITEM item) const { return item != nullptr && m_selection.IsFound(item) != 0; }
  int IsAllChildsSelected(HTREEITEM item, int expandedOnly);
  int GetSelectedItems(CXArray<HTREEITEM>& items) const;
  int GetSelectedItemsNbr() const { return int(m_selection.GetCount()); }
  void BeginMultiSelection();
  void EndMultiSelection();
  bool IsMultiSelecting() const { return m_multiDepth != 0; }
  HTREEITEM GetAnchorItem() const { return m_anchor; }

  // ---- Check states ----
  _TreeCheckState IsCheck(HTREEITEM item);
  void SetCheck(HTREEITEM item, _TreeCheckState state, bool notify);
  void CheckAll(_TreeCheckState state, bool notify);
  void CheckItems(CXArray<CTreeNode*>& nodes, _TreeCheckState state, bool notify);
  void InvertCheck(bool notify);

  // ---- Editing and deletion ----
  int EditItem(HTREEITEM item);
  bool UserCanDeleteSelectedItems();
  void UserDeleteSelectedItems(int selectNeighbour);

  // ---- Drag and drop ----
  void BeginDrag(HTREEITEM item, CPoint point);
  void BeginExternalDrag(CPoint point);
  BOOL OnDrag(CPoint point);
  void PerformScroll(CPoint point);
  void EndDrag();
  HTREEITEM CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter);
  HTREEITEM CopyBranch(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter);
  TreeDragDropMode GetDragMode() const { return m_dragMode; }
  HTREEITEM GetDragItem() const { return m_dragItem; }
  HTREEITEM GetDropTarget() const { return m_dropTarget; }

  // The registered message "CustomTreeDifferMsg".
  static UINT DifferMessage();

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void PreSubclassWindow() override;

  void SetParentGrayState(HTREEITEM item, bool notify);
  void RecurseCheckItem(HTREEITEM item, _TreeCheckState state, int& refused);
  _TreeCheckState GetCheckLevelState(HTREEITEM item, int recursive, _TreeCheckState expected);

  bool OnEditCopy();
  bool OnEditCut();
  bool OnEditPaste();
  bool OnEditUndo();

  LRESULT OnDifferMsg(WPARAM, LPARAM) { return 1; }

  // Message handlers; each runs the control's default handling where the
  // behaviour asks for it.
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnTimer(UINT_PTR id);
  void OnSetFocus();
  void OnKillFocus();
  void OnScroll(UINT message, WPARAM wParam, LPARAM lParam);
  void OnDestroy();

  // Bracket helpers: nesting counters raised for the life of a scope.
  struct Raise {
    int& depth;
    explicit Raise(int& d) : depth(d) { ++depth; }
    ~Raise() { --depth; }
    Raise(const Raise&) = delete;
    Raise& operator=(const Raise&) = delete;
  };
  struct RedrawLock {
    CCustomTree& tree;
    explicit RedrawLock(CCustomTree& t) : tree(t) { tree.SetRedraw(false); }
    ~RedrawLock() { tree.SetRedraw(true); }
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;
  };
  struct MultiSelection {
    CCustomTree& tree;
    explicit MultiSelection(CCustomTree& t) : tree(t) { tree.BeginMultiSelection(); }
    ~MultiSelection() { tree.EndMultiSelection(); }
    MultiSelection(const MultiSelection&) = delete;
    MultiSelection& operator=(const MultiSelection&) = delete;
  };

  bool IsModeSet(unsigned int bits) const { return (m_mode & bits) == bits; }
  bool IsSingle() const { return (m_mode & CUSTOMTREE_SINGLE_SELECTION) != 0; }
  bool IsSubtree() const { return (m_mode & CUSTOMTREE_SUBTREE_SELECTION) != 0 && !IsSingle(); }
  bool HasCheckBoxes() const { return (m_mode & CUSTOMTREE_CHECK_BOXES) != 0; }
  bool IsSelectedState(HTREEITEM item) const { return GetItemState(item, TVIS_SELECTED) != 0; }
  void SetSelectedState(HTREEITEM item, bool on) { SetItemState(item, on ? TVIS_SELECTED : 0, TVIS_SELECTED); }
  void SetCaret(HTREEITEM item) { Select(item, TVGN_CARET); }
  // Deletes every item with the keep-nodes, notification and
  // multi-selection counters raised.
  void DeleteAllQuietly();
  bool ReplaceFolderImage(int& slot, UINT bitmapId, bool masked);

  unsigned int m_mode;
  TreeDragDropMode m_dragMode = TREE_DRAG_NONE;
  HTREEITEM m_dragItem = nullptr;
  HTREEITEM m_dropTarget = nullptr;
  HTREEITEM m_hoverItem = nullptr;
  CImageList m_itemImages;
  CImageList m_stateImages;
  int m_openFolderImage = -1;
  int m_closedFolderImage = -1;
  int m_leafImage = -1;
  CTree* m_tree = nullptr;
  int m_multiDepth = 0;
  int m_focusGuard = 0;
  int m_notifyGuard = 0;
  int m_keepNodes = 0;
  int m_redrawDepth = 0;
  int m_deletionDepth = 0;
  UINT_PTR m_dragTimer = UINT_PTR(-1);
  int m_scrollTicks = 0;
  long long m_buttonDownTime = -1;
  long long m_hoverStartTime = 0;
  HTREEITEM m_anchor = nullptr;
  HTREEITEM m_rightClickItem = nullptr;
  CCustomTreeEdit* m_labelEdit = nullptr;
  CImageList* m_dragImage = nullptr;
  CHashTable<HTREEITEM> m_selection;
  CHashTable<HTREEITEM> m_deleted;
};
