// Radiance high-dynamic-range pictures ('HDR ', .hdr), read only.
//
// A text header of lines up to the first empty one, of which one must be
// exactly "FORMAT=32-bit_rle_rgbe"; a resolution line "-Y height +X width"
// (the axis signs are not used: rows are stored from the top); then height
// scanlines of width pixels of four bytes, red, green and blue mantissas and
// a shared exponent E, each scanline either
//  - run-length coded (widths 8 to 32767 only): 2, 2, the width as two bytes
//    high first (high bit clear), then the red, green, blue and exponent
//    planes each as runs: a count c above 128 and one byte repeated c - 128
//    times, or c of 128 or less and c literal bytes; or
//  - flat: pixels of four bytes, where 1, 1, 1, n repeats the previous pixel
//    n << s times, s growing by 8 with each consecutive repeat pixel.
// A pixel maps to 8 bits with a fixed exposure: mantissa x 2^(E - 128),
// truncated, at most 255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmapqorl/bitmaps/universal_pixel.h"
#include "bitmapqorl/io2d/two_d_io.h"

struct HdrHeader {
  int width = 0, height = 0;
  size_t dataStart = 0;  // offset of the first scanline
};

// The header and resolution line; false when the format line is missing,
// the resolution line does not parse or a side is not above 0.
bool HdrReadHeader(const uint8_t* data, size_t size, HdrHeader& header);
// Decodes every scanline into out (width x height pixels, top row first;
// null only checks). False for a picture above the readers' limit or with
// fewer bytes than four per scanline (before anything is allocated), and
// when a scanline states another width, a run, literal or repeat passes the
// row's end, or the data ends early.
bool HdrDecodeRows(const uint8_t* data, size_t size, const HdrHeader& header, rgbPixel* out);
// One row of RGBE pixels to 8-bit colour.
void RGBEToRGBLine(const uint8_t* row, rgbPixel* out, int width);

class HDRIo : public C2DParser {
 public:
  explicit HDRIo(CFileIo& io) : C2DParser(io) {}
  HDRIo(const HDRIo&) = default;
  HDRIo& operator=(const HDRIo&) = default;
  // One RGB layer; null with -1 when the file cannot be opened, -3 for a
  // malformed picture, IO_FILE_NO_MEMORY for one above the readers' limit.
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;
};
