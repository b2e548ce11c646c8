/*
 * Carries out the viewer's selection work in three forms: commands that set or clear
 * SCENE_NODE_SELECTED on nodes, a mouse tool that turns drags into camera moves, and a rubber band
 * that selects faces. One class serves seven selection ids, and a switch on Id() picks the action.
 * The SLNN instance remembers what it deselected, and the SLRE instance finds it through the
 * command manager to restore that set. The mouse tool takes its mode from its base class and the
 * camera from the view. The face tool gathers a rectangle from button down to button up, and
 * OnDraw shows it meanwhile.
 */
#include "3dqorl/viewer3d/select_commands.h"

#include <GL/gl.h>

#include "3dqorl/objects/base_object.h"
#include "3dqorl/render/renderer_base.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "3dqorl/viewer3d/render_status_bar.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/files/file_registry.h"

namespace {

// Every node of the walk of every kind that has an object.
template <typename Visit>
void ForEachNode(C3DScene* scene, Visit visit) {
  // The position is the cursor of the walk: GetNextNode moves it on and ends the loop with null.
  C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (node->GetBaseObject() != nullptr) visit(node);
}

}  // namespace

// ---- Simple selection commands ----

CommandResult C3DSelectionCommand::OnOpenCommand(unsigned int&, void* data) {
  // Only the pointer is kept, so the caller's struct must live until OnApplyCommand has read it.
  // Opening with null clears an earlier parameter.
  m_parameter = static_cast<C3DSelectParameter*>(data);
  return CMD_OK;
}

// Tells the frame that the selection is about to change (true) or has changed (false). Without a
// frame the flags still change, but nobody is told.
void C3DSelectionCommand::Notify(bool changing) const {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr) return;
  if (changing)
    frame->NodeSelectionIsChanging();
  else
    frame->NodeSelectionChanged();
}

// Only SLRE is switched here; the other ids return before Enable. SLRE has no list of its own, so
// it is enabled by the size of the SLNN instance's list.
void C3DSelectionCommand::UpdateState() {
  if (Id() != FCC("SLRE")) return;
  CCommandMgr* manager = GetCommandMgr();
  auto* none = manager != nullptr ? dynamic_cast<C3DSelectionCommand*>(manager->GetCommandById(FCC("SLNN"))) : nullptr;
  Enable(none != nullptr && none->m_lastDeselected.GetSize() > 0);
}

