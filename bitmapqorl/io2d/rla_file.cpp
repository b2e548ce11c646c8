/*
 * Decodes a run-length coded picture with colour, matte and extra per-pixel channels into a layer
 * set. RlaReadHeader finds the size and the channels present, then RlaDecodeRows follows the row
 * offset table and unpacks each row's records in their fixed order through a Cursor that checks
 * bounds. Read runs RlaDecodeRows twice, first without target planes to check the whole file and
 * then into the bitmaps, so success must not depend on the planes given. HasChannels needs the
 * header alone.
 */
#include "bitmapqorl/io2d/rla_file.h"

#include <cstring>
#include <vector>

#include "bitmapqorl/bitmaps/byte_order.h"
#include "bitmapqorl/bitmaps/float_bitmaps.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/files/io_file.h"
#include "qorltools/runtime/xexception.h"

// The index in this table is also the channel's bit in RlaHeader::channels and its place in
// kRlaChannelLetters, so the order is fixed. The number is the bytes per pixel, each stored as a
// record of its own. BITMAP_OBJECT and other types may serve one index or two.
const RlaChannel kRlaChannels[kRlaChannelCount] = {
    {BITMAP_Z, 4},          {BITMAP_MATERIAL, 1},      {BITMAP_OBJECT, 2},       {BITMAP_UV, 8},
    {BITMAP_NORMAL, 4},     {BITMAP_NONCLAMPED, 4},    {BITMAP_COVERAGE, 1},     {BITMAP_BACKGROUND, 3},
    {BITMAP_OBJECT, 2},     {BITMAP_MATERIALCOLOR, 3}, {BITMAP_TRANSPARENCY, 3}, {BITMAP_VELOCITY, 8},
    {BITMAP_WEIGHT, 3},     {BITMAP_COVERAGE16, 2},
};

namespace {

using byte_order::Be16;
using byte_order::Be32;
using byte_order::Le32;

constexpr int kWeight = 12;  // index of W: listed, never read

// Signed, because the header holds negative values: FF FE gives -2, which LayerData compares the
// revision with.
int16_t Be16s(const uint8_t* p) { return int16_t(uint16_t((p[0] << 8) | p[1])); }

// A walk over the file's bytes that fails instead of reading past them.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at;
  bool Take(size_t n, const uint8_t*& p) {
    // Row offsets come from the file and may lie past its end, so at is tested before the
    // subtraction, which would wrap otherwise. Comparing the remainder also avoids an overflow of
    // at + n.
    if (at > size || size - at < n) return false;
    p = data + at;
    at += n;
    return true;
  }
};

// A u16-length record; false when it is 30 x width long or more or ends
// past the data.
bool Record(Cursor& c, int width, const uint8_t*& bytes, size_t& length) {
  const uint8_t* p;
  if (!c.Take(2, p)) return false;
  length = Be16(p);
  if (length >= size_t(30) * size_t(width)) return false;
  return c.Take(length, bytes);
}

// One colour or matte sample record into the fourth channel index k of the
// float row.
bool SampleRecord(Cursor& c, int width, int bits, bool floats, std::vector<float>& row, int k,
                  std::vector<uint8_t>& scratch) {
  const uint8_t* bytes;
  size_t length;
  if (!Record(c, width, bytes, length)) return false;
  const size_t w = size_t(width);
  // Float samples are stored plainly as big-endian values, without run-length coding; a longer
  // record is accepted and its rest ignored.
  if (floats) {
    if (length < 4 * w) return false;
    for (size_t x = 0; x < w; ++x) {
      const uint32_t b = Be32(bytes + 4 * x);
      float f;
      std::memcpy(&f, &b, 4);
      row[4 * x + size_t(k)] = f;
    }
    return true;
  }
  // With 16 bits, the high bytes of the whole row come first, then the low bytes. A pixel with 80
  // and 40 (hex) becomes 128/256 + 64/65536 = 0.5009765625.
  const size_t values = bits == 16 ? 2 * w : w;
  scratch.resize(values);
  if (!RlaDecodeRun(bytes, length, scratch.data(), values, 1)) return false;
  for (size_t x = 0; x < w; ++x) {
    float v = float(scratch[x]) / 256.0f;
    if (bits == 16) v += float(scratch[w + x]) / 65536.0f;
    row[4 * x + size_t(k)] = v;
  }
  return true;
}

