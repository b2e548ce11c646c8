// What the geometric object asks of the scene for its concatenation and its
// texture-coordinate channels: the nodes, materials and material maps live
// in the scene layer above. The scene installs the hooks when the library
// loads; without them nothing is concatenated, no material has a diffuse
// map and no channel is generated.
#pragma once

#include "qorltools/runtime/xarray.h"

class C3DConcatenateFilter;
class C3DGeomObject;
class C3DScene;
class C3DSceneNode;
class CMaterialMap;

// Installed by the scene's concatenation.
struct CGeomObjectConcatenationHooks {
  // Rebuilds object from the objects of the nodes (or of the objects), each
  // placed through its node transform; true when it received geometry.
  bool (*concatenateNodes)(C3DGeomObject& object, C3DScene* scene, const CXArray<C3DSceneNode*>& nodes,
                           C3DConcatenateFilter* filter) = nullptr;
  bool (*concatenateObjects)(C3DGeomObject& object, C3DScene* scene, const CXArray<C3DGeomObject*>& objects,
                             C3DConcatenateFilter* filter) = nullptr;
};

// Installed by the scene's texture-coordinate generation.
struct CGeomObjectTextureHooks {
  // The texture-coordinate channel id the diffuse map of the scene's
  // material reads on the front side; kNoChannelID without material or map.
  unsigned int (*diffuseChannel)(C3DScene& scene, unsigned int materialId) = nullptr;
  // The diffuse map of the scene's material when its coordinates are
  // generated, or null.
  CMaterialMap* (*generatedDiffuseMap)(C3DScene& scene, unsigned int materialId) = nullptr;
  // Projects the object's points through map into the texture-coordinate
  // channel of the side's id (made when missing); the id, or kNoChannelID.
  unsigned int (*projectMap)(C3DGeomObject& object, CMaterialMap& map, unsigned int materialId, bool front) = nullptr;
};

void SetGeomObjectConcatenationHooks(const CGeomObjectConcatenationHooks& hooks);
void SetGeomObjectTextureHooks(const CGeomObjectTextureHooks& hooks);
const CGeomObjectConcatenationHooks& GetGeomObjectConcatenationHooks();
const CGeomObjectTextureHooks& GetGeomObjectTextureHooks();
