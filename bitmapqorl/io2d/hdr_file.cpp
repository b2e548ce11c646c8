#include "bitmapqorl/io2d/hdr_file.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/runtime/xexception.h"

namespace {

constexpr char kFormatLine[] = "FORMAT=32-bit_rle_rgbe";
// Longest header line looked at; longer lines are skipped as text.
constexpr size_t kMaxLine = 4096;
// Every scanline takes at least one pixel of four bytes.
constexpr size_t kMinScanline = 4;

// The text line starting at at (without its end of line); at moves past
// it. False when the data ends before an end of line.
bool NextLine(const uint8_t* data, size_t size, size_t& at, std::string& line) {
  if (data == nullptr || at >= size) return false;
  const void* end = std::memchr(data + at, '\n', size - at);
  if (end == nullptr) return false;
  const size_t length = size_t(static_cast<const uint8_t*>(end) - (data + at));
  line.assign(reinterpret_cast<const char*>(data + at), length < kMaxLine ? length : kMaxLine);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  at += length + 1;
  return true;
}

// A flat scanline into row (4 x width bytes).
bool ReadFlatLine(const uint8_t* data, size_t size, size_t& at, uint8_t* row, int width) {
  int x = 0;
  int shift = 0;
  while (x < width) {
    if (size - at < 4) return false;
    const uint8_t* p = data + at;
    at += 4;
    if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
      // A repeat of the previous pixel; none at the row's start.
      if (x == 0 || shift > 24) return false;
      const uint64_t count = uint64_t(p[3]) << shift;
      if (count > uint64_t(width - x)) return false;
      for (uint64_t k = 0; k < count; ++k, ++x) std::memcpy(row + 4 * size_t(x), row + 4 * size_t(x - 1), 4);
      shift += 8;
      continue;
    }
    std::memcpy(row + 4 * size_t(x), p, 4);
    ++x;
    shift = 0;
  }
  return true;
}

// One plane of a run-length scanline into every fourth byte of row.
bool ReadPlane(const uint8_t* data, size_t size, size_t& at, uint8_t* row, int width) {
  for (int x = 0; x < width;) {
    if (at >= size) return false;
    unsigned count = data[at++];
    if (count > 128) {
      count -= 128;
      if (count > unsigned(width - x) || at >= size) return false;
      const uint8_t v = data[at++];
      for (unsigned k = 0; k < count; ++k) row[4 * size_t(x++)] = v;
    } else {
      if (count > unsigned(width - x) || size - at < count) return false;
      for (unsigned k = 0; k < count; ++k) row[4 * size_t(x++)] = data[at++];
    }
  }
  return true;
}

bool ReadScanline(const uint8_t* data, size_t size, size_t& at, uint8_t* row, int width) {
  if (size - at < 4) return false;
  const uint8_t* p = data + at;
  const bool coded = width >= 8 && width <= 32767 && p[0] == 2 && p[1] == 2 && (p[2] & 0x80) == 0;
  if (!coded) return ReadFlatLine(data, size, at, row, width);
  at += 4;
  if (((int(p[2]) << 8) | p[3]) != width) return false;
  for (int plane = 0; plane < 4; ++plane)
    if (!ReadPlane(data, size, at, row + plane, width)) return false;
  return true;
}

}  // namespace

bool HdrReadHeader(const uint8_t* data, size_t size, HdrHeader& header) {
  header = HdrHeader();
  size_t at = 0;
  bool format = false;
  std::string line;
  for (;;) {
    if (!NextLine(data, size, at, line)) return false;
    if (line.empty()) break;
    if (line == kFormatLine) format = true;
  }
  if (!format || !NextLine(data, size, at, line)) return false;
  char axis1[3] = {}, axis2[3] = {};
  int first = 0, second = 0;
  if (std::sscanf(line.c_str(), "%2[+-XY] %d %2[+-XY] %d", axis1, &first, axis2, &second) != 4) return false;
  if (first <= 0 || second <= 0) return false;
  header.height = first;
  header.width = second;
  header.dataStart = at;
  return true;
}

bool HdrDecodeRows(const uint8_t* data, size_t size, const HdrHeader& header, rgbPixel* out) {
  // The size is checked against the readers' limit and the bytes there are
  // before the row is made.
  if (header.width <= 0 || header.height <= 0 || !PictureWithinReadLimit(header.width, header.height) ||
      header.dataStart > size ||
      (size - header.dataStart) / kMinScanline < size_t(header.height))
    return false;
  std::vector<uint8_t> row(size_t(header.width) * 4);
  size_t at = header.dataStart;
  for (int y = 0; y < header.height; ++y) {
    if (!ReadScanline(data, size, at, row.data(), header.width)) return false;
    if (out != nullptr) RGBEToRGBLine(row.data(), out + size_t(y) * size_t(header.width), header.width);
  }
  return true;
}

void RGBEToRGBLine(const uint8_t* row, rgbPixel* out, int width) {
  static const auto kScales = [] {
    std::array<double, 256> scales{};
    for (int e = 0; e < 256; ++e) scales[size_t(e)] = std::ldexp(1.0, e - 128);
    return scales;
  }();
  for (int x = 0; x < width; ++x, row += 4) {
    const double scale = kScales[row[3]];
    uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
      const double v = row[k] * scale;
      c[k] = v >= 255.0 ? 255 : uint8_t(v);
    }
    out[x] = rgbPixel{c[0], c[1], c[2]};
  }
}

CLayerBitmap* HDRIo::Read(const CXTString<wchar_t>& fileName, int) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  HdrHeader header;
  if (!HdrReadHeader(bytes.data(), bytes.size(), header)) {
    SetIoError(IO_FILE_BAD_FORMAT);
    return nullptr;
  }
  // A picture larger than the readers' limit is refused before its rows are
  // looked at; then every row is checked before the bitmap is made.
  if (!PictureWithinReadLimit(header.width, header.height)) {
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  if (!HdrDecodeRows(bytes.data(), bytes.size(), header, nullptr)) {
    SetIoError(IO_FILE_BAD_FORMAT);
    return nullptr;
  }
  rgbBitmap* colour = nullptr;
  try {
    colour = new rgbBitmap(header.width, header.height);
  } catch (CXException*) {
    XDeleteThreadException();
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  HdrDecodeRows(bytes.data(), bytes.size(), header, colour->GetPixels());
  auto* image = new CLayerBitmap();
  image->AddLayer(colour);
  return image;
}
