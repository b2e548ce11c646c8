// The image-library bridge over a 4096 x 4096 RGBA picture, in megapixels
// per second: the conversion into an image-library image and back, against
// a plain copy of the same pixels in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/magick_parser.h"

namespace {

constexpr int kSide = 4096;

rgbaBitmap* NoisyPicture() {
  // The comma expression runs InitMagick once per process, on the first call, before any
  // image-library work in this benchmark.
  static bool started = (CMagickParser::InitMagick(), true);
  (void)started;
  auto* b = new rgbaBitmap(kSide, kSide);
  std::mt19937 random(3);
  auto* bytes = reinterpret_cast<uint8_t*>(b->GetPixels());
  // Fills all channels, alpha included, with noise. The fixed seed gives every benchmark the same
  // picture; the caller must release it with DeleteMe.
  for (size_t i = 0; i < size_t(b->GetMemorySize()); ++i) bytes[i] = uint8_t(random());
  return b;
}

void Rate(benchmark::State& state) {
  // The counter holds total megapixels, and kIsRate divides it by the elapsed time: 10 iterations
  // make 167.8 megapixels, reported as 83.9 if they took 2 seconds. Call it after the loop, when
  // the iteration count is final.
  state.counters["MP/s"] =
      benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_PlainPixelCopy(benchmark::State& state) {
  rgbaBitmap* source = NoisyPicture();
  std::vector<rgbaPixel> copy(source->GetPixelCount());
  for (auto _ : state) {
    std::memcpy(copy.data(), source->GetPixels(), copy.size() * sizeof(rgbaPixel));
    benchmark::DoNotOptimize(copy.data());
  }
  Rate(state);
  DeleteMe(source);
}

void BM_ToImageLibrary(benchmark::State& state) {
  rgbaBitmap* source = NoisyPicture();
  for (auto _ : state) {
    Magick::Image* image = magickBitmap::ConvertFromBitmap(source, nullptr, 1);
    benchmark::DoNotOptimize(image);
    // The caller owns the converted image. Freeing it inside the loop keeps memory from growing by
    // one picture per iteration, and its cost is part of the result.
    delete image;
  }
  Rate(state);
  DeleteMe(source);
}

void BM_FromImageLibrary(benchmark::State& state) {
  rgbaBitmap* source = NoisyPicture();
  // The conversion into the image library happens once, untimed. The loop then measures only the
  // way back, into one target that is reused.
  auto* work = new magickBitmap(static_cast<const Bitmap*>(source));
  rgbaBitmap* target = new rgbaBitmap(kSide, kSide);
  for (auto _ : state) {
    work->ConvertToType(target, false);
    benchmark::DoNotOptimize(target->GetPixels());
  }
  Rate(state);
  DeleteMe(target);
  DeleteMe(work);
  DeleteMe(source);
}

// HSL modulation of a 1024 x 1024 picture: the bitmap's own row loop (with
// its progress reports) against the library's modulate in the same run.
constexpr int kModulateSide = 1024;

magickBitmap* ModulatePicture() {
  static bool started = (CMagickParser::InitMagick(), true);
  (void)started;
  auto* b = new magickBitmap(kModulateSide, kModulateSide, 0x204080);
  std::mt19937 random(5);
  MagickCore::PixelPacket* p = b->GetPixels(0, 0, kModulateSide, kModulateSide);
  // Overwrites red, green and blue of all 1,048,576 pixels, so nothing of the constructor's fill
  // colour remains in them. The comma operators fix the order of the draws, which keeps the
  // picture the same from run to run.
  for (size_t i = 0; i < size_t(kModulateSide) * kModulateSide; ++i)
    p[i].red = MagickCore::Quantum(random()), p[i].green = MagickCore::Quantum(random()),
    p[i].blue = MagickCore::Quantum(random());
  b->ReleaseLine();
  return b;
}

// Separate from Rate because these pictures have a sixteenth of the pixels; using kSide here would
// report 16 times the true speed.
void ModulateRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(double(kModulateSide) * kModulateSide * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_ModulateOwnLoop(benchmark::State& state) {
  magickBitmap* b = ModulatePicture();
  for (auto _ : state) benchmark::DoNotOptimize(b->Modulate(100, 90, 0.01));
  ModulateRate(state);
  DeleteMe(b);
}

void BM_ModulateLibrary(benchmark::State& state) {
  magickBitmap* b = ModulatePicture();
  // The arguments are percentages for brightness, saturation and hue, where 100 means no change.
  // The image is modified in place, so iterations build on each other: after 10 of them saturation
  // is down to about 0.9^10, or 35 percent.
  for (auto _ : state) b->GetImage()->modulate(100, 90, 101.8);
  ModulateRate(state);
  DeleteMe(b);
}

}  // namespace

BENCHMARK(BM_ModulateOwnLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModulateLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPixelCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToImageLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromImageLibrary)->Unit(benchmark::kMillisecond);
