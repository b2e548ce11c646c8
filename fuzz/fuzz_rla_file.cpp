// Reads arbitrary bytes as an RLA or RPF picture: header and channel list,
// a check of every row, then the decoding into colour, alpha and channel
// planes of the header's size. A malformed picture is refused, never read
// or written out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmapqorl/io2d/rla_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RlaHeader header;
  if (!RlaReadHeader(data, size, header)) return 0;
  const size_t pixels = size_t(header.width) * size_t(header.height);
  if (pixels > (1u << 20)) return 0;  // legal, too slow for the fuzzer
  if (!RlaDecodeRows(data, size, header, RlaPlanes())) return 0;
  std::vector<uint8_t> colour(pixels * 3), alpha(pixels);
  std::vector<std::vector<uint8_t>> channels(kRlaChannelCount);
  RlaPlanes planes;
  planes.colour = colour.data(), planes.alpha = alpha.data();
  for (int i = 0; i < kRlaChannelCount; ++i) {
    if (!((header.channels >> i) & 1)) continue;
    channels[size_t(i)].resize(pixels * size_t(kRlaChannels[i].bytes));
    planes.channels[i] = channels[size_t(i)].data();
  }
  RlaDecodeRows(data, size, header, planes);
  return 0;
}
