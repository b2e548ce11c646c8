/*
 * Each tree item owns a heap record that leads back to its scene node: check boxes write the
 * node's hidden flag, selections are copied to the scene and a rename sets the node's name.
 * Changes from the other side arrive as frame events and refresh one item or request a delayed
 * rebuild, which UpdateTree carries out. m_selectionGuard tells the two directions apart, so a
 * selection made here is not echoed back, while one made elsewhere is copied in by a timer after a
 * quiet spell. Filtering works out the matches and their ancestors, then rebuilds the tree from
 * those two sets.
 */
#include "3dqorl/viewer3d/object_tree.h"

#include <vector>

#include "3dqorl/objects/base_object.h"
#include "3dqorl/resources/pane_resources.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_timers.h"
#include "qorltools/runtime/fourcc.h"

IMPLEMENT_DYNAMIC(C3DObjectTree, C3DBaseTreeWnd)
IMPLEMENT_DYNAMIC(C3DObjectPanel, C3DFilterPanel)

namespace {

// Kinds that take the object or instanced icon.
constexpr unsigned int kObjectIconKinds = OBJECT_KIND_POLYGON | OBJECT_KIND_PATCH | OBJECT_KIND_DUMMY;
// Hit-test flags of an item's icon, label or check box.
constexpr UINT kItemHitFlags = 0x46;
// The update bits EndDeleteItem hands to the frame's UpdateView; DoCheckStateChange returns the
// same value for check box changes.
constexpr unsigned int kUpdateScene = 0x10000;

// The high bit of the key state means the key is down. The low bit holds the toggle state and is
// masked out.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// A null node, or one without a base object, gives OBJECT_KIND_NONE, so callers can pass the
// result of GetItemSceneNode without testing it.
unsigned int KindOf(const C3DSceneNode* node) {
  const C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  return object != nullptr ? object->GetKindOf() : OBJECT_KIND_NONE;
}

// The tree control keeps the state image index in bits 12 to 15 of an item's state, so a check
// state of 2 becomes 0x2000.
UINT StateImage(_TreeCheckState state) { return UINT(state) << 12; }

// The parameter record of the selection commands.
struct SelectionParameters {
  C3DNodeArray* nodes;
};

}  // namespace

C3DObjectTree::C3DObjectTree(C3DFrameViewer* frame) : C3DBaseTreeWnd(frame, kObjectTreeKind) {}

C3DObjectTree::~C3DObjectTree() = default;

// ---- Items and their records ----

C3DObjectItemData* C3DObjectTree::GetItemRecord(HTREEITEM item) {
  // TVI_ROOT is a pseudo handle with no item data behind it, so it is turned away together with
  // null and a tree that has no window.
  if (item == nullptr || item == TVI_ROOT || m_hWnd == nullptr) return nullptr;
  return reinterpret_cast<C3DObjectItemData*>(CTreeCtrl::GetItemData(item));
}

C3DSceneNode* C3DObjectTree::GetItemSceneNode(HTREEITEM item) {
  // Custom items have a record but no node. The kind test makes them come out as null, which is
  // how the loops in this class skip them.
  C3DObjectItemData* record = GetItemRecord(item);
  return record != nullptr && record->kind == C3DObjectItemData::NODE_ITEM ? record->node : nullptr;
}

CTreeNode* C3DObjectTree::GetItemNode(HTREEITEM item) { return GetItemSceneNode(item); }

// The record allocated here belongs to the item and is released through DeleteItemData. The node
// itself is only pointed at, so items must be gone before their nodes are.
DWORD_PTR C3DObjectTree::GetItemNodeData(CTreeNode* node) {
  auto* record = new C3DObjectItemData;
  record->node = static_cast<C3DSceneNode*>(node);
  return DWORD_PTR(record);
}

void C3DObjectTree::DeleteItemData(DWORD_PTR data) { delete reinterpret_cast<C3DObjectItemData*>(data); }

HTREEITEM C3DObjectTree::FindNodeItem(const C3DSceneNode* node) {
  if (node == nullptr || m_hWnd == nullptr) return nullptr;
  // A linear walk over the items, so the cost grows with the size of the tree. With a filter
  // active, a node that was filtered out has no item and gives null.
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (GetItemSceneNode(item) == node) return item;
  return nullptr;
}

