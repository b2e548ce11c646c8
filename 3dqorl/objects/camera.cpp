#include "3dqorl/objects/camera.h"

#include "3dqorl/objects/geom_object.h"

XIMPLEMENT_CREATABLE_CLASS(C3DCamera, C3DBaseObject, 1)

C3DCamera::C3DCamera(unsigned int kind) {
  SetKind(kind);
  SetFlag(OBJECT_AUXILIARY, true);
}

C3DCamera::~C3DCamera() { DeleteMe(m_displayObject); }
