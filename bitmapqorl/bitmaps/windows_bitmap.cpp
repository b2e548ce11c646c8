/*
 * Moves pictures between the library's Bitmap classes, GDI bitmaps, packed DIBs and a flat memory
 * block, and draws GDI sections through NTBitmap. Incoming DIB bytes go through ReadLayout, which
 * checks sizes and offsets, then DecodeLayout, which builds an indexed, RGB or RGBA picture, then
 * ToType, which converts it. Outgoing pixels are packed into bottom-up rows and handed to
 * SectionOf, mostly by way of NTBitmap::MakeSection, which replaces the one handle an NTBitmap
 * owns. Transparency is inverted at this border, since library pixels store transparency and
 * Windows pixels store opacity. The drawing methods select that handle into a temporary memory
 * context, while a scratch header and a DrawDib handle are cached per thread under one lock until
 * ReleaseThreadCaches.
 */
#include "bitmapqorl/bitmaps/windows_bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/byte_order.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/universal_pixel.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/drawdib.h"
#include "platform/win32/kernel.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xexception.h"

namespace {

using byte_order::Le16;
using byte_order::Le32;

constexpr unsigned int kHeaderSize = sizeof(BITMAPINFOHEADER);
static_assert(kHeaderSize == 40);

// DIB rows are padded to a multiple of 32 bits: 3 pixels of 24 bits are 72 bits, 72 + 31 = 103
// rounds down to 96, which gives 12 bytes. The arithmetic is 64-bit so that width times depth
// cannot overflow an int.
unsigned long long RowBytes(long long width, int depth) {
  return ((static_cast<unsigned long long>(width) * static_cast<unsigned long long>(depth) + 31) & ~31ull) / 8;
}

// A bottom-up header of the size and depth.
BITMAPINFO HeaderOf(int width, int height, int depth) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = kHeaderSize;
  info.bmiHeader.biWidth = width;
  // A positive height means that the first row in memory is the picture's bottom row; the code
  // that packs rows against this header writes row y at height - 1 - y.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(depth);
  info.bmiHeader.biCompression = BI_RGB;
  // The product is cut to 32 bits here. CBitmapToMemory compares the field with the full 64-bit
  // product to notice a picture too large for it.
  info.bmiHeader.biSizeImage = static_cast<DWORD>(RowBytes(width, depth) * static_cast<unsigned long long>(height));
  return info;
}

// A DIB section of the header filled with its bottom-up rows; null when it
// cannot be made or filled.
HBITMAP SectionOf(const BITMAPINFO& info, const unsigned char* rows) {
  HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  if (handle == nullptr) return nullptr;
  const UINT height = static_cast<UINT>(info.bmiHeader.biHeight);
  // SetDIBits returns the number of rows it copied, so a smaller number is treated as failure and
  // the new section is deleted rather than leaked.
  if (SetDIBits(nullptr, handle, 0, height, rows, &info, DIB_RGB_COLORS) != static_cast<int>(height)) {
    DeleteObject(handle);
    return nullptr;
  }
  return handle;
}

// The library's alpha is a transparency, the Windows one a premultiplied
// opacity.
void PutPremultiplied(unsigned char* out, uint8_t r, uint8_t g, uint8_t b, uint8_t transparency) {
  const unsigned int alpha = 255u - transparency;
  // Integer division rounds down: with a transparency of 155 the opacity is 100, and a channel of
  // 200 becomes 200 * 100 / 255 = 78. Full transparency turns all four bytes to 0. The bytes go
  // out in the order blue, green, red, opacity.
  out[0] = uint8_t(b * alpha / 255), out[1] = uint8_t(g * alpha / 255), out[2] = uint8_t(r * alpha / 255);
  out[3] = uint8_t(alpha);
}

}  // namespace

// An indexed image as an 8-bit DIB: its indices, rows bottom-up, and its
// palette in the colour table (the other entries black).
HBITMAP IndexedSectionOf(const indexedBitmap& bitmap) {
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  // BITMAPINFO has room for one colour entry, so the larger structure is needed to carry 256 of
  // them and is cast back when the section is made.
  BITMAPINFO256 info{};
  info.bmiHeader = HeaderOf(width, height, 8).bmiHeader;
  info.bmiHeader.biClrUsed = info.bmiHeader.biClrImportant = 256;
  const rgbPixel* palette = bitmap.GetLut();
  for (int i = 0; i < bitmap.GetColorNbr(); ++i)
    info.bmiColors[i] = RGBQUAD{palette[i].b, palette[i].g, palette[i].r, 0};
  const unsigned long long row = RowBytes(width, 8);
  // Zero filling also settles the padding at the end of each row, which the copy of width bytes
  // does not reach.
  std::vector<unsigned char> rows(row * static_cast<unsigned long long>(height), 0);
  for (int y = 0; y < height; ++y)
    std::memcpy(rows.data() + row * static_cast<unsigned long long>(height - 1 - y), bitmap.GetLine(y), size_t(width));
  return SectionOf(reinterpret_cast<const BITMAPINFO&>(info), rows.data());
}

// On success the new handle belongs to target. The caller keeps ownership of bitmap in every case,
// and a null or empty picture gives false.
bool MakeCBitmap(CBitmap& target, Bitmap* bitmap) {
  if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return false;
  if (bitmap->GetBaseClass() == BITMAP_INDEXED) {
    HBITMAP handle = IndexedSectionOf(*static_cast<indexedBitmap*>(bitmap));
    return handle != nullptr && target.Attach(handle);
  }
  // RGBA and grey with alpha are taken as they are, any other image with
  // alpha as RGBA, the rest as RGB.
  BitmapType family = bitmap->GetBaseClass();
  if (family != BITMAP_RGBA && family != BITMAP_GA && family != BITMAP_RGB)
    family = bitmap->HasAlpha() ? BITMAP_RGBA : BITMAP_RGB;
  const bool alpha = family != BITMAP_RGB;
  // With false as its second argument the conversion leaves the input alone, so source is either
  // the caller's own picture or a temporary that must be deleted below.
  Bitmap* source = family == bitmap->GetBaseClass() ? bitmap : bitmap->ConvertToType(family, false);
  if (source == nullptr) return false;
  const int width = source->GetWidth(), height = source->GetHeight(), depth = alpha ? 32 : 24;
  const BITMAPINFO info = HeaderOf(width, height, depth);
  const unsigned long long row = RowBytes(width, depth);
  std::vector<unsigned char> rows(row * static_cast<unsigned long long>(height), 0);
  for (int y = 0; y < height; ++y) {
    // Bottom-up: the picture's last row comes first.
    unsigned char* out = rows.data() + row * static_cast<unsigned long long>(height - 1 - y);
    const void* line = source->GetLine(y);
    for (int x = 0; x < width; ++x) {
      if (family == BITMAP_RGBA) {
        const rgbaPixel& p = static_cast<const rgbaPixel*>(line)[x];
        PutPremultiplied(out + 4 * x, p.r, p.g, p.b, p.a);
      } else if (family == BITMAP_GA) {
        const gaPixel& p = static_cast<const gaPixel*>(line)[x];
        PutPremultiplied(out + 4 * x, p.v, p.v, p.v, p.a);
      } else {
        const rgbPixel& p = static_cast<const rgbPixel*>(line)[x];
        out[3 * x] = p.b, out[3 * x + 1] = p.g, out[3 * x + 2] = p.r;
      }
    }
  }
  // Only a converted copy is released; the pixels are already in rows, so the section can be made
  // afterwards.
  if (source != bitmap) source->DeleteBitmap();
  HBITMAP handle = SectionOf(info, rows.data());
  return handle != nullptr && target.Attach(handle);
}

// The caller owns the returned array and must free it with delete[]. The size is set to 0 first
// and gets its value just before the successful return, so a null result comes with a size of 0.
unsigned char* CBitmapToMemory(CBitmap& bitmap, unsigned int& size) {
  size = 0;
  BITMAP info{};
  if (HBITMAP(bitmap) == nullptr || bitmap.GetBitmap(&info) == 0 ||
      (info.bmBitsPixel != 8 && info.bmBitsPixel != 24 && info.bmBitsPixel != 32) || info.bmWidth <= 0 ||
      info.bmHeight <= 0)
    return nullptr;
  // An 8-bit bitmap's rows are read with its table after the header.
  BITMAPINFO256 header{};
  header.bmiHeader = HeaderOf(info.bmWidth, info.bmHeight, info.bmBitsPixel).bmiHeader;
  const unsigned long long image = header.bmiHeader.biSizeImage;
  const unsigned long long table = info.bmBitsPixel < 16 ? kBitmapBlockColours : 0;
  // The first test fails when biSizeImage lost its high bits, and the second keeps the whole
  // block, header and table included, within a signed 32-bit size.
  if (image != RowBytes(info.bmWidth, info.bmBitsPixel) * static_cast<unsigned long long>(info.bmHeight) ||
      image > 0x7FFFFFFFull - kBitmapBlockRows - table)
    return nullptr;
  // The trailing parentheses zero the array, which is what makes the gap between header and table
  // read as zero bytes. The unique_ptr frees it if reading the rows fails.
  std::unique_ptr<unsigned char[]> out(new unsigned char[kBitmapBlockRows + table + image]());
  const UINT height = static_cast<UINT>(info.bmHeight);
  if (GetDIBits(nullptr, HBITMAP(bitmap), 0, height, out.get() + kBitmapBlockRows + table,
                reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS) != static_cast<int>(height))
    return nullptr;
  // The header as the layout gives it (its other fields 0), 4 zero bytes,
  // the table below 16 bits, then the rows.
  const BITMAPINFO plain = HeaderOf(info.bmWidth, info.bmHeight, info.bmBitsPixel);
  std::memcpy(out.get(), &plain.bmiHeader, kHeaderSize);
  if (table != 0) std::memcpy(out.get() + kBitmapBlockRows, header.bmiColors, kBitmapBlockColours);
  size = static_cast<unsigned int>(kBitmapBlockRows + table + image);
  return out.release();
}