CommandResult C3DSelectionCommand::OnApplyCommand(C3DScene* scene) {
  if (scene == nullptr) return CMD_OK;
  const unsigned int id = Id();
  // The quiet flag counts for SLNN alone; SLAL and SLIN notify even when it is set.
  const bool quiet = id == FCC("SLNN") && m_parameter != nullptr && m_parameter->quiet != 0;
  C3DNodeArray all;
  C3DNodeArray* list = m_parameter != nullptr ? m_parameter->nodes : nullptr;
  const bool listed = id == FCC("SLAL") || id == FCC("SLIN") || id == FCC("SLNN");
  // After this step list is non-null for SLAL, SLIN and SLNN, which is why their loops use it
  // unchecked. The local array all has to outlive the switch because list may point to it.
  if (listed && (list == nullptr || list->GetSize() == 0)) {
    scene->GetNodesByFilter(scene->GetRoot(), all, nullptr);
    list = &all;
  }
  switch (id) {
    case FCC("SLAL"):
    case FCC("SLIN"):
      Notify(true);
      for (int i = 0; i < list->GetSize(); ++i) {
        C3DSceneNode* node = (*list)[i];
        // For SLAL the value is true for each node. For SLIN it is the opposite of the node's
        // present flag, so a node listed twice is flipped twice and ends as it began.
        node->SetFlags(SCENE_NODE_SELECTED, id == FCC("SLAL") || !node->IsFlagSet(SCENE_NODE_SELECTED));
      }
      Notify(false);
      break;
    case FCC("SLNN"): {
      if (!quiet) Notify(true);
      CXArray<unsigned long long> ids;
      for (int i = 0; i < list->GetSize(); ++i) {
        C3DSceneNode* node = (*list)[i];
        if (!node->IsFlagSet(SCENE_NODE_SELECTED)) continue;
        // Ids are stored rather than node pointers, so the memory can outlast the nodes
        // themselves.
        ids.Add(node->GetNodeID());
        node->SetFlags(SCENE_NODE_SELECTED, false);
      }
      // A run that deselects nothing keeps the older memory. With five nodes selected, a first
      // SLNN stores five ids; a second finds none selected and leaves those five for SLRE.
      if (ids.GetSize() == 0 || quiet) break;
      m_lastDeselected.RemoveAll(false);
      for (int i = 0; i < ids.GetSize(); ++i) m_lastDeselected.Add(ids[i]);
      Notify(false);
      break;
    }
    case FCC("SLRE"): {
      CCommandMgr* manager = GetCommandMgr();
      auto* none = manager != nullptr ? dynamic_cast<C3DSelectionCommand*>(manager->GetCommandById(FCC("SLNN"))) : nullptr;
      if (none == nullptr || none->m_lastDeselected.GetSize() == 0) break;
      Notify(true);
      // Clearing first makes the remembered set replace the current selection instead of adding to
      // it. Ids that no longer lead to a node are skipped below.
      scene->SelectNone();
      for (int i = 0; i < none->m_lastDeselected.GetSize(); ++i)
        if (C3DSceneNode* node = scene->GetNodeByID(none->m_lastDeselected[i], false))
          node->SetFlags(SCENE_NODE_SELECTED, true);
      Notify(false);
      break;
    }
    case FCC("SLCH"):
      Notify(true);
      // Nodes marked here count as selected if the outer walk reaches them later, so the selection
      // spreads downwards from them too. The inner walk, unlike the outer one, also marks nodes
      // without an object.
      ForEachNode(scene, [scene](C3DSceneNode* node) {
        if (!node->IsFlagSet(SCENE_NODE_SELECTED)) return;
        C3DNodePos below = scene->GetFirstNode(node, 0, nullptr);
        while (C3DSceneNode* child = scene->GetNextNode(below))
          if (child != node) child->SetFlags(SCENE_NODE_SELECTED, true);
      });
      Notify(false);
      break;
    case FCC("SLPR"):
      Notify(true);
      ForEachNode(scene, [scene](C3DSceneNode* node) {
        if (!node->IsFlagSet(SCENE_NODE_SELECTED)) return;
        // Climbs from the parent and stops below the root, which is never marked here. With root >
        // A > B > C and only C selected, B and then A become selected.
        for (C3DSceneNode* up = node->GetParentNode(); up != nullptr && up != scene->GetRoot();
             up = up->GetParentNode())
          up->SetFlags(SCENE_NODE_SELECTED, true);
      });
      Notify(false);
      break;
    case FCC("SLIS"): {
      Notify(true);
      // Instances are gathered first and marked after the walk; marking them at once would make
      // them count as selected during the walk. A node found twice does no harm, since its flag is
      // just set again.
      C3DNodeArray found;
      ForEachNode(scene, [scene, &found](C3DSceneNode* node) {
        if (node->IsFlagSet(SCENE_NODE_SELECTED) && node->GetBaseObject()->IsInstanciated())
          scene->GetInstancesByID(scene->GetRoot(), node->GetBaseObject()->GetObjectID(), found, false);
      });
      for (int i = 0; i < found.GetSize(); ++i) found[i]->SetFlags(SCENE_NODE_SELECTED, true);
      Notify(false);
      break;
    }
    default:
      break;
  }
  return CMD_OK;
}

// ---- The select tool ----

C3DSelectCommand::C3DSelectCommand(unsigned int id) : C3DViewerControl(id) {
  SetNavigationTool(TOOL_ORBIT, 0);
}

