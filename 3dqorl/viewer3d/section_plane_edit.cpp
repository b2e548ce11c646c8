/*
 * Edits one section plane and passes each change to the view. Open takes over a plane and shows
 * it, Drag turns or moves it, and Close leaves it in the view. Every change takes the view's
 * settings, alters them and hands them back with a changeMask naming what to apply. Plane angles
 * are turned into a matrix for each rotation and read back from it afterwards.
 */
#include "3dqorl/viewer3d/section_plane_edit.h"

#include <algorithm>
#include <cmath>

#include "3dqorl/geometry/quaternion.h"
#include "3dqorl/render/layer_postfx.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "qorltools/runtime/math_constants.h"

namespace {

// Degrees in one radian, about 57.3: dividing by it gives radians, multiplying gives degrees.
constexpr double kDegrees = 180.0 / kPi;

// Row r of the camera's matrix: 0 right, 1 up, 2 back.
C3DTVector<float> CameraAxis(const C3DView* view, int r) {
  const C4x4TMatrix<float>& m = view->GetViewSettings().camera.GetViewMatrix();
  return C3DTVector<float>(m.m[r][0], m.m[r][1], m.m[r][2]);
}

C3DRendererOpenGL3* GL3Of(const C3DView* view) {
  return view != nullptr ? dynamic_cast<C3DRendererOpenGL3*>(view->GetRenderer()) : nullptr;
}

}  // namespace

bool C3DSectionPlaneEdit::IsEnabled(const C3DView* view) {
  return view != nullptr && view->GetRendererClass() == C3DRendererOpenGL3::kRendererClass;
}

C4x4TMatrix<float> C3DSectionPlaneEdit::Rotation(const C3DTVector<float>& degrees) {
  C4x4TMatrix<float> r;
  const double axes[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    const double radians = degrees[k] / kDegrees;
    // A zero angle adds no turn, so (0, 0, 1) gives a single step of one degree about Z.
    if (std::fabs(radians) < 1e-15) continue;
    C4x4TMatrix<float> step;
    step.SetRotation(radians, axes[k][0], axes[k][1], axes[k][2]);
    r = r * step;
  }
  return r;
}

// The reverse of Rotation. Element 6 is the sine of the turn about X, so 0.5 gives 30 degrees; the
// scale must go first, or it would distort that sine.
C3DTVector<float> C3DSectionPlaneEdit::Angles(const C4x4TMatrix<float>& rotation) {
  C4x4TMatrix<float> m = rotation;
  m.RemoveScale();
  const float* v = &m.m[0][0];  // m0 ... m15, row by row
  const double s = v[6];
  double a = 0, b = 0, c = 0;
  // Above about 86.4 degrees the other elements come close to zero and the turns about Y and Z
  // can't be told apart. The X angle snaps to 90, so 88 degrees comes back as 90.
  if (s > 0.998) {
    a = std::atan2(v[8], v[0]), b = kPi / 2;
  } else if (s < -0.998) {
    a = std::atan2(v[8], v[0]), b = -kPi / 2;
  } else {
    a = std::atan2(-v[2], v[10]), b = std::asin(s), c = std::atan2(-v[4], v[5]);
  }
  return C3DTVector<float>(float(a * kDegrees), float(b * kDegrees), float(c * kDegrees));
}

int C3DSectionPlaneEdit::Open() {
  C3DRendererOpenGL3* renderer = GL3Of(m_view);
  if (!IsEnabled(m_view) || renderer == nullptr) return RESULT_REFUSED;
  renderer->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_OVERLAY, new C3DLayerSlice(renderer), false, true);
  GlViewSettings s = m_view->GetViewSettings();
  if (s.sections != nullptr && s.sections->GetSize() > 0) {
    // Only the first plane is taken over; Apply then replaces the view's whole array, so further
    // planes are dropped.
    m_plane = (*s.sections)[0];
  } else {
    m_plane.position = m_view->GetSceneCenter();
    m_plane.angles = C3DTVector<float>(0, 0, 1);
  }
  s.viewFlags |= GLVIEW_SECTION;
  // Only the flags are applied here; the plane follows in Apply.
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
  m_view->SetViewSettings(s);
  m_open = true;
  Apply();
  return RESULT_OK;
}