// Reverses CBitmapToMemory and additionally takes depths of 1 and 4. The caller owns the returned
// handle, and hasAlpha becomes true only when a 32-bit section was really made.
HBITMAP HBitmapFromMemory(const void* bytes, unsigned int size, bool& hasAlpha) {
  hasAlpha = false;
  // This minimum size has to be checked before the subtraction further down, which is unsigned and
  // would wrap for a shorter block.
  if (bytes == nullptr || size < kBitmapBlockRows) return nullptr;
  BITMAPINFO info{};
  // Copying the header out means that the checks do not depend on how the caller's bytes are
  // aligned.
  std::memcpy(&info.bmiHeader, bytes, kHeaderSize);
  const BITMAPINFOHEADER& header = info.bmiHeader;
  const int depth = header.biBitCount;
  // Only blocks of the layout above: bottom-up, uncompressed.
  if (header.biSize != kHeaderSize || header.biPlanes != 1 ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight <= 0 || !PictureWithinReadLimit(header.biWidth, header.biHeight))
    return nullptr;
  const unsigned long long table = depth < 16 ? kBitmapBlockColours : 0;
  const unsigned long long image = RowBytes(header.biWidth, depth) * static_cast<unsigned long long>(header.biHeight);
  // The colour table and the rows must lie inside the bytes given before
  // anything is made.
  if (table + image > size - kBitmapBlockRows) return nullptr;
  const auto* block = static_cast<const unsigned char*>(bytes);
  if (depth >= 16) {
    HBITMAP handle = SectionOf(info, block + kBitmapBlockRows);
    if (handle != nullptr) hasAlpha = depth == 32;
    return handle;
  }
  // Colour indices: an 8-bit section of the indices and the block's table.
  std::vector<unsigned char> dib(kHeaderSize + table + image);
  std::memcpy(dib.data(), block, kHeaderSize);
  auto* copy = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  // The block holds a full-sized table whatever its depth, but only the entries that the depth can
  // address are declared: 16 for 4 bits, 256 for 8.
  copy->biClrUsed = copy->biClrImportant = 1u << depth;
  std::memcpy(dib.data() + kHeaderSize, block + kBitmapBlockRows, size_t(table + image));
  // The rows follow the whole table, however few of its entries are used.
  Bitmap* picture = ConvertPackedDIB(BITMAP_INDEXED, dib.data(), dib.size(), kHeaderSize + table);
  if (picture == nullptr) return nullptr;
  NTBitmap section(picture, false);
  picture->DeleteBitmap();
  // Giving up the handle keeps the destructor of section from deleting the bitmap that is being
  // returned.
  return section.SafeDetach();
}

// --- packed DIBs --------------------------------------------------------------------

