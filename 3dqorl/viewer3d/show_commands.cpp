/*
 * Hides and shows scene nodes by switching SCENE_NODE_HIDDEN during a walk of the scene, then
 * tells the frame that the display changed. One C3DShowHideSel instance, looked up by
 * kHideSelectionCommand, holds the list of ids hidden last: hiding and show-selection replace it,
 * and reshow reads it. Classes with an objects and a materials form choose texts and action by
 * m_objects. The materials subclasses only clear that flag and adjust the access, after which the
 * work goes to the material tree.
 */
#include "3dqorl/viewer3d/show_commands.h"

#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/material_tree.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/win32/window_input.h"
#include "qorltools/runtime/xstring.h"

namespace {

constexpr unsigned int kGroup = FCC("3DCO");
constexpr unsigned int kClass = FCC("SIMP");
// Modifier words of the shortcuts: a virtual key, with Ctrl, Shift, Alt.
constexpr unsigned int kCtrl = 0x202, kCtrlShift = 0x203, kAlt = 0x204;
constexpr unsigned int kOptions = 64;
constexpr unsigned int kMaterialOptions = 80;
constexpr unsigned int kMenuBar = 8, kToolbar = 8;
// Position 0 is a real toolbar place, used by C3DShowAll, so absence needs a negative value.
constexpr int kNoPosition = -1;

// Every node of the scene with an object, depth first.
template <class F>
void ForEachNode(C3DScene* scene, F f) {
  C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (node->GetBaseObject() != nullptr) f(node);
}

}  // namespace

// ---- The shared base ----

CXTString<wchar_t> C3DShowCommandBase::GetName() const { return xLoadString(GetTexts().name); }

// The id and category come from GetTexts, so the two forms of one class identify themselves as
// different commands.
CCommandID C3DShowCommandBase::GetCommandID() const {
  const Texts& t = GetTexts();
  return CCommandID(kGroup, kGroup, kClass, t.category, t.id, 1);
}

int C3DShowCommandBase::OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) {
  if (type != HELP_DESCRIPTION) return 0;
  text = xLoadString(GetTexts().help);
  return 1;
}

// Zero for key or bitmap and kNoPosition for the toolbar leave that access unset. C3DReshow, for
// example, gets a shortcut and a menu place but no bitmap and no toolbar button.
void C3DShowCommandBase::InitAccess(unsigned int key, unsigned int modifiers, unsigned int options, unsigned int bitmap,
                                    int menuPosition, int toolbarPosition) {
  SetState(CS_PASSIVE, 1);
  CCommandAccess& access = GetAccess();
  if (key != 0) access.SetKeyAccess(key, modifiers);
  access.SetOptions(options);
  if (bitmap != 0) access.SetBitmap(bitmap, bitmap);
  access.SetMenuPosition(kMenuBar, menuPosition, 0);
  if (toolbarPosition != kNoPosition) access.SetToolbarPosition(kToolbar, toolbarPosition, 0);
}

// Runs after the objects constructor and undoes part of it. C3DMaterialShowAll has by then
// inherited the Ctrl+Y of C3DShowAll, which would otherwise belong to two commands. Bitmap and
// positions stay as they were set.
void C3DShowCommandBase::UseMaterialAccess() {
  GetAccess().SetKeyAccess(0, 0);
  GetAccess().SetOptions(kMaterialOptions);
}

C3DMaterialTree* C3DShowCommandBase::GetMaterialTree() const {
  C3DFrameViewer* frame = Get3DFrameWnd();
  // The cast also gives null if the pane is absent or of another type, so callers need just one
  // null test.
  auto* panel = frame != nullptr ? dynamic_cast<C3DMaterialPanel*>(frame->GetPanelControlWnd(PANEL3D_MATERIALS)) : nullptr;
  return panel != nullptr ? &panel->GetMaterialTree() : nullptr;
}

// ---- Show all ----

C3DShowAll::C3DShowAll() { InitAccess('Y', kCtrl, kOptions, 9010, 0x10001, 0); }

const C3DShowCommandBase::Texts& C3DShowAll::GetTexts() const {
  static const Texts objects{kShowAllCommand, FCC("FLTR"), 9399, 9400};
  static const Texts materials{kMaterialShowAllCommand, FCC("MLTR"), 9292, 9293};
  return m_objects ? objects : materials;
}

CommandResult C3DShowAll::OnApplyCommand() {
  // The objects form is left to the base class; only the materials form is handled here, and it
  // does nothing without a tree.
  if (m_objects) return C3DShowCommandBase::OnApplyCommand();
  if (C3DMaterialTree* tree = GetMaterialTree()) tree->OnSelectAll();
  return CMD_OK;
}

