// Reads arbitrary bytes as a 'ZFIL' depth file: the header, a check of
// every row, then the decoding into a channel of the header's size, and
// writes the channel back. A malformed file is refused, never read or
// written out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmapqorl/io2d/depth_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  uint32_t header[4];
  std::memcpy(header, data, 16);
  // Files that decode to more than 4 million depths are legal, but too slow
  // for the fuzzer.
  if (uint64_t(header[2]) * header[3] > (4u << 20)) return 0;
  // Sides beyond the signed range are refused by the reader as well.
  if (header[2] > 0x7FFFFFFF || header[3] > 0x7FFFFFFF) return 0;
  if (!ZfilDecodeRows(data + 16, size - 16, header[2], header[3], nullptr)) return 0;
  std::vector<float> values(size_t(header[2]) * header[3]);
  ZfilDecodeRows(data + 16, size - 16, header[2], header[3], values.data());
  zBitmap* z = new zBitmap(int(header[2]), int(header[3]));
  if (!values.empty()) std::memcpy(z->GetPixels(), values.data(), values.size() * 4);
  const std::vector<uint8_t> again = ZfilEncode(*z);
  ZfilDecodeRows(again.data() + 16, again.size() - 16, header[2], header[3], values.data());
  z->DeleteBitmap();
  return 0;
}