// Chooses the starting tool. The data value 1 is a marker, not an address, and forces free
// rotation even for a volatile run. Otherwise a volatile run only refreshes the navigation zone,
// and SELC loads the default stored for the file's class, keeping its present tool if there is
// none.
CommandResult C3DSelectCommand::OnOpenCommand(unsigned int& flags, void* data) {
  m_temporary = (flags & RUN_VOLATILE) != 0;
  if (data == reinterpret_cast<void*>(1)) {
    SetNavigationTool(TOOL_FREE, 0);
  } else if (m_temporary) {
    UpdateNavigationZone(PreviousPoint(), false);
  } else if (Id() == FCC("SELC")) {
    C3DPreferences::UserDefaultRotateMode stored;
    const unsigned int fileClass = FileClass();
    C3DPreferences* prefs = C3DPreferences::Get3DPreferences();
    if (prefs != nullptr && prefs->GetDefaultRotationSettings(stored, fileClass)) {
      const C3DView* view = GetView();
      const bool takeAxis = view != nullptr && (view->GetViewSettings().settingsFlags & 2) != 0;
      // Mode 1 means free and any other value orbit, matching what DoToolMenuChoice stores. The
      // stored axis is passed on only when the view's settings flag allows it, otherwise 0.
      SetNavigationTool(stored.mode == 1 ? TOOL_FREE : TOOL_ORBIT, takeAxis ? stored.axis : 0);
    }
  }
  return CMD_OK;
}

CommandResult C3DSelectCommand::OnCloseCommand() {
  // The flag must be tested before it is reset, since only a volatile run asks for this view
  // update.
  if (m_temporary)
    if (C3DView* view = GetView()) view->UpdateView(0x10000);
  m_temporary = false;
  return CMD_OK;
}

// The timer is started before the orbit test so that it runs in both modes. In orbit mode nothing
// else happens: no redraw and no call of the base handler.
void C3DSelectCommand::OnGetFocus(int reason, CQorlCommand* other, CommandResult result) {
  SetTimer(kFocusTimer, 100, false);
  if (GetNavigationMode() == MODE_ORBIT) return;
  if (C3DView* view = GetView(); view != nullptr && view->m_hWnd != nullptr) view->Invalidate(FALSE);
  C3DViewerControl::OnGetFocus(reason, other, result);
}

void C3DSelectCommand::OnLooseFocus(int reason, CQorlCommand* other) {
  // Has to come before the early return, or the timer would stay open after the tool loses focus
  // in orbit mode.
  CloseTimer(kFocusTimer);
  if (GetNavigationMode() == MODE_ORBIT) return;
  if (C3DView* view = GetView(); view != nullptr && view->m_hWnd != nullptr && !m_temporary) view->Invalidate(FALSE);
  C3DViewerControl::OnLooseFocus(reason, other);
}

int C3DSelectCommand::SetCursor(const CPoint&) {
  UpdateCursor();
  return 1;
}

void C3DSelectCommand::OnTimer(unsigned int id) {
  if (id != kFocusTimer) return;
  C3DView* view = GetView();
  if (view == nullptr || view->m_hWnd == nullptr) return;
  POINT p{0, 0};
  ::GetCursorPos(&p);
  // GetCursorPos gives screen coordinates, while the navigation zone is worked out from client
  // points like those of the mouse handlers.
  view->ScreenToClient(&p);
  UpdateNavigationZone(CPoint(p), false);
}

void C3DSelectCommand::OnMouseMove(unsigned int, const CPoint& point) {
  CCommandMgr* manager = GetCommandMgr();
  if (manager == nullptr) return;
  const CPoint last = manager->GetPrevMousePos();
  // Windows can send a mouse move without any movement; such messages are dropped.
  if (point.x == last.x && point.y == last.y) return;
  // Without a real drag the move only updates the zone. Once a drag runs, this method leaves the
  // zone alone, so moving across the view does not change it from here.
  if (!manager->IsClick() || manager->IsStaticClick()) {
    UpdateNavigationZone(point, false);
    return;
  }
  UpdateCursor();
  // The value is compared whole: left rotates in the current mode, middle pans, and anything else
  // does nothing.
  const unsigned int click = manager->IsSingleClick();
  if (click == MGR_LEFT_DOWN) {
    if (GetNavigationMode() == MODE_ORBIT)
      RotateOrbitByDrag(point);
    else
      RotateFreeByDrag(point);
  } else if (click == MGR_MIDDLE_DOWN) {
    PanByDrag(point);
  }
}

