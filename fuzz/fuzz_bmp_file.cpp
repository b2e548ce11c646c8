// Reads arbitrary bytes as a Windows bitmap, icon, cursor or animated
// cursor, and as a packed DIB and a memory block of a Windows bitmap: the
// first byte picks which. A malformed file is refused, never read out of
// bounds nor allocated from an unchecked size; a picture above the readers'
// limit (lowered here) is refused before anything of its size is made.
#include <cstddef>
#include <cstdint>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/bmp_file.h"
#include "fuzz/fuzz_picture_limit.h"

namespace {

void Release(Bitmap* b) {
  if (b != nullptr) b->DeleteBitmap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = fuzz::LowerPictureLimit();
  (void)limited;
  if (size < 1) return 0;
  const uint8_t which = data[0] % 4;
  ++data, --size;
  switch (which) {
    case 0:
      Release(BmpDecode(data, size));
      break;
    case 1: {
      size_t at = 0, length = size;
      if (size >= 4 && data[0] == 'R' && !AniFindIcon(data, size, at, length)) return 0;
      IconImage image;
      if (!IconFindImage(data + at, length, image) || image.png) return 0;
      Release(IconDecodeDib(data + at + image.offset, image.size));
      break;
    }
    case 2:
      Release(ConvertPackedDIB(BITMAP_NONE, data, size));
      break;
    default: {
      bool alpha = false;
      HBITMAP handle = HBitmapFromMemory(data, unsigned(size), alpha);
      if (handle != nullptr) DeleteObject(handle);
    }
  }
  return 0;
}
