/*
 * Moves the 3D view between cameras or points of interest, lists them in popup menus, makes a
 * camera from the current view and switches the projection. Both families share the same classes,
 * which pick the node kind from the command id. A picked menu entry is looked up in the map filled
 * by the latest menu build, and its node id is passed to the matching next command as the data
 * pointer. That command finds its target when applied and starts a timer, whose ticks carry the
 * transition on after the apply has returned.
 */
#include "3dqorl/viewer3d/visit_commands.h"

#include "3dqorl/objects/base_object.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/camera_visit.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"

namespace {
// Must equal OBJECT_KIND_POI_VALUE in the header: NextId compares m_kind with that constant, and
// with two different values a point of interest popup would run NXCM.
constexpr unsigned int kPoiKind = 0x1000000;
constexpr unsigned int kNotesPanel = 3;
}  // namespace

// ---- Next and previous ----

C3DNextCameraCommand::C3DNextCameraCommand(unsigned int id)
    : C3DTableCommand(id),
      m_kind(id == FCC("NXPI") || id == FCC("PVPI") ? kPoiKind : OBJECT_KIND_CAMERA),
      m_step(id == FCC("PVCM") || id == FCC("PVPI") ? -1 : 1) {}

// The data is a node id carried in a pointer, not an address to read. Null means that no node was
// named, and m_target then holds all ones, which makes the apply step to a neighbour.
CommandResult C3DNextCameraCommand::OnOpenCommand(unsigned int&, void* data) {
  m_target = data != nullptr ? reinterpret_cast<unsigned long long>(data) : ~0ull;
  return CMD_OK;
}

// The early returns come before m_moving, m_progress and the timer are touched, so an apply that
// finds no target leaves a running transition alone.
CommandResult C3DNextCameraCommand::OnApplyCommand(C3DScene* scene) {
  C3DView* view = GetView();
  if (view == nullptr || scene == nullptr) return CMD3D_NOTHING_TO_DO;
  const bool stepping = m_target == ~0ull;
  C3DSceneNode* node = camvisit::FindTarget(view, m_kind, m_step, m_target);
  if (node == nullptr) return CMD3D_NOTHING_TO_DO;
  if (m_kind == kPoiKind) {
    C3DFrameViewer* frame = Get3DFrameWnd();
    if (frame != nullptr) frame->ActivatePanel(kNotesPanel, false);
    // Stepping selects the point of interest even if it is selected already, while naming a
    // selected one leaves the selection as it is. The two frame calls must stay on either side of
    // Select.
    if (!node->IsFlagSet(SCENE_NODE_SELECTED) || stepping) {
      if (frame != nullptr) frame->NodeSelectionIsChanging();
      scene->Select(node, 0);
      if (frame != nullptr) frame->NodeSelectionChanged();
    }
  }
  // The node is kept by id because the timer ticks after this method has returned, when the node
  // may be gone. A new target replaces one still under way, and progress starts again from 0.
  m_moving = node->GetNodeID();
  m_progress = 0;
  if (IsTimerEnabled(camvisit::kTransitionTimer)) CloseTimer(camvisit::kTransitionTimer);
  // The command closes once applied: the transition's timer outlives it and
  // is closed at the end of the transition.
  SetTimer(camvisit::kTransitionTimer, camvisit::kTransitionPeriod, true);
  return CMD_OK;
}

// A missing view or scene leaves node null too and so ends the transition in the same way.
void C3DNextCameraCommand::OnTimer(unsigned int id) {
  if (id != camvisit::kTransitionTimer) return;
  C3DView* view = GetView();
  C3DScene* scene = view != nullptr ? view->GetScene() : nullptr;
  C3DSceneNode* node = scene != nullptr ? scene->GetNodeByID(m_moving, false) : nullptr;
  // A node deleted during the transition ends it.
  if (node == nullptr || !camvisit::StepTransition(view, node, m_progress)) CloseTimer(camvisit::kTransitionTimer);
}

// One node of the kind is enough: a scene with two cameras and no point of interest enables NXCM
// and PVCM but disables NXPI and PVPI.
void C3DNextCameraCommand::UpdateState() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  Enable(scene != nullptr && scene->GetChildCount(nullptr, m_kind, 0, true) > 0);
}

// ---- The popups ----

C3DViewCameraCommand::C3DViewCameraCommand(unsigned int id)
    : C3DTableCommand(id), m_kind(id == FCC("VWPI") ? kPoiKind : OBJECT_KIND_CAMERA) {}

// Running the popup command itself, without picking an entry, passes null data and therefore steps
// forward to the next node of the family.
CommandResult C3DViewCameraCommand::OnApplyCommand(C3DScene*) {
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->RunCommand(NextId(), 0, nullptr);
  return CMD_OK;
}