// Prepares a rotation: the capture keeps mouse messages coming when the pointer leaves the window,
// and the orbit direction is worked out anew on a copy of the camera before the first move.
int C3DSelectCommand::OnLButtonDown(unsigned int, const CPoint&) {
  C3DView* view = GetView();
  if (view == nullptr) return 0;
  if (view->m_hWnd != nullptr) view->SetCapture();
  GlViewSettings s;
  s.camera = view->GetViewSettings().camera;
  s.camera.UpdateOrbitRotationDirection();
  Apply3DCameraStep(view, s);
  return 1;
}

int C3DSelectCommand::OnLButtonUp(unsigned int flags, const CPoint& point) {
  C3DViewerControl::OnLButtonUp(flags, point);
  ::ReleaseCapture();
  return 1;
}

void C3DSelectCommand::OnDraw(CDC*) {
  CCommandMgr* manager = GetCommandMgr();
  // The overlay belongs to the active tool, so nothing is drawn while another command is current.
  if (manager != nullptr && manager->GetCurrentCommand() == this) DrawNavigationOverlay(GetView());
}

unsigned int C3DSelectCommand::FileClass() const {
  const C3DFrameViewer* frame = Get3DFrameWnd();
  // Class 0 stands for having no frame; it is then used like any other class for the stored
  // default and the extension.
  return frame != nullptr ? frame->GetCurrentFile().GetClass() : 0;
}

// Builds the menu from the present mode and camera axis, so it has to be created anew for each
// showing. The caller owns the result.
CCommandMenu* C3DSelectCommand::CreateToolMenu() {
  CCommandMenu* menu = New3DCommandMenu(this, nullptr, nullptr);
  // The separator is added only if the properties entry went in, so the menu never starts with a
  // bare line.
  if (menu->InsertCommand(FCC("SPRO"), 0)) menu->AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr);
  const C3DView* view = GetView();
  const unsigned int axis = view != nullptr ? unsigned(view->GetViewSettings().camera.GetOrbitAxis()) : 0u;
  const bool orbital = GetNavigationMode() == MODE_ORBIT;
  const auto check = [](bool on) { return MF_STRING | (on ? MF_CHECKED : 0u); };
  menu->AppendMenuW(check(!orbital), ID_FREE_ROTATION, L"&Free Rotation", nullptr);
  menu->AppendMenuW(check(orbital), ID_ORBITAL_ROTATION, L"&Orbital Rotation", nullptr);
  if (CCustomMenu* axes = menu->InsertODPopupMenu(L"&Orbit axis", 0xFFFFFFFF, MF_BYPOSITION)) {
    axes->AppendMenuW(check(axis == 2), ID_AXIS_Y, L"Y-Up", nullptr);
    // Axis values 0 and 3 both count as Z-Up, and 2 as Y-Up. Without a view the axis is 0, so Z-Up
    // is ticked.
    axes->AppendMenuW(check(axis == 0 || axis == 3), ID_AXIS_Z, L"Z-Up", nullptr);
  }
  CXTString<wchar_t> extension = fileGetMainExtension(FileClass());
  if (extension.IsEmpty()) extension = L"unknown";
  CXTString<wchar_t> text;
  text.Format(L"Default choice for %s", static_cast<const wchar_t*>(extension));
  C3DPreferences::UserDefaultRotateMode stored;
  C3DPreferences* prefs = C3DPreferences::Get3DPreferences();
  // Ticked only if both mode and axis equal the stored pair: in orbital mode with axis 2, a stored
  // mode 0 and axis 2 match, while axis 0 does not. The order matters, as stored is read only
  // after it was filled.
  const bool isDefault = prefs != nullptr && prefs->GetDefaultRotationSettings(stored, FileClass()) &&
                         stored.mode == (orbital ? 0u : 1u) && stored.axis == axis;
  menu->AppendMenuW(check(isDefault), ID_DEFAULT_CHOICE, text, nullptr);
  CCustomMenu::SetItemBitmap(ID_FREE_ROTATION, 9032);
  CCustomMenu::SetItemBitmap(ID_AXIS_Y, 9033);
  CCustomMenu::SetItemBitmap(ID_AXIS_Z, 9034);
  CCustomMenu::SetItemBitmap(ID_ORBITAL_ROTATION, axis == 2 ? 9033 : 9034);
  return menu;
}

