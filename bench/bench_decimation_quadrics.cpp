// The quadric hot paths of the reduction engine against a plain reference
// in the same run: the initial quadrics of a million-triangle grid, and the
// costing of every grid edge (pair quadric sum, free optimum, on-edge
// fallback, error at the placement).
//
// Initialisation of a reducible object over the same grid (point graph,
// quadrics, one costed record per edge, heap and index; constraints off,
// reduced in place) against the reference doing the same steps with
// standard containers (edges sorted and deduplicated, std::make_heap).
//
// The reference keeps a full 4x4 matrix per point in a std::vector, reads
// triangles from a plain index array, and solves the 3x3 system by Gaussian
// elimination with partial pivoting: the straightforward way to write it.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <algorithm>

#include "3dqorl/geometry/face_list_3d.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/quadric_placement.h"

namespace {

// The grid has 500 by 1000 cells, which gives 1,000,000 triangles over 501 * 1001 = 501,501
// points. Points are numbered row by row with a stride of kColumns + 1, and the index arithmetic
// in both the engine's and the reference's builders depends on that.
constexpr int kColumns = 500;
constexpr int kRows = 1000;
constexpr int kTriangles = 2 * kColumns * kRows;
constexpr int kPoints = (kColumns + 1) * (kRows + 1);

// The first term jumps between 0 and 0.5 in steps of 0.05 from point to point, and the sine adds a
// slow wave of at most 0.3. Both sides take their heights from here, so they work on the same
// surface.
float Height(int r, int c) { return 0.05f * float((r * 7 + c * 13) % 11) + 0.3f * std::sin(0.05f * float(r + c)); }

// Grid triangles as a plain index array: two per cell.
const std::vector<int>& Triangles() {
  static const std::vector<int> t = [] {
    std::vector<int> v;
    v.reserve(3 * size_t(kTriangles));
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        // For the first cell a, b, d, e are 0, 1, 501, 502, giving the triangles (0, 1, 502) and
        // (0, 502, 501). They share the diagonal a-e and wind the same way, so their normals
        // agree.
        const int a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1, e = d + 1;
        v.insert(v.end(), {a, b, e, a, e, d});
      }
    return v;
  }();
  return t;
}

// The grid edges: right, up and the cell diagonal.
const std::vector<std::array<int, 2>>& Edges() {
  static const std::vector<std::array<int, 2>> e = [] {
    std::vector<std::array<int, 2>> v;
    // Each cell adds the three edges that start at its corner a, 1,500,000 in all. The 500 edges
    // along the last row and the 1000 along the last column start no cell and are not listed. Both
    // edge costing benchmarks walk this same list, so their rates compare directly.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int a = r * (kColumns + 1) + c;
        v.push_back({a, a + 1});
        v.push_back({a, a + kColumns + 1});
        v.push_back({a, a + kColumns + 2});
      }
    return v;
  }();
  return e;
}

// Built on first use and shared by the benchmarks that follow. The list is returned as mutable
// because ComputePointsQuadric stores its results in the points' own quadric fields.
CExtPointList& Points() {
  static CExtPointList* p = [] {
    auto* l = new CExtPointList;
    l->SetSize(kPoints);
    C3DExtPoint* q = l->GetFirst();
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c <= kColumns; ++c) q[r * (kColumns + 1) + c].Set(float(c), float(r), Height(r, c));
    return l;
  }();
  return *p;
}

C3DFaceList& Faces() {
  static C3DFaceList* f = [] {
    auto* l = new C3DFaceList;
    const std::vector<int>& t = Triangles();
    l->SetSize(kTriangles, 3, CFaceList::SETSIZE_NORMAL, -1);
    for (int i = 0; i < kTriangles; ++i) {
      int* c = l->SetFaceSize(unsigned(i), 3);
      c[0] = t[3 * i], c[1] = t[3 * i + 1], c[2] = t[3 * i + 2];
    }
    return l;
  }();
  return *f;
}

// ---- the plain reference

using Mat4 = std::array<double, 16>;
struct Vec3 {
  double x, y, z;
};

std::vector<Vec3>& RefPoints() {
  static std::vector<Vec3> p = [] {
    std::vector<Vec3> v(kPoints);
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c <= kColumns; ++c) v[r * (kColumns + 1) + c] = {double(c), double(r), double(Height(r, c))};
    return v;
  }();
  return p;
}