namespace {


// A channel of a bit-field pixel on the 8-bit scale.
struct Field {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  // Splits a mask into the position of its lowest set bit and the length of the unbroken run of
  // ones from there. 0x03E0 gives shift 5 and bits 5; ones above a gap are not counted in bits.
  explicit Field(uint32_t m = 0) : mask(m) {
    // A zero mask has no set bit to find, so the search for one below would not end properly.
    // Shift and bits stay 0, and FieldValue tests for this case.
    if (m == 0) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
  }
};

// Repeats the bits of x until at least 8 are filled, then keeps the top 8, so that the largest
// input reaches 255. For x = 22 in 5 bits, the second pass gives 22 * 32 + 22 = 726 with 10 bits
// filled, and 726 >> 2 is 181. The loop needs bits above 0, which FieldValue makes sure of.
uint8_t Widen(uint32_t x, int bits) {
  uint32_t out = 0;
  int filled = 0;
  for (; filled < 8; filled += bits) out = (out << bits) | x;
  return uint8_t(out >> (filled - 8));
}

uint8_t FieldValue(const Field& f, uint32_t v) {
  if (f.mask == 0) return 0;
  const uint32_t x = (v & f.mask) >> f.shift;
  // A field of 8 bits or more keeps its top 8: a 10-bit 1023 is shifted by 2 and gives 255.
  // Narrower fields are scaled up by Widen.
  return f.bits >= 8 ? uint8_t(x >> (f.bits - 8)) : Widen(x, f.bits);
}

// What ReadLayout has learned about a DIB, in the form the decoders need. The rows pointer leads
// into the caller's buffer and is not owned, so a layout must not outlive those bytes.
struct DibLayout {
  int width = 0, height = 0;  // height above 0
  bool topDown = false;
  int depth = 0;
  DWORD compression = BI_RGB;
  int colours = 0;  // palette entries used
  Field red, green, blue, alpha;
  // Starts black, so indices beyond the stored entries still have a defined colour.
  rgbPixel palette[256] = {};
  const uint8_t* rows = nullptr;
  // Set for uncompressed and bit-field rows; for run-length coded rows it stays 0 and runBytes
  // holds the length instead.
  size_t rowBytes = 0;
  size_t runBytes = 0;  // run-length coded: the bytes of the codes
};

// Checks header, masks, table and rows against length before the decoders read pixels. A
// bitsOffset of 0 means that the rows follow the table directly. After a false result d may be
// partly filled and should be discarded.
bool ReadLayout(const uint8_t* dib, size_t length, size_t bitsOffset, DibLayout& d) {
  // 12 bytes is the smallest header accepted, and enough for the fields read before the header's
  // own size is known.
  if (dib == nullptr || length < 12) return false;
  const uint32_t headerSize = Le32(dib);
  size_t at = headerSize;
  int entryBytes = 4;
  long long height;
  uint32_t clrUsed = 0;
  // The short core header stores its width and height as unsigned 16-bit numbers, so it cannot
  // describe a top-down picture, and its palette entries take 3 bytes instead of 4.
  if (headerSize == 12) {
    d.width = Le16(dib + 4);
    height = Le16(dib + 6);
    d.depth = Le16(dib + 10);
    entryBytes = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    if (length < headerSize) return false;
    const int32_t w = int32_t(Le32(dib + 4)), h = int32_t(Le32(dib + 8));
    // INT32_MIN is refused because its positive counterpart does not fit the int that holds the
    // height.
    if (w <= 0 || h == 0 || h == INT32_MIN) return false;
    d.width = w;
    height = h;
    d.depth = Le16(dib + 14);
    d.compression = Le32(dib + 16);
    clrUsed = Le32(dib + 32);
    if (d.compression == BI_BITFIELDS || d.compression == BI_ALPHABITFIELDS) {
      const size_t masks = d.compression == BI_BITFIELDS ? 3 : 4;
      // The masks stand at 40, inside a larger header or after a smaller
      // one.
      const uint8_t* m = dib + 40;
      const size_t masksEnd = 40 + masks * 4;
      if (length < masksEnd) return false;
      // After a 40-byte header the three or four masks push the table to byte 52 or 56. A 108-byte
      // header already contains them, so the position stays at 108.
      if (at < masksEnd) at = masksEnd;
      d.red = Field(Le32(m)), d.green = Field(Le32(m + 4)), d.blue = Field(Le32(m + 8));
      // A fourth mask exists with BI_ALPHABITFIELDS or inside a header of at least 56 bytes. In
      // both cases the length checks above already cover bytes 52 to 55.
      if (masks == 4 || headerSize >= 56) d.alpha = Field(Le32(m + 12));
    }
  } else {
    return false;
  }
  if (d.width <= 0 || height == 0) return false;
  // A negative height marks rows stored from the top down; from here on the sign lives in topDown
  // and the height is positive.
  d.topDown = height < 0;
  d.height = int(height < 0 ? -height : height);
  if (!PictureWithinReadLimit(d.width, d.height)) return false;
  const int depth = d.depth;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  const bool fields = d.compression == BI_BITFIELDS || d.compression == BI_ALPHABITFIELDS;
  const bool runs = (d.compression == BI_RLE8 && depth == 8) || (d.compression == BI_RLE4 && depth == 4);
  if (!(d.compression == BI_RGB || runs || (fields && (depth == 16 || depth == 32)))) return false;
  // Run-length rows are stored bottom-up only.
  if (runs && d.topDown) return false;
  // Uncompressed 16-bit pixels carry no masks of their own and are read as 5 bits each of red,
  // green and blue, with the top bit unused.
  if (d.compression == BI_RGB && depth == 16) d.red = Field(0x7C00), d.green = Field(0x03E0), d.blue = Field(0x001F);
  if (depth <= 8) {
    const uint32_t most = 1u << depth;
    // The table may be longer or shorter than the depth can address. With 20 entries stored at 4
    // bits, 16 count as used, but the rows begin after all 20; with 5 entries at 8 bits, 5 count
    // as used.
    const uint32_t stored = clrUsed != 0 ? clrUsed : most;
    // The position cannot be past length here, because each header branch has checked that, so the
    // unsigned subtraction does not wrap.
    if (stored > 256 || length - at < size_t(stored) * size_t(entryBytes)) return false;
    d.colours = int(stored < most ? stored : most);
    for (uint32_t i = 0; i < stored && i < 256; ++i) {
      const uint8_t* e = dib + at + size_t(i) * size_t(entryBytes);
      d.palette[i] = rgbPixel{e[2], e[1], e[0]};
    }
    at += size_t(stored) * size_t(entryBytes);
  } else if (clrUsed != 0) {
    // A colour table may stand before the rows of any depth.
    if (clrUsed > 256 || length - at < size_t(clrUsed) * 4) return false;
    at += size_t(clrUsed) * 4;
  }
  // An explicit offset replaces the position worked out so far, which is how a caller can place
  // the rows behind a table longer than the entries in use.
  if (bitsOffset != 0) at = bitsOffset;
  if (at > length) return false;
  d.rows = dib + at;
  if (runs) {
    d.runBytes = length - at;
    return true;
  }
  d.rowBytes = size_t(RowBytes(d.width, depth));
  // Dividing the remaining bytes by the row size avoids a product that could overflow. The row
  // size is not 0 since the width is positive, and the last row must be present with its padding.
  return (length - at) / d.rowBytes >= size_t(d.height);
}

// Walks run-length coded indices (8 or 4 bits), calling put(x, y, count,
// literal, value) for each run of count pixels from (x, y), y counting from
// the bottom: the indices are the literal codes' (4 bits each when the
// depth is 4) or, with a null literal, the run's value. False when a literal
// passes the codes' end or the codes end before the last row.
template <class Put>
bool WalkRuns(const DibLayout& d, Put put) {
  const size_t h = size_t(d.height);
  const uint8_t* p = d.rows;
  const size_t n = d.runBytes;
  const bool four = d.depth == 4;
  size_t at = 0, x = 0, y = 0;
  // Each code takes two bytes. The bytes 3, 7, 0, 0, 0, 1 give a run of three pixels of value 7 at
  // (0, 0), then the end of the line, which moves to x = 0 and y = 1, then the end of the picture.
  while (at + 2 <= n) {
    const uint8_t count = p[at], value = p[at + 1];
    at += 2;
    // Neither the walk nor x is limited to the width, so the callback has to drop what falls
    // outside the picture.
    if (count > 0) {
      put(x, y, count, nullptr, value);
      x += count;
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // jump
      if (at + 2 > n) return false;
      // The two bytes after the jump code are the distances to the right and upwards; pixels
      // passed over are not reported.
      x += p[at], y += p[at + 1];
      at += 2;
    } else {  // literal indices, padded to 16 bits
      const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      if (n - at < bytes) return false;
      put(x, y, value, p + at, 0);
      x += value;
      // Five literal 4-bit indices take (5 + 1) / 2 = 3 bytes and one byte of padding, so the
      // position moves by 4.
      at += bytes + (bytes & 1);
      // The padding byte may be missing at the very end of the data; the indices themselves were
      // checked above, so this is no error.
      if (at > n) at = n;
    }
    if (y >= h) return true;
  }
  // Without an end-of-picture code the walk still succeeds if it got as far as the last row: for a
  // height of 4 that is y = 3 or more.
  return y + 1 >= h;
}

// Run-length coded indices into the pixels of out (the picture's size),
// its first row first. The codes are walked once before any pixel is
// written, so that codes which cannot make the picture cost no picture.
// Pixels the codes leave out stay 0; pixels they put outside the picture
// (writers code the rows' padding too) are dropped.
bool CheckRuns(const DibLayout& d) {
  return WalkRuns(d, [](size_t, size_t, unsigned, const uint8_t*, uint8_t) {});
}

// The result of the walk is not looked at here, so CheckRuns must have accepted the same layout
// first. The picture passed in must have the layout's width and height.
void DecodeRuns(const DibLayout& d, indexedBitmap& out) {
  const size_t w = size_t(d.width), h = size_t(d.height);
  const bool four = d.depth == 4;
  WalkRuns(d, [&](size_t x, size_t y, unsigned count, const uint8_t* literal, uint8_t value) {
    if (y >= h || x >= w) return;
    indexedPixel* line = out.GetLine(int(h - 1 - y));
    const size_t end = std::min(w, x + count);
    for (size_t k = 0; x + k < end; ++k) {
      // Two 4-bit indices share a byte, high half first, for runs as well as literals: a run of 3
      // with the value 0x3A gives 3, 10, 3.
      const uint8_t b = literal != nullptr ? literal[four ? k / 2 : k] : value;
      line[x + k].v = four ? uint8_t(k % 2 ? b & 0xF : b >> 4) : b;
    }
  });
}

// The picture of a layout as an indexed, RGB or RGBA bitmap, top row first.
Bitmap* DecodeLayout(const DibLayout& d) {
  const int w = d.width, h = d.height;
  // Gives the stored row for line y counted from the top, whichever way the rows are stored. It
  // serves the row formats only, as run-length data has no fixed row size.
  auto row = [&](int y) { return d.rows + d.rowBytes * size_t(d.topDown ? y : h - 1 - y); };
  if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
    if (!CheckRuns(d)) return nullptr;
    auto* out = new indexedBitmap(w, h);
    // SetLut gets at least two colours even if the DIB stores one; the second is then the black
    // entry that the layout's palette started with.
    out->SetLut(d.palette, d.colours < 2 ? 2 : d.colours);
    DecodeRuns(d, *out);
    return out;
  }
  if (d.depth <= 8) {
    auto* out = new indexedBitmap(w, h);
    out->SetLut(d.palette, d.colours < 2 ? 2 : d.colours);
    const int perByte = 8 / d.depth;
    const unsigned mask = (1u << d.depth) - 1;
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = row(y);
      indexedPixel* line = out->GetLine(y);
      for (int x = 0; x < w; ++x) {
        // The leftmost pixel sits in the highest bits. At 4 bits and x = 3 the byte is 3 / 2 = 1
        // and the shift is 8 - 4 * (1 + 1) = 0, the low half of the second byte.
        const int shift = 8 - d.depth * (x % perByte + 1);
        line[x].v = uint8_t((in[x / perByte] >> shift) & mask);
      }
    }
    return out;
  }
  const bool alpha = d.depth == 32;
  if (!alpha) {
    auto* out = new rgbBitmap(w, h);
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = row(y);
      rgbPixel* line = out->GetLine(y);
      for (int x = 0; x < w; ++x) {
        if (d.depth == 24) {
          line[x] = rgbPixel{in[3 * x + 2], in[3 * x + 1], in[3 * x]};
        } else {
          // The channel masks come from the DIB or, for uncompressed rows, from the 5-5-5 defaults
          // that ReadLayout fills in.
          const uint32_t v = Le16(in + 2 * x);
          line[x] = rgbPixel{FieldValue(d.red, v), FieldValue(d.green, v), FieldValue(d.blue, v)};
        }
      }
    }
    return out;
  }
  auto* out = new rgbaBitmap(w, h);
  const bool fields = d.compression != BI_RGB;
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = row(y);
    rgbaPixel* line = out->GetLine(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = in + 4 * x;
      // In uncompressed 32-bit rows the fourth byte is first taken as an opacity; whether it
      // really is one is decided after the whole picture has been read.
      uint8_t r = p[2], g = p[1], b = p[0], a = p[3];
      if (fields) {
        const uint32_t v = Le32(p);
        r = FieldValue(d.red, v), g = FieldValue(d.green, v), b = FieldValue(d.blue, v);
        // Bit fields without an alpha mask make each pixel opaque, which also keeps anyAlpha true,
        // so the pass at the end is not needed for them.
        a = d.alpha.mask != 0 ? FieldValue(d.alpha, v) : 255;
      }
      anyAlpha |= a != 0;
      line[x] = rgbaPixel{r, g, b, uint8_t(255 - a)};
    }
  }
  // Rows whose fourth byte is never set carry no alpha: they are opaque.
  if (!anyAlpha)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out->GetLine(y)[x].a = 0;
  return out;
}

// Takes over bitmap: the caller goes on with the returned pointer alone. BITMAP_NONE, or a type
// that already matches, returns the same object. A failed conversion deletes the input and returns
// null.
Bitmap* ToType(Bitmap* bitmap, BitmapType type) {
  if (bitmap == nullptr || type == BITMAP_NONE || bitmap->GetType() == type) return bitmap;
  Bitmap* converted = bitmap->ConvertToType(type, true);
  if (converted == nullptr) bitmap->DeleteBitmap();
  return converted;
}

}  // namespace

// Returns a new picture that the caller must release with DeleteBitmap, or null for bytes
// ReadLayout refuses. With BITMAP_NONE the picture keeps the type that DecodeLayout chose.
Bitmap* ConvertPackedDIB(BitmapType type, const uint8_t* dib, size_t length, size_t bitsOffset) {
  DibLayout layout;
  if (!ReadLayout(dib, length, bitsOffset, layout)) return nullptr;
  Bitmap* picture = nullptr;
  try {
    picture = DecodeLayout(layout);
  } catch (CXException*) {
    // The exception is thrown by pointer, so it has to be disposed of here before the failure is
    // reported as null.
    XDeleteThreadException();
    return nullptr;
  }
  return ToType(picture, type);
}

