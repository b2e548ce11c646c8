// A stream that cannot say how much is left (a pipe, a socket, a stream of
// the exchange): it serves bytes in order and answers no position or length.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "qorltools/runtime/xfile.h"

class CUnknownLengthFile : public CXFile {
 public:
  explicit CUnknownLengthFile(std::vector<unsigned char> bytes) : CXFile(false), m_bytes(std::move(bytes)) {}

  unsigned int Read(void* buffer, unsigned int count) override {
    const size_t n = std::min<size_t>(count, m_bytes.size() - m_next);
    if (n > 0) std::memcpy(buffer, m_bytes.data() + m_next, n);
    m_next += n;
    return static_cast<unsigned int>(n);
  }
  unsigned long long GetPosition() const override { return kBadPosition; }
  unsigned long long GetLength() const override { return kBadPosition; }
  unsigned long long Seek(long long, SeekPosition) override { return kBadPosition; }
  void Close() override {}
  void Abort() override {}

 private:
  std::vector<unsigned char> m_bytes;
  size_t m_next = 0;
};
