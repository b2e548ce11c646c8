/*
 * Fills two tree controls from a scene and turns clicks on their items back into reduction
 * settings. Each item carries a heap record as its item data, naming a scene node, a material id
 * or a point option, and the handlers work from that record. New content arrives through
 * SceneChanged, which drops the old items and builds others with check states read from the
 * objects. Checks travel the other way, through UserCheckItem to the scene optimizer or the object
 * and on to the sheet. Such changes can call back into the trees, so the counters m_checking and
 * m_selectionGuard make nested calls wait or return early.
 */
#include "tessarincore/frontend/optimizer_trees.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "3dqorl/objects/base_object.h"
#include "3dqorl/resources/pane_resources.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/dockable_pane.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_resources.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_panes.h"

IMPLEMENT_DYNAMIC(C3DTessorTree, C3DBaseTreeWnd)
IMPLEMENT_DYNAMIC(C3DTessorMaterialTree, C3DTessorTree)
IMPLEMENT_DYNAMIC(C3DTessorObjectTree, C3DTessorTree)

namespace {

// Hit-test flags of an item's icon, label or state icon.
constexpr UINT kItemHitFlags = 0x46;
// The object invalidation of a changed selection of materials or points.
constexpr unsigned int kInvalidateSelection = 2048;
// The ratio mode of an object level set from the tree.
constexpr unsigned int kObjectRatioMode = 17;
// Strings of the trees.
constexpr unsigned int kExcludeSelectedText = 3218;
constexpr unsigned int kExcludeUnselectedText = 3179;
constexpr unsigned int kNodeTip = 3199;
constexpr unsigned int kMaterialTip = 3198;
constexpr unsigned int kExcludeSelectedTip = 3201;
constexpr unsigned int kExcludeUnselectedTip = 3197;
constexpr unsigned int kSelectionScopeTip = 3146;
constexpr unsigned int kViewMenuText = 9457;

// The high bit means the key is down; the low bit is only the toggle state and must be masked off.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// A null node and a node without an object both give OBJECT_KIND_NONE, so callers need no test of
// their own.
unsigned int KindOf(const C3DSceneNode* node) {
  const C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  return object != nullptr ? object->GetKindOf() : OBJECT_KIND_NONE;
}

// The state that tells how many of n objects have something: all, some
// or none.
_TreeCheckState CountState(int with, int n) {
  // Zero is tested first, so 0 of 0 reads as unchecked and not as "all". With three objects, 3
  // gives checked, 1 gives mixed and 0 gives unchecked.
  if (with == 0) return TREE_CHECK_UNCHECKED;
  return with == n ? TREE_CHECK_CHECKED : TREE_CHECK_MIXED;
}

template <class F>
void ForEachNode(C3DScene* scene, F&& f) {
  if (scene == nullptr) return;
  C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) f(node);
}

// The reducible objects of a scene, each once.
std::vector<C3DExtObject*> ReducibleObjects(C3DScene* scene) {
  std::vector<C3DExtObject*> objects;
  ForEachNode(scene, [&](C3DSceneNode* node) {
    C3DExtObject* object = TessorReducibleObject(node);
    if (object == nullptr) return;
    // Several nodes can share one object. Without this search a shared object would count twice in
    // the check states and receive each mode change twice. The order of first appearance is kept.
    for (C3DExtObject* known : objects)
      if (known == object) return;
    objects.push_back(object);
  });
  return objects;
}

// Shows the object's initial geometry for the life of the scope.
class InitialGeometry {
 public:
  // The result of the switch to the initial geometry is remembered: the destructor switches back
  // only when it was true, so other objects are left as they were found.
  explicit InitialGeometry(C3DExtObject* object) : m_object(object), m_optimised(object->PrepareDisplayedObject(false)) {}
  ~InitialGeometry() {
    if (m_optimised) m_object->PrepareDisplayedObject(true);
  }
  // A copy would switch the geometry back a second time, possibly while the first scope still
  // needs it.
  InitialGeometry(const InitialGeometry&) = delete;
  InitialGeometry& operator=(const InitialGeometry&) = delete;

 private:
  C3DExtObject* m_object;
  bool m_optimised;
};

}  // namespace

C3DExtObject* TessorReducibleObject(C3DSceneNode* node) {
  C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  // dynamic_cast of a null pointer gives null, so a missing node or object falls through both
  // tests to the null return.
  if (auto* reducible = dynamic_cast<C3DExtObject*>(object)) return reducible;
  if (auto* replayable = dynamic_cast<CMultiresolutionObject*>(object)) return replayable->GetExtObject();
  return nullptr;
}

// ---- What both trees share ----

C3DTessorTree::C3DTessorTree(COptimizerWnd* window) : C3DBaseTreeWnd(window, CALLBACK_TESSOR_TREE), m_window(window) {}

C3DTessorTree::~C3DTessorTree() = default;

