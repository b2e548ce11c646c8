// Evaluation of keyframe lists against a plain interpolation loop over flat
// arrays of times and values: float keys, translation keys and matrix keys,
// each at a new time per call (the cache entry reused and interpolated in
// place) and at one time (a cache hit), with 16 and 1024 keys per class id
// among keys of three other class ids; and the uncached float evaluation
// from several threads at once, each on a list of its own, which all share
// the one lock of the cache slots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "3dqorl/scene/keyframable.h"

namespace {

constexpr int kSpacing = 10;
constexpr unsigned long long kFloatID = MakeKeyClassID(kKeyTypeFloat, FCC("MTTY"));
constexpr unsigned long long kOtherIDs[] = {kKeyIDScale, kKeyIDPivot, MakeKeyClassID(kKeyTypeFloat, FCC("MTSM"))};

// n keys of the class id every kSpacing time units, with keys of three other
// class ids at the same times, as a node or a material holds them.
void Fill(C3DKeyframable& list, unsigned long long id, int n) {
  for (int i = 0; i < n; ++i) {
    const int t = i * kSpacing;
    C3DKeyframe* key = list.CreateKey(t, id, C3DKeyframable::createDefault);
    if (auto* f = dynamic_cast<C3DTypeKey<float>*>(key)) f->value = float(i % 7);
    if (auto* v = dynamic_cast<C3DVectorKey*>(key)) v->SetVector(C3DTVector<float>(float(i), float(i % 3), 1.0f));
    if (auto* m = dynamic_cast<C3DMatrixKey*>(key); m && !dynamic_cast<C3DVectorKey*>(key)) {
      C4x4TMatrix<float> r;
      r.SetRotation(0.1 * i, 0, 0, 1);
      r.m[0][3] = float(i);
      m->SetMatrix(r);
    }
    for (unsigned long long other : kOtherIDs) list.CreateKey(t, other, C3DKeyframable::createDefault);
  }
}

// The times visited: a stride that never lands on a key.
int TimeAt(long long i, int n) { return int((i * 37) % ((n - 1) * kSpacing)) | 1; }

void Evaluate(benchmark::State& state, unsigned long long id, bool sameTime) {
  const int n = int(state.range(0));
  C3DKeyframable list;
  Fill(list, id, n);
  long long i = 0;
  for (auto _ : state) {
    const int t = sameTime ? 5 : TimeAt(i++, n);
    benchmark::DoNotOptimize(list.Evaluate(t, id));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FloatList(benchmark::State& state) { Evaluate(state, kFloatID, false); }
void BM_FloatListCached(benchmark::State& state) { Evaluate(state, kFloatID, true); }
void BM_TranslationList(benchmark::State& state) { Evaluate(state, kKeyIDTranslation, false); }
void BM_TranslationListCached(benchmark::State& state) { Evaluate(state, kKeyIDTranslation, true); }
void BM_MatrixList(benchmark::State& state) { Evaluate(state, kKeyIDMatrix, false); }
void BM_MatrixListCached(benchmark::State& state) { Evaluate(state, kKeyIDMatrix, true); }
BENCHMARK(BM_FloatList)->Arg(16)->Arg(1024);
BENCHMARK(BM_FloatListCached)->Arg(16)->Arg(1024);
BENCHMARK(BM_TranslationList)->Arg(16)->Arg(1024);
BENCHMARK(BM_TranslationListCached)->Arg(16)->Arg(1024);
BENCHMARK(BM_MatrixList)->Arg(16)->Arg(1024);
BENCHMARK(BM_MatrixListCached)->Arg(16)->Arg(1024);

// The reference: the keys of one class id in flat arrays, the bracket found
// by binary search, then the value interpolated directly.
struct FlatFloats {
  std::vector<int> times;
  std::vector<float> values;
  float At(int t) const {
    const size_t hi = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    if (hi == 0) return values.front();
    if (hi == times.size()) return values.back();
    const float x = float(t - times[hi - 1]) / float(times[hi] - times[hi - 1]);
    return values[hi - 1] * (1.0f - x) + values[hi] * x;
  }
};

void BM_FloatPlain(benchmark::State& state) {
  const int n = int(state.range(0));
  FlatFloats flat;
  for (int i = 0; i < n; ++i) flat.times.push_back(i * kSpacing), flat.values.push_back(float(i % 7));
  long long i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(flat.At(TimeAt(i++, n)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatPlain)->Arg(16)->Arg(1024);

void BM_TranslationPlain(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<int> times;
  std::vector<float> xyz;
  for (int i = 0; i < n; ++i) {
    times.push_back(i * kSpacing);
    xyz.insert(xyz.end(), {float(i), float(i % 3), 1.0f});
  }
  C4x4TMatrix<float> out;
  long long i = 0;
  for (auto _ : state) {
    const int t = TimeAt(i++, n);
    const size_t hi = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    const float x = float(t - times[hi - 1]) / float(times[hi] - times[hi - 1]);
    for (int c = 0; c < 3; ++c) out.m[c][3] = xyz[3 * (hi - 1) + c] * (1.0f - x) + xyz[3 * hi + c] * x;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslationPlain)->Arg(16)->Arg(1024);

// Matrices: the same decomposition through the key class, on keys held in a
// flat array, into one scratch key.
void BM_MatrixPlain(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<int> times;
  std::vector<C3DMatrixKey*> keys;
  for (int i = 0; i < n; ++i) {
    C4x4TMatrix<float> r;
    r.SetRotation(0.1 * i, 0, 0, 1);
    r.m[0][3] = float(i);
    times.push_back(i * kSpacing);
    keys.push_back(new C3DMatrixKey(r));
  }
  C3DMatrixKey scratch(kKeyIDMatrix);
  long long i = 0;
  for (auto _ : state) {
    const int t = TimeAt(i++, n);
    const size_t hi = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    benchmark::DoNotOptimize(scratch.Evaluate(*keys[hi - 1], *keys[hi], t, CTimeRange(times[hi - 1], times[hi])));
  }
  state.SetItemsProcessed(state.iterations());
  for (C3DMatrixKey* k : keys) delete k;
}
BENCHMARK(BM_MatrixPlain)->Arg(16)->Arg(1024);

// Every thread evaluates a list of its own; the cache lock is shared.
void BM_FloatListThreads(benchmark::State& state) {
  C3DKeyframable list;
  Fill(list, kFloatID, 16);
  long long i = state.thread_index();
  for (auto _ : state) benchmark::DoNotOptimize(list.Evaluate(TimeAt(i++, 16), kFloatID));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatListThreads)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
