// Point grids and symmetry maps over two million points: building the weld
// map and pairing every point with its neighbours within the weld distance,
// and pairing every point with its mirror point across x = 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "3dqorl/geometry/point_grid.h"
#include "3dqorl/geometry/symmetry_map.h"

namespace {

constexpr int kPoints = 2'000'000;

// A deterministic value in [0, 1).
inline float Unit(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return float(state >> 8) / float(1u << 24);
}

// kPoints points mirrored across x = 0: point 2k at x < 0, point 2k + 1 its
// mirror; every 8th pair is doubled by a point 1e-5 away, which the weld
// finds.
C3DPointList& MirroredPoints() {
  static C3DPointList* list = [] {
    auto* l = new C3DPointList;
    l->SetSize(kPoints);
    C3DTPoint<float>* p = l->GetFirst();
    uint32_t state = 12345;
    for (int i = 0; i < kPoints; i += 2) {
      const float x = -Unit(state) * 50, y = Unit(state) * 50, z = Unit(state) * 50;
      p[i].Set(x, y, z);
      p[i + 1].Set(-x, y, z);
      if (i % 16 == 8) p[i].Set(p[i - 2].x + 1e-5f, p[i - 2].y, p[i - 2].z);
    }
    return l;
  }();
  return *list;
}

void BM_WeldPairing(benchmark::State& state) {
  C3DPointList& list = MirroredPoints();
  const C3DTPoint<float>* p = list.GetFirst();
  const double distance = 1e-4;
  for (auto _ : state) {
    WeldProximityMap* map = InitWeldMap(list, distance, true);
    int64_t pairs = 0;
    for (int i = 0; i < kPoints; ++i) {
      int count;
      const int* near = Get3DProximityPoints(list, i, map, count);
      for (int k = 0; k < count; ++k) {
        const C3DTPoint<float>& q = p[near[k]];
        const double dx = p[i].x - q.x, dy = p[i].y - q.y, dz = p[i].z - q.z;
        if (dx * dx + dy * dy + dz * dz <= distance * distance) ++pairs;
      }
    }
    DeleteWeldMap(map);
    benchmark::DoNotOptimize(pairs);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WeldPairing)->Unit(benchmark::kMillisecond);

void BM_GridCoordMap(benchmark::State& state) {
  C3DPointList& list = MirroredPoints();
  for (auto _ : state) {
    std::unique_ptr<C3DPointGridMap> grid(InitGridCoordMap(list, 0.001, false));
    benchmark::DoNotOptimize(grid->GetCellCount());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_GridCoordMap)->Unit(benchmark::kMillisecond);

void BM_SymmetryPairing(benchmark::State& state) {
  C3DPointList& list = MirroredPoints();
  for (auto _ : state) {
    C3DPointSymetryMap* map = InitSymetryMap(list, AXIS_X, 0.001);
    benchmark::DoNotOptimize(map->GetCount());
    DeleteMe(map);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SymmetryPairing)->Unit(benchmark::kMillisecond);

}  // namespace
