// The scene layer's answers to what objects ask of scenes and nodes.
#include "3dqorl/objects/scene_links.h"

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/object_hooks.h"

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/scene/smooth_preferences.h"

CGuidMgr& GetSceneGuidMgr(C3DScene& scene) { return scene.GetGuidMgr(); }

// Objects outside any scene fall back on the 3D preferences, so a null scene is a valid argument.
float GetSceneSmoothAngle(const C3DScene* scene) {
  return scene != nullptr ? scene->GetSmoothAngle() : Get3DPreferencesSmoothAngle();
}

unsigned int GetSceneSmoothMode(const C3DScene* scene) {
  return scene != nullptr ? scene->GetSmoothMode() : Get3DPreferencesSmoothMode();
}

C3DBaseObject* GetSceneNodeObject(const C3DSceneNode& node) { return node.GetBaseObject(0); }

// Built without the world cache, so the root's own transform is left out and the node's cached
// world matrix is not replaced.
C4x4TMatrix<float> GetSceneNodeTM(C3DSceneNode& node, int time) {
  C4x4TMatrix<float> matrix;
  node.GetNodeTM(time, matrix, false);
  return matrix;
}

// An identifier that names no material in the scene is ignored.
void RenameSceneMaterialChannels(C3DScene& scene, unsigned int materialId,
                                 const std::map<std::pair<unsigned int, unsigned int>, unsigned int>& ids) {
  if (C3DMaterial* material = scene.GetMaterialByID(materialId)) material->ChangeChannelID(ids);
}

namespace {

// The geometry containers read the scene's materials.
int MaterialChannel(const CGeomInfo& info, unsigned int material, int type, bool front) {
  // Gives -1 for a geometry without scene, an unknown material or a material without a channel of
  // this type; the unsigned "none" value is turned into the same -1.
  C3DScene* scene = info.GetScene();
  const C3DMaterial* m = scene ? scene->GetMaterialByID(material) : nullptr;
  if (!m) return -1;
  const unsigned int id = m->GetUVWChannelID(&info, static_cast<C3DMaterial::MapType>(type), front);
  return id == kNoMaterialID ? -1 : int(id);
}

// The constant exists for its initialiser, which installs the hook during static initialisation,
// so no other code has to call it.
const bool g_geometryHooksInstalled = [] {
  CGeometrySceneHooks hooks;
  hooks.materialChannel = &MaterialChannel;
  SetGeometrySceneHooks(hooks);
  return true;
}();

}  // namespace
