// The scene optimizer's parallel run: a scene of many objects (200 of 20,000
// faces by default) and a scene of one large object (2,000,000 faces),
// each reduced to half its faces at 1, 2, 4 and 8 threads and with every
// thread of the machine, beside a plain reference that reduces the same
// objects with the engine alone (no optimizer run, no worker, no progress):
// one after the other, and for the many-object scene also on a plain
// parallel team at the same thread counts. Scene construction and preparation (the objects'
// counts) are outside the timing; the run itself (quadrics, cost heaps,
// contractions, progress and polling) is timed. The CPU column is the whole
// process's CPU time over the same span: against one thread it tells how
// much dearer the same work gets as the team grows.
//
// The sizes are parameters, so that the benchmark can be run smaller:
//   TESSARIN_BENCH_OBJECTS (200), TESSARIN_BENCH_OBJECT_FACES (20000),
//   TESSARIN_BENCH_LARGE_FACES (2000000).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "bench/reduction_bench_support.h"

namespace {

using reductionbench::MakeObject;
using reductionbench::Surface;
using reductionbench::Triangles;

using reductionbench::Parameter;

const int kObjects = Parameter("TESSARIN_BENCH_OBJECTS", 200);
const int kObjectFaces = Parameter("TESSARIN_BENCH_OBJECT_FACES", 20000);
const int kLargeFaces = Parameter("TESSARIN_BENCH_LARGE_FACES", 2000000);

// The meshes of one scene: count objects cycling through four shapes.
struct SceneSpec {
  std::vector<Triangles> shapes;
  int count;
};

const SceneSpec& Spec(bool many) {
  static SceneSpec manyObjects, oneObject;
  SceneSpec& spec = many ? manyObjects : oneObject;
  if (spec.shapes.empty()) {
    if (many) {
      for (int v = 0; v < 4; ++v) spec.shapes.push_back(Surface(kObjectFaces, v));
      spec.count = kObjects;
    } else {
      spec.shapes.push_back(Surface(kLargeFaces, 0));
      spec.count = 1;
    }
  }
  return spec;
}

C3DScene* BuildScene(const SceneSpec& spec) {
  auto* scene = new C3DScene;
  for (int i = 0; i < spec.count; ++i)
    scene->AddNode(nullptr, new C3DSceneNode(MakeObject(spec.shapes[size_t(i) % spec.shapes.size()])), true);
  return scene;
}

// The objects are prepared on every thread of the machine for both runs, so
// that their memory lies alike whatever the run's thread count.
void Prepare(CSceneOptimizer& optimizer) {
  optimizer.SetMaxThreadCount(unsigned(omp_get_num_procs()));
  optimizer.LockInitialization();
  optimizer.SetOptimizeMode(kDefaultOptimizeMode, true);
  optimizer.UnlockInitialization();
}

// threads 0: every thread of the machine.
void BM_Optimizer(benchmark::State& state, bool many) {
  const SceneSpec& spec = Spec(many);
  const unsigned int threads = state.range(0) == 0 ? unsigned(omp_get_num_procs()) : unsigned(state.range(0));
  long long removed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    C3DScene* scene = BuildScene(spec);
    {
      CSceneOptimizer optimizer;
      optimizer.SetScene(*scene, true);
      Prepare(optimizer);
      optimizer.SetMaxThreadCount(threads);
      state.ResumeTiming();
      bool cancelled = false;
      removed += optimizer.Optimize(0.5, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["threads"] = double(threads);
  state.counters["faces/s"] = benchmark::Counter(double(removed), benchmark::Counter::kIsRate);
}

// The same objects reduced by the engine alone: one after the other at one
// thread, else on a plain parallel team (dynamic schedule, one object at a
// time; no optimizer run, no worker, no progress), the ceiling of the
// machine for this very work.
void BM_Plain(benchmark::State& state, bool many) {
  const SceneSpec& spec = Spec(many);
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : int(state.range(0));
  long long removed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    C3DScene* scene = BuildScene(spec);
    CSceneOptimizer binder;  // binds and prepares only; the run below is the engine's
    binder.SetScene(*scene, false);
    Prepare(binder);
    std::vector<C3DExtObject*> objects;
    C3DNodePos pos = scene->GetFirstNode(7, 1, nullptr, nullptr);
    C3DBaseObject* object = nullptr;
    while (scene->GetNextNode(object, pos) != nullptr) objects.push_back(dynamic_cast<C3DExtObject*>(object));
    binder.SetProgressCallback(nullptr, nullptr);
    const int count = int(objects.size());
    state.ResumeTiming();
    long long sum = 0;
    if (threads == 1) {
      for (C3DExtObject* o : objects) {
        bool cancelled = false;
        sum += o->Optimize(0.5, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
      }
    } else {
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) reduction(+ : sum)
      for (int i = 0; i < count; ++i) {
        bool cancelled = false;
        sum += objects[size_t(i)]->Optimize(0.5, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
      }
    }
    removed += sum;
    state.PauseTiming();
    binder.DeleteScene();
    DeleteMe(scene);
    state.ResumeTiming();
  }
  state.counters["threads"] = double(threads);
  state.counters["faces/s"] = benchmark::Counter(double(removed), benchmark::Counter::kIsRate);
}

// One run per count, in wall time beside the process's CPU time.
void Timed(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
}
void ThreadCounts(benchmark::internal::Benchmark* b) {
  for (int t : {1, 2, 4, 8, 0}) b->Arg(t);
  Timed(b);
}
void OneThread(benchmark::internal::Benchmark* b) {
  b->Arg(1);
  Timed(b);
}

BENCHMARK_CAPTURE(BM_Plain, many_objects, true)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_Optimizer, many_objects, true)->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_Plain, one_large_object, false)->Apply(OneThread);
BENCHMARK_CAPTURE(BM_Optimizer, one_large_object, false)->Apply(ThreadCounts);

}  // namespace
