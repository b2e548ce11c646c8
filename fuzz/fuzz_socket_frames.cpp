// Reads arbitrary bytes as a stream of socket messages, handed to the frame
// reader in pieces whose sizes the first byte chooses, and walks the blocks
// of every message it completes. A hostile header or block list may be
// refused, never read or allocated beyond its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qorltools/services/xsocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 32;
  ++data;
  --size;
  // A bound small enough for the fuzzer, large enough for the seeds.
  CXSocketFrameReader reader(1u << 20);
  size_t pos = 0;
  while (pos < size) {
    const size_t n = size - pos < piece ? size - pos : piece;
    CXSocketFrameReader::Result result;
    const size_t used = reader.Feed(data + pos, n, result);
    pos += used;
    if (result == CXSocketFrameReader::refused) break;
    if (result != CXSocketFrameReader::complete) continue;

    const XSocketHeader& header = reader.GetHeader();
    const auto* payload = static_cast<const unsigned char*>(reader.GetPayload());
    const CXSocket::DataBlocks& blocks = reader.GetBlocks();
    if (static_cast<uint32_t>(blocks.GetSize()) != header.blockCount) abort();
    unsigned sum = 0;
    for (int i = 0; i < blocks.GetSize(); ++i) {
      const auto* b = static_cast<const unsigned char*>(blocks[i].data);
      if (b < payload || b + blocks[i].length > payload + header.payloadLength) abort();
      for (unsigned long long k = 0; k < blocks[i].length; ++k) sum += b[k];
    }
    CXSocket::DataBlocks again;
    if (!CXSocketFrameReader::ParseBlocks(header, payload, again) || again.GetSize() != blocks.GetSize()) abort();
    (void)sum;
    reader.Reset();
  }
  return 0;
}
