// C3DLayerNormal: the smoothed vertex normals of selected objects as short
// coloured lines, drawn with the fixed-function pipeline on screen only;
// their length on screen does not depend on the node's scale.
#pragma once

#include "3dqorl/render/layer_base.h"

class C3DLayerNormal : public C3DLayerBase {
 public:
  explicit C3DLayerNormal(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  bool RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF kind) override { return (unsigned(kind) & 5) != 0; }
};
