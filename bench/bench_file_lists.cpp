// Dropped file lists: the names of a shell file list block read as a drop
// target reads them, beside the block's own parse alone and, as the
// yardstick of the old way, each name asked for by its index (which parses
// the list again for every call).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/win32/clipboard.h"
#include "platform/win32/drag_drop.h"
#include "qorltools/framework/file_drop_target.h"

namespace {

std::vector<std::wstring> Names(int count) {
  std::vector<std::wstring> names;
  for (int i = 0; i < count; ++i) names.push_back(L"/data/scans/session-7/part-" + std::to_wstring(i) + L".obj");
  return names;
}

void BM_DropTargetReadsList(benchmark::State& state) {
  COleDataObject data;
  data.Attach(CreateFileListDataObject(Names(int(state.range(0)))), TRUE);
  for (auto _ : state) {
    CShellPathArray paths;
    DROPEFFECT effect = 0;
    benchmark::DoNotOptimize(GetFilesFromHDrop(&data, paths, effect));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListParseAlone(benchmark::State& state) {
  HGLOBAL block = DragCreateFileList(Names(int(state.range(0))), POINT{0, 0}, FALSE);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadFileList(static_cast<const BYTE*>(GlobalLock(block)), GlobalSize(block)));
  }
  GlobalFree(block);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListByIndex(benchmark::State& state) {
  HGLOBAL block = DragCreateFileList(Names(int(state.range(0))), POINT{0, 0}, FALSE);
  for (auto _ : state) {
    const UINT count = DragQueryFileW(block, 0xFFFFFFFF, nullptr, 0);
    wchar_t name[261];
    for (UINT i = 0; i < count; ++i) {
      if (DragQueryFileW(block, i, nullptr, 0) <= 260) benchmark::DoNotOptimize(DragQueryFileW(block, i, name, 261));
    }
  }
  GlobalFree(block);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DropTargetReadsList)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListParseAlone)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByIndex)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
