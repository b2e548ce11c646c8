// The bitmap classes' entries into the image library: start-up and
// shut-down, conversions across storage families and the image operations
// of the bitmap base, run on a work image and kept or dropped.
#include "bitmapqorl/bitmaps/image_library.h"

#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"

bool ImageLibraryIsAvailable() { return true; }

void ImageLibraryStart() { CMagickParser::InitMagick(); }

void ImageLibraryStop() { CMagickParser::DestroyMagick(); }

Bitmap* ImageLibraryConvertToType(Bitmap* bitmap, BitmapType type, bool inPlace) {
  return magickBitmap::ConvertToType(bitmap, type, inPlace);
}

Bitmap* ImageLibraryCreateBitmap(int width, int height) { return new magickBitmap(width, height, 0); }

Bitmap::operator magickBitmap*() { return static_cast<magickBitmap*>(ConvertToType(BITMAP_MAGICK, true)); }

namespace {

// Runs op on the work image of bitmap; on success the result goes back into
// the bitmap itself, on failure the bitmap stays as it was.
template <class OP>
int RunOnWorkImage(Bitmap* bitmap, OP op) {
  if (bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) return 0;
  magickBitmap* work = nullptr;
  try {
    work = magickBitmap::PrepareChanges(bitmap, nullptr);
    if (work == nullptr) return 0;
    if (op(*work) == 0) {
      magickBitmap::CancelChanges(bitmap, work);
      return 0;
    }
    magickBitmap::ReleaseChanges(bitmap, work, 0);
    return 1;
  } catch (const Magick::Exception&) {
    if (work != nullptr) magickBitmap::CancelChanges(bitmap, work);
    return 0;
  }
}

}  // namespace

int Bitmap::Crop(const CXRect& rect, unsigned int flags) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Crop(rect, flags); });
}

int Bitmap::Resize(int width, int height, int flag) {
  if (width < 0 || height < 0) return 0;
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Resize(unsigned(width), unsigned(height), flag); });
}

int Bitmap::Reverse(int horizontal, int vertical) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Reverse(horizontal, vertical); });
}

int Bitmap::Rotate(double angle, unsigned long colour, int a, int b) {
  return RunOnWorkImage(this, [&](magickBitmap& work) { return work.Rotate(angle, colour, a, b); });
}
