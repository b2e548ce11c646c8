// C3DLayerGrid: the ground grid of the OpenGL 3 renderer, sized to the
// scene and drawn with the fixed-function pipeline on screen only.
// C3DLayerGizmo: the geometry of selected cameras and lights, which the
// ordinary geometry layers leave out.
#pragma once

#include "3dqorl/geometry/point_types.h"
#include "3dqorl/render/layer_geom.h"

class C3DLayerGrid : public C3DLayerBase {
 public:
  explicit C3DLayerGrid(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  bool Render(float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF) override { return false; }

  // The grid of a box: the extent (a zero component takes the extent's
  // length), the step and the origin.
  struct Placement {
    C3DTVector<float> extent;
    double step = 1;
    double origin[3] = {0, 0, 0};
  };
  static Placement Place(const C3DTPoint<float>& min, const C3DTPoint<float>& max, const C3DTPoint<float>& centre);
  // The translation of the grid for the camera (Z up unless upAxis is Y;
  // free rotation puts it in the XY plane at height 0) and the axis colour.
  static void Translation(const Placement& p, bool freeMode, bool yUp, double out[3], float& axisColour);
};

class C3DLayerGizmo : public C3DLayerGeom {
 public:
  explicit C3DLayerGizmo(C3DRendererOpenGL3* renderer) : C3DLayerGeom(renderer, false) {}
  bool RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF kind) override { return (unsigned(kind) & 0x60) != 0; }
};