// A row's layer data: u32 count in machine order, then blocks of u32
// length and run-length data of count values.
bool LayerData(Cursor& c, const RlaHeader& h) {
  const uint8_t* p;
  if (!c.Take(4, p)) return false;
  int32_t count;
  std::memcpy(&count, p, 4);
  if (count < 0) return false;
  if (count == 0) return true;
  // Two blocks come in addition to one for each byte of the listed channels: a 4-byte and a 1-byte
  // channel make 2 + 4 + 1 = 7. Index 12 counts here unless the revision is -2.
  int blocks = 2;
  for (int i = 0; i < kRlaChannelCount; ++i)
    if ((h.channels >> i) & 1 && !(i == kWeight && h.revision == -2)) blocks += kRlaChannels[i].bytes;
  for (int b = 0; b < blocks; ++b) {
    if (!c.Take(4, p)) return false;
    const uint32_t length = Be32(p);
    if (length >= uint32_t(30) * uint32_t(h.width)) return false;
    const uint8_t* bytes;
    // The values are checked, not kept: nothing is allocated for them.
    if (!c.Take(length, bytes) || !RlaDecodeRun(bytes, length, nullptr, size_t(count), 1)) return false;
  }
  return true;
}

}  // namespace

// A negative control byte -n is followed by n literal bytes; a control byte c from 0 up repeats
// the next byte c + 1 times. FE 41 42 02 07 with count 5 gives 41 42 07 07 07. Output goes to
// every stride-th byte, and a null out only checks the data.
bool RlaDecodeRun(const uint8_t* data, size_t size, uint8_t* out, size_t count, size_t stride) {
  size_t at = 0, n = 0;
  while (n < count) {
    if (at >= size) return false;
    const int c = int8_t(data[at++]);
    if (c < 0) {
      const size_t literal = size_t(-c), take = literal < count - n ? literal : count - n;
      if (size - at < take) return false;
      if (out != nullptr)
        for (size_t k = 0; k < take; ++k) out[(n + k) * stride] = data[at + k];
      n += take;
      at += take;
    } else {
      if (at >= size) return false;
      const uint8_t v = data[at++];
      // A run that reaches past count is cut, so nothing is written beyond the row.
      const size_t run = size_t(c) + 1 < count - n ? size_t(c) + 1 : count - n;
      if (out != nullptr)
        for (size_t k = 0; k < run; ++k) out[(n + k) * stride] = v;
      n += run;
    }
  }
  return true;
}

bool RlaReadHeader(const uint8_t* data, size_t size, RlaHeader& h) {
  h = RlaHeader();
  if (data == nullptr || size < kRlaHeaderSize) return false;
  h.activeLeft = Be16s(data + 8), h.activeRight = Be16s(data + 10);
  h.activeBottom = Be16s(data + 12), h.activeTop = Be16s(data + 14);
  h.matteCount = Be16s(data + 22), h.revision = Be16s(data + 26);
  h.channelBits = Be16s(data + 658), h.matteBits = Be16s(data + 662);
  const char* program = reinterpret_cast<const char*>(data + 400);
  // The field need not end with a zero, so the search for one stops after 64 bytes.
  h.program.assign(program, strnlen(program, 64));
  const size_t open = h.program.find('(');
  if (open != std::string::npos) {
    for (size_t i = open + 1; i < h.program.size(); ++i) {
      const char letter = h.program[i];
      // strchr also finds the terminating zero, hence the test of letter. The position found
      // becomes the bit: position 6 sets 0x40.
      if (const char* at = std::strchr(kRlaChannelLetters, letter); at != nullptr && letter != 0)
        h.channels |= 1 << int(at - kRlaChannelLetters);
      else if (letter == 'D')
        h.names = true;
      else if (letter == 'L')
        h.layers = true;
      else if (letter == 'P')
        h.renderInfo = true;
    }
  }
  // Both edges belong to the picture: 0 to 639 is 640 wide. Computed as int, since the difference
  // can exceed 16 bits.
  h.width = int(h.activeRight) - int(h.activeLeft) + 1;
  h.height = int(h.activeTop) - int(h.activeBottom) + 1;
  return h.width > 0 && h.height > 0;
}

