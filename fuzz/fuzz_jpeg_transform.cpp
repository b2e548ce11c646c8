// Transforms arbitrary bytes as a JPEG file in place, losslessly, the way
// the rotations and the header tool's automatic rotation do: the first byte
// picks the transform and the markers kept, the rest is the file. A frame
// above the readers' limit (lowered here) or larger than its coded bytes
// can hold is refused before the library keeps its coefficients; a failed
// transform leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bitmapqorl/io2d/jpeg_transform.h"
#include "fuzz/fuzz_picture_limit.h"
#include "fuzz/fuzz_support.h"
#include "qorltools/runtime/xplatform.h"

namespace {

const unsigned int kOperations[] = {JPEG_ROTATE_90,  JPEG_ROTATE_180, JPEG_ROTATE_270, JPEG_FLIP_H,
                                    JPEG_FLIP_V,     JPEG_TRANSPOSE,  JPEG_TRANSVERSE, JPEG_PROGRESSIVE,
                                    JPEG_GREYSCALE, JPEG_TRIM | JPEG_ROTATE_90};
const unsigned int kMarkers[] = {0, JPEG_COPY_NONE, JPEG_COPY_COMMENTS, JPEG_COPY_ALL};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = fuzz::LowerPictureLimit();
  (void)limited;
  if (size < 1) return 0;
  const unsigned int flags = kOperations[data[0] % (sizeof kOperations / sizeof kOperations[0])] |
                             kMarkers[(data[0] / 16) % (sizeof kMarkers / sizeof kMarkers[0])];
  const std::filesystem::path file = fuzz::WriteInput("fuzz_jpeg_transform", "in.jpg", data + 1, size - 1);
  const JpegTransformResult result = JpegTransform(xFromHostName(file.string()), flags, CRect());
  if (result != JPEG_TRANSFORM_DONE) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (kept != std::vector<uint8_t>(data + 1, data + size)) std::abort();
  }
  std::filesystem::remove(file);
  return 0;
}
