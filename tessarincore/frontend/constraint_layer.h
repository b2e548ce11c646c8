// The constraint preview on the OpenGL 3 renderer: two geometry layers
// whose vertex records carry a sixth attribute, the colour of the
// constraint the reduction respects at each point (none for a free point,
// yellow preserved, orange protected, red excluded), drawn by the shader
// "phong4Tsr" until a multiresolution result exists.
#pragma once

#include "3dqorl/render/layer_geom.h"

class C3DView;
class CTessorSheet;
class COptimizerWnd;

// Point flags the reduction leaves on the points it works on.
enum : unsigned int {
  CONSTRAINT_POINT_MOVABLE = 0x1000000,
  CONSTRAINT_POINT_PROTECTED = 0x2000000,
  CONSTRAINT_POINT_PRESERVED = 0x4000000,
};

// The constraint colour of a point with those flags; false for a free
// point, whose colour stays zero.
bool ConstraintColour(unsigned int pointFlags, float rgba[4]);
// The weight of the object's first weight channel at the corner of face
// that is pointIndex (of the point itself for weights by point); false
// without a channel, a value or such a corner.
bool WeightAtCorner(C3DGeomObject& object, int face, int pointIndex, float& weight);

// The vertex record of the preview: the base record and the constraint
// colour.
struct ZorvVertexTsr {
  ZorvVertexP_TN_UV_VC base;
  float constraint[4];
};
static_assert(sizeof(ZorvVertexTsr) == 76);

class CZorvVertexTsrMethods : public CZorvVertexMethods {
 public:
  uint64_t GetSizeof() const override { return sizeof(ZorvVertexTsr); }
  unsigned int GetType() const override;
  unsigned int GetBaseType() const override { return CZorvVertexMethods::GetType(); }
  void ConstructElement(void* element) override;
};

class CVertexDataTsr : public CVertexData {
 public:
  explicit CVertexDataTsr(unsigned int count) : CVertexData(count, new CZorvVertexTsrMethods) {}
  bool Bind(int chunk) override;
  bool Unbind() override;
};

class C3DLayerGeom4Tsr : public C3DLayerGeom {
 public:
  // index 0 draws the opaque pass, 1 the transparent one.
  C3DLayerGeom4Tsr(C3DRendererOpenGL3* renderer, int index);

  CVertexData* CreateVertexData(unsigned int count) override;
  bool FillVertexData(int faceEntry, int pointIndex, ZorvVertexP_TN_UV_VC* record) override;

  // Colours record for the point flags under the sheet's state; what
  // FillVertexData answers.
  static bool FillConstraint(const CTessorSheet* sheet, unsigned int pointFlags, ZorvVertexP_TN_UV_VC* record);

 private:
  COptimizerWnd* m_window = nullptr;
  CTessorSheet* m_sheet = nullptr;
};

// Puts the two layers and the shader on the view's OpenGL 3 renderer, or
// takes them off (each detach deletes what it removes); false when the
// renderer is not one or refused.
bool AttachConstraintLayers(C3DView* view);
void DetachConstraintLayers(C3DView* view);

// The outlines of each multiresolution node's reducible source mesh over
// the result (display-mode bit 4), drawn after the scene in the extra
// layer slot while a result exists.
class C3DLayerSourceOutline : public C3DLayerBase {
 public:
  explicit C3DLayerSourceOutline(C3DRendererOpenGL3* renderer);
  bool Render(float* projection, float* modelView, C3DView* view, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF) override { return false; }
  bool RequireTriangle() const override { return false; }

 private:
  CTessorSheet* m_sheet = nullptr;
};
// Puts the source outlines in the view's OpenGL 3 renderer (once), or
// takes them out; false for another renderer.
bool AttachSourceOutlineLayer(C3DView* view);
void DetachSourceOutlineLayer(C3DView* view);
