// Reads arbitrary bytes as a Radiance HDR picture: header and resolution
// line, a check of every scanline, then the decoding into colour of the
// header's size. A malformed picture is refused, never read or written out
// of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmapqorl/io2d/hdr_file.h"
#include "fuzz/fuzz_picture_limit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = fuzz::LowerPictureLimit();
  (void)limited;
  HdrHeader header;
  if (!HdrReadHeader(data, size, header)) return 0;
  // A picture above the readers' limit is refused here.
  if (!HdrDecodeRows(data, size, header, nullptr)) return 0;
  std::vector<rgbPixel> colour(size_t(header.width) * size_t(header.height));
  HdrDecodeRows(data, size, header, colour.data());
  return 0;
}
