#include "3dqorl/objects/light.h"

#include "3dqorl/objects/geom_object.h"

XIMPLEMENT_CREATABLE_CLASS(C3DLight, C3DBaseObject, 1)

C3DLight::C3DLight() {
  SetKind(OBJECT_KIND_LIGHT);
  SetFlag(OBJECT_AUXILIARY, true);
}

C3DLight::~C3DLight() { DeleteMe(m_displayObject); }
