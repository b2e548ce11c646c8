// File names as folder listings meet them: the registered type of each
// name, the parse of each name, and wildcard filters over the names.
#include <benchmark/benchmark.h>

#include "qorltools/files/file_info.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/xarray.h"

namespace {

using String = CXTString<wchar_t>;

CXArray<String> Names(int n) {
  static const wchar_t* kExtensions[] = {L".bmp", L".JPG", L".obj", L".wmv", L".txt", L".3dif"};
  CXArray<String> names;
  for (int i = 0; i < n; ++i) {
    String name;
    name.Format(L"/data/scenes/set%d/shot%04d%s", i % 7, i, kExtensions[i % 6]);
    names.Add(name);
  }
  return names;
}

void BM_FileGetClass(benchmark::State& state) {
  const CXArray<String> names = Names(1000);
  fileInitRegisteredFiles();
  for (auto _ : state) {
    unsigned int sum = 0;
    for (int i = 0; i < names.GetSize(); ++i) sum += fileGetClass(names[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}

void BM_FileInfoInit(benchmark::State& state) {
  const CXArray<String> names = Names(1000);
  CFileInfo info;
  for (auto _ : state) {
    for (int i = 0; i < names.GetSize(); ++i) {
      info.Init(CFileNameSpec(names[i], 0), FILENAME_FILE);
      benchmark::DoNotOptimize(info.GetClass());
    }
  }
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}

void BM_FileMatchWildcards(benchmark::State& state) {
  const CXArray<String> names = Names(1000);
  CHashTable<String, CHashMethods<String>> patterns;
  patterns.Insert(L"*.bmp");
  patterns.Insert(L"*.jpg");
  patterns.Insert(L"shot00?1*");
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < names.GetSize(); ++i) hits += fileMatchWilcards(names[i], patterns) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}

}  // namespace

BENCHMARK(BM_FileGetClass);
BENCHMARK(BM_FileInfoInit);
BENCHMARK(BM_FileMatchWildcards);
