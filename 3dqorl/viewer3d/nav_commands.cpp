/*
 * Turns commands and mouse input into camera changes. The common pattern is to copy the view's
 * settings, change the camera in the copy, state in changeMask what to apply and hand the copy
 * back through SetViewSettings; without that last step a change has no effect. The step commands
 * do this once per call, while C3DViewerControl works from the movement since the previous mouse
 * point. Its tool sets the usual mode, the mode selects free or orbit rotation, and in free mode
 * the zone under the pointer decides which axes a drag turns.
 */
#include "3dqorl/viewer3d/nav_commands.h"

#include <cmath>

#include <GL/gl.h>

#include "3dqorl/render/renderer_base.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/resources/cursor_resources.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/win32/kernel.h"
#include "qorltools/runtime/math_constants.h"

namespace {

constexpr float kStepAngle = 0.08726646f;  // 5 degrees

// The high bit of GetKeyState means the key is down; the low bit is only the toggle state and is
// masked off.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// A zero vector comes back unchanged instead of being divided by zero. The squares are summed in
// double, so large float components do not overflow.
C3DCameraManager::Vector Normalised(C3DCameraManager::Vector v) {
  const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  if (len > 0) v = C3DCameraManager::Vector(float(v.x / len), float(v.y / len), float(v.z / len));
  return v;
}

// The direction from the eye through the client point.
C3DCameraManager::Vector RayFromScreen(C3DView* view, CPoint point) {
  const C3DCameraManager& camera = view->GetViewSettings().camera;
  const C3DCameraManager::Vector right = camera.GetRightAxis(), up = camera.GetUpAxis(), back = camera.GetDirAxis();
  CRect client;
  if (view->m_hWnd != nullptr) view->GetClientRect(&client);
  const double w = client.Width(), h = client.Height();
  double x = 0, y = 0;
  // An orthographic camera or an empty window leaves x and y at 0, so the ray is the plain viewing
  // direction.
  if (w > 0 && h > 0 && camera.GetProjectionMode() == C3DCameraManager::PROJECTION_PERSPECTIVE) {
    const double t = std::tan(camera.GetFov() * 0.5 * kPi / 180.0);
    // The field of view is taken as vertical, and the width is scaled by the aspect ratio. With
    // 800 by 600 pixels and 90 degrees, t is 1 and the point (800, 300) gives x = 1.33 and y = 0.
    x = (2.0 * point.x / w - 1.0) * t * (w / h);
    // Client y grows downwards, so it is flipped here.
    y = (1.0 - 2.0 * point.y / h) * t;
  }
  // The direction axis points from the scene back to the eye, so it is subtracted to look forward.
  return Normalised(C3DCameraManager::Vector(float(right.x * x + up.x * y - back.x), float(right.y * x + up.y * y - back.y),
                                             float(right.z * x + up.z * y - back.z)));
}

}  // namespace

// Replaces any changeMask the caller has set, so settings that need other bits must go to
// SetViewSettings directly.
void Apply3DCameraStep(C3DView* view, GlViewSettings& settings) {
  if (view == nullptr) return;
  settings.changeMask = GlViewSettings::GLVS_APPLY_CAMERA | GlViewSettings::GLVS_APPLY_UPDATE;
  view->SetViewSettings(settings);
}

// ---- Step commands ----

