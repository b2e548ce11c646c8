/*
 * Draws a ground grid whose size and position follow the scene's bounding box, and passes selected
 * cameras and lights to the geometry layer when their view flags are on. Render hands the box to
 * Place, which uses Steps to pick a power-of-ten step and a rounded origin; Translation then picks
 * the height. The lines are built in a square from -1 to 1 and stretched by the step.
 */
#include "3dqorl/render/layer_grid.h"

#include "platform/gl/gl_functions.h"

#include <algorithm>
#include <cmath>

#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"

namespace {

constexpr unsigned long long kGridFlag = GLVIEW_ORBIT_GIZMO;  // bit 26: the grid
constexpr unsigned long long kCameraGizmos = 0x40000000000ull;
constexpr unsigned long long kLightGizmos = 0x80000000000ull;

// The largest power of ten over the three axes wins: an extent of 250 gives 10^3, so a centre of
// 1234 lands on origin 1000, and -1234 on -1000, as the remainder rounds toward zero. Below a
// total length of 1, an extent of 0.05 on each axis gives H = 100, a step of 0.1 and a centre of
// 0.237 cut to 0.23.
void Steps(const C3DTVector<float>& e, const C3DTPoint<float>& c, C3DLayerGrid::Placement& p) {
  double H = 1;
  for (int k = 0; k < 3; ++k) {
    const double h = e[k] > 0 ? std::pow(10.0, int(std::fabs(std::log10(double(e[k])))) + 1) : 1.0;
    H = std::max(H, std::max(h, 1.0));
  }
  p.extent = e;
  if (e.Length() < 1) {
    p.step = 1 / (H / 10);
    for (int k = 0; k < 3; ++k) {
      const long long h = (long long)H;
      p.origin[k] = double(h * (long long)(H * c[k])) / double(h * h);
    }
  } else {
    p.step = H;
    const long long h = (long long)H;
    for (int k = 0; k < 3; ++k) p.origin[k] = double((long long)c[k] - (long long)c[k] % h);
  }
}

}  // namespace

C3DLayerGrid::Placement C3DLayerGrid::Place(const C3DTPoint<float>& min, const C3DTPoint<float>& max,
                                            const C3DTPoint<float>& centre) {
  C3DTVector<float> e(std::fabs(max.x - min.x), std::fabs(max.y - min.y), std::fabs(max.z - min.z));
  for (int k = 0; k < 3; ++k)
    if (e[k] == 0) e[k] = float(e.Length());
  Placement p;
  Steps(e, centre, p);
  // The rounded origin can leave the box reaching past origin + step, so the extent grows by the
  // excess and the step is picked once more. With 90 on each axis around 950, step 100 and origin
  // 900 leave 40 over; 130 then gives step 1000 and origin 0.
  bool grew = false;
  for (int k = 0; k < 3; ++k) {
    const double excess = centre[k] + e[k] - (p.origin[k] + p.step);
    if (excess > 0) {
      e[k] = float(e[k] + excess);
      grew = true;
    }
  }
  if (grew) Steps(e, centre, p);
  return p;
}

void C3DLayerGrid::Translation(const Placement& p, bool freeMode, bool yUp, double out[3], float& axisColour) {
  axisColour = 0;
  if (freeMode) {
    out[0] = p.origin[0], out[1] = p.origin[1], out[2] = 0;
    return;
  }
  const int up = yUp ? 1 : 2;
  const double low = p.origin[up] - p.extent[up], high = p.origin[up] + p.extent[up];
  out[0] = p.origin[0], out[1] = p.origin[1], out[2] = p.origin[2];
  out[up] = (low < 0 && 0 < high) ? 0 : low;
  if (std::fabs(p.origin[up]) > 1e-6) axisColour = 0.35f;
}

bool C3DLayerGrid::Render(float* projection, float* view, C3DView* glView, C3DShader*) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  if (glView == nullptr || renderer == nullptr || !(glView->GetViewFlags() & kGridFlag) ||
      glView->IsDrawingFlagSet(GLDRAW_OFFSCREEN))
    return false;
  CGLRenderingMode mode(glView, 0x300000, 0x200D);
  glEnable(GL_DEPTH_CLAMP);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glLineWidth(1.5f);
  C3DTPoint<float> min, max, centre;
  glView->GetBBox(false, min, max, centre, 128, 96);
  const Placement p = Place(min, max, centre);
  const C3DCameraManager& camera = glView->GetViewSettings().camera;
  // The clamp prevents a division by zero when the camera sits on its target. Opacity goes with f
  // squared, so doubling the distance leaves a quarter of it.
  const double distance = std::max(double(camera.GetDist2Target()), 1e-6);
  const float f = float(renderer->GetSafeZFar() / (distance * 8));
  const bool freeMode = camera.GetRotationMode() == C3DCameraManager::ROTATION_FREE;
  const bool yUp = camera.GetOrbitAxis() == C3DCameraManager::UP_AXIS_Y;
  double t[3];
  float axis = 0;
  Translation(p, freeMode, yUp, t, axis);
  glTranslated(t[0], t[1], t[2]);
  if (!freeMode && yUp) glRotated(90, 1, 0, 0);  // the XZ plane
  glScaled(p.step, p.step, p.step);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  auto colour = [&](long long index) {
    if (index == 0)
      glColor4f(axis, 0, 0, f * f);
    else if (index % 25 == 0)
      glColor4f(0.7f, 0.7f, 0.7f, 0.5f * f * f);
    else
      glColor4f(0.35f, 0.35f, 0.35f, 0.5f * f * f);
  };
  // After the quarter turn the square's second direction runs along world Z, so its index starts
  // from origin[2].
  const long long second = (long long)(freeMode || !yUp ? p.origin[1] : p.origin[2]);
  glBegin(GL_LINES);
  // This gives 21 lines each way, a tenth of the step apart. With origin 0, r = 0 takes the axis
  // colour and multiples of 25 the lighter grey.
  for (int r = -50; r <= 50; r += 5) {
    const float u = float(r) / 50;
    colour((long long)p.origin[0] + r);
    glVertex2f(u, -1);
    glVertex2f(u, 1);
    colour(second + r);
    glVertex2f(-1, u);
    glVertex2f(1, u);
  }
  glEnd();
  return true;
}

bool C3DLayerGizmo::RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView,
                               C3DShader* shader) {
  if (node == nullptr || glView == nullptr || !node->IsFlagSet(2) || node->GetBaseObject() == nullptr) return false;
  const unsigned int kind = node->GetBaseObject()->GetKindOf();
  const unsigned long long flags = glView->GetViewFlags();
  // Camera bits are tested first, so a kind with both camera and light bits obeys the camera flag.
  if (kind & 0x1000020) {
    if (!(flags & kCameraGizmos)) return false;
  } else if (kind & 0x40) {
    if (!(flags & kLightGizmos)) return false;
  } else {
    return false;
  }
  return C3DLayerGeom::RenderNode(node, projection, view, glView, shader);
}
