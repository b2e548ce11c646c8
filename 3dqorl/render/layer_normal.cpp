/*
 * Draws a short line from face corners along their smoothed normals, coloured by the source value
 * the normal channel reports. The node's base object decides whether it is drawn, but the geometry
 * comes from its final object. PrepareSmoothing has to run for this node before the loop looks up
 * a normal, and the current GL colour is put back at the end.
 */
#include "3dqorl/render/layer_normal.h"

#include "platform/gl/gl_functions.h"

#include <cmath>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/view_3d.h"

bool C3DLayerNormal::RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView, C3DShader*) {
  if (node == nullptr || glView == nullptr || !node->IsFlagSet(2)) return false;
  C3DBaseObject* base = node->GetBaseObject();
  if (base == nullptr || base->IsFlagSet(OBJECT_EMPTY) || !CanDisplay(_OBJECT_KINDOF(base->GetKindOf())) ||
      glView->IsDrawingFlagSet(GLDRAW_OFFSCREEN) || !(glView->GetViewFlags() & GLVIEW_SELECTION_NORMALS))
    return false;
  C3DGeomObject* object = C3DBaseObject::ToGeomObject(node->GetFinalObject());
  if (object == nullptr || object->GetFaceList() == nullptr || object->GetPointList() == nullptr) return false;
  const bool specular = (glView->GetViewFlags() & GLVIEW_SPEC_NORMALS) != 0;
  CPointNormalChannel* normals = object->GetPointNormalChannel();
  if (object->GetFaceNormalChannel() == nullptr || normals == nullptr) return false;
  CGeomInfo info;
  info.Init(node, object);
  normals->PrepareSmoothing(&info, nullptr);

  C3DScene* scene = glView->GetScene();
  const int t = scene != nullptr ? scene->GetCurrentTime() : 0;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view);
  CGLRenderingMode mode(glView, 137, 0);
  C4x4TMatrix<float> tm;
  node->GetNodeTM(t, tm, true);
  const glmatrix::Mat model = glmatrix::FromRowMajor(tm);
  glMultMatrixf(model.data());
  // The model matrix scales the line offsets too, so they are divided by these axis lengths
  // beforehand. With a scale of 2 and a box diagonal of 80, the wanted length of 2 becomes 1 in
  // object space and 2 again once transformed. A zero axis counts as 1 to avoid a division by
  // zero.
  double scale[3];
  for (int axis = 0; axis < 3; ++axis) {
    const double l = std::sqrt(double(model[axis * 4]) * model[axis * 4] + double(model[axis * 4 + 1]) * model[axis * 4 + 1] +
                               double(model[axis * 4 + 2]) * model[axis * 4 + 2]);
    scale[axis] = l > 0 ? l : 1;
  }
  C3DTPoint<float> min, max;
  node->GetBoundingBox(t, min, max, 0, 0, 0);
  const double d = (max - min).Length();
  GLfloat previous[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, previous);
  const C3DFaceList& faces = *object->GetFaceList();
  const C3DPointList& points = *object->GetPointList();
  // Consecutive corners with the same source share one glBegin; a new source closes the batch and
  // opens another. The flag keeps glBegin and glEnd paired, even when no corner has a normal.
  bool open = false;
  unsigned int batch = 0xFFFFFFFFu;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceOneFlagSet(f, 1 | 2 | 4)) continue;
    int count = 0;
    const int* corners = faces.GetIndexes(f, count);
    for (int k = 0; k < count; ++k) {
      unsigned int source = 0;
      const C3DTVector<float>* n = specular ? normals->GetSmoothNormalByCorner(int(f), k, &source)
                                            : normals->GetSmoothNormalByIndex(int(f), corners[k], &source);
      if (n == nullptr) continue;
      if (!open || source != batch) {
        if (open) glEnd();
        batch = source;
        // Bit 2 wins over bit 4: a source of 6 gives yellow, 4 orange and 0 nearly red.
        const float g = (source & 2) ? 1.0f : (source & 4) ? 0.5f : 0.1f;
        glColor4f(1, g, 0, 1);
        glBegin(GL_LINES);
        open = true;
      }
      const C3DTPoint<float>& p = *points[corners[k]];
      const double length = d / 40;
      glVertex3f(p.x, p.y, p.z);
      glVertex3d(p.x + n->x * length / scale[0], p.y + n->y * length / scale[1], p.z + n->z * length / scale[2]);
    }
  }
  if (open) glEnd();
  glColor4fv(previous);
  return true;
}