CommandResult C3DCameraStepCommand::OnApplyCommand(C3DScene* scene) {
  C3DView* view = GetView();
  if (view == nullptr) return CMD_OK;
  const unsigned int id = Id();
  if (id == FCC("RSZO") || id == FCC("ZOSL")) {
    GlViewSettings s;
    if (id == FCC("RSZO")) s = view->GetViewSettings();
    s.changeMask = 0x30000;
    // The extra bit goes in only when something is selected; otherwise ZOSL sends the same mask as
    // RSZO, though with default settings instead of the view's own.
    if (id == FCC("ZOSL") && scene != nullptr && scene->IsNodeSelected(~0u)) s.changeMask |= 0x80000;
    view->SetViewSettings(s);
    return CMD_OK;
  }
  if (id == FCC("ZOOI") || id == FCC("ZOOO")) {
    GlViewSettings s = view->GetViewSettings();
    const float d = s.camera.GetDist2Target();
    C3DCameraManager::Vector axis = Normalised(s.camera.GetDirAxis());
    // A step is a tenth of the distance to the target, so it shrinks as the camera gets closer: at
    // distance 50 the amounts are 5 and -5.
    s.camera.Zoom((id == FCC("ZOOI") ? 0.1f : -0.1f) * d, axis);
    Apply3DCameraStep(view, s);
    return CMD_OK;
  }
  GlViewSettings s;
  s.camera = view->GetViewSettings().camera;
  CRect client;
  view->GetClientRect(&client);
  // Ten pixels' share of the window height, scaled by the distance: height 500 and distance 100
  // give 2. A window without height gives 0 instead of a division by zero.
  const float step = client.Height() > 0 ? 10.0f / float(client.Height()) * s.camera.GetDist2Target() : 0.0f;
  switch (id) {
    case FCC("MOVL"): s.camera.Move(-step, 0); break;
    case FCC("MOVR"): s.camera.Move(step, 0); break;
    case FCC("MOVU"): s.camera.Move(0, step); break;
    case FCC("MOVB"): s.camera.Move(0, -step); break;
    case FCC("ROTL"): s.camera.RotateOrbit(-kStepAngle, 0, true); break;
    case FCC("ROTR"): s.camera.RotateOrbit(kStepAngle, 0, true); break;
    case FCC("ROTU"): s.camera.RotateOrbit(0, -kStepAngle, true); break;
    case FCC("ROTB"): s.camera.RotateOrbit(0, kStepAngle, true); break;
    // An unknown id leaves before any settings are sent to the view.
    default: return CMD_OK;
  }
  Apply3DCameraStep(view, s);
  return CMD_OK;
}

// ---- Points of view ----

C3DViewCommand::C3DViewCommand(unsigned int id) : C3DTableCommand(id), m_direction(C3DCameraManager::RVIEW_FRONT) {
  // Ids outside these cases keep the front view from the initialiser.
  switch (id) {
    case FCC("VBAC"): m_direction = C3DCameraManager::RVIEW_BACK; break;
    case FCC("VLEF"): m_direction = C3DCameraManager::RVIEW_LEFT; break;
    case FCC("VRIG"): m_direction = C3DCameraManager::RVIEW_RIGHT; break;
    case FCC("VTOP"): m_direction = C3DCameraManager::RVIEW_TOP; break;
    case FCC("VBOT"): m_direction = C3DCameraManager::RVIEW_BOTTOM; break;
    default: break;
  }
}

CommandResult C3DViewCommand::OnApplyCommand(C3DScene*) {
  if (C3DView* view = GetView()) view->SetView(m_direction, true);
  return CMD_OK;
}

void C3DViewCommand::UpdateState() {
  const C3DView* view = GetView();
  // The mark follows the direction held in the view's settings, not the command run last, and is
  // cleared when there is no view.
  SetState(CS_CHECKED, view != nullptr && view->GetViewSettings().direction == m_direction);
}

// ---- On opening ----

unsigned int C3DOpeningViewPrefsCommand::SettingOf(unsigned int id) const {
  // Zero is refused first, so it cannot match an entry of m_popupIds that holds 0.
  if (id == 0) return 0;
  if (id == m_popupIds[0]) return SETTINGS3D_AUTO_FIT;
  if (id == m_popupIds[1]) return SETTINGS3D_POI_VIEW;
  return 0;
}

// Run directly, the command toggles only auto fit; the other setting is reached through the popup
// entries.
CommandResult C3DOpeningViewPrefsCommand::OnApplyCommand(C3DScene*) {
  if (C3DFrameViewer* frame = Get3DFrameWnd())
    frame->SetSettingsFlag(SETTINGS3D_AUTO_FIT, !frame->IsSettingsFlagSet(SETTINGS3D_AUTO_FIT));
  return CMD_OK;
}

CCustomMenu* C3DOpeningViewPrefsCommand::OnPopupMenu(CCustomMenu* menu, unsigned int position) {
  CCommandMgr* manager = GetCommandMgr();
  if (manager == nullptr) return nullptr;
  CCustomMenu* entries = nullptr;
  CCommandMenu* built = New3DCommandMenu(this, GetMenuName(0), &entries);
  // SettingOf maps slot 0 to auto fit and slot 1 to the point of interest, so the ids must be
  // paired with the texts below in this order. They are requested anew whenever the menu is built.
  m_popupIds[0] = manager->GetFreePopupCmdId(this);
  m_popupIds[1] = manager->GetFreePopupCmdId(this);
  entries->AppendMenuW(MF_STRING, m_popupIds[0], L"&Auto Fit On View", nullptr);
  entries->AppendMenuW(MF_STRING, m_popupIds[1], L"&Use Point of Interest or Camera View", nullptr);
  Add3DDynamicMenu(this, menu, position, built);
  return menu;
}

unsigned int C3DOpeningViewPrefsCommand::GetPopupCmdState(unsigned int id) {
  const unsigned int setting = SettingOf(id);
  // An id that belongs to neither entry gets no state at all, not even enabled.
  if (setting == 0) return 0;
  const C3DFrameViewer* frame = Get3DFrameWnd();
  return frame != nullptr && frame->IsSettingsFlagSet(setting) ? (CS_ENABLED | CS_CHECKED) : CS_ENABLED;
}

int C3DOpeningViewPrefsCommand::DoPopupCmd(unsigned int id) {
  const unsigned int setting = SettingOf(id);
  C3DFrameViewer* frame = Get3DFrameWnd();
  // Returning 0 reports that nothing was toggled, either for a foreign id or for want of a frame.
  if (setting == 0 || frame == nullptr) return 0;
  frame->SetSettingsFlag(setting, !frame->IsSettingsFlagSet(setting));
  return 1;
}

// ---- The viewer control ----

bool C3DViewerControl::RingFits(int width, int height) {
  // The ring is centred, so half the shorter side is the room it has: 400 by 301 pixels leave 150.
  return std::min(width, height) / 2 >= kRingMinHalfSize;
}

CPoint C3DViewerControl::PreviousPoint() const {
  CCommandMgr* manager = GetCommandMgr();
  return manager != nullptr ? manager->GetPrevMousePos() : CPoint();
}

bool C3DViewerControl::ClientSize(int& width, int& height) const {
  // Zeroed before any test, because RotateFreeByDrag uses the width without checking the result.
  width = height = 0;
  C3DView* view = GetView();
  if (view == nullptr || view->m_hWnd == nullptr) return false;
  CRect client;
  view->GetClientRect(&client);
  width = client.Width();
  height = client.Height();
  return width > 0 && height > 0;
}

void C3DViewerControl::SetNavigationTool(unsigned int tool, unsigned int orbitAxis) {
  const unsigned int old = GetNavigationTool();
  // The tool takes the low byte and the mode bits 8 to 11 of the same word, so each setter clears
  // only its own bits.
  m_state = (m_state & ~0xFFu) | (tool & 0xFF);
  C3DView* view = GetView();
  // Handled before the test for an unchanged tool, so a new axis takes effect even when the tool
  // stays the same. An orbitAxis of 0 keeps the current axis.
  if (orbitAxis != 0 && view != nullptr && orbitAxis != view->GetViewSettings().camera.GetOrbitAxis()) {
    GlViewSettings s = view->GetViewSettings();
    s.camera.ResetOrbitAxis(C3DCameraManager::_UP_AXIS(orbitAxis), false);
    s.changeMask = GlViewSettings::GLVS_APPLY_ORBIT_AXIS;
    view->SetViewSettings(s);
  }
  if (tool == old) return;
  if (tool == TOOL_FREE) {
    SetNavigationMode(MODE_FREE);
    SetNavigationZone(ZONE_ALL);
  } else if (tool == TOOL_ORBIT) {
    // No zone is set here, since UpdateNavigationZone and UpdateCursor do not use it in orbit
    // mode.
    SetNavigationMode(MODE_ORBIT);
  }
}

void C3DViewerControl::SetNavigationMode(unsigned int mode) {
  const unsigned int old = GetNavigationMode();
  m_state = (m_state & ~0xF00u) | (mode & 0xF00u);
  // UpdateNavigationZone calls this repeatedly, so an unchanged mode must end here without sending
  // settings or repainting.
  if (GetNavigationMode() == old || Get3DFrameWnd() == nullptr) return;
  C3DView* view = GetView();
  if (view == nullptr) return;
  GlViewSettings s = view->GetViewSettings();
  s.camera.SetRotationMode(mode == MODE_ORBIT ? C3DCameraManager::ROTATION_ORBIT : C3DCameraManager::ROTATION_FREE);
  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA;
  view->SetViewSettings(s);
  // The axis is not reset yet; the first orbit drag does that and clears the flag.
  if (mode == MODE_ORBIT) m_resetOrbitAxis = true;
  if (!m_transient && view->m_hWnd != nullptr) view->Invalidate(FALSE);
}

void C3DViewerControl::UpdateNavigationZone(CPoint point, bool keepMode) {
  CCommandMgr* manager = GetCommandMgr();
  // The mode may change only between drags: a held left button, a volatile command or keepMode
  // freezes it. Otherwise it returns to the tool's usual mode, and Shift swaps it for as long as
  // it is held.
  if (!KeyDown(VK_LBUTTON) && (manager == nullptr || !manager->IsCurrentCommandVolatile()) && !keepMode) {
    unsigned int mode = GetNavigationTool() == TOOL_ORBIT ? MODE_ORBIT : MODE_FREE;
    if (KeyDown(VK_SHIFT)) {
      SetNavigationMode(mode == MODE_ORBIT ? MODE_FREE : MODE_ORBIT);
      return;
    }
    SetNavigationMode(mode);
  }
  if (GetNavigationMode() == MODE_ORBIT) return;
  // Ctrl and Alt each lock one axis in RotateFreeByDrag, but only in ZONE_INSIDE, so they override
  // the pointer's place on the ring.
  if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU)) {
    SetNavigationZone(ZONE_INSIDE);
    return;
  }
  // The zone stays as it was while the manager reports a click, so crossing the ring does not
  // change what the movement does.
  if (manager != nullptr && manager->IsClick()) return;
  int w = 0, h = 0;
  if (!ClientSize(w, h)) return;
  const int half = std::min(w, h) / 2;
  // Too small for the ring: turning about both axes everywhere.
  if (half - kRingRadius <= 16) {
    SetNavigationZone(ZONE_INSIDE);
    return;
  }
  const int cx = w / 2, cy = h / 2;
  const double dx = point.x - cx, dy = point.y - cy;
  // Distance from the centre, cut to whole pixels: 30 across and 40 down give 50. Inside the ring
  // a drag turns about both axes, outside it rolls, and within the band the handles are tested.
  const int r = int(std::sqrt(dx * dx + dy * dy));
  if (r < kRingInner) {
    SetNavigationZone(ZONE_INSIDE);
  } else if (r > kRingOuter) {
    SetNavigationZone(ZONE_OUTSIDE);
  } else {
    // A handle sits where the ring crosses a centre line: one offset must fall in the band and the
    // other within kHandleHalf. Left and right handles give horizontal turning, top and bottom
    // ones vertical.
    const bool sideways = (std::abs(point.x - cx) >= kRingInner && std::abs(point.x - cx) <= kRingOuter &&
                           std::abs(point.y - cy) <= kHandleHalf);
    const bool upright = (std::abs(point.y - cy) >= kRingInner && std::abs(point.y - cy) <= kRingOuter &&
                          std::abs(point.x - cx) <= kHandleHalf);
    if (sideways)
      SetNavigationZone(ZONE_HORIZONTAL);
    else if (upright)
      SetNavigationZone(ZONE_VERTICAL);
    else
      SetNavigationZone(r < half - kRingRadius ? ZONE_INSIDE : ZONE_OUTSIDE);
  }
}

void C3DViewerControl::RotateFreeByDrag(CPoint point) {
  C3DView* view = GetView();
  if (view == nullptr) return;
  const CPoint last = PreviousPoint();
  const double dx = point.x - last.x, dy = point.y - last.y;
  const unsigned int zone = GetNavigationZone();
  // 250 pixels make half a turn, so 125 pixels to the right give a quarter turn. An axis whose bit
  // is missing from the zone stays at 0.
  double h = (zone & ZONE_HORIZONTAL) ? dx / 250.0 * kPi : 0.0;
  double v = (zone & ZONE_VERTICAL) ? dy / 250.0 * kPi : 0.0;
  // The whole mask is compared, so a drag that began on a single handle is not cancelled by the
  // key that locks its axis.
  if ((zone & ZONE_INSIDE) == ZONE_INSIDE) {
    if (KeyDown(VK_CONTROL)) v = 0;
    if (KeyDown(VK_MENU)) h = 0;
  }
  double roll = 0;
  if (zone & ZONE_OUTSIDE) {
    int w = 0, height = 0;
    ClientSize(w, height);
    roll = dy / 250.0 * kPi;
    // The sign changes in the right half, so the roll follows the pointer round the centre on both
    // sides: 50 pixels down give pi/5 on the left and -pi/5 on the right.
    if (last.x > w / 2) roll = -roll;
  }
  GlViewSettings s = view->GetViewSettings();
  s.camera.RotateFree(float(h), float(v), float(roll));
  Apply3DCameraStep(view, s);
}

void C3DViewerControl::RotateOrbitByDrag(CPoint point) {
  C3DView* view = GetView();
  if (view == nullptr) return;
  const CPoint last = PreviousPoint();
  // Half a degree per pixel, passed through the tangent, which is close to the angle for small
  // moves: 10 pixels give tan(5 degrees), about 0.087.
  double h = std::tan((point.x - last.x) * (kPi / 2) / 180.0);
  double v = std::tan((point.y - last.y) * (kPi / 2) / 180.0);
  GlViewSettings s = view->GetViewSettings();
  // Runs only on the first drag after orbit mode was entered; repeating it would reset the axis at
  // every mouse step.
  if (m_resetOrbitAxis) {
    m_resetOrbitAxis = false;
    s.camera.ResetOrbitAxis(C3DCameraManager::UP_AXIS_NONE, false);
  }
  if (KeyDown(VK_CONTROL)) v = 0;
  if (KeyDown(VK_MENU)) h = 0;
  s.camera.RotateOrbit(float(h), float(v), !KeyDown(VK_SPACE));
  Apply3DCameraStep(view, s);
}

void C3DViewerControl::PanByDrag(CPoint point) {
  C3DView* view = GetView();
  int w = 0, h = 0;
  if (view == nullptr || !ClientSize(w, h)) return;
  const CPoint last = PreviousPoint();
  GlViewSettings s = view->GetViewSettings();
  const float d = s.camera.GetDist2Target();
  // A drag across the whole window moves by the target distance: 80 of 800 pixels at distance 40
  // give 4. Alt blocks sideways movement and Ctrl blocks up and down; y is reversed because client
  // y grows downwards.
  const float x = KeyDown(VK_MENU) ? 0.0f : float(point.x - last.x) / float(w) * d;
  const float y = KeyDown(VK_CONTROL) ? 0.0f : float(last.y - point.y) / float(h) * d;
  s.camera.Move(x, y);
  Apply3DCameraStep(view, s);
}

void C3DViewerControl::ZoomAtPoint(CPoint point, short delta) {
  C3DView* view = GetView();
  if (view == nullptr) return;
  GlViewSettings s = view->GetViewSettings();
  C3DCameraManager::Vector ray = RayFromScreen(view, point);
  // The ray points into the scene, opposite to the axis used by ZOOI, so the signs are opposite
  // too. At distance 50 one event gives 10 either way; only the sign of delta counts, not its
  // size.
  s.camera.Zoom(2.0f * s.camera.GetDist2Target() * (delta > 0 ? -0.1f : 0.1f), ray);
  Apply3DCameraStep(view, s);
}

int C3DViewerControl::OnMouseWheel(unsigned int flags, short delta, CPoint point) {
  C3DView* view = GetView();
  if (view == nullptr) return 1;
  // Windows reports wheel positions in screen coordinates, while RayFromScreen needs client ones.
  if (view->m_hWnd != nullptr) view->ScreenToClient(&point);
  m_cursorId = CURSOR_WHEEL;
  ::SetCursor(LoadViewerCursor(CURSOR_WHEEL));
  m_lastWheel = ::GetTickCount64();
  // Only Ctrl without the middle button changes the lens; all other combinations move the camera.
  if (!(flags & MK_CONTROL) || (flags & MK_MBUTTON)) {
    ZoomAtPoint(point, delta);
    return 1;
  }
  GlViewSettings s;
  s.camera = view->GetViewSettings().camera;
  // An orthographic camera has no useful field of view, so its zoom factor changes instead. The
  // signs differ because a larger factor magnifies while a wider field makes things smaller.
  if (s.camera.GetProjectionMode() == C3DCameraManager::PROJECTION_ORTHOGRAPHIC)
    s.camera.SetOrthoZoom(s.camera.GetOrthoZoom() + (delta < 1 ? -0.2f : 0.2f));
  else
    s.camera.SetFov(s.camera.GetFov() + (delta < 1 ? 5.0f : -5.0f));
  Apply3DCameraStep(view, s);
  return 1;
}

bool C3DViewerControl::PickNodeAt(CPoint point, C3DNodeArray& nodes) {
  C3DView* view = GetView();
  C3DRendererBase* renderer = view != nullptr ? view->GetRenderer() : nullptr;
  if (renderer == nullptr) return false;
  C3DView::GLSelectMode mode = KeyDown(VK_CONTROL) ? C3DView::SELECT_TOGGLE : C3DView::SELECT_REPLACE;
  unsigned int pickMode = mode;
  C3DScene* scene = view->GetScene();
  if (mode == C3DView::SELECT_REPLACE && scene != nullptr) {
    C3DNodeArray selected;
    // Demanding exactly one selected node also makes selected[0] valid. The extra value goes into
    // pickMode alone, because mode is compared again below.
    if (scene->GetSelectedNodes(nullptr, selected, 7) == 1 && renderer->HasTransparency(selected[0]->GetBaseObject()))
      pickMode += 256;
  }
  // A rectangle of one pixel makes the rectangle selection work as a point pick.
  view->SelectNodesFromRect(nodes, CXRect(point.x, point.y, point.x + 1, point.y + 1), pickMode, ~0u,
                            SCENE_NODE_SELECTED);
  const bool hit = nodes.GetSize() > 0;
  // With Ctrl held the mode is toggle, so a miss leaves the selection alone.
  if (!hit && mode == C3DView::SELECT_REPLACE) {
    // A click on nothing deselects quietly, so that reselect keeps what
    // the last deselection took.
    if (CCommandMgr* manager = GetCommandMgr())
      if (CQorlCommand* none = manager->GetCommandById(FCC("SLNN"))) {
        struct {
          C3DNodeArray* nodes;
          unsigned long long quiet;
        } parameter{nullptr, 1};
        unsigned int flags = 0;
        none->OpenCommand(flags, &parameter);
        none->ApplyCommand();
        // Opened again with nullptr so that the command is not left set up with the address of a
        // local variable.
        none->OpenCommand(flags, nullptr);
        return false;
      }
  }
  return hit;
}