HTREEITEM C3DObjectTree::AddCustomItem(CXTString<wchar_t>& text, int value, _TreeCheckState state) {
  if (m_hWnd == nullptr) return nullptr;
  auto* record = new C3DObjectItemData;
  record->kind = C3DObjectItemData::CUSTOM_ITEM;
  record->value = value;
  HTREEITEM item = InsertRootItem(text, LPARAM(record), m_iconDefault, state);
  // Without an item there is nothing to own the record, so it is freed here.
  if (item == nullptr) delete record;
  return item;
}

bool C3DObjectTree::IsGroupItem(HTREEITEM item) { return KindOf(GetItemSceneNode(item)) == OBJECT_KIND_GROUP; }

// ---- Icons ----

void C3DObjectTree::InitializeControl() {
  C3DBaseTreeWnd::InitializeControl();
  m_iconObject = AddPaneBitmap(IDB_TREE_OBJECT);
  m_iconInstance = AddPaneBitmap(IDB_TREE_INSTANCE);
  m_iconCurve = AddPaneBitmap(IDB_TREE_CURVE);
  m_iconCamera = AddPaneBitmap(IDB_TREE_CAMERA);
  m_iconDefault = AddPaneBitmap(IDB_TREE_DEFAULT);
}

int C3DObjectTree::GetItemIcon(CTreeNode* treeNode, bool) {
  auto* node = static_cast<C3DSceneNode*>(treeNode);
  const unsigned int kind = KindOf(node);
  // Kinds are bits: the object icons are chosen by a mask that covers several kinds, while curve
  // and camera below must match exactly.
  if (kind != OBJECT_KIND_NONE && (kind & kObjectIconKinds) != 0)
    return node->IsObjectIntanciated(false) ? m_iconInstance : m_iconObject;
  if (kind == OBJECT_KIND_CURVE) return m_iconCurve;
  if (kind == OBJECT_KIND_CAMERA) return m_iconCamera;
  return m_iconDefault;
}

BOOL C3DObjectTree::ReplaceIcon(HTREEITEM item, bool expanded) {
  if (item == nullptr) return FALSE;
  C3DSceneNode* node = GetItemSceneNode(item);
  const int icon = node != nullptr ? GetItemIcon(node, expanded) : m_iconDefault;
  return SetItemImage(item, icon, icon);
}

// ---- Building ----

bool C3DObjectTree::CanAddNode(CTreeNode* treeNode) {
  // Ancestors have to pass as well as matches, otherwise a match deep in the scene would have no
  // parent item to hang under.
  if (!m_filterActive) return true;
  auto* node = static_cast<C3DSceneNode*>(treeNode);
  return m_matches.IsFound(node) != 0 || m_ancestors.IsFound(node) != 0;
}

void C3DObjectTree::AttachTreeInitItemCallback(TVINSERTSTRUCTW& item, bool& useNodeIcons) {
  useNodeIcons = false;
  // The control applies only the state bits that stateMask covers. The check box and bold bits
  // that AttachTreeItemCallback sets for each node rely on these masks.
  item.item.stateMask |= TVIS_STATEIMAGEMASK;
  if (m_filterActive) item.item.stateMask |= TVIS_BOLD;
}

void C3DObjectTree::AttachTreeItemCallback(CTreeNode* treeNode, TVINSERTSTRUCTW& item) {
  auto* node = static_cast<C3DSceneNode*>(treeNode);
  if (node->IsFlagSet(SCENE_NODE_HIDDEN)) {
    item.item.state |= StateImage(TREE_CHECK_UNCHECKED);
  } else {
    item.item.state |= StateImage(TREE_CHECK_CHECKED);
    // One visible node is enough to clear the flag that UpdateTree raised before attaching.
    m_noNodeDisplayed = false;
  }
  if (m_filterActive && m_matches.IsFound(node)) item.item.state |= TVIS_BOLD;
  if (node->IsFlagSet(SCENE_NODE_SELECTED)) item.item.state |= TVIS_SELECTED;
}

