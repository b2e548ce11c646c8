// The mix of the geometry checksums: each valid element's index is added to
// the running 32-bit value, which is then mixed with Thomas Wang's 32-bit
// integer hash before the element's bits are added.
#pragma once

#include <bit>
#include <cstdint>

inline uint32_t WangHash32(uint32_t k) {
  k += ~(k << 15);
  k ^= k >> 10;
  k += k << 3;
  k ^= k >> 6;
  k += ~(k << 11);
  k ^= k >> 16;
  return k;
}

// The bit pattern of a coordinate; both zeros give 0, so that -0 counts as
// +0.
inline uint32_t CoordinateBits(float v) { return v == 0.0f ? 0u : std::bit_cast<uint32_t>(v); }
