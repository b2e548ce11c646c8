// Hash containers against std::unordered_map: insertion into a fresh map,
// lookup of present keys, and removal of every key, at 1e3 to 1e6 entries.
// Keys are pseudo-random 32-bit values (fixed seed), looked up and removed
// in an order unrelated to insertion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

namespace {

// Returns n distinct keys. Values already in `seen` are drawn again, since at n = 1,000,000 about
// 116 repeats are expected among 32-bit values. Distinct keys keep the final map size equal to n.
// The engine is seeded afresh on each call, so the same n gives the same keys to both map kinds,
// and a smaller n gives a prefix of a larger one.
std::vector<int> Keys(size_t n) {
  std::mt19937 rng(12345);
  std::vector<int> keys;
  keys.reserve(n);
  std::unordered_map<int, int> seen;
  while (keys.size() < n) {
    const int k = static_cast<int>(rng());
    if (seen.emplace(k, 0).second) keys.push_back(k);
  }
  return keys;
}

// Takes the vector by value, so the caller's insertion order stays intact. The result is a
// permutation: each key occurs in it exactly once.
std::vector<int> Shuffled(std::vector<int> keys) {
  std::shuffle(keys.begin(), keys.end(), std::mt19937(6789));
  return keys;
}

// Uniform operations over the two map kinds.
struct OwnMap {
  using Map = CIntMap;
  static void Put(Map& m, int k, int v) { m.Insert(k, v); }
  static const int* Get(const Map& m, int k) { return m.Find(k); }
  static void Erase(Map& m, int k) { m.Remove(k); }
};

struct StdMap {
  using Map = std::unordered_map<int, int>;
  static void Put(Map& m, int k, int v) { m[k] = v; }
  // Returns null for an absent key, otherwise a pointer into the map that is valid until that
  // element is erased.
  static const int* Get(const Map& m, int k) {
    auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
  }
  static void Erase(Map& m, int k) { m.erase(k); }
};

// Stores every key as its own value, outside the timed loops of the lookup and removal runs.
template <class Ops>
typename Ops::Map Filled(const std::vector<int>& keys) {
  typename Ops::Map map;
  for (int k : keys) Ops::Put(map, k, k);
  return map;
}

template <class Ops>
void BM_Insert(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The map starts empty in each iteration, so growth from nothing and the final destruction are
    // both part of the measured time.
    typename Ops::Map map;
    for (int k : keys) Ops::Put(map, k, k);
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Ops>
void BM_Lookup(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  const auto map = Filled<Ops>(keys);
  const auto order = Shuffled(keys);
  for (auto _ : state) {
    int sum = 0;
    // Dereferenced without a null check. This holds only because `order` has exactly the keys that
    // Filled put into the map.
    for (int k : order) sum += *Ops::Get(map, k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Ops>
void BM_Erase(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  const auto full = Filled<Ops>(keys);
  const auto order = Shuffled(keys);
  for (auto _ : state) {
    state.PauseTiming();
    // Removal empties the map, so each iteration needs a full one. The copy is made while the
    // clock is stopped; only the removals and the destruction of the emptied map are timed.
    auto map = full;
    state.ResumeTiming();
    for (int k : order) Ops::Erase(map, k);
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A 64-bit key map (Wang hash), as the thread and identifier maps use.
void BM_Insert_HashMapU64(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    CHashMap<unsigned long long, unsigned long long, int> map;
    // Negative keys are sign-extended to 64 bits first. Multiplying by an odd constant modulo 2^64
    // is one-to-one, so distinct keys stay distinct while their bits spread over the whole word.
    for (int k : keys) map.Insert(static_cast<unsigned long long>(k) * 0x9E3779B97F4A7C15ull, k);
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Wide-string keys (reverse FNV-1a) against std::wstring keys.
std::vector<std::wstring> Names(size_t n) {
  std::vector<std::wstring> names;
  names.reserve(n);
  // Key -5 gives "Object_-5". The names share a seven-character prefix and differ only after it,
  // and they are distinct because the keys are.
  for (int k : Keys(n)) names.push_back(L"Object_" + std::to_wstring(k));
  return names;
}

// Keys are converted to the library's string type and inserted before timing starts, so the loop
// measures hashing, comparison and access only. Names are looked up in insertion order here and in
// BM_Lookup_StringStdMap, so compare these two with each other rather than with BM_Lookup.
void BM_Lookup_StringHashMap(benchmark::State& state) {
  const auto names = Names(static_cast<size_t>(state.range(0)));
  std::vector<CXTString<wchar_t>> keys;
  for (const auto& name : names) keys.emplace_back(name.c_str());
  CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, int> map;
  for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], static_cast<int>(i));
  for (auto _ : state) {
    int sum = 0;
    for (const auto& k : keys) sum += *map.Find(k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Lookup_StringStdMap(benchmark::State& state) {
  const auto names = Names(static_cast<size_t>(state.range(0)));
  std::unordered_map<std::wstring, int> map;
  for (size_t i = 0; i < names.size(); ++i) map[names[i]] = static_cast<int>(i);
  for (auto _ : state) {
    int sum = 0;
    for (const auto& k : names) sum += map.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Expands to the tail of a registration chain, hence its use after `->`. Each benchmark runs at
// 1000, 10,000, 100,000 and 1,000,000 entries.
#define HASH_SIZES RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond)

BENCHMARK_TEMPLATE(BM_Insert, OwnMap)->HASH_SIZES;
BENCHMARK_TEMPLATE(BM_Insert, StdMap)->HASH_SIZES;
BENCHMARK_TEMPLATE(BM_Lookup, OwnMap)->HASH_SIZES;
BENCHMARK_TEMPLATE(BM_Lookup, StdMap)->HASH_SIZES;
BENCHMARK_TEMPLATE(BM_Erase, OwnMap)->HASH_SIZES;
BENCHMARK_TEMPLATE(BM_Erase, StdMap)->HASH_SIZES;
BENCHMARK(BM_Insert_HashMapU64)->HASH_SIZES;
BENCHMARK(BM_Lookup_StringHashMap)->HASH_SIZES;
BENCHMARK(BM_Lookup_StringStdMap)->HASH_SIZES;