Bitmap* ConvertNTBitmap(BitmapType type, const BITMAPINFOHEADER* header) {
  if (header == nullptr) return nullptr;
  // A DIB in memory is as long as its header says.
  DibLayout layout;
  const auto* bytes = reinterpret_cast<const uint8_t*>(header);
  // 16 bytes leave room for up to four channel masks and 1024 for a table of 256 four-byte
  // entries, which may follow the header.
  size_t length = header->biSize + 16 + 1024;
  // Width and height are at these offsets only in headers of 40 bytes or more; the shorter header
  // lays out its fields differently, so they are not read from it.
  if (header->biSize >= 40 && header->biWidth > 0 && header->biHeight != 0 && header->biHeight != INT32_MIN) {
    const long long h = header->biHeight < 0 ? -(long long)header->biHeight : header->biHeight;
    length += size_t(RowBytes(header->biWidth, header->biBitCount) * (unsigned long long)h) +
              size_t(NTBitmap::PaletteSize(header));
  }
  return ConvertPackedDIB(type, bytes, length);
}

// Reads the pixels with GetDIBits and leaves the handle with its owner. An 8-bit bitmap stays
// indexed, and other depths are read as 24 or 32 bits before the conversion to type.
Bitmap* ConvertNTBitmap(BitmapType type, HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0 ||
      !PictureWithinReadLimit(info.bmWidth, info.bmHeight))
    return nullptr;
  if (info.bmBitsPixel == 8) {
    // The indices and the whole table, as a packed DIB.
    std::vector<uint8_t> dib(sizeof(BITMAPINFO256) + RowBytes(info.bmWidth, 8) * size_t(info.bmHeight));
    auto* header = reinterpret_cast<BITMAPINFO256*>(dib.data());
    header->bmiHeader = HeaderOf(info.bmWidth, info.bmHeight, 8).bmiHeader;
    // The rows go behind the full table, while GetDIBits fills in the table itself through the
    // header at the front of the same buffer.
    if (GetDIBits(nullptr, bitmap, 0, UINT(info.bmHeight), dib.data() + sizeof(BITMAPINFO256),
                  reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS) != info.bmHeight)
      return nullptr;
    // Declares the full table used, so that ReadLayout looks for the rows after 256 entries, where
    // GetDIBits has just put them.
    header->bmiHeader.biClrUsed = 256;
    return ConvertPackedDIB(type, dib.data(), dib.size());
  }
  // The fourth byte is fetched only when the caller wants RGBA or takes whatever there is; for
  // other types GDI delivers 24 bits and alpha is left out.
  const int depth = info.bmBitsPixel == 32 && (type == BITMAP_NONE || type == BITMAP_RGBA) ? 32 : 24;
  BITMAPINFO header = HeaderOf(info.bmWidth, info.bmHeight, depth);
  std::vector<uint8_t> dib(kHeaderSize + header.bmiHeader.biSizeImage);
  const UINT height = UINT(info.bmHeight);
  if (GetDIBits(nullptr, bitmap, 0, height, dib.data() + kHeaderSize, &header, DIB_RGB_COLORS) != int(height))
    return nullptr;
  std::memcpy(dib.data(), &header.bmiHeader, kHeaderSize);
  DibLayout layout;
  if (!ReadLayout(dib.data(), dib.size(), 0, layout)) return nullptr;
  Bitmap* picture = nullptr;
  try {
    if (depth == 32) {
      // Alpha as the window layer holds it, a zero alpha included.
      auto* out = new rgbaBitmap(layout.width, layout.height);
      for (int y = 0; y < layout.height; ++y) {
        const uint8_t* in = layout.rows + layout.rowBytes * size_t(layout.height - 1 - y);
        for (int x = 0; x < layout.width; ++x)
          out->GetLine(y)[x] = rgbaPixel{in[4 * x + 2], in[4 * x + 1], in[4 * x], uint8_t(255 - in[4 * x + 3])};
      }
      picture = out;
    } else {
      picture = DecodeLayout(layout);
    }
  } catch (CXException*) {
    XDeleteThreadException();
    return nullptr;
  }
  return ToType(picture, type);
}

Bitmap* ConvertFromCBitmap(BitmapType type, const CBitmap& bitmap) { return ConvertNTBitmap(type, HBITMAP(bitmap)); }

// The rows must be bottom-up, in blue, green, red order and padded to 4 bytes, with height times
// the padded row size available, as no length is passed to check. The caller owns the result.
rgbBitmap* Convert24BitNTBitmap(unsigned int width, unsigned int height, const uint8_t* rows) {
  if (width == 0 || height == 0 || rows == nullptr || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return nullptr;
  auto* out = new rgbBitmap(int(width), int(height));
  const size_t row = size_t(RowBytes(width, 24));
  for (unsigned y = 0; y < height; ++y) {
    const uint8_t* in = rows + row * size_t(height - 1 - y);
    rgbPixel* line = out->GetLine(int(y));
    for (unsigned x = 0; x < width; ++x) line[x] = rgbPixel{in[3 * x + 2], in[3 * x + 1], in[3 * x]};
  }
  return out;
}

// Takes over both pictures: each is returned, converted or deleted, so the caller must not use
// them afterwards. The mask supplies alpha only when the colour picture has no useful alpha
// itself.
Bitmap* BitmapFromIconParts(Bitmap* colour, Bitmap* mask) {
  // With a mask alone the result is the mask as a grey picture; with neither part it is null.
  if (colour == nullptr) return mask != nullptr ? ToType(mask, BITMAP_G8) : nullptr;
  auto* rgba = dynamic_cast<rgbaBitmap*>(colour);
  // A colour picture with alpha of its own needs no mask.
  if (rgba != nullptr && !rgba->IsFullyTransparent()) {
    if (mask != nullptr) mask->DeleteBitmap();
    // Alpha that is opaque throughout adds nothing, so the picture is reduced to RGB.
    if (rgba->IsFullyOpaque()) return ToType(rgba, BITMAP_RGB);
    return rgba;
  }
  if (mask == nullptr) return ToType(colour, BITMAP_RGB);
  rgbBitmap* rgb = static_cast<rgbBitmap*>(ToType(colour, BITMAP_RGB));
  Bitmap* alpha = ToType(mask, BITMAP_ALPHA);
  // Either conversion may have failed and already deleted its own input, so just the one that
  // succeeded is left to release.
  if (rgb == nullptr || alpha == nullptr) {
    if (rgb) rgb->DeleteBitmap();
    if (alpha) alpha->DeleteBitmap();
    return nullptr;
  }
  // The false argument keeps rgb alive, which matters because it is still needed as the result
  // when no combined picture comes out or its alpha is opaque throughout.
  rgbaBitmap* combined = rgbaBitmap::CreateRGBABitmap(rgb, alpha, false);
  alpha->DeleteBitmap();
  if (combined == nullptr || combined->IsFullyOpaque()) {
    if (combined) combined->DeleteBitmap();
    return rgb;
  }
  rgb->DeleteBitmap();
  return combined;
}

bool StretchCBitmap(CBitmap& bitmap, int width, int height) {
  BITMAP info{};
  if (HBITMAP(bitmap) == nullptr || bitmap.GetBitmap(&info) == 0) return false;
  // A bitmap that already has the wanted size keeps its handle and its format.
  if (info.bmWidth == width && info.bmHeight == height) return true;
  Bitmap* picture = ConvertNTBitmap(BITMAP_NONE, HBITMAP(bitmap));
  if (picture == nullptr) return false;
  const bool resized = picture->Resize(width, height, true) != 0;
  NTBitmap section;
  // The pixels are premultiplied here because the new section takes the place of a GDI bitmap,
  // where alpha is expected in that form.
  if (resized) section.Attach(picture, true, true);
  picture->DeleteBitmap();
  if (!resized || section.GetHandle() == nullptr) return false;
  // The old bitmap goes only after the resized section exists, so the failures above leave the
  // caller's bitmap as it was.
  bitmap.DeleteObject();
  return bitmap.Attach(section.SafeDetach()) != 0;
}

// Whatever bitmap held before is deleted even if loading then fails. A size of -1 by -1 keeps the
// size stored in the resource.
bool StretchCBitmapFromResource(unsigned int id, CBitmap& bitmap, const CSize& size) {
  bitmap.DeleteObject();
  if (!bitmap.LoadBitmap(id)) return false;
  if (size.cx == -1 && size.cy == -1) return true;
  return StretchCBitmap(bitmap, size.cx, size.cy);
}

// --- NTBitmap ------------------------------------------------------------------------------

NTBitmap::NTBitmap(const Bitmap* source, bool useAlpha) { Attach(source, useAlpha, true); }
NTBitmap::NTBitmap(const CBitmap* source) {
  if (source != nullptr) ConvertFromCBitmap(*source);
}
NTBitmap::NTBitmap(const NTBitmap* other) { Attach(other); }
// Copies are deep: the pixels go into a new section, so the two objects can be changed or
// destroyed independently.
NTBitmap::NTBitmap(const NTBitmap& other) { Attach(&other); }
NTBitmap& NTBitmap::operator=(const NTBitmap& other) {
  if (this != &other) Attach(&other);
  return *this;
}
NTBitmap::~NTBitmap() { Detach(); }

// Despite its name this deletes the owned bitmap. SafeDetach is the one that hands it over
// undeleted, and both leave the object empty.
void NTBitmap::Detach() {
  if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  m_nWidth = m_nHeight = m_nBitsPerPixel = 0;
}

// After this call the caller owns the handle and must delete it.
HBITMAP NTBitmap::SafeDetach() {
  HBITMAP handle = m_hBitmap;
  m_hBitmap = nullptr;
  m_nWidth = m_nHeight = m_nBitsPerPixel = 0;
  return handle;
}

bool NTBitmap::MakeSection(int width, int height, int depth, const uint8_t* rows, const RGBQUAD* colours) {
  // The old section goes first, so rows must not point into this object's own pixels, for example
  // at what GetBitmapPtr returned.
  Detach();
  if (width <= 0 || height <= 0) return false;
  if (depth == 8) {
    // Built in the thread's scratch header: 256 entries, those not given
    // black.
    BITMAPINFO256* info = GetThreadBitmapInfo();
    // This clears the whole scratch structure, so colours must not point into it; its entries
    // would be black by the time they are copied.
    InitBitmapInfo(info, width, height, 8, nullptr, 256);
    info->bmiHeader.biSizeImage = DWORD(RowBytes(width, 8) * (unsigned long long)height);
    // Copies the whole table, so a caller passing colours must supply 256 entries even if fewer
    // are in use.
    if (colours != nullptr) std::memcpy(info->bmiColors, colours, sizeof info->bmiColors);
    const auto& header = *reinterpret_cast<const BITMAPINFO*>(info);
    m_hBitmap = rows != nullptr ? SectionOf(header, rows)
                                : CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, nullptr, nullptr, 0);
  } else {
    const BITMAPINFO info = HeaderOf(width, height, depth);
    m_hBitmap = rows != nullptr ? SectionOf(info, rows)
                                : CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  }
  // The sizes are recorded even if GDI gave no handle, so the handle and not the width tells
  // whether there is a section.
  m_nWidth = width, m_nHeight = height, m_nBitsPerPixel = depth;
  return m_hBitmap != nullptr;
}

