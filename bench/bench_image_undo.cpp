// An undo and a redo of one layer of a 4096 x 4096 RGBA image (each puts a
// fresh copy of the record's snapshot into the image) against a plain copy
// of the same pixels into a buffer of their own, twice; and recording the
// step (a snapshot before and after) against the same two plain copies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/viewer2d/image_undo.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kBytes = size_t(kSide) * kSide * sizeof(rgbaPixel);

CLayerBitmap* Image() {
  auto* image = new CLayerBitmap;
  auto* layer = new rgbaBitmap(kSide, kSide);
  auto* bytes = reinterpret_cast<uint8_t*>(layer->GetPixels());
  for (size_t i = 0; i < kBytes; ++i) bytes[i] = uint8_t(i * 2654435761u >> 24);
  image->AddLayer(layer);
  return image;
}

void BM_UndoRedo(benchmark::State& state) {
  std::unique_ptr<CLayerBitmap> image(Image());
  std::unique_ptr<CLayerUndo> undo(CLayerUndo::CreateUndoLayer(nullptr, image.get(), 0, 0));
  std::unique_ptr<CLayerUndo> redo(CLayerUndo::CreateRedoLayer(nullptr, image->GetLayer(0), 0));
  for (auto _ : state) {
    undo->RestoreBitmap(image.get());
    redo->RestoreBitmap(image.get());
    benchmark::DoNotOptimize(image->GetLayer(0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kBytes));
}

void BM_PlainCopyTwice(benchmark::State& state) {
  std::unique_ptr<CLayerBitmap> image(Image());
  const auto* pixels = static_cast<rgbaBitmap*>(image->GetLayer(0))->GetPixels();
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<uint8_t[]> copy(new uint8_t[kBytes]);
      std::memcpy(copy.get(), pixels, kBytes);
      benchmark::DoNotOptimize(copy.get());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kBytes));
}

void BM_RecordStep(benchmark::State& state) {
  std::unique_ptr<CLayerBitmap> image(Image());
  for (auto _ : state) {
    std::unique_ptr<CLayerUndo> undo(CLayerUndo::CreateUndoLayer(nullptr, image.get(), 0, 0));
    std::unique_ptr<CLayerUndo> redo(CLayerUndo::CreateRedoLayer(nullptr, image->GetLayer(0), 0));
    benchmark::DoNotOptimize(redo.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kBytes));
}

}  // namespace

BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyTwice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStep)->Unit(benchmark::kMillisecond);