int C3DViewerControl::OnLButtonUp(unsigned int, const CPoint& point) {
  CCommandMgr* manager = GetCommandMgr();
  C3DView* view = GetView();
  if (manager == nullptr || view == nullptr) return 1;
  // Only a left press without movement picks; the end of a drag changes nothing here. Alt is left
  // out because it belongs to the properties double click.
  if (manager->IsSingleClick() != MGR_LEFT_DOWN || !manager->IsStaticClick() || KeyDown(VK_MENU)) return 1;
  C3DNodeArray nodes;
  const bool picked = PickNodeAt(point, nodes);
  C3DTPoint<float> min, max, centre;
  // After a hit the box is that of the selection, as in FrameSelection, so the camera turns to
  // what was just picked.
  view->GetBBox(picked, min, max, centre, 64, 7);
  GlViewSettings s = view->GetViewSettings();
  const C3DCameraManager::Vector eye = s.camera.GetEye();
  const double ex = eye.x - centre.x, ey = eye.y - centre.y, ez = eye.z - centre.z;
  // With the eye on the centre there is no direction to look in, so the camera is left alone.
  // Otherwise the present target distance is passed along and kept.
  if (ex * ex + ey * ey + ez * ez > 1e-15) {
    s.camera.UpdateOffsetFromTargetDistance(C3DCameraManager::Vector(centre.x, centre.y, centre.z),
                                            s.camera.GetDist2Target());
    Apply3DCameraStep(view, s);
  }
  return 1;
}

bool C3DViewerControl::FrameSelection() {
  C3DView* view = GetView();
  if (view == nullptr) return false;
  C3DTPoint<float> min, max, centre;
  view->GetBBox(true, min, max, centre, 128, 0);
  const double dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
  const double squared = dx * dx + dy * dy + dz * dz;
  // Written as a negated comparison so that a NaN from an invalid box is refused along with a box
  // of no size.
  if (!(squared >= 1e-15)) return false;
  GlViewSettings s = view->GetViewSettings();
  // The eye is placed at twice the box diagonal: a box of 3 by 4 by 12 has a diagonal of 13 and
  // gives 26.
  s.camera.SetEyeFromTargetDistance(C3DCameraManager::Vector(centre.x, centre.y, centre.z),
                                    float(2.0 * std::sqrt(squared)));
  Apply3DCameraStep(view, s);
  return true;
}

int C3DViewerControl::OnLButtonDblClk(unsigned int, const CPoint&) {
  if (KeyDown(VK_MENU)) {
    // The properties of the selection come with the properties command.
    if (C3DFrameViewer* frame = Get3DFrameWnd())
      if (frame->FindCommand(FCC("SPRO")) != nullptr) frame->RunCommand(FCC("SPRO"), 0, nullptr);
    return 1;
  }
  C3DView* view = GetView();
  C3DScene* scene = view != nullptr ? view->GetScene() : nullptr;
  if (scene != nullptr && scene->IsNodeSelected(~0u)) FrameSelection();
  return 1;
}

