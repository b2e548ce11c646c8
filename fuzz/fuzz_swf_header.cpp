// Reads arbitrary bytes as a Flash movie: the header (plain or zlib
// compressed) and, for each of the first frames, the copy of the movie that
// stops there. A malformed movie is refused or its copy refused, never read
// or written out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmapqorl/io2d/swf_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SwfMovie movie;
  if (DecodeSwf(data, size, movie) != SwfStatus::ok) return 0;
  std::vector<uint8_t> copy;
  for (int frame = 0; frame < 4; ++frame) {
    if (!MakeSwfFrameCapture(movie, frame, copy)) break;
    // The copy is a movie in its turn.
    SwfMovie again;
    if (DecodeSwf(copy.data(), copy.size(), again) != SwfStatus::ok || again.header.frameCount != frame + 1 + (movie.header.actionScript3 ? kSwfHoldFrames : 0))
      __builtin_trap();
  }
  return 0;
}
