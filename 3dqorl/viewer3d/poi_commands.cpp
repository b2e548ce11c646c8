/*
 * Three groups of commands share the viewer's current frame, view and scene: creating a point of
 * interest, deleting one, and showing the notes or a menu of the visiting commands. For creation,
 * a still left click stores the point, selects the object under that pixel and asks for
 * validation. OnApplyCommand then casts the ray through the stored point again and builds a camera
 * node that holds the note. Deletion and the notes switch go through the frame and its notes pane
 * and do nothing when these are absent.
 */
#include "3dqorl/viewer3d/poi_commands.h"

#include <cmath>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/renderer_base.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/resources/notes_resources.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/selection_manager.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/notes_pane.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "3dqorl/viewer3d/poi.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/math_constants.h"

namespace {

// Serves both as the kind given to the new camera object and as the filter that counts existing
// ones, so the two uses must stay the same value.
constexpr unsigned int kPoiKind = 0x1000000;
// Polymeshes, curves and patches.
constexpr unsigned int kObjectKinds = 7;
// A one-pixel pick that replaces the selection and looks through
// transparent objects.
constexpr unsigned int kPickMode = 257;
// Box options of the marker's and the scene's extent.
constexpr unsigned int kBoxOptions = 261;
constexpr unsigned int kBoxNodeFlags = 4;
constexpr unsigned int kHintText = 9477;

// The length of a box's diagonal: a box of 3 by 4 by 12 gives the square root of 169, which is 13.
float Diagonal(const C3DTPoint<float>& min, const C3DTPoint<float>& max) {
  const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

C3DNotePanel* Get3DNotePanel(C3DFrameViewer* frame) {
  // The cast gives null both for a frame without that panel and for a panel window of another
  // type, so callers have one null test to make.
  return frame != nullptr ? dynamic_cast<C3DNotePanel*>(frame->GetPanelControlWnd(PANEL3D_NOTES)) : nullptr;
}

// ---- Creation ----

C3DCreatePoiCommand::C3DCreatePoiCommand() : C3DSelectCommand(FCC("CTPI")) {}

CommandResult C3DCreatePoiCommand::OnOpenCommand(unsigned int& flags, void* data) {
  const CommandResult result = C3DSelectCommand::OnOpenCommand(flags, data);
  m_picked = false;
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->ActivatePanel(PANEL3D_NOTES, false);
  // Replacing with an empty array of nodes clears the selection, so the first click starts from
  // nothing selected.
  if (C3DView* view = GetView())
    view->ApplySelection(C3DNodeArray(), C3DView::SELECT_REPLACE, ~0u, SCENE_NODE_SELECTED, false);
  return result;
}

int C3DCreatePoiCommand::OnLButtonUp(unsigned int flags, const CPoint& point) {
  m_last = point;
  CCommandMgr* manager = GetCommandMgr();
  C3DView* view = GetView();
  // Anything but a single, motionless left click goes to the select tool, which handles navigation
  // by dragging.
  if (manager == nullptr || view == nullptr || manager->IsSingleClick() != MGR_LEFT_DOWN || !manager->IsStaticClick())
    return C3DSelectCommand::OnLButtonUp(flags, point);
  ::ReleaseCapture();
  C3DNodeArray nodes;
  C3DViewPick pick(view);
  view->GetSelectionManager().SelectNodesFromRect(&pick, nodes, CXRect(point.x, point.y, point.x + 1, point.y + 1),
                                                  kPickMode, kObjectKinds, 0);
  C3DNodeArray objects;
  // Drops nodes that have no object or one outside kObjectKinds, which OnApplyCommand would not
  // count either.
  for (int i = 0; i < nodes.GetSize(); ++i)
    if (nodes[i]->GetBaseObject() != nullptr && (unsigned(nodes[i]->GetBaseObject()->GetKindOf()) & kObjectKinds) != 0)
      objects.Add(nodes[i]);
  const int selected = view->ApplySelection(objects, C3DView::SELECT_REPLACE, kObjectKinds, SCENE_NODE_SELECTED, false);
  // OnApplyCommand accepts exactly one selected object, so validation is asked for only then.
  if (selected == 1) {
    m_picked = true;
    UserValidateCommand(VALIDATE_APPLY);
  }
  return 1;
}

CCommandMenu* C3DCreatePoiCommand::CreateRightMenu() {
  CCommandMenu* menu = CreateToolMenu();
  if (CCommandMgr* manager = GetCommandMgr()) manager->FillRightMenu(menu);
  return menu;
}

void C3DCreatePoiCommand::DoRightMenuChoice(unsigned int id) {
  CCommandMgr* manager = GetCommandMgr();
  // Zero means the menu was closed without a choice. The manager gets the first try at an id, and
  // the tool menu sees only those it did not handle.
  if (id == 0 || (manager != nullptr && manager->DoRightMenu(id))) return;
  DoToolMenuChoice(id);
}

int C3DCreatePoiCommand::OnRButtonUp(unsigned int, const CPoint&) {
  C3DView* view = GetView();
  if (view == nullptr || view->m_hWnd == nullptr) return 1;
  POINT at{0, 0};
  ::GetCursorPos(&at);
  CCommandMenu* menu = CreateRightMenu();
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command message, so the
  // menu can be destroyed before the choice is carried out.
  const unsigned int chosen = menu->TrackPopupMenu(CPoint(at), view, TPM_RETURNCMD, 0);
  menu->DestroyMenu();
  delete menu;
  DoRightMenuChoice(chosen);
  return 1;
}

CommandResult C3DCreatePoiCommand::OnApplyCommand() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DView* view = GetView();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  if (scene == nullptr || view == nullptr) return CMD3D_NOTHING_TO_DO;
  C3DNodeArray selected;
  if (scene->GetSelectedNodes(nullptr, selected, kObjectKinds) != 1) return CMD3D_NOTHING_TO_DO;
  C3DSceneNode* target = selected[0];

  // The ray from the eye through the click.
  C3DViewPick pick(view);
  C3DTVector<float> direction(0, 0, -1);
  view->GetSelectionManager().GetRayFromScreen(direction, &pick, POINT{m_last.x, m_last.y});
  const C3DCameraManager& camera = view->GetViewSettings().camera;
  const C3DTPoint<float> eye(camera.GetEye().x, camera.GetEye().y, camera.GetEye().z);
  C3DTPoint<float> hit;
  CGeomInfo geometry(target, target->GetBaseObject());
  // This is the last early return. The object and node are allocated only after it, so a missed
  // ray leaves the scene unchanged and nothing to free.
  if (!CSelectionManager::RayCastNode(&geometry, hit, eye, direction)) return CMD3D_NOTHING_TO_DO;

  auto* object = new C3DCamera(_OBJECT_KINDOF(kPoiKind));
  auto* node = new C3DSceneNode(object);
  const CXTString<wchar_t> poiName = xLoadString(IDS_POI_NAME);
  // Counted before AddNode, hence the added one: with two points found in the scene, the new
  // node's name ends in 3.
  const int count = scene->GetChildCount(nullptr, kPoiKind, 0, true);
  CXTString<wchar_t> name;
  name.Format(L"%s - %s %d", static_cast<const wchar_t*>(target->GetName()), static_cast<const wchar_t*>(poiName),
              count + 1);
  node->SetName(name);
  scene->AddNode(nullptr, node, true);
  C3DSceneNode* created = node;
  // Records the new node in the command's data as an array of one element, which is the pointer
  // itself and not a copy of the node.
  GetCustomData().SetArray(COMMAND3D_NODES, &created, 1, sizeof created);

  // The node sits where the camera is.
  C4x4TMatrix<float> inverse;
  // A view matrix takes world space to camera space, so its inverse is the camera's own placement
  // in the world. It is keyed at the scene's current time.
  camera.GetViewMatrix().GetInverse(inverse);
  if (auto* key = dynamic_cast<C3DMatrixKey*>(node->CreateKey(scene->GetCurrentTime(), kKeyIDMatrix)))
    key->SetMatrix(inverse);
  C3DCustomDataHelper(object).SetCameraMgr(camera);

  // The marker, pulled back toward the viewer by a hundredth of the
  // object's size.
  C3DTPoint<float> min, max;
  target->GetBoundingBox(0, min, max, kBoxOptions, kBoxNodeFlags, 0);
  const float pull = 0.01f * Diagonal(min, max);
  // Subtracting the ray direction moves the marker from the surface toward the eye. With an object
  // diagonal of 13 the factor is 0.13, applied to each component of the direction.
  const C3DTPoint<float> marker(hit.x - direction.x * pull, hit.y - direction.y * pull, hit.z - direction.z * pull);
  CXArray<C3DSceneNode*> others;
  // Only the returned number is used, for the title. It is taken before SetNodePoi attaches the
  // note to the new node.
  const int before = GetTargetPoiNodes(scene, target, others);
  C3DTPoint<float> sceneMin, sceneMax;
  if (C3DSceneNode* root = scene->GetRoot()) root->GetBoundingBox(0, sceneMin, sceneMax, kBoxOptions, kBoxNodeFlags, 0);

  C3DPoi poi;
  poi.SetPosition(marker, sceneMin, sceneMax);
  poi.SetTargetID(target->GetNodeID());
  CXTString<wchar_t> title;
  title.Format(L"%s - %s #%d", static_cast<const wchar_t*>(target->GetName()), static_cast<const wchar_t*>(poiName),
               before);
  poi.SetTitle(title);
  poi.SetNote(xLoadString(IDS_POI_DEFAULT_NOTE));
  SetNodePoi(node, poi);

  // The node's matrix and camera data are already set here, so the view loads a finished camera.
  view->LoadCamera(node, 1.0f);
  frame->SceneChanged(SCENE_CHANGE_NODE_ADDED, node, true);
  frame->NodeSelectionChanged();
  scene->Select(node, 0);
  // Select has just changed the selection again, so the frame is told a second time.
  frame->NodeSelectionChanged();
  return CMD_OK;
}

int C3DCreatePoiCommand::OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) {
  // The description comes straight from C3DTableCommand, passing over the select tool. The hint
  // has its own string, and other kinds report 0 with the text untouched.
  if (kind == HELP_DESCRIPTION) return C3DTableCommand::OnGetHelp(kind, text);
  if (kind != HELP_HINT) return 0;
  text = xLoadString(kHintText);
  return 1;
}

// ---- Deletion and the pane switch ----

void C3DDeletePoiCommand::UpdateState() {
  const C3DNotePanel* pane = Get3DNotePanel(Get3DFrameWnd());
  Enable(pane != nullptr && pane->HasSelectedPoi());
}

CommandResult C3DDeletePoiCommand::OnApplyCommand(C3DScene*) {
  // Names the entry by the pane's own selection instead of an index. Without a pane the command
  // still reports success.
  if (C3DNotePanel* pane = Get3DNotePanel(Get3DFrameWnd())) pane->RemovePoiEntry(kSelectedPoiEntry);
  return CMD_OK;
}

void C3DShowNotesCommand::UpdateState() {
  const C3DFrameViewer* frame = Get3DFrameWnd();
  SetState(CS_CHECKED, frame != nullptr && frame->IsPanelShown(PANEL3D_NOTES));
}

CommandResult C3DShowNotesCommand::OnApplyCommand() {
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->ShowNotes(2);
  return CMD_OK;
}

// ---- The visiting group ----

int C3DVisitGroup::OnToolbarMenu(CPoint& point) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr) return 1;
  CCustomMenu* entries = nullptr;
  const CXTString<wchar_t> title = GetName();
  CCommandMenu* menu = New3DCommandMenu(this, title, &entries);
  // Commands go into the inner entries menu when it is a CCommandMenu, otherwise into the outer
  // menu.
  auto* into = dynamic_cast<CCommandMenu*>(entries);
  if (into == nullptr) into = menu;
  into->InsertCommand(FCC("NXPI"), 0xFFFFFFFF);
  into->InsertCommand(FCC("PVPI"), 0xFFFFFFFF);
  entries->AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr);
  into->InsertCommand(FCC("CTPI"), 0xFFFFFFFF);
  menu->TrackPopupMenu(point, frame, 0x10000000, 0);
  menu->DestroyMenu();
  delete menu;
  return 1;
}