// Clearing the map first makes popup ids from an earlier menu unknown to GetPopupCmdState and
// DoPopupCmd.
void C3DViewCameraCommand::BuildNodeMenu(CCustomMenu* entries, CCommandMenu* built) {
  m_nodes.Clear();
  CCommandMgr* manager = GetCommandMgr();
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  if (manager != nullptr && scene != nullptr) {
    C3DNodePos pos = scene->GetFirstNode(m_kind, 0, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) {
      // Only nodes whose object has exactly this kind are listed; nodes without an object are
      // passed over.
      if (node->GetBaseObject() == nullptr || node->GetBaseObject()->GetKindOf() != m_kind) continue;
      const unsigned int popupId = manager->GetFreePopupCmdId(this);
      m_nodes.Insert(popupId, node->GetNodeID());
      CXTString<wchar_t> name = node->GetName();
      if (name.IsEmpty()) name = m_kind == kPoiKind ? L"Point of Interest" : L"Camera";
      entries->SortInsertMenu(MF_STRING, popupId, name, nullptr);
    }
  }
  // Commands can be inserted only into a CCommandMenu; when entries is not one, they go into built
  // instead.
  auto* into = dynamic_cast<CCommandMenu*>(entries);
  if (into == nullptr) into = built;
  const auto separator = [entries] { entries->AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr); };
  separator();
  into->InsertCommand(m_kind == kPoiKind ? FCC("NXPI") : FCC("NXCM"), 0xFFFFFFFF);
  into->InsertCommand(m_kind == kPoiKind ? FCC("PVPI") : FCC("PVCM"), 0xFFFFFFFF);
  if (m_kind != kPoiKind) {
    separator();
    into->InsertCommand(FCC("CTCM"), 0xFFFFFFFF);
    separator();
    into->InsertCommand(FCC("CPJM"), 0xFFFFFFFF);
    separator();
  }
}

CCustomMenu* C3DViewCameraCommand::OnPopupMenu(CCustomMenu* menu, unsigned int position) {
  CCustomMenu* entries = nullptr;
  CCommandMenu* built = New3DCommandMenu(this, GetMenuName(0), &entries);
  BuildNodeMenu(entries, built);
  Add3DDynamicMenu(this, menu, position, built);
  return menu;
}

// The menu lives only for this call, but m_nodes stays filled, so a pick can still be resolved
// after the menu is deleted.
int C3DViewCameraCommand::OnToolbarMenu(CPoint& point) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr) return 1;
  CCommandMenu* menu = New3DCommandMenu(this, nullptr, nullptr);
  BuildNodeMenu(menu, menu);
  menu->TrackPopupMenu(point, frame, 0, 0);
  menu->DestroyMenu();
  delete menu;
  return 1;
}

unsigned int C3DViewCameraCommand::GetPopupCmdState(unsigned int id) {
  unsigned long long node = ~0ull;
  if (!m_nodes.Find(id, node) || node == ~0ull) return 0;
  const C3DView* view = GetView();
  return view != nullptr && view->GetViewSettings().cameraNode == (long long)node ? (CS_ENABLED | CS_CHECKED)
                                                                                 : CS_ENABLED;
}

// Returns 0 for id 0 and for ids the manager knows as commands, and 1 for everything else, even an
// id that is not in the map.
int C3DViewCameraCommand::DoPopupCmd(unsigned int id) {
  CCommandMgr* manager = GetCommandMgr();
  if (id == 0 || (manager != nullptr && manager->GetWindowsCommand(id) != nullptr)) return 0;
  unsigned long long node = ~0ull;
  if (!m_nodes.Find(id, node)) return 1;
  GetCustomData().SetULongInt(FCC("VCID"), node);
  // Node id 42, for example, travels as the pointer value 42, and OnOpenCommand turns it back into
  // m_target 42.
  if (C3DFrameViewer* frame = Get3DFrameWnd())
    frame->RunCommand(NextId(), 0, reinterpret_cast<void*>(static_cast<uintptr_t>(node)));
  return 1;
}

// ---- Creating a camera, switching the projection ----

CommandResult C3DCreateCameraCommand::OnApplyCommand(C3DScene*) {
  C3DSceneNode* node = camvisit::CreateCameraFromView(GetView());
  if (node == nullptr) return CMD3D_NOTHING_TO_DO;
  GetCustomData().SetArray(COMMAND3D_NODES, &node, 1, sizeof node);
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->SceneChanged(2, node, true);
  return CMD_OK;
}

CommandResult C3DChangeProjectionModeCommand::OnApplyCommand(C3DScene*) {
  // The value is cast unchanged, so what ToggleProjection returns must be a CommandResult value.
  return static_cast<CommandResult>(camvisit::ToggleProjection(GetView()));
}