CommandResult C3DShowAll::OnApplyCommand(C3DScene* scene) {
  // The list of hidden ids is left alone. Reshow copes with that by skipping nodes that are no
  // longer hidden.
  ForEachNode(scene, [](C3DSceneNode* node) { node->SetFlag(SCENE_NODE_HIDDEN, false); });
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->NodeDisplayChanged();
  return CMD_OK;
}

C3DMaterialShowAll::C3DMaterialShowAll() {
  // The base constructor has already run for the objects form, so the flag is changed here and the
  // access corrected after it.
  m_objects = false;
  UseMaterialAccess();
}

// ---- Hide the selection ----

C3DShowHideSel::C3DShowHideSel() { InitAccess('H', kCtrl, kOptions, 9012, 0x30001, 0x20000); }

const C3DShowCommandBase::Texts& C3DShowHideSel::GetTexts() const {
  static const Texts objects{kHideSelectionCommand, FCC("FLTR"), 9401, 9402};
  static const Texts materials{kMaterialHideAllCommand, FCC("MLTR"), 9290, 9291};
  return m_objects ? objects : materials;
}

// Replaces the list instead of extending it, so reshow brings back only the latest hiding run. The
// argument must not be the hidden list itself, which is emptied before the copy.
void C3DShowHideSel::SetHidden(const CXArray<unsigned long long>& ids, bool reselect) {
  m_hidden.RemoveAll(false);
  for (int i = 0; i < ids.GetSize(); ++i) m_hidden.Add(ids[i]);
  m_reselect = reselect;
}

void C3DShowHideSel::UpdateState() {
  // The materials form does not depend on a scene or a selection, so it stays enabled.
  if (!m_objects) {
    Enable(1);
    return;
  }
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  Enable(scene != nullptr && scene->IsNodeSelected(~0u));
}

CommandResult C3DShowHideSel::OnApplyCommand() {
  if (m_objects) return C3DShowCommandBase::OnApplyCommand();
  if (C3DMaterialTree* tree = GetMaterialTree()) tree->OnSelectNone();
  return CMD_OK;
}

CommandResult C3DShowHideSel::OnApplyCommand(C3DScene* scene) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame != nullptr) frame->NodeSelectionIsChanging();
  CXArray<unsigned long long> ids;
  ForEachNode(scene, [&ids](C3DSceneNode* node) {
    if (!node->IsFlagSet(SCENE_NODE_SELECTED)) return;
    ids.Add(node->GetNodeID());
    // A hidden node does not stay selected; the id noted just before lets reshow restore both
    // states.
    node->SetFlag(SCENE_NODE_SELECTED, false);
    node->SetFlag(SCENE_NODE_HIDDEN, true);
  });
  // With nothing selected the earlier list is kept, so a previous hide can still be taken back.
  if (ids.GetSize() == 0) return CMD_OK;
  SetHidden(ids, true);
  if (frame != nullptr) {
    frame->NodeSelectionChanged();
    frame->NodeDisplayChanged();
  }
  return CMD_OK;
}

C3DMaterialHideAll::C3DMaterialHideAll() {
  m_objects = false;
  UseMaterialAccess();
}

// ---- Show the selection only ----

C3DShowSelection::C3DShowSelection() { InitAccess('Y', kCtrlShift, kOptions, 9015, 0x20001, 0x10000); }

const C3DShowCommandBase::Texts& C3DShowSelection::GetTexts() const {
  static const Texts texts{kShowSelectionCommand, FCC("FLTR"), 9411, 9412};
  return texts;
}

void C3DShowSelection::UpdateState() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  Enable(scene != nullptr && scene->IsNodeSelected(~0u));
}

CommandResult C3DShowSelection::OnApplyCommand(C3DScene* scene) {
  CCommandMgr* manager = GetCommandMgr();
  auto* hide = manager != nullptr ? dynamic_cast<C3DShowHideSel*>(manager->GetCommandById(kHideSelectionCommand)) : nullptr;
  // Without the hide command there is nowhere to note the ids, so no node is touched.
  if (hide == nullptr) return CMD_OK;
  CXArray<unsigned long long> ids;
  bool changed = false;
  ForEachNode(scene, [&](C3DSceneNode* node) {
    const bool hidden = node->IsFlagSet(SCENE_NODE_HIDDEN);
    const bool selected = node->IsFlagSet(SCENE_NODE_SELECTED);
    // Only nodes in the wrong state change. A visible unselected node is hidden and noted, and a
    // hidden selected one is shown. A node hidden earlier and not selected stays hidden but is not
    // noted, so reshow will not bring it back.
    if (!hidden && !selected) {
      ids.Add(node->GetNodeID());
      node->SetFlag(SCENE_NODE_HIDDEN, true);
      changed = true;
    } else if (hidden && selected) {
      node->SetFlag(SCENE_NODE_HIDDEN, false);
      changed = true;
    }
  });
  if (!changed) return CMD_OK;
  // The noted nodes were not selected, hence false. If the run only showed nodes, the list becomes
  // empty and reshow is disabled.
  hide->SetHidden(ids, false);
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->NodeDisplayChanged();
  return CMD_OK;
}

