// C3DPatch: a subdivision patch (kind 4), a geometric object whose faces are
// the control cage of the surface it stands for.
#pragma once

#include "3dqorl/objects/geom_object.h"

class C3DPatch : public C3DGeomObject {
  XDECLARE_CREATABLE_CLASS(C3DPatch)
 public:
  C3DPatch();

 protected:
  ~C3DPatch() override {}
};