CTessorSheet* C3DTessorTree::GetSheet() const { return m_window != nullptr ? m_window->GetTessorSheet() : nullptr; }

void C3DTessorTree::InitializeControl() {
  C3DBaseTreeWnd::InitializeControl();
  // The image indexes are -1 until this point, so items that need an icon must be added after the
  // control is initialised.
  m_iconObject = AddPaneBitmap(IDB_TREE_OBJECT);
  m_iconShared = AddPaneBitmap(IDB_TREE_INSTANCE);
  m_iconCurve = AddPaneBitmap(IDB_TREE_CURVE);
  m_iconCamera = AddPaneBitmap(IDB_TREE_CAMERA);
  m_iconOther = AddPaneBitmap(IDB_TREE_DEFAULT);
  m_iconMaterial = AddPaneBitmap(IDB_TREE_MATERIAL);
  m_iconTextured = AddPaneBitmap(IDB_TREE_TEXTURED);
}

int C3DTessorTree::GetItemIcon(CTreeNode* treeNode, bool) {
  auto* node = static_cast<C3DSceneNode*>(treeNode);
  const unsigned int kind = KindOf(node);
  // A polygon or patch object used by several nodes gets the shared icon. The expanded flag plays
  // no part in the choice, so an item looks the same open or closed.
  if (kind == OBJECT_KIND_POLYGON || kind == OBJECT_KIND_PATCH)
    return node->IsObjectIntanciated(false) ? m_iconShared : m_iconObject;
  if (kind == OBJECT_KIND_CURVE) return m_iconCurve;
  if (kind == OBJECT_KIND_CAMERA) return m_iconCamera;
  return m_iconOther;
}

// The textured icon needs both a known material and a diffuse map; without a scene, or with an
// unknown id, the plain material icon is returned.
int C3DTessorTree::MaterialIcon(unsigned int id) {
  C3DMaterial* material = m_scene != nullptr ? m_scene->GetMaterialByID(id) : nullptr;
  return material != nullptr && material->GetMaterialMap(C3DMaterial::MAP_DIFFUSE) != nullptr ? m_iconTextured
                                                                                               : m_iconMaterial;
}

BOOL C3DTessorTree::ReplaceIcon(HTREEITEM item, bool expanded) {
  const CTessorItemData* record = GetItemRecord(item);
  if (record == nullptr) return FALSE;
  // This default stays for the two point options, which are neither nodes nor materials.
  int icon = m_iconOther;
  if (record->kind == CTessorItemData::ITEM_NODE) icon = GetItemIcon(record->node, expanded);
  if (record->kind == CTessorItemData::ITEM_MATERIAL) icon = MaterialIcon(record->material);
  return SetItemImage(item, icon, icon);
}

CTessorItemData* C3DTessorTree::GetItemRecord(HTREEITEM item) {
  // TVI_ROOT is a pseudo handle without item data, so it is turned away like null. The returned
  // record stays owned by the item and must not be kept once the item may be removed.
  if (item == nullptr || item == TVI_ROOT || m_hWnd == nullptr) return nullptr;
  return reinterpret_cast<CTessorItemData*>(CTreeCtrl::GetItemData(item));
}

// Counterpart of the allocations in GetItemNodeData and in the material tree's Rebuild; item data
// of these trees must therefore be null or a CTessorItemData made with new.
void C3DTessorTree::DeleteItemData(DWORD_PTR data) { delete reinterpret_cast<CTessorItemData*>(data); }

void C3DTessorTree::DoubleClick(HTREEITEM item, UINT hitFlags) {
  const CTessorItemData* record = GetItemRecord(item);
  // The mask 0x46 is 0x02 for the icon, 0x04 for the label and 0x40 for the state icon. A hit on
  // the expand button, 0x10, leaves nothing of it, so the double click is ignored.
  if ((hitFlags & kItemHitFlags) == 0 || record == nullptr || m_window == nullptr) return;
  if (record->kind == CTessorItemData::ITEM_MATERIAL) {
    m_window->ShowProperties(record->material);
    return;
  }
  if (record->kind != CTessorItemData::ITEM_NODE) return;
  // Alt is tested before Ctrl, so holding both opens the properties and does not run the command.
  if (KeyDown(VK_MENU)) {
    m_window->ShowProperties(record->node);
    return;
  }
  // A plain double click runs the command only on an item without children; on a parent Ctrl has
  // to be held as well.
  if (KeyDown(VK_CONTROL) || GetChildItem(item) == nullptr) m_window->RunCommand(FCC("ZOSL"), 0, nullptr);
}

// Frees the records by detaching the tree when one is attached, as the object tree does in its
// SceneChanged, and directly otherwise. It may run repeatedly, since Close, a rebuild and
// WM_DESTROY all lead here.
void C3DTessorTree::ForgetItems() {
  if (m_hWnd == nullptr) return;
  // The records go, and the items with them: none is left pointing at a
  // freed record.
  if (GetTree() != nullptr)
    DetachTree(0);
  else
    DeleteAllItemsData();
  DeleteAllItems(false);
}

