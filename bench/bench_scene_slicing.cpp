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
#include "../tests/3dqorl/objects/object_test_support.h"

namespace {

// n × n points in a plane, two triangles per cell.
C3DObject* Sheet(int n) {
  std::vector<float> xyz;
  std::vector<std::vector<int>> faces;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {float(i), float(j), 0.0f});
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      const int a = i + j * n;
      faces.push_back({a, a + 1, a + n + 1});
      faces.push_back({a, a + n + 1, a + n});
    }
  return objecttest::MakeObject(xyz, faces);
}

void BM_SliceScene(benchmark::State& state) {
  const int n = int(state.range(0));
  CCustomData p;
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
    DeleteMe(copy);
  }
  state.SetItemsProcessed(state.iterations() * n * n);
  DeleteMe(object);
}

}  // namespace

BENCHMARK(BM_SliceScene)->Args({100, 1000})->Args({300, 1000})->Args({300, 65535})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSubObject)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
