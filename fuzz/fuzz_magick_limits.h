// The image library as the fuzz targets run it: started once, under resource
// limits tighter than the parser's own so that the fuzzer stays fast.
#pragma once

#include "bitmapqorl/io2d/magick_parser.h"
#include "fuzz/fuzz_picture_limit.h"

namespace fuzz {

inline bool StartMagick() {
  LowerPictureLimit();
  CMagickParser::InitMagick();
  MagickCore::SetMagickResourceLimit(MagickCore::AreaResource, 4u << 20);
  MagickCore::SetMagickResourceLimit(MagickCore::MemoryResource, 64u << 20);
  MagickCore::SetMagickResourceLimit(MagickCore::MapResource, 64u << 20);
  MagickCore::SetMagickResourceLimit(MagickCore::DiskResource, 0);
  MagickCore::SetMagickResourceLimit(MagickCore::WidthResource, 4096);
  MagickCore::SetMagickResourceLimit(MagickCore::HeightResource, 4096);
  MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
  return true;
}

}  // namespace fuzz