// Depths other than 32 become 8 when below 24 and 24 otherwise, so a request for 16 bits gives an
// 8-bit section. The result is true whatever MakeSection reported; GetHandle shows whether it
// worked.
bool NTBitmap::Create(int width, int height, int bitsPerPixel) {
  MakeSection(width, height, bitsPerPixel == 32 ? 32 : bitsPerPixel < 24 ? 8 : 24, nullptr);
  return true;
}

bool NTBitmap::Attach(const NTBitmap* other) {
  if (other == this) return true;
  if (other == nullptr || other->GetHandle() == nullptr) {
    Detach();
    return true;
  }
  std::vector<uint8_t> rows;
  // A local structure is used instead of the thread's scratch header, because MakeSection clears
  // that one before it copies the colours.
  BITMAPINFO256 info{};
  if (!other->GetRows(rows) || !other->GetBitmapInfo(&info)) {
    Detach();
    return false;
  }
  return MakeSection(other->m_nWidth, other->m_nHeight, other->m_nBitsPerPixel, rows.data(), info.bmiColors);
}

bool NTBitmap::Attach(const wchar_t* resourceName) {
  CBitmap loaded;
  // The loaded bitmap is owned by the local CBitmap, which frees it on return; this object keeps a
  // section with a copy of the pixels.
  loaded.Attach(LoadBitmapW(AfxGetResourceHandle(), resourceName));
  ConvertFromCBitmap(loaded);
  return true;
}

// Builds a new section from a library picture, which is only read. True comes back even if the
// picture was empty or could not be converted, so callers look at the handle. premultiply matters
// for 32-bit results alone.
bool NTBitmap::Attach(const Bitmap* source, bool useAlpha, bool premultiply) {
  Detach();
  if (source == nullptr || source->GetWidth() <= 0 || source->GetHeight() <= 0) return true;
  const int width = source->GetWidth(), height = source->GetHeight();
  BitmapType family = source->GetBaseClass();
  // What the section is made from: RGBA and grey with alpha as they are
  // (with alpha), an image-library picture with alpha as RGBA, indexed
  // colours through their palette, anything else as RGB.
  if (family == BITMAP_MAGICK && !(useAlpha && source->HasAlpha()) && AttachPalettePicture(source)) return true;
  // Pictures without usable alpha end up as RGB here, including image-library pictures that
  // AttachPalettePicture turned down. RGBA and grey with alpha lose their alpha when useAlpha is
  // false.
  if (family == BITMAP_MAGICK) family = useAlpha && source->HasAlpha() ? BITMAP_RGBA : BITMAP_RGB;
  else if ((family == BITMAP_RGBA || family == BITMAP_GA) && !useAlpha) family = BITMAP_RGB;
  else if (family != BITMAP_RGBA && family != BITMAP_GA && family != BITMAP_INDEXED) family = BITMAP_RGB;
  const Bitmap* pixels = source;
  Bitmap* converted = nullptr;
  if (family != source->GetBaseClass()) {
    converted = const_cast<Bitmap*>(source)->ConvertToType(family, false);
    if (converted == nullptr) return true;
    pixels = converted;
  }
  if (family == BITMAP_INDEXED) {
    // Indices stay indices: an 8-bit section, its table the palette.
    const auto* indexed = static_cast<const indexedBitmap*>(pixels);
    const size_t row = size_t(RowBytes(width, 8));
    std::vector<uint8_t> rows(row * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
      const indexedPixel* line = indexed->GetLine(y);
      uint8_t* out = rows.data() + row * size_t(height - 1 - y);
      for (int x = 0; x < width; ++x) out[x] = line[x].v;
    }
    RGBQUAD colours[256] = {};
    const int count = std::min<int>(indexed->GetColorNbr(), 256);
    for (int i = 0; i < count; ++i)
      colours[i] = RGBQUAD{indexed->GetLut()[i].b, indexed->GetLut()[i].g, indexed->GetLut()[i].r, 0};
    if (converted != nullptr) converted->DeleteBitmap();
    // The section starts with a black table, and the palette is written into it afterwards, so
    // entries beyond count stay black.
    if (MakeSection(width, height, 8, rows.data())) SetColorMap(this, colours, count);
    return true;
  }
  const int depth = family == BITMAP_RGBA || family == BITMAP_GA ? 32 : 24;
  const size_t row = size_t(RowBytes(width, depth));
  std::vector<uint8_t> rows(row * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = rows.data() + row * size_t(height - 1 - y);
    const void* line = pixels->GetLine(y);
    for (int x = 0; x < width; ++x, out += depth / 8) {
      SPix p;
      if (family == BITMAP_RGBA) {
        const rgbaPixel& c = static_cast<const rgbaPixel*>(line)[x];
        p = SPix(c.r, c.g, c.b, c.a);
      } else if (family == BITMAP_GA) {
        const gaPixel& c = static_cast<const gaPixel*>(line)[x];
        p = SPix(c.v, c.v, c.v, c.a);
      } else {
        const rgbPixel c = static_cast<const rgbPixel*>(line)[x];
        out[0] = c.b, out[1] = c.g, out[2] = c.r;
        // The loop header still moves out on by 3 bytes after this, so the RGB path merely skips
        // the alpha step.
        continue;
      }
      if (premultiply) {
        PutPremultiplied(out, uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a));
      } else {
        // Without premultiplying, the colours stay as they are and only the transparency is turned
        // into an opacity: 55 becomes 200.
        out[0] = uint8_t(p.b), out[1] = uint8_t(p.g), out[2] = uint8_t(p.r), out[3] = uint8_t(255 - p.a);
      }
    }
  }
  if (converted != nullptr) converted->DeleteBitmap();
  MakeSection(width, height, depth, rows.data());
  return true;
}

// Copies the section's pixels bottom-up in its own depth, with padded rows. It succeeds only if
// GetDIBits delivered the full height.
bool NTBitmap::GetRows(std::vector<uint8_t>& rows) const {
  rows.clear();
  if (m_hBitmap == nullptr) return false;
  // Room for the table that 8-bit rows bring after the header.
  BITMAPINFO256 info{};
  info.bmiHeader = HeaderOf(m_nWidth, m_nHeight, m_nBitsPerPixel).bmiHeader;
  rows.assign(info.bmiHeader.biSizeImage, 0);
  return GetDIBits(nullptr, m_hBitmap, 0, UINT(m_nHeight), rows.data(), reinterpret_cast<BITMAPINFO*>(&info),
                   DIB_RGB_COLORS) == m_nHeight;
}

bool NTBitmap::GetBitmapInfo(BITMAPINFO256* info) const {
  if (info == nullptr || m_hBitmap == nullptr) return false;
  DIBSECTION section{};
  const bool described = GetDIBSection(&section);
  // A count of 0 is kept as 0, and DIBNumColors then takes the number of entries from the depth.
  const DWORD used = described ? section.dsBmih.biClrUsed : 0;
  InitBitmapInfo(info, m_nWidth, m_nHeight, m_nBitsPerPixel, nullptr, m_nBitsPerPixel <= 8 ? int(used) : 0);
  info->bmiHeader.biSizeImage = DWORD(RowBytes(m_nWidth, m_nBitsPerPixel) * (unsigned long long)m_nHeight);
  if (m_nBitsPerPixel <= 8) {
    // The table as the section holds it: the entries in use, or all of
    // them by depth.
    const int count = DIBNumColors(&info->bmiHeader);
    CDC memory;
    if (!memory.CreateCompatibleDC(nullptr)) return false;
    // GDI reads a section's colour table through a device context, so the section has to be
    // selected for the call. The former bitmap is put back before the context goes away.
    HGDIOBJ old = memory.SelectObject(HGDIOBJ(m_hBitmap));
    GetDIBColorTable(memory, 0, UINT(count), info->bmiColors);
    memory.SelectObject(old);
  }
  return true;
}

bool NTBitmap::GetDIBSection(DIBSECTION* section) const {
  return section != nullptr && m_hBitmap != nullptr &&
         GetObject(m_hBitmap, sizeof *section, section) == int(sizeof *section);
}

