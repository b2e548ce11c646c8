// Helpers of the scene tests: named nodes added to a scene.
#pragma once

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"

namespace scenetest {

// A node named `name` showing `object`, added under `parent` (the root when null).
inline C3DSceneNode* AddNode(C3DScene& scene, C3DSceneNode* parent, C3DBaseObject* object, const wchar_t* name) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(parent, node, true);
  return node;
}

inline C3DSceneNode* AddNode(C3DScene& scene, C3DBaseObject* object, const wchar_t* name) {
  return AddNode(scene, nullptr, object, name);
}

}  // namespace scenetest
