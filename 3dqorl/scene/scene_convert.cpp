// Conversion of a scene's objects through an object creator.
#include <vector>

#include "3dqorl/objects/base_object.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"

namespace {
// Copy flag: another reference to the same object.
constexpr int kCopyShares = 16;
}  // namespace

// Returns the number of nodes changed, not of objects: one object shared by three nodes counts 3.
int C3DScene::ConvertToType(C3DSceneNode* from, C3DObjectCreator* creator) {
  if (creator == nullptr) return 0;
  int count = 0;
  C3DNodePos pos = GetFirstNode(~0u, iterOnce | iterSubtree, from, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    C3DBaseObject* old = node->GetBaseObject();
    if (old == nullptr || !creator->CanProcess(node, old)) continue;
    C3DBaseObject* converted = creator->ConvertToType(node, old);
    // Null or the same object back from the creator leaves the node as it is.
    if (converted == nullptr || converted == old) continue;

    std::vector<C3DSceneNode*> targets;
    const unsigned long long id = old->GetObjectID();
    if (node->IsObjectIntanciated(false) && id != ~0ull) {
      C3DNodePos all = GetFirstNode(~0u, iterSubtree, from, nullptr);
      // Collects the nodes before any is changed, while they still carry the old id. The walk
      // stays below from.
      while (C3DSceneNode* other = GetNextNode(all))
        if (other->GetBaseObject() != nullptr && other->GetBaseObject()->GetObjectID() == id) targets.push_back(other);
    } else {
      targets.push_back(node);
    }
    for (size_t i = 0; i < targets.size(); ++i) {
      // The first node takes the converted object itself, the others get references to it, so
      // sharing survives the conversion.
      if (i == 0) {
        old->SetScene(nullptr);
        targets[i]->SetObject(converted, true);
      } else {
        targets[i]->SetObject(converted->Copy(kCopyShares, creator), true);
      }
      ++count;
    }
    // Keeps the outer walk from meeting the new object at a later node and converting it again.
    pos.AddObjectID(converted->GetObjectID());
  }
  return count;
}
