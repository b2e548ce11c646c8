/*
 * Lists the scene's materials as checkable items and carries check changes through to what is
 * drawn. An item stores only a material id, and the handlers look the material up again from it,
 * so no material pointer is kept between calls. CheckStateChange writes the material's hidden
 * flag; DoCheckStateChange then relies on those flags being set and copies them to curve nodes and
 * mesh faces. The filter decides which ids UpdateTree may insert, and SceneChanged turns outside
 * changes into a delayed rebuild or a single renamed item.
 */
#include "3dqorl/viewer3d/material_tree.h"

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/pane_resources.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(C3DMaterialTree, C3DBaseTreeWnd)
IMPLEMENT_DYNAMIC(C3DMaterialPanel, C3DFilterPanel)

namespace {

constexpr UINT kItemHitFlags = 0x46;
constexpr unsigned int kUpdateScene = 0x10000;

}  // namespace

C3DMaterialTree::C3DMaterialTree(C3DFrameViewer* frame) : C3DBaseTreeWnd(frame, kMaterialTreeKind) {}

C3DMaterialTree::~C3DMaterialTree() = default;

unsigned int C3DMaterialTree::GetItemMaterial(HTREEITEM item) const {
  // Without an item or a window the answer is ~0u, which stays distinct from id 0.
  // CheckStateChange and UserRenameItem pass it on untested and do nothing when no material comes
  // back.
  if (item == nullptr || m_hWnd == nullptr) return ~0u;
  return static_cast<unsigned int>(CTreeCtrl::GetItemData(item));
}

HTREEITEM C3DMaterialTree::FindMaterialItem(unsigned int id) {
  if (m_hWnd == nullptr) return nullptr;
  // The search covers the items, not the scene, so a material left out by the filter gives
  // nullptr.
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true))
    if (GetItemMaterial(item) == id) return item;
  return nullptr;
}

void C3DMaterialTree::InitializeControl() {
  C3DBaseTreeWnd::InitializeControl();
  // UpdateTree passes these two results as item icons, so they must be set before the first fill;
  // until then both are -1.
  m_iconPlain = AddPaneBitmap(IDB_TREE_MATERIAL);
  m_iconTextured = AddPaneBitmap(IDB_TREE_TEXTURED);
}

// Without an active filter m_matches is not consulted, so leftover matches cannot keep a material
// out.
bool C3DMaterialTree::CanAddMaterial(unsigned int id) { return !m_filterActive || m_matches.IsFound(id) != 0; }

void C3DMaterialTree::UpdateTree() {
  if (m_hWnd == nullptr) return;
  RedrawLock lock(*this);
  // Emptied before the scene is tested, so losing the scene leaves no items with ids of the old
  // one.
  DeleteAllItems(false);
  if (m_scene == nullptr) return;
  // The table is walked itself: its positions are hash slots, not counts.
  const CMaterials& table = m_scene->GetMaterials();
  // GetNext moves pos on before the body can skip an entry, so a rejected material does not stall
  // the loop.
  for (unsigned int pos = table.GetFirst(); pos != kHashEndPosition;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    table.GetNext(pos, id, material);
    if (material == nullptr || !CanAddMaterial(id)) continue;
    const int icon = material->GetMaterialMap(C3DMaterial::MAP_DIFFUSE) != nullptr ? m_iconTextured : m_iconPlain;
    const CXTString<wchar_t> name = material->GetName();
    // The check box means shown while the flag means hidden, so a set flag gives an unchecked
    // item.
    const _TreeCheckState state = material->IsFlagSet(kMaterialHidden) ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED;
    InsertRootItem(name, LPARAM(id), icon, state);
  }
  SortItems(TVI_ROOT);
}

void C3DMaterialTree::FilterTree(const CXTString<wchar_t>& text) {
  if (m_scene == nullptr) return;
  CXTString<wchar_t> trimmed = text;
  trimmed.Trim();
  // Text of blanks alone ends the filter instead of searching for nothing.
  if (trimmed.IsEmpty()) {
    CancelFilter();
    return;
  }
  C3DBaseTreeWnd::FilterTree(trimmed);
  // The matches must be complete before UpdateTree runs, because CanAddMaterial reads them during
  // the rebuild.
  m_scene->FilterMaterialsByText(trimmed, false, m_matches, true);
  UpdateTree();
}