void C3DSectionPlaneEdit::Close() {
  C3DRendererOpenGL3* renderer = GL3Of(m_view);
  if (renderer == nullptr || !IsEnabled(m_view)) return;
  Apply();
  renderer->DetachLayer(C3DRendererOpenGL3::GL3_LAYER_OVERLAY, true, true);
  m_open = false;
}

void C3DSectionPlaneEdit::Apply() {
  GlViewSettings s = m_view->GetViewSettings();
  delete s.sections;
  s.sections = new C3DPlaneSection::Array;
  s.sections->Add(m_plane);
  s.changeMask = GlViewSettings::GLVS_APPLY_SECTIONS | GlViewSettings::GLVS_APPLY_UPDATE;
  m_view->SetViewSettings(s);
}

bool C3DSectionPlaneEdit::Drag(unsigned int click, POINT last, POINT point) {
  if (m_view == nullptr || (point.x == last.x && point.y == last.y)) return false;
  // Window y grows downwards, so dy is turned round: from (100, 100) to (110, 80) gives dx 10 and
  // dy 20.
  const double dx = point.x - last.x, dy = last.y - point.y;
  const C3DTVector<float> right = CameraAxis(m_view, 0), up = CameraAxis(m_view, 1), back = CameraAxis(m_view, 2);
  if (click & CLICK_LEFT) {
    CQuaternion q;
    q = Rotation(m_plane.angles);
    // Multiplied from the left, so the turn is about the camera's axes and not the plane's own. At
    // 0.1 degree a pixel, dx 10 turns by 1 degree and dy 20 by 2.
    q = CQuaternion(back, dx * 0.1 / kDegrees) * q;
    q = CQuaternion(right, dy * 0.1 / kDegrees) * q;
    C4x4TMatrix<float> m;
    m = q;
    const C3DTVector<float> angles = Angles(m);
    m_plane.angles.x = angles.x, m_plane.angles.y = angles.y, m_plane.angles.z = angles.z;
  } else if (click & CLICK_MIDDLE) {
    const double d = m_view->GetViewSettings().camera.GetDist2Target();
    int width = m_view->GetActualWidth(), height = m_view->GetActualHeight();
    // The window's client area sets the scale when drawing on screen; otherwise the view's actual
    // size is kept.
    if (!m_view->IsDrawingFlagSet(GLDRAW_OFFSCREEN) && m_view->GetSafeHwnd() != nullptr) {
      RECT client{};
      m_view->GetClientRect(&client);
      width = client.right - client.left, height = client.bottom - client.top;
    }
    // At least 1, so that an empty window does not divide by zero.
    const double w = std::max(1, width), h = std::max(1, height);
    // Scaled by the distance to the target, so the plane moves faster when seen from afar: 80
    // pixels in a width of 800 at distance 100 move it by 5.
    const double across = dx * 0.5 / w * d, along = dy * 0.5 / h * d;
    m_plane.position.x += float(right.x * across + up.x * along);
    m_plane.position.y += float(right.y * across + up.y * along);
    m_plane.position.z += float(right.z * across + up.z * along);
  } else {
    return false;
  }
  Apply();
  return true;
}

int C3DSectionPlaneEdit::ToggleDisplay(C3DView* view, bool editing) {
  if (view == nullptr || editing) return RESULT_NOTHING;
  GlViewSettings s = view->GetViewSettings();
  // Flips this one flag and leaves the planes alone, so switching back on shows the same section.
  s.viewFlags ^= GLVIEW_SECTION;
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS | GlViewSettings::GLVS_APPLY_UPDATE;
  view->SetViewSettings(s);
  return RESULT_OK;
}
