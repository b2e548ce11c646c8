// The library's own readers of Windows bitmaps and Radiance HDR pictures
// over a 4096 x 4096 picture held in memory, in megapixels per second,
// beside the image library reading the same bytes in the same run; and a
// palette picture of the same size converted to RGB directly and through
// the image library.
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <random>
#include <vector>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/image_library.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/io2d/bmp_file.h"
#include "bitmapqorl/io2d/hdr_file.h"
#include "bitmapqorl/io2d/magick_parser.h"

namespace {

constexpr int kSide = 4096;

// A picture of smooth gradients with noise, written by the image library
// in the coder's format.
const std::vector<uint8_t>& Encoded(const char* coder) {
  static bool started = (CMagickParser::InitMagick(), true);
  (void)started;
  static std::vector<uint8_t> files[2];
  std::vector<uint8_t>& file = files[coder[0] == 'H' ? 1 : 0];
  if (!file.empty()) return file;
  Magick::Image picture(Magick::Geometry(kSide, kSide), Magick::Color("black"));
  picture.modifyImage();
  std::mt19937 random(5);
  for (int y = 0; y < kSide; ++y) {
    MagickCore::PixelPacket* p = picture.getPixels(0, y, kSide, 1);
    for (int x = 0; x < kSide; ++x) {
      p[x].red = MagickCore::Quantum(((x / 16) & 0xFF) * 257);
      p[x].green = MagickCore::Quantum(((y / 16) & 0xFF) * 257);
      p[x].blue = MagickCore::Quantum((random() & 0xFF) * 257);
    }
    picture.syncPixels();
  }
  picture.type(Magick::TrueColorType);
  picture.magick(coder);
  Magick::Blob blob;
  picture.write(&blob);
  const auto* bytes = static_cast<const uint8_t*>(blob.data());
  file.assign(bytes, bytes + blob.length());
  return file;
}

void Rate(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void MagickRead(benchmark::State& state, const char* coder) {
  const std::vector<uint8_t>& file = Encoded(coder);
  for (auto _ : state) {
    Magick::Image image;
    image.magick(coder);
    image.read(Magick::Blob(file.data(), file.size()));
    benchmark::DoNotOptimize(image.getConstPixels(0, 0, 1, 1));
  }
  Rate(state);
}

void BM_BmpOwnReader(benchmark::State& state) {
  const std::vector<uint8_t>& file = Encoded("BMP3");
  for (auto _ : state) {
    Bitmap* b = BmpDecode(file.data(), file.size());
    benchmark::DoNotOptimize(b);
    if (b) b->DeleteBitmap();
  }
  Rate(state);
}
void BM_BmpImageLibrary(benchmark::State& state) { MagickRead(state, "BMP3"); }

void BM_HdrOwnReader(benchmark::State& state) {
  const std::vector<uint8_t>& file = Encoded("HDR");
  HdrHeader header;
  HdrReadHeader(file.data(), file.size(), header);
  std::vector<rgbPixel> out(size_t(kSide) * kSide);
  for (auto _ : state) {
    // As the parser does: a check of every scanline, then the decoding.
    benchmark::DoNotOptimize(HdrDecodeRows(file.data(), file.size(), header, nullptr));
    benchmark::DoNotOptimize(HdrDecodeRows(file.data(), file.size(), header, out.data()));
  }
  Rate(state);
}
void BM_HdrImageLibrary(benchmark::State& state) { MagickRead(state, "HDR"); }

// A 4096 x 4096 palette picture of 256 colours.
indexedBitmap* Palette() {
  auto* picture = new indexedBitmap(kSide, kSide);
  rgbPixel lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = rgbPixel{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  picture->SetLut(lut, 256);
  std::mt19937 random(9);
  for (size_t i = 0; i < size_t(kSide) * kSide; ++i) picture->GetPixels()[i].v = uint8_t(random());
  return picture;
}

void BM_PaletteToRgbDirect(benchmark::State& state) {
  indexedBitmap* picture = Palette();
  for (auto _ : state) {
    Bitmap* rgb = picture->ConvertToType(BITMAP_RGB, false);
    benchmark::DoNotOptimize(rgb);
    if (rgb) rgb->DeleteBitmap();
  }
  picture->DeleteBitmap();
  Rate(state);
}

void BM_PaletteToRgbImageLibrary(benchmark::State& state) {
  static bool started = (CMagickParser::InitMagick(), true);
  (void)started;
  indexedBitmap* picture = Palette();
  for (auto _ : state) {
    Bitmap* rgb = ImageLibraryConvertToType(picture, BITMAP_RGB, false);
    benchmark::DoNotOptimize(rgb);
    if (rgb) rgb->DeleteBitmap();
  }
  picture->DeleteBitmap();
  Rate(state);
}

BENCHMARK(BM_BmpOwnReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpImageLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrOwnReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrImageLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteToRgbDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteToRgbImageLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
