#include "bitmapqorl/bitmaps/windows_bitmap.h"

#include <cstring>
#include <memory>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/universal_pixel.h"

namespace {

constexpr unsigned int kHeaderSize = sizeof(BITMAPINFOHEADER);

HBITMAP MakeSection(int width, int height, unsigned char*& bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = kHeaderSize;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top-down in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  bits = static_cast<unsigned char*>(pixels);
  return handle;
}

}  // namespace

bool MakeCBitmap(CBitmap& target, Bitmap* bitmap) {
  if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return false;
  Bitmap* rgba = bitmap->GetType() == BITMAP_RGBA ? bitmap : bitmap->ConvertToType(BITMAP_RGBA, false);
  if (rgba == nullptr) return false;
  const int width = rgba->GetWidth(), height = rgba->GetHeight();
  unsigned char* bits = nullptr;
  HBITMAP handle = MakeSection(width, height, bits);
  if (handle != nullptr) {
    for (int y = 0; y < height; ++y) {
      const auto* line = static_cast<const rgbaPixel*>(rgba->GetLine(y));
      unsigned char* out = bits + static_cast<size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x, out += 4) {
        // The library's alpha is a transparency, the Windows one an opacity.
        out[0] = line[x].b, out[1] = line[x].g, out[2] = line[x].r, out[3] = uint8_t(255 - line[x].a);
      }
    }
  }
  if (rgba != bitmap) rgba->DeleteBitmap();
  return handle != nullptr && target.Attach(handle);
}

unsigned char* CBitmapToMemory(CBitmap& bitmap, unsigned int& size) {
  size = 0;
  BITMAP info{};
  if (HBITMAP(bitmap) == nullptr || GetObjectW(HBITMAP(bitmap), sizeof info, &info) == 0 || info.bmBits == nullptr ||
      info.bmBitsPixel != 32 || info.bmWidth <= 0 || info.bmHeight <= 0)
    return nullptr;
  const unsigned long long row = static_cast<unsigned long long>(info.bmWidth) * 4;
  const unsigned long long image = row * static_cast<unsigned long long>(info.bmHeight);
  if (image > 0x7FFFFFFFull - kHeaderSize) return nullptr;
  auto* out = new unsigned char[kHeaderSize + image];
  BITMAPINFOHEADER header{};
  header.biSize = kHeaderSize;
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(image);
  std::memcpy(out, &header, kHeaderSize);
  const auto* source = static_cast<const unsigned char*>(info.bmBits);
  const unsigned long long stride = info.bmWidthBytes > 0 ? static_cast<unsigned long long>(info.bmWidthBytes) : row;
  // The memory form keeps the rows bottom-up.
  for (LONG y = 0; y < info.bmHeight; ++y)
    std::memcpy(out + kHeaderSize + row * static_cast<unsigned long long>(info.bmHeight - 1 - y),
                source + stride * static_cast<unsigned long long>(y), row);
  size = static_cast<unsigned int>(kHeaderSize + image);
  return out;
}

HBITMAP HBitmapFromMemory(const void* bytes, unsigned int size, bool& hasAlpha) {
  hasAlpha = false;
  if (bytes == nullptr || size < kHeaderSize) return nullptr;
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, kHeaderSize);
  if (header.biSize != kHeaderSize || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == static_cast<LONG>(0x80000000u))
    return nullptr;
  const bool bottomUp = header.biHeight > 0;
  const int width = header.biWidth, height = bottomUp ? header.biHeight : -header.biHeight;
  const unsigned long long row = static_cast<unsigned long long>(width) * 4;
  // The image must lie inside the bytes given before anything is made.
  if (row * static_cast<unsigned long long>(height) > size - kHeaderSize) return nullptr;
  unsigned char* bits = nullptr;
  HBITMAP handle = MakeSection(width, height, bits);
  if (handle == nullptr) return nullptr;
  const auto* source = static_cast<const unsigned char*>(bytes) + kHeaderSize;
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = source + row * static_cast<unsigned long long>(bottomUp ? height - 1 - y : y);
    std::memcpy(bits + row * static_cast<unsigned long long>(y), line, row);
    for (int x = 0; x < width && !hasAlpha; ++x) hasAlpha = line[x * 4 + 3] != 255;
  }
  return handle;
}
