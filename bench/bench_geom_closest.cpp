// Closest-face queries on a mesh of about a million triangles (a bumpy
// height field), through the face grid map's cells and through its tree:
// building each, and queries near the surface, inside the box and far
// outside it, from one thread and from several at once. Then the same two
// searches on closed fans (a centre and a ring of rim points
// (cos a, sin a, 0.05 sin 7a)) of growing size, with queries just off the
// fan's surface: the cells around the centre list nearly every face, so a
// query there costs the cells in proportion to the fan's size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "3dqorl/geometry/face_grid_map.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_tree.h"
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

  Mesh() { HeightField(); }
  // A closed fan of n faces.
  explicit Mesh(int n) {
    points->SetSize(n + 1);
    (*points)[0]->Set(0, 0, 0);
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      (*points)[i + 1]->Set(float(std::cos(a)), float(std::sin(a)), float(0.05 * std::sin(7 * a)));
    }
    faces->SetSize(n, 3, CFaceList::SETSIZE_NORMAL, -1);
    for (int i = 1; i <= n; ++i) {
      int* t = faces->SetFaceSize(unsigned(i - 1), 3);
      t[0] = 0, t[1] = i, t[2] = i % n + 1;
    }
    info.SetPointList(points, nullptr, 0);
    info.SetFaceList(faces, nullptr, 0);
  }
  void HeightField() {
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
BENCHMARK(BM_BuildFaceGrid)
    ->Arg(0)
    ->Arg(FACEGRID_BOX_REGISTRATION)
    ->Arg(FACEGRID_TREE)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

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

void BM_ClosestFaceInTree(benchmark::State& state) {
  Mesh& m = TheMesh();
  static bool prepared = [&] { return m.faces->PrepareFaceTree(m.grid) != nullptr; }();
  benchmark::DoNotOptimize(prepared);
  const std::vector<C3DTPoint<double>> queries = Queries(int(state.range(0)), 4096);
  size_t i = 0;
  for (auto _ : state) {
    double d;
    benchmark::DoNotOptimize(m.faces->GetClosestFaceInTree(&m.info, m.grid, queries[i], d,
                                                           std::numeric_limits<double>::infinity()));
    i = (i + 1) % queries.size();
  }
  state.SetItemsProcessed(state.iterations());
}
// Prepared on the first run, from one thread, before the threaded runs.
BENCHMARK(BM_ClosestFaceInTree)->Arg(0)->Arg(1)->Arg(2)->Threads(1)->Threads(4)->UseRealTime();

// Fans: range(0) faces; range(1) 0 through the cells, 1 through the tree.
// The queries lie within 0.001 of the fan, spread evenly over its area.
void BM_FanClosestFace(benchmark::State& state) {
  Mesh m(int(state.range(0)));
  const bool tree = state.range(1) != 0;
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, tree ? FACEGRID_TREE : FACEGRID_SKIP_REPEATED);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<C3DTPoint<double>> queries;
  for (int i = 0; i < 4096; ++i) {
    const double r = std::sqrt(u(rng)), a = 2 * M_PI * u(rng);
    queries.emplace_back(r * std::cos(a), r * std::sin(a), r * 0.05 * std::sin(7 * a) + 0.002 * (u(rng) - 0.5));
  }
  size_t i = 0;
  for (auto _ : state) {
    double d;
    benchmark::DoNotOptimize(m.faces->GetClosestFace(&m.info, grid, queries[i], d,
                                                     std::numeric_limits<double>::infinity()));
    i = (i + 1) % queries.size();
  }
  m.faces->DeleteFaceGridMap(grid);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FanClosestFace)->ArgsProduct({{4000, 12500, 50000}, {0, 1}});

}  // namespace
