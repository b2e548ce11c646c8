// Property bag: setting and getting a few thousand integer values, and the
// binary form of a bag of 1000 mixed values both ways.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "qorltools/files/custom_data.h"

namespace {

// The bag is built and destroyed inside the timed loop, so an iteration covers growth from empty
// and teardown. Ids 1 to n are distinct, so every SetInt adds an entry and none overwrites one.
// Handing the final count to DoNotOptimize ties the fill to a result that is used.
void BM_SetInt(benchmark::State& state) {
  const unsigned int n = static_cast<unsigned int>(state.range(0));
  for (auto _ : state) {
    CCustomData bag;
    for (unsigned int id = 1; id <= n; ++id) bag.SetInt(id, static_cast<int>(id));
    benchmark::DoNotOptimize(bag.GetIDCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SetInt)->Arg(1000)->Arg(4000);

void BM_GetInt(benchmark::State& state) {
  const unsigned int n = static_cast<unsigned int>(state.range(0));
  CCustomData bag;
  for (unsigned int id = 1; id <= n; ++id) bag.SetInt(id, static_cast<int>(id));
  for (auto _ : state) {
    long long sum = 0;
    for (unsigned int id = 1; id <= n; ++id) {
      // v has no initial value, so the sum relies on GetInt writing it; every id asked for here
      // was stored before the loop.
      int v;
      bag.GetInt(id, v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GetInt)->Arg(1000)->Arg(4000);

// The plain reference: a standard hash map from id to value.
void BM_ReferenceUnorderedMapSetGet(benchmark::State& state) {
  const unsigned int n = static_cast<unsigned int>(state.range(0));
  for (auto _ : state) {
    std::unordered_map<unsigned int, int> map;
    for (unsigned int id = 1; id <= n; ++id) map[id] = static_cast<int>(id);
    long long sum = 0;
    for (unsigned int id = 1; id <= n; ++id) sum += map.find(id)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReferenceUnorderedMapSetGet)->Arg(1000)->Arg(4000);

CCustomData MixedBag(unsigned int n) {
  CCustomData bag;
  for (unsigned int id = 1; id <= n; ++id) {
    // The remainder picks the type, so 1000 ids give 250 values of each. Id 1 holds the double
    // 0.5, id 2 the string, id 3 the long integer 3000000021, which does not fit in 32 bits
    // signed, and id 4 the int 4.
    switch (id % 4) {
      case 0: bag.SetInt(id, static_cast<int>(id)); break;
      case 1: bag.SetDouble(id, id * 0.5); break;
      case 2: bag.SetString(id, L"a value of some length"); break;
      default: bag.SetLongInt(id, id * 1000000007LL); break;
    }
  }
  return bag;
}

void BM_SerializeToData(benchmark::State& state) {
  const CCustomData bag = MixedBag(1000);
  for (auto _ : state) {
    unsigned long long size;
    void* block = bag.SerializeToData(size);
    benchmark::DoNotOptimize(block);
    // The block belongs to the caller and goes back through the bag's own Free. Doing so in the
    // loop puts the release into the timing and keeps blocks from piling up over the iterations.
    CCustomData::Free(block);
  }
}
BENCHMARK(BM_SerializeToData);

void BM_SerializeFromData(benchmark::State& state) {
  const CCustomData bag = MixedBag(1000);
  unsigned long long size;
  void* block = bag.SerializeToData(size);
  for (auto _ : state) {
    // A new bag for each pass makes every read start from empty. The one block serves all passes,
    // so it is freed only after the loop.
    CCustomData back;
    benchmark::DoNotOptimize(back.SerializeFromData(block, size));
  }
  CCustomData::Free(block);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(size));
}
BENCHMARK(BM_SerializeFromData);

}  // namespace
