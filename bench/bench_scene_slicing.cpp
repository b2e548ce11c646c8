// Splitting a large sheet under a point limit, against the floor of copying
// the whole object once (SubObject over every face).
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/scene/scene_slicing.h"
#include "qorltools/runtime/fourcc.h"
#include "../tests/3dqorl/scene/sheet_support.h"

namespace {

using slicetest::Sheet;

// Slicing is handed the scene itself, so each pass gets a newly built one; building and deleting
// it are kept off the clock.
void BM_SliceScene(benchmark::State& state) {
  const int n = int(state.range(0));
  CCustomData p;
  // The point limit comes from the second argument and stays the same for all passes.
  p.SetUInt(FCC("VERT"), unsigned(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    C3DScene* scene = C3DScene::Create();
    auto* node = new C3DSceneNode(Sheet(n));
    scene->AddNode(nullptr, node, true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(SliceScene(p, scene));
    state.PauseTiming();
    DeleteMe(scene);
    state.ResumeTiming();
  }
  // Both benchmarks count n * n items a pass, 90,000 for n = 300, so their rates compare directly.
  state.SetItemsProcessed(state.iterations() * n * n);
}

void BM_WholeSubObject(benchmark::State& state) {
  const int n = int(state.range(0));
  C3DObject* object = Sheet(n);
  std::vector<unsigned int> faces(object->GetFaceNbr());
  std::iota(faces.begin(), faces.end(), 0u);
  for (auto _ : state) {
    C3DObject* copy = object->SubObject(faces.data(), unsigned(faces.size()));
    benchmark::DoNotOptimize(copy);
    // The deletion of the copy falls inside the timing here, unlike the scene's in BM_SliceScene.
    DeleteMe(copy);
  }
  state.SetItemsProcessed(state.iterations() * n * n);
  DeleteMe(object);
}

}  // namespace

// Each pair is the sheet size, then the point limit.
BENCHMARK(BM_SliceScene)->Args({100, 1000})->Args({300, 1000})->Args({300, 65535})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSubObject)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