// Each triangle's plane is written as a unit normal and an offset, n = (nx, ny, nz, d), and the
// outer product of n with itself is added to the matrix of each corner, without weighting by area.
// A triangle in the plane z = 0 gives (0, 0, 1, 0), so only entry 10 grows, by 1. The assign
// clears earlier sums, so q can be reused between calls.
void RefQuadrics(const std::vector<Vec3>& p, const std::vector<int>& t, std::vector<Mat4>& q) {
  q.assign(p.size(), Mat4{});
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vec3 &a = p[t[i]], &b = p[t[i + 1]], &c = p[t[i + 2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    double n[4] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, 0};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The length is twice the triangle's area. A degenerate triangle has no usable normal, and
    // dividing by its length would spread infinities or NaNs into the corner matrices.
    if (l < 1e-15) continue;
    n[0] /= l, n[1] /= l, n[2] /= l;
    n[3] = -(n[0] * a.x + n[1] * a.y + n[2] * a.z);
    for (int k = 0; k < 3; ++k) {
      Mat4& m = q[t[i + k]];
      for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 4; ++s) m[4 * r + s] += n[r] * n[s];
    }
  }
}

// Evaluates v^T M v with v = (x, y, z, 1), the sum of squared distances from p to the planes
// gathered in m. With the single plane z = 0, a point at height 2 costs 4.
double RefError(const Mat4& m, const Vec3& p) {
  const double v[4] = {p.x, p.y, p.z, 1};
  double e = 0;
  for (int r = 0; r < 4; ++r)
    for (int s = 0; s < 4; ++s) e += v[r] * m[4 * r + s] * v[s];
  return e;
}

// A x = -b by elimination with partial pivoting; false when singular.
bool RefSolve(const Mat4& m, Vec3& out) {
  // The error is least where its gradient is zero, so the system is the upper left 3x3 block of m
  // with the negated last column as the fourth column here.
  double a[3][4];
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 3; ++s) a[r][s] = m[4 * r + s];
    a[r][3] = -m[4 * r + 3];
  }
  for (int k = 0; k < 3; ++k) {
    int pivot = k;
    for (int r = k + 1; r < 3; ++r)
      if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
    // The limit is absolute, and out is left untouched on failure, so the caller must pick a
    // position itself. When all the planes are z = 0 the first column is zero and this returns at
    // k = 0.
    if (std::fabs(a[pivot][k]) < 1e-12) return false;
    for (int s = 0; s < 4; ++s) std::swap(a[k][s], a[pivot][s]);
    for (int r = k + 1; r < 3; ++r) {
      const double f = a[r][k] / a[k][k];
      for (int s = k; s < 4; ++s) a[r][s] -= f * a[k][s];
    }
  }
  double x[3];
  // The rows are now upper triangular, so the unknowns are found from z back to x, each using
  // those already known.
  for (int k = 2; k >= 0; --k) {
    double s = a[k][3];
    for (int j = k + 1; j < 3; ++j) s -= a[k][j] * x[j];
    x[k] = s / a[k][k];
  }
  out = {x[0], x[1], x[2]};
  return true;
}

// ---- benchmarks

void BM_InitialQuadrics(benchmark::State& state) {
  CExtPointList& points = Points();
  C3DFaceList& faces = Faces();
  for (auto _ : state) benchmark::DoNotOptimize(ComputePointsQuadric(points, faces));
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_InitialQuadrics)->Unit(benchmark::kMillisecond);

