// Byte fixtures of property-bag records: the chunk buffer of a bag written
// out by hand, one record (identifier, value size, type, value) after the
// other, all little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "qorltools/files/custom_data.h"

namespace bagtest {

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes& b, const void* p, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  b.insert(b.end(), bytes, bytes + n);
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline Bytes U32(uint32_t v) {
  Bytes b;
  Put32(b, v);
  return b;
}
inline Bytes U64(uint64_t v) {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}
inline Bytes F32(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return U32(v);
}
// Doubles, each as its 8 bytes.
inline Bytes Doubles(std::initializer_list<double> values) {
  Bytes b;
  for (double d : values) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    Bytes one = U64(v);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}
// UTF-16LE code units of ASCII text with the terminating zero unit.
inline Bytes Utf16(const char* text) {
  Bytes b;
  for (; *text; ++text) b.push_back(uint8_t(*text)), b.push_back(0);
  b.push_back(0), b.push_back(0);
  return b;
}

inline Bytes Record(uint32_t id, uint32_t type, const Bytes& value) {
  Bytes b;
  Put32(b, id);
  Put32(b, uint32_t(value.size()));
  Put32(b, type);
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The bag's chunk buffer.
inline Bytes BufferOf(const CCustomData& bag) {
  unsigned int size = 0;
  const auto* p = static_cast<const uint8_t*>(bag.GetData(size));
  return p ? Bytes(p, p + size) : Bytes();
}

// A bag over the records.
inline void Load(CCustomData& bag, const Bytes& records) { bag.SetData(records.data(), unsigned(records.size())); }

}  // namespace bagtest
