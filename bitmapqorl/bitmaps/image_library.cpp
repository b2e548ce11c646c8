// The image library's entries while it is not built in: start-up and
// shut-down note it in the log, every piece of work throws.
#include "bitmapqorl/bitmaps/image_library.h"

#include "bitmapqorl/bitmaps/layer_bitmap.h"

#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/log_file.h"

namespace {

CXTString<wchar_t> TypeText(BitmapType type) {
  CXTString<wchar_t> text;
  text.Format(L"0x%X", static_cast<unsigned int>(type));
  return text;
}

}  // namespace

bool ImageLibraryIsAvailable() { return false; }

void ImageLibraryStart() {
  // The attribute index is built with the image library, before any image
  // is read.
  CLayerBitmap::InitAttributeTable();
  WriteToLogFile(L"Bitmap library: no image library is built in.\n");
}

void ImageLibraryStop() {}

void ImageLibraryUnavailable(const CXTString<wchar_t>& work) {
  CXTString<wchar_t> message;
  message.Format(LoadResourceString(IDS_NO_IMAGE_LIBRARY, L"The image library is not available: %s needs it."),
                 static_cast<const wchar_t*>(work));
  WriteToLogFile(L"%s\n", static_cast<const wchar_t*>(message));
  CXException* e = new CXException(message);
  XSetThreadException(e);
  throw e;
}

Bitmap* ImageLibraryConvertToType(Bitmap* bitmap, BitmapType type, bool) {
  ImageLibraryUnavailable(L"the conversion from type " + TypeText(bitmap->GetType()) + L" to type " +
                          TypeText(type));
}

Bitmap* ImageLibraryCreateBitmap(int, int) { ImageLibraryUnavailable(L"an image-library bitmap"); }

// No image-library bitmap exists without the image library, so the cast
// always asks for a conversion.
Bitmap::operator magickBitmap*() {
  ImageLibraryUnavailable(L"the conversion from type " + TypeText(GetType()) + L" to an image-library bitmap");
}

// The image operations run on the image library's own image.
int Bitmap::Crop(const CXRect&, unsigned int) { ImageLibraryUnavailable(L"Crop"); }
int Bitmap::Resize(int, int, int) { ImageLibraryUnavailable(L"Resize"); }
int Bitmap::Reverse(int, int) { ImageLibraryUnavailable(L"Reverse"); }
int Bitmap::Rotate(double, unsigned long, int, int) { ImageLibraryUnavailable(L"Rotate"); }
