// Pixel hot paths of the bitmap classes over a 4096 x 4096 image, in
// megapixels per second: SPix conversions between layouts against a plain
// byte loop, depth statistics against std::minmax_element, the depth
// preview and the colour comparison of two images.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bitmapqorl/bitmaps/float_bitmaps.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/io2d/depth_files.h"
#include "bitmapqorl/io2d/iff_file.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"

namespace {

// Times pixel loops of the bitmap classes and, for most of them, a hand-written loop over the same
// kind of data as a yardstick. Inputs come from generators with fixed seeds or from plain
// formulas, so every run sees the same pixels. Images are built before the timed loop and released
// with DeleteBitmap after it, while results that a call allocates are released inside the loop and
// count towards its time. The first group works on kSide images and reports through Megapixels,
// the later ones on kQuantSide images through QuantMegapixels; mixing them up would give a wrong
// rate.
constexpr int kSide = 4096;

template <class B>
B* NoisyBitmap(uint32_t seed) {
  // The caller owns the bitmap and releases it with DeleteBitmap.
  B* b = new B(kSide, kSide);
  std::mt19937 random(seed);
  auto* bytes = reinterpret_cast<uint8_t*>(b->GetPixels());
  // Fills the pixel memory byte by byte, whatever the layout, keeping the low eight bits of each
  // random draw.
  for (size_t i = 0; i < size_t(b->GetMemorySize()); ++i) bytes[i] = uint8_t(random());
  return b;
}

zBitmap* DepthBitmap() {
  auto* z = new zBitmap(kSide, kSide);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> depth(1.0f, 500.0f);
  floatPixel* p = z->GetPixels();
  // Pixels 0, 7, 14 and so on get a huge depth, like the background in RenderedDepth; the others
  // lie between 1 and 500.
  for (size_t i = 0; i < z->GetPixelCount(); ++i) p[i].v = (i % 7 == 0) ? 1e30f : depth(random);
  return z;
}

void Megapixels(benchmark::State& state) {
  // kIsRate divides the total by the elapsed time. One iteration counts 4096 * 4096 / 1e6, about
  // 16.8 megapixels.
  state.counters["MP/s"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

// Every pixel through SPix, as the generic conversions do.
template <class From, class To>
void BM_SPixConvert(benchmark::State& state) {
  From* in = NoisyBitmap<From>(1);
  To* out = new To(kSide, kSide);
  for (auto _ : state) {
    const auto* src = in->GetPixels();
    auto* dst = out->GetPixels();
    const size_t n = in->GetPixelCount();
    SPix s;
    for (size_t i = 0; i < n; ++i) {
      in->ToSPixel(src + i, s);
      out->FromSPixel(s, dst + i);
    }
    // Together these two calls make the compiler treat the written pixels as observed, so it
    // cannot drop the stores as dead.
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
  Megapixels(state);
  in->DeleteBitmap();
  out->DeleteBitmap();
}
BENCHMARK_TEMPLATE(BM_SPixConvert, rgbBitmap, rgbaBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SPixConvert, rgbaBitmap, g8Bitmap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SPixConvert, rgbBitmap, rgbShortBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SPixConvert, g16Bitmap, rgbBitmap)->Unit(benchmark::kMillisecond);

// The reference: RGB to RGBA by hand, byte by byte.
void BM_PlainRgbToRgba(benchmark::State& state) {
  rgbBitmap* in = NoisyBitmap<rgbBitmap>(1);
  rgbaBitmap* out = new rgbaBitmap(kSide, kSide);
  for (auto _ : state) {
    const rgbPixel* src = in->GetPixels();
    rgbaPixel* dst = out->GetPixels();
    const size_t n = in->GetPixelCount();
    // The source has no alpha, so the target keeps its own; the loop therefore reads the target as
    // well as writing it.
    for (size_t i = 0; i < n; ++i) dst[i] = rgbaPixel{src[i].r, src[i].g, src[i].b, dst[i].a};
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
  Megapixels(state);
  in->DeleteBitmap();
  out->DeleteBitmap();
}
BENCHMARK(BM_PlainRgbToRgba)->Unit(benchmark::kMillisecond);

void BM_DepthStatistics(benchmark::State& state) {
  zBitmap* z = DepthBitmap();
  for (auto _ : state) {
    z->Negative();  // marks the statistics stale (two flips per two runs)
    benchmark::DoNotOptimize(z->GetMaxDepth());
  }
  Megapixels(state);
  z->DeleteBitmap();
}
BENCHMARK(BM_DepthStatistics)->Unit(benchmark::kMillisecond);

// The reference: the negation and one minmax pass.
void BM_PlainMinMax(benchmark::State& state) {
  zBitmap* z = DepthBitmap();
  // Walks the pixels as one run of floats, which holds only while floatPixel is exactly one float
  // wide.
  float* first = &z->GetPixels()->v;
  float* last = first + z->GetPixelCount();
  for (auto _ : state) {
    // Flipping the signs changes the data before every pass, so the search cannot be moved out of
    // the loop; two flips restore the original values.
    for (float* v = first; v != last; ++v) *v = -*v;
    auto mm = std::minmax_element(first, last);
    benchmark::DoNotOptimize(mm);
  }
  Megapixels(state);
  z->DeleteBitmap();
}
BENCHMARK(BM_PlainMinMax)->Unit(benchmark::kMillisecond);

void BM_DepthPreview(benchmark::State& state) {
  zBitmap* z = DepthBitmap();
  // The first argument picks the preview's pixel type and the second the linear flag; ArgsProduct
  // below registers all four combinations.
  const BitmapType type = state.range(0) ? BITMAP_RGB : BITMAP_G8;
  const int linear = int(state.range(1));
  for (auto _ : state) {
    Bitmap* preview = z->GetFloatBitmap(type, linear, 0.2f);
    benchmark::DoNotOptimize(preview);
    // A new preview is made in every iteration, so its allocation and release are part of the
    // measured time.
    preview->DeleteBitmap();
  }
  Megapixels(state);
  z->DeleteBitmap();
}
BENCHMARK(BM_DepthPreview)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"rgb", "linear"})->Unit(benchmark::kMillisecond);

void BM_CompareBitmap(benchmark::State& state) {
  rgbBitmap* a = NoisyBitmap<rgbBitmap>(1);
  // A different seed gives a different image; with the same seed the two would be identical.
  rgbBitmap* b = NoisyBitmap<rgbBitmap>(2);
  for (auto _ : state) benchmark::DoNotOptimize(CompareBitmap(a, b));
  Megapixels(state);
  a->DeleteBitmap();
  b->DeleteBitmap();
}
BENCHMARK(BM_CompareBitmap)->Unit(benchmark::kMillisecond);

// Colour reduction of a 1024 x 1024 photograph-like image (smooth colour
// fields with noise) to 256 colours, in megapixels per second.
constexpr int kQuantSide = 1024;

// Red follows x, green follows y and blue their sum, each with noise of 0 to 15. The mask wraps
// values past 255: at x = 1000 the red base is 250, and noise of 10 makes 260, stored as 4. Braced
// initialisation evaluates left to right, so the three random draws reach the channels in a fixed
// order.
rgbBitmap* SmoothNoisy() {
  auto* b = new rgbBitmap(kQuantSide, kQuantSide);
  std::mt19937 random(3);
  for (int y = 0; y < kQuantSide; ++y)
    for (int x = 0; x < kQuantSide; ++x)
      b->GetLine(y)[x] = rgbPixel{uint8_t((x / 4 + random() % 16) & 0xFF), uint8_t((y / 4 + random() % 16) & 0xFF),
                                  uint8_t(((x + y) / 8 + random() % 16) & 0xFF)};
  return b;
}

void QuantMegapixels(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(double(kQuantSide) * kQuantSide * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_Quantize(benchmark::State& state) {
  rgbBitmap* in = SmoothNoisy();
  // Bit 0x1 is set in both cases; the dither argument adds 0x10.
  const unsigned int flags = state.range(0) ? 0x11 : 0x1;
  for (auto _ : state) {
    indexedBitmap* out = indexedBitmap::Create(in, 0, 256, flags);
    benchmark::DoNotOptimize(out);
    out->DeleteBitmap();
  }
  QuantMegapixels(state);
  in->DeleteBitmap();
}
BENCHMARK(BM_Quantize)->Arg(0)->Arg(1)->ArgName("dither")->Unit(benchmark::kMillisecond);

// The reference: a fixed 6 x 6 x 6 palette, each pixel mapped by rounding.
void BM_PlainFixedPalette(benchmark::State& state) {
  rgbBitmap* in = SmoothNoisy();
  std::vector<uint8_t> out(in->GetPixelCount());
  for (auto _ : state) {
    const rgbPixel* p = in->GetPixels();
    // Each channel is rounded to a level from 0 to 5 and the levels form a base-6 index. The pixel
    // (255, 128, 0) gives levels 5, 3 and 0, so 5 * 36 + 3 * 6 + 0 = 198. White gives 215, the
    // highest index, which fits a byte.
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = uint8_t(((p[i].r * 5 + 127) / 255) * 36 + ((p[i].g * 5 + 127) / 255) * 6 + (p[i].b * 5 + 127) / 255);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  QuantMegapixels(state);
  in->DeleteBitmap();
}
BENCHMARK(BM_PlainFixedPalette)->Unit(benchmark::kMillisecond);

// Stored forms of a 1024 x 1024 picture: the 'ZFIL' depth rows of a
// rendered-like depth map (background runs and smooth depths) and a
// 24-plane ByteRun1 ILBM of a smooth colour image, written and read back,
// against a plain copy of the same pixels.
zBitmap* RenderedDepth() {
  auto* z = new zBitmap(kQuantSide, kQuantSide);
  for (int y = 0; y < kQuantSide; ++y)
    for (int x = 0; x < kQuantSide; ++x) {
      const int dx = x - 512, dy = y - 512;
      // A disc of radius 300 around (512, 512): the depth is 10 at the centre and rises to just
      // under 100 at the rim, as 90000 / 1000 adds 90. Everything outside is background.
      z->GetLine(y)[x].v = dx * dx + dy * dy < 300 * 300 ? 10.0f + float(dx * dx + dy * dy) / 1000.0f : 1e30f;
    }
  return z;
}

void BM_ZfilWriteRead(benchmark::State& state) {
  zBitmap* z = RenderedDepth();
  std::vector<float> back(z->GetPixelCount());
  for (auto _ : state) {
    const std::vector<uint8_t> file = ZfilEncode(*z);
    // The rows are decoded from byte 16 of the encoded data, so this offset has to follow
    // ZfilEncode if its layout changes. The dimensions are passed in by hand, and back must
    // already hold one float per pixel.
    ZfilDecodeRows(file.data() + 16, file.size() - 16, kQuantSide, kQuantSide, back.data());
    benchmark::DoNotOptimize(back.data());
  }
  QuantMegapixels(state);
  z->DeleteBitmap();
}
BENCHMARK(BM_ZfilWriteRead)->Unit(benchmark::kMillisecond);

void BM_IffWriteRead(benchmark::State& state) {
  rgbBitmap* in = SmoothNoisy();
  for (auto _ : state) {
    const std::vector<uint8_t> file = IffEncode(*in);
    PicInfo info;
    IffParse(file.data(), file.size(), info);
    CLayerBitmap* image = IffDecode(info);
    benchmark::DoNotOptimize(image);
    // The decoded image is a CLayerBitmap and is released with delete, unlike the bitmaps here
    // that go through DeleteBitmap.
    delete image;
  }
  QuantMegapixels(state);
  in->DeleteBitmap();
}
BENCHMARK(BM_IffWriteRead)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  rgbBitmap* in = SmoothNoisy();
  std::vector<rgbPixel> out(in->GetPixelCount());
  for (auto _ : state) {
    // One block copy of all pixels, which relies on the lines lying end to end in memory.
    std::memcpy(out.data(), in->GetPixels(), out.size() * sizeof(rgbPixel));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  QuantMegapixels(state);
  in->DeleteBitmap();
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace
