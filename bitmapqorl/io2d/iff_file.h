// IFF ILBM pictures ('IFF '): 1 to 8 bit planes (palette, grey, Extra
// Half-Brite, HAM6, HAM8) or 24 planes, uncompressed or ByteRun1; written as
// 8-plane grey or palette and 24-plane colour files with ByteRun1.
//
// Layout (big-endian; chunk lengths count the data, odd ones are padded):
// "FORM", length, "ILBM"; "BMHD" (u16 width, u16 height, i16 x, i16 y, u8
// planes, u8 masking, u8 compression, u8 pad, u16 transparent colour, u8 x
// and y aspect, i16 page width and height); "CMAP" (3 bytes per entry);
// "CAMG" (u32: 0x80 Extra Half-Brite, 0x800 HAM); "BODY": per row the
// planes in order, each ((width + 15) >> 3) & ~1 bytes before compression,
// then the mask plane with masking 1; 24 planes hold red, green, blue in
// planes 0-7, 8-15, 16-23. Plane 0 is the lowest bit of a pixel's value;
// the leftmost pixel is the most significant bit of a byte.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/io2d/two_d_io.h"

struct PicInfo {
  uint16_t width = 0, height = 0;
  int16_t x = 0, y = 0;
  uint8_t planes = 0, masking = 0, compression = 0, pad = 0;
  uint16_t transparentColour = 0;
  uint8_t xAspect = 0, yAspect = 0;
  int16_t pageWidth = 0, pageHeight = 0;
  uint32_t camg = 0;
  bool grey = false;  // the palette was made up: the file has none
  std::vector<rgbPixel> palette;
  const uint8_t* body = nullptr;
  size_t bodySize = 0;
  size_t cursor = 0;
  int rowBytes = 0;
};

// Reason codes of opening a file for reading.
enum : int {
  IFF_OK = 0,
  IFF_NO_MEMORY = 100,
  IFF_CANNOT_OPEN = 101,
  IFF_NOT_ILBM = 102,
  IFF_NO_WIDTH = 103,
  IFF_NO_BODY = 104,
  IFF_BAD_PLANES = 105,
};

// Reads the chunks of an ILBM file up to its BODY; info.body points into
// data. An IFF_ code.
int IffParse(const uint8_t* data, size_t size, PicInfo& info);
// Decodes the picture of a parsed file; null when a row does not decode.
CLayerBitmap* IffDecode(PicInfo& info);
// ByteRun1 of one plane row.
void IffPackRow(const uint8_t* row, int n, std::vector<uint8_t>& out);
// The ILBM form of an RGB, RGBA, grey or indexed layer (empty for any
// other family).
std::vector<uint8_t> IffEncode(const Bitmap& layer);

class iffIO : public C2DParser {
 public:
  explicit iffIO(CFileIo& io) : C2DParser(io) {}
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;
  BitmapExport CheckBitmap(CLayerBitmap& layer, int& wanted, int& needed) override;
  bool Save(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int firstIndex) override;
  using C2DParser::Save;
};
