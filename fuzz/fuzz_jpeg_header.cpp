// Reads arbitrary bytes as a JPEG file's sections (header and image modes)
// and writes them back, resets the orientation, and walks the bytes as an
// EXIF section. A malformed file or EXIF block is refused or its faulty
// items skipped, never read or written out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmapqorl/io2d/jpeg_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JpegFile file;
  std::string message;
  if (file.Read(data, size, JPEG_READ_HEADER | JPEG_READ_IMAGE, message)) {
    file.ResetOrientation();
    file.SetComment("fuzz");
    file.Thumbnail();
    std::string why;
    file.ReplaceThumbnail({0xFF, 0xD8, 0xFF, 0xD9}, why);
    file.SetDates("2004:05:06 07:08:09");
    std::vector<uint8_t> out;
    file.Write(out);
  }
  JpegFile header;
  std::string listing;
  header.SetTrace(&listing);
  header.SetMap(&listing);
  header.Read(data, size, JPEG_READ_HEADER, message);
  JpegInfo info;
  std::vector<std::string> errors;
  std::string trace;
  JpegParseExif(data, size, info, &errors, &trace);
  return 0;
}
