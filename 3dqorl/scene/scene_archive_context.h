// The context record a scene serialisation attaches to its archive
// (CXArchive::SetData) while a scene or a node list is written or read:
// the scene archive version first (as the geometry containers read it),
// then the scene and its property bag.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/archive_schema.h"

class C3DScene;
class CCustomData;

struct C3DArchiveContext {
  uint32_t version = kSceneArchiveVersion;
  C3DScene* scene = nullptr;
  CCustomData* bag = nullptr;
};

// The scene of the archive's context record, or null without one.
inline C3DScene* GetArchiveScene(const CXArchive& ar) {
  const void* context = ar.GetData();
  return context != nullptr ? static_cast<const C3DArchiveContext*>(context)->scene : nullptr;
}
