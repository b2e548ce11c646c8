// Test helpers for JPEG files: pictures made with the JPEG library, their
// decoded pixels, and an EXIF section written by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <turbojpeg.h>

// A width x height RGB picture of a pattern, as a baseline JPEG of 4:4:4
// sampling (8 x 8 blocks).
inline std::vector<uint8_t> MakeJpeg(int width, int height, int quality = 90) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
      p[0] = uint8_t(x * 255 / (width - 1)), p[1] = uint8_t(y * 255 / (height - 1)), p[2] = uint8_t((x * y) & 0xFF);
    }
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(h, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, quality, 0);
  std::vector<uint8_t> file(out, out + size);
  tjFree(out);
  tjDestroy(h);
  return file;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline Decoded DecodeJpeg(const std::vector<uint8_t>& file) {
  Decoded d;
  tjhandle h = tjInitDecompress();
  int sub = 0, space = 0;
  if (tjDecompressHeader3(h, file.data(), file.size(), &d.width, &d.height, &sub, &space) == 0) {
    d.rgb.resize(size_t(d.width) * size_t(d.height) * 3);
    if (tjDecompress2(h, file.data(), file.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0) != 0)
      d.rgb.clear();
  }
  tjDestroy(h);
  return d;
}

// An APP1 EXIF segment (marker included) with IFD0 holding the
// orientation (16-bit) and a date, in Intel or Motorola order.
inline std::vector<uint8_t> ExifSegment(int orientation, bool motorola, const char* date = "2004:05:06 07:08:09") {
  std::vector<uint8_t> t;
  auto put16 = [&](unsigned v) {
    if (motorola) t.push_back(uint8_t(v >> 8)), t.push_back(uint8_t(v));
    else t.push_back(uint8_t(v)), t.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    if (motorola) put16(v >> 16), put16(v & 0xFFFF);
    else put16(v & 0xFFFF), put16(v >> 16);
  };
  t.push_back(motorola ? 'M' : 'I'), t.push_back(motorola ? 'M' : 'I');
  put16(42), put32(8);
  put16(2);                                        // two entries
  put16(0x0112), put16(3), put32(1), put16(unsigned(orientation)), put16(0);
  put16(0x0132), put16(2), put32(20), put32(8 + 2 + 24 + 4);
  put32(0);                                        // no next directory
  for (const char* c = date; *c; ++c) t.push_back(uint8_t(*c));
  t.push_back(0);
  const uint8_t head[10] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> seg(sizeof head + t.size());
  std::memcpy(seg.data(), head, sizeof head);
  std::memcpy(seg.data() + sizeof head, t.data(), t.size());
  const size_t length = seg.size() - 2;
  seg[2] = uint8_t(length >> 8), seg[3] = uint8_t(length);
  return seg;
}

// The file with a segment inserted after its start of image.
inline std::vector<uint8_t> WithSegment(std::vector<uint8_t> file, const std::vector<uint8_t>& segment) {
  file.insert(file.begin() + 2, segment.begin(), segment.end());
  return file;
}
