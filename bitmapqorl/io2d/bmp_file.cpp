/*
 * Turns the bytes of a bitmap, icon or cursor file into a picture with one layer. Read picks the
 * path by file class: bitmaps go straight to BmpDecode, while for icons and cursors an animated
 * file is first narrowed to its first icon chunk, then the best directory entry is chosen and
 * decoded as PNG or as a DIB with a mask. The finders hand back offsets relative to the data they
 * were given, so Read adds them up before decoding. Malformed input ends in null.
 */
#include "bitmapqorl/io2d/bmp_file.h"

#include <cstring>
#include <vector>

#include "bitmapqorl/bitmaps/byte_order.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/xexception.h"

namespace {

using byte_order::Le16;
using byte_order::Le32;


constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The chunks of a RIFF list from at to end: calls visit(id, offset, length)
// until it answers true; false when none did or a chunk passes the end.
template <class Visit>
bool Chunks(const uint8_t* data, size_t at, size_t end, Visit visit) {
  // Testing at <= end first keeps the unsigned subtraction from wrapping; 8 bytes are the chunk's
  // id and length.
  while (at <= end && end - at >= 8) {
    const uint32_t length = Le32(data + at + 4);
    if (length > end - at - 8) return false;
    if (visit(data + at, at + 8, size_t(length))) return true;
    // Chunk data is padded to an even size that the length leaves out: a length of 5 advances 8 +
    // 5 + 1 = 14 bytes.
    at += 8 + size_t(length) + (length & 1);
    if (at > end) return false;
  }
  return false;
}

}  // namespace

bool IconFindImage(const uint8_t* data, size_t size, IconImage& image) {
  image = IconImage();
  if (size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2)) return false;
  const size_t count = Le16(data + 4);
  // Dividing the space left checks the directory without a product: 38 bytes hold (38 - 6) / 16 =
  // 2 entries, so a count of 3 is refused.
  if (count == 0 || (size - 6) / 16 < count) return false;
  long best = -1, bestDepth = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * i;
    const size_t length = Le32(e + 8), offset = Le32(e + 12);
    // The offset is tested first so that size - offset cannot wrap. At least 8 bytes are needed
    // for the signature compare below. A bad entry is skipped, and the others can still be chosen.
    if (offset > size || length > size - offset || length < 8) continue;
    // Sizes of 0 stand for 256; the depth is read from the image itself.
    const long area = long(e[0] == 0 ? 256 : e[0]) * long(e[1] == 0 ? 256 : e[1]);
    const bool png = std::memcmp(data + offset, kPngSignature, 8) == 0;
    // A PNG ranks as 32 bits deep. For a DIB the bit count sits at byte 14 of its header, and an
    // image too short to hold it ranks as 0.
    long depth = png ? 32 : (length >= 16 ? long(Le16(data + offset + 14)) : 0);
    if (area > best || (area == best && depth > bestDepth)) {
      best = area, bestDepth = depth;
      image.offset = offset, image.size = length, image.png = png;
    }
  }
  return best >= 0;
}

bool AniFindIcon(const uint8_t* data, size_t size, size_t& offset, size_t& length) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0) return false;
  // The RIFF size leaves out its own 8-byte head, hence the + 8; a size beyond the data is cut to
  // what is there.
  const size_t end = std::min(size, size_t(Le32(data + 4)) + 8);
  return Chunks(data, 12, end, [&](const uint8_t* chunk, size_t at, size_t n) {
    if (std::memcmp(chunk, "LIST", 4) != 0 || n < 4 || std::memcmp(data + at, "fram", 4) != 0) return false;
    // The inner answer is also the outer one, so a "fram" list without an icon lets the search go
    // on to the next chunk.
    return Chunks(data, at + 4, at + n, [&](const uint8_t* inner, size_t innerAt, size_t innerLength) {
      if (std::memcmp(inner, "icon", 4) != 0) return false;
      offset = innerAt, length = innerLength;
      return true;
    });
  });
}

