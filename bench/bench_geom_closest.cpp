// Closest-face queries on a mesh of about a million triangles (a bumpy
// height field), through the face grid map: building the grid, and queries
// near the surface, inside the box and far outside it, from one thread and
// from several at once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "3dqorl/geometry/face_grid_map.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"

namespace {

constexpr int kCells = 708;  // 2 × 708² ≈ 1,002,528 triangles
constexpr float kSize = 100.0f;

struct Mesh {
  C3DPointList* points = new C3DPointList;
  C3DFaceList* faces = new C3DFaceList;
  CGeomInfo info;
  C3DFaceGridMap* grid = nullptr;

  Mesh() {
    points->SetSize((kCells + 1) * (kCells + 1));
    for (int j = 0; j <= kCells; ++j)
      for (int i = 0; i <= kCells; ++i) {
        const float x = kSize * i / kCells, y = kSize * j / kCells;
        (*points)[j * (kCells + 1) + i]->Set(x, y, 5.0f * std::sin(x * 0.2f) * std::cos(y * 0.15f));
      }
    faces->SetSize(2 * kCells * kCells, 3, CFaceList::SETSIZE_NORMAL, -1);
    unsigned int f = 0;
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
        int* t = faces->SetFaceSize(f++, 3);
        t[0] = a, t[1] = b, t[2] = d;
        t = faces->SetFaceSize(f++, 3);
        t[0] = a, t[1] = d, t[2] = c;
      }
    info.SetPointList(points, nullptr, 0);
    info.SetFaceList(faces, nullptr, 0);
  }
  ~Mesh() {
    if (grid) faces->DeleteFaceGridMap(grid);
    DeleteMe(faces);
    DeleteMe(points);
  }
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
};

Mesh& TheMesh() {
  static Mesh* mesh = [] {
    Mesh* m = new Mesh;
    m->grid = m->faces->GetFaceGridMap(&m->info, 0);
    return m;
  }();
  return *mesh;
}

// Query points: near the surface (within 1), anywhere in the box, or far
// outside it.
std::vector<C3DTPoint<double>> Queries(int kind, int count) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(0.0, kSize), near(-1.0, 1.0), far(-3 * kSize, 4 * kSize);
  std::vector<C3DTPoint<double>> q;
  for (int i = 0; i < count; ++i) {
    if (kind == 0) {
      const double x = u(rng), y = u(rng);
      q.emplace_back(x, y, 5.0 * std::sin(x * 0.2) * std::cos(y * 0.15) + near(rng));
    } else if (kind == 1) {
      q.emplace_back(u(rng), u(rng), near(rng) * 6.0);
    } else {
      q.emplace_back(far(rng), far(rng), far(rng));
    }
  }
  return q;
}

// Building runs on a mesh of its own, made before the query mesh exists.
void BM_BuildFaceGrid(benchmark::State& state) {
  Mesh m;
  const unsigned int flags = unsigned(state.range(0));
  for (auto _ : state) {
    C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, flags);
    benchmark::DoNotOptimize(grid);
    m.faces->DeleteFaceGridMap(grid);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(m.faces->GetSize()));
}
BENCHMARK(BM_BuildFaceGrid)->Arg(0)->Arg(FACEGRID_BOX_REGISTRATION)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ClosestFace(benchmark::State& state) {
  Mesh& m = TheMesh();
  const std::vector<C3DTPoint<double>> queries = Queries(int(state.range(0)), 4096);
  size_t i = 0;
  for (auto _ : state) {
    double d;
    benchmark::DoNotOptimize(m.faces->GetClosestFace(&m.info, m.grid, queries[i], d,
                                                     std::numeric_limits<double>::infinity()));
    i = (i + 1) % queries.size();
  }
  state.SetItemsProcessed(state.iterations());
}
// 0: near the surface, 1: inside the box, 2: far outside.
BENCHMARK(BM_ClosestFace)->Arg(0)->Arg(1)->Arg(2)->Threads(1)->Threads(4)->UseRealTime();

void BM_ClosestFaceWithinReach(benchmark::State& state) {
  Mesh& m = TheMesh();
  const std::vector<C3DTPoint<double>> queries = Queries(0, 4096);
  size_t i = 0;
  for (auto _ : state) {
    double d;
    benchmark::DoNotOptimize(m.faces->GetClosestFace(&m.info, m.grid, queries[i], d, 0.5));
    i = (i + 1) % queries.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClosestFaceWithinReach);

}  // namespace
