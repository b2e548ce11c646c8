#include "tessarincore/frontend/tessarin_object_creator.h"


#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/ext_point.h"
#include "tessarincore/decimation/scene_optimizer.h"

C3DTessarinObjectCreator::C3DTessarinObjectCreator(_TessarinObjectCreatorFlags kind)
    : C3DObjectCreator(nullptr), m_kind(kind) {}

C3DTessarinObjectCreator::~C3DTessarinObjectCreator() {}

C3DBaseObject* C3DTessarinObjectCreator::ConvertToType(const C3DSceneNode*, const C3DBaseObject* object) {
  C3DBaseObject* unchanged = const_cast<C3DBaseObject*>(object);
  if (object == nullptr || m_kind == TESSARIN_CREATOR_NO_CONVERSION) return unchanged;
  if ((object->GetKindOf() & (OBJECT_KIND_POLYGON | OBJECT_KIND_PATCH)) == 0) return unchanged;
  if (dynamic_cast<const C3DExtObject*>(object) != nullptr) return unchanged;
  const auto* geom = dynamic_cast<const C3DGeomObject*>(object);
  if (geom == nullptr) return unchanged;
  C3DPointList* points = geom->GetPointList();
  C3DFaceList* faces = geom->GetFaceList();
  if (points == nullptr || faces == nullptr) return unchanged;

  // Faces and channels are shared with the new object.
  faces->AddRef();
  CDependentChannels* channels = geom->GetChannels();
  if (channels != nullptr) channels->AddRef();
  C3DPointList* ownPoints;
  if (m_kind == TESSARIN_CREATOR_COPY_POINTS) {
    CExtPointList* copy = new CExtPointList(points);
    *copy = *points;
    ownPoints = copy;
  } else {
    points->AddRef();
    ownPoints = points;
  }
  auto* reducible = new C3DExtObject(ownPoints, faces, channels);
  reducible->InheritFlags(*object, 0);
  return reducible;
}

C3DBaseObject* C3DTessarinObjectCreator::GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry) {
  copyGeometry = true;
  if (object != nullptr && (object->GetKindOf() == OBJECT_KIND_POLYGON || object->GetKindOf() == OBJECT_KIND_PATCH))
    return GetNewPolygonalObject();
  return C3DObjectCreator::GetNewObjectFrom(object, copyGeometry);
}

C3DFaceList* C3DTessarinObjectCreator::GetNewFaceList() { return new C3DFaceList; }

C3DPointList* C3DTessarinObjectCreator::GetNewPointList() {
  if (m_kind == TESSARIN_CREATOR_COPY_POINTS) return new CExtPointList;
  return new C3DPointList;
}

C3DObject* C3DTessarinObjectCreator::GetNewPolygonalObject() {
  if (m_kind == TESSARIN_CREATOR_NO_CONVERSION) return new C3DObject(GetNewPointList(), GetNewFaceList(), nullptr);
  return new C3DExtObject(GetNewPointList(), GetNewFaceList(), nullptr);
}

C3DPatch* C3DTessarinObjectCreator::GetNewPatchObject() { return nullptr; }

int TessorConvertScene(C3DScene& scene, C3DObjectCreator& creator) { return scene.ConvertToType(nullptr, &creator); }

namespace {

C3DObjectCreator* MakeEngineCreator(int kind) {
  return new C3DTessarinObjectCreator(kind == TESSARIN_CREATOR_SHARE_POINTS ? TESSARIN_CREATOR_SHARE_POINTS
                                                                           : TESSARIN_CREATOR_COPY_POINTS);
}

// The scene optimizer converts the scenes it is given with this creator.
const bool g_factoryInstalled = [] {
  CSceneOptimizer::SetObjectCreatorFactory(&MakeEngineCreator);
  return true;
}();

}  // namespace