void C3DObjectTree::UpdateTree() {
  if (m_hWnd == nullptr) return;
  RedrawLock lock(*this);
  m_noNodeDisplayed = true;
  // Another scene may have become current since the last build, so the old one is detached before
  // attaching.
  if (GetTree() != m_scene) DetachTree(0);
  // The collapsed set is passed only when no filter is active: it describes the full tree as it
  // was before filtering, which CancelFilter restores this way.
  AttachTree(m_scene, 1, 0, nullptr, m_filterActive ? nullptr : &m_collapsed);
  // If no visible node was inserted, every inserted node item is already unchecked and the groups
  // need no recalculation.
  if (!m_noNodeDisplayed) UpdateTreeCheckState(nullptr, false);
  // The tree's selection mirror takes every selected node, not only the
  // first one inserted.
  if (m_scene != nullptr) {
    C3DNodeArray selected;
    m_scene->GetSelectedNodes(nullptr, selected, ~0u);
    CXArray<CTreeNode*> nodes;
    for (int i = 0; i < selected.GetSize(); ++i) nodes.Add(selected[i]);
    // While the guard is raised, SelectionChange and OnMultiSelectionChanged return at once, so
    // mirroring the scene's selection does not write it back to the scene.
    Raise guard(m_selectionGuard);
    SelectItems(nodes, false);
  }
}

void C3DObjectTree::UpdateTreeCheckState(HTREEITEM item, bool onlyThis) {
  if (m_hWnd == nullptr) return;
  if (item == nullptr) item = GetRootItem();
  // onlyThis leaves out the siblings of the starting item, not its descendants: the recursive call
  // below passes false and covers the whole branch.
  for (HTREEITEM at = item; at != nullptr; at = onlyThis ? nullptr : GetNextSiblingItem(at)) {
    HTREEITEM child = GetChildItem(at);
    if (GetItemSceneNode(at) == nullptr || child == nullptr) continue;
    // Children go first, because a group inside this one must have its final state before this one
    // is derived from it.
    UpdateTreeCheckState(child, false);
    if (IsGroupItem(at)) SetCheck(at, GetCheckLevelState(child, 1, TREE_CHECK_NONE), false);
  }
}

void C3DObjectTree::UpdateUserCheckState(HTREEITEM item) {
  // Climbs from the nearest parent to the root, so each outer group is computed after the inner
  // group it contains. Items that are not groups keep their own state.
  for (HTREEITEM at = item != nullptr ? GetParentItem(item) : nullptr; at != nullptr; at = GetParentItem(at))
    if (IsGroupItem(at))
      if (HTREEITEM child = GetChildItem(at)) SetCheck(at, GetCheckLevelState(child, 1, TREE_CHECK_NONE), true);
}

// ---- Check boxes ----

void C3DObjectTree::UserCheckItem(HTREEITEM item, _TreeCheckState state) {
  // Handled here are nodes that are not groups and are at root level, under a parent that is not a
  // group, or have children of their own. For these only the item itself and the groups above it
  // change. Groups, childless members of groups and custom items take the base class path.
  if (GetItemSceneNode(item) != nullptr && !IsGroupItem(item)) {
    HTREEITEM parent = GetParentItem(item);
    if (parent == nullptr || !IsGroupItem(parent) || GetChildItem(item) != nullptr) {
      BeginCheckStateChange();
      if (CanChangeCheckState(item, state)) {
        SetCheck(item, state, true);
        UpdateUserCheckState(item);
      }
      EndCheckStateChange();
      return;
    }
  }
  C3DBaseTreeWnd::UserCheckItem(item, state);
}

void C3DObjectTree::CheckStateChange(HTREEITEM item, _TreeCheckState state) {
  // Only the unchecked state hides a node; any other state, mixed included, clears the hidden
  // flag.
  if (C3DSceneNode* node = GetItemSceneNode(item)) node->SetFlag(SCENE_NODE_HIDDEN, state == TREE_CHECK_UNCHECKED);
}

unsigned int C3DObjectTree::DoCheckStateChange() { return kUpdateScene; }

void C3DObjectTree::DisplaySelection(bool show) {
  CXArray<HTREEITEM> items;
  if (GetSelectedItems(items) == 0) return;
  // UserCheckItem opens and closes its own batch for some items; this outer pair encloses them so
  // the whole selection counts as one change.
  BeginCheckStateChange();
  for (int i = 0; i < items.GetSize(); ++i) UserCheckItem(items[i], show ? TREE_CHECK_CHECKED : TREE_CHECK_UNCHECKED);
  EndCheckStateChange();
}

