// Helpers of the key and keyframe-list tests: the pieces of hand-written key
// records, and matrix comparisons.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/scene/keyframe.h"
#include "geometry_test_support.h"

namespace keytest {

using geomtest::Bytes;

inline void PutU64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutF64(Bytes& b, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  PutU64(b, v);
}
// The record of an empty property bag: its magic and a size of 0.
inline void PutEmptyBag(Bytes& b) {
  geomtest::PutFcc(b, "CUS5");
  geomtest::PutU32(b, 0);
}
// The base record of a key without curve or custom data; the version word
// only when the stream carries one.
inline void PutKeyBase(Bytes& b, uint64_t classID, bool version = true) {
  if (version) geomtest::PutU32(b, 1);
  PutU64(b, classID);
  PutEmptyBag(b);
  geomtest::PutU32(b, 0);
}
// A vector record: flags word, x, y, z.
inline void PutVector(Bytes& b, float x, float y, float z, uint32_t flags = 0) {
  geomtest::PutU32(b, flags);
  geomtest::PutF32(b, x);
  geomtest::PutF32(b, y);
  geomtest::PutF32(b, z);
}

inline double MaxDifference(const C4x4TMatrix<float>& a, const C4x4TMatrix<float>& b) {
  double d = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d = std::fmax(d, std::fabs(double(a.m[r][c]) - b.m[r][c]));
  return d;
}

inline C4x4TMatrix<float> Rotation(double angle, double x, double y, double z) {
  C4x4TMatrix<float> m;
  m.SetRotation(angle, x, y, z);
  return m;
}

inline C4x4TMatrix<float> Diagonal(float x, float y, float z) {
  C4x4TMatrix<float> m;
  m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
  return m;
}

inline C4x4TMatrix<float> MatrixOf(const C3DKeyframe* key) {
  C4x4TMatrix<float> m;
  static_cast<const C3DMatrixKey*>(key)->ToMatrix(m);
  return m;
}

}  // namespace keytest
