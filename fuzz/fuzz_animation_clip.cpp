// Animation clips of any bytes: read or refused, never read past their end,
// and a clip read has frames of its own size.
#include <cstdint>
#include <cstdlib>

#include "platform/win32/animation_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnimationClip clip;
  if (!ReadAnimationClip(data, size, &clip)) return 0;
  for (const auto& frame : clip.frames)
    if (frame.size() != size_t(clip.width) * size_t(clip.height)) std::abort();
  return 0;
}
