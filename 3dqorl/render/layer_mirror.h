// C3DLayerMirror: the floor of the mirror and shadow passes of the OpenGL 3
// renderer, one large quad through the bottom of the scene, attached to
// layer slot 4 while the mirror or the shadow is on. It stores no scene
// geometry (CanDisplay is false) and draws only the floor.
#pragma once

#include "3dqorl/render/layer_geom.h"
#include "3dqorl/render/shader.h"

class C3DLayerMirror : public C3DLayerGeom {
 public:
  explicit C3DLayerMirror(C3DRendererOpenGL3* renderer) : C3DLayerGeom(renderer, false) {}
  ~C3DLayerMirror() override;
  bool Render(float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF) override { return false; }
  // The floor's model matrix (column order) for the view's camera and box.
  static void FloorMatrix(C3DView* view, float out[16]);
  // The six interleaved records of the floor at far-plane distance f.
  static void FloorRecords(float f, float out[6 * 15]);

 private:
  CVertexData* m_floor = nullptr;
  ExternalGLTextureRecord m_texture;
};
