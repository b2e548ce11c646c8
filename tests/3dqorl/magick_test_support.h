// Tests that read images: ImageMagick started and its file types
// registered once per process.
#pragma once

#include "bitmapqorl/io2d/magick_parser.h"

namespace magicktest {

inline void StartMagick() {
  CMagickParser::InitMagick();
  static const bool registered = [] {
    CMagickParser::RegisterFiles();
    return true;
  }();
  (void)registered;
}

}  // namespace magicktest
