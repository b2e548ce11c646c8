#include "bitmapqorl/bitmaps/windows_bitmap.h"

#include <cstring>
#include <memory>
#include <vector>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/universal_pixel.h"

namespace {

constexpr unsigned int kHeaderSize = sizeof(BITMAPINFOHEADER);
static_assert(kHeaderSize == 40);

unsigned long long RowBytes(long long width, int depth) {
  return ((static_cast<unsigned long long>(width) * static_cast<unsigned long long>(depth) + 31) & ~31ull) / 8;
}

// A bottom-up header of the size and depth.
BITMAPINFO HeaderOf(int width, int height, int depth) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = kHeaderSize;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(depth);
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(RowBytes(width, depth) * static_cast<unsigned long long>(height));
  return info;
}

// A DIB section of the header filled with its bottom-up rows; null when it
// cannot be made or filled.
HBITMAP SectionOf(const BITMAPINFO& info, const unsigned char* rows) {
  HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  if (handle == nullptr) return nullptr;
  const UINT height = static_cast<UINT>(info.bmiHeader.biHeight);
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
  out[0] = uint8_t(b * alpha / 255), out[1] = uint8_t(g * alpha / 255), out[2] = uint8_t(r * alpha / 255);
  out[3] = uint8_t(alpha);
}

}  // namespace

bool MakeCBitmap(CBitmap& target, Bitmap* bitmap) {
  if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return false;
  // RGBA and grey with alpha are taken as they are, any other image with
  // alpha as RGBA, the rest as RGB.
  BitmapType family = bitmap->GetBaseClass();
  if (family != BITMAP_RGBA && family != BITMAP_GA && family != BITMAP_RGB)
    family = bitmap->HasAlpha() ? BITMAP_RGBA : BITMAP_RGB;
  const bool alpha = family != BITMAP_RGB;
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
  if (source != bitmap) source->DeleteBitmap();
  HBITMAP handle = SectionOf(info, rows.data());
  return handle != nullptr && target.Attach(handle);
}

unsigned char* CBitmapToMemory(CBitmap& bitmap, unsigned int& size) {
  size = 0;
  BITMAP info{};
  if (HBITMAP(bitmap) == nullptr || bitmap.GetBitmap(&info) == 0 || (info.bmBitsPixel != 24 && info.bmBitsPixel != 32) ||
      info.bmWidth <= 0 || info.bmHeight <= 0)
    return nullptr;
  BITMAPINFO header = HeaderOf(info.bmWidth, info.bmHeight, info.bmBitsPixel);
  const unsigned long long image = header.bmiHeader.biSizeImage;
  if (image != RowBytes(info.bmWidth, info.bmBitsPixel) * static_cast<unsigned long long>(info.bmHeight) ||
      image > 0x7FFFFFFFull - kBitmapBlockRows)
    return nullptr;
  std::unique_ptr<unsigned char[]> out(new unsigned char[kBitmapBlockRows + image]());
  const UINT height = static_cast<UINT>(info.bmHeight);
  if (GetDIBits(nullptr, HBITMAP(bitmap), 0, height, out.get() + kBitmapBlockRows, &header, DIB_RGB_COLORS) !=
      static_cast<int>(height))
    return nullptr;
  std::memcpy(out.get(), &header.bmiHeader, kHeaderSize);  // then 4 zero bytes
  size = static_cast<unsigned int>(kBitmapBlockRows + image);
  return out.release();
}

HBITMAP HBitmapFromMemory(const void* bytes, unsigned int size, bool& hasAlpha) {
  hasAlpha = false;
  if (bytes == nullptr || size < kBitmapBlockRows) return nullptr;
  BITMAPINFO info{};
  std::memcpy(&info.bmiHeader, bytes, kHeaderSize);
  const BITMAPINFOHEADER& header = info.bmiHeader;
  // Only blocks of the layout above: bottom-up, uncompressed, 24 or 32 bits.
  if (header.biSize != kHeaderSize || header.biPlanes != 1 || (header.biBitCount != 24 && header.biBitCount != 32) ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0)
    return nullptr;
  const unsigned long long image =
      RowBytes(header.biWidth, header.biBitCount) * static_cast<unsigned long long>(header.biHeight);
  // The rows must lie inside the bytes given before anything is made.
  if (image > size - kBitmapBlockRows) return nullptr;
  HBITMAP handle = SectionOf(info, static_cast<const unsigned char*>(bytes) + kBitmapBlockRows);
  if (handle != nullptr) hasAlpha = header.biBitCount == 32;
  return handle;
}
