// C3DCamera: a camera (kind 32) or a point of interest (kind 0x1000000) that
// a scene node places in the scene. It has no geometry of its own; its
// parameters live in the object's custom data, and it owns the polygon
// object that shows it.
#pragma once

#include "3dqorl/objects/base_object.h"

class C3DCamera : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DCamera)
 public:
  // An auxiliary object of kind OBJECT_KIND_CAMERA or OBJECT_KIND_POI.
  explicit C3DCamera(unsigned int kind = OBJECT_KIND_CAMERA);

 protected:
  // Gives back the displayable object.
  ~C3DCamera() override;

  // The generated polygon object that shows the camera (one reference), or
  // none.
  C3DObject* m_displayObject = nullptr;
};
