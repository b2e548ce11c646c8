// The object tree pane: the nodes of the viewer's current scene as a tree
// that mirrors the scene graph, each item with a check box for whether the
// node is displayed, an icon by object kind and the node's name. Selections
// go both ways between tree and scene; a text filter narrows the tree to
// the matching nodes and their ancestors.
#pragma once

#include "3dqorl/viewer3d/panels_3d.h"

// The object tree's callback kind id.
inline constexpr uint32_t kObjectTreeKind = 2;
// The scene-to-tree selection sync: its timer, period and quiet time.
inline constexpr UINT_PTR kObjectTreeSyncTimer = 2568;
inline constexpr UINT kObjectTreeSyncPeriod = 100;
inline constexpr long long kObjectTreeSyncDelay = 500;
// The object panel's mode word (bit 0x10: check boxes).
inline constexpr unsigned int kObjectTreeMode = 0x6B0;

// The record an item of the object tree owns.
struct C3DObjectItemData {
  enum : int { NODE_ITEM = 0, CUSTOM_ITEM = 1 };
  int kind = NODE_ITEM;
  C3DSceneNode* node = nullptr;
  int value = 0;
};

class C3DObjectTree : public C3DBaseTreeWnd {
  DECLARE_DYNAMIC(C3DObjectTree)
 public:
  explicit C3DObjectTree(C3DFrameViewer* frame);
  ~C3DObjectTree() override;

  // ---- The tree control's hooks ----
  int UserRenameItem(HTREEITEM item, CXTString<wchar_t>& text) override;
  void EndDeleteItem(int anyDeleted) override;
  int UserDeleteItem(HTREEITEM item) override;
  void ShowRightMenu(HTREEITEM item, UINT hitFlags) override;
  void DoubleClick(HTREEITEM item, UINT hitFlags) override;
  int GetItemIcon(CTreeNode* node, bool expanded) override;
  using CCustomTree::GetItemIcon;
  void OnMultiSelectionChanged() override;
  void SelectionChange(HTREEITEM item, int byUser) override;
  void CheckStateChange(HTREEITEM item, _TreeCheckState state) override;
  void UserCheckItem(HTREEITEM item, _TreeCheckState state) override;
  bool CanAddNode(CTreeNode* node) override;
  BOOL ReplaceIcon(HTREEITEM item, bool expanded) override;
  CTreeNode* GetItemNode(HTREEITEM item) override;
  DWORD_PTR GetItemNodeData(CTreeNode* node) override;
  void DeleteItemData(DWORD_PTR data) override;
  void AttachTreeInitItemCallback(TVINSERTSTRUCTW& item, bool& useNodeIcons) override;
  void AttachTreeItemCallback(CTreeNode* node, TVINSERTSTRUCTW& item) override;
  void InitializeControl() override;

  // ---- The pane's hooks ----
  void UpdateTree() override;
  void CancelFilter() override;
  void FilterTree(const CXTString<wchar_t>& text) override;
  unsigned int DoCheckStateChange() override;
  // The group states from the item (the first root item when null) and
  // its next siblings, or the item alone.
  virtual void UpdateTreeCheckState(HTREEITEM item, bool onlyThis);

  // ---- The frame's events ----
  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override;
  void NodeSelectionChanged(const C3DNodeArray& nodes) override;
  void NodeDisplayChanged() override;

  // A root-level item that stands for no node.
  HTREEITEM AddCustomItem(CXTString<wchar_t>& text, int value, _TreeCheckState state);
  // With a filter, the nodes listed, in tree order; 0 and untouched
  // without one.
  int GetFilteredNodes(C3DNodeArray& nodes);
  void NodeChanged(C3DScene* scene, C3DSceneNode* node);
  // Shows (state 1) or hides (2) the selected items in one batch.
  void DisplaySelection(bool show);
  // The tree selection becomes the scene's.
  void UpdateSelectionFromSceneToTree();
  // The groups above the item take the common state of their children.
  void UpdateUserCheckState(HTREEITEM item);
  // The node record of an item, null for none.
  C3DObjectItemData* GetItemRecord(HTREEITEM item);
  // The node of a node item, null for a custom item.
  C3DSceneNode* GetItemSceneNode(HTREEITEM item);
  HTREEITEM FindNodeItem(const C3DSceneNode* node);

  // The right menu for the clicked item (null for none): the entries of
  // menu 9187 with the selection, delete and properties commands; the
  // caller destroys and deletes it.
  CCommandMenu* BuildRightMenu(HTREEITEM item);

  // ---- The right menu's entries ----
  void OnObjectsSelect(unsigned int commandId);
  void OnObjectsExpandSelection(bool expand);
  void OnObjectsDisplay(unsigned int menuId);
  void OnObjectsHide();
  void OnSyncTimer();

  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  long long GetLastSceneSelectionTick() const { return m_lastSceneSelection; }
  const CHashTable<C3DSceneNode*>& GetMatches() const { return m_matches; }
  const CHashTable<CTreeNode*>& GetCollapsed() const { return m_collapsed; }

 protected:
  bool IsGroupItem(HTREEITEM item);
  // Opens the properties of the item's node.
  void OpenProperties(HTREEITEM item);

  CHashTable<CTreeNode*> m_collapsed{23};
  CHashTable<C3DSceneNode*> m_matches{23};
  CHashTable<C3DSceneNode*> m_ancestors{23};
  int m_deleting = 0;
  long long m_lastSceneSelection = -1;
  int m_iconObject = -1;
  int m_iconInstance = -1;
  int m_iconCurve = -1;
  int m_iconCamera = -1;
  int m_iconDefault = -1;
  bool m_noNodeDisplayed = false;
};

class C3DObjectPanel : public C3DFilterPanel {
  DECLARE_DYNAMIC(C3DObjectPanel)
 public:
  C3DObjectPanel(CCustomDockablePane* pane, C3DFrameViewer* viewer);
  ~C3DObjectPanel() override;
  C3DObjectTree& GetObjectTree() { return m_objectTree; }

 private:
  C3DObjectTree m_objectTree;
};
