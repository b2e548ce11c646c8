// IFF ILBM reading and writing.
#include "bitmapqorl/io2d/iff_file.h"

#include <algorithm>
#include <cstring>

#include "bitmapqorl/bitmaps/byte_order.h"
#include "qorltools/runtime/xexception.h"

namespace {

using byte_order::Be32;
using byte_order::Be16;

// Bits of the CAMG value: this one makes IffParse double the palette, the next makes IffDecode go
// through DecodeHam to an RGB layer.
constexpr uint32_t kCamgHalfBrite = 0x80;
constexpr uint32_t kCamgHam = 0x800;

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutBe16(std::vector<uint8_t>& out, uint16_t v) { out.push_back(uint8_t(v >> 8)), out.push_back(uint8_t(v)); }
// Overwrites four bytes already in out, for lengths that are known only once the data behind them
// is written.
void SetBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * (3 - i)));
}

// One plane row into plane (rowBytes bytes, null to skip it); false when the
// data ends or a literal or run passes the row.
bool TakePlaneRow(PicInfo& info, uint8_t* plane) {
  // The cursor never passes bodySize, so the subtractions below cannot wrap. It is carried from
  // call to call, so plane rows must be taken in file order, including those that are not wanted.
  const size_t n = size_t(info.rowBytes);
  if (info.compression == 0) {
    if (info.bodySize - info.cursor < n) return false;
    if (plane) std::memcpy(plane, info.body + info.cursor, n);
    info.cursor += n;
    return true;
  }
  if (info.compression != 1) return false;
  for (size_t done = 0; done < n;) {
    if (info.cursor >= info.bodySize) return false;
    const unsigned c = info.body[info.cursor++];
    // 128 is a control byte without data: it gives nothing and the next byte is again a control
    // byte.
    if (c == 128) continue;
    if (c < 128) {
      // A control byte below 128 announces c + 1 literal bytes: 4 is followed by five.
      const size_t count = c + 1;
      if (count > n - done || info.bodySize - info.cursor < count) return false;
      if (plane) std::memcpy(plane + done, info.body + info.cursor, count);
      info.cursor += count;
      done += count;
    } else {
      // 129 to 255 repeat the next byte 128 down to 2 times: 254 gives 257 - 254 = 3 copies.
      const size_t count = 257 - c;
      if (count > n - done || info.cursor >= info.bodySize) return false;
      if (plane) std::memset(plane + done, info.body[info.cursor], count);
      ++info.cursor;
      done += count;
    }
  }
  return true;
}

// Takes `planes` plane rows and turns them into one value per pixel: plane
// p gives bit p. The bits are gathered eight pixels at a time in registers.
bool TakePlanes(PicInfo& info, int planes, uint8_t* values, std::vector<uint8_t>& buffer) {
  const size_t rowBytes = size_t(info.rowBytes);
  // Room for eight planes whatever is asked for, so planes must not exceed 8; a value of one byte
  // could not hold more bits either. 24-plane rows are therefore taken in three calls.
  buffer.resize(rowBytes * 8);
  for (int p = 0; p < planes; ++p)
    if (!TakePlaneRow(info, buffer.data() + size_t(p) * rowBytes)) return false;
  for (int x0 = 0; x0 < info.width; x0 += 8) {
    const size_t g = size_t(x0) >> 3;
    const int n = std::min(8, info.width - x0);
    for (int k = 0; k < n; ++k) {
      unsigned v = 0;
      // The leftmost pixel is a byte's top bit. Pixel 10 has g = 1 and k = 2, so its bits are bit
      // 5 of the second byte of each plane row; set in planes 0 and 2 only, they give the value 5.
      for (int p = 0; p < planes; ++p) v |= ((buffer[size_t(p) * rowBytes + g] >> (7 - k)) & 1u) << p;
      values[x0 + k] = uint8_t(v);
    }
  }
  return true;
}

// With masking 1 each row has one more plane row after its colour planes. It is not used, but it
// must be consumed or the next row would start in the wrong place.
bool SkipMask(PicInfo& info) { return info.masking != 1 || TakePlaneRow(info, nullptr); }

