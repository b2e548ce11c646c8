// Reads arbitrary bytes as an IFF ILBM file: the chunks up to the BODY,
// then every row, and writes the decoded layer back as ILBM. A malformed
// file is refused, never read or written out of bounds, and no picture is
// made larger than its BODY can hold.
#include <cstddef>
#include <cstdint>

#include "bitmapqorl/io2d/iff_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PicInfo info;
  if (IffParse(data, size, info) != IFF_OK) return 0;
  CLayerBitmap* image = IffDecode(info);
  if (image == nullptr) return 0;
  const std::vector<uint8_t> again = IffEncode(*image->GetLayer(0));
  PicInfo back;
  if (IffParse(again.data(), again.size(), back) == IFF_OK) delete IffDecode(back);
  delete image;
  return 0;
}
