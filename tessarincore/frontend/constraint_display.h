// The constraint colours on the fixed-pipeline renderer: the callbacks the
// settings sheet installs on the 3D view while its display mode asks for
// them. While the scene is compiled, each node with a point the reduction
// must respect gets one more list (16) of its faces, every corner in the
// material of its constraint (black, nearly clear, for a free corner;
// yellow preserved, orange protected, red excluded); a node with a weight
// channel gets a list (64) of its faces shaded green by the weights (mode
// bit 8); a node holding a multiresolution object gets a list (32) of the
// outlines of its reducible source mesh (mode bit 4). The extra passes of
// the frame blend those lists over the scene. Nothing is drawn once a
// result exists, except the source outlines.
#pragma once

#include <memory>

#include "3dqorl/scene/material.h"

class C3DView;
class C3DSceneNode;
class CGLRenderingMode;
class CTessorSheet;
class CWeightPointList;
class CWeightFaceList;

// What the callbacks share, kept by the sheet.
struct CConstraintDisplay {
  // The kinds of node list the flush draws into.
  enum : int { KIND_NONE = 0, KIND_CONSTRAINTS = 16, KIND_SOURCE_OUTLINE = 32, KIND_WEIGHTS = 64 };

  CConstraintDisplay();
  ~CConstraintDisplay();
  CConstraintDisplay(const CConstraintDisplay&) = delete;
  CConstraintDisplay& operator=(const CConstraintDisplay&) = delete;
  // Back to a fresh record of the sheet, the materials made from the
  // view's selection material.
  void Reset(CTessorSheet* sheet, C3DView* view);

  // The rendering mode that lives while a frame's extra passes are drawn.
  std::unique_ptr<CGLRenderingMode> renderingMode;
  C3DMaterial yellow, orange, red, black;
  CTessorSheet* sheet = nullptr;
  // The weights of the node being compiled.
  CWeightPointList* weights = nullptr;
  CWeightFaceList* weightFaces = nullptr;
  // The polygon offset the renderer had before the extra lists.
  int polygonOffset = 0;
  int kind = KIND_NONE;
};

// Installs the callbacks on the view's fixed-pipeline renderer with record
// as their data, or removes them for mode 0; views of another renderer
// are left alone. True when the view's renderer took them.
bool InstallConstraintDisplay(C3DView* view, CConstraintDisplay* record, int mode);
// The material of a point with those flags in the constraint list.
const C3DMaterial& ConstraintMaterial(const CConstraintDisplay& record, unsigned int pointFlags);
