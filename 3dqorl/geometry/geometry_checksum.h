// The mix of the geometry checksums: each valid element's index is added to
// the running 32-bit value, which is then mixed with Thomas Wang's 32-bit
// integer hash before the element's bits are added.
#pragma once

#include <bit>
#include <cstdint>

#include "qorltools/runtime/hash_mix.h"

inline uint32_t WangHash32(uint32_t k) { return xWangMix32(k); }

// The bit pattern of a coordinate; both zeros give 0, so that -0 counts as
// +0.
inline uint32_t CoordinateBits(float v) { return v == 0.0f ? 0u : std::bit_cast<uint32_t>(v); }