void C3DSelectCommand::DoToolMenuChoice(unsigned int id) {
  C3DView* view = GetView();
  CCommandMgr* manager = GetCommandMgr();
  // The properties entry may arrive as the window id the manager gave it or as the command id
  // itself, so both are tested.
  CQorlCommand* picked = manager != nullptr ? manager->GetWindowsCommand(id) : nullptr;
  if (id == FCC("SPRO") || (picked != nullptr && picked->GetID() == FCC("SPRO"))) {
    if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->RunCommand(FCC("SPRO"), 0, nullptr);
    return;
  }
  switch (id) {
    case ID_FREE_ROTATION: SetNavigationTool(TOOL_FREE, 0); break;
    case ID_ORBITAL_ROTATION: SetNavigationTool(TOOL_ORBIT, 0); break;
    case ID_AXIS_Y:
    case ID_AXIS_Z:
      // Choosing an axis also switches to orbit mode, whichever mode was active.
      SetNavigationTool(TOOL_ORBIT, 0);
      if (view != nullptr) {
        GlViewSettings s;
        s.camera = view->GetViewSettings().camera;
        s.camera.ResetOrbitAxis(id == ID_AXIS_Y ? C3DCameraManager::UP_AXIS_Y : C3DCameraManager::UP_AXIS_Z, false);
        s.changeMask = 0xF0010400;
        view->SetViewSettings(s);
      }
      break;
    case ID_DEFAULT_CHOICE:
      if (C3DPreferences* prefs = C3DPreferences::Get3DPreferences()) {
        C3DPreferences::UserDefaultRotateMode mode;
        mode.mode = GetNavigationMode() != MODE_ORBIT ? 1 : 0;
        mode.axis = view != nullptr ? unsigned(view->GetViewSettings().camera.GetOrbitAxis()) : 0;
        // The default is kept per file class, and OnOpenCommand reads it back under the same key.
        prefs->SetDefaultRotationSettings(mode, FileClass());
      }
      break;
    default: break;
  }
}

int C3DSelectCommand::OnToolbarMenu(CPoint& point) {
  C3DView* view = GetView();
  if (view == nullptr || view->m_hWnd == nullptr) return 1;
  CCommandMenu* menu = CreateToolMenu();
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message; 0
  // means the menu was dismissed. The menu is destroyed before the choice is carried out, which
  // may run another command.
  const unsigned int chosen = menu->TrackPopupMenu(point, view, TPM_RETURNCMD, 0);
  menu->DestroyMenu();
  delete menu;
  if (chosen != 0) DoToolMenuChoice(chosen);
  return 1;
}

int C3DSelectCommand::OnRButtonUp(unsigned int, const CPoint&) {
  // The event's own point is not used, because OnToolbarMenu needs screen coordinates.
  POINT at{0, 0};
  ::GetCursorPos(&at);
  CPoint point(at);
  return OnToolbarMenu(point);
}

int C3DSelectCommand::OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) {
  switch (kind) {
    case HELP_DESCRIPTION: return C3DTableCommand::OnGetHelp(kind, text);
    case HELP_HINT:
      text = L"<k>Left click</k>: Select an object\n<k>Left click & Move</k>: Rotate around the scene\n<k>Wheel</k>: "
             L"Zoom\n<k>Wheel click & Move</k>: Move\n<k>Ctrl+Wheel</k> : focal or ortho zoom";
      return 1;
    case HELP_KEYS:
      text = L"<k>Ctrl</k>: horizontal constraint \n<k>Alt</k>: vertical constraint \n<k>Shift</k>: orbit/free switch";
      // The Space line is put in front only for SELC itself in orbit mode, not for a tool with
      // another id built on this class.
      if (GetNavigationMode() == MODE_ORBIT && Id() == FCC("SELC"))
        text = CXTString<wchar_t>(L"<k>Space</k>:  look around ") + text;
      return 1;
    default: return 0;
  }
}

