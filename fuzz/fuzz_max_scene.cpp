// Reads arbitrary bytes as a scene script of the 3ds Max test host and
// converts whatever scene it builds with every option on, as the utility
// does, then writes the result back into the host in place and as new
// nodes, and passes every mesh through the modifier's conversion: a mesh
// whose corners, map faces or normal ids run out of range, a value that is
// no number or a texture-map loop must never crash either side. A scene the
// script builds is saved as a script, which reads back as the same scene:
// saved again, it gives the same text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/max/max_helper.h"
#include "appplugins/max/max_modifier_mesh.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/scene_script.h"
#include "qorltools/runtime/element_array.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Interface& core = *GetCOREInterface();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!maxhost::ReadSceneScript(core, text).ok) return 0;
  std::string saved, error;
  if (maxhost::WriteSceneScript(core, saved, error)) {
    if (!maxhost::ReadSceneScript(core, saved).ok) __builtin_trap();
    std::string again;
    if (!maxhost::WriteSceneScript(core, again, error) || again != saved) __builtin_trap();
  }
  for (unsigned int options : {maxplugin::CMax3DHelper::kOptionsAll, maxplugin::CMax3DHelper::kOptionsPanel}) {
    maxplugin::CMax3DHelper helper(options, nullptr);
    helper.ConvertMaxScene(nullptr);
    int points = 0, faces = 0;
    helper.CountNodePointsFaces(core.GetRootNode(), points, faces, true);
    if (C3DScene* scene = helper.TakeConvertedScene(true)) {
      for (bool update : {true, false}) {
        maxplugin::CMax3DHelper back(maxplugin::CMax3DHelper::kOptionsAll, nullptr);
        back.ConvertSceneToMax(scene, update);
      }
      DeleteMe(scene);
    }
  }
  std::vector<TriObject*> meshes;
  std::function<void(INode*)> walk = [&](INode* node) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
      if (auto* tri = dynamic_cast<TriObject*>(node->GetChildNode(i)->GetObjectRef())) meshes.push_back(tri);
      walk(node->GetChildNode(i));
    }
  };
  walk(core.GetRootNode());
  for (TriObject* tri : meshes)
    if (C3DSceneNode* node = maxplugin::ConvertMeshToNode(L"fuzz", tri, ~0ull)) {
      Mesh out;
      maxplugin::WriteResultToMesh(&out, node->GetGeomObject(), ~0ull);
      node->Delete();
    }
  core.Reset();
  return 0;
}