// Pixel values can exceed a short CMAP; those come out black instead of reading past the palette.
rgbPixel PaletteAt(const PicInfo& info, unsigned v) {
  return v < info.palette.size() ? info.palette[v] : rgbPixel{0, 0, 0};
}

// Each pixel either takes a palette colour or changes one channel of the pixel to its left, so a
// row has to be decoded from left to right. Each row starts again from black. The two bits above
// the data choose: 0 palette, 1 blue, 2 red, 3 green. With six planes, 42 is mode 2 with data 10,
// which sets red to 170.
void DecodeHam(const PicInfo& info, const uint8_t* values, rgbPixel* out) {
  const bool ham6 = info.planes < 7;
  rgbPixel previous{0, 0, 0};
  for (int x = 0; x < info.width; ++x) {
    const unsigned v = values[x];
    const unsigned mode = ham6 ? v >> 4 : v >> 6;
    const unsigned data = ham6 ? v & 15 : v & 63;
    if (mode == 0) {
      previous = PaletteAt(info, data);
    } else {
      const unsigned d = ham6 ? data << 4 : data << 2;
      // The top bits are repeated in the low ones so that the full range is reached: 15 becomes
      // 240 | 15 = 255 and 63 becomes 252 | 3 = 255.
      const uint8_t filled = uint8_t(ham6 ? d | d >> 4 : d | d >> 6);
      if (mode == 1) previous.b = filled;
      if (mode == 2) previous.r = filled;
      if (mode == 3) previous.g = filled;
    }
    out[x] = previous;
  }
}

}  // namespace

