// Front and back materials of a 3D face list: the front material is the
// material id of a face's property record, the back material its value in
// the 'BKMT' chunk (0xFFFFFFFF: none, the back is the front).
// CFBMaterialHashMap summarises the (front, back) pairs of a list with their
// face counts; the per-material counts, the material replacement and the
// front/back comparisons are built on it.
#pragma once

#include <cstdint>

#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"

// A (front, back) material pair in one 64-bit key: front in the low 32 bits,
// back in the high 32 bits.
struct FBMaterialID {
  uint64_t id = 0;

  FBMaterialID() = default;
  FBMaterialID(unsigned int front, unsigned int back) : id(uint64_t(back) << 32 | front) {}
  unsigned int GetFront() const { return static_cast<uint32_t>(id); }
  unsigned int GetBack() const { return static_cast<uint32_t>(id >> 32); }
  bool operator==(const FBMaterialID& other) const { return id == other.id; }
};

// Pairs hash as 16 × (front + back) in 32-bit arithmetic.
template <>
struct CHashMethods<FBMaterialID> {
  static unsigned int HashKey(const FBMaterialID& key) { return 16u * (key.GetFront() + key.GetBack()); }
  static bool CompareKeys(const FBMaterialID& a, const FBMaterialID& b) { return a == b; }
};

// A material id to a face count.
using CMaterialCountMap = CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>>;

// No material, in property records, 'BKMT' values and pairs.
inline constexpr unsigned int kNoMaterial = 0xFFFFFFFFu;
// The data chunk of the back materials, one id per face.
inline constexpr unsigned int kBackMaterialChunk = FCC("BKMT");

// (front, back) pair to the number of faces counted for it.
class CFBMaterialHashMap : public CHashMap<FBMaterialID, FBMaterialID, unsigned int, CHashMethods<FBMaterialID>> {
 public:
  // Empty, 23 slots, back side possibly used.
  CFBMaterialHashMap() = default;

  // Adds count to the value of key, inserting it when missing.
  void AddCount(const FBMaterialID& key, unsigned int count);

  // Adds each pair's count to its front material in counts (emptied first
  // with reset); dropNone removes 0xFFFFFFFF at the end. The number of keys
  // of counts.
  unsigned int GetFrontHash(CMaterialCountMap& counts, bool reset, bool dropNone) const;
  // The same with the back materials; 0 without adding anything once the
  // back side is known unused (no back material found by an earlier call).
  unsigned int GetBackHash(CMaterialCountMap& counts, bool reset, bool dropNone) const;
  // Front then back counts; a pair with the same front and back counts
  // twice under it.
  unsigned int GetFrontBackHash(CMaterialCountMap& counts, bool reset, bool dropNone) const;

  // Rewrites every key whose front (back) is from to have to there, summing
  // counts of keys that meet; the number of keys rewritten.
  unsigned int ReplaceFrontMaterial(unsigned int from, unsigned int to);
  unsigned int ReplaceBackMaterial(unsigned int from, unsigned int to);

  bool IsBackSideUsed() const { return m_backSide != 0; }

 private:
  static void AddTo(CMaterialCountMap& counts, unsigned int key, unsigned int count);
  // Adds every pair's count to its front (or back) material in counts.
  void AddSide(CMaterialCountMap& counts, bool back) const;
  unsigned int ReplaceMaterial(unsigned int from, unsigned int to, bool back);

  // Cleared by GetBackHash when it finds no back material.
  mutable int32_t m_backSide = 1;
};
