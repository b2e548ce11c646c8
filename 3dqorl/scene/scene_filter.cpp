/*
 * Decides which nodes and faces take part in a traversal or a concatenation. Nodes pass cheap
 * tests of object kind and flags first, and the concatenation filter then looks at the materials
 * of the object. Faces are tested one by one against the same selection, which the two material
 * setters share, so the later call replaces the earlier one. A fresh node with empty lists is
 * supplied to receive the joined result.
 */
#include "3dqorl/scene/scene_filter.h"

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene_node.h"

namespace {

constexpr unsigned int kEveryKind = 0xFFFFFFFFu;
constexpr unsigned int kNodeHidden = 1, kNodeSelected = 2;
// Faces that are not usable polygons carry no material for the pair test.
constexpr unsigned int kFaceUnusable = 0x3;

C3DGeomObject* GeomObjectOf(const C3DSceneNode* node) {
  C3DBaseObject* object = node->GetBaseObject();
  return object != nullptr ? C3DBaseObject::ToGeomObject(object) : nullptr;
}

}  // namespace

bool C3DFilter::ProcessNode(unsigned int mode, const C3DSceneNode* node, unsigned int kinds) {
  if (node == nullptr) return false;
  const C3DBaseObject* object = node->GetBaseObject();
  if (object == nullptr) return false;
  // The all-ones mask skips the kind test entirely, so even an object whose kind bits are 0
  // passes; any other mask needs at least one common bit.
  if (kinds != kEveryKind && (object->GetKindOf() & kinds) == 0) return false;
  if ((mode & filterNotEmpty) != 0 && object->IsFlagSet(OBJECT_EMPTY)) return false;
  if ((mode & filterNotHidden) != 0 && node->IsOneFlagSet(kNodeHidden)) return false;
  if ((mode & filterSelected) != 0 && !node->IsOneFlagSet(kNodeSelected)) return false;
  return true;
}

bool C3DFlagFilter::ProcessNode(const C3DSceneNode* node) const {
  if (node == nullptr || node->GetBaseObject() == nullptr) return false;
  // The same rule for the kind mask as in C3DFilter::ProcessNode; a node without an object is
  // already refused above.
  if (m_kinds != kEveryKind && (node->GetBaseObject()->GetKindOf() & m_kinds) == 0) return false;
  return node->IsFlagSet(m_needed) && !node->IsOneFlagSet(m_excluded);
}

void C3DConcatenateFilter::SetMaterial(unsigned int id, bool accept) {
  // Only the front id is compared in single mode; the back half is a filler.
  m_material = FBMaterialID(id, 0xFFFFFFFFu);
  m_accept = accept;
  m_materialMode = materialSingle;
}

void C3DConcatenateFilter::SetFBMaterial(FBMaterialID pair, bool accept) {
  m_material = pair;
  m_accept = accept;
  m_materialMode = materialPair;
}

bool C3DConcatenateFilter::ProcessNode(const C3DSceneNode* node) const {
  if (!C3DFilter::ProcessNode(m_mode, node, m_kinds)) return false;
  if (m_materialMode == materialNone) return true;
  C3DGeomObject* object = GeomObjectOf(node);
  // An object without faces is refused even when m_accept is false, since there is nothing to join
  // from it.
  if (object == nullptr || object->GetFaceList() == nullptr) return false;
  if (m_materialMode == materialPair) {
    const CFBMaterialHashMap* pairs = object->GetFBMaterialsHashMap();
    if (pairs == nullptr) return false;
    // Comparing with m_accept inverts the test for a refused selection: a pair that is found
    // passes when m_accept is true and fails when it is false.
    return (pairs->IsFound(m_material) != 0) == m_accept;
  }
  CMaterialHashMap ids;
  if (object->GetMaterialsHashMap(ids, true, true) == 0) return false;
  return (ids.IsFound(m_material.GetFront()) != 0) == m_accept;
}

bool C3DConcatenateFilter::ProcessFace(const C3DBaseObject* object, const C3DFace* face) const {
  // Comes before the null test, so without material filtering even a null face is accepted.
  if (m_materialMode == materialNone) return true;
  if (face == nullptr) return false;
  bool match = false;
  if (m_materialMode == materialPair) {
    const unsigned int front = (face->GetFlags() & kFaceUnusable) != 0 ? kNoMaterial : face->GetMaterialID();
    // A face without a back material of its own counts as having the front one on both sides:
    // front 3 with nothing stored gives the pair 3/3, while a stored 7 gives 3/7.
    unsigned int back = front;
    const C3DGeomObject* geom = object != nullptr ? static_cast<const C3DGeomObject*>(*object) : nullptr;
    if (const C3DFaceList* faces = geom != nullptr ? geom->GetFaceList() : nullptr) {
      const int index = face->GetFaceIndex();
      // A negative index would turn into a huge unsigned one, so the lookup is skipped and back
      // stays equal to front.
      if (index >= 0) {
        const unsigned int stored = faces->GetBackFaceMaterial(unsigned(index), false);
        if (stored != kNoMaterial) back = stored;
      }
    }
    match = front == m_material.GetFront() && back == m_material.GetBack();
  } else {
    // Single mode compares the face's id directly, without looking at its flags or back material.
    match = face->GetMaterialID() == m_material.GetFront();
  }
  return match == m_accept;
}

C3DSceneNode* C3DConcatenateFilter::OnConcatenateBegin() {
  // The object gets both lists at once, so faces and points can be added without first checking
  // for a missing list.
  auto* object = new C3DObject;
  object->SetFaceList(new C3DFaceList, true);
  object->SetPointList(new C3DPointList, true);
  return new C3DSceneNode(object);
}
