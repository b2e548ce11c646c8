/*
 * Shows a 3D scene through OpenGL in a window or on an off-screen surface, holding the GL
 * contexts, the view settings, the renderer and a reference to the scene. Changes go through
 * UpdateView, which settles the flags and the clipping, flushes the scene into the renderer and
 * invalidates the window; OnPaint and the bitmap methods then let the renderer draw. GL work runs
 * between Activate and Deactivate, usually through a CGLActivate scope, with the top entry of the
 * context stack current. Updates requested while the view is locked are collected and run after
 * the last unlock. Renderer objects are released while their context still exists, before the
 * context and its device context are deleted.
 */
#include "3dqorl/render/view_3d.h"

#include "platform/gl/gl_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "3dqorl/objects/base_object.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/geometry/face_list.h"
#include "3dqorl/render/face_selection.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/win32/kernel.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/log_file.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/services/profile_utils.h"

namespace {

const wchar_t kSection[] = L"Render";
// Written beside the stored view flags. LoadViewModeSettings converts flags stored under a lower
// number and writes them back under this one.
constexpr unsigned int kViewModeVersion = 6;
constexpr unsigned int kRendererGL2 = FCC("GL2 ");
constexpr unsigned int kRendererGL3 = FCC("GL3 ");
constexpr int kTimerId = 1;
constexpr unsigned int kIdsShiftHelp = 9460;
constexpr unsigned int kSelectTool = FCC("SELC");
constexpr unsigned int kSelectNone = FCC("SLNN");
// The scene's time changed (the frame's scene-change kind).
constexpr uint32_t kSceneTimeChanged = 0x8000;
// One hook for all views, null until SetPoiPositionHook is called; LoadCamera then keeps the
// centre of the scene's box.
C3DView::PoiPositionHook g_poiPosition = nullptr;
// The mark of an object whose gizmo has its size.
constexpr unsigned int kGizmoSized = FCC("$PSC");
// Milliseconds, as are the two delays below. The delays are tested on timer ticks, so a refinement
// due 300 ms after a paint starts roughly 300 to 500 ms after it.
constexpr unsigned int kTimerPeriod = 200;
constexpr unsigned int kRefineDelay = 300;
constexpr unsigned int kPollDelay = 500;

// Serialises the multisample and pbuffer attempts of every view.
std::recursive_mutex& ExtensionLock() {
  // Constructed on first use. The lock is shared by all views because the profile entries that
  // guard the attempts are shared as well.
  static std::recursive_mutex lock;
  return lock;
}

int ProfileInt(const wchar_t* entry, int def) {
  const CApplicationProfile* profile = GetApplicationProfile();
  // Without an application profile the default is returned, and WriteProfileInt below does
  // nothing.
  return profile != nullptr ? int(profile->GetProfileInt(kSection, entry, def)) : def;
}

void WriteProfileInt(const wchar_t* entry, int value) {
  if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileInt(kSection, entry, value);
}

CRGBColor ProfileColor(const wchar_t* entry, int def) { return CRGBColor(uint32_t(ProfileInt(entry, def))); }

// A top-down DIB section of the size and depth (24 or 32 bits).
HBITMAP MakeSection(int width, int height, int depth) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the first row in memory the top row of the picture.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = WORD(depth == 32 ? 32 : 24);
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The pointer to the pixels is dropped: CreateBitmapFromScene reads them back through GetDIBits.
  // The result is null on failure and otherwise belongs to the caller.
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

IMPLEMENT_DYNCREATE(C3DView, CCommandView)

BEGIN_MESSAGE_MAP(C3DView, CCommandView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
END_MESSAGE_MAP()

C3DView::C3DView() {
  m_guids.SetFlags(0x100000, true);
  const bool gl2 = ProfileInt(L"GL2", 0) == 1;
  // The two entries are set to 0 before each driver attempt and back to 1 after it succeeds. A
  // start that crashed or failed in such an attempt therefore leads to the GL2 renderer the next
  // time.
  const bool gl3 = !gl2 && ProfileInt(L"GLExtMSBuf", 1) != 0 && ProfileInt(L"GLExtPBuf", 1) != 0;
  const unsigned int rendererClass = gl3 ? kRendererGL3 : kRendererGL2;
  m_renderer = CreateRenderer(this, rendererClass);
  // Much of the view calls m_renderer without a null test, so a renderer must exist from here on,
  // if only one that clears.
  if (m_renderer == nullptr) m_renderer = new C3DClearRenderer(this, rendererClass);
  m_settings.background = CRGBColor(128, 128, 128);
  m_settings.light = CRGBColor(192, 192, 192);
  // A start value taken from the clock, reduced to 32 bits. The five ids lie 0x1FFFFF apart: the
  // first is v - 1, the second v + 2097150, and so on, with unsigned wrap-around.
  const unsigned int v = unsigned((GetTickCount64() * 0x1FFFFFull) & 0xFFFFFFFFull);
  C3DMaterial* materials[] = {&m_selectionMaterial, &m_wireCameraMaterial, &m_wireLightMaterial, &m_wireframeMaterial,
                              &m_vertexColorMaterial};
  for (unsigned int k = 0; k < 5; ++k) materials[k]->SetMaterialID(m_guids, v + k * 0x1FFFFF - 1);
  const CRGBColor green(0, 255, 128);
  for (C3DMaterial* m : {&m_selectionMaterial, &m_wireframeMaterial}) {
    m->SetDiffuseColor(0, green);
    m->SetAmbientColor(0, green);
  }
  m_wireCameraMaterial.SetDiffuseColor(0, CRGBColor(0, 0, 255));
  m_wireLightMaterial.SetDiffuseColor(0, CRGBColor(255, 0, 255));
  // Marks a camera that has not been placed yet; SetViewSettings clears the mark once a camera or
  // an orbit axis is applied.
  m_settings.settingsFlags = GlViewSettings::GLVS_INITIAL_CAMERA;
  LoadDefaultSettings();
}

C3DView::~C3DView() {
  m_guids.RemoveAll();
  // The renderer goes before the scene reference is dropped, so the scene is still held while the
  // renderer is destroyed.
  delete m_renderer;
  delete m_2dMode;
  if (m_scene != nullptr) DeleteMe(m_scene);
}

// ---------------------------------------------------------------------------
// Settings and flags

unsigned long long C3DView::LoadViewModeSettings(GlViewMode mode) {
  // Mode 0 means "keep the stored mode". A nonzero value without any mode bit is refused and gives
  // the defaults, as does a missing profile.
  if ((mode != 0 && (unsigned(mode) & GLVIEW_MODE_MASK) == 0) || GetApplicationProfile() == nullptr)
    return GLVIEW_DEFAULT_FLAGS;
  const unsigned int version = unsigned(ProfileInt(L"version", 0));
  unsigned long long value = GLVIEW_DEFAULT_FLAGS, extra = 0;
  GetProfileLongUInt(kSection, L"viewmode", value, GLVIEW_DEFAULT_FLAGS);
  GetProfileLongUInt(kSection, L"extraMode", extra, 0);
  m_extraMode = extra;
  // Only the mode bits are replaced; the other stored flags stay as they were.
  if (mode != 0) value = (value & ~GLVIEW_MODE_MASK) | mode;
  if (version >= kViewModeVersion) return value;
  m_extraMode = 0;
  const unsigned long long converted = GlViewModeFlagsBackwardCompatibility(version, value);
  const unsigned long long own = m_settings.viewFlags;
  // SaveViewModeSettings writes m_settings.viewFlags, so the converted flags are put there for the
  // call and the view's own flags come back afterwards. The profile is upgraded without a change
  // to the view's flags.
  m_settings.viewFlags = converted;
  SaveViewModeSettings(mode);
  m_settings.viewFlags = own;
  return converted;
}

void C3DView::SaveViewModeSettings(GlViewMode mode) {
  // Off-screen views leave the user's profile untouched, and the mode test matches the one in
  // LoadViewModeSettings.
  if (IsDrawingFlagSet(GLDRAW_OFFSCREEN) || (mode != 0 && (unsigned(mode) & GLVIEW_MODE_MASK) == 0)) return;
  WriteProfileInt(L"version", int(kViewModeVersion));
  // Transparency is switched on in the view as well as in the profile, which is why
  // AdjustViewFlags reads the flags again after saving.
  m_settings.viewFlags |= GLVIEW_TRANSPARENCY;
  WriteProfileLongUInt(kSection, L"viewmode", m_settings.viewFlags);
  WriteProfileLongUInt(kSection, L"extraMode", m_extraMode);
}

void C3DView::LoadDefaultSettings() {
  if (GetApplicationProfile() == nullptr) return;
  GlViewSettings record(m_settings);
  // SetViewSettings takes from the record just the fields whose bits are set here. The colours and
  // flags come from the profile, the rest is a copy of the current settings.
  record.changeMask = 0x1E4;
  record.viewFlags = LoadViewModeSettings(GlViewMode(0));
  // The default 8421504 is 0x808080, the grey (128, 128, 128) set in the constructor; 12632256
  // below is 0xC0C0C0, the constructor's light colour of 192.
  record.background = ProfileColor(L"backgroundcolor", 8421504);
  record.selection = ProfileColor(L"selectioncolor", 255);
  record.wireframe = ProfileColor(L"wireframecolor", 255);
  record.light = ProfileColor(L"lightcolor", 12632256);
  SetView(C3DCameraManager::_RVIEW_FLAG(0), false);
  SetViewSettings(record);
}

void C3DView::SetView(C3DCameraManager::_RVIEW_FLAG direction, bool redraw) {
  // Looking through the scene's camera needs the viewer frame; until then
  // direction 0 is the front view.
  if (direction == 0) direction = C3DCameraManager::RVIEW_FRONT;
  m_settings.camera.AlignToView(direction);
  // The resolved direction is stored, so a request for 0 is remembered as the front view.
  m_settings.direction = direction;
  if (redraw && m_hWnd != nullptr) Invalidate(FALSE);
}

// Moves the view to a camera or point of interest. The view comes from the camera settings saved
// with the object if there are any, otherwise from the node's transform, aimed at the camera's
// target node or at a computed point. False means a null node, another kind of object or no scene,
// and leaves the view as it was.
bool C3DView::LoadCamera(C3DSceneNode* node, float smoothing) {
  C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  if (object == nullptr || m_scene == nullptr ||
      (object->GetKindOf() != OBJECT_KIND_CAMERA && object->GetKindOf() != OBJECT_KIND_POI))
    return false;
  C3DTPoint<float> min, max, centre;
  GetBBox(false, min, max, centre, 128, OBJECT_KIND_CAMERA | OBJECT_KIND_LIGHT);
  AdjustGizmoSize(node, float(C3DTVector<float>(max.x - min.x, max.y - min.y, max.z - min.z).Length()));
  // A point of interest looks at its marker.
  C3DTPoint<float> marker;
  // The marker replaces the centre of the box, which is used further down to decide how far in
  // front of the eye the target lies.
  if (object->GetKindOf() == OBJECT_KIND_POI && g_poiPosition != nullptr && g_poiPosition(node, marker)) centre = marker;
  m_settings.cameraNode = (long long)node->GetNodeID();
  C3DCameraManager& camera = m_settings.camera;
  C3DCameraManager saved;
  C3DCustomDataHelper helper(object);
  // A saved view wins over the node's transform. Projection mode and zoom are copied directly,
  // while eye and target go through the smoothing call.
  if (helper.GetCameraMgr(saved)) {
    camera.SetProjectionMode(saved.GetProjectionMode());
    camera.SetOrthoZoom(saved.GetOrthoZoom());
    camera.SetSmoothView(saved.GetEye(), saved.GetTarget(false), saved.GetTargetOffset(), smoothing);
  } else {
    // The node's transform: the eye at its translation, looking down its
    // negated Z axis.
    C4x4TMatrix<float> tm;
    node->GetNodeTM(m_scene->GetCurrentTime(), tm, true);
    C3DTVector<float> axes[3];
    for (int c = 0; c < 3; ++c) {
      // The axes are the columns of the transform, with the translation in column 3. They are
      // normalised so that a scaled node does not distort the view.
      axes[c] = C3DTVector<float>(tm.m[0][c], tm.m[1][c], tm.m[2][c]);
      axes[c].Normalize();
    }
    const C3DTVector<float> eye(tm.m[0][3], tm.m[1][3], tm.m[2][3]);
    C3DTVector<float> target;
    C3DTPoint<float> cg;
    auto* cameraObject = dynamic_cast<C3DCamera*>(object);
    C3DSceneNode* targetNode = cameraObject != nullptr && cameraObject->HasTarget()
                                   ? m_scene->GetNodeByID(cameraObject->GetTarget(), false)
                                   : nullptr;
    // A target node without a centre of gravity at this time falls through to the computed target,
    // as does a camera without a target.
    if (targetNode != nullptr && targetNode->GetCG(m_scene->GetCurrentTime(), cg)) {
      target = C3DTVector<float>(cg.x, cg.y, cg.z);
    } else {
      // The target is set as far ahead as the centre is away. With the eye at (0, 0, 10), a Z axis
      // of (0, 0, 1) and the centre at the origin, d is 10 and the target is (0, 0, 0).
      const float d = float(C3DTVector<float>(centre.x - eye.x, centre.y - eye.y, centre.z - eye.z).Length());
      target = C3DTVector<float>(eye.x - axes[2].x * d, eye.y - axes[2].y * d, eye.z - axes[2].z * d);
    }
    // The axes become rows, the transpose of the node's rotation, which for unit axes at right
    // angles is its inverse. The last column is the negated eye, not rotated.
    C4x4TMatrix<float> m;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m.m[r][c] = axes[r][c];
      m.m[r][3] = -eye[r];
    }
    camera.SetSmoothViewFromMatrix(m, target, smoothing);
  }
  // A copy of the settings carries the new camera and node id through SetViewSettings, which would
  // reset the node id to -1 if the mask left it out.
  GlViewSettings own(m_settings);
  own.changeMask = 0x10003;
  SetViewSettings(own);
  return true;
}

// Applies the fields of s that its changeMask names. The order matters where fields overlap: a
// whole camera beats an orbit axis, and a preset direction, applied later, realigns the camera set
// above it.
void C3DView::SetViewSettings(const GlViewSettings& s) {
  const unsigned int mask = s.changeMask;
  if (mask & GlViewSettings::GLVS_APPLY_CAMERA) {
    m_settings.camera = s.camera;
    m_settings.direction = C3DCameraManager::RVIEW_CUSTOM;
    m_settings.settingsFlags &= ~GlViewSettings::GLVS_INITIAL_CAMERA;
  } else if (mask & GlViewSettings::GLVS_APPLY_ORBIT_AXIS) {
    m_settings.camera.ResetOrbitAxis(s.camera.GetOrbitAxis(), false);
    m_settings.settingsFlags &= ~GlViewSettings::GLVS_INITIAL_CAMERA;
  }
  // A call that does not name a camera node detaches the view from the one it had.
  m_settings.cameraNode = (mask & GlViewSettings::GLVS_APPLY_CAMERA_NODE) ? s.cameraNode : -1;
  if (mask & GlViewSettings::GLVS_APPLY_SECTIONS) {
    // The section planes are copied into the view's own array, created when first needed. A null
    // array in the record removes the view's sections.
    if (s.sections != nullptr) {
      if (m_settings.sections == nullptr) m_settings.sections = new C3DPlaneSection::Array;
      m_settings.sections->RemoveAll(false);
      m_settings.sections->AddArray(*s.sections);
    } else {
      delete m_settings.sections;
      m_settings.sections = nullptr;
    }
  }
  if (mask & GlViewSettings::GLVS_APPLY_FLAGS) m_settings.viewFlags = s.viewFlags;
  if (mask & GlViewSettings::GLVS_APPLY_EXCLUDED_KINDS) {
    // A change in the excluded kinds calls for a complete flush, so the next UpdateView does one
    // even if its flags ask for less.
    if (m_settings.excludedKinds != s.excludedKinds) m_flushPending = 1;
    m_settings.excludedKinds = s.excludedKinds;
  }
  // RVIEW_CUSTOM is no preset to align to, so it leaves the camera alone.
  if ((mask & GlViewSettings::GLVS_APPLY_DIRECTION) && s.direction != C3DCameraManager::RVIEW_CUSTOM)
    SetView(s.direction, false);
  if (mask & GlViewSettings::GLVS_APPLY_BACKGROUND) m_settings.background = s.background;
  if (mask & GlViewSettings::GLVS_APPLY_WIRE_COLOR) {
    m_settings.wireframe = s.wireframe;
    m_wireframeMaterial.SetDiffuseColor(0, s.wireframe);
    m_wireframeMaterial.SetAmbientColor(0, s.wireframe);
  }
  if (mask & GlViewSettings::GLVS_APPLY_SELECTION_COLOR) {
    m_settings.selection = s.selection;
    m_selectionMaterial.SetDiffuseColor(0, s.selection);
    m_selectionMaterial.SetAmbientColor(0, s.selection);
  }
  if (mask & GlViewSettings::GLVS_APPLY_LIGHT_COLOR) m_settings.light = s.light;
  // The change mask is passed on as the update flags, so the bits of the two sets that coincide
  // must keep agreeing.
  if (mask & GlViewSettings::GLVS_APPLY_UPDATE) UpdateView(mask);
}

// Each step multiplies or divides by 1.3, so one step up and one down cancel out: 1.0, 1.3, 1.0.
// Step 0 returns to 1.0.
void C3DView::Brightness(int step) {
  float& b = m_settings.brightness;
  if (step == 0)
    b = 1.0f;
  else if (step > 0)
    b *= 1.3f;
  else
    b /= 1.3f;
  // The lower bound keeps the value above zero, from which no multiplication could raise it again.
  b = std::clamp(b, 0.0001f, 10000.0f);
  UpdateView(0);
}

void C3DView::SetBackgroundColor(unsigned char r, unsigned char g, unsigned char b) {
  m_settings.background = CRGBColor(r, g, b);
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// Updates

void C3DView::LockWindow() {
  // Locks may nest on one thread. The counter changes while the mutex is held, here and in
  // UnlockWindow, and a count above zero makes UpdateView store its flags instead of acting.
  m_lock.Lock();
  ++m_lockCount;
}

void C3DView::UnlockWindow() {
  --m_lockCount;
  m_lock.Unlock();
  // After the outermost unlock the collected flags run as one update, however many calls were
  // deferred. They are cleared first, so that the update does not find them again.
  if (m_lockCount == 0 && m_deferredFlags != 0) {
    const unsigned int flags = m_deferredFlags;
    m_deferredFlags = 0;
    UpdateView(flags);
  }
}

// Brings the renderer up to date with the settings and the scene, then asks for a repaint. The
// order is fixed: the flag and clipping steps may themselves request a full flush or change the
// camera, so they come before the flush is chosen.
void C3DView::UpdateView(unsigned int flags) {
  if (m_scene == nullptr) return;
  if (m_lockCount > 0) {
    m_deferredFlags |= flags;
    // Remembered at once, so that a rendering done before the unlock is already told that a flush
    // is pending.
    if (m_deferredFlags & GLUPDATE_FLUSH_ALL) m_flushPending = 1;
    return;
  }
  CGLActivate active(this);
  if (flags & GLUPDATE_RESET_MAPPING) {
    DestroyMapping(false);
    // All ones stands for "no flags applied yet" and makes AdjustViewFlags pass the whole state to
    // the renderer again.
    m_previousFlags = ~0ull;
    flags |= GLUPDATE_FLUSH_ALL;
  }
  AdjustViewFlags();
  AdjustViewClipping(flags);
  // For deferred updates, a resume request ends the suspension. Otherwise, if no poll time is
  // recorded, updates are suspended for the length of this call, and if there is one it is moved
  // to now, which puts off the next poll in OnTimer.
  if (!IsDrawingFlagSet(GLDRAW_OFFSCREEN) && (m_settings.viewFlags & GLVIEW_DEFERRED_UPDATE)) {
    if (flags & GLUPDATE_RESUME)
      m_settings.viewFlags &= ~GLVIEW_UPDATES_SUSPENDED;
    else if (m_lastPoll == 0xFFFFFFFFu)
      m_settings.viewFlags |= GLVIEW_UPDATES_SUSPENDED;
    else
      m_lastPoll = unsigned(GetTickCount64());
  }
  // A pending full flush takes precedence over a request for changed nodes.
  if ((flags & GLUPDATE_FLUSH_ALL) || m_flushPending) {
    m_flushPending = 1;
    FlushScene(false);
  } else if (flags & GLUPDATE_FLUSH_CHANGED) {
    FlushScene(true);
  }
  // Ends the suspension set above, after the flush has run with it.
  if (m_lastPoll == 0xFFFFFFFFu) m_settings.viewFlags &= ~GLVIEW_UPDATES_SUSPENDED;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void C3DView::AdjustViewFlags() {
  unsigned long long flags = m_settings.viewFlags;
  // The flags of the last call were stored as the renderer adjusted them, so an unchanged state
  // returns here without touching the profile or the renderer.
  if (flags == m_previousFlags && m_previousFlags != ~0ull) return;
  if (m_extraMode == ~0ull) m_extraMode = 0;  // no profile read
  SaveViewModeSettings(GlViewMode(0));
  // Read again because saving may have added transparency.
  flags = m_settings.viewFlags;
  const bool sectionNow = (flags & GLVIEW_SECTION) != 0;
  // An unset previous state counts as "section before", so the extra flags read from the profile
  // are merged back when the view starts without a section.
  const bool sectionBefore = m_previousFlags == ~0ull || (m_previousFlags & GLVIEW_SECTION) != 0;
  const bool wasUnset = m_previousFlags == ~0ull;
  if (sectionNow && (wasUnset || !(m_previousFlags & GLVIEW_SECTION))) {
    // A section view cannot keep the flags of the suspend mask: they are parked in m_extraMode and
    // taken out. Leaving the section puts them back, so a flag that was on before the section is
    // on again after it.
    m_extraMode = flags & GetViewFlagsSuspendMask();
    flags &= ~GetViewFlagsSuspendMask();
  } else if (!sectionNow && sectionBefore) {
    flags |= m_extraMode;
    m_extraMode = 0;
  }
  bool changed = false;
  // The renderer may alter the flags to what it supports. If it reports a change that affects its
  // data, the flush later in UpdateView becomes a full one.
  flags = m_renderer->AdjustViewFlags(flags, m_previousFlags, changed);
  if (changed) m_flushPending = 1;
  m_settings.viewFlags = flags;
  m_renderer->EnableTexture((flags & GLVIEW_TEXTURE) != 0);
  m_renderer->EnableShadow((flags & GLVIEW_SHADOW) != 0);
  m_renderer->EnableMapCap((flags & GLVIEWMODE_MATCAP) != 0, L"textures\\default_mapcap.jpg");
  m_renderer->EnableMirror((flags & GLVIEW_MIRROR) != 0);
  m_renderer->EnablePostFx((flags & GLVIEW_POSTFX) != 0, L"postFXVignetteNoise");
  m_renderer->InitViewFromViewFlag(ProfileInt(L"alphacut", 1) == 1);
  // Stores the adjusted flags, not the requested ones, since these are what the next call compares
  // with.
  m_previousFlags = flags;
}

// Rebuilds the id and instance tables from the scene and hands the renderer the change. With
// partial set it also works out which nodes have gone, so the renderer can keep the data of the
// others; a pending full flush overrides partial.
void C3DView::FlushScene(bool partial) {
  if (m_scene == nullptr) return;
  const unsigned long long start = GetTickCount64();
  const unsigned long long flags = m_settings.viewFlags;
  const bool keepIds = partial && !m_flushPending;
  CHashMap<unsigned long long, unsigned long long, C3DSceneNode*> before;
  // The old table is copied before it is cleared, to compare with the new one.
  if (keepIds) before = m_nodeIds;
  C3DNodeIdTable deleted;
  m_deletedNodes.Clear();
  // The lock is taken by hand, not through LockWindow and UnlockWindow, because UnlockWindow could
  // start a deferred UpdateView in the middle of this flush.
  m_lock.Lock();
  ++m_lockCount;
  m_nodeIds.Clear();
  m_scene->GetNodeIDMap(m_nodeIds, false);
  m_instances.RemoveAll();
  m_scene->GetInstancesMap(m_instances);
  if (keepIds) {
    unsigned long long id = 0;
    C3DSceneNode* node = nullptr;
    // Ids in the old table but not in the new one are deleted nodes: with 1, 2, 3 before and 1, 3,
    // 4 now, the set holds 2.
    for (unsigned int pos = before.GetFirst(); pos != kHashEndPosition;) {
      before.GetNext(pos, id, node);
      if (!m_nodeIds.IsFound(id)) {
        deleted.Insert(id);
        m_deletedNodes.Insert(id, node);
      }
    }
  }
  // The renderer's flush runs outside the lock.
  --m_lockCount;
  m_lock.Unlock();
  // The renderer gets null instead of an empty set when nothing was deleted.
  m_renderer->FlushScene(keepIds, deleted.GetCount() != 0 ? &deleted : nullptr);
  if (m_hWnd != nullptr) Invalidate(FALSE);
  // Puts back the flags read at the start, so changes made to them during the flush do not last.
  m_settings.viewFlags = flags;
  m_flushPending = 0;
  if (IsLogFileEnabled()) WriteToLogFile("C3DScene::FlushScene time %d ms\n", int(GetTickCount64() - start));
}

// Looks in the table of the last flush, so a node added to the scene since then is not found yet.
C3DSceneNode* C3DView::GetNodeByID(unsigned long long id) const {
  C3DSceneNode* node = nullptr;
  return m_nodeIds.Find(id, node) ? node : nullptr;
}

// Applies the nodes to the selection by mode and returns how many nodes of the given kinds carry
// the flag afterwards. That count includes nodes flagged before the call. With notify set, the
// frame is told before and after the change.
int C3DView::ApplySelection(const C3DNodeArray& nodes, GLSelectMode mode, unsigned int kinds,
                            _SCENE_NODE_FLAGS flag, bool notify) {
  if (m_scene == nullptr) return 0;
  I3DViewFrame* frame = notify ? GetViewFrame() : nullptr;
  if (frame != nullptr) frame->NodeSelectionIsChanging();
  bool apply = true;
  if (mode == SELECT_REPLACE) {
    if (nodes.GetSize() > 0) {
      m_scene->SelectNone();
    } else {
      // No nodes: the frame's select-none command, stacked with its
      // default parameters.
      CCommandFrameWnd* commands = GetFrame();
      CQorlCommand* none = commands != nullptr ? commands->FindCommand(kSelectNone) : nullptr;
      if (none != nullptr)
        commands->RunCommand(none, 0, nullptr);
      else
        m_scene->SelectNone();
      // The command or SelectNone has done all the work, so the loop below is skipped.
      apply = false;
    }
  }
  for (int i = 0; apply && i < nodes.GetSize(); ++i) {
    C3DSceneNode* node = nodes[i];
    // Nodes of other kinds keep their state, also when toggling.
    if (node == nullptr || (node->GetObjectKindOf() & kinds) == 0) continue;
    if (mode == SELECT_TOGGLE) node->SetFlags(flag, !node->IsFlagSet(flag));
    else node->SetFlags(flag, mode != SELECT_REMOVE);
  }
  if (frame != nullptr) frame->NodeSelectionChanged();
  C3DNodeArray flagged;
  return m_scene->GetNodesByFlags(nullptr, flag, true, 0, false, flagged, false, true, kinds);
}

bool C3DView::GetBBox(bool selectedOnly, C3DTPoint<float>& min, C3DTPoint<float>& max, C3DTPoint<float>& centre,
                      unsigned int options, unsigned int kinds) const {
  if (m_scene == nullptr) return false;
  C3DNodeArray nodes;
  if (selectedOnly)
    m_scene->GetSelectedNodes(nullptr, nodes, ~0u);
  else
    nodes.Add(m_scene->GetRoot());
  const int t = m_scene->GetCurrentTime();
  // Hidden nodes drawn as ghosts need other box options; wireframe mode turns the ghost case off.
  const bool ghost = (m_settings.viewFlags & GLVIEW_GHOST_HIDDEN) && !(m_settings.viewFlags & GLVIEWMODE_WIREFRAME);
  bool any = false;
  for (int i = 0; i < nodes.GetSize(); ++i) {
    C3DTPoint<float> lo, hi;
    const bool found = ghost ? nodes[i]->GetBoundingBox(t, lo, hi, options | 2, 0, kinds)
                             : nodes[i]->GetBoundingBox(t, lo, hi, options | 5, 4, kinds);
    if (!found) continue;
    // The first box is taken as it is, because the caller's min and max may hold anything.
    if (!any) {
      min = lo, max = hi;
    } else {
      for (int k = 0; k < 3; ++k) min[k] = std::min(min[k], lo[k]), max[k] = std::max(max[k], hi[k]);
    }
    any = true;
  }
  // With no box found, the result is a point at the origin and false.
  if (!any) min = max = C3DTPoint<float>(0, 0, 0);
  float stored[6];
  // A box shrunk to a point is replaced by the one stored with the scene, six floats with the
  // minimum first, and the result becomes true. The size is checked before reading, so other data
  // under this tag is ignored.
  if ((max - min).SquaredLength() < 1e-15 && m_scene->GetCustomData().GetDataSize(FCC("TGBX")) == sizeof stored &&
      m_scene->GetCustomData().GetBinary(FCC("TGBX"), stored, sizeof stored)) {
    min = C3DTPoint<float>(stored[0], stored[1], stored[2]);
    max = C3DTPoint<float>(stored[3], stored[4], stored[5]);
    any = true;
  }
  centre = C3DTPoint<float>((min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2);
  return any;
}

C3DTPoint<float> C3DView::GetSceneCenter() const {
  C3DTPoint<float> min, max, centre;
  GetBBox(false, min, max, centre, 0, 0);
  return centre;
}

void C3DView::InitClippingPlane() {
  if (m_scene == nullptr) return;
  // Kinds that the view does not show are added to the mask, so that hidden cameras and lights do
  // not stretch the clipping range.
  unsigned int excluded = m_settings.excludedKinds | OBJECT_KIND_POI;
  if (!(m_settings.viewFlags & GLVIEW_CAMERAS)) excluded |= OBJECT_KIND_CAMERA;
  if (!(m_settings.viewFlags & GLVIEW_LIGHTS)) excluded |= OBJECT_KIND_LIGHT;
  C3DTPoint<float> min, max, centre;
  GetBBox(false, min, max, centre, 128, excluded);
  m_settings.sceneSize = float((max - min).Length());
  // The range follows the size of the scene: a diagonal of 100 gives a near distance of 0.02 and a
  // far distance of 5000.
  m_settings.safeNear = m_settings.sceneSize / 5000.0f;
  m_settings.safeFar = m_settings.sceneSize * 50.0f;
}

void C3DView::AdjustViewClipping(unsigned int flags) {
  // The camera moves only when framing is requested; other updates leave it where the user put it.
  if (!(flags & (GLUPDATE_FRAME | GLUPDATE_FRAME_ALT)) || m_scene == nullptr) return;
  C3DTPoint<float> min, max, centre;
  GetBBox((flags & GLUPDATE_FRAME_SELECTED) != 0, min, max, centre, 64, 7);
  const float d = float((max - min).Length());
  // The first camera or light gets a gizmo of the scene's size.
  C3DNodePos pos = m_scene->GetFirstNode(OBJECT_KIND_CAMERA | OBJECT_KIND_LIGHT, C3DScene::iterSubtree, nullptr, nullptr);
  if (C3DSceneNode* gizmo = m_scene->GetNextNode(pos)) AdjustGizmoSize(gizmo, d);
  // Comes after the gizmo has been sized, since a shown camera or light belongs to the box
  // measured here.
  InitClippingPlane();
  const float smallest = std::min({max.x - min.x, max.y - min.y, max.z - min.z});
  const float aspect = m_settings.aspectRatio;
  // A box of 2 by 2 by 1 has a diagonal of 3 and a smallest side of 1, which gives 0.5 + 3.63 =
  // 4.13. A view narrower than it is high needs more room: an aspect of 0.5 doubles this to 8.26.
  // A wide view does not come closer.
  const float distance = (smallest * 0.5f + d * 1.21f) * std::max(1.0f, aspect != 0.0f ? 1.0f / aspect : 1.0f);
  m_settings.camera.SetEyeFromTargetDistance(C3DTVector<float>(centre.x, centre.y, centre.z), distance);
  m_settings.direction = C3DCameraManager::RVIEW_CUSTOM;
}

// Exchanges the scene and its reference. Nothing is flushed or redrawn here: the pending flag and
// the reset of m_previousFlags leave the complete work to the next UpdateView.
void C3DView::SetScene(C3DScene* scene, unsigned int flags) {
  m_flushPending = 1;
  if (scene != m_scene) {
    // The renderer lets go of the old scene while the view still holds its reference. The new
    // scene gains its reference before the old one is released.
    m_renderer->ReleaseScene();
    if (scene != nullptr) scene->AddRef();
    if (m_scene != nullptr) DeleteMe(m_scene);
    m_scene = scene;
  }
  CGLActivate active(this);
  DestroyMapping(false);
  m_previousFlags = ~0ull;
  if (m_scene != nullptr) AdjustViewClipping(flags);
}

void C3DView::MaterialChanged(unsigned int materialId) {
  // The renderer reports whether the material concerns it; if not, no flush is made.
  if (m_renderer != nullptr && m_renderer->MaterialChanged(materialId)) UpdateView(GLUPDATE_FLUSH_CHANGED);
}

bool C3DView::HasGL3Context() const {
  CGLActivate active(this);
  if (wglGetCurrentContext() == nullptr) return false;
  // Extension entry points can be loaded only while a context is current, hence the test above.
  if (glCreateProgram == nullptr && !GetGLPlatform()->InitExtensions()) return false;
  // GL_MAJOR_VERSION exists from OpenGL 3.0 on. An older context leaves the variable unchanged, so
  // the initial 0 makes the answer false.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  return major >= 3 && glCreateProgram != nullptr && glGenFramebuffers != nullptr;
}

// ---------------------------------------------------------------------------
// Drawing

// The current command draws its overlay on the frame just rendered.
void C3DView::OnDraw(CDC* dc) { CCommandView::OnDraw(dc); }

// Finishes a frame: the renderer calls it after its own drawing, as C3DClearRenderer does. The
// order puts the selected faces and the command's overlay on top of the scene before the buffers
// are swapped.
void C3DView::DrawGDI() {
  // Faces selected by a rectangle show in the selection colour.
  if (!IsDrawingFlagSet(GLDRAW_OFFSCREEN)) {
    C3DViewPick pick(this);
    DrawFlaggedFaces(pick, FACE_SELECTED, m_settings.selection.r, m_settings.selection.g, m_settings.selection.b);
  }
  OnDraw(GetClientDC());
  // Off-screen pictures are fetched by CreateBitmapFromScene, which makes the swap itself where
  // one is needed.
  if (!IsDrawingFlagSet(GLDRAW_OFFSCREEN) && !m_contexts.empty()) ::SwapBuffers(m_contexts.back().dc);
}

void C3DView::RenderScene(C3DNodeIdTable* nodes) {
  // The caller must have made the view's context current: unlike OnPaint, this does not activate
  // it.
  if (m_scene != nullptr && m_renderer != nullptr) m_renderer->RenderScene(m_flushPending != 0, nodes);
}

void C3DView::SwitchTo2DMode(bool enter, unsigned int mode, unsigned int extra) {
  if (enter) {
    // Calls may nest. The first one creates the GL state and decides its mode, later ones only
    // count, so their mode and extra have no effect.
    if (m_2dCount++ == 0) m_2dMode = new CGLRenderingMode(this, mode | 0x300088, extra);
  } else if (m_2dCount > 0 && --m_2dCount == 0) {
    delete m_2dMode;
    m_2dMode = nullptr;
  }
}

void C3DView::SizeChanged(int width, int height) {
  // Size messages can arrive while there is no context, and then there is no viewport to set.
  if (m_contexts.empty()) return;
  CGLActivate active(this);
  // A tile keeps the proportions of the whole picture, not its own, or the tiles would not fit
  // together. A height of 0 ends up as a ratio of 1.
  const float ratio = HasProjectionTile()    ? float(m_tileFull[0]) / float(m_tileFull[1])
                      : height != 0 ? float(width) / float(height)
                                    : 0.0f;
  m_settings.aspectRatio = ratio != 0.0f ? ratio : 1.0f;
  glViewport(0, 0, width, height);
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

// Makes the view render one rectangle of a larger picture, measured in pixels from the top left
// corner. Any size that is not positive switches tiling off and restores the ratio of the
// off-screen surface.
void C3DView::SetProjectionTile(int fullWidth, int fullHeight, int left, int top, int width, int height) {
  if (fullWidth <= 0 || fullHeight <= 0 || width <= 0 || height <= 0) {
    m_tileFull[0] = m_tileFull[1] = 0;
    if (m_height != 0) m_settings.aspectRatio = float(m_width) / float(m_height);
    return;
  }
  m_tileFull[0] = fullWidth, m_tileFull[1] = fullHeight;
  m_tile[0] = left, m_tile[1] = top, m_tile[2] = width, m_tile[3] = height;
  m_settings.aspectRatio = float(fullWidth) / float(fullHeight);
}

glmatrix::Mat C3DView::GetTileMatrix() const {
  glmatrix::Mat m = glmatrix::Identity();
  if (!HasProjectionTile()) return m;
  // The tile's edges in normalised device coordinates (y upwards), then
  // the scale and offset that take them to -1 and 1.
  const double w = m_tileFull[0], h = m_tileFull[1];
  // In a picture of 200 by 100, the tile at left 100, 100 wide and 100 high, spans x from 0 to 1.
  // The scale is then 2 and the offset -1, so 0 goes to -1 and 1 stays 1.
  const double x0 = -1.0 + 2.0 * m_tile[0] / w, x1 = -1.0 + 2.0 * (m_tile[0] + m_tile[2]) / w;
  const double y1 = 1.0 - 2.0 * m_tile[1] / h, y0 = 1.0 - 2.0 * (m_tile[1] + m_tile[3]) / h;
  const double sx = 2.0 / (x1 - x0), sy = 2.0 / (y1 - y0);
  m[0] = float(sx), m[5] = float(sy);
  // Elements 12 and 13 are the translation of a column-major matrix. Applied to clip coordinates
  // they are multiplied by w, so the shift stays right after the perspective division.
  m[12] = float(-sx * (x0 + x1) * 0.5), m[13] = float(-sy * (y0 + y1) * 0.5);
  return m;
}

void C3DView::InitGLContext() {
  if (dynamic_cast<C3DRendererOpenGL3*>(m_renderer) != nullptr && !HasGL3Context()) {
    // The OpenGL 3 renderer needs its programs: without them the view
    // clears only.
    delete m_renderer;
    m_renderer = new C3DClearRenderer(this, kRendererGL3);
  }
  // Runs before the scope below opens, so callers already hold one, as OnCreate and
  // CreateMemoryRendering do.
  m_renderer->InitGLContext();
  CGLActivate active(this);
  OnViewerEvent(GLVIEWER_CONTEXT_READY);
}

BOOL C3DView::PreCreateWindow(CREATESTRUCTW& cs) {
  // CS_OWNDC gives the window one device context for its whole life, which keeps the pixel format
  // and the GL context valid for it. The clip styles below are those OpenGL asks of a window with
  // children or siblings.
  cs.lpszClass = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CCommandView::PreCreateWindow(cs);
}

int C3DView::OnCreate(CREATESTRUCTW* cs) {
  if (CCommandView::OnCreate(cs) == -1) return -1;
  // Returning -1 makes Windows abandon the creation of the window.
  if (!CreateMultiSampleGLContext()) return -1;
  {
    CGLActivate active(this);
    InitGLContext();
  }
  SetTimer(kTimerId, kTimerPeriod);
  return 0;
}

void C3DView::OnDestroy() {
  // Here rather than in DestroyWindow: a view inside a frame is destroyed
  // with its parent and never sees its own DestroyWindow.
  DeleteGLContext(true);
  // The scene is released after the context, whose deletion let the renderer free its GL objects;
  // with no context left, the activation inside SetScene makes none current.
  SetScene(nullptr, 0);
  CCommandView::OnDestroy();
}

BOOL C3DView::DestroyWindow() {
  return CCommandView::DestroyWindow();
}

void C3DView::OnSize(UINT type, int width, int height) {
  CCommandView::OnSize(type, width, height);
  SizeChanged(width, height);
}

void C3DView::OnPaint() {
  // Marks the window's invalid area as painted; without it Windows would keep sending WM_PAINT.
  CPaintDC paint(this);
  Activate();
  // Updates that the rendering asks for are deferred until UnlockWindow, so the scene is not
  // flushed in the middle of a frame.
  LockWindow();
  try {
    if (m_scene != nullptr && m_renderer != nullptr) m_renderer->RenderScene(m_flushPending != 0, nullptr);
  } catch (...) {
    // Painting never lets a rendering failure through.
  }
  // A paint started by the refinement timer does not restart the delay, so one ordinary paint
  // leads to one refinement and not to an endless series.
  if (IsDrawingFlagSet(GLDRAW_REFINE_PENDING))
    SetDrawingFlag(GLDRAW_REFINE_PENDING, false);
  else
    m_lastPaint = unsigned(GetTickCount64());
  // The unlock may run a deferred update, which needs GL, so the context is given up after it.
  UnlockWindow();
  Deactivate();
}

// Reports the background as erased: the rendering covers the whole area, and filling it first
// would flicker.
BOOL C3DView::OnEraseBkgnd(CDC*) { return TRUE; }

void C3DView::OnTimer(UINT_PTR id) {
  if (id != UINT_PTR(kTimerId)) return;
  SetFastKeyCommand();
  const unsigned int now = unsigned(GetTickCount64());
  // Polling waits while updates are suspended or a GL scope is open. The unsigned subtraction
  // stays correct when the 32-bit tick count wraps around.
  if (m_scene != nullptr && !(m_settings.viewFlags & GLVIEW_UPDATES_SUSPENDED) && m_activations == 0 &&
      (m_lastPoll == 0xFFFFFFFFu || now - m_lastPoll > kPollDelay)) {
    // Objects that ask for an update get one flush.
    bool update = false;
    LockWindow();
    C3DNodePos pos = m_scene->GetFirstNode(~0u, C3DScene::iterSubtree, nullptr, nullptr);
    while (C3DSceneNode* node = m_scene->GetNextNode(pos)) {
      if (node->IsFlagSet(1)) continue;
      C3DBaseObject* object = node->GetFinalObject(false);
      if (object == nullptr || object->IsFlagSet(OBJECT_EMPTY)) continue;
      // One object in need is enough, since the flush that follows covers the whole scene.
      if (object->NeedUpdate()) {
        update = true;
        break;
      }
    }
    // Unlocked before the update, which would otherwise only be deferred.
    UnlockWindow();
    if (update) UpdateView(GLUPDATE_FLUSH_CHANGED);
    // With ticks every 200 ms the next poll falls on the third one, at 600 ms. The ticks in
    // between are left for the refinement below.
    m_lastPoll = now;
    return;
  }
  if (m_lastPaint != 0xFFFFFFFFu && now - m_lastPaint > kRefineDelay) {
    Invalidate(FALSE);
    // Tells OnPaint that the coming paint is the refinement. The paint message is handled later,
    // so setting the flag after Invalidate is early enough.
    SetDrawingFlag(GLDRAW_REFINE_PENDING, true);
    // All ones means that no refinement is due until an ordinary paint sets the time again.
    m_lastPaint = 0xFFFFFFFFu;
  }
}

// ---------------------------------------------------------------------------
// Contexts

void C3DView::Activate() const {
  // Just the outermost call remembers the thread's context and switches; nested calls count. A
  // context pushed while the count is above zero is made current by the next outermost call.
  if (m_activations++ == 0) {
    m_savedDC = wglGetCurrentDC();
    m_savedContext = wglGetCurrentContext();
    if (!m_contexts.empty()) wglMakeCurrent(m_contexts.back().dc, m_contexts.back().context);
  }
}

void C3DView::Deactivate() const {
  if (m_activations == 0) return;
  if (--m_activations == 0) {
    // The context that was current before the outermost Activate returns, or none if there was
    // none.
    if (m_savedContext != nullptr)
      wglMakeCurrent(m_savedDC, m_savedContext);
    else
      wglMakeCurrent(nullptr, nullptr);
    m_savedDC = nullptr, m_savedContext = nullptr;
  }
}

void C3DView::PushContext(CDC* cdc, HDC dc, HGLRC context) {
  if (m_contexts.capacity() == m_contexts.size()) m_contexts.reserve(std::max<size_t>(5, m_contexts.size() * 2));
  // The newest entry is the one Activate uses, so the temporary context of InitGLExtension covers
  // an older one until it is popped.
  m_contexts.push_back({cdc, dc, context});
}

int C3DView::CreateMultiSampleGLContext() {
  std::lock_guard<std::recursive_mutex> guard(ExtensionLock());
  PIXELFORMATDESCRIPTOR pfd{};
  // An earlier attempt that failed or crashed left 0 here, so multisampling is not tried again.
  if (ProfileInt(L"GLExtMSBuf", 1) == 0) {
    m_clientDC = new CClientDC(this);
    return CreateDefaultGLContext(pfd, m_clientDC, nullptr);
  }
  // Written before the driver is called and set back to 1 after success. If the driver brings the
  // program down, the 0 remains and the next start avoids this path.
  WriteProfileInt(L"GLExtMSBuf", 0);
  // The extension functions need a context to be found, and a window's pixel format can be set
  // once only. The search is therefore made on a temporary window and this one keeps its choice.
  const bool loaded = InitGLExtension(pfd);
  m_clientDC = new CClientDC(this);
  if (loaded && GetGLPlatform()->HasExtension("WGL_ARB_pixel_format")) {
    int samples = 8;
    int format = 0;
    UINT count = 0;
    // Tries 8, 4 and then 2 samples and takes the first count the driver offers; with none, count
    // stays 0 and the default context is created.
    for (;;) {
      const int attributes[] = {WGL_SUPPORT_OPENGL_ARB,
                                1,
                                WGL_COLOR_BITS_ARB,
                                24,
                                WGL_ALPHA_BITS_ARB,
                                8,
                                WGL_DEPTH_BITS_ARB,
                                24,
                                WGL_DOUBLE_BUFFER_ARB,
                                1,
                                WGL_SAMPLE_BUFFERS_ARB,
                                1,
                                WGL_SAMPLES_ARB,
                                samples,
                                0};
      count = 0;
      if (wglChoosePixelFormatARB(m_clientDC->m_hDC, attributes, nullptr, 1, &format, &count) && count != 0) break;
      samples /= 2;
      if (samples <= 1) break;
    }
    if (count != 0 && SetPixelFormat(m_clientDC->m_hDC, format, &pfd)) {
      if (HGLRC context = wglCreateContext(m_clientDC->m_hDC)) {
        PushContext(m_clientDC, m_clientDC->m_hDC, context);
        // Set after the context exists, because the flags are replaced whenever
        // CreateDefaultGLContext runs, as it does inside InitGLExtension.
        SetDrawingFlag(GLDRAW_MULTISAMPLE, true);
        WriteProfileInt(L"GLExtMSBuf", 1);
        return 1;
      }
    }
  }
  return CreateDefaultGLContext(pfd, m_clientDC, nullptr);
}

int C3DView::CreateDefaultGLContext(PIXELFORMATDESCRIPTOR& pfd, CDC* dc, HBITMAP bitmap) {
  // Replaces all drawing flags with the stored ones, so callers set their own flags, such as
  // GLDRAW_OFFSCREEN, after this call.
  m_drawingFlags = unsigned(ProfileInt(L"glsettings", 0)) & 0xFFFFFF;
  // Runs at most twice. If the alternative format fails, its flag is cleared and saved, and the
  // second round uses the system's choice without a further retry.
  for (;;) {
    pfd = PIXELFORMATDESCRIPTOR{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cDepthBits = 32;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = 0;
    bool retry = false;
    if (bitmap != nullptr) {
      BITMAP info{};
      GetObjectW(bitmap, sizeof info, &info);
      pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
      // The colour depth must match the bitmap that GL will draw into.
      pfd.cColorBits = BYTE(info.bmBitsPixel);
      format = ChoosePixelFormat(dc->m_hDC, &pfd);
    } else {
      pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
      pfd.cColorBits = BYTE(GetDeviceCaps(dc->m_hDC, BITSPIXEL));
      if (IsDrawingFlagSet(GLDRAW_ALTERNATIVE_FORMAT)) {
        format = ProfileInt(L"glpixelformat", -1);
        if (format == -1) format = ChoosePixelFormat(dc->m_hDC, &pfd);
        retry = true;
      } else {
        format = ChoosePixelFormat(dc->m_hDC, &pfd);
      }
    }
    // ChoosePixelFormat returns 0 on failure; pixel formats are numbered from 1, so the first one
    // is tried.
    if (format == 0) format = 1;
    // DescribePixelFormat overwrites pfd with the format really in use, and the palette test below
    // relies on that.
    if (DescribePixelFormat(dc->m_hDC, format, sizeof pfd, &pfd) != 0 && SetPixelFormat(dc->m_hDC, format, &pfd)) break;
    if (!retry) return 0;
    SetDrawingFlag(GLDRAW_ALTERNATIVE_FORMAT, false);
    WriteProfileInt(L"glsettings", int(m_drawingFlags & 0xFFFFFF));
  }
  if (pfd.dwFlags & PFD_NEED_PALETTE) CreateRGBPalette(dc);
  HGLRC context = wglCreateContext(dc->m_hDC);
  if (context == nullptr) return 0;
  // From here on the context entry holds dc, and DeleteGLContext(true) deletes it. On the failure
  // returns it stays with the caller.
  m_clientDC = dc;
  PushContext(dc, dc->m_hDC, context);
  return 1;
}

// Loads the GL extension functions with the help of a temporary window and context, then removes
// both. The view's own device context is restored on all paths that reached
// CreateDefaultGLContext, which overwrites it on success.
bool C3DView::InitGLExtension(PIXELFORMATDESCRIPTOR& pfd) {
  CWnd window;
  if (!window.CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                       nullptr, nullptr))
    return false;
  CDC* dc = new CClientDC(&window);
  CDC* keptClient = m_clientDC;
  if (!CreateDefaultGLContext(pfd, dc, nullptr)) {
    // No context entry was made, so dc must be deleted here; on success DeleteGLContext does it.
    delete dc;
    m_clientDC = keptClient;
    window.DestroyWindow();
    return false;
  }
  bool ok = false;
  {
    CGLActivate active(this);
    ok = GetGLPlatform()->InitExtensions();
  }
  // After the scope above has closed, the temporary context is deleted together with its device
  // context, while its window still exists.
  DeleteGLContext(true);
  m_clientDC = keptClient;
  window.DestroyWindow();
  return ok;
}

// Deletes the top context and leaves older ones in place. The listeners and the renderer are
// called first, with the context current, so they can free their GL objects in it.
void C3DView::DeleteGLContext(bool deleteDC) {
  if (m_contexts.empty()) return;
  {
    CGLActivate active(this);
    OnViewerEvent(GLVIEWER_CONTEXT_DELETING);
    m_renderer->DestroyMapping(false);
    m_renderer->DeleteGLContext();
  }
  const _GLContext top = m_contexts.back();
  // The context can still be current, for example through an outer scope; it is released before it
  // is deleted.
  if (wglGetCurrentContext() == top.context) wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(top.context);
  if (deleteDC && top.cdc != nullptr) {
    // Keeps m_clientDC from pointing to the object deleted next.
    if (top.cdc == m_clientDC) m_clientDC = nullptr;
    delete top.cdc;
  }
  m_contexts.pop_back();
}

bool C3DView::InitPBuffer(int width, int height, int depth) {
  std::lock_guard<std::recursive_mutex> guard(ExtensionLock());
  if (ProfileInt(L"GLExtPBuf", 1) == 0) return false;
  // The same guard as for multisampling: 0 during the attempt, 1 after success, so a failure is
  // not repeated at the next start.
  WriteProfileInt(L"GLExtPBuf", 0);
  PIXELFORMATDESCRIPTOR pfd{};
  // The order of the tests matters: the extension names can be asked for after InitGLExtension has
  // loaded the functions.
  if (!CreateHiddenWindow() || !InitGLExtension(pfd) || !GetGLPlatform()->HasExtension("WGL_ARB_pixel_format") ||
      !GetGLPlatform()->HasExtension("WGL_ARB_pbuffer"))
    return false;
  CClientDC hidden(m_hiddenWindow);
  const int attributes[] = {WGL_SUPPORT_OPENGL_ARB,
                            1,
                            WGL_DRAW_TO_PBUFFER_ARB,
                            1,
                            WGL_RED_BITS_ARB,
                            8,
                            WGL_GREEN_BITS_ARB,
                            8,
                            WGL_BLUE_BITS_ARB,
                            8,
                            WGL_ALPHA_BITS_ARB,
                            8,
                            WGL_DEPTH_BITS_ARB,
                            24,
                            WGL_DOUBLE_BUFFER_ARB,
                            0,
                            WGL_SAMPLE_BUFFERS_ARB,
                            1,
                            WGL_SAMPLES_ARB,
                            1,
                            0};
  int format = 0;
  UINT count = 0;
  if (!wglChoosePixelFormatARB(hidden.m_hDC, attributes, nullptr, 1, &format, &count) || count == 0) return false;
  // Lets the driver give a smaller buffer when the full size is not available. The real size is
  // therefore queried below and kept apart from the requested one.
  const int largest[] = {WGL_PBUFFER_LARGEST_ARB, 1, 0};
  m_pbuffer = wglCreatePbufferARB(hidden.m_hDC, format, width, height, largest);
  if (m_pbuffer == nullptr) return false;
  m_pbufferDC = wglGetPbufferDCARB(m_pbuffer);
  HGLRC context = m_pbufferDC != nullptr ? wglCreateContext(m_pbufferDC) : nullptr;
  if (context == nullptr) {
    // No context was pushed, so the call must not pop one: a nonzero argument releases the buffer
    // alone.
    ReleasePBuffer(1);
    return false;
  }
  // The entry has no CDC because this device context belongs to the pbuffer and is returned in
  // ReleasePBuffer.
  PushContext(nullptr, m_pbufferDC, context);
  m_width = m_actualWidth = width;
  m_height = m_actualHeight = height;
  m_depth = depth;
  wglQueryPbufferARB(m_pbuffer, WGL_PBUFFER_WIDTH_ARB, &m_actualWidth);
  wglQueryPbufferARB(m_pbuffer, WGL_PBUFFER_HEIGHT_ARB, &m_actualHeight);
  SetDrawingFlag(GLDRAW_PBUFFER, true);
  WriteProfileInt(L"GLExtPBuf", 1);
  return true;
}

void C3DView::ReleasePBuffer(int keep) {
  if (m_pbuffer == nullptr) return;
  // With keep at 0 the context on the buffer is deleted first. Callers pass 1 when it is already
  // gone or was never made.
  if (keep == 0) DeleteGLContext(true);
  // The device context has to be returned before the buffer is destroyed.
  if (m_pbufferDC != nullptr) wglReleasePbufferDCARB(m_pbuffer, m_pbufferDC);
  wglDestroyPbufferARB(m_pbuffer);
  m_pbuffer = nullptr, m_pbufferDC = nullptr;
  SetDrawingFlag(GLDRAW_PBUFFER, false);
}

// Creates an invisible window of size zero that supplies a device context for choosing the
// pbuffer's format. It is kept until DeleteMemoryRendering, so repeated calls reuse it.
bool C3DView::CreateHiddenWindow() {
  if (m_hiddenWindow != nullptr) return true;
  m_hiddenWindow = new CWnd;
  if (m_hiddenWindow->CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                               nullptr, nullptr))
    return true;
  delete m_hiddenWindow;
  m_hiddenWindow = nullptr;
  return false;
}

// Prepares off-screen rendering and returns 1 on success. A pbuffer is tried first; if that fails,
// GL draws into a bitmap selected into a memory device context. DeleteMemoryRendering undoes both.
int C3DView::CreateMemoryRendering(int width, int height, int depth) {
  if (!CreateHiddenWindow()) return 0;
  if (!InitPBuffer(width, height, depth)) {
    m_memoryDC = new CDC;
    m_memoryDC->CreateCompatibleDC(nullptr);
    m_memoryBitmap = MakeSection(width, height, depth);
    // The former bitmap is kept because a bitmap must be selected out of its device context before
    // it can be deleted.
    m_previousBitmap = SelectObject(m_memoryDC->m_hDC, m_memoryBitmap);
    PIXELFORMATDESCRIPTOR pfd{};
    if (m_memoryBitmap == nullptr || !CreateDefaultGLContext(pfd, m_memoryDC, m_memoryBitmap)) {
      // Undoes the steps in reverse order: bitmap out of the device context, then the device
      // context, then the bitmap.
      SelectObject(m_memoryDC->m_hDC, m_previousBitmap);
      delete m_memoryDC;
      if (m_memoryBitmap != nullptr) DeleteObject(m_memoryBitmap);
      m_memoryDC = nullptr, m_memoryBitmap = nullptr, m_previousBitmap = nullptr;
      m_clientDC = nullptr;
      return 0;
    }
    m_width = m_actualWidth = width;
    m_height = m_actualHeight = height;
    m_depth = depth;
  }
  // Set here because CreateDefaultGLContext replaces the drawing flags, and before the calls
  // below, so that InitGLContext and SizeChanged already run as off-screen.
  SetDrawingFlag(GLDRAW_OFFSCREEN, true);
  CGLActivate active(this);
  InitGLContext();
  SizeChanged(width, height);
  return 1;
}

int C3DView::DeleteMemoryRendering() {
  // The scene is released first, while the renderer still has its context.
  SetScene(nullptr, 0);
  if (m_pbuffer != nullptr) {
    DeleteGLContext(true);
    // The context was deleted one line above, so the argument 1 stops ReleasePBuffer from deleting
    // another.
    ReleasePBuffer(1);
  }
  if (m_memoryDC != nullptr) {
    SelectObject(m_memoryDC->m_hDC, m_previousBitmap);
    DeleteObject(m_memoryBitmap);
    m_memoryBitmap = nullptr, m_previousBitmap = nullptr;
    if (m_clientDC == m_memoryDC) m_clientDC = nullptr;
    DeleteGLContext(true);
    // DeleteGLContext(true) has deleted this object as part of the context entry, so the pointer
    // is only cleared.
    m_memoryDC = nullptr;
  }
  if (m_hiddenWindow != nullptr) {
    m_hiddenWindow->DestroyWindow();
    delete m_hiddenWindow;
    m_hiddenWindow = nullptr;
  }
  SetDrawingFlag(GLDRAW_OFFSCREEN, false);
  return 1;
}

Bitmap* C3DView::CreateBitmapFromPBuffer() {
  CGLActivate active(this);
  Bitmap* bitmap = m_depth == 32 ? static_cast<Bitmap*>(new rgbaBitmap(m_actualWidth, m_actualHeight))
                                 : static_cast<Bitmap*>(new rgbBitmap(m_actualWidth, m_actualHeight));
  if (m_scene != nullptr && m_renderer != nullptr) m_renderer->RenderScene(m_flushPending != 0, nullptr);
  const int channels = m_depth == 32 ? 4 : 3;
  std::vector<unsigned char> read(size_t(m_actualWidth) * m_actualHeight * channels);
  // Rows are then packed without padding, as the copy below expects. With the default alignment of
  // 4, an RGB row of 5 pixels would take 16 bytes instead of 15.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_actualWidth, m_actualHeight, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, read.data());
  const size_t row = size_t(m_actualWidth) * channels;
  for (int y = 0; y < m_actualHeight; ++y) {
    auto* line = static_cast<unsigned char*>(bitmap->GetLine(m_actualHeight - 1 - y));
    std::memcpy(line, &read[size_t(y) * row], row);
    // The bitmap stores 0 for opaque, the reverse of GL: an alpha of 255 becomes 0.
    if (channels == 4)
      for (int x = 0; x < m_actualWidth; ++x) line[x * 4 + 3] = static_cast<unsigned char>(255 - line[x * 4 + 3]);
  }
  // A buffer smaller than requested is scaled up, so the caller receives the size it asked for.
  if (m_actualWidth != m_width || m_actualHeight != m_height) bitmap->Resize(m_width, m_height, 0);
  return bitmap;
}

// Renders the scene and returns the picture, or null when there is no off-screen surface or its
// pixels cannot be read. The caller receives the bitmap.
Bitmap* C3DView::CreateBitmapFromScene() {
  if (m_pbuffer != nullptr) return CreateBitmapFromPBuffer();
  if (m_memoryBitmap == nullptr) return nullptr;
  CGLActivate active(this);
  if (m_scene != nullptr && m_renderer != nullptr) m_renderer->RenderScene(m_flushPending != 0, nullptr);
  // The memory bitmap receives the picture, as a GDI flush gives it.
  ::SwapBuffers(m_memoryDC->m_hDC);
  const bool alpha = m_depth == 32;
  Bitmap* bitmap = alpha ? static_cast<Bitmap*>(new rgbaBitmap(m_width, m_height))
                         : static_cast<Bitmap*>(new rgbBitmap(m_width, m_height));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_width;
  info.bmiHeader.biHeight = -m_height;
  info.bmiHeader.biPlanes = 1;
  // Four bytes per pixel are requested whatever the depth of the section, so rows need no padding
  // and the source step is 4.
  info.bmiHeader.biBitCount = 32;
  std::vector<unsigned char> rows(size_t(m_width) * m_height * 4);
  if (GetDIBits(m_memoryDC->m_hDC, m_memoryBitmap, 0, UINT(m_height), rows.data(), &info, DIB_RGB_COLORS) == 0) {
    DeleteMe(bitmap);
    return nullptr;
  }
  for (int y = 0; y < m_height; ++y) {
    auto* line = static_cast<unsigned char*>(bitmap->GetLine(y));
    const unsigned char* from = &rows[size_t(y) * m_width * 4];
    for (int x = 0; x < m_width; ++x, from += 4, line += alpha ? 4 : 3) {
      // Windows keeps the channels as blue, green, red; the bitmap wants red first.
      line[0] = from[2], line[1] = from[1], line[2] = from[0];
      if (alpha) line[3] = 0;  // opaque
    }
  }
  Bitmap* completed = nullptr;
  try {
    // The renderer may finish the picture and return another bitmap. If it returns null or throws,
    // the plain picture is used.
    completed = m_renderer->CreateBitmapFromScene(bitmap, alpha ? BITMAP_RGBA : BITMAP_RGB, nullptr);
  } catch (...) {
    completed = bitmap;
  }
  return completed != nullptr ? completed : bitmap;
}

// Takes a field of 1 to 3 bits out of the index and spreads it over 0 to 255. Index 182 with 3
// bits at shift 5 gives the value 5 and so 182; with 2 bits at shift 6 it gives 2 and so 170.
// Other widths give 0.
unsigned char C3DView::ComponentFromIndex(int index, unsigned int bits, unsigned int shift) {
  static const unsigned char one[] = {0, 255};
  static const unsigned char two[] = {0, 85, 170, 255};
  static const unsigned char three[] = {0, 36, 73, 109, 146, 182, 219, 255};
  const unsigned int value = (unsigned(index) >> shift) & ((1u << bits) - 1);
  switch (bits) {
    case 1:
      return one[value];
    case 2:
      return two[value];
    case 3:
      return three[value];
    default:
      return 0;
  }
}

void C3DView::CreateRGBPalette(CDC*) {
  // The platform's formats are true colour: none needs a palette.
}

// ---------------------------------------------------------------------------
// The renderer until the renderers are installed

void C3DClearRenderer::RenderScene(bool, C3DNodeIdTable*) {
  const CRGBColor& c = GetViewSettings().background;
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The overlay and the buffer swap happen in there, so without this call the cleared frame would
  // never appear in the window.
  m_view->DrawGDI();
}

// ---------------------------------------------------------------------------
// Scopes

CGLActivate::CGLActivate(const C3DView* view) : m_view(view) {
  // A null view makes the whole scope do nothing.
  if (m_view != nullptr) m_view->Activate();
}

CGLActivate::~CGLActivate() { Deactivate(); }

void CGLActivate::Deactivate() {
  if (m_view != nullptr) m_view->Deactivate();
  // Clearing the pointer lets a caller end the scope early: the destructor then does not
  // deactivate a second time.
  m_view = nullptr;
}

CGLRenderingMode::CGLRenderingMode(C3DView* view, unsigned int mode, unsigned int extra) {
  // The first block collects the attribute groups that the mode bits will change, so that one
  // glPushAttrib saves them. A new mode bit needs its groups here, or the destructor cannot
  // restore its state.
  GLbitfield groups = 0;
  if (mode & MODE_BLEND_SMOOTH) groups |= GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT;
  if (mode & MODE_DEPTH_LEQUAL) groups |= GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT;
  if (mode & MODE_FOG) groups |= GL_ENABLE_BIT | GL_FOG_BIT | GL_DEPTH_BUFFER_BIT;
  if (mode & MODE_ALPHA_TEST) groups |= GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT;
  if (mode & MODE_NO_LIGHTING) groups |= GL_LIGHTING_BIT;
  if (mode & (MODE_NO_DEPTH_TEST | MODE_NO_DEPTH_WRITE)) groups |= GL_DEPTH_BUFFER_BIT;
  if (mode & MODE_NO_ALPHA_WRITE) groups |= GL_COLOR_BUFFER_BIT;
  if (mode & MODE_NO_TEXTURE) groups |= GL_ENABLE_BIT;
  if (mode & MODE_HIGHLIGHT) groups |= GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT;
  if (mode & MODE_NO_MULTISAMPLE) groups |= GL_MULTISAMPLE_BIT;
  if (mode & (MODE_ORTHO_PROJECTION | MODE_IDENTITY_MODELVIEW)) groups |= GL_TRANSFORM_BIT | GL_VIEWPORT_BIT;
  // Without a known mode bit nothing is saved or changed, and extra on its own has no effect.
  if (groups == 0) return;
  glPushAttrib(groups | extra);
  // m_pushed records what the destructor must undo: 1 for the attributes, 2 for the modelview
  // matrix, 4 for the projection matrix.
  m_pushed |= 1;
  const auto blend = [] {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  };
  if (!(mode & MODE_FOG)) glDisable(GL_FOG);
  if (mode & MODE_BLEND_SMOOTH) {
    blend();
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(0.5f);
  }
  if (mode & MODE_DEPTH_LEQUAL) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  }
  if (mode & MODE_FOG) {
    GLfloat range[2] = {0, 1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Fog runs over the view's clipping range as InitClippingPlane computed it from the size of
    // the scene.
    glFogf(GL_FOG_START, view->GetViewSettings().safeNear);
    glFogf(GL_FOG_END, view->GetViewSettings().safeFar);
    glDepthFunc(GL_LESS);
  }
  if (mode & MODE_ALPHA_TEST) {
    blend();
    // Fully transparent pixels are dropped, so they do not write to the depth buffer either.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
  }
  if (mode & MODE_NO_LIGHTING) glDisable(GL_LIGHTING);
  if (mode & MODE_NO_DEPTH_TEST) glDisable(GL_DEPTH_TEST);
  if (mode & MODE_NO_DEPTH_WRITE) glDepthMask(GL_FALSE);
  if (mode & MODE_NO_ALPHA_WRITE) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  if (mode & MODE_NO_TEXTURE) glDisable(GL_TEXTURE_2D);
  if (mode & MODE_HIGHLIGHT) {
    blend();
    glColor4f(0.0f, 0.4f, 0.8f, 0.6f);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // The highlight colours just those pixels whose depth equals what is already drawn, so the
    // same geometry must have been rendered before.
    glDepthFunc(GL_EQUAL);
  }
  if (mode & MODE_NO_MULTISAMPLE) glDisable(GL_MULTISAMPLE);
  GLint matrixMode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  if (mode & MODE_ORTHO_PROJECTION) {
    int width = view->GetActualWidth(), height = view->GetActualHeight();
    // In a window the current client area counts; off screen, the real size of the surface.
    if (!view->IsDrawingFlagSet(GLDRAW_OFFSCREEN) && view->GetSafeHwnd() != nullptr) {
      RECT client{};
      view->GetClientRect(&client);
      width = client.right - client.left, height = client.bottom - client.top;
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Both variants use pixels as units. Top-down puts (0, 0) in the upper left corner, as in
    // window coordinates; otherwise it is the lower left.
    if (mode & MODE_ORTHO_TOP_DOWN)
      glOrtho(0, width, height, 0, 0, 1);
    else
      glOrtho(0, width, 0, height, 0, 1);
    m_pushed |= 4;
  }
  if (mode & MODE_IDENTITY_MODELVIEW) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    m_pushed |= 2;
  }
  // Switches back to the caller's matrix mode, which pushing the matrices changed.
  glMatrixMode(GLenum(matrixMode));
}

CGLRenderingMode::~CGLRenderingMode() {
  GLint matrixMode = GL_MODELVIEW;
  // The mask 6 covers both matrix bits: the mode is saved only if one of the matrices must be
  // popped.
  if (m_pushed & 6) glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  if (m_pushed & 4) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
  }
  if (m_pushed & 2) {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  if (m_pushed & 6) glMatrixMode(GLenum(matrixMode));
  // The attributes come last, after the matrices, in the reverse of the order in which the
  // constructor saved them.
  if (m_pushed & 1) glPopAttrib();
}

// ---------------------------------------------------------------------------
// Selection, tools and the frame

I3DViewFrame* C3DView::GetViewFrame() const { return dynamic_cast<I3DViewFrame*>(GetFrame()); }

void C3DView::SetPoiPositionHook(PoiPositionHook hook) { g_poiPosition = hook; }

// Finds the nodes in a rectangle, applies them to the selection and returns the number of selected
// nodes of the given kinds. A rectangle that hits nothing returns 0 before the selection is
// touched or the frame is told.
unsigned int C3DView::SelectNodesFromRect(C3DNodeArray& nodes, const CXRect& rect, unsigned int mode,
                                          unsigned int kinds, _SCENE_NODE_FLAGS flag) {
  CGLActivate active(this);
  if (m_renderer == nullptr) return 0;
  C3DNodeArray found;
  // With all kinds wanted the hits go straight into nodes; otherwise they are collected apart and
  // filtered into it.
  C3DNodeArray& into = kinds == ~0u ? nodes : found;
  C3DViewPick pick(this);
  m_selectionManager.SelectNodesFromRect(&pick, into, rect, mode, ~0u, 2);
  if (kinds != ~0u)
    for (int i = 0; i < found.GetSize(); ++i)
      if (found[i] != nullptr && (found[i]->GetObjectKindOf() & kinds) != 0) nodes.Add(found[i]);
  if (into.GetSize() == 0) return 0;
  I3DViewFrame* frame = GetViewFrame();
  if (frame != nullptr) frame->NodeSelectionIsChanging();
  // The low byte of mode is the selection mode, while the picking above received the whole value.
  // Notification is off because this method tells the frame itself.
  const int count = ApplySelection(nodes, GLSelectMode(mode & 0xFF), kinds, flag, false);
  if (frame != nullptr) frame->NodeSelectionChanged();
  return unsigned(count);
}

void C3DView::SelectFacesFromRect(const CXRect& rect, unsigned int a, unsigned int b) {
  C3DViewPick pick(this);
  m_selectionManager.SelectFacesFromRect(&pick, rect, a, b);
}

void C3DView::SelectPointsFromRect(const CXRect& rect, unsigned int a, unsigned int b) {
  C3DViewPick pick(this);
  m_selectionManager.SelectPointsFromRect(&pick, rect, a, b);
}

// Called on each timer tick: holding Shift runs the selection tool on top of the current command,
// and releasing it ends the tool. The timer sees the key even when no key message reaches the
// view.
void C3DView::SetFastKeyCommand() {
  CCommandFrameWnd* frame = GetFrame();
  if (frame == nullptr) return;
  if ((::GetKeyState(VK_SHIFT) & 0x8000) != 0) {
    CQorlCommand* select = frame->FindCommand(kSelectTool);
    // Does not start the tool when it is already the current command or when a temporary one is
    // running.
    if (select != nullptr && select != frame->GetCurrentCommand() && !IsVolatileCommandRunning())
      SetVolatileCommand(select);
  } else if (IsVolatileCommandRunning()) {
    SetVolatileCommand(nullptr);
  }
}

bool C3DView::GetCommandHelp(const CQorlCommand*, HelpInfo, CXTString<wchar_t>& text) const {
  if (IsVolatileCommandRunning()) return false;
  const CCommandFrameWnd* frame = GetFrame();
  const CQorlCommand* current = frame != nullptr ? frame->GetCurrentCommand() : nullptr;
  // The hint about Shift is left out when the selection tool is current, since Shift then starts
  // nothing.
  if (current == nullptr || current->GetID() == kSelectTool) return false;
  text = LoadResourceString(kIdsShiftHelp, L"<b><k>Shift: </k>Modify point of view</b>");
  return true;
}

// Moves the scene's time with the wheel while the right Shift or right Ctrl key is held. True
// means the message is used up, even without a scene; false leaves the wheel to the base class.
bool C3DView::OnTimeWheel(short delta) {
  const bool rightShift = (::GetKeyState(VK_RSHIFT) & 0x8000) != 0;
  const bool rightCtrl = (::GetKeyState(VK_RCONTROL) & 0x8000) != 0;
  if (!rightShift && !rightCtrl) return false;
  if (m_scene == nullptr || delta == 0) return true;
  const int t = m_scene->GetTickCount();
  // Shift jumps to a key time, Ctrl moves by one tick: from 480, Ctrl gives 481 or 479. With both
  // keys down, Shift wins.
  const int next = rightShift ? m_scene->GetKeyTime(t, delta > 0 ? 2 : 1, 0) : t + (delta > 0 ? 1 : -1);
  if (m_scene->SetCurrentTime(next)) {
    if (m_hWnd != nullptr) Invalidate(FALSE);
    if (I3DViewFrame* frame = GetViewFrame()) frame->SceneChanged(kSceneTimeChanged, nullptr, true);
  }
  return true;
}

bool C3DView::DisplayMenu() {
  std::unique_ptr<CCommandMenu> menu(GetMenu());
  // Without a menu the right button goes on to the normal handling in OnWndMsg.
  if (menu == nullptr) return false;
  POINT at{0, 0};
  ::GetCursorPos(&at);
  TrackAsCustomMenu(menu->GetSubMenu(0), CPoint(at), GetParent(), 0);
  return true;
}

BOOL C3DView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Handled before the message map; a message that is not used here goes on to the base class, so
  // the zoom by wheel or a command's right click still gets it.
  if (message == WM_RBUTTONUP && DisplayMenu()) {
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  if (message == WM_MOUSEWHEEL && OnTimeWheel(GET_WHEEL_DELTA_WPARAM(wParam))) {
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  return CCommandView::OnWndMsg(message, wParam, lParam, result);
}

// Scales the shape of a camera or light once to about a twentieth of size, usually the diagonal of
// the scene. The mark is kept on the final object, so a second call leaves the shape alone.
void C3DView::AdjustGizmoSize(C3DSceneNode* node, float size) {
  C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  if (object == nullptr || (object->GetKindOf() & (OBJECT_KIND_CAMERA | OBJECT_KIND_LIGHT)) == 0) return;
  C3DBaseObject* final = object->GetFinalObject(false);
  if (final == nullptr) final = object;
  int sized = 0;
  if (final->GetCustomData().GetBool(kGizmoSized, sized) && sized) return;
  final->GetCustomData().SetBool(kGizmoSized, 1);
  auto* key = dynamic_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix));
  C4x4TMatrix<float> tm;
  if (key != nullptr) key->ToMatrix(tm);
  C3DTVector<float> axes;
  tm.GetScaleFactors(axes);
  const double length = std::sqrt(double(axes.x) * axes.x + double(axes.y) * axes.y + double(axes.z) * axes.z);
  // Written as negated comparisons so that a NaN is rejected too.
  if (!(length > 0.0) || !(size > 0.0f)) return;
  // Dividing by the length of the node's scale factors compensates for a scaled node. With factors
  // of 1 the length is about 1.732, so a size of 100 gives a scale of about 2.89.
  const float scale = float(size * 0.05 / length);
  C4x4TMatrix<float> uniform;
  for (int k = 0; k < 3; ++k) uniform.m[k][k] = scale;
  object->MatrixTransform(uniform);
}

// ---------------------------------------------------------------------------
// Picking through the view

CXRect C3DViewPick::GetPickClientRect() const {
  if (m_view->m_hWnd != nullptr) {
    RECT r{};
    ::GetClientRect(m_view->m_hWnd, &r);
    // A window with an empty client area falls through to the size of the off-screen surface, as
    // does a view without a window.
    if (r.right > r.left && r.bottom > r.top) return CXRect(r.left, r.top, r.right, r.bottom);
  }
  return CXRect(0, 0, m_view->GetActualWidth(), m_view->GetActualHeight());
}

C4x4TMatrix<float> C3DViewPick::GetPickViewMatrix() const { return m_view->GetViewSettings().camera.GetViewMatrix(); }

C4x4TMatrix<float> C3DViewPick::GetPickProjectionMatrix() const {
  const GlViewSettings& settings = m_view->GetViewSettings();
  const C3DCameraManager& camera = settings.camera;
  const C3DRendererBase* renderer = m_view->GetRenderer();
  // Picking has to use the depth range of the renderer, or points would be projected differently
  // from what is drawn. The constants serve when there is no renderer.
  const double zNear = renderer != nullptr ? renderer->GetSafeZNear() : 0.1;
  const double zFar = renderer != nullptr ? renderer->GetSafeZFar() : 1000.0;
  glmatrix::Mat p;
  if (camera.GetProjectionMode() == C3DCameraManager::PROJECTION_PERSPECTIVE) {
    p = glmatrix::Perspective(camera.GetFov(), settings.aspectRatio, zNear, zFar);
  } else {
    // Half the height that a perspective view shows at the target's distance, divided by the zoom.
    // At distance 10 with a field of 90 degrees it is 10; a zoom of 2 halves it to 5.
    const double h = camera.GetDist2Target() * std::tan(camera.GetFov() * 0.5 * kPi / 180.0) / camera.GetOrthoZoom();
    p = glmatrix::Ortho(-h * settings.aspectRatio, h * settings.aspectRatio, -h, h, zNear, zFar);
  }
  C4x4TMatrix<float> m;
  // The source stores columns one after another, the result is indexed by row and column: element
  // 12 becomes m[0][3].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = p[size_t(c * 4 + r)];
  return m;
}

unsigned int C3DViewPick::SelectNodesFromRect(C3DNodeArray& nodes, const CXRect& rect, unsigned int flags) {
  C3DRendererBase* renderer = m_view->GetRenderer();
  return renderer != nullptr ? renderer->SelectNodesFromRect(&nodes, rect, flags) : 0;
}

void C3DViewPick::SelectFacesFromRect(const CXRect& rect, unsigned int a, unsigned int b) {
  // When the view does not cull back faces they are visible, so the renderer is told to let them
  // be selected as well.
  if ((m_view->GetViewSettings().viewFlags & GLVIEW_CULL_BACKFACES) == 0) a |= kBackFacesShown;
  if (C3DRendererBase* renderer = m_view->GetRenderer()) renderer->SelectFacesFromRect(rect, a, b);
}

void C3DViewPick::SelectPointsFromRect(const CXRect& rect, unsigned int a, unsigned int b) {
  if (C3DRendererBase* renderer = m_view->GetRenderer()) renderer->SelectPointsFromRect(rect, a, b);
}
