// Reads arbitrary bytes as a Maya ASCII scene and converts whatever it holds
// into a scene, as the bridge's read does: the conversion must never crash,
// whatever the mesh data, sets and connections say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "appplugins/maya/maya_converter.h"
#include "platform/mayaapi/maya_api.h"
#include "qorltools/runtime/element_array.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MDependencyGraph& graph = MDependencyGraph::current();
  MFileIO::newFile(true);
  if (!mayaascii::read(graph, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  {
    CMayaConverter converter(CMayaConverter::kDefaultOptions);
    converter.ReadDag();
    MFileIO::newFile(true);
    if (C3DScene* scene = converter.TakeScene()) {
      CSceneImportOptions options(0);
      options.SetCoordinateSwap(36);
      scene->CheckoutImport(options);
      DeleteMe(scene);
    }
  }
  MGlobal::takeErrors();
  return 0;
}
