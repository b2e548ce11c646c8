// Helpers of the geometry tests: byte fixtures, archives over memory files
// with a scene context record, and the cause of a refused stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/geometry/matrix.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"
#include "tests/support/exception_support.h"

namespace geomtest {

using Bytes = std::vector<unsigned char>;

// The context record the scene serialisation attaches: its version first.
// The scene serialisation's context record: the version, then the scene
// and its bag (none here).
struct SceneContext {
  uint32_t version;
  void* scene = nullptr;
  void* bag = nullptr;
};

inline void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
inline void PutF32(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, v);
}
// A four-character code from text, first character most significant.
inline uint32_t Code(const char* s) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}
// A four-character code as the archive writes it (little-endian value).
inline void PutFcc(Bytes& b, const char* s) { PutU32(b, Code(s)); }
// A first class reference: the new-class tag, schema, name length, name.
inline void PutNewClass(Bytes& b, const std::string& name, uint16_t schema = 1) {
  PutU16(b, 0xFFFF);
  PutU16(b, schema);
  PutU16(b, uint16_t(name.size()));
  b.insert(b.end(), name.begin(), name.end());
}
// A later reference to the class stored at index.
inline void PutClassRef(Bytes& b, uint16_t index) { PutU16(b, uint16_t(0x8000 | index)); }

// The identity with a translation column.
inline C4x4TMatrix<float> Translation(float x, float y, float z) {
  C4x4TMatrix<float> m;
  m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
  return m;
}

// What block stores, with a context record of the given version (0: none).
inline Bytes Store(const std::function<void(CXArchive&)>& block, uint32_t version = 3) {
  CXMemFile file;
  SceneContext ctx{version};
  {
    CXArchive ar(&file, CXArchive::store);
    if (version) ar.SetData(&ctx);
    block(ar);
    ar.Close();
  }
  const unsigned char* p = file.GetBuffer();
  return p ? Bytes(p, p + file.GetLength()) : Bytes();
}

inline void Load(const Bytes& bytes, const std::function<void(CXArchive&)>& block, uint32_t version = 3) {
  CXMemFile file(bytes.data(), bytes.size(), false);
  SceneContext ctx{version};
  CXArchive ar(&file, CXArchive::load);
  if (version) ar.SetData(&ctx);
  block(ar);
}

// The archive cause of the exception the block throws (-1: none, -2: another
// exception). Releases the exception.
inline int CauseOf(const std::function<void()>& block) { return ThrownCause<CXArchiveException>(block); }

}  // namespace geomtest
