// The concatenation filter's node, face and material tests.
#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene_filter.h"
#include "3dqorl/scene/scene_node.h"

bool C3DConcatenateFilter::ProcessNode(const C3DSceneNode* node) {
  const C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  if (object == nullptr) return false;
  // A mask of all ones lets any kind through, even an object whose kind bits are zero, which the
  // bit test alone would refuse.
  if (m_kinds != 0xFFFFFFFFu && (object->GetKindOf() & m_kinds) == 0) return false;
  if ((m_modeFlags & 0x1) && object->IsFlagSet(OBJECT_EMPTY)) return false;
  if ((m_modeFlags & 0x2) && node->IsOneFlagSet(SCENE_NODE_HIDDEN)) return false;
  if ((m_modeFlags & 0x4) && !node->IsOneFlagSet(SCENE_NODE_SELECTED)) return false;
  if (m_materialMode == MATERIAL_NONE) return true;
  C3DGeomObject* geom = node->GetGeomObject();
  if (geom == nullptr || geom->GetFaceList() == nullptr) return false;
  if (m_materialMode == MATERIAL_PAIR) {
    const CFBMaterialHashMap* pairs = geom->GetFBMaterialsHashMap();
    if (pairs == nullptr) return false;
    // Comparing two booleans folds both modes into one test: with m_accept true the pair must be
    // present, with false it must be absent.
    return (pairs->IsFound(m_selection) != 0) == m_accept;
  }
  CMaterialHashMap ids;
  if (geom->GetMaterialsHashMap(ids, true, true) == 0) return false;
  return (ids.IsFound(m_selection.GetFront()) != 0) == m_accept;
}

bool C3DConcatenateFilter::ProcessFace(const C3DBaseObject* object, const C3DFace* face) const {
  // Without a material criterion, or without a face, nothing is filtered out.
  if (m_materialMode == MATERIAL_NONE || face == nullptr) return true;
  if (m_materialMode == MATERIAL_SINGLE) return (face->GetMaterialID() == m_selection.GetFront()) == m_accept;
  unsigned int front = face->IsOneFlagSet(kFaceSkipMask) ? kNoMaterial : face->GetMaterialID();
  // The back repeats the front until a stored back material replaces it. A face with front 5 and
  // no stored back thus matches the pair 5/5 but not 5/7.
  unsigned int back = front;
  const C3DGeomObject* geom = C3DBaseObject::ToGeomObject(object);
  if (geom != nullptr && geom->GetFaceList() != nullptr) {
    const unsigned int stored = geom->GetFaceList()->GetBackFaceMaterial(unsigned(face->GetFaceIndex()), false);
    if (stored != kNoMaterial) back = stored;
  }
  const bool match = front == m_selection.GetFront() && back == m_selection.GetBack();
  return match == m_accept;
}

// Hands back a newly allocated node whose object already has its own face and point lists.
C3DSceneNode* C3DConcatenateFilter::OnConcatenateBegin() {
  auto* object = new C3DObject;
  object->SetFaceList(new C3DFaceList, true);
  object->SetPointList(new C3DPointList, true);
  return new C3DSceneNode(object);
}
