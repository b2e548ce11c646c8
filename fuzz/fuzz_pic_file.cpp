// Reads arbitrary bytes as a PIC picture: header, packets, a check of every
// row, then the decoding into colour and alpha buffers of the header's
// size. A malformed picture is refused, never read or written out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmapqorl/io2d/depth_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PicHeader header;
  if (!PicReadHeader(data, size, header)) return 0;
  if (!PicDecodeRows(data, size, header, nullptr, nullptr)) return 0;
  const size_t pixels = size_t(header.width) * header.height;
  if (pixels > (4u << 20)) return 0;  // legal, too slow for the fuzzer
  std::vector<uint8_t> colour(pixels * 3), alpha(header.hasAlpha ? pixels : 0);
  PicDecodeRows(data, size, header, colour.data(), header.hasAlpha ? alpha.data() : nullptr);
  return 0;
}
