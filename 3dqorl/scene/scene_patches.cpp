// The scene's patch level: kept in the scene's bag and given to every patch.
#include <algorithm>
#include <climits>

#include "3dqorl/objects/patch.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"

void C3DScene::SetPatchLevel(unsigned int level) {
  m_customData.SetUInt(kPatchLevelKey, level);
  C3DNodeArray nodes;
  GetNodesByType(nullptr, OBJECT_KIND_PATCH, nodes, true, true);
  const int patchLevel = int(std::min<unsigned int>(level, INT_MAX));
  for (int i = 0; i < nodes.GetSize(); ++i) {
    C3DBaseObject* object = nodes[i]->GetBaseObject();
    if (C3DPatch* patch = object != nullptr ? static_cast<C3DPatch*>(*object) : nullptr) patch->SetLevel(patchLevel);
  }
}
