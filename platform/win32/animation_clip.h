// The clips animation controls play: uncompressed AVI files (one video
// stream of 24- or 32-bit frames), read into pictures and written from
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AnimationClip {
  int width = 0, height = 0;
  unsigned frameMicroseconds = 0;
  // Each frame top row first, 0x00RRGGBB a pixel.
  std::vector<std::vector<uint32_t>> frames;
};

// The clip of an AVI file's bytes; false (the clip empty) for bytes that
// are no such clip: not RIFF AVI, a compressed or indexed stream, sides
// beyond 4096 pixels, more than 4096 frames, or chunks that run past the end.
bool ReadAnimationClip(const void* bytes, size_t size, AnimationClip* clip);
// The AVI file of a clip (frames of 24 bits).
std::string WriteAnimationClip(const AnimationClip& clip);
