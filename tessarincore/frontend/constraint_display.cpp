#include "tessarincore/frontend/constraint_display.h"

#include "platform/gl/gl_functions.h"

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/render/view_settings.h"
#include "tessarincore/frontend/constraint_layer.h"
#include "tessarincore/frontend/tessor_sheet.h"

namespace {

// Display-mode bit of the constraint colours.
constexpr int kShowConstraints = 1;
// Node flag: hidden.
constexpr unsigned int kNodeHidden = 1;
// The view flag dropped while the slider is dragged.
constexpr unsigned long long kDragDroppedFlag = 0x100000;
// The overlay's polygon offset, towards the eye.
constexpr int kOverlayOffset = -7;
// The alpha of constrained corners.
constexpr float kOverlayAlpha = 0.75f;

CConstraintDisplay* Record(void* data) { return static_cast<CConstraintDisplay*>(data); }

bool Showing(const CConstraintDisplay* record) {
  const CTessorSheet* sheet = record != nullptr ? record->sheet : nullptr;
  return sheet != nullptr && !sheet->IsMultiresolutionMode() && (sheet->GetDisplayMode() & kShowConstraints) != 0;
}

// A point the reduction must respect: not movable, or protected or
// preserved.
bool Constrained(unsigned int flags) {
  float unused[4];
  return ConstraintColour(flags, unused);
}

// The geometry whose constraints a node shows, null for none.
C3DGeomObject* Geometry(C3DSceneNode* node) {
  if (node == nullptr || node->IsFlagSet(kNodeHidden)) return nullptr;
  C3DGeomObject* geometry = node->GetGeomObject();
  if (geometry == nullptr || geometry->GetPointList() == nullptr || geometry->GetFaceList() == nullptr) return nullptr;
  return geometry;
}

bool FaceConstrained(const CPointList& points, const int* corners, int n) {
  for (int c = 0; c < n; ++c) {
    const CPt* point = points.ElementAt(corners[c]);
    if (point != nullptr && Constrained(point->GetFlags())) return true;
  }
  return false;
}

// The node's constrained faces, blended over what is drawn.
void DrawOverlay(C3DRendererOpenGL2* renderer, C3DGeomObject& geometry, CConstraintDisplay& record) {
  const auto& points = *static_cast<const C3DPointList*>(geometry.GetPointList());
  const C3DFaceList& faces = *geometry.GetFaceList();
  const int count = int(points.GetSize());
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  record.polygonOffset = renderer->SetPolygonOffset(kOverlayOffset);
  glBegin(GL_TRIANGLES);
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceSkipped(f)) continue;
    int n = 0;
    const int* corners = faces.GetIndexes(f, n);
    if (corners == nullptr || n < 3) continue;
    bool valid = true;
    for (int c = 0; c < n && valid; ++c) valid = corners[c] >= 0 && corners[c] < count;
    if (!valid || !FaceConstrained(points, corners, n)) continue;
    // Polygons as fans from their first corner.
    for (int k = 1; k + 1 < n; ++k)
      for (int c : {0, k, k + 1}) {
        const C3DTPoint<float>* point = points[corners[c]];
        float rgba[4] = {0, 0, 0, 0};
        if (ConstraintColour(point->GetFlags(), rgba)) rgba[3] = kOverlayAlpha;
        glColor4fv(rgba);
        glVertex3fv(&point->x);
      }
  }
  glEnd();
  renderer->SetPolygonOffset(record.polygonOffset);
  glPopAttrib();
}

unsigned long long OnFlush(C3DRendererOpenGL2* renderer, C3DSceneNode* node, void* data) {
  const CConstraintDisplay* record = Record(data);
  // While the slider is dragged the scene is drawn the quick way.
  if (node == nullptr && record != nullptr && record->sheet != nullptr && record->sheet->IsDragging())
    return renderer->GetViewSettings().viewFlags & ~kDragDroppedFlag;
  return ~0ull;
}

bool OnBeginNode(C3DRendererOpenGL2*, _RenderElement*, _CallListType&, void*) { return true; }

_FACE_RESULT OnFace(C3DRendererOpenGL2*, _RenderElement*, void*) { return _FACE_RESULT(1); }

int OnPointMaterial(C3DRendererOpenGL2*, _RenderElement*, void*) { return 0; }

bool OnDisplay(C3DRendererOpenGL2* renderer, C3DSceneNode* node, glCallbackDisplayState stage, unsigned int bits,
               void* data) {
  CConstraintDisplay* record = Record(data);
  const bool solidPass = (bits & GLVIEWMODE_SOLID) != 0;
  switch (int(stage)) {
    case 3:
      // The pass after the solid faces runs only for the overlay.
      return Showing(record) && solidPass;
    case 5: {
      C3DGeomObject* geometry = Geometry(node);
      if (geometry == nullptr) return false;
      if (Showing(record) && solidPass) DrawOverlay(renderer, *geometry, *record);
      return true;
    }
    default: return true;
  }
}

}  // namespace

bool InstallConstraintDisplay(C3DView* view, CConstraintDisplay* record, int mode) {
  C3DRendererBase* renderer = view != nullptr ? view->GetRenderer() : nullptr;
  if (renderer == nullptr || renderer->GetRendererClass() != C3DRendererOpenGL2::kRendererClass) return false;
  const bool on = mode != 0;
  renderer->SetFlushCallback(on ? &OnFlush : nullptr);
  renderer->SetBeginNodeCallback(on ? &OnBeginNode : nullptr);
  renderer->SetFaceCallback(on ? &OnFace : nullptr);
  renderer->SetCallbackData(on ? record : nullptr);
  renderer->SetPointMaterialCallback(on && (mode & (1 | 8)) != 0 ? &OnPointMaterial : nullptr);
  renderer->SetDisplayCallback(on && (mode & (1 | 4 | 8)) != 0 ? &OnDisplay : nullptr);
  return true;
}
