#include "bitmapqorl/io2d/jpeg_transform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <turbojpeg.h>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/io2d/jpeg_header.h"
#include "qorltools/runtime/xplatform.h"

namespace {

int Operation(unsigned int flags) {
  const struct {
    unsigned int bit;
    int op;
  } order[] = {{JPEG_FLIP_H, TJXOP_HFLIP},       {JPEG_FLIP_V, TJXOP_VFLIP},   {JPEG_ROTATE_270, TJXOP_ROT270},
               {JPEG_ROTATE_180, TJXOP_ROT180},  {JPEG_ROTATE_90, TJXOP_ROT90}, {JPEG_TRANSPOSE, TJXOP_TRANSPOSE},
               {JPEG_TRANSVERSE, TJXOP_TRANSVERSE}};
  for (const auto& o : order)
    if (flags & o.bit) return o.op;
  return TJXOP_NONE;
}

// The comment segments of a file (marker and length included), read up to
// its first scan.
std::vector<uint8_t> Comments(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> out;
  size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const int marker = file[at + 1];
    const size_t length = (size_t(file[at + 2]) << 8) | file[at + 3];
    if (marker == 0xDA || length < 2 || at + 2 + length > file.size()) break;
    if (marker == 0xFE) out.insert(out.end(), file.begin() + long(at), file.begin() + long(at + 2 + length));
    at += 2 + length;
  }
  return out;
}

// Whether the frame a file declares may be transformed: within the
// readers' limit and, for Huffman-coded frames (where every 8 x 8 block of
// every component takes at least one bit of the scans), not larger than
// the coded bytes after the first scan's header can hold. The library
// keeps every block's coefficients in memory, 128 bytes each per
// component: a few hundred bytes declaring a huge frame would otherwise
// take gigabytes before the data is found missing.
bool FrameFitsData(const std::vector<uint8_t>& file) {
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
  size_t at = 2;
  long long width = 0, height = 0;
  bool huffman = false;
  struct Component {
    int h, v;
  };
  std::vector<Component> components;
  for (;;) {
    while (at < file.size() && file[at] == 0xFF && at + 1 < file.size() && file[at + 1] == 0xFF) ++at;  // fill
    if (at + 4 > file.size() || file[at] != 0xFF) return false;
    const int marker = file[at + 1];
    if (marker == 0xD8 || marker == 0xD9) return false;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    const size_t length = (size_t(file[at + 2]) << 8) | file[at + 3];
    if (length < 2 || at + 2 + length > file.size()) return false;
    const uint8_t* segment = file.data() + at + 4;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (!components.empty() || length < 8) return false;
      height = (int(segment[1]) << 8) | segment[2];
      width = (int(segment[3]) << 8) | segment[4];
      const size_t count = segment[5];
      if (count == 0 || length < 8 + 3 * count) return false;
      for (size_t c = 0; c < count; ++c) {
        const int sampling = segment[6 + 3 * c + 1];
        components.push_back({std::max(1, sampling >> 4), std::max(1, sampling & 15)});
      }
      huffman = marker <= 0xC3;
    }
    at += 2 + length;
    if (marker == 0xDA) break;
  }
  // A height of 0 (given later, in a marker the library does not read) is
  // refused as the library refuses it.
  if (components.empty() || width <= 0 || height <= 0 || !PictureWithinReadLimit(width, height)) return false;
  if (!huffman) return true;
  int hMax = 1, vMax = 1;
  for (const Component& c : components) hMax = std::max(hMax, c.h), vMax = std::max(vMax, c.v);
  const unsigned long long coded = file.size() - at;
  unsigned long long blocks = 0;
  for (const Component& c : components) {
    const auto w = static_cast<unsigned long long>((width * c.h + hMax - 1) / hMax);
    const auto h = static_cast<unsigned long long>((height * c.v + vMax - 1) / vMax);
    blocks += ((w + 7) / 8) * ((h + 7) / 8);
  }
  return blocks <= coded * 8;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n, size -= size_t(n);
  }
  return true;
}

