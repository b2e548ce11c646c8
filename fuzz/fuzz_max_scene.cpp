// Reads arbitrary bytes as a scene script of the 3ds Max test host and
// converts whatever scene it builds with every option on, as the utility
// does: a mesh whose corners, map faces or normal ids run out of range, a
// value that is no number or a texture-map loop must never crash either
// side.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "3dqorl/scene/scene.h"
#include "appplugins/max/max_helper.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/scene_script.h"
#include "qorltools/runtime/element_array.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Interface& core = *GetCOREInterface();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!maxhost::ReadSceneScript(core, text).ok) return 0;
  for (unsigned int options : {maxplugin::CMax3DHelper::kOptionsAll, maxplugin::CMax3DHelper::kOptionsPanel}) {
    maxplugin::CMax3DHelper helper(options, nullptr);
    helper.ConvertMaxScene(nullptr);
    int points = 0, faces = 0;
    helper.CountNodePointsFaces(core.GetRootNode(), points, faces, true);
    if (C3DScene* scene = helper.TakeConvertedScene(true)) DeleteMe(scene);
  }
  core.Reset();
  return 0;
}
