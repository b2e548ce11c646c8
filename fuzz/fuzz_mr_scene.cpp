// Reads arbitrary bytes as a multiresolution file turned into a scene: the
// reader's walk, every object replayed to the level it opens at, and the
// polygon objects, channels, nodes and materials made from them. A
// malformed file may be refused, never read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "3dqorl/scene/scene.h"
#include "fuzz/fuzz_support.h"
#include "tessarincore/multiresolution/mr_scene_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput("fuzz_mr_scene", "in.mr", data, size);
  if (C3DScene* scene = MRReadScene(file.wstring().c_str())) DeleteMe(scene);
  return 0;
}