unsigned int RlaChannelTypes(int channels) {
  unsigned int types = 0;
  for (int i = 0; i < kRlaChannelCount; ++i)
    if ((channels >> i) & 1) types |= kRlaChannels[i].type;
  return types;
}

bool RlaDecodeRows(const uint8_t* data, size_t size, const RlaHeader& h, const RlaPlanes& planes) {
  if (h.width <= 0 || h.height <= 0) return false;
  const size_t w = size_t(h.width);
  Cursor c{data, size, kRlaHeaderSize};
  const uint8_t* offsets;
  if (!c.Take(size_t(h.height) * 4, offsets)) return false;
  const uint8_t* p;
  // Rows are located by the offset table, so stepping over these optional blocks only checks that
  // the file holds them.
  if (h.renderInfo) {
    if (!c.Take(2, p)) return false;
    if (!c.Take(p[0] == 0xE8 && p[1] == 0x03 ? 260 : 242, p)) return false;
  }
  if (h.names) {
    if (!c.Take(8, p)) return false;
    const uint64_t units = Le32(p + 4);
    if (!c.Take(size_t(units) * 2, p)) return false;
  }
  const bool floats = h.channelBits == 32;
  std::vector<float> row(4 * w);
  std::vector<uint8_t> scratch;
  for (int u = 0; u < h.height; ++u) {
    // The table starts with the bottom row: for height 3, output row 0 takes entry 2.
    Cursor r{data, size, Be32(offsets + 4 * size_t(h.height - 1 - u))};
    // Each record starts where the previous one ended, so every record is walked even when its
    // plane is not wanted.
    for (int k = 0; k < 3; ++k)
      if (!SampleRecord(r, h.width, h.channelBits, floats, row, k, scratch)) return false;
    if (h.matteCount > 0) {
      if (!SampleRecord(r, h.width, h.matteBits, floats, row, 3, scratch)) return false;
    } else {
      for (size_t x = 0; x < w; ++x) row[4 * x + 3] = 1.0f;  // opaque
    }
    if (planes.colour != nullptr || planes.alpha != nullptr) {
      for (size_t x = 0; x < w; ++x) {
        const rgbaFloatPixel f{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
        SPix s(&f);
        s.Normalize8();
        const size_t at = size_t(u) * w + x;
        if (planes.colour) {
          planes.colour[3 * at] = uint8_t(s.r), planes.colour[3 * at + 1] = uint8_t(s.g);
          planes.colour[3 * at + 2] = uint8_t(s.b);
        }
        if (planes.alpha) planes.alpha[at] = uint8_t(s.a);
      }
    }
    for (int i = 0; i < kRlaChannelCount; ++i) {
      if (!((h.channels >> i) & 1) || i == kWeight) continue;
      const int bytes = kRlaChannels[i].bytes;
      // The last byte of the pixel is stored first. For a 4-byte channel of width 100, the first
      // record of row 2 starts at 2 * 100 * 4 + 3 = 803 and goes on in steps of 4.
      for (int plane = bytes - 1; plane >= 0; --plane) {
        const uint8_t* record;
        size_t length;
        if (!Record(r, h.width, record, length)) return false;
        uint8_t* out = planes.channels[i];
        if (!RlaDecodeRun(record, length, out != nullptr ? out + size_t(u) * w * size_t(bytes) + size_t(plane) : nullptr,
                          w, size_t(bytes)))
          return false;
      }
    }
    if (h.layers && !LayerData(r, h)) return false;
  }
  return true;
}

CLayerBitmap* rlaIO::Read(const CXTString<wchar_t>& fileName, int) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  // A malformed file records nothing: the driver may try another parser.
  if (!RlaReadHeader(bytes.data(), bytes.size(), m_header)) return nullptr;
  m_nChannels = m_header.channels;
  if (!PictureWithinReadLimit(m_header.width, m_header.height)) {
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  // Every row is checked before anything of the picture's size is made.
  if (!RlaDecodeRows(bytes.data(), bytes.size(), m_header, RlaPlanes())) return nullptr;
  const int w = m_header.width, h = m_header.height;
  // Keeps the bitmaps in layer order, colour and alpha first, and lets the failure path delete
  // whatever was made so far.
  std::vector<Bitmap*> made;
  RlaPlanes planes;
  Bitmap* channels[kRlaChannelCount] = {};
  bool failed = false;
  try {
    auto* colour = new rgbBitmap(w, h);
    made.push_back(colour);
    auto* alpha = new alphaBitmap(w, h);
    made.push_back(alpha);
    planes.colour = reinterpret_cast<uint8_t*>(colour->GetPixels());
    planes.alpha = reinterpret_cast<uint8_t*>(alpha->GetPixels());
    for (int i = 0; i < kRlaChannelCount && !failed; ++i) {
      if (!((m_nChannels >> i) & 1) || i == kWeight) continue;
      Bitmap* channel = Bitmap::CreateBitmap(kRlaChannels[i].type, w, h);
      if (channel != nullptr) made.push_back(channel);
      // RlaDecodeRows writes exactly this many bytes per pixel, so a bitmap with another pixel
      // size would be filled wrongly or overrun.
      failed = channel == nullptr || channel->GetPixelMemorySize() != kRlaChannels[i].bytes;
      channels[i] = channel;
      if (!failed) planes.channels[i] = static_cast<uint8_t*>(channel->GetLine(0));
    }
  } catch (CXException*) {
    XDeleteThreadException();
    failed = true;
  }
  if (failed) {
    for (Bitmap* b : made) b->DeleteBitmap();
    return nullptr;
  }
  // The result is not needed: the same bytes and header passed the checking run above.
  RlaDecodeRows(bytes.data(), bytes.size(), m_header, planes);
  // Index 0 is the BITMAP_Z channel; its entry is null when the file has none, which
  // CleanRlaChannel accepts.
  CleanRlaChannel(&channels[0]);
  auto* image = new CLayerBitmap();
  for (Bitmap* b : made) image->AddLayer(b);
  return image;
}

int rlaIO::HasChannels(const CXTString<wchar_t>& fileName, unsigned int typeMask) {
  IoFile file(true, 0);
  if (!file.OpenFile(fileName, true)) return 0;
  uint8_t bytes[kRlaHeaderSize];
  const bool read = file.FileGetLength() >= kRlaHeaderSize && file.FileRead(bytes, kRlaHeaderSize);
  file.CloseFile();
  if (!read) return 0;
  RlaHeader header;
  RlaReadHeader(bytes, kRlaHeaderSize, header);
  const unsigned int types = RlaChannelTypes(header.channels);
  // All bits of the mask must be present, not just one; a mask of 0 gives 1 for any file whose
  // header could be read.
  return (typeMask & types) == typeMask;
}

void rlaIO::CleanRlaChannel(Bitmap** channel) {
  if (channel == nullptr || *channel == nullptr) return;
  // A bitmap that is not a floatBitmap is left as it is.
  if (auto* depth = dynamic_cast<floatBitmap*>(*channel)) depth->CleanFloatBuffer();
}
