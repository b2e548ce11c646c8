/*
 * Makes new empty objects to match the kind of an existing one. GetNewObjectFrom picks a maker by
 * kind, and the polygon, curve and patch makers take their lists from GetNewFaceList and
 * GetNewPointList in turn. As these are virtual calls, a derived creator that replaces just a list
 * maker changes the lists of those objects too. By default the conversion hooks are neutral: they
 * keep the object, accept it and offer no ready copy.
 */
#include "3dqorl/objects/object_creator.h"

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/objects/patch.h"

C3DObjectCreator::C3DObjectCreator(C3DScene* scene) : m_scene(scene) {}

C3DObjectCreator::~C3DObjectCreator() {}

C3DBaseObject* C3DObjectCreator::ConvertToType(const C3DSceneNode*, const C3DBaseObject* object) {
  // The result is the very object passed in, not a copy, so writing through it changes the source.
  return const_cast<C3DBaseObject*>(object);
}

C3DBaseObject* C3DObjectCreator::GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry) {
  // Set ahead of the null test, so the caller can read it even when no object comes back.
  copyGeometry = true;
  if (object == nullptr) return nullptr;
  switch (object->GetKindOf()) {
    case OBJECT_KIND_POLYGON: return GetNewPolygonalObject();
    case OBJECT_KIND_CURVE: return GetNewCurveObject();
    case OBJECT_KIND_PATCH: return GetNewPatchObject();
    case OBJECT_KIND_GROUP: return GetNewGroupObject();
    case OBJECT_KIND_DUMMY: return GetNewDummy();
    case OBJECT_KIND_CAMERA: return GetNewCamera();
    case OBJECT_KIND_LIGHT: return GetNewLight();
    case OBJECT_KIND_POI: return new C3DCamera(OBJECT_KIND_POI);
  }
  return nullptr;
}

bool C3DObjectCreator::CanProcess(const C3DSceneNode*, const C3DBaseObject*) { return true; }

C3DBaseObject* C3DObjectCreator::TakeReadyCopy(const C3DBaseObject*) { return nullptr; }

C3DFaceList* C3DObjectCreator::GetNewFaceList() { return new C3DFaceList; }

C3DPointList* C3DObjectCreator::GetNewPointList() { return new C3DPointList; }

C3DObject* C3DObjectCreator::GetNewPolygonalObject() {
  auto* object = new C3DObject;
  object->SetFaceList(GetNewFaceList(), true);
  object->SetPointList(GetNewPointList(), true);
  return object;
}

C3DCurve* C3DObjectCreator::GetNewCurveObject() {
  auto* curve = new C3DCurve;
  curve->SetPointList(GetNewPointList(), true);
  return curve;
}

C3DPatch* C3DObjectCreator::GetNewPatchObject() {
  auto* patch = new C3DPatch;
  patch->SetFaceList(GetNewFaceList(), true);
  patch->SetPointList(GetNewPointList(), true);
  return patch;
}

C3DGroup* C3DObjectCreator::GetNewGroupObject() { return new C3DGroup; }

C3DDummy* C3DObjectCreator::GetNewDummy() { return new C3DDummy; }

C3DCamera* C3DObjectCreator::GetNewCamera() { return new C3DCamera(OBJECT_KIND_CAMERA); }

C3DLight* C3DObjectCreator::GetNewLight() { return new C3DLight; }
