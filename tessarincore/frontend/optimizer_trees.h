// The two tree panes of the optimizer window. The material tree excludes
// materials, or the selected or unselected points, from the reduction; the
// object tree mirrors the scene graph, follows the view's selection both
// ways and shows, with a padlock, the objects that keep a level of their
// own ("locks"), which a click removes. Both rebuild when the viewer
// reports a new scene and hand their changes to the session's scene
// optimizer, then refresh the sheet and the view.
#pragma once

#include <cstdint>

#include "3dqorl/viewer3d/panels_3d.h"

class C3DExtObject;
class COptimizerWnd;
class CCustomDockablePane;
class CTessorSheet;

// The callback kind of the engine's trees.
inline constexpr uint32_t CALLBACK_TESSOR_TREE = 105;

// Tree modes: check boxes, modified double clicks, cleared selection on
// focus, highlighted selection, right click keeping the selection; the
// object tree also clears the selection on a click in empty space.
inline constexpr unsigned int kTessorMaterialTreeMode = 0x3B8;
inline constexpr unsigned int kTessorObjectTreeMode = 0x7B8;

// The object tree's right menu and its entries.
inline constexpr unsigned int IDR_TESSOR_OBJECT_MENU = 3136;
enum : unsigned int {
  ID_TESSOR_COLLAPSE_ALL = 43002,
  ID_TESSOR_COLLAPSE_SELECTION = 43003,
  ID_TESSOR_SELECT_CHILDREN = 43004,
  ID_TESSOR_EXPAND_ALL = 43005,
  ID_TESSOR_EXPAND_SELECTION = 43006,
  ID_TESSOR_UNLOCK_ALL = 43007,
  ID_TESSOR_UNLOCK_SELECTION = 43008,
};

// The reducible object of a node: its base object when it is one, the
// source object of a replayable one, else null.
C3DExtObject* TessorReducibleObject(C3DSceneNode* node);

// The record of an item.
struct CTessorItemData {
  enum : int { ITEM_NODE = 1, ITEM_MATERIAL = 2, ITEM_EXCLUDE_SELECTED = 3, ITEM_EXCLUDE_UNSELECTED = 4 };
  int kind = ITEM_NODE;
  C3DSceneNode* node = nullptr;
  unsigned int material = 0;
};

// What both trees share: the window they follow, the view update of their
// check batches, their images, item records, double clicks and tooltips.
class C3DTessorTree : public C3DBaseTreeWnd {
  DECLARE_DYNAMIC(C3DTessorTree)
 public:
  explicit C3DTessorTree(COptimizerWnd* window);
  ~C3DTessorTree() override;

  void SetPane(CCustomDockablePane* pane) { m_pane = pane; }
  COptimizerWnd* GetWindow() const { return m_window; }
  CTessorSheet* GetSheet() const;

  void InitializeControl() override;
  int GetItemIcon(CTreeNode* node, bool expanded) override;
  using CCustomTree::GetItemIcon;
  BOOL ReplaceIcon(HTREEITEM item, bool expanded) override;
  void DeleteItemData(DWORD_PTR data) override;
  void DoubleClick(HTREEITEM item, UINT hitFlags) override;
  unsigned int DoCheckStateChange() override { return kTreeViewUpdate; }
  void Close() override;

  // The record of an item, null for none.
  CTessorItemData* GetItemRecord(HTREEITEM item);
  // The tooltip of an item by its kind; empty for none.
  virtual CXTString<wchar_t> GetTooltipText(HTREEITEM item);
  // The tooltip of the item under the cursor, shown through the pane.
  void UpdateTooltip();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  static constexpr unsigned int kTreeViewUpdate = 0x10000;
  int MaterialIcon(unsigned int id);
  // Frees every item's record and removes the items.
  void ForgetItems();

  COptimizerWnd* m_window;
  CCustomDockablePane* m_pane = nullptr;
  int m_iconObject = -1;
  int m_iconShared = -1;
  int m_iconCurve = -1;
  int m_iconCamera = -1;
  int m_iconOther = -1;
  int m_iconMaterial = -1;
  int m_iconTextured = -1;
};

class C3DTessorMaterialTree : public C3DTessorTree {
  DECLARE_DYNAMIC(C3DTessorMaterialTree)
 public:
  explicit C3DTessorMaterialTree(COptimizerWnd* window);

  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override;
  void UserCheckItem(HTREEITEM item, _TreeCheckState state) override;
  // The items of the current scene, their states read from its objects.
  void Rebuild();
  // The item of a kind (for a material item, of that material), null for
  // none.
  HTREEITEM FindItem(int kind, unsigned int material = 0);

 private:
  // Raised while a check is applied: a scene change it causes rebuilds
  // once the check is done.
  int m_checking = 0;
  bool m_rebuildPending = false;
};

class C3DTessorObjectTree : public C3DTessorTree {
  DECLARE_DYNAMIC(C3DTessorObjectTree)
 public:
  explicit C3DTessorObjectTree(COptimizerWnd* window);

  bool CanAddNode(CTreeNode* node) override;
  CTreeNode* GetItemNode(HTREEITEM item) override;
  DWORD_PTR GetItemNodeData(CTreeNode* node) override;
  void InitializeControl() override;
  void UserCheckItem(HTREEITEM item, _TreeCheckState state) override;
  void EndCheckStateChange() override;
  void SelectionChange(HTREEITEM item, int selected) override;
  void OnMultiSelectionChanged() override;
  void ShowRightMenu(HTREEITEM item, UINT hitFlags) override;

  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override;
  void NodeSelectionChanged(const C3DNodeArray& nodes) override;

  // Checked while the node's object keeps a level of its own.
  static _TreeCheckState NodeCheckState(C3DSceneNode* node);
  C3DSceneNode* GetItemSceneNode(HTREEITEM item);
  HTREEITEM FindNodeItem(const C3DSceneNode* node);
  // Check states, disabled hidden nodes and the selection from the scene.
  void Resynchronise();
  // Siblings in the order of the scene the session was given, for the
  // source scene and the result alike.
  void ShowInSceneOrder();
  // The right menu for the clicked item; the caller tracks and deletes it.
  CCommandMenu* BuildRightMenu();
  // Runs an entry of the right menu; false for another id.
  bool OnMenuCommand(unsigned int id);
  // Every checked item (of the selection only, when asked) unlocked.
  void UnlockItems(bool selectionOnly);
  bool AnyChecked(bool selectionOnly);

  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

 private:
  void SelectionToScene();
};
