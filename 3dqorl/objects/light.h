// C3DLight: a light (kind 64) that a scene node places in the scene. Its
// parameters live in the object's custom data, and it owns the polygon
// object that shows it.
#pragma once

#include "3dqorl/objects/base_object.h"

class C3DLight : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DLight)
 public:
  // An auxiliary object of kind OBJECT_KIND_LIGHT.
  C3DLight();

 protected:
  // Gives back the displayable object.
  ~C3DLight() override;

  // The generated polygon object that shows the light (one reference), or
  // none.
  C3DObject* m_displayObject = nullptr;
};