// The pointer belongs to the section and becomes invalid as soon as this object detaches or builds
// a new one.
const void* NTBitmap::GetBitmapPtr() const {
  DIBSECTION section{};
  return GetDIBSection(&section) ? section.dsBm.bmBits : nullptr;
}

void NTBitmap::SetColorMap(NTBitmap* bitmap, const RGBQUAD* colours, int count) {
  if (bitmap == nullptr || bitmap->m_hBitmap == nullptr || colours == nullptr || count <= 0) return;
  CDC memory;
  if (!memory.CreateCompatibleDC(nullptr)) return;
  HGDIOBJ old = memory.SelectObject(HGDIOBJ(bitmap->m_hBitmap));
  // Entries from 0 up to count are replaced and the rest keep their colours; more than 256 are
  // ignored.
  SetDIBColorTable(memory, 0, UINT(std::min(count, 256)), colours);
  memory.SelectObject(old);
}

// Resets the whole structure, then fills in a bottom-up header. Count is limited to 0 to 256 and
// used below 24 bits only; palette may be null, which leaves the table black, and otherwise must
// hold count entries.
void NTBitmap::InitBitmapInfo(BITMAPINFO256* info, int width, int height, int bitsPerPixel, const rgbPixel* palette,
                              int count) {
  std::memset(info, 0, sizeof *info);
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = kHeaderSize, h.biWidth = width, h.biHeight = height, h.biPlanes = 1;
  h.biBitCount = WORD(bitsPerPixel), h.biCompression = BI_RGB;
  if (bitsPerPixel < 24) {
    if (count < 0) count = 0;
    if (count > 256) count = 256;
    h.biClrUsed = h.biClrImportant = DWORD(count);
    if (palette != nullptr)
      for (int i = 0; i < count; ++i) info->bmiColors[i] = RGBQUAD{palette[i].b, palette[i].g, palette[i].r, 0};
  }
}

// The size of the table in bytes, at 4 per entry; DIBNumColors gives the matching number of
// entries. A biClrUsed of 5 gives 20 here and 5 there, and 0 stands for the full table of the
// depth.
int NTBitmap::PaletteSize(const BITMAPINFOHEADER* header) {
  if (header->biClrUsed != 0) return int(header->biClrUsed * 4);
  switch (header->biBitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
  }
}