// ---- Reshow ----

C3DReshow::C3DReshow() { InitAccess('H', kCtrlShift, 0, 0, 0x40001, kNoPosition); }

const C3DShowCommandBase::Texts& C3DReshow::GetTexts() const {
  static const Texts texts{kReshowCommand, FCC("VIEW"), 9355, 9356};
  return texts;
}

C3DShowHideSel* C3DReshow::GetHideCommand() const {
  CCommandMgr* manager = GetCommandMgr();
  return manager != nullptr ? dynamic_cast<C3DShowHideSel*>(manager->GetCommandById(kHideSelectionCommand)) : nullptr;
}

void C3DReshow::UpdateState() {
  C3DShowHideSel* hide = GetHideCommand();
  // Looks only at the length of the list, not at whether its nodes still exist or are still
  // hidden.
  Enable(hide != nullptr && hide->GetHiddenList().GetSize() != 0);
}

CommandResult C3DReshow::OnApplyCommand(C3DScene* scene) {
  C3DShowHideSel* hide = GetHideCommand();
  if (hide == nullptr) return CMD_OK;
  C3DFrameViewer* frame = Get3DFrameWnd();
  const bool reselect = hide->GetReselect();
  if (reselect && frame != nullptr) frame->NodeSelectionIsChanging();
  bool shown = false;
  const CXArray<unsigned long long>& ids = hide->GetHiddenList();
  for (int i = 0; i < ids.GetSize(); ++i) {
    C3DSceneNode* node = scene->GetNodeByID(ids[i], false);
    // Passes over nodes that are gone or were shown by other means; the latter are not reselected
    // either. As the list is kept, a second run finds nothing hidden and changes no node.
    if (node == nullptr || !node->IsFlagSet(SCENE_NODE_HIDDEN)) continue;
    if (reselect) node->SetFlag(SCENE_NODE_SELECTED, true);
    node->SetFlag(SCENE_NODE_HIDDEN, false);
    shown = true;
  }
  if (shown && frame != nullptr) {
    if (reselect) frame->NodeSelectionChanged();
    frame->NodeDisplayChanged();
  }
  return CMD_OK;
}

// ---- Properties ----

C3DNodePropertiesCommand::C3DNodePropertiesCommand() { InitAccess(VK_RETURN, kAlt, kOptions, 7022, 0x10004, 2); }

const C3DShowCommandBase::Texts& C3DNodePropertiesCommand::GetTexts() const {
  static const Texts objects{kNodePropertiesCommand, FCC("EDI2"), 9348, 9349};
  // Both forms share name and help texts; only id and category differ.
  static const Texts materials{kMaterialPropertiesCommand, FCC("MDI2"), 9348, 9349};
  return m_objects ? objects : materials;
}

void C3DNodePropertiesCommand::UpdateState() {
  if (!m_objects) {
    C3DMaterialTree* tree = GetMaterialTree();
    // The tree's window must exist before its selection is asked for.
    Enable(tree != nullptr && tree->m_hWnd != nullptr && tree->GetFirstSelectedItem() != nullptr);
    return;
  }
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  Enable(scene != nullptr && scene->IsNodeSelected(~0u));
}

CommandResult C3DNodePropertiesCommand::OnOpenCommand(unsigned int&, void* data) {
  // The node is borrowed, not owned, and must still exist when OnApplyCommand hands it to the
  // frame. Opening without data resets it to null, so no node of an earlier run is reused.
  m_node = static_cast<C3DSceneNode*>(data);
  return CMD_OK;
}

CommandResult C3DNodePropertiesCommand::OnApplyCommand() {
  if (!m_objects) {
    if (C3DMaterialTree* tree = GetMaterialTree()) tree->OnShowProperties();
    return CMD_OK;
  }
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->ShowProperties(m_node);
  return CMD_OK;
}

C3DMaterialPropertiesCommand::C3DMaterialPropertiesCommand() {
  m_objects = false;
  UseMaterialAccess();
}