void C3DObjectTree::NodeDisplayChanged() {
  if (m_hWnd == nullptr) return;
  // Groups are recomputed only after the walk has ended. Doing it during the walk could derive a
  // group from children whose check boxes are still out of date.
  std::vector<HTREEITEM> changed;
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true)) {
    C3DSceneNode* node = GetItemSceneNode(item);
    if (node == nullptr) continue;
    const _TreeCheckState state = IsCheck(item);
    const bool hidden = node->IsFlagSet(SCENE_NODE_HIDDEN);
    // A visible node with an unchecked item, or a hidden one with a checked item, is out of step.
    // A mixed item is always reset to its node's own flag here; the second pass restores the mixed
    // state of a group if its children still differ.
    if (state == TREE_CHECK_MIXED || (state == TREE_CHECK_UNCHECKED) != hidden) {
      SetCheck(item, hidden ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED, false);
      changed.push_back(item);
    }
  }
  // Several changed items often share a root. Remembering the roots already done means each branch
  // is recomputed once: ten changes under one root cost one pass.
  CHashTable<HTREEITEM> roots;
  for (HTREEITEM item : changed) {
    HTREEITEM root = item;
    while (HTREEITEM parent = GetParentItem(root)) root = parent;
    if (roots.IsFound(root)) continue;
    roots.Insert(root);
    UpdateTreeCheckState(root, true);
  }
}

// ---- Selection between tree and scene ----

void C3DObjectTree::SelectionChange(HTREEITEM item, int byUser) {
  if (m_scene == nullptr || IsMultiSelecting() || m_selectionGuard != 0) return;
  // Raised before the scene is touched, so that a NodeSelectionChanged event caused by this call
  // is recognised as the tree's own and does not start the sync timer.
  m_selectionGuard = 1;
  if (item != nullptr && byUser != 0 && GetItemSceneNode(item) != nullptr) {
    if (!IsItemSelected(item)) CCustomTree::SelectItem(item, false);
    // Ctrl and Shift held together extend the selection to all descendants of the clicked item.
    if (KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT)) SelectChild(item, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
  }
  // The scene's selection is emptied and refilled from the tree, so nodes selected in the scene
  // but not in the tree drop out. Custom items have no node and add nothing.
  m_scene->SelectNone();
  CXArray<HTREEITEM> items;
  GetSelectedItems(items);
  for (int i = 0; i < items.GetSize(); ++i)
    if (C3DSceneNode* node = GetItemSceneNode(items[i])) m_scene->Select(node, C3DScene::selectAdd);
  if (m_frame != nullptr) m_frame->NodeSelectionChanged();
  --m_selectionGuard;
}

void C3DObjectTree::OnMultiSelectionChanged() {
  if (m_scene == nullptr || IsMultiSelecting() || m_selectionGuard != 0) return;
  m_selectionGuard = 1;
  // Announced while the old selection is still in place, so listeners can act on it before
  // SelectNone below.
  if (m_frame != nullptr) m_frame->NodeSelectionIsChanging();
  CXArray<HTREEITEM> items;
  GetSelectedItems(items);
  if (KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT)) {
    for (int i = 0; i < items.GetSize(); ++i)
      if (GetItemSceneNode(items[i]) != nullptr) SelectChild(items[i], TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
    // Read again because SelectChild has added descendants that the first list does not contain.
    GetSelectedItems(items);
  }
  m_scene->SelectNone();
  for (int i = 0; i < items.GetSize(); ++i)
    if (C3DSceneNode* node = GetItemSceneNode(items[i])) m_scene->Select(node, C3DScene::selectAdd);
  if (m_frame != nullptr) m_frame->NodeSelectionChanged();
  --m_selectionGuard;
}