void C3DTessorTree::Close() {
  // The scene pointer goes first: if removing the items reports a selection change, the object
  // tree's SelectionChange finds no scene and returns before SelectionToScene would use it.
  m_scene = nullptr;
  ForgetItems();
}

CXTString<wchar_t> C3DTessorTree::GetTooltipText(HTREEITEM item) {
  const CTessorItemData* record = GetItemRecord(item);
  if (record == nullptr) return CXTString<wchar_t>();
  switch (record->kind) {
    case CTessorItemData::ITEM_NODE: return xLoadString(kNodeTip);
    case CTessorItemData::ITEM_MATERIAL: return xLoadString(kMaterialTip) + xLoadString(kSelectionScopeTip);
    case CTessorItemData::ITEM_EXCLUDE_SELECTED:
      return xLoadString(kExcludeSelectedTip) + xLoadString(kSelectionScopeTip);
    case CTessorItemData::ITEM_EXCLUDE_UNSELECTED:
      return xLoadString(kExcludeUnselectedTip) + xLoadString(kSelectionScopeTip);
    default: return CXTString<wchar_t>();
  }
}

void C3DTessorTree::UpdateTooltip() {
  if (m_pane == nullptr) return;
  UINT flags = 0;
  HTREEITEM item = GetItemInfo(&flags);
  // Away from an item the text is empty and is still passed on, so the tooltip of the item left
  // behind does not linger.
  const CXTString<wchar_t> text =
      item != nullptr && (flags & kItemHitFlags) != 0 ? GetTooltipText(item) : CXTString<wchar_t>();
  m_pane->SetTooltipText(unsigned(GetDlgCtrlID()), text, true);
}

LRESULT C3DTessorTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE) UpdateTooltip();
  // This has to precede the base call: the items are still reachable through the live window here,
  // while ForgetItems does nothing once m_hWnd is null, and the records would leak.
  if (message == WM_DESTROY) ForgetItems();
  return C3DBaseTreeWnd::WindowProc(message, wParam, lParam);
}

// ---- The material tree ----

C3DTessorMaterialTree::C3DTessorMaterialTree(COptimizerWnd* window) : C3DTessorTree(window) {}

void C3DTessorMaterialTree::SceneChanged(C3DScene* scene, uint32_t kind, void* data) {
  // The pointer is taken even when no rebuild follows, so later checks work on the current scene.
  // The items here hold material ids and no pointers into the scene.
  m_scene = scene;
  // A change that carries a node or a material is no new scene.
  if (scene == nullptr || (kind & 7) == 0 || data != nullptr) return;
  // A rebuild now would replace the items while UserCheckItem is still applying its change, so it
  // is only noted and made up for at the end of that call.
  if (m_checking != 0) {
    m_rebuildPending = true;
    return;
  }
  Rebuild();
}

