// Reads arbitrary bytes through the image-library parser: the first byte
// picks the coder, the rest is the file. The library runs under the
// parser's resource limits (tightened here to keep the fuzzer fast); a
// hostile file is refused, never read out of bounds nor allowed to
// exhaust memory or disk. What is read is split into typed layers as a
// file read would.
#include <cstddef>
#include <cstdint>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "fuzz/fuzz_magick_limits.h"

namespace {

struct Coder {
  const char* name;
  unsigned int classId;
};
const Coder kCoders[] = {{"PNG", FCC("PNG ")}, {"JPEG", FCC("JPEG")}, {"TIFF", FCC("TIFF")}, {"GIF", FCC("GIF ")},
                         {"BMP", FCC("BMPM")}, {"PSD", FCC("PSD ")},  {"PNM", FCC("PNM ")},  {"TGA", FCC("TGA ")},
                         {"PCX", FCC("PCX ")}, {"SGI", FCC("SGI ")},  {"DDS", FCC("DDS ")},  {"WBMP", FCC("WBMP")}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzz::StartMagick();
  (void)started;
  if (size < 2) return 0;
  const Coder& coder = kCoders[data[0] % (sizeof kCoders / sizeof kCoders[0])];
  C2DIo io(coder.classId, FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CMagickParser parser(io);
  magickBitmap* image = parser.LoadFromMemory(data + 1, size - 1, coder.name);
  if (image == nullptr) return 0;
  try {
    CLayerBitmap* layers = image->ConvertToLayer(false);
    delete layers;
  } catch (const Magick::Exception&) {
  }
  DeleteMe(image);
  return 0;
}
