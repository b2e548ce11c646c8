// The hashes of the hashed and stored forms, one of each: 32-bit FNV-1a
// taken from the last unit to the first, and Thomas Wang's integer mixes in
// the three variants that stored checksums and hash keys depend on. Every
// value here is part of a stored or exchanged form: none may change.
#pragma once

#include <cstdint>

// --- FNV-1a, 32 bits, last unit first -------------------------------------
// Text keys of the hash tables (each UTF-16 unit, or each narrow byte taken
// as a signed value), element-array and bag-value checksums (each byte
// signed), the plug-in refusal keys (UTF-16 units).
inline constexpr uint32_t kFnv1aOffsetBasis = 2166136261u;
inline constexpr uint32_t kFnv1aPrime = 16777619u;

// One unit entered into the running hash.
inline constexpr uint32_t xFnv1aStep(uint32_t hash, uint32_t unit) { return (hash ^ unit) * kFnv1aPrime; }

// The units of [first, last) from the last to the first, each widened to 32
// bits by the unit type's own conversion (signed bytes sign-extend).
template <class Unit>
uint32_t xFnv1aReverse(const Unit* first, const Unit* last, uint32_t hash = kFnv1aOffsetBasis) {
  while (last != first) hash = xFnv1aStep(hash, static_cast<uint32_t>(static_cast<int64_t>(*--last)));
  return hash;
}

// --- Wang mixes --------------------------------------------------------------

// 64 bits to 32: hash keys of 64-bit integers and pointers, and the corner
// keys of the face-list checksum.
inline constexpr uint32_t xWangMix64To32(uint64_t k) {
  k = ~k + (k << 18);
  k ^= k >> 31;
  k *= 21;
  k ^= k >> 11;
  k += k << 6;
  k ^= k >> 22;
  return static_cast<uint32_t>(k);
}

// 32 bits: the running mix of the point, vector and face checksums and the
// corner hash of repeated faces.
inline constexpr uint32_t xWangMix32(uint32_t k) {
  k += ~(k << 15);
  k ^= k >> 10;
  k += k << 3;
  k ^= k >> 6;
  k += ~(k << 11);
  k ^= k >> 16;
  return k;
}

// The 64-bit steps in 32-bit arithmetic: the default id base of a class
// that was given none.
inline constexpr uint32_t xWangMix32ClassBase(uint32_t c) {
  c = ~c + (c << 21);
  c ^= c >> 24;
  c *= 265;
  c ^= c >> 14;
  c *= 21;
  c ^= c >> 28;
  c += c << 31;
  return c;
}
