// Stream helpers shared by the tests of element, offset and bit arrays and
// trees: bytes stored through an archive, bytes loaded through one, and the
// cause of an archive error.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"
#include "tests/support/exception_support.h"

namespace elements_test {

using Bytes = std::vector<unsigned char>;

// Everything the block stores into a fresh archive over a memory file.
inline Bytes Store(const std::function<void(CXArchive&)>& block) {
  CXMemFile file;
  {
    CXArchive ar(&file, CXArchive::store);
    block(ar);
    ar.Close();
  }
  const unsigned char* p = file.GetBuffer();
  return p != nullptr ? Bytes(p, p + file.GetLength()) : Bytes();
}

// Loads bytes through an archive over a memory file that reads them in place.
inline void Load(const Bytes& bytes, const std::function<void(CXArchive&)>& block) {
  CXMemFile file(bytes.data(), bytes.size(), false);
  CXArchive ar(&file, CXArchive::load);
  block(ar);
}

// The cause of the archive exception the block throws; -1 when it throws
// none. Releases the exception.
inline int CauseOf(const std::function<void()>& block) { return ThrownCause<CXArchiveException>(block); }

// A stream that loading must refuse, with the cause it must raise.
struct StreamCase {
  const char* what;
  Bytes bytes;
  int cause;
};

// Loads each case's bytes into a fresh object (loadFresh makes and loads it)
// and checks the cause raised.
inline void ExpectLoadCauses(const std::vector<StreamCase>& cases,
                             const std::function<void(const Bytes&)>& loadFresh) {
  for (const StreamCase& c : cases) EXPECT_EQ(CauseOf([&] { loadFresh(c.bytes); }), c.cause) << c.what;
}

// Byte builders for hand-written fixtures (little-endian).
inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put32s(Bytes& b, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values) Put32(b, v);
}
// A class written the first time: 0xFFFF, u16 schema, u16 name length, name.
inline void PutNewClass(Bytes& b, uint16_t schema, const char* name) {
  Put16(b, 0xFFFF);
  Put16(b, schema);
  Put16(b, uint16_t(std::strlen(name)));
  b.insert(b.end(), name, name + std::strlen(name));
}

}  // namespace elements_test
