// Run-length encoded RLA pictures and their RPF variant ('RLA ', .rla and
// .rpf) as 3D renderers write them: colour, an optional matte and any of 14
// render channels, read only.
//
// A 740-byte big-endian header: the active window (left, right, bottom,
// top at offset 8) gives the size; the matte count at 22 says whether each
// row has a matte record, the revision at 26 (-2) how layer data lists its
// channels; the program field (64 bytes at 400) lists the channels after
// its first "(": the letters of "ZEOUNRCBIGTVWM", "D" for a name table,
// "L" for layer data, "P" for a render-info block; the channel bits at 658
// and the matte bits at 662 give the sample size (16: two bytes, 32:
// floats, other: one byte).
//
// Then height row offsets (u32, bottom row first); with "P" a render-info
// block (u16 little-endian 1000 and 260 bytes, else 244 bytes in all); with
// "D" a name table (u32 count, u32 length in UTF-16 units, little-endian,
// then the names). Each row at its offset: red, green, blue records, the
// matte record, then per listed channel except W as many records as it has
// bytes per pixel (the first record gives the last byte of each pixel), then
// with "L" the row's layer data. A record is a u16 length below 30 x width
// and that many bytes of run-length data (a signed count c: c < 0, -c
// literal bytes; otherwise the next byte c + 1 times) or, for 32-bit
// samples, width big-endian floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/io2d/two_d_io.h"

inline constexpr size_t kRlaHeaderSize = 740;
inline constexpr char kRlaChannelLetters[] = "ZEOUNRCBIGTVWM";
inline constexpr int kRlaChannelCount = 14;

struct RlaChannel {
  BitmapType type;
  int bytes;  // per pixel
};
// The render channels in letter order.
extern const RlaChannel kRlaChannels[kRlaChannelCount];

// The header fields the reader uses, in machine order.
struct RlaHeader {
  int16_t activeLeft = 0, activeRight = 0, activeBottom = 0, activeTop = 0;
  int16_t matteCount = 0, revision = 0;
  int16_t channelBits = 0, matteBits = 0;
  std::string program;
  int width = 0, height = 0;
  int channels = 0;  // bit i: letter i of kRlaChannelLetters listed
  bool names = false, layers = false, renderInfo = false;
};

// The header and its channel list; false when the data is shorter than a
// header or the active window is empty.
bool RlaReadHeader(const uint8_t* data, size_t size, RlaHeader& header);
// The layer types of the listed channels (W included).
unsigned int RlaChannelTypes(int channels);

// Where the pixels go, each top row first: colour width x height x 3
// bytes, alpha width x height bytes, channels[i] width x height x the
// channel's bytes per pixel for each listed channel but W. All null only
// checks.
struct RlaPlanes {
  uint8_t* colour = nullptr;
  uint8_t* alpha = nullptr;
  uint8_t* channels[kRlaChannelCount] = {};
};
// Decodes every row; false on a short read, a record length of 30 x width
// or more, a run-length stream that ends before the values needed or a
// negative layer count.
bool RlaDecodeRows(const uint8_t* data, size_t size, const RlaHeader& header, const RlaPlanes& planes);
// Run-length data to exactly count values at the stride (extra values
// ignored; a null out only checks); false when the data ends first.
bool RlaDecodeRun(const uint8_t* data, size_t size, uint8_t* out, size_t count, size_t stride);

class rlaIO : public C2DParser {
 public:
  explicit rlaIO(CFileIo& io) : C2DParser(io) {}
  rlaIO(const rlaIO&) = default;
  rlaIO& operator=(const rlaIO&) = default;

  // Colour, alpha and one layer per listed channel but W, in letter order;
  // null with -1 when the file cannot be opened, null without a code for
  // any other failure, so that the driver may try another parser.
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;
  // Whether every layer type bit of typeMask is among the types of the
  // channels listed in the file's header; false when the file cannot be
  // opened or is shorter than a header.
  static int HasChannels(const CXTString<wchar_t>& fileName, unsigned int typeMask);
  static void CleanRlaChannel(Bitmap** channel);

 private:
  RlaHeader m_header;
  int m_nChannels = 0;
};
