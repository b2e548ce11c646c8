// The post-effect layer draws one full-screen quad with the post-effect
// program over the colour texture the renderer bound to unit 0; the
// section layer outlines the first section plane as a red square with its
// diagonals, large enough to cut through the whole scene.
#pragma once

#include "3dqorl/render/layer_geom.h"

class C3DLayerPostFx : public C3DLayerBase {
 public:
  // Positions (-1, -1), (1, -1), (-1, 1), (1, 1), then their texture
  // coordinates.
  static constexpr float kQuad[16] = {-1, -1, 1, -1, -1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1};

  explicit C3DLayerPostFx(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  bool Render(float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF) override { return false; }

 private:
  unsigned int m_buffer = 0;
  unsigned int m_vertexArray = 0;
};

class C3DLayerSlice : public C3DLayerGeom {
 public:
  explicit C3DLayerSlice(C3DRendererOpenGL3* renderer) : C3DLayerGeom(renderer, false) {}
  bool Render(float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF) override { return false; }

  // The half side of the square: half the scene size plus the larger of
  // the plane position's distances to the scene centre along X and Y.
  static float HalfSide(float sceneSize, const C3DTPoint<float>& centre, const C3DTPoint<float>& position);
};