// info.body points into data and is not a copy, so the caller must keep the bytes until IffDecode
// has returned.
int IffParse(const uint8_t* data, size_t size, PicInfo& info) {
  info = PicInfo();
  if (data == nullptr || size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "ILBM", 4) != 0)
    return IFF_NOT_ILBM;
  // Added in 64 bits so that a huge stated length cannot wrap; a length beyond the data is cut to
  // what is there.
  const uint64_t formEnd = std::min<uint64_t>(uint64_t(Be32(data + 4)) + 8, size);
  bool haveHeader = false;
  size_t at = 12;
  for (;;) {
    if (at + 8 > formEnd) return IFF_NO_BODY;
    const uint8_t* id = data + at;
    const uint32_t length = Be32(data + at + 4);
    at += 8;
    const size_t available = size_t(formEnd) - at;
    // The search ends at BODY, so a header, palette or CAMG chunk behind it is not seen. A BODY
    // that claims too much is cut to the bytes present, while any other chunk that does so ends
    // the parse with an error.
    if (std::memcmp(id, "BODY", 4) == 0) {
      info.body = data + at;
      info.bodySize = std::min<size_t>(length, available);
      break;
    }
    if (length > available) return IFF_NO_BODY;
    const uint8_t* p = data + at;
    // A BMHD of fewer than 20 bytes is passed over like an unknown chunk, and the missing header
    // is reported after the loop.
    if (std::memcmp(id, "BMHD", 4) == 0 && length >= 20) {
      info.width = Be16(p), info.height = Be16(p + 2);
      info.x = int16_t(Be16(p + 4)), info.y = int16_t(Be16(p + 6));
      info.planes = p[8], info.masking = p[9], info.compression = p[10], info.pad = p[11];
      info.transparentColour = Be16(p + 12);
      info.xAspect = p[14], info.yAspect = p[15];
      info.pageWidth = int16_t(Be16(p + 16)), info.pageHeight = int16_t(Be16(p + 18));
      haveHeader = true;
    } else if (std::memcmp(id, "CMAP", 4) == 0) {
      info.palette.resize(length / 3);
      for (size_t i = 0; i < info.palette.size(); ++i) info.palette[i] = rgbPixel{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
    } else if (std::memcmp(id, "CAMG", 4) == 0 && length >= 4) {
      info.camg = Be32(p);
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 6. The padding may carry the
    // position one past the end, which the test at the top of the loop catches.
    at += length + (length & 1);
  }
  if (!haveHeader || info.width == 0) return IFF_NO_WIDTH;
  // Leaves 1 to 8 planes or exactly 24, which TakePlanes and the layer choice in IffDecode rely
  // on.
  if (info.planes == 0 || (info.planes > 8 && info.planes < 24) || info.planes > 24) return IFF_BAD_PLANES;
  if (info.planes <= 8 && info.palette.empty()) {
    const unsigned n = 1u << info.planes;
    info.palette.resize(n);
    for (unsigned j = 0; j < n; ++j) {
      const uint8_t g = uint8_t(255 * j / n);
      info.palette[j] = rgbPixel{g, g, g};
    }
    info.grey = true;
  }
  // The added half holds each colour at half brightness: with 32 entries, index 40 is entry 8
  // halved, so a red of 200 becomes 100. This comes after the default palette is made, so that one
  // is doubled too.
  if (info.camg & kCamgHalfBrite) {
    const size_t n = info.palette.size();
    info.palette.resize(n * 2);
    for (size_t j = 0; j < n; ++j)
      info.palette[n + j] = rgbPixel{uint8_t(info.palette[j].r >> 1), uint8_t(info.palette[j].g >> 1),
                                     uint8_t(info.palette[j].b >> 1)};
  }
  // A plane row is padded to whole 16-bit words: width 9 gives 24 >> 3 = 3, made even 2; width 17
  // gives 4.
  info.rowBytes = ((info.width + 15) >> 3) & 0xFFFE;
  return IFF_OK;
}

CLayerBitmap* IffDecode(PicInfo& info) {
  // A picture its BODY cannot hold is refused before its layer is made: an
  // uncompressed plane row takes rowBytes bytes, a ByteRun1 one at least two
  // (a control byte and one value) for each 128 bytes it gives.
  if (info.compression > 1 || info.planes == 0 || info.rowBytes <= 0 ||
      !PictureWithinReadLimit(info.width, info.height))
    return nullptr;
  // A 320 x 200 picture with five planes and a mask has 200 x 6 = 1200 plane rows of 40 bytes: at
  // least 48000 bytes uncompressed, or 1200 x 2 = 2400 in ByteRun1.
  const unsigned long long planeRows = (unsigned long long)info.height * (info.planes + (info.masking == 1));
  const unsigned long long rowBytes = (unsigned long long)info.rowBytes;
  const unsigned long long leastPerRow = info.compression == 1 ? 2 * ((rowBytes + 127) / 128) : rowBytes;
  if (planeRows * leastPerRow > (unsigned long long)info.bodySize) return nullptr;
  const bool colour = info.planes == 24 || (info.camg & kCamgHam);
  Bitmap* layer = nullptr;
  try {
    if (colour)
      layer = new rgbBitmap(info.width, info.height);
    else if (info.grey)
      layer = new g8Bitmap(info.width, info.height);
    else
      layer = new indexedBitmap(info.width, info.height);
  } catch (CXException*) {
    XDeleteThreadException();
    return nullptr;
  }
  std::vector<uint8_t> plane;
  std::vector<uint8_t> values(info.width), channel(info.width);
  // Starts at the beginning of BODY on each call, wherever an earlier decode left the cursor.
  info.cursor = 0;
  bool ok = true;
  for (int y = 0; y < info.height && ok; ++y) {
    if (info.planes == 24) {
      rgbPixel* row = static_cast<rgbBitmap*>(layer)->GetLine(y);
      // Each row holds eight planes of red, then eight of green, then eight of blue. The indexing
      // from r relies on r, g and b lying side by side in that order in rgbPixel.
      for (int c = 0; c < 3 && ok; ++c) {
        ok = TakePlanes(info, 8, channel.data(), plane);
        for (int x = 0; ok && x < info.width; ++x) (&row[x].r)[c] = channel[size_t(x)];
      }
    } else {
      ok = TakePlanes(info, info.planes, values.data(), plane);
      if (ok && colour) {
        DecodeHam(info, values.data(), static_cast<rgbBitmap*>(layer)->GetLine(y));
      } else if (ok) {
        std::memcpy(layer->GetLine(y), values.data(), info.width);
      }
    }
    ok = ok && SkipMask(info);
  }
  // One bad row discards the whole picture; rows already decoded are not returned.
  if (!ok) {
    layer->DeleteBitmap();
    return nullptr;
  }
  if (layer->GetBaseClass() == BITMAP_INDEXED) {
    // A palette holds at least two entries: a shorter CMAP is padded with
    // black.
    if (info.palette.size() < 2) info.palette.resize(2, rgbPixel{0, 0, 0});
    // At most 256 entries are passed on: a full CMAP doubled for half brightness would have 512.
    static_cast<indexedBitmap*>(layer)->SetLut(info.palette.data(), int(std::min<size_t>(info.palette.size(), 256)));
  }
  auto* image = new CLayerBitmap();
  image->AddLayer(layer);
  return image;
}

// Appends the row in the form TakePlaneRow reads. The bytes 5 5 5 7 8 become 254, 5 (three times
// 5) and 1, 7, 8 (two literals).
void IffPackRow(const uint8_t* row, int n, std::vector<uint8_t>& out) {
  int literal = 0;  // start of the pending literal bytes
  auto flush = [&](int end) {
    while (literal < end) {
      const int count = std::min(128, end - literal);
      out.push_back(uint8_t(count - 1));
      out.insert(out.end(), row + literal, row + literal + count);
      literal += count;
    }
  };
  for (int i = 0; i < n;) {
    int run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    // A pair is worth a run only when no literals are pending. In the middle of literals it costs
    // two bytes either way, and the literals after it would need a control byte of their own, so
    // three are required there.
    const int minimum = i == literal ? 2 : 3;
    if (run >= minimum) {
      flush(i);
      // Runs of 2 to 128 become 255 down to 129, so the control byte without data, 128, is never
      // written.
      out.push_back(uint8_t(1 - run));
      out.push_back(row[i]);
      i += run;
      literal = i;
    } else {
      ++i;
      // 128 literals are the most one control byte can announce. After the flush none are pending,
      // so the next pair may be a run again.
      if (i - literal == 128) flush(i);
    }
  }
  flush(n);
}

// Gives an empty vector for a layer type it cannot write, which Save reports as an error. RGBA is
// written as 24 planes without its alpha.
std::vector<uint8_t> IffEncode(const Bitmap& layer) {
  const BitmapType family = layer.GetBaseClass();
  if (family != BITMAP_RGB && family != BITMAP_RGBA && family != BITMAP_G8 && family != BITMAP_INDEXED) return {};
  const bool grey = family == BITMAP_G8;
  const int planes = family == BITMAP_RGB || family == BITMAP_RGBA ? 24 : 8;
  const int width = layer.GetWidth(), height = layer.GetHeight();
  const int rowBytes = ((width + 15) >> 3) & 0xFFFE;
  std::vector<uint8_t> out;
  // The two lengths left as zeros, here for FORM and further down for BODY, are filled in at the
  // end. The 20 after BMHD is that chunk's size and must match the fields that follow.
  out.insert(out.end(), {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 20});
  PutBe16(out, uint16_t(width)), PutBe16(out, uint16_t(height)), PutBe16(out, 0), PutBe16(out, 0);
  // Plane count, no mask, ByteRun1 compression and a pad byte, in the order IffParse reads them.
  out.insert(out.end(), {uint8_t(planes), 0, 1, 0});
  PutBe16(out, 0);
  out.insert(out.end(), {1, 1});
  PutBe16(out, uint16_t(width)), PutBe16(out, uint16_t(height));
  // A grey layer gets no CMAP: its absence is what makes IffParse mark the picture as grey, so it
  // is read back as a grey layer.
  if (planes <= 8 && !grey) {
    // The layer's own palette, all 256 entries.
    out.insert(out.end(), {'C', 'M', 'A', 'P'});
    PutBe32(out, 256 * 3);
    const rgbPixel* lut = static_cast<const indexedBitmap&>(layer).GetLut();
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {lut[i].r, lut[i].g, lut[i].b});
  }
  out.insert(out.end(), {'B', 'O', 'D', 'Y', 0, 0, 0, 0});
  const size_t bodyStart = out.size();
  std::vector<uint8_t> channel(static_cast<size_t>(width)), plane(static_cast<size_t>(rowBytes) * 8);
  for (int y = 0; y < height; ++y) {
    const uint8_t* bytes = static_cast<const uint8_t*>(layer.GetLine(y));
    const int stride = family == BITMAP_RGBA ? 4 : planes == 24 ? 3 : 1;
    for (int c = 0; c < (planes == 24 ? 3 : 1); ++c) {
      for (int x = 0; x < width; ++x) channel[size_t(x)] = bytes[size_t(x) * size_t(stride) + size_t(c)];
      // Eight pixels give one byte of each plane, leftmost pixel in the top
      // bit.
      std::fill(plane.begin(), plane.end(), 0);
      for (int x0 = 0; x0 < width; x0 += 8) {
        unsigned bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const int n = std::min(8, width - x0);
        for (int k = 0; k < n; ++k) {
          const unsigned v = channel[size_t(x0 + k)];
          // The reverse of the gathering in TakePlanes: the value 5 in the third pixel sets bit 5
          // in the bytes of planes 0 and 2.
          for (int p = 0; p < 8; ++p) bytes[p] |= ((v >> p) & 1u) << (7 - k);
        }
        for (int p = 0; p < 8; ++p) plane[size_t(p) * size_t(rowBytes) + (size_t(x0) >> 3)] = uint8_t(bytes[p]);
      }
      // Each plane row is packed on its own, so no run reaches into the next one; TakePlaneRow
      // refuses a run that passes the row.
      for (int p = 0; p < 8; ++p) IffPackRow(plane.data() + size_t(p) * size_t(rowBytes), rowBytes, out);
    }
  }
  const size_t bodyLength = out.size() - bodyStart;
  // The pad byte is not counted in BODY's length but is in FORM's: a body of 7 bytes is stored as
  // 8 and states 7. FORM's length must therefore be set after it is added, and leaves out the
  // first 8 bytes of the file.
  if (bodyLength & 1) out.push_back(0);
  SetBe32(out, bodyStart - 4, uint32_t(bodyLength));
  SetBe32(out, 4, uint32_t(out.size() - 8));
  return out;
}

// --- the parser ---------------------------------------------------------------------------

CLayerBitmap* iffIO::Read(const CXTString<wchar_t>& fileName, int) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  PicInfo info;
  const int code = IffParse(bytes.data(), bytes.size(), info);
  if (code != IFF_OK) {
    SetIoError(code == IFF_NO_MEMORY ? IO_FILE_NO_MEMORY : code == IFF_CANNOT_OPEN ? IO_FILE_CANNOT_OPEN : IO_FILE_UNKNOWN_TYPE);
    return nullptr;
  }
  return IffDecode(info);
}

BitmapExport iffIO::CheckBitmap(CLayerBitmap& layer, int& wanted, int& needed) {
  if (layer.GetLayerByType(BITMAP_RGB | BITMAP_G8 | BITMAP_INDEXED) != nullptr) return BITMAP_EXPORT_AS_IS;
  wanted = int(LAYER_NEED_ANY | BITMAP_RGB);
  needed = 0;
  return BITMAP_EXPORT_CONVERT;
}

bool iffIO::Save(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int) {
  // Only the first frame is written; any others are ignored.
  CLayerBitmap* first = frames.GetFrameNbr() > 0 ? frames.GetFrame(0) : nullptr;
  const Bitmap* layer = nullptr;
  // The first type found in this order wins, so a frame with both a colour and an indexed layer is
  // saved from the colour one.
  for (BitmapType type : {BITMAP_RGBA, BITMAP_RGB, BITMAP_G8, BITMAP_INDEXED})
    if (layer == nullptr && first != nullptr) layer = first->GetLayerByType(type);
  if (layer == nullptr) {
    SetIoError(IO_FILE_RESULT(0));  // the unknown error
    return false;
  }
  // The whole file is built in memory first, so a layer that cannot be encoded leaves the target
  // file untouched.
  const std::vector<uint8_t> bytes = IffEncode(*layer);
  if (bytes.empty()) {
    SetIoError(IO_FILE_RESULT(0));
    return false;
  }
  return WriteFileBytes(fileName, bytes);
}
