// Reads arbitrary bytes as an image file through the 2D driver, the way the
// program opens one: the first byte picks the file's name (the own IFF, PIC
// and ZFIL readers, or a format the image library reads, whose image
// attributes are then taken over), the rest is the file. A malformed file is
// refused with the driver's error, never read out of bounds nor loaded into
// a field as a value it cannot hold; a picture above the readers' limit
// (lowered here) is refused before anything of its size is made.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/depth_files.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "fuzz/fuzz_magick_limits.h"
#include "fuzz/fuzz_support.h"
#include "qorltools/runtime/xplatform.h"

namespace {

const char* const kNames[] = {"in.iff", "in.pic", "in.qorl", "in.gif", "in.jpg", "in.png",
                              "in.tif", "in.psd", "in.tga", "in.bmp", "in.hdr"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzz::StartMagick();
  (void)started;
  if (size < 1) return 0;
  const size_t which = data[0] % (sizeof kNames / sizeof kNames[0]);
  const std::filesystem::path file = fuzz::WriteInput("fuzz_image_files", kNames[which], data + 1, size - 1);
  C2DIo io(CFileNameSpec(xFromHostName(file.string()), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  if (io.PrepareReading() == IO_BITMAP_READY) delete io.Read(0);
  std::filesystem::remove(file);
  return 0;
}
