// Filling the thumbnail list with a folder of 2,000 small images, in
// thumbnails per second: the list control with its worker on the headless
// window layer (the interface thread only polls, one item per tick), beside
// a plain loop that reads and shrinks the same files on one thread through
// the same reader, and the image library's own thumbnailing of them, in the
// same run. The longest tick of the interface thread is reported as well.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <Magick++.h>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "bitmapqorl/viewer2d/images_ctrl.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_timers.h"
#include "qorltools/runtime/xplatform.h"

namespace {

constexpr int kFiles = 2000;
const CSize kThumbnail(64, 64);

// The folder of images, made once and removed at exit.
struct Folder {
  std::string path;
  std::vector<std::string> files;
  Folder() {
    CMagickParser::InitMagick();
    path = "/tmp/bench_thumbnails_" + std::to_string(getpid());
    std::system(("mkdir -p '" + path + "'").c_str());
    Magick::Image image{Magick::Geometry{96, 64}, Magick::Color{"orange"}};
    image.magick("TIFF");
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(path + "/image" + std::to_string(i) + ".tiff");
      image.write(files.back());
    }
  }
  ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

const Folder& Images() {
  static Folder folder;
  return folder;
}

void Rate(benchmark::State& state) {
  state.counters["thumbnails/s"] =
      benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void PumpAll() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void BM_ThumbnailListFill(benchmark::State& state) {
  const Folder& folder = Images();
  CXArray<CFileNameSpec> files;
  for (const std::string& f : folder.files) files.Add(CFileNameSpec(xFromHostName(f), 0));
  UseManualClock(1000);
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                  nullptr);
  CImagesCtrl list;
  list.SetFlags(IMAGESCTRL_ONE_PER_ENTRY | IMAGESCTRL_ONLY_VISIBLE);
  list.Create(WS_CHILD | WS_VISIBLE | LVS_ICON, RECT{0, 0, 780, 580}, &parent, 1);
  double longestTick = 0;
  for (auto _ : state) {
    list.SetFileList(&files, kThumbnail);
    while (list.IsThumbnailTimerRunning()) {
      AdvanceManualClock(250);
      const auto start = std::chrono::steady_clock::now();
      PumpAll();
      longestTick = std::max(longestTick, std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - start).count());
      // The worker's read is not the interface thread's: wait outside the tick.
      list.GetThumbnailThread()->WaitIdle();
    }
  }
  Rate(state);
  state.counters["longest_tick_ms"] = longestTick;
  list.DestroyWindow();
  parent.DestroyWindow();
  UseSystemClock();
}
BENCHMARK(BM_ThumbnailListFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLoopThumbnails(benchmark::State& state) {
  const Folder& folder = Images();
  for (auto _ : state) {
    for (const std::string& f : folder.files) {
      C2DIo reader(CFileNameSpec(xFromHostName(f), 0), 19, nullptr);
      if (reader.PrepareReading() != IO_BITMAP_READY) continue;
      reader.SetNeededBitmapSize(kThumbnail.cx, kThumbnail.cy, false);
      CLayerBitmap* bitmap = reader.Read(0);
      NTBitmap* thumbnail = CThreadImagesCtrlInfo::GetNTBitmapFromLayer(bitmap, LayerDocumentInfo::kAny,
                                                                        LayerDocumentInfo::kAny, kThumbnail);
      benchmark::DoNotOptimize(thumbnail);
      delete thumbnail;
      delete bitmap;
    }
  }
  Rate(state);
}
BENCHMARK(BM_PlainLoopThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickThumbnails(benchmark::State& state) {
  const Folder& folder = Images();
  for (auto _ : state) {
    for (const std::string& f : folder.files) {
      Magick::Image image(f);
      image.thumbnail(Magick::Geometry(size_t(kThumbnail.cx), size_t(kThumbnail.cy)));
      benchmark::DoNotOptimize(image.columns());
    }
  }
  Rate(state);
}
BENCHMARK(BM_MagickThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
