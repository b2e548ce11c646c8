// CMultiresolutionCreator: the object creator of the multiresolution scene.
// A scene copy through it puts, in place of every reducible object that the
// map names, that object's multiresolution object as it is (not copied);
// every other object is copied as the default creator does.
#pragma once

#include "3dqorl/objects/object_creator.h"
#include "qorltools/runtime/hash_map.h"

class C3DBaseObject;

class CMultiresolutionCreator : public C3DObjectCreator {
 public:
  using ObjectMap = CHashMap<C3DBaseObject*, C3DBaseObject*, C3DBaseObject*>;

  // The map stays the caller's and must outlive the creator's use.
  CMultiresolutionCreator(C3DScene* scene, const ObjectMap* map) : C3DObjectCreator(scene), m_map(map) {}
  ~CMultiresolutionCreator() override;

  // The mapped object with one more reference for the node that takes it,
  // copyGeometry false; otherwise the default.
  C3DBaseObject* GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry) override;

 private:
  const ObjectMap* m_map;
};
