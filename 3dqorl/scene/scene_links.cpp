// The scene layer's answers to what objects ask of scenes and nodes.
#include "3dqorl/objects/scene_links.h"

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/scene/smooth_preferences.h"

CGuidMgr& GetSceneGuidMgr(C3DScene& scene) { return scene.GetGuidMgr(); }

float GetSceneSmoothAngle(const C3DScene* scene) {
  return scene != nullptr ? scene->GetSmoothAngle() : Get3DPreferencesSmoothAngle();
}

unsigned int GetSceneSmoothMode(const C3DScene* scene) {
  return scene != nullptr ? scene->GetSmoothMode() : Get3DPreferencesSmoothMode();
}

C3DBaseObject* GetSceneNodeObject(const C3DSceneNode& node) { return node.GetBaseObject(0); }

C4x4TMatrix<float> GetSceneNodeTM(C3DSceneNode& node, int time) {
  C4x4TMatrix<float> matrix;
  node.GetNodeTM(time, matrix, false);
  return matrix;
}

void RenameSceneMaterialChannels(C3DScene& scene, unsigned int materialId,
                                 const std::map<std::pair<unsigned int, unsigned int>, unsigned int>& ids) {
  if (C3DMaterial* material = scene.GetMaterialByID(materialId)) material->ChangeChannelID(ids);
}
