// Reads arbitrary bytes as an EXIF block into an image's attributes, then
// reads every stored attribute back as text and as a resolution. A
// malformed block stores less, never reads out of bounds.
#include <cstddef>
#include <cstdint>

#include "bitmapqorl/bitmaps/exif_attributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CLayerBitmap image;
  ReadExifBlock(image, data, size);
  unsigned int id = 0;
  CXTString<wchar_t> name, text;
  for (int next = 0; next >= 0;) next = CLayerBitmap::GetNextImageAttribute(image.GetCustomData(), next, id, name, text);
  for (unsigned int tag : {0x011Au, 0x011Bu, 0xA20Eu, 0xA20Fu}) {
    CTagValue value;
    image.GetImageAttribute(ExifAttributeId(tag), value, TAGDATA_RESOLUTION);
  }
  return 0;
}
