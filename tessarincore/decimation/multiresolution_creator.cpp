/*
 * Hands out the object already paired with a source in m_map, with a reference added for the
 * caller, and leaves sources without a pairing to the base creator.
 */
#include "tessarincore/decimation/multiresolution_creator.h"

#include "3dqorl/objects/base_object.h"

CMultiresolutionCreator::~CMultiresolutionCreator() {}

C3DBaseObject* CMultiresolutionCreator::GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry) {
  C3DBaseObject* mapped = nullptr;
  if (m_map != nullptr && object != nullptr && m_map->Find(const_cast<C3DBaseObject*>(object), mapped) &&
      mapped != nullptr) {
    copyGeometry = false;
    mapped->AddRef();
    return mapped;
  }
  return C3DObjectCreator::GetNewObjectFrom(object, copyGeometry);
}
