#include "3dqorl/objects/patch.h"

XIMPLEMENT_CREATABLE_CLASS(C3DPatch, C3DGeomObject, 1)

C3DPatch::C3DPatch() { SetKind(OBJECT_KIND_PATCH); }