int NTBitmap::DIBNumColors(const BITMAPINFOHEADER* header) {
  if (header->biClrUsed != 0) return int(header->biClrUsed);
  switch (header->biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Dots per inch divided by 2.54 are dots per centimetre. At 96 dots per inch, 10 cm come to
// 377.95, which is cut to 377.
CSize NTBitmap::GetPixelPrintSize(CDC* dc, float widthCm, float heightCm) {
  return CSize(int(float(dc->GetDeviceCaps(LOGPIXELSX)) / 2.54f * widthCm),
               int(float(dc->GetDeviceCaps(LOGPIXELSY)) / 2.54f * heightCm));
}

// Never returns null: if the area is empty or a GDI object cannot be made, the caller gets an
// empty NTBitmap. The caller deletes the object in either case.
NTBitmap* NTBitmap::Capture(CDC* dc, const CRect& area, HICON cursor) {
  auto* result = new NTBitmap();
  CDC memory;
  CBitmap copy;
  if (dc == nullptr || area.Width() <= 0 || area.Height() <= 0 || !memory.CreateCompatibleDC(dc) ||
      !copy.CreateCompatibleBitmap(dc->GetSafeHdc(), area.Width(), area.Height()))
    return result;
  HGDIOBJ old = memory.SelectObject(HGDIOBJ(HBITMAP(copy)));
  ::BitBlt(memory, 0, 0, area.Width(), area.Height(), *dc, area.left, area.top, SRCCOPY);
  // The cursor on top, where the mouse is, less its hot spot.
  ICONINFO parts{};
  POINT mouse{};
  if (cursor != nullptr && GetCursorPos(&mouse) && GetIconInfo(cursor, &parts)) {
    // GetIconInfo makes new bitmaps for the colour and mask parts; only the hot spot is needed, so
    // they are deleted at once.
    if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
    if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
    // The mouse position is in screen coordinates, so area has to be as well. With the mouse at x
    // = 500, an area starting at 100 and a hot spot of 5, the cursor is drawn at 395.
    DrawIcon(memory, mouse.x - area.left - int(parts.xHotspot), mouse.y - area.top - int(parts.yHotspot), cursor);
  }
  // The bitmap has to be out of the context before its pixels are read, as GetDIBits does not work
  // on a selected bitmap.
  memory.SelectObject(old);
  result->ConvertFromCBitmap(copy);
  return result;
}

bool NTBitmap::ConvertFromCBitmap(const CBitmap& source) {
  BITMAP info{};
  Detach();
  if (HBITMAP(source) == nullptr || source.GetBitmap(&info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
    return true;
  // Depths other than 32 are read as 24 bits, so a bitmap with a palette becomes true colour here.
  const int depth = info.bmBitsPixel == 32 ? 32 : 24;
  BITMAPINFO header = HeaderOf(info.bmWidth, info.bmHeight, depth);
  std::vector<uint8_t> rows(header.bmiHeader.biSizeImage);
  if (GetDIBits(nullptr, HBITMAP(source), 0, UINT(info.bmHeight), rows.data(), &header, DIB_RGB_COLORS) !=
      info.bmHeight)
    return true;
  MakeSection(info.bmWidth, info.bmHeight, depth, rows.data());
  return true;
}

bool NTBitmap::ConvertToCBitmap(CBitmap& target) const {
  std::vector<uint8_t> rows;
  BITMAPINFO256 info{};
  if (!GetRows(rows) || !GetBitmapInfo(&info)) return false;
  // A target that already holds a bitmap keeps it and just receives the pixels; a new one is
  // created only for an empty target.
  if (HBITMAP(target) == nullptr && !target.CreateCompatibleBitmap(nullptr, m_nWidth, m_nHeight)) return false;
  // This DIB's header and colour table.
  return SetDIBits(nullptr, HBITMAP(target), 0, UINT(m_nHeight), rows.data(), reinterpret_cast<BITMAPINFO*>(&info),
                   DIB_RGB_COLORS) > 0;
}

// --- drawing -------------------------------------------------------------------------------

namespace {

// The section selected into a memory context for the life of the object.
class Selected {
 public:
  Selected(CDC* dc, HBITMAP bitmap) {
    // If the context cannot be made or the bitmap cannot be selected, for instance because another
    // context holds it, m_old stays null and Ok reports false.
    if (dc != nullptr && bitmap != nullptr && m_dc.CreateCompatibleDC(dc)) m_old = m_dc.SelectObject(HGDIOBJ(bitmap));
  }
  ~Selected() {
    // The section has to leave the context before the context is destroyed, so that its owner can
    // delete it later.
    if (m_old != nullptr) m_dc.SelectObject(m_old);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  bool Ok() const { return m_old != nullptr; }
  HDC Dc() const { return m_dc.GetSafeHdc(); }

 private:
  CDC m_dc;
  HGDIOBJ m_old = nullptr;
};

void Stretch(CDC* dc, const CRect& to, HDC from, const CRect& source, int mode) {
  // The caller's stretch mode is remembered and restored, since the device context is not ours.
  const int old = SetStretchBltMode(*dc, mode);
  StretchBlt(*dc, to.left, to.top, to.Width(), to.Height(), from, source.left, source.top, source.Width(),
             source.Height(), SRCCOPY);
  SetStretchBltMode(*dc, old);
}

}  // namespace

void NTBitmap::Draw(CDC* dc, int x, int y, float zoom, unsigned int flags) const {
  // The scaled size is cut to whole pixels: a width of 101 at a zoom of 0.5 gives 50.
  const CRect to(x, y, x + int(float(m_nWidth) * zoom), y + int(float(m_nHeight) * zoom));
  // Bit 8 selects the DrawDib path in this method; in the rectangle version of Draw the same bit
  // switches from HALFTONE to COLORONCOLOR.
  if (flags & 8) {
    DrawThroughDrawDib(dc, CRect(0, 0, m_nWidth, m_nHeight), to);
    return;
  }
  Selected s(dc, m_hBitmap);
  if (!s.Ok()) return;
  Stretch(dc, to, s.Dc(), CRect(0, 0, m_nWidth, m_nHeight), HALFTONE);
}

bool NTBitmap::Draw(CDC* dc, const CRect& rect, int flags, int sourceWidth, int sourceHeight) const {
  // A device that cannot stretch DIBs is left to the caller.
  if (dc == nullptr || !(dc->GetDeviceCaps(RASTERCAPS) & RC_STRETCHDIB)) return false;
  if (sourceWidth == -1) sourceWidth = m_nWidth;
  if (sourceHeight == -1) sourceHeight = m_nHeight;
  CRect to = rect;
  // Bit 1 keeps the proportions and bit 2 centres the result. A 200 by 100 source in a 100 by 100
  // rectangle has a scale of 0.5 and becomes 100 by 50, placed 25 pixels down when centred.
  // Without bit 1 the source fills the rectangle.
  if ((flags & 1) && sourceWidth > 0 && sourceHeight > 0) {
    const float scale = std::min(float(rect.Width()) / float(sourceWidth), float(rect.Height()) / float(sourceHeight));
    const int w = int(float(sourceWidth) * scale), h = int(float(sourceHeight) * scale);
    const int left = (flags & 2) ? rect.left + (rect.Width() - w) / 2 : rect.left;
    const int top = (flags & 2) ? rect.top + (rect.Height() - h) / 2 : rect.top;
    to = CRect(left, top, left + w, top + h);
  }
  Selected s(dc, m_hBitmap);
  if (s.Ok()) Stretch(dc, to, s.Dc(), CRect(0, 0, sourceWidth, sourceHeight), (flags & 8) ? COLORONCOLOR : HALFTONE);
  // True means that the device can stretch DIBs, even if there was no section to draw.
  return true;
}

// Works out position and scale without drawing, and the fitting methods share it. An empty picture
// gives the rectangle's corner and a scale of 1.
void NTBitmap::DrawToFitInfo(int& x, int& y, float& scale, const CRect& rect, int flags) const {
  x = rect.left, y = rect.top, scale = 1.0f;
  if (m_nWidth <= 0 || m_nHeight <= 0) return;
  const float sx = float(rect.Width()) / float(m_nWidth), sy = float(rect.Height()) / float(m_nHeight);
  scale = std::min(sx, sy);
  // Bit 4 stops small pictures from being enlarged. A 50 by 50 picture in a 200 by 100 rectangle
  // would get a scale of 2; with the bit it stays at 1 and, if centred, sits 75 pixels across and
  // 25 down.
  if ((flags & 4) && sx > 1.0f && sy > 1.0f) scale = 1.0f;
  if (flags & 2) {
    x = rect.left + int((float(rect.Width()) - float(m_nWidth) * scale) / 2.0f);
    y = rect.top + int((float(rect.Height()) - float(m_nHeight) * scale) / 2.0f);
  }
}

void NTBitmap::DrawToFit(CDC* dc, const CRect& rect, int flags) const {
  int x, y;
  float scale;
  DrawToFitInfo(x, y, scale, rect, flags);
  Draw(dc, x, y, scale, unsigned(flags));
}

void NTBitmap::DrawInViewport(CDC* dc, const CRect& source, const CRect& destination, unsigned int flags) const {
  // Bit 0x20 asks for blending and takes effect only if the picture has alpha; it is looked at
  // before bit 8, so blending wins when both are set.
  if ((flags & 0x20) && HasAlpha()) {
    AlphaDrawInViewport(dc, source, destination, 1.0f, int(flags));
    return;
  }
  if (flags & 8) {
    DrawThroughDrawDib(dc, source, destination);
    return;
  }
  Selected s(dc, m_hBitmap);
  if (s.Ok()) Stretch(dc, destination, s.Dc(), source, HALFTONE);
}

void NTBitmap::Blend(CDC* dc, const CRect& source, const CRect& destination, float opacity, int flags) const {
  Selected s(dc, m_hBitmap);
  if (!s.Ok()) return;
  // Opacity is meant to run from 0 to 1, and 0.5 becomes 127. With AC_SRC_ALPHA, AlphaBlend
  // expects colours already multiplied by their alpha, the form that Attach produces when
  // premultiply is set.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, uint8_t(int(opacity * 255.0f)), uint8_t(HasAlpha() ? AC_SRC_ALPHA : 0)};
  if (!(flags & 0x40)) {
    AlphaBlend(*dc, destination.left, destination.top, destination.Width(), destination.Height(), s.Dc(), source.left,
               source.top, source.Width(), source.Height(), blend);
    return;
  }
  // Onto a checkerboard of 16-pixel cells in destination coordinates.
  const int w = destination.Width(), h = destination.Height();
  if (w <= 0 || h <= 0) return;
  // The board and the picture are put together off screen and copied in one step, so the
  // destination does not show the board before the picture.
  CDC board;
  CBitmap surface;
  if (!board.CreateCompatibleDC(dc) || !surface.CreateCompatibleBitmap(*dc, w, h)) return;
  HGDIOBJ old = board.SelectObject(HGDIOBJ(HBITMAP(surface)));
  HBRUSH dark = CreateSolidBrush(0x808080), light = CreateSolidBrush(0xC0C0C0);
  const RECT all{0, 0, w, h};
  FillRect(board, &all, dark);
  // Starts at the multiple of 16 at or above the edge, negative edges included: for -5 the
  // remainder is 11 and the start is -16. The pattern thus stays fixed to the destination's
  // coordinates, not to the picture.
  for (int top = destination.top - (((destination.top % 16) + 16) % 16); top < destination.bottom; top += 16)
    for (int left = destination.left - (((destination.left % 16) + 16) % 16); left < destination.right; left += 16) {
      // Plain division rounds towards zero, so negative positions are handled apart: -16 gives
      // -((16 + 15) / 16) = -1, which keeps light and dark alternating across zero.
      const int column = left >= 0 ? left / 16 : -((-left + 15) / 16), row = top >= 0 ? top / 16 : -((-top + 15) / 16);
      // Cells with an even sum keep the dark colour that already covers the whole surface.
      if (((column + row) & 1) == 0) continue;
      const RECT cell{left - destination.left, top - destination.top, left - destination.left + 16,
                      top - destination.top + 16};
      FillRect(board, &cell, light);
    }
  DeleteObject(dark), DeleteObject(light);
  AlphaBlend(board, 0, 0, w, h, s.Dc(), source.left, source.top, source.Width(), source.Height(), blend);
  ::BitBlt(*dc, destination.left, destination.top, w, h, board, 0, 0, SRCCOPY);
  // The surface is destroyed before the board, as it was declared later, so it must be deselected
  // here to be deleted.
  board.SelectObject(old);
}

void NTBitmap::AlphaDrawInViewport(CDC* dc, const CRect& source, const CRect& destination, float opacity,
                                   int flags) const {
  if (opacity == 1.0f && !HasAlpha()) {
    // Bit 0x20 is removed so that DrawInViewport takes a plain path and does not lead back here.
    DrawInViewport(dc, source, destination, unsigned(flags) & ~0x20u);
    return;
  }
  Blend(dc, source, destination, opacity, flags);
}

void NTBitmap::AlphaDrawToFit(CDC* dc, const CRect& rect, float opacity, int flags) const {
  if (opacity == 1.0f && !HasAlpha()) {
    DrawToFit(dc, rect, flags);
    return;
  }
  int x, y;
  float scale;
  DrawToFitInfo(x, y, scale, rect, flags);
  const CRect to(x, y, x + int(float(m_nWidth) * scale), y + int(float(m_nHeight) * scale));
  // Bit 0x40 is removed, so this method blends straight onto the destination without the
  // checkerboard.
  Blend(dc, CRect(0, 0, m_nWidth, m_nHeight), to, opacity, flags & ~0x40);
}

void NTBitmap::DrawAlpha(CDC* dc, const CRect& rect, float opacity, unsigned int flags, int sourceWidth,
                         int sourceHeight) const {
  if (m_hBitmap == nullptr) return;
  if (opacity == 1.0f && !HasAlpha()) {
    Draw(dc, rect, int(flags), sourceWidth, sourceHeight);
    return;
  }
  if (sourceWidth == -1) sourceWidth = m_nWidth;
  if (sourceHeight == -1) sourceHeight = m_nHeight;
  // The blended picture fills rect as given; the bits for fitting and centring matter only on the
  // plain path through Draw.
  Blend(dc, CRect(0, 0, sourceWidth, sourceHeight), rect, opacity, int(flags) & ~0x40);
}

// --- palette pictures, the drawing handle and the per-thread caches ----------------------

bool NTBitmap::AttachPalettePicture(const Bitmap* source) {
  // Fills an 8-bit section straight from an image-library picture that has a palette of at most
  // 256 colours. False tells Attach to go on with its RGB conversion.
  const auto* picture = dynamic_cast<const magickBitmap*>(source);
  if (picture == nullptr || !picture->IsIndexedBitmap() || picture->GetImage() == nullptr ||
      picture->GetImage()->constImage()->colors > 256)
    return false;
  const int width = source->GetWidth(), height = source->GetHeight();
  std::vector<uint8_t> rows(size_t(RowBytes(width, 8)) * size_t(height), 0);
  RGBQUAD colours[256] = {};
  int count = 0;
  const_cast<magickBitmap*>(picture)->ConvertTo8NTBitmap(rows.data(), width, height, colours, count);
  // No colours means that the picture could not be taken over by palette, and nothing has been
  // changed in this object yet.
  if (count == 0) return false;
  if (MakeSection(width, height, 8, rows.data())) SetColorMap(this, colours, count);
  return true;
}

void NTBitmap::DrawThroughDrawDib(CDC* dc, const CRect& source, const CRect& destination) const {
  std::vector<uint8_t> rows;
  // The scratch header is shared with MakeSection on this thread, so no 8-bit section may be built
  // between filling it and the DrawDibDraw call.
  BITMAPINFO256* info = GetThreadBitmapInfo();
  HDRAWDIB drawer = static_cast<HDRAWDIB>(GetThreadDrawDib());
  if (dc == nullptr || drawer == nullptr || !GetRows(rows) || !GetBitmapInfo(info)) return;
  DrawDibDraw(drawer, *dc, destination.left, destination.top, destination.Width(), destination.Height(),
              &info->bmiHeader, rows.data(), source.left, source.top, source.Width(), source.Height(),
              DDF_HALFTONE | DDF_BUFFER | DDF_SAME_HDC);
}

namespace {

// Thread id to the thread's scratch header and to its drawing handle,
// both under one lock; released when the library closes.
std::mutex g_threadCacheLock;
// The map is reached through a pointer that is not deleted, so it is not torn down with the other
// static objects at exit; its contents are freed by ReleaseThreadCaches.
CHashMap<unsigned long long, unsigned long long, BITMAPINFO256*>& HeaderCache() {
  static auto* cache = new CHashMap<unsigned long long, unsigned long long, BITMAPINFO256*>();
  return *cache;
}
CHashMap<unsigned long long, unsigned long long, void*>& DrawDibCache() {
  static auto* cache = new CHashMap<unsigned long long, unsigned long long, void*>();
  return *cache;
}

unsigned long long ThisThread() { return static_cast<unsigned long long>(GetCurrentThreadId()); }

}  // namespace

// The lock covers the map, not the structure returned. That works because the structure is looked
// up by thread id and used on that thread; its contents last only until the next use there.
BITMAPINFO256* NTBitmap::GetThreadBitmapInfo() {
  std::lock_guard guard(g_threadCacheLock);
  BITMAPINFO256* info = nullptr;
  if (!HeaderCache().Find(ThisThread(), info)) {
    info = new BITMAPINFO256{};
    HeaderCache().Insert(ThisThread(), info);
  }
  return info;
}

// Opens one DrawDib handle per thread on first use and returns the same one afterwards. The cache
// owns it, so callers must not close it.
void* NTBitmap::GetThreadDrawDib() {
  std::lock_guard guard(g_threadCacheLock);
  void* drawer = nullptr;
  if (!DrawDibCache().Find(ThisThread(), drawer)) {
    drawer = DrawDibOpen();
    DrawDibCache().Insert(ThisThread(), drawer);
  }
  return drawer;
}

// Frees the entries of all threads, not just the caller's, so no thread may still be using a
// header or drawing handle it got earlier. A later request simply creates a new one.
void NTBitmap::ReleaseThreadCaches() {
  std::lock_guard guard(g_threadCacheLock);
  unsigned int pos = HeaderCache().GetFirst();
  while (pos != kHashEndPosition) {
    BITMAPINFO256* info = nullptr;
    // GetNext moves the position on as it delivers the entry, so the loop ends once the position
    // reaches kHashEndPosition.
    HeaderCache().GetNext(pos, info);
    delete info;
  }
  HeaderCache().Clear();
  pos = DrawDibCache().GetFirst();
  while (pos != kHashEndPosition) {
    void* drawer = nullptr;
    DrawDibCache().GetNext(pos, drawer);
    DrawDibClose(static_cast<HDRAWDIB>(drawer));
  }
  DrawDibCache().Clear();
}

size_t NTBitmap::GetThreadCacheCount() {
  std::lock_guard guard(g_threadCacheLock);
  // A thread that has used both caches counts twice.
  return HeaderCache().GetCount() + DrawDibCache().GetCount();
}

// --- icons, transparent drawing, device-dependent bitmaps ---------------------------------

NTBitmap::NTBitmap(HICON icon, bool useAlpha) {
  Bitmap* picture = BitmapFromHIcon(icon);
  // An icon that cannot be read leaves this object empty.
  if (picture == nullptr) return;
  Attach(picture, useAlpha, true);
  picture->DeleteBitmap();
}

// Turns an icon into a library picture that the caller must release, or null. The icon itself
// stays untouched.
Bitmap* BitmapFromHIcon(HICON icon) {
  ICONINFO parts{};
  if (icon == nullptr || !GetIconInfo(icon, &parts)) return nullptr;
  Bitmap* colour = parts.hbmColor != nullptr ? ConvertNTBitmap(BITMAP_NONE, parts.hbmColor) : nullptr;
  Bitmap* mask = nullptr;
  if (parts.hbmMask != nullptr) {
    // The mask matters for a picture without alpha of its own.
    auto* rgba = dynamic_cast<rgbaBitmap*>(colour);
    if (colour == nullptr)
      mask = ConvertNTBitmap(BITMAP_G8, parts.hbmMask);
    else if (rgba == nullptr || rgba->IsFullyTransparent())
      mask = ConvertNTBitmap(BITMAP_ALPHA, parts.hbmMask);
  }
  // GetIconInfo handed over copies of both parts, and they are deleted once their pixels have been
  // converted.
  if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
  if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
  // Both pictures are passed on for good, so there is nothing to release here.
  return BitmapFromIconParts(colour, mask);
}

HICON HIconFromResourceBitmap(unsigned int id, const CSize& size) {
  CBitmap loaded;
  if (!loaded.LoadBitmap(id)) return nullptr;
  // Asking for RGBA makes the conversion read a 32-bit resource together with its alpha.
  Bitmap* picture = ConvertNTBitmap(BITMAP_RGBA, HBITMAP(loaded));
  if (picture == nullptr) return nullptr;
  if (!(size.cx == -1 && size.cy == -1) && !picture->Resize(size.cx, size.cy, false)) {
    picture->DeleteBitmap();
    return nullptr;
  }
  NTBitmap section(picture, true);
  picture->DeleteBitmap();
  if (section.GetHandle() == nullptr) return nullptr;
  ICONINFO parts{TRUE, 0, 0, section.GetHandle(), section.GetHandle()};
  // CreateIconIndirect copies the bitmaps it is given, so section may delete its own on return.
  // The caller owns the icon.
  return CreateIconIndirect(&parts);
}

// Returns a global memory block holding header, colour table and rows in that order, which the
// caller frees with GlobalFree. BI_BITFIELDS is refused.
void* DDBToDIB(HBITMAP bitmap, unsigned long compression, HPALETTE) {
  // The window layer draws in true colour: there is no palette to realise.
  BITMAP info{};
  if (compression == BI_BITFIELDS || bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0) return nullptr;
  BITMAPINFOHEADER header{};
  header.biSize = kHeaderSize;
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = WORD(info.bmPlanes * info.bmBitsPixel);
  header.biCompression = DWORD(compression);
  // Up to 8 bits there is one entry per possible index, 16 at 4 bits and 256 at 8; deeper pixels
  // have no table.
  const size_t colours = header.biBitCount <= 8 ? (size_t(1) << header.biBitCount) : 0;
  const size_t headerBytes = kHeaderSize + colours * sizeof(RGBQUAD);
  // The block first holds header and table alone, because the size of the rows is not known until
  // GDI has been asked for it.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, headerBytes);
  if (block == nullptr) return nullptr;
  auto* dib = static_cast<BITMAPINFO*>(GlobalLock(block));
  dib->bmiHeader = header;
  // With null for the rows, GetDIBits copies no pixels and fills in the header, including the
  // image size where the driver gives one.
  GetDIBits(nullptr, bitmap, 0, UINT(info.bmHeight), nullptr, dib, DIB_RGB_COLORS);
  header = dib->bmiHeader;
  // The call may have changed compression and depth, so the requested values are put back before
  // the rows are fetched.
  header.biCompression = DWORD(compression);
  header.biBitCount = WORD(info.bmPlanes * info.bmBitsPixel);
  if (header.biSizeImage == 0) {
    header.biSizeImage = DWORD(RowBytes(header.biWidth, header.biBitCount) * (unsigned long long)header.biHeight);
    // Run-length codes can take more room than plain rows, so half as much again is set aside:
    // 1000 bytes become 1500.
    if (compression != BI_RGB) header.biSizeImage = header.biSizeImage * 3 / 2;
  }
  if (GlobalReAlloc(block, headerBytes + header.biSizeImage, GMEM_MOVEABLE) == nullptr) {
    // A failed GlobalReAlloc leaves the old block allocated, so it still has to be freed.
    GlobalFree(block);
    return nullptr;
  }
  // Growing the block may have moved it, so the earlier pointer is stale and a new one is taken;
  // the header is then stored again with its final values.
  dib = static_cast<BITMAPINFO*>(GlobalLock(block));
  dib->bmiHeader = header;
  if (GetDIBits(nullptr, bitmap, 0, UINT(header.biHeight), reinterpret_cast<uint8_t*>(dib) + headerBytes, dib,
                DIB_RGB_COLORS) != header.biHeight) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

void NTBitmap::DrawTransparent(CDC* dc, int x, int y, unsigned long transparentColour, float opacity, int width,
                               int height, bool flag) const {
  if (dc == nullptr || m_hBitmap == nullptr) return;
  CBitmap wrapped;
  wrapped.Attach(HGDIOBJ(m_hBitmap));
  DrawTransparentCBitmap(dc, wrapped, x, y, COLORREF(transparentColour), opacity, width, height, flag ? 1 : 0);
  // The CBitmap only borrows the handle. Without this its destructor would delete the section that
  // this object still owns.
  wrapped.Detach();
}

void NTBitmap::TransparentDrawToFit(CDC* dc, const CRect& rect, unsigned long transparentColour, float opacity,
                                    int flags) const {
  int x, y;
  float scale;
  DrawToFitInfo(x, y, scale, rect, flags);
  // The size passed on is the fitted one, cut to whole pixels, and bit 0x10 becomes the flag
  // argument.
  DrawTransparent(dc, x, y, transparentColour, opacity, int(float(m_nWidth) * scale), int(float(m_nHeight) * scale),
                  (flags & 0x10) != 0);
}

// Captures from the screen, so area is in screen coordinates. The caller deletes the result, which
// is empty if the capture failed.
NTBitmap* NTBitmap::Capture(const CRect& area, HICON cursor) {
  HDC screen = GetDC(nullptr);
  CDC dc;
  dc.Attach(screen);
  NTBitmap* result = Capture(&dc, area, cursor);
  // The context came from GetDC and must go back through ReleaseDC, so it is taken out of the CDC
  // before that object's destructor can delete it.
  dc.Detach();
  ReleaseDC(nullptr, screen);
  return result;
}
