// Reads arbitrary bytes as a native scene file, as a batch with
// multiresolution output does: the scene's polygon objects become reducible
// ones, are reduced with tracking to the ratio the first byte names, with
// the settings the second byte picks, and the result, standing at that
// ratio, is encoded level by level and written by MRSaveScene, then read
// back. A malformed file is
// refused; whatever is read reduces, and what cannot be encoded is refused,
// never read out of bounds nor thrown out of the save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "fuzz/fuzz_support.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/optimize_mode.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "tessarincore/multiresolution/mr_scene_io.h"

namespace {

// The default reduction, then with texture coordinates or material
// boundaries kept and protected, and with a symmetry plane.
constexpr OPTIMIZE_MODE_WORD kModes[] = {kDefaultOptimizeMode,
                                         kDefaultOptimizeMode | OPTIMIZE_UV_KEEP | OPTIMIZE_UV_PROTECT,
                                         kDefaultOptimizeMode | OPTIMIZE_MATERIAL_KEEP | OPTIMIZE_MATERIAL_PROTECT,
                                         kDefaultOptimizeMode | OPTIMIZE_SYMMETRY_XY};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", fuzz::ProcessFolder("fuzz_mr_save").c_str(), 1);
  // One object at a time: the fuzzer runs many targets side by side.
  OMPSetMaxThreadCount(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const double ratio = data[0] / 255.0;
  const OPTIMIZE_MODE_WORD mode = kModes[data[1] % (sizeof kModes / sizeof kModes[0])];
  const unsigned long long import = (data[1] & 0x80u) ? 0 : IMPORT_TRIANGULATE;
  const std::filesystem::path in = fuzz::WriteInput("fuzz_mr_save", "in.3dif", data + 2, size - 2);
  const std::filesystem::path out = in.parent_path() / "out.mr";
  C3DScene* scene = nullptr;
  {
    C3DIo io(CFileNameSpec(in.wstring().c_str(), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    CSceneImportOptions options(import);
    scene = io.Read(&options);
  }
  if (scene != nullptr) {
    C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
    TessorConvertScene(*scene, creator);
    {
      CSceneOptimizer optimizer(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
      optimizer.SetScene(*scene, false);
      optimizer.LockInitialization();
      optimizer.SetOptimizeMode(mode, true);
      optimizer.UnlockInitialization();
      bool cancelled = false;
      optimizer.Optimize(ratio, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
      if (C3DScene* result = optimizer.GetScene(CSceneOptimizer::SCENE_RESULT)) {
        // The objects stand at the level reduced to, as a session leaves
        // them; the file still holds every level.
        C3DNodePos pos = result->GetFirstNode(7, 1, nullptr, nullptr);
        C3DBaseObject* object = nullptr;
        while (result->GetNextNode(object, pos) != nullptr)
          if (auto* mr = dynamic_cast<CMultiresolutionObject1*>(object))
            mr->SetObjectRatio(ratio, 0, MRRATIO_RATIO | MRRATIO_FACES);
        if (MRSaveScene(*result, out.wstring().c_str())) {
          if (C3DScene* again = MRReadScene(out.wstring().c_str())) DeleteMe(again);
        }
      }
      optimizer.Clean();
    }
    DeleteMe(scene);
  }
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return 0;
}
