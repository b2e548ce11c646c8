// Wavefront OBJ text read into a scene and written back: a malformed file
// is refused with a line number, never read out of bounds; what was read
// writes and reads again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "3dqorl/scene/scene.h"
#include "plugins/objio/obj_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  C3DScene scene;
  objio::ReadError error;
  if (!objio::ReadObj(in, L"fuzz", scene, error)) return 0;
  std::ostringstream out;
  objio::WriteObj(out, scene);
  std::istringstream again(out.str());
  C3DScene second;
  if (!objio::ReadObj(again, L"fuzz", second, error)) __builtin_trap();
  return 0;
}