void BM_InitialQuadricsReference(benchmark::State& state) {
  // Declared outside the loop so that passes after the first reuse its storage instead of
  // allocating it again.
  std::vector<Mat4> q;
  for (auto _ : state) {
    RefQuadrics(RefPoints(), Triangles(), q);
    benchmark::DoNotOptimize(q.data());
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_InitialQuadricsReference)->Unit(benchmark::kMillisecond);

void BM_EdgeCosts(benchmark::State& state) {
  CExtPointList& points = Points();
  // The quadrics must be in the points before any edge is costed; they are computed once here,
  // outside the timing.
  ComputePointsQuadric(points, Faces());
  const C3DExtPoint* p = points.GetFirst();
  const auto& edges = Edges();
  CQuadricPlacement placement;
  CSymMatrix pair;
  CInitialCost record;
  for (auto _ : state) {
    double total = 0;
    for (const auto& e : edges) {
      const C3DExtPoint &f = p[e[0]], &s = p[e[1]];
      pair = f.quadric;
      pair += s.quadric;
      C3DTPoint<float> v;
      if (!placement.InverseExist(pair, v)) {
        if (placement.FindBestPosOnLine(pair, f, s, &record)) {
          // The record needs the indices of both ends before GetPosition can turn it into a point
          // of the list. If the search on the edge fails as well, the second end is used.
          record.first = e[0], record.second = e[1];
          record.GetPosition(v, points);
        } else {
          v = s;
        }
      }
      total += CQuadricPlacement::ComputePointCost(pair, v);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(edges.size()));
}
BENCHMARK(BM_EdgeCosts)->Unit(benchmark::kMillisecond);

void BM_EdgeCostsReference(benchmark::State& state) {
  std::vector<Mat4> q;
  RefQuadrics(RefPoints(), Triangles(), q);
  const std::vector<Vec3>& p = RefPoints();
  const auto& edges = Edges();
  for (auto _ : state) {
    double total = 0;
    for (const auto& e : edges) {
      Mat4 m;
      // Adding the two matrices counts the planes of triangles that touch both ends twice, which
      // the engine's pair sum above does too.
      for (int k = 0; k < 16; ++k) m[k] = q[e[0]][k] + q[e[1]][k];
      Vec3 v;
      if (!RefSolve(m, v)) {
        // The cheaper of the two ends and the midpoint.
        const Vec3 &a = p[e[0]], &b = p[e[1]];
        const Vec3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        v = a;
        // The comparisons are strict, so ties keep the earlier candidate: on a flat patch all
        // three cost 0 and the first end stays.
        if (RefError(m, b) < RefError(m, v)) v = b;
        if (RefError(m, mid) < RefError(m, v)) v = mid;
      }
      total += RefError(m, v);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(edges.size()));
}
BENCHMARK(BM_EdgeCostsReference)->Unit(benchmark::kMillisecond);

void BM_InitOptimization(benchmark::State& state) {
  // The object gets lists of its own, assigned from the shared ones, instead of pointers to the
  // lists the other benchmarks use.
  CExtPointList* points = new CExtPointList;
  *points = Points();
  C3DFaceList* faces = new C3DFaceList;
  *faces = Faces();
  C3DExtObject* object = new C3DExtObject(points, faces, nullptr);
  CSceneOptimizer optimizer(0);
  object->SetOptimizer(optimizer, nullptr);
  object->SetOptimizeMode(0x10ull, false);
  for (auto _ : state) {
    state.PauseTiming();
    // The object is reused across passes, so its earlier preparation is dropped first, with the
    // clock stopped so that only InitOptimization counts.
    object->InvalidateOptimization();
    state.ResumeTiming();
    benchmark::DoNotOptimize(object->InitOptimization(false));
  }
  state.counters["records"] = double(object->GetCostList().GetRecords().GetSize());
  state.SetItemsProcessed(state.iterations() * kTriangles);
  // The object was given the optimizer, which lives on this stack frame, so it is deleted before
  // the optimizer goes out of scope.
  DeleteMe(object);
}
BENCHMARK(BM_InitOptimization)->Unit(benchmark::kMillisecond);

void BM_InitOptimizationReference(benchmark::State& state) {
  struct Cost {
    float cost;
    int a, b;
    // std::make_heap puts the greatest element in front, so the comparison is reversed: of costs 1
    // and 3, the 3 counts as smaller and the 1 comes to the front.
    bool operator<(const Cost& o) const { return cost > o.cost; }  // min-heap
  };
  const std::vector<Vec3>& p = RefPoints();
  const std::vector<int>& t = Triangles();
  std::vector<Mat4> q;
  std::vector<std::array<int, 2>> edges;
  std::vector<Cost> heap;
  for (auto _ : state) {
    RefQuadrics(p, t, q);
    edges.clear();
    for (size_t i = 0; i + 2 < t.size(); i += 3)
      for (int k = 0; k < 3; ++k) {
        const int a = t[i + k], b = t[i + (k + 1) % 3];
        // Storing the lower index first makes the two copies of an inner edge equal, so sorting
        // brings them together and unique drops one. The 3,000,000 triangle sides shrink to
        // 1,501,500 edges, as the 3000 border sides occur once.
        edges.push_back({std::min(a, b), std::max(a, b)});
      }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    heap.clear();
    for (const auto& e : edges) {
      Mat4 m;
      for (int k = 0; k < 16; ++k) m[k] = q[e[0]][k] + q[e[1]][k];
      Vec3 v;
      // A singular pair takes its second end directly, without the three-way choice
      // BM_EdgeCostsReference makes.
      if (!RefSolve(m, v)) v = p[e[1]];
      heap.push_back({float(RefError(m, v)), e[0], e[1]});
    }
    std::make_heap(heap.begin(), heap.end());
    benchmark::DoNotOptimize(heap.data());
  }
  state.counters["records"] = double(heap.size());
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_InitOptimizationReference)->Unit(benchmark::kMillisecond);

}  // namespace