// ---- Face selection ----

void C3DSelectFacesCommand::OnGetFocus(int reason, CQorlCommand* other, CommandResult result) {
  if (C3DView* view = GetView(); view != nullptr && view->m_hWnd != nullptr) view->Invalidate(FALSE);
  C3DTableCommand::OnGetFocus(reason, other, result);
}

void C3DSelectFacesCommand::OnLooseFocus(int reason, CQorlCommand* other) {
  if (C3DView* view = GetView(); view != nullptr && view->m_hWnd != nullptr) view->Invalidate(FALSE);
  C3DTableCommand::OnLooseFocus(reason, other);
}

void C3DSelectFacesCommand::DrawRect() {
  C3DView* view = GetView();
  if (view == nullptr) return;
  CGLActivate active(view);
  view->SwitchTo2DMode(true, 0x400200, 0x4000);
  // XOR with white inverts the pixels below, so the outline shows on light and dark alike: a
  // channel value of 200 becomes 55. The logic operation must be off again before other drawing
  // follows.
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  glColor3ub(255, 255, 255);
  glBegin(GL_LINE_LOOP);
  glVertex2i(m_start.x, m_start.y);
  glVertex2i(m_end.x, m_start.y);
  glVertex2i(m_end.x, m_end.y);
  glVertex2i(m_start.x, m_end.y);
  glEnd();
  glDisable(GL_COLOR_LOGIC_OP);
  view->SwitchTo2DMode(false, 0, 0);
}

int C3DSelectFacesCommand::OnLButtonDown(unsigned int, const CPoint& point) {
  if (C3DView* view = GetView(); view != nullptr && view->m_hWnd != nullptr) view->SetCapture();
  m_drawn = false;
  // Both corners start equal, so a click without a drag ends as a rectangle of zero size.
  m_start = m_end = point;
  return 1;
}

void C3DSelectFacesCommand::OnMouseMove(unsigned int, const CPoint& point) {
  CCommandMgr* manager = GetCommandMgr();
  if (manager == nullptr) return;
  const CPoint last = manager->GetPrevMousePos();
  if ((point.x == last.x && point.y == last.y) || !manager->IsClick() || manager->IsStaticClick()) return;
  m_end = point;
  m_drawn = true;
  // The view draws double-buffered: the frame drawn again shows the
  // rectangle at its new place (OnDraw), and none at the old.
  if (C3DView* view = GetView(); view != nullptr && view->m_hWnd != nullptr) view->Invalidate(FALSE);
}

int C3DSelectFacesCommand::OnLButtonUp(unsigned int, const CPoint&) {
  C3DView* view = GetView();
  // Invalidate only asks for a later paint. By then m_drawn is false, so OnDraw leaves the
  // rectangle out and the old outline disappears.
  if (m_drawn && view != nullptr && view->m_hWnd != nullptr) view->Invalidate(FALSE);
  m_drawn = false;
  ::ReleaseCapture();
  // Left, top, then the signed extent: a drag to the left or upwards keeps
  // its negative width or height.
  m_lastRect = CXRect(m_start.x, m_start.y, m_start.x + (m_end.x - m_start.x), m_start.y + (m_end.y - m_start.y));
  // A drag from (100, 80) to (60, 120) arrives as left 100, top 80, right 60, bottom 120, a width
  // of -40. The far corner is that of the last accepted move, not the point of this event.
  if (view != nullptr) view->SelectFacesFromRect(m_lastRect, 257, 64);
  // The status bar counts the faces selected.
  if (C3DFrameViewer* frame = Get3DFrameWnd(); frame != nullptr && view != nullptr)
    if (CRenderStatusBar* bar = frame->GetStatusBarControl()) bar->UpdateSceneInfo(view->GetScene());
  return 1;
}

void C3DSelectFacesCommand::OnDraw(CDC*) {
  CCommandMgr* manager = GetCommandMgr();
  // The rectangle needs both a held left button and at least one accepted move.
  if (manager != nullptr && manager->IsFlagSet(MGR_LEFT_DOWN) && m_drawn) DrawRect();
}
