// What objects and geometry bundles ask of the scene they belong to and of
// the nodes that show them. The object layer sits below the scene layer and
// sees scenes and nodes only as declared names; the scene layer defines
// these answers.
#pragma once

#include <map>
#include <utility>

#include "3dqorl/geometry/matrix.h"

class C3DScene;
class C3DSceneNode;
class C3DBaseObject;
class CGuidMgr;

// The scene's persistent-identifier manager.
CGuidMgr& GetSceneGuidMgr(C3DScene& scene);
// The scene's smoothing angle (radians) and smoothing mode; without a scene
// the ones a new scene starts with.
float GetSceneSmoothAngle(const C3DScene* scene);
unsigned int GetSceneSmoothMode(const C3DScene* scene);
// The object the node shows, or null.
C3DBaseObject* GetSceneNodeObject(const C3DSceneNode& node);
// The node's world transform at time.
C4x4TMatrix<float> GetSceneNodeTM(C3DSceneNode& node, int time);
// Renames the channel ids the scene's material of that id uses, old
// (id, type) to new; nothing for an unknown material.
void RenameSceneMaterialChannels(C3DScene& scene, unsigned int materialId,
                                 const std::map<std::pair<unsigned int, unsigned int>, unsigned int>& ids);