// Works in two passes: first it counts, over all reducible objects, who uses and who excludes each
// material and who holds a point option, then it makes one root item for each result.
void C3DTessorMaterialTree::Rebuild() {
  if (m_hWnd == nullptr) return;
  RedrawLock lock(*this);
  ForgetItems();
  if (m_scene == nullptr) return;
  const std::vector<C3DExtObject*> objects = ReducibleObjects(m_scene);
  const int n = int(objects.size());
  int keepSelected = 0, keepUnselected = 0;
  struct Use {
    unsigned int id;
    int objects;
    int excluding;
  };
  std::vector<Use> uses;
  for (C3DExtObject* object : objects) {
    const OPTIMIZE_MODE_WORD mode = object->GetOptimizeMode();
    keepSelected += (mode & OPTIMIZE_EXCLUDE_SELECTED) != 0 ? 1 : 0;
    keepUnselected += (mode & OPTIMIZE_EXCLUDE_UNSELECTED) != 0 ? 1 : 0;
    // The materials are gathered with the initial geometry in place, so the list does not depend
    // on whether the reduced form is being displayed. The scope ends with each object and restores
    // its display.
    InitialGeometry shown(object);
    CMaterialHashMap ids;
    object->GetMaterialsHashMap(ids, true, true);
    unsigned int pos = ids.GetFirst();
    while (pos != kHashEndPosition) {
      unsigned int id = 0, count = 0;
      // GetNext delivers one pair and moves pos on, until it reaches kHashEndPosition. Only the id
      // matters here; the count is ignored.
      ids.GetNext(pos, id, count);
      const bool excluded = object->GetExcludedMaterials().IsFound(id) != 0;
      Use* use = nullptr;
      for (Use& u : uses)
        if (u.id == id) use = &u;
      if (use == nullptr) {
        uses.push_back(Use{id, 0, 0});
        // The pointer is taken after push_back because growing the vector may move its elements.
        // For the same reason it is looked up anew for each id.
        use = &uses.back();
      }
      // A material 7 used by three objects and excluded by one ends as {7, 3, 1}, which is shown
      // as mixed; {7, 3, 0} is checked and {7, 3, 3} unchecked.
      ++use->objects;
      use->excluding += excluded ? 1 : 0;
    }
  }
  // By id, the order of the scene's table: the objects' order differs
  // between the source scene and the result.
  std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.id < b.id; });
  auto add = [&](const CXTString<wchar_t>& text, int kind, unsigned int material, int icon, _TreeCheckState state) {
    auto* record = new CTessorItemData;
    record->kind = kind;
    record->material = material;
    // The inserted item takes over the record and DeleteItemData frees it later; when the
    // insertion fails nobody else holds it, so it is deleted here.
    if (InsertRootItem(text, LPARAM(record), icon, state) == nullptr) delete record;
  };
  // Without a reducible object the point options have nothing to act on and are left out, which
  // leaves the tree empty.
  if (n > 0) {
    add(xLoadString(kExcludeSelectedText), CTessorItemData::ITEM_EXCLUDE_SELECTED, 0, m_iconOther,
        CountState(keepSelected, n));
    add(xLoadString(kExcludeUnselectedText), CTessorItemData::ITEM_EXCLUDE_UNSELECTED, 0, m_iconOther,
        CountState(keepUnselected, n));
  }
  for (const Use& use : uses) {
    C3DMaterial* material = m_scene->GetMaterialByID(use.id);
    // An id that the objects use but the scene does not know has no name to show and gets no item.
    if (material == nullptr) continue;
    // Checked while no object leaves the material out.
    const _TreeCheckState state = use.excluding == 0               ? TREE_CHECK_CHECKED
                                  : use.excluding == use.objects ? TREE_CHECK_UNCHECKED
                                                                   : TREE_CHECK_MIXED;
    add(material->GetName(), CTessorItemData::ITEM_MATERIAL, use.id, MaterialIcon(use.id), state);
  }
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextSiblingItem(item)) Expand(item, TVE_EXPAND);
}

// Looking at the root level is enough, because Rebuild inserts nothing below it. The material is
// compared for material items only, so the point options are found with the default 0.
HTREEITEM C3DTessorMaterialTree::FindItem(int kind, unsigned int material) {
  if (m_hWnd == nullptr) return nullptr;
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextSiblingItem(item)) {
    const CTessorItemData* record = GetItemRecord(item);
    if (record != nullptr && record->kind == kind && (kind != CTessorItemData::ITEM_MATERIAL || record->material == material))
      return item;
  }
  return nullptr;
}

// Applies one check to all reducible objects, resets the optimisation once, and only then updates
// the items, either by a full rebuild or by setting the clicked item and its counterpart.
void C3DTessorMaterialTree::UserCheckItem(HTREEITEM item, _TreeCheckState state) {
  CTessorItemData* record = GetItemRecord(item);
  CTessorSheet* sheet = GetSheet();
  if (record == nullptr || sheet == nullptr || m_scene == nullptr) return;
  // Kind and material are copied because the item and its record may be replaced along the way;
  // the item is searched for again by these values afterwards.
  const int kind = record->kind;
  const unsigned int material = record->material;
  CSceneOptimizer& optimizer = sheet->GetOptimizer();
  const std::vector<C3DExtObject*> objects = ReducibleObjects(m_scene);
  bool changed = false;
  m_rebuildPending = false;
  {
    // The counter is raised for this block only. It covers the sheet's reset too, so a scene
    // change caused there is postponed, and it is lowered again before the pending rebuild is
    // carried out.
    Raise checking(m_checking);
    // The lock spans the whole loop and is released before the reset, so the changes to many
    // objects are handed over as one batch.
    optimizer.LockInitialization();
    for (C3DExtObject* object : objects) {
      bool done = false;
      if (kind == CTessorItemData::ITEM_MATERIAL)
        done = optimizer.SelectMaterial(object, material, state != TREE_CHECK_UNCHECKED);
      else {
        // One point option clears the other; clearing either clears both.
        const OPTIMIZE_MODE both = OPTIMIZE_MODE(OPTIMIZE_EXCLUDE_SELECTED | OPTIMIZE_EXCLUDE_UNSELECTED);
        // The clearing must come before the setting, or it would wipe out the new option. With
        // "unselected" on, checking "selected" first clears both and leaves "selected" alone;
        // unchecking either stops after this line.
        optimizer.SetOptimizeMode(object, both, false);
        if (state != TREE_CHECK_UNCHECKED)
          optimizer.SetOptimizeMode(object,
                                    kind == CTessorItemData::ITEM_EXCLUDE_SELECTED ? OPTIMIZE_EXCLUDE_SELECTED
                                                                                   : OPTIMIZE_EXCLUDE_UNSELECTED,
                                    true);
        done = true;
      }
      if (done) {
        object->Invalidate(kInvalidateSelection, true);
        changed = true;
      }
    }
    optimizer.UnlockInitialization();
    // One reset serves all objects, and none happens when SelectMaterial reported no change for
    // any of them.
    if (changed) sheet->ResetOptimisation(1);
  }
  if (m_rebuildPending) {
    // The scene came back under the check: its states are read afresh.
    m_rebuildPending = false;
    Rebuild();
    return;
  }
  if (HTREEITEM again = FindItem(kind, material)) {
    // The qualified call reaches the inherited handling of the item; an unqualified one would
    // enter this override again and apply the change once more.
    C3DTessorTree::UserCheckItem(again, state);
    // The other point option follows what the objects now hold.
    if (kind != CTessorItemData::ITEM_MATERIAL && !objects.empty()) {
      const int other = kind == CTessorItemData::ITEM_EXCLUDE_SELECTED ? CTessorItemData::ITEM_EXCLUDE_UNSELECTED
                                                                       : CTessorItemData::ITEM_EXCLUDE_SELECTED;
      const OPTIMIZE_MODE_WORD bit = other == CTessorItemData::ITEM_EXCLUDE_SELECTED ? OPTIMIZE_EXCLUDE_SELECTED
                                                                                     : OPTIMIZE_EXCLUDE_UNSELECTED;
      int with = 0;
      for (C3DExtObject* object : objects) with += (object->GetOptimizeMode() & bit) != 0 ? 1 : 0;
      // The other item is set with SetCheck and not through UserCheckItem, which would treat it as
      // a click and clear the option just chosen.
      if (HTREEITEM otherItem = FindItem(other)) SetCheck(otherItem, CountState(with, int(objects.size())), false);
    }
  }
}

