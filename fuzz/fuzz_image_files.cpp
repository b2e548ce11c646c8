// Reads arbitrary bytes as an image file through the 2D driver, the way the
// program opens one: the first byte picks the file's name (the own IFF, PIC
// and ZFIL readers, or a format the image library reads, whose image
// attributes are then taken over), the rest is the file. A malformed file is
// refused with the driver's error, never read out of bounds nor loaded into
// a field as a value it cannot hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/depth_files.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "fuzz/fuzz_magick_limits.h"
#include "fuzz/fuzz_support.h"
#include "qorltools/runtime/xplatform.h"

namespace {

const char* const kNames[] = {"in.iff", "in.pic", "in.qorl", "in.gif", "in.jpg",
                              "in.png", "in.tif", "in.psd", "in.tga", "in.bmp"};

// PIC, ZFIL and run-length coded BMP pictures of more than 4 million pixels
// are legal and may come from a few bytes of runs, but are too slow for the
// fuzzer.
bool TooSlow(size_t which, const uint8_t* file, size_t size) {
  if (which == 1) {
    PicHeader header;
    return PicReadHeader(file, size, header) && size_t(header.width) * header.height > (4u << 20);
  }
  if (which == 9 && size >= 26) {
    // A run-length coded bitmap of any size may take a few bytes.
    int32_t width, height;
    std::memcpy(&width, file + 18, 4);
    std::memcpy(&height, file + 22, 4);
    return int64_t(width) * (height < 0 ? -int64_t(height) : int64_t(height)) > (4 << 20);
  }
  if (which == 2 && size >= 16) {
    uint32_t header[4];
    std::memcpy(header, file, 16);
    return uint64_t(header[2]) * header[3] > (4u << 20);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzz::StartMagick();
  (void)started;
  if (size < 1) return 0;
  const size_t which = data[0] % (sizeof kNames / sizeof kNames[0]);
  if (TooSlow(which, data + 1, size - 1)) return 0;
  const std::filesystem::path file = fuzz::WriteInput("fuzz_image_files", kNames[which], data + 1, size - 1);
  C2DIo io(CFileNameSpec(xFromHostName(file.string()), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  if (io.PrepareReading() == IO_BITMAP_READY) delete io.Read(0);
  std::filesystem::remove(file);
  return 0;
}
