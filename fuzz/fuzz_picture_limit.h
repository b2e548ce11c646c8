// The readers' picture limit as the fuzz targets run it: 4 Mi pixels, so
// that every input runs in milliseconds. A header that declares more takes
// the readers' refusal, the same code as above the program's own limit.
#pragma once

#include "bitmapqorl/bitmaps/bitmap.h"

namespace fuzz {

inline bool LowerPictureLimit() {
  SetPictureReadLimit(4u << 20);
  return true;
}

}  // namespace fuzz