// ---- The object tree ----

C3DTessorObjectTree::C3DTessorObjectTree(COptimizerWnd* window) : C3DTessorTree(window) {}

void C3DTessorObjectTree::InitializeControl() {
  // The inherited setup runs first, since the state images are replaced afterwards and must not be
  // overwritten by it.
  C3DTessorTree::InitializeControl();
  // The padlock of locked objects in place of the check boxes.
  m_stateImages.DeleteImageList();
  m_stateImages.Create(16, 16, ILC_COLOR8 | ILC_MASK, 32, 4);
  if (HBITMAP bitmap = ::LoadBitmapW(TessorPaneModule(), MAKEINTRESOURCEW(WORD(IDB_TESSOR_LOCK_STATES)))) {
    // White is the mask colour and becomes transparent. The image list copies the bitmap, so the
    // loaded handle can be deleted right after.
    m_stateImages.Add(bitmap, COLORREF(0xFFFFFF));
    ::DeleteObject(bitmap);
  }
  // The message is posted, so the list is set only when the queue is next served, after this setup
  // has returned. The control does not own the list: m_stateImages has to stay alive as long as it
  // is shown.
  PostMessage(TVM_SETIMAGELIST, TVSIL_STATE, LPARAM(m_stateImages.GetSafeHandle()));
}

bool C3DTessorObjectTree::CanAddNode(CTreeNode* treeNode) {
  auto* node = static_cast<C3DSceneNode*>(treeNode);
  const unsigned int kind = KindOf(node);
  // Groups, to keep the hierarchy, and the objects the reduction reaches.
  return kind == OBJECT_KIND_GROUP || TessorReducibleObject(node) != nullptr;
}

C3DSceneNode* C3DTessorObjectTree::GetItemSceneNode(HTREEITEM item) {
  const CTessorItemData* record = GetItemRecord(item);
  return record != nullptr && record->kind == CTessorItemData::ITEM_NODE ? record->node : nullptr;
}

CTreeNode* C3DTessorObjectTree::GetItemNode(HTREEITEM item) { return GetItemSceneNode(item); }

DWORD_PTR C3DTessorObjectTree::GetItemNodeData(CTreeNode* node) {
  // The kind keeps its default, ITEM_NODE. The record passes to the tree with the return value and
  // is freed through DeleteItemData.
  auto* record = new CTessorItemData;
  record->node = static_cast<C3DSceneNode*>(node);
  return DWORD_PTR(record);
}

// Searches the items one after another through all levels, so its cost grows with the tree; a node
// that CanAddNode refused gives null.
HTREEITEM C3DTessorObjectTree::FindNodeItem(const C3DSceneNode* node) {
  if (node == nullptr || m_hWnd == nullptr) return nullptr;
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (GetItemSceneNode(item) == node) return item;
  return nullptr;
}

_TreeCheckState C3DTessorObjectTree::NodeCheckState(C3DSceneNode* node) {
  // Only a replayable object can carry a lock, so groups, plain reducible objects and a null node
  // read as unchecked.
  const auto* replayable = dynamic_cast<const CMultiresolutionObject*>(node != nullptr ? node->GetBaseObject() : nullptr);
  return replayable != nullptr && replayable->IsRatioLocked() ? TREE_CHECK_CHECKED : TREE_CHECK_UNCHECKED;
}