void C3DViewerControl::DrawNavigationOverlay(C3DView* view) {
  if (view == nullptr) return;
  if (GetNavigationMode() == MODE_ORBIT) {
    // Nothing is drawn in orbit mode, but the overlay is noted as due, so it appears once after
    // the return to free mode even without Shift or its drawing flag.
    m_overlayPending = true;
    return;
  }
  if (KeyDown(VK_LBUTTON)) return;
  if (view->IsDrawingFlagSet(0x1000000)) return;
  if (!view->IsDrawingFlagSet(0x2000000) && !KeyDown(VK_SHIFT) && !m_overlayPending) return;
  m_overlayPending = false;
  int w = 0, h = 0;
  if (!ClientSize(w, h) || !RingFits(w, h)) return;
  const float cx = float(w / 2), cy = float(h / 2);
  // The GL calls below need a current context, so this object must live to the end of the
  // function.
  CGLActivate active(view);
  // Must be matched by the call at the end; a return in between would leave the view in 2D mode.
  view->SwitchTo2DMode(true, 17, 0);
  glColor3ub(0, 220, 0);
  glBegin(GL_LINE_LOOP);
  // Steps of 12 degrees give about 30 points, and the line loop closes the ring.
  for (float a = 0; a < 6.2831855f; a += 0.20943952f)
    glVertex2f(cx + kRingRadius * std::cos(a), cy + kRingRadius * std::sin(a));
  glEnd();
  const float handles[4][2] = {{cx - 125, cy}, {cx + 125, cy}, {cx, cy - 125}, {cx, cy + 125}};
  // The black squares are filled first and the green outlines drawn over them; in the reverse
  // order the fill would cover the outlines.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0)
      glColor3ub(0, 0, 0);
    else
      glColor3ub(0, 220, 0);
    for (const auto& c : handles) {
      glBegin(pass == 0 ? GL_QUADS : GL_LINE_LOOP);
      glVertex2f(c[0] - 8, c[1] - 8);
      glVertex2f(c[0] + 8, c[1] - 8);
      glVertex2f(c[0] + 8, c[1] + 8);
      glVertex2f(c[0] - 8, c[1] + 8);
      glEnd();
    }
  }
  view->SwitchTo2DMode(false, 0, 0);
}

void C3DViewerControl::UpdateCursor() {
  CCommandMgr* manager = GetCommandMgr();
  unsigned int id = CURSOR_ORBIT;
  const unsigned int zone = GetNavigationZone();
  bool shownIdle = false;
  if (KeyDown(VK_MBUTTON)) {
    id = CURSOR_PAN;
  } else if (GetNavigationMode() == MODE_FREE) {
    // Tested before the single axes, because ZONE_INSIDE contains their bits and would otherwise
    // show a one-way cursor.
    if (zone == ZONE_INSIDE) {
      id = CURSOR_FREE;
    } else if (zone & ZONE_OUTSIDE) {
      id = CURSOR_ROLL;
    } else if (zone & ZONE_HORIZONTAL) {
      id = CURSOR_HORIZONTAL;
      // The handles show their cursor without a drag too, so they can be found by moving over
      // them.
      shownIdle = true;
    } else if (zone & ZONE_VERTICAL) {
      id = CURSOR_VERTICAL;
      shownIdle = true;
    }
  }
  // A held button counts as a drag only once the pointer has moved, so a plain click does not
  // flash a rotation cursor.
  const bool dragging = KeyDown(VK_LBUTTON) && !(manager != nullptr && manager->IsStaticClick());
  if (!dragging && !shownIdle && id != CURSOR_PAN) id = m_crossCursor ? CURSOR_SYSTEM_CROSS : CURSOR_SYSTEM_ARROW;
  m_cursorId = id;
  // Predefined system cursors are loaded with a null instance; the others come from the viewer's
  // own resources.
  if (id == CURSOR_SYSTEM_CROSS || id == CURSOR_SYSTEM_ARROW)
    ::SetCursor(::LoadCursorW(nullptr, id == CURSOR_SYSTEM_CROSS ? IDC_CROSS : IDC_ARROW));
  else
    ::SetCursor(LoadViewerCursor(id));
}