void C3DObjectTree::NodeSelectionChanged(const C3DNodeArray& nodes) {
  // With the guard down the change came from outside the tree. It is only time-stamped here, and
  // each further change moves the stamp: changes at ticks 0 and 300 are copied after tick 800, not
  // after 500.
  if (m_selectionGuard == 0) {
    m_lastSceneSelection = PanelTickCount();
    if (m_hWnd != nullptr) SetTimer(kObjectTreeSyncTimer, kObjectTreeSyncPeriod, nullptr);
    return;
  }
  // With the guard up the tree is handling the selection itself. A single camera or point of
  // interest then also runs a command with its id.
  if (nodes.GetSize() != 1 || m_frame == nullptr) return;
  const unsigned int kind = KindOf(nodes[0]);
  if (kind == OBJECT_KIND_CAMERA || kind == OBJECT_KIND_POI) {
    // The command takes the node id itself as its parameter.
    const unsigned long long id = nodes[0]->GetNodeID();
    m_frame->RunCommand(FCC("NXCM"), 2, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
  }
}

void C3DObjectTree::OnSyncTimer() {
  // A negative stamp means that no change is waiting.
  if (m_lastSceneSelection < 0) {
    KillTimer(kObjectTreeSyncTimer);
    return;
  }
  if (PanelTickCount() - m_lastSceneSelection <= kObjectTreeSyncDelay) return;
  UpdateSelectionFromSceneToTree();
  m_lastSceneSelection = -1;
  KillTimer(kObjectTreeSyncTimer);
}

void C3DObjectTree::UpdateSelectionFromSceneToTree() {
  if (m_scene == nullptr || m_hWnd == nullptr) return;
  C3DNodeArray selected;
  m_scene->GetSelectedNodes(nullptr, selected, ~0u);
  CXArray<CTreeNode*> nodes;
  for (int i = 0; i < selected.GetSize(); ++i) nodes.Add(selected[i]);
  if (m_frame != nullptr) m_frame->LockWindow();
  // Counted up rather than set to 1, because OnObjectsSelect calls this with the guard already
  // raised and needs it still raised on return.
  ++m_selectionGuard;
  SelectItems(nodes, false);
  --m_selectionGuard;
  if (m_frame != nullptr) m_frame->UnlockWindow();
  // Scrolls only for a single selected node; with several there is no one item to bring into view.
  if (selected.GetSize() == 1)
    if (HTREEITEM item = FindNodeItem(selected[0])) EnsureVisible(item);
}

int C3DObjectTree::GetFilteredNodes(C3DNodeArray& nodes) {
  if (!m_filterActive) return 0;
  nodes.RemoveAll(false);
  if (m_hWnd != nullptr)
    for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
      if (C3DSceneNode* node = GetItemSceneNode(item)) nodes.Add(node);
  return int(nodes.GetSize());
}

void C3DObjectTree::OnObjectsSelect(unsigned int commandId) {
  SetMode(CUSTOMTREE_MENU_CHANGED_SELECTION, 1, 0);
  // Held across the command and the copy back, so the scene's selection event does not schedule a
  // delayed sync for what is copied at once below.
  ++m_selectionGuard;
  C3DNodeArray nodes;
  GetFilteredNodes(nodes);
  // Without a filter the array stays empty. Both it and the record live on the stack, so the
  // pointer passed is valid only until this method returns.
  SelectionParameters parameters{&nodes};
  if (m_frame != nullptr) m_frame->RunCommand(commandId, 2, &parameters);
  UpdateSelectionFromSceneToTree();
  --m_selectionGuard;
}

// ---- Filtering ----

void C3DObjectTree::FilterTree(const CXTString<wchar_t>& text) {
  if (m_scene == nullptr) return;
  CXTString<wchar_t> trimmed = text;
  trimmed.Trim();
  if (trimmed.IsEmpty()) {
    CancelFilter();
    return;
  }
  // The collapsed items are recorded only on the way from no filter to a filter. Changing the text
  // of an active filter keeps the first record, since the filtered tree no longer shows what was
  // collapsed before.
  if (!m_filterActive && m_hWnd != nullptr) {
    m_collapsed.Clear();
    for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
      if (GetChildItem(item) != nullptr && GetItemState(item, TVIS_EXPANDED) == 0)
        if (C3DSceneNode* node = GetItemSceneNode(item)) m_collapsed.Insert(node);
  }
  C3DBaseTreeWnd::FilterTree(trimmed);
  m_ancestors.Clear();
  m_scene->FilterNodesByText(nullptr, trimmed, false, m_matches, true);
  auto* root = static_cast<C3DSceneNode*>(m_scene->GetRoot());
  std::vector<C3DSceneNode*> matches;
  for (unsigned pos = m_matches.GetFirst(); pos != kHashEndPosition;) matches.push_back(m_matches.GetNext(pos));
  // Climbs from each match to just below the root. For a match C under B under A under the root, B
  // and A are added and the root is not.
  for (C3DSceneNode* node : matches)
    for (C3DSceneNode* up = C3DScene::GetParent(node); up != nullptr && up != root; up = C3DScene::GetParent(up))
      m_ancestors.Insert(up);
  UpdateTree();
}

void C3DObjectTree::CancelFilter() {
  if (m_scene == nullptr) return;
  C3DBaseTreeWnd::CancelFilter();
  m_matches.Clear();
  m_ancestors.Clear();
  UpdateTree();
  // Cleared only after UpdateTree, which reads the set to collapse the same items again.
  m_collapsed.Clear();
  m_collapsed.InitHashTable(23);
}

// ---- Scene events ----

void C3DObjectTree::SceneChanged(C3DScene* scene, uint32_t kind, void* data) {
  // Items of another scene point at nodes that may go with it: they go now,
  // the new scene's come with the delayed rebuild.
  if (scene != m_scene && m_hWnd != nullptr) {
    DetachTree(0);
    DeleteAllItems(false);
  }
  m_scene = scene;
  if (scene == nullptr) return;
  // A change without a node calls for a full rebuild, which also forgets the old matches. It is
  // skipped while EndDeleteItem is reporting the tree's own deletion. An added node that comes
  // with its pointer updates just that item.
  if ((kind & (SCENE_CHANGE_REPLACED | SCENE_CHANGE_NODE_ADDED | SCENE_CHANGE_NODES_DELETED)) != 0 && data == nullptr &&
      m_deleting == 0) {
    m_matches.Clear();
    RequestDelayedUpdate();
  } else if ((kind & SCENE_CHANGE_NODE_ADDED) != 0 && data != nullptr) {
    NodeChanged(scene, static_cast<C3DSceneNode*>(data));
  }
}

void C3DObjectTree::NodeChanged(C3DScene*, C3DSceneNode* node) {
  if (node == nullptr || m_hWnd == nullptr || GetTree() == nullptr) return;
  // A node outside the current matches and their ancestors gets no item while the filter is
  // active.
  if (m_filterActive && !CanAddNode(node)) return;
  HTREEITEM item = UpdateItem(node, true);
  if (item == nullptr) return;
  SetCheck(item, node->IsFlagSet(SCENE_NODE_HIDDEN) ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED, false);
  ReplaceIcon(item, GetItemState(item, TVIS_EXPANDED) != 0);
}

// ---- Renaming, deleting, opening ----

int C3DObjectTree::UserRenameItem(HTREEITEM item, CXTString<wchar_t>& text) {
  C3DSceneNode* node = GetItemSceneNode(item);
  if (node == nullptr) return 0;
  node->SetName(text);
  // Reported with the node as data, so SceneChanged refreshes this one item instead of rebuilding
  // the tree.
  if (m_frame != nullptr) m_frame->SceneChanged(SCENE_CHANGE_NODE_ADDED, node, false);
  return 1;
}

int C3DObjectTree::UserDeleteItem(HTREEITEM item) {
  if (item == nullptr) return 0;
  return C3DBaseTreeWnd::UserDeleteItem(item);
}

void C3DObjectTree::EndDeleteItem(int anyDeleted) {
  if (anyDeleted == 0 || m_frame == nullptr) return;
  // Raised around the notifications so that SceneChanged does not request a rebuild for a deletion
  // that started in this tree.
  ++m_deleting;
  m_frame->SceneChanged(SCENE_CHANGE_NODES_DELETED, nullptr, true);
  m_frame->UpdateView(kUpdateScene);
  --m_deleting;
}

void C3DObjectTree::OpenProperties(HTREEITEM item) {
  if (C3DSceneNode* node = GetItemSceneNode(item))
    if (m_frame != nullptr) m_frame->ShowProperties(node);
}

void C3DObjectTree::DoubleClick(HTREEITEM item, UINT hitFlags) {
  if ((hitFlags & kItemHitFlags) == 0 || item == nullptr) return;
  if (KeyDown(VK_MENU)) {
    OpenProperties(item);
    return;
  }
  // An item without children reacts to a plain double click; one with children needs Ctrl as well.
  if ((KeyDown(VK_CONTROL) || GetChildItem(item) == nullptr) && m_frame != nullptr)
    m_frame->RunCommand(FCC("ZOSL"), 0, nullptr);
}

CCommandMenu* C3DObjectTree::BuildRightMenu(HTREEITEM item) {
  CCommandMenu* menu = LoadPaneMenu(IDR_OBJECT_TREE_MENU);
  if (menu == nullptr) return nullptr;
  if (auto* selection = dynamic_cast<CCommandMenu*>(CMenu::FromHandlePermanent(::GetSubMenu(menu->m_hMenu, 0)))) {
    unsigned int at = 4;
    // The position advances only when a command was inserted, so the separator lands right behind
    // the last one: at 7 if all three go in, at 6 if one is refused.
    for (unsigned int id : {FCC("SLIS"), FCC("SLPR"), FCC("SLCH")})
      if (selection->InsertCommand(id, at)) ++at;
    selection->InsertMenuW(at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr, nullptr);
  }
  menu->AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr);
  menu->InsertCommand(FCC("DELN"), 0xFFFFFFFFu);
  menu->AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr);
  menu->InsertCommand(FCC("SPRO"), 0xFFFFFFFFu, GetItemSceneNode(item));
  return menu;
}