bool CopyFile(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  FILE* out = std::fopen(to.c_str(), "r+b");
  if (out == nullptr) out = std::fopen(to.c_str(), "wb");
  bool ok = out != nullptr;
  char buffer[65536];
  for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) ok = std::fwrite(buffer, 1, n, out) == n;
  std::fclose(in);
  if (out != nullptr) {
    ok = ok && std::fflush(out) == 0 && ftruncate(fileno(out), ftell(out)) == 0;
    ok = std::fclose(out) == 0 && ok;
  }
  return ok;
}

}  // namespace

JpegTransformResult JpegTransform(const CXTString<wchar_t>& path, unsigned int flags, const CRect& crop) {
  const std::string source = xHostPath(path);
  std::vector<uint8_t> input;
  {
    FILE* f = std::fopen(source.c_str(), "rb");
    if (f == nullptr) return JPEG_TRANSFORM_CANNOT_OPEN;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) input.insert(input.end(), buffer, buffer + n);
    std::fclose(f);
  }
  if (!FrameFitsData(input)) return JPEG_TRANSFORM_LIBRARY_ERROR;
  struct stat st{};
  ::stat(source.c_str(), &st);
  // A new file of its own beside the source.
  std::string temporary = source + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return JPEG_TRANSFORM_CANNOT_CREATE;
  auto fail = [&](JpegTransformResult result) {
    ::unlink(temporary.c_str());
    return result;
  };

  tjtransform transform{};
  transform.op = Operation(flags);
  if (flags & JPEG_TRIM) transform.options |= TJXOPT_TRIM;
  if (flags & JPEG_GREYSCALE) transform.options |= TJXOPT_GRAY;
  if (flags & JPEG_PROGRESSIVE) transform.options |= TJXOPT_PROGRESSIVE;
  if (flags & JPEG_CROP) {
    transform.options |= TJXOPT_CROP;
    transform.r = tjregion{int(crop.left), int(crop.top), int(crop.Width()), int(crop.Height())};
  }
  // Markers: none, all, or (the default) the comments only.
  const bool all = !(flags & JPEG_COPY_NONE) && !(flags & JPEG_COPY_COMMENTS) && (flags & JPEG_COPY_ALL);
  const bool comments = !(flags & JPEG_COPY_NONE) && !all;
  if (!all) transform.options |= TJXOPT_COPYNONE;

  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  tjhandle handle = input.size() >= 2 ? tjInitTransform() : nullptr;
  const bool transformed = handle != nullptr && tjTransform(handle, input.data(), input.size(), 1, &output,
                                                            &outputSize, &transform, 0) == 0;
  if (handle != nullptr) tjDestroy(handle);
  if (!transformed) {
    if (output) tjFree(output);
    ::close(fd);
    return fail(JPEG_TRANSFORM_LIBRARY_ERROR);
  }
  std::vector<uint8_t> result(output, output + outputSize);
  tjFree(output);
  if (comments) {
    const std::vector<uint8_t> com = Comments(input);
    // After the start of image and the JFIF segment the library wrote.
    size_t at = 2;
    if (result.size() >= 6 && result[2] == 0xFF && result[3] == 0xE0) at += 2 + ((size_t(result[4]) << 8) | result[5]);
    if (at <= result.size()) result.insert(result.begin() + long(at), com.begin(), com.end());
  }
  const bool written = WriteAll(fd, result.data(), result.size()) && fchmod(fd, st.st_mode & 07777) == 0;
  if (::close(fd) != 0 || !written) return fail(JPEG_TRANSFORM_CANNOT_CREATE);

  if (flags & JPEG_GEOMETRY) {
    if (JHead(std::vector<std::string>{"-norot", temporary}) == 0) return fail(JPEG_TRANSFORM_CANNOT_REPLACE);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::rename(temporary.c_str(), source.c_str()) == 0) return JPEG_TRANSFORM_DONE;
    if (attempt == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const bool copied = CopyFile(temporary, source);
  ::unlink(temporary.c_str());
  return copied ? JPEG_TRANSFORM_DONE : JPEG_TRANSFORM_CANNOT_REPLACE;
}
