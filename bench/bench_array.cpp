// Building a CXArray one element at a time must stay linear: doubling
// growth and a pre-sized buffer, against the automatic step, whose growth
// is capped at 1024 elements and so turns quadratic for large arrays.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qorltools/runtime/xarray.h"

namespace {

constexpr int kElements = 10'000'000;

enum Growth { kAutomatic = 0, kDoubling = 1, kPreSized = 2 };

// range(0): the element count; range(1): the growth mode.
template <class T>
void BM_Add(benchmark::State& state, const T& value) {
  const int n = int(state.range(0));
  const Growth growth = Growth(state.range(1));
  for (auto _ : state) {
    CXArray<T> a;
    if (growth == kDoubling) a.SetSize(0, -2);
    if (growth == kPreSized) a.PreAllocate(n, -1);
    for (int i = 0; i < n; ++i) a.Add(value);
    benchmark::DoNotOptimize(a.GetData());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AddInt(benchmark::State& state) { BM_Add(state, 7); }
void BM_AddString(benchmark::State& state) { BM_Add(state, CXTString<wchar_t>(L"element")); }

BENCHMARK(BM_AddInt)
    ->ArgNames({"n", "growth"})
    ->Args({kElements / 10, kDoubling})
    ->Args({kElements, kDoubling})
    ->Args({kElements / 10, kPreSized})
    ->Args({kElements, kPreSized})
    ->Args({kElements / 100, kAutomatic})
    ->Args({kElements / 10, kAutomatic})
    ->Unit(benchmark::kMillisecond);

// The plain reference: std::vector's push_back, growing by its own rule.
template <class T>
void BM_ReferenceVector(benchmark::State& state, const T& value) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    std::vector<T> v;
    for (int i = 0; i < n; ++i) v.push_back(value);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_ReferenceVectorInt(benchmark::State& state) { BM_ReferenceVector(state, 7); }
void BM_ReferenceVectorString(benchmark::State& state) { BM_ReferenceVector(state, std::wstring(L"element")); }
BENCHMARK(BM_ReferenceVectorInt)->Arg(kElements / 10)->Arg(kElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceVectorString)->Arg(kElements / 100)->Arg(kElements / 10)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AddString)
    ->ArgNames({"n", "growth"})
    ->Args({kElements / 100, kDoubling})
    ->Args({kElements / 10, kDoubling})
    ->Unit(benchmark::kMillisecond);

}  // namespace