void C3DObjectTree::ShowRightMenu(HTREEITEM item, UINT) {
  TrackPaneMenu(BuildRightMenu(item), TPM_RIGHTBUTTON);
}

// ---- The right menu's entries ----

void C3DObjectTree::OnObjectsExpandSelection(bool expand) {
  CXArray<HTREEITEM> items;
  GetSelectedItems(items);
  for (int i = 0; i < items.GetSize(); ++i) ExpandAll(items[i], expand, false);
}

void C3DObjectTree::OnObjectsDisplay(unsigned int menuId) {
  switch (menuId) {
    case ID_OBJECTS_DISPLAY_ALL: CheckAll(TREE_CHECK_CHECKED, true); break;
    case ID_OBJECTS_DISPLAY_NONE: CheckAll(TREE_CHECK_UNCHECKED, true); break;
    case ID_OBJECTS_DISPLAY_INVERT: InvertCheck(true); break;
    case ID_OBJECTS_DISPLAY_SELECTION: DisplaySelection(true); break;
    case ID_OBJECTS_HIDE_SELECTION: DisplaySelection(false); break;
    default: break;
  }
}

void C3DObjectTree::OnObjectsHide() {
  if (m_frame != nullptr) m_frame->ShowObjects(2);
}

BOOL C3DObjectTree::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // Code 0 is a command notification, and a null handlerInfo means MFC wants the command run
  // rather than its handler looked up. Other requests go to the base class.
  if (code == 0 && handlerInfo == nullptr) {
    switch (id) {
      case ID_OBJECTS_SELECT_ALL: OnObjectsSelect(FCC("SLAL")); return TRUE;
      case ID_OBJECTS_SELECT_NONE: OnObjectsSelect(FCC("SLNN")); return TRUE;
      case ID_OBJECTS_SELECT_INVERT: OnObjectsSelect(FCC("SLIN")); return TRUE;
      case ID_OBJECTS_EXPAND_SEL: OnObjectsExpandSelection(true); return TRUE;
      case ID_OBJECTS_COLLAPSE_SEL: OnObjectsExpandSelection(false); return TRUE;
      case ID_OBJECTS_DISPLAY_ALL:
      case ID_OBJECTS_DISPLAY_NONE:
      case ID_OBJECTS_DISPLAY_INVERT:
      case ID_OBJECTS_DISPLAY_SELECTION:
      case ID_OBJECTS_HIDE_SELECTION: OnObjectsDisplay(id); return TRUE;
      case ID_OBJECTS_EXPAND_ALL: ExpandAll(nullptr, true, false); return TRUE;
      case ID_OBJECTS_COLLAPSE_ALL: ExpandAll(nullptr, false, false); return TRUE;
      case ID_OBJECTS_HIDE: OnObjectsHide(); return TRUE;
      default: break;
    }
  }
  return C3DBaseTreeWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT C3DObjectTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kObjectTreeSyncTimer) {
        OnSyncTimer();
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      // Enter arrives as a system key when Alt is held, so this is Alt with Enter.
      if (wParam == VK_RETURN) {
        OpenProperties(GetSelectedItem());
        return 0;
      }
      break;
    case WM_DESTROY:
      // Detached while the window and its items still exist; the base class then gets the message
      // too.
      DetachTree(0);
      break;
    default: break;
  }
  return C3DBaseTreeWnd::WindowProc(message, wParam, lParam);
}

// ---- The panel ----

C3DObjectPanel::C3DObjectPanel(CCustomDockablePane* pane, C3DFrameViewer* viewer)
    : C3DFilterPanel(IDD_OBJECT_PANEL, kObjectsToolbar, pane, viewer), m_objectTree(viewer) {
  HostTree(&m_objectTree, kObjectTreeMode);
}

C3DObjectPanel::~C3DObjectPanel() {
  // The window is destroyed here because m_objectTree is destructed before the base class
  // destructor runs, and the tree's window must close while its object is alive. The handle lookup
  // confirms that the window still belongs to this panel.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}