void C3DMaterialTree::CancelFilter() {
  if (m_scene == nullptr) return;
  C3DBaseTreeWnd::CancelFilter();
  m_matches.Clear();
  UpdateTree();
}

// Marks only the material. The objects using it are left to DoCheckStateChange, so many changes
// can share one walk over the scene.
void C3DMaterialTree::CheckStateChange(HTREEITEM item, _TreeCheckState state) {
  C3DScene* scene = m_frame != nullptr ? m_frame->GetCurrentScene() : m_scene;
  if (scene == nullptr) return;
  if (C3DMaterial* material = scene->GetMaterialByID(GetItemMaterial(item)))
    material->SetFlag(kMaterialHidden, state == TREE_CHECK_UNCHECKED);
}

// A curve has one material, so its whole node is hidden or shown. A mesh has a material per face,
// so the state goes into a bit of each face instead.
unsigned int C3DMaterialTree::DoCheckStateChange() {
  C3DScene* scene = m_scene;
  if (scene == nullptr) return kUpdateScene;
  C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    C3DBaseObject* object = node->GetBaseObject();
    if (object == nullptr || (object->GetKindOf() & kGeomObjectKinds) == 0) continue;
    if (auto* curve = dynamic_cast<C3DCurve*>(object)) {
      if (C3DMaterial* material = scene->GetMaterialByID(curve->GetMaterialID()))
        node->SetFlag(SCENE_NODE_HIDDEN, material->IsFlagSet(kMaterialHidden));
      continue;
    }
    auto* geometry = dynamic_cast<C3DGeomObject*>(object);
    C3DFaceList* faces = geometry != nullptr ? geometry->GetFaceList() : nullptr;
    if (faces == nullptr) continue;
    bool changed = false, hidden = false, first = true;
    unsigned int previous = 0;
    const unsigned int count = unsigned(faces->GetSize());
    for (unsigned int f = 0; f < count; ++f) {
      const unsigned int id = faces->GetFaceMaterial(f);
      // The material is looked up only when the id changes: faces with ids 5 5 5 9 9 5 need three
      // lookups. The first flag forces one for face 0, whose id may equal the initial 0 of
      // previous.
      if (first || id != previous) {
        first = false;
        previous = id;
        if (C3DMaterial* material = scene->GetMaterialByID(id)) hidden = material->IsFlagSet(kMaterialHidden);
      }
      const bool was = (faces->GetFaceFlags(f) & kFaceHiddenByMaterial) != 0;
      if (was != hidden) {
        faces->SetFaceFlags(f, kFaceHiddenByMaterial, hidden);
        changed = true;
      }
    }
    // Only faces whose bit really differed set changed, so an untouched object is not refreshed.
    if (changed) object->Invalidate(kInvalidateFaces, true);
  }
  return kUpdateScene;
}

void C3DMaterialTree::UpdateTreeCheckState(HTREEITEM item) {
  // Does nothing for a given item; only the refresh of the whole list works here. SetCheck gets
  // false, unlike in CheckEvery, because the state comes from the material and need not be written
  // back.
  if (item != nullptr || m_scene == nullptr || m_hWnd == nullptr) return;
  for (HTREEITEM at = GetRootItem(); at != nullptr; at = GetNextSiblingItem(at))
    if (C3DMaterial* material = m_scene->GetMaterialByID(GetItemMaterial(at)))
      SetCheck(at, material->IsFlagSet(kMaterialHidden) ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED, false);
}

void C3DMaterialTree::CheckEvery(_TreeCheckState state) {
  if (m_hWnd == nullptr) return;
  // Begin and End must stay paired around the loop, so no return may come between them.
  BeginCheckStateChange();
  for (HTREEITEM at = GetRootItem(); at != nullptr; at = GetNextSiblingItem(at))
    if (CanChangeCheckState(at, state)) SetCheck(at, state, true);
  EndCheckStateChange();
}

void C3DMaterialTree::OnSelectAll() { CheckEvery(TREE_CHECK_CHECKED); }
void C3DMaterialTree::OnSelectNone() { CheckEvery(TREE_CHECK_UNCHECKED); }

void C3DMaterialTree::OnSelectInvert() {
  if (m_hWnd == nullptr) return;
  BeginCheckStateChange();
  for (HTREEITEM at = GetRootItem(); at != nullptr; at = GetNextSiblingItem(at)) {
    const _TreeCheckState state = IsCheck(at);
    if (state == TREE_CHECK_MIXED) continue;
    SetCheck(at, state == TREE_CHECK_CHECKED ? TREE_CHECK_UNCHECKED : TREE_CHECK_CHECKED, true);
  }
  EndCheckStateChange();
}

void C3DMaterialTree::OnShowProperties() {
  HTREEITEM item = m_hWnd != nullptr ? GetFirstSelectedItem() : nullptr;
  if (item != nullptr && m_frame != nullptr) m_frame->ShowProperties(GetItemMaterial(item));
}

void C3DMaterialTree::MaterialChanged(unsigned int id) {
  C3DMaterial* material = m_scene != nullptr ? m_scene->GetMaterialByID(id) : nullptr;
  HTREEITEM item = FindMaterialItem(id);
  // Only the text changes; the item keeps its place until UpdateTree sorts again.
  if (material != nullptr && item != nullptr) SetItemText(item, material->GetName());
}

int C3DMaterialTree::UserRenameItem(HTREEITEM item, CXTString<wchar_t>& text) {
  const unsigned int id = GetItemMaterial(item);
  C3DMaterial* material = m_scene != nullptr ? m_scene->GetMaterialByID(id) : nullptr;
  if (material == nullptr) return 0;
  material->SetName(text);
  // The id itself travels as the pointer value and SceneChanged casts it back; it must not be
  // dereferenced.
  if (m_frame != nullptr) m_frame->SceneChanged(SCENE_CHANGE_MATERIAL, reinterpret_cast<void*>(uintptr_t(id)), false);
  return 1;
}

void C3DMaterialTree::DoubleClick(HTREEITEM item, UINT hitFlags) {
  if (item == nullptr || (hitFlags & kItemHitFlags) == 0 || m_frame == nullptr) return;
  m_frame->ShowProperties(GetItemMaterial(item));
}

CCommandMenu* C3DMaterialTree::BuildRightMenu(HTREEITEM item) {
  CCommandMenu* menu = LoadPaneMenu(IDR_MATERIAL_TREE_MENU);
  if (menu != nullptr && item != nullptr) {
    menu->AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr);
    menu->InsertCommand(FCC("MPRO"), 0xFFFFFFFFu);
  }
  return menu;
}

void C3DMaterialTree::ShowRightMenu(HTREEITEM item, UINT) {
  // TPM_RETURNCMD makes the menu return the chosen id, which is then handled here.
  switch (TrackPaneMenu(BuildRightMenu(item), TPM_RETURNCMD | 128)) {
    case ID_MATERIALS_SHOW_ALL: OnSelectAll(); break;
    case ID_MATERIALS_SHOW_NONE: OnSelectNone(); break;
    case ID_MATERIALS_INVERT: OnSelectInvert(); break;
    default: break;
  }
}

void C3DMaterialTree::SceneChanged(C3DScene* scene, uint32_t kind, void* data) {
  // Items of another scene go at once, since their ids would be looked up in the new one.
  if (scene != m_scene && m_hWnd != nullptr) DeleteAllItems(false);
  m_scene = scene;
  if (scene == nullptr) return;
  // Null data means no particular material. A material with id 0 also arrives as null and so
  // causes a full rebuild.
  if ((kind & (SCENE_CHANGE_REPLACED | SCENE_CHANGE_MATERIAL)) != 0 && data == nullptr) {
    RequestDelayedUpdate();
  } else if (kind == SCENE_CHANGE_MATERIAL && data != nullptr) {
    MaterialChanged(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(data)));
  }
}

// ---- The panel ----

C3DMaterialPanel::C3DMaterialPanel(CCustomDockablePane* pane, C3DFrameViewer* viewer)
    : C3DFilterPanel(IDD_MATERIAL_PANEL, kMaterialsToolbar, pane, viewer), m_materialTree(viewer) {
  HostTree(&m_materialTree, kMaterialTreeMode);
}

C3DMaterialPanel::~C3DMaterialPanel() {
  // The window has to go here, while the member tree still exists. The map test makes sure the
  // handle still belongs to this object.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}