void C3DTessorObjectTree::SceneChanged(C3DScene* scene, uint32_t kind, void* data) {
  // Items of another scene point at nodes that may go with it.
  if (scene != m_scene) ForgetItems();
  m_scene = scene;
  // After a switch of scene by a change without one of these bits the tree stays empty until a
  // change with one arrives.
  if (scene == nullptr || (kind & 7) == 0 || data != nullptr || m_hWnd == nullptr) return;
  RedrawLock lock(*this);
  ForgetItems();
  // The order matters: sorting needs the items to exist, and the check states and the selection
  // are then read onto the finished tree.
  AttachTree(scene, 1, 0, nullptr, nullptr);
  ShowInSceneOrder();
  Resynchronise();
}

namespace {

// The tree control passes the item data of two siblings, here their records, and the rank map as
// the third value.
int CompareRanks(LPARAM a, LPARAM b, LPARAM ranks) {
  const auto& rank = *reinterpret_cast<const std::unordered_map<const C3DSceneNode*, size_t>*>(ranks);
  const auto of = [&rank](LPARAM data) {
    const auto* record = reinterpret_cast<const CTessorItemData*>(data);
    const auto found = record != nullptr ? rank.find(record->node) : rank.end();
    // A node without a rank gets the largest value and sorts to the end.
    return found != rank.end() ? found->second : ~size_t(0);
  };
  const size_t ra = of(a), rb = of(b);
  // The ranks are compared and not subtracted: they are unsigned and wider than int, so a
  // difference could come out with the wrong sign.
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

void SortBelow(CTreeCtrl& tree, HTREEITEM parent, LPARAM ranks) {
  TVSORTCB sort{parent, &CompareRanks, ranks};
  // The control sorts only the direct children of the given parent, hence the recursion into each
  // child that has children.
  tree.SortChildrenCB(&sort);
  for (HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent); child != nullptr;
       child = tree.GetNextSiblingItem(child))
    if (tree.GetChildItem(child) != nullptr) SortBelow(tree, child, ranks);
}

}  // namespace

// Ranks each node by the place of its source node. If the source lists A, B, C with ranks 0, 1, 2
// and the copy lists C', X, A', then C' takes 2, A' takes 0 and X, which has no source, takes 3,
// so siblings show as A', C', X.
void C3DTessorObjectTree::ShowInSceneOrder() {
  if (m_hWnd == nullptr || m_scene == nullptr) return;
  // The scene as it was read gives the order: the copy that holds the
  // result lists its nodes otherwise, and each of its nodes records the
  // node it was made from.
  CSceneOptimizer* optimizer = m_window != nullptr ? m_window->GetOptimizer() : nullptr;
  C3DScene* source = optimizer != nullptr ? optimizer->GetScene(CSceneOptimizer::SCENE_SOURCE) : nullptr;
  std::unordered_map<const C3DSceneNode*, size_t> rank;
  size_t next = 0;
  const auto walk = [](C3DScene* scene, auto&& f) {
    C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) f(node);
  };
  // When the source scene itself is shown this walk is skipped, and the one below simply numbers
  // its nodes in their own order.
  if (source != nullptr && source != m_scene) walk(source, [&](C3DSceneNode* node) { rank.emplace(node, next++); });
  walk(m_scene, [&](C3DSceneNode* node) {
    // The stored pointer serves only as a key for the lookup and is never followed here.
    const auto* from = static_cast<const C3DSceneNode*>(node->GetCustomData().GetPtr(C3DScene::kCopySourceKey));
    const auto found = from != nullptr ? rank.find(from) : rank.end();
    // The counter goes on from the number of source nodes, so nodes without a known source come
    // after all the others, in the order of this scene.
    rank.emplace(node, found != rank.end() ? found->second : next++);
  });
  // The map is local and passed by address; that holds because the sorting is finished before this
  // method returns.
  SortBelow(*this, TVI_ROOT, reinterpret_cast<LPARAM>(&rank));
}

void C3DTessorObjectTree::Resynchronise() {
  if (m_hWnd == nullptr) return;
  // The selected nodes are collected during the walk and applied in one call after it, so the
  // selection does not change under the walk.
  CXArray<CTreeNode*> selected;
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true)) {
    C3DSceneNode* node = GetItemSceneNode(item);
    if (node == nullptr) continue;
    if (node->IsFlagSet(SCENE_NODE_SELECTED)) selected.Add(node);
    SetCheck(item, NodeCheckState(node), false);
  }
  // Selecting items may report back to SelectionChange, which would write the tree's selection
  // into the scene it was just read from; the raised guard makes it return.
  Raise guard(m_selectionGuard);
  SelectItems(selected, false);
}

