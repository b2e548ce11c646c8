// The preparation of one large object alone: a rolling grid of a million
// triangles made into a reducible object, then InitOptimization (point
// classification, quadrics, constraint planes, every pair's cost and the
// heap) with the default mode, on 1, 2, 4, 8 and 15 threads of the
// engine's team. The object building is outside the timing; each
// iteration prepares a fresh object. The preparation's results are the
// same whatever the thread count (the engine's tests pin that).
//
// The size is a parameter: TESSARIN_BENCH_PREPARE_FACES (1000000).
#include <benchmark/benchmark.h>

#include "bench/reduction_bench_support.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace {

using reductionbench::MakeObject;
using reductionbench::Triangles;

const int kFaces = reductionbench::Parameter("TESSARIN_BENCH_PREPARE_FACES", 1000000);

const Triangles& Mesh() {
  static const Triangles t = reductionbench::Surface(kFaces, 0);
  return t;
}

void BM_Prepare(benchmark::State& state) {
  const Triangles& t = Mesh();
  const unsigned int before = OMPGetMaxThreadCount();
  OMPSetMaxThreadCount(unsigned(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    C3DExtObject* o = MakeObject(t);
    CSceneOptimizer optimizer(0);
    o->SetOptimizer(optimizer, nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(o->InitOptimization(false));
    state.PauseTiming();
    DeleteMe(o);
    state.ResumeTiming();
  }
  OMPSetMaxThreadCount(before);
  state.counters["faces"] = double(t.indices.size() / 3);
}
BENCHMARK(BM_Prepare)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
