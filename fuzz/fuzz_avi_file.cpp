// Reads arbitrary bytes as an AVI movie: the RIFF headers and chunk list of
// its first video stream, then its first frames, uncompressed ones by the
// library itself, others through the codec library. A malformed movie is
// refused, never read out of bounds, and no frame is made larger than its
// chunk holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/avi_codecs.h"
#include "bitmapqorl/io2d/avi_file.h"
#include "fuzz_support.h"

namespace {

fuzz::Bytes Slurp(const std::string& path) {
  fuzz::Bytes bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

// Movies from the library's own writers: 24 bits, 8 bits with a palette
// change, and one encoded with Motion JPEG.
std::vector<std::pair<std::string, fuzz::Bytes>> Seeds() {
  const std::string path = "/tmp/fuzz_avi_seed_" + std::to_string(getpid()) + ".avi";
  std::vector<std::pair<std::string, fuzz::Bytes>> seeds;
  for (int depth : {24, 8}) {
    AviWriter writer;
    if (!writer.Create(path, 3, 2, 5, depth, 2)) continue;
    const size_t row = depth == 8 ? 4 : 12;
    writer.WriteFrame(fuzz::Bytes(row * 2, 0x40), {0x102030, 0xFFFFFF});
    writer.WriteFrame(fuzz::Bytes(row * 2, 0x01), {0x405060, 0x000000});
    writer.Close();
    seeds.emplace_back(depth == 8 ? "eight_bits" : "twenty_four_bits", Slurp(path));
  }
  const uint32_t mjpg = 'M' | 'J' << 8 | 'P' << 16 | uint32_t('G') << 24;
  if (AviEncoder* encoder = AviEncoderOpen(path, mjpg, 16, 8, 5, -1, 0, 15)) {
    auto* frame = new rgbBitmap(16, 8);
    AviEncoderFrame(encoder, *frame);
    AviEncoderFrame(encoder, *frame);
    frame->DeleteBitmap();
    AviEncoderClose(encoder, true);
    seeds.emplace_back("motion_jpeg", Slurp(path));
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AviMemorySource source(data, size);
  AviMovie movie;
  if (AviParse(source, movie) != AVI_OK) return 0;
  if (movie.Uncompressed()) {
    for (int f = 0; f < 3; ++f) delete AviDecodeFrame(source, movie, f);
    return 0;
  }
  const std::string path = "/tmp/fuzz_avi_file_" + std::to_string(getpid()) + ".avi";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (AviDecoder* decoder = AviDecoderOpen(path)) {
      delete AviDecoderFrame(decoder, 1);
      delete AviDecoderFrame(decoder, 0);
      AviDecoderClose(decoder);
    }
    std::remove(path.c_str());
  }
  return 0;
}