void C3DTessorObjectTree::UserCheckItem(HTREEITEM item, _TreeCheckState state) {
  // A level is locked from the sheet; here it can only be removed.
  if (state != TREE_CHECK_UNCHECKED) return;
  C3DSceneNode* node = GetItemSceneNode(item);
  auto* replayable = dynamic_cast<CMultiresolutionObject*>(node != nullptr ? node->GetBaseObject() : nullptr);
  CTessorSheet* sheet = GetSheet();
  if (replayable == nullptr || sheet == nullptr) return;
  BeginCheckStateChange();
  // The lock is removed before the new ratio is set, and the object takes the value of the global
  // slider in place of the level it kept.
  replayable->LockRatio(false);
  const double ratio = sheet->GetGlobalSliderRatio();
  replayable->SetObjectRatio(ratio, 0, kObjectRatioMode);
  sheet->GetRatioBar().SetCurrentRatio(ratio);
  sheet->GetRatioBar().UpdateInfo(0, 1);
  SetCheck(item, TREE_CHECK_UNCHECKED, true);
  EndCheckStateChange();
}

void C3DTessorObjectTree::EndCheckStateChange() {
  // A nesting of 1 means that this call closes the outermost batch, so it is tested before the
  // base call ends that level. UnlockItems with three items goes from 1 to 2 and back three times,
  // yet the lock status is updated once.
  if (m_checkNesting == 1)
    if (CTessorSheet* sheet = GetSheet()) sheet->UpdateLockStatus();
  C3DTessorTree::EndCheckStateChange();
}

// Replaces the scene's selection with that of the tree, between the two notices to the frame. The
// caller must have checked m_scene and raised m_selectionGuard, as SelectionChange does.
void C3DTessorObjectTree::SelectionToScene() {
  if (m_frame != nullptr) m_frame->NodeSelectionIsChanging();
  m_scene->SelectNone();
  CXArray<HTREEITEM> items;
  GetSelectedItems(items);
  bool any = false;
  for (int i = 0; i < items.GetSize(); ++i)
    if (C3DSceneNode* node = GetItemSceneNode(items[i])) any = m_scene->Select(node, 3) != 0 || any;
  // The tree is read back after a change, so that it shows what the scene really holds as
  // selected.
  if (any) Resynchronise();
  if (m_frame != nullptr) m_frame->NodeSelectionChanged();
}

void C3DTessorObjectTree::SelectionChange(HTREEITEM item, int selected) {
  // During a multiple selection the single changes are skipped; OnMultiSelectionChanged then
  // passes the result on in one go, with a null item.
  if (m_scene == nullptr || IsMultiSelecting() || m_selectionGuard != 0) return;
  Raise guard(m_selectionGuard);
  if (item != nullptr) {
    if (selected != 0 && !IsItemSelected(item)) CCustomTree::SelectItem(item, false);
    // Ctrl and Shift together extend the click to everything below the item, before the selection
    // is copied to the scene.
    if (KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT) && GetItemSceneNode(item) != nullptr)
      SelectChild(item, TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
  }
  SelectionToScene();
}

void C3DTessorObjectTree::OnMultiSelectionChanged() { SelectionChange(nullptr, 0); }

void C3DTessorObjectTree::NodeSelectionChanged(const C3DNodeArray& nodes) {
  // A change that this tree started comes back here with the guard raised and is dropped;
  // otherwise tree and scene would keep answering each other.
  if (m_selectionGuard != 0 || m_scene == nullptr || m_hWnd == nullptr) return;
  Raise guard(m_selectionGuard);
  if (m_frame != nullptr) m_frame->LockWindow();
  // The nodes are added to the scene's selection without clearing it first, and the tree then
  // follows the scene and not the array.
  for (int i = 0; i < nodes.GetSize(); ++i) m_scene->Select(nodes[i], 3);
  Resynchronise();
  if (m_frame != nullptr) m_frame->UnlockWindow();
  // Only a single node is scrolled into view; with several there is no one item to move to.
  if (nodes.GetSize() == 1)
    if (HTREEITEM item = FindNodeItem(nodes[0])) EnsureVisible(item);
}

bool C3DTessorObjectTree::AnyChecked(bool selectionOnly) {
  if (m_hWnd == nullptr) return false;
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (IsCheck(item) == TREE_CHECK_CHECKED && (!selectionOnly || IsItemSelected(item))) return true;
  return false;
}

void C3DTessorObjectTree::UnlockItems(bool selectionOnly) {
  if (m_hWnd == nullptr) return;
  // The items are collected before the first one is unlocked, because unlocking changes the very
  // check states the walk tests.
  std::vector<HTREEITEM> items;
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (IsCheck(item) == TREE_CHECK_CHECKED && (!selectionOnly || IsItemSelected(item))) items.push_back(item);
  // The outer batch holds the nested ones of UserCheckItem together, so the work done at the end
  // of a batch is not repeated for each item.
  BeginCheckStateChange();
  for (HTREEITEM item : items) UserCheckItem(item, TREE_CHECK_UNCHECKED);
  EndCheckStateChange();
}

