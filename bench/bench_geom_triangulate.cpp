// Triangulation of whole face lists: a million quadrangles (a grid), and a
// quarter of a million octagons and non-convex twelve-corner stars, each
// polygon with points of its own; and the ear clipping of one polygon.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "3dqorl/geometry/face_list_triangulate.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/polygon_triangulation.h"

namespace {

struct Mesh {
  C3DPointList* points = new C3DPointList;
  C3DFaceList* faces = new C3DFaceList;
  ~Mesh() {
    DeleteMe(faces);
    DeleteMe(points);
  }
};

// 1000 × 1000 quadrangles over a slightly bent sheet.
Mesh* Quads() {
  constexpr int n = 1000;
  Mesh* m = new Mesh;
  m->points->SetSize((n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) (*m->points)[j * (n + 1) + i]->Set(float(i), float(j), 0.001f * float(i * j % 7));
  m->faces->SetSize(n * n, 4, CFaceList::SETSIZE_NORMAL, -1);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i;
      int* c = m->faces->SetFaceSize(unsigned(j * n + i), 4);
      c[0] = a, c[1] = a + 1, c[2] = a + n + 2, c[3] = a + n + 1;
    }
  return m;
}

// count polygons of corners corners each, tilted out of every axis plane;
// star polygons alternate two radii, so every second corner is reflex.
Mesh* Polygons(int count, int corners, bool star) {
  Mesh* m = new Mesh;
  m->points->SetSize(count * corners);
  m->faces->SetSize(count, corners, CFaceList::SETSIZE_NORMAL, -1);
  for (int f = 0; f < count; ++f) {
    const float cx = float(f % 500) * 3, cy = float(f / 500) * 3;
    int* c = m->faces->SetFaceSize(unsigned(f), corners);
    for (int k = 0; k < corners; ++k) {
      const double a = 2 * M_PI * k / corners;
      const double r = star && (k % 2) ? 0.45 : 1.0;
      const float x = float(r * std::cos(a)), y = float(r * std::sin(a));
      (*m->points)[f * corners + k]->Set(cx + x, cy + 0.8f * y, 0.6f * y + 0.1f * x);
      c[k] = f * corners + k;
    }
  }
  return m;
}

void RunTriangulation(benchmark::State& state, Mesh* m) {
  for (auto _ : state) {
    CGeomInfo info;
    info.SetPointList(m->points, nullptr, 0);
    info.SetFaceList(m->faces, nullptr, 0);
    benchmark::DoNotOptimize(m->faces->Triangulate(&info, 0, _FACE_PROPERTIES(0), true));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(m->faces->GetSize()));
  delete m;
}

void BM_TriangulateQuads(benchmark::State& state) { RunTriangulation(state, Quads()); }
BENCHMARK(BM_TriangulateQuads)->Unit(benchmark::kMillisecond);

void BM_TriangulateOctagons(benchmark::State& state) { RunTriangulation(state, Polygons(250000, 8, false)); }
BENCHMARK(BM_TriangulateOctagons)->Unit(benchmark::kMillisecond);

void BM_TriangulateStars(benchmark::State& state) { RunTriangulation(state, Polygons(250000, 12, true)); }
BENCHMARK(BM_TriangulateStars)->Unit(benchmark::kMillisecond);

// The ear clipping alone on one polygon of n corners, a star of n / 2
// spikes.
void BM_ClipStar(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<float> xy;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n, r = (k % 2) ? 0.45 : 1.0;
    xy.push_back(float(r * std::cos(a)));
    xy.push_back(float(r * std::sin(a)));
  }
  C2DPointExtList work;
  std::vector<int> triangles(size_t(3 * (n - 2)));
  for (auto _ : state) benchmark::DoNotOptimize(TriangulatePolygon2D(work, xy.data(), nullptr, n, triangles.data()));
  state.SetItemsProcessed(state.iterations() * (n - 2));
}
BENCHMARK(BM_ClipStar)->Arg(12)->Arg(64)->Arg(512);

}  // namespace
