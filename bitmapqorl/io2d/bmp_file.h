// Windows bitmaps ('BMP ', .bmp and .dib), icons ('ICON', .ico) and cursors
// ('CURS', .cur and .ani), read only by the library's own decoders.
//
// A bitmap file: "BM", u32 file size, two reserved u16, u32 offset of the
// rows, then a packed DIB (windows_bitmap.h). An icon or cursor file: u16 0,
// u16 type (1 icon, 2 cursor), u16 count, count entries of 16 bytes (width,
// height, colours, reserved, two u16 planes or hot spot, u32 size, u32
// offset), each image a PNG stream or a DIB of twice the height: the
// colour rows, then the mask rows of one bit per pixel (set: transparent).
// An animated cursor: a RIFF "ACON" whose LIST "fram" holds "icon" chunks,
// each a cursor or icon file; its first frame is read. All little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmapqorl/io2d/two_d_io.h"

// Where the picture of an icon or cursor file is: the largest entry, of
// the most colours among those of one size, that lies inside the data.
struct IconImage {
  size_t offset = 0, size = 0;
  bool png = false;
};
// False when the data is no icon or cursor file or no entry lies inside it.
bool IconFindImage(const uint8_t* data, size_t size, IconImage& image);
// The first icon chunk of an animated cursor; false when there is none.
bool AniFindIcon(const uint8_t* data, size_t size, size_t& offset, size_t& length);
// A bitmap file's picture (type as ConvertPackedDIB); null when malformed.
Bitmap* BmpDecode(const uint8_t* data, size_t size);
// An icon image held as a DIB with its mask; null when malformed.
Bitmap* IconDecodeDib(const uint8_t* data, size_t size);

class bmpIO : public C2DParser {
 public:
  explicit bmpIO(CFileIo& io) : C2DParser(io) {}
  bmpIO(const bmpIO&) = default;
  bmpIO& operator=(const bmpIO&) = default;
  // One layer; null without a code (beyond -1 for a file that cannot be
  // opened) when the file is malformed.
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;
};
