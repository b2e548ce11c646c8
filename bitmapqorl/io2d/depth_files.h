// Render by-products: the system's own run-length Z-buffer file ('ZFIL'),
// headerless ZPIC depth files ('ZPIC') and PIC pictures ('PIC ').
//
// 'ZFIL' (little-endian): u32 1, u32 1, u32 width, u32 height, then per row
// u32 n and n floats that decode to exactly width depths: a float other
// than -0.01 is one depth, -0.01 is followed by a run length and the depth
// repeated that many times (runs of three or more).
//
// ZPIC: width x height floats, big-endian or (NT form) little-endian; -1.0
// marks background, which becomes the farthest depth.
//
// PIC (big-endian): magic 0x5380F634, version, 80-byte comment, "PICT",
// u16 width, u16 height, aspect, fields, padding, channel packets (chained,
// size, type, channels), then rows of mixed run-length colour data and,
// with an alpha packet, alpha data.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmapqorl/bitmaps/float_bitmaps.h"
#include "bitmapqorl/io2d/two_d_io.h"

// --- the stored forms on memory ---------------------------------------------------

// The 'ZFIL' form of a depth channel.
std::vector<uint8_t> ZfilEncode(const floatBitmap& depth);
// Decodes the rows after the header into out (width x height floats; null
// only checks them); false when a row does not decode to exactly width
// depths or the data ends early.
bool ZfilDecodeRows(const uint8_t* data, size_t size, uint32_t width, uint32_t height, float* out);

struct PicHeader {
  uint16_t width = 0, height = 0;
  bool hasColour = false, colourMixed = false;
  bool hasAlpha = false, alphaMixed = false;
  size_t dataStart = 0;  // offset of the first row
};
// The header and packets; false when they are not a PIC picture this
// reader decodes.
bool PicReadHeader(const uint8_t* data, size_t size, PicHeader& header);
// Decodes the rows into colour (width x height x 3 bytes) and alpha
// (width x height bytes, when the picture has alpha); null buffers only
// check. False when a literal or run passes a row's end or the data ends.
bool PicDecodeRows(const uint8_t* data, size_t size, const PicHeader& header, uint8_t* colour, uint8_t* alpha);

// --- the parsers ------------------------------------------------------------------------

class zIO : public C2DParser {
 public:
  explicit zIO(CFileIo& io) : C2DParser(io) {}
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;
  BitmapExport CheckBitmap(CLayerBitmap& layer, int& wanted, int& needed) override;
  bool Save(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int firstIndex) override;
  using C2DParser::Save;

 private:
  uint32_t m_header[4] = {0, 0, 0, 0};
};

class zPicIO : public C2DParser {
 public:
  // Option bits: 1 delete the ZPIC file after conversion, 2 convert it to
  // 'ZFIL', 4 NT byte order. Without options given, those of the profile
  // ("io", "zpic", default 4).
  static constexpr int kOptionsOfProfile = -1;
  explicit zPicIO(CFileIo& io, int options = kOptionsOfProfile);
  // The file has no header: its size is the one given here or through the
  // driver, else that of the PIC picture of the same name beside it.
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;
  void SetNeededBitmapSize(int width, int height) { m_nWidth = width, m_nHeight = height; }
  void SetNeededBitmapSize(int width, int height, bool) override { SetNeededBitmapSize(width, height); }
  // The "Load ZPIC File" dialog, preset from the profile; its values become
  // the parser's. 1 at once in silent mode or without a display.
  int LoadOptionsDialog(CWnd* parent);
  // The driver's load dialog is this one.
  bool LoadOptionsDialog() override { return LoadOptionsDialog(m_parent) != 0; }

 private:
  void ConvertToZfil(const CXTString<wchar_t>& fileName, CLayerBitmap& image);

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_bDeleteAfterConversion = 0;
  int m_bConvert = 0;
  int m_bNTByteOrder = 0;
};

class PicIO : public C2DParser {
 public:
  explicit PicIO(CFileIo& io) : C2DParser(io) {}
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;

 private:
  uint16_t m_nWidth = 0;
  uint16_t m_nHeight = 0;
  int m_bColourMixed = 0;
  int m_bAlphaMixed = 0;
  int m_bHasColour = 0;
  int m_bHasAlpha = 0;
};