CCommandMenu* C3DTessorObjectTree::BuildRightMenu() {
  HMENU loaded = ::LoadMenuW(TessorPaneModule(), MAKEINTRESOURCEW(WORD(IDR_TESSOR_OBJECT_MENU)));
  if (loaded == nullptr) return nullptr;
  HMENU popup = ::GetSubMenu(loaded, 0);
  // DestroyMenu also destroys submenus, so the popup is taken out of the loaded menu first; from
  // here on it has to be released separately.
  if (popup != nullptr) ::RemoveMenu(loaded, 0, MF_BYPOSITION);
  ::DestroyMenu(loaded);
  if (popup == nullptr) return nullptr;
  // The viewer's show commands on top, in a "View" popup, when the frame
  // has them.
  CCommandMgr* commands = m_frame != nullptr ? m_frame->GetCommands() : nullptr;
  const bool withView = commands != nullptr && (commands->GetCommandById(FCC("SWSL")) != nullptr ||
                                                commands->GetCommandById(FCC("SWAL")) != nullptr);
  // Both entries are inserted at position 0, so the separator goes in first and is pushed to
  // position 1 by the popup.
  if (withView) {
    ::InsertMenuW(popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    ::InsertMenuW(popup, 0, MF_BYPOSITION | MF_POPUP, UINT_PTR(::CreatePopupMenu()), xLoadString(kViewMenuText));
  }
  auto* menu = new CCommandMenu(commands, false);
  // When loading fails the popup is still owned here and is destroyed along with the new menu
  // object; after success it is left to the menu.
  if (menu->LoadMenuW(popup) == 0) {
    ::DestroyMenu(popup);
    delete menu;
    return nullptr;
  }
  // The "View" popup is at position 0. It is filled only if a permanent CCommandMenu wraps its
  // handle, since the cast gives null for anything else.
  if (withView)
    if (auto* view = dynamic_cast<CCommandMenu*>(CMenu::FromHandlePermanent(::GetSubMenu(menu->m_hMenu, 0))))
      for (unsigned int id : {FCC("SWSL"), FCC("SWAL")}) view->InsertCommand(id, 0xFFFFFFFFu);
  // Each unlock entry is greyed when it would find no checked item, using the same test as
  // UnlockItems.
  if (!AnyChecked(true)) menu->EnableMenuItem(ID_TESSOR_UNLOCK_SELECTION, MF_BYCOMMAND | MF_GRAYED);
  if (!AnyChecked(false)) menu->EnableMenuItem(ID_TESSOR_UNLOCK_ALL, MF_BYCOMMAND | MF_GRAYED);
  return menu;
}

void C3DTessorObjectTree::ShowRightMenu(HTREEITEM, UINT) {
  // A picked command runs through the frame; the tree's own entries come
  // back as commands to the tree.
  TrackPaneMenu(BuildRightMenu(), TPM_RIGHTBUTTON);
}

bool C3DTessorObjectTree::OnMenuCommand(unsigned int id) {
  switch (id) {
    case ID_TESSOR_SELECT_CHILDREN: {
      CXArray<HTREEITEM> items;
      GetSelectedItems(items);
      // The loop runs over a copy of the selection, so the descendants it selects do not lengthen
      // it.
      for (int i = 0; i < items.GetSize(); ++i)
        SelectChild(items[i], TREESEL_SELECT | TREESEL_ALL_DESCENDANTS);
      // With a null item this only copies the finished tree selection to the scene.
      SelectionChange(nullptr, 0);
      return true;
    }
    case ID_TESSOR_EXPAND_SELECTION:
    case ID_TESSOR_COLLAPSE_SELECTION: {
      CXArray<HTREEITEM> items;
      GetSelectedItems(items);
      for (int i = 0; i < items.GetSize(); ++i) ExpandAll(items[i], id == ID_TESSOR_EXPAND_SELECTION, false);
      return true;
    }
    case ID_TESSOR_UNLOCK_SELECTION: UnlockItems(true); return true;
    case ID_TESSOR_EXPAND_ALL: ExpandAll(nullptr, true, false); return true;
    case ID_TESSOR_COLLAPSE_ALL: ExpandAll(nullptr, false, false); return true;
    case ID_TESSOR_UNLOCK_ALL: UnlockItems(false); return true;
    // An unknown id is not an error: false lets OnCmdMsg hand the command to the base class.
    default: return false;
  }
}

BOOL C3DTessorObjectTree::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // Code 0 is a real command, as opposed to a request to update a menu entry. A non-null
  // handlerInfo only asks who would handle it, so nothing may run then.
  if (code == 0 && handlerInfo == nullptr && OnMenuCommand(id)) return TRUE;
  return C3DTessorTree::OnCmdMsg(id, code, extra, handlerInfo);
}
