// Reads arbitrary bytes as a Windows bitmap, icon, cursor or animated
// cursor, and as a packed DIB and a memory block of a Windows bitmap: the
// first byte picks which. A malformed file is refused, never read out of
// bounds nor allocated from an unchecked size.
#include <cstddef>
#include <cstdint>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/bmp_file.h"

namespace {

void Release(Bitmap* b) {
  if (b != nullptr) b->DeleteBitmap();
}

// Pictures of more than 4 million pixels are legal but too slow here.
bool Small(const uint8_t* dib, size_t size) {
  if (size < 12) return true;
  const uint32_t headerSize = uint32_t(dib[0]) | (uint32_t(dib[1]) << 8);
  if (headerSize == 12) return true;  // 16-bit sides
  int32_t w, h;
  __builtin_memcpy(&w, dib + 4, 4);
  __builtin_memcpy(&h, dib + 8, 4);
  const int64_t area = int64_t(w) * (h < 0 ? -int64_t(h) : int64_t(h));
  return area >= 0 && area <= (4 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t which = data[0] % 4;
  ++data, --size;
  switch (which) {
    case 0:
      if (size >= 14 && !Small(data + 14, size - 14)) return 0;
      Release(BmpDecode(data, size));
      break;
    case 1: {
      size_t at = 0, length = size;
      if (size >= 4 && data[0] == 'R' && !AniFindIcon(data, size, at, length)) return 0;
      IconImage image;
      if (!IconFindImage(data + at, length, image) || image.png) return 0;
      if (!Small(data + at + image.offset, image.size)) return 0;
      Release(IconDecodeDib(data + at + image.offset, image.size));
      break;
    }
    case 2:
      if (!Small(data, size)) return 0;
      Release(ConvertPackedDIB(BITMAP_NONE, data, size));
      break;
    default: {
      if (!Small(data, size)) return 0;
      bool alpha = false;
      HBITMAP handle = HBitmapFromMemory(data, unsigned(size), alpha);
      if (handle != nullptr) DeleteObject(handle);
    }
  }
  return 0;
}