Bitmap* BmpDecode(const uint8_t* data, size_t size) {
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return nullptr;
  const size_t bits = Le32(data + 10);
  // The rows' offset counts from the file's start.
  if (bits < 14 + 12 || bits > size) return nullptr;
  return ConvertPackedDIB(BITMAP_NONE, data + 14, size - 14, bits - 14);
}

Bitmap* IconDecodeDib(const uint8_t* data, size_t size) {
  if (size < 40) return nullptr;
  const uint32_t headerSize = Le32(data);
  const int32_t width = int32_t(Le32(data + 4)), height = int32_t(Le32(data + 8));
  // A height of 1 would halve to no rows, and an odd one cannot be split between colour and mask.
  if (headerSize < 40 || headerSize > size || width <= 0 || height <= 1 || height % 2 != 0) return nullptr;
  // The colour rows first, with half the stated height.
  std::vector<uint8_t> header(data, data + headerSize);
  const int32_t half = height / 2;
  std::memcpy(header.data() + 8, &half, 4);
  std::vector<uint8_t> dib(header);
  dib.insert(dib.end(), data + headerSize, data + size);
  const int depth = Le16(data + 14);
  uint32_t clrUsed = Le32(data + 32);
  // A zero count stands for the full palette: 8 bits give 256 entries, so 1024 bytes of table lie
  // before the rows.
  if (clrUsed == 0 && depth <= 8) clrUsed = 1u << depth;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, rounded up to 128, so 16 bytes a
  // row.
  const size_t colourRows = size_t(((uint64_t(width) * uint64_t(depth) + 31) & ~31ull) / 8) * size_t(half);
  const size_t table = size_t(clrUsed) * 4;
  Bitmap* colour = ConvertPackedDIB(BITMAP_NONE, dib.data(), dib.size());
  if (colour == nullptr) return nullptr;
  // Then the mask rows of one bit per pixel, when the image holds them.
  const size_t maskAt = headerSize + table + colourRows;
  const size_t maskRow = size_t(((uint64_t(width) + 31) & ~31ull) / 8);
  Bitmap* mask = nullptr;
  // Data too short for the whole mask is no error: mask stays null and the colour part is used
  // alone.
  if (maskAt <= size && (size - maskAt) / maskRow >= size_t(half)) {
    try {
      auto* m = new alphaBitmap(width, half);
      for (int y = 0; y < half; ++y) {
        const uint8_t* in = data + maskAt + maskRow * size_t(half - 1 - y);
        g8Pixel* line = m->GetLine(y);
        for (int x = 0; x < width; ++x) line[x].v = ((in[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
      }
      mask = m;
    } catch (CXException*) {
      XDeleteThreadException();
      colour->DeleteBitmap();
      return nullptr;
    }
  }
  return BitmapFromIconParts(colour, mask);
}

CLayerBitmap* bmpIO::Read(const CXTString<wchar_t>& fileName, int) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  const unsigned int classId = fileGetClass(fileName);
  const uint8_t* data = bytes.data();
  size_t size = bytes.size();
  Bitmap* picture = nullptr;
  if (classId == FCC("ICON") || classId == FCC("CURS")) {
    size_t at = 0, length = size;
    // An animated cursor is read as its first frame.
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0 && !AniFindIcon(data, size, at, length)) return nullptr;
    IconImage image;
    if (!IconFindImage(data + at, length, image)) return nullptr;
    const uint8_t* bytesOf = data + at + image.offset;
    if (image.png) {
      CMagickParser magick(*m_manager);
      if (Bitmap* read = magick.LoadFromMemory(bytesOf, image.size, "PNG")) {
        picture = read->HasAlpha() ? read->ConvertToType(BITMAP_RGBA, true) : read->ConvertToType(BITMAP_RGB, true);
      }
    } else {
      picture = IconDecodeDib(bytesOf, image.size);
    }
  } else {
    picture = BmpDecode(data, size);
  }
  if (picture == nullptr) return nullptr;
  auto* layer = new CLayerBitmap();
  layer->AddLayer(picture);
  return layer;
}
