// The two-way mesh distance: two bumpy height fields of about a million
// triangles each (different tessellations of nearby surfaces) compared at
// 1, 4 and all worker threads, and, on a mesh small enough for it, the
// comparison against a plain reference that measures every sample against
// every face.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "3dqorl/objects/geom_compare.h"
#include "qorltools/services/worker_count.h"
#include "tests/3dqorl/compare_mesh_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr unsigned int kOptions = GC_SAMPLE_VERTEX | GC_SAMPLE_EDGE | GC_SAMPLE_FACE | GC_SAMPLES_6X;

// A height field over [0, 100]² with n × n cells, lifted by offset.
comparetest::Object Field(int n, float offset) {
  comparetest::Object grid = comparetest::Grid(n, 100.0f, 0.0f);
  C3DPointList& points = *grid->GetPointList();
  for (int i = 0; i < points.GetSize(); ++i) {
    C3DTPoint<float>& p = *points[i];
    p.z = 5.0f * std::sin(p.x * 0.2f) * std::cos(p.y * 0.15f) + offset;
  }
  return grid;
}

void Compare(benchmark::State& state, int cellsA, int cellsB) {
  comparetest::Object a = Field(cellsA, 0.0f), b = Field(cellsB, 0.05f);
  const int saved = OMPGetMaxThreadCount();
  const int threads = state.range(0) == 0 ? int(std::thread::hardware_concurrency()) : int(state.range(0));
  OMPSetMaxThreadCount(unsigned(threads));
  double d = 0;
  for (auto _ : state) benchmark::DoNotOptimize(d = GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kOptions));
  OMPSetMaxThreadCount(unsigned(saved));
  state.counters["distance"] = d;
  state.counters["faces"] = double(a->GetFaceNbr());
}

// 2 × 708² and 2 × 700² triangles.
void BM_GeomCompareMillion(benchmark::State& state) { Compare(state, 708, 700); }
BENCHMARK(BM_GeomCompareMillion)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// About 5,000 triangles a side: small enough for the plain reference.
void BM_GeomCompareSmall(benchmark::State& state) { Compare(state, 50, 48); }
BENCHMARK(BM_GeomCompareSmall)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain reference: the same sample count (6 × the larger face count
// per direction: the points, then lattice points inside the faces), each
// sample measured against every face of the other mesh.
double PointTriangle(const double p[3], const double a[3], const double b[3], const double c[3]) {
  // Closest point on a triangle (Ericson, Real-Time Collision Detection).
  auto sub = [](const double* u, const double* v, double* r) { r[0] = u[0] - v[0], r[1] = u[1] - v[1], r[2] = u[2] - v[2]; };
  auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  double ab[3], ac[3], ap[3], bp[3], cp[3], q[3];
  sub(b, a, ab), sub(c, a, ac), sub(p, a, ap);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  auto at = [&](double v, double w) {
    for (int k = 0; k < 3; ++k) q[k] = a[k] + ab[k] * v + ac[k] * w;
    double r[3];
    sub(p, q, r);
    return std::sqrt(dot(r, r));
  };
  if (d1 <= 0 && d2 <= 0) return at(0, 0);
  sub(p, b, bp);
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return at(1, 0);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return at(d1 / (d1 - d3), 0);
  sub(p, c, cp);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return at(0, 1);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return at(0, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return at(1 - w, w);
  }
  const double denom = 1 / (va + vb + vc);
  return at(vb * denom, vc * denom);
}

double OneWay(const C3DObject& from, const C3DObject& to) {
  std::vector<double> tri;
  const C3DFaceList& faces = *to.GetFaceList();
  const C3DPointList& points = *to.GetPointList();
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    for (int k = 0; k < 3; ++k) tri.insert(tri.end(), {points[c[k]]->x, points[c[k]]->y, points[c[k]]->z});
  }
  auto distance = [&](const double p[3]) {
    double best = kInf;
    for (size_t t = 0; t < tri.size(); t += 9) best = std::min(best, PointTriangle(p, &tri[t], &tri[t + 3], &tri[t + 6]));
    return best;
  };
  double worst = 0;
  const C3DPointList& source = *from.GetPointList();
  for (int i = 0; i < source.GetSize(); ++i) {
    const double p[3] = {source[i]->x, source[i]->y, source[i]->z};
    worst = std::max(worst, distance(p));
  }
  const C3DFaceList& sf = *from.GetFaceList();
  const unsigned int total = 6 * std::max(sf.GetSize(), faces.GetSize());
  const unsigned int perFace = (total - std::min<unsigned>(total, source.GetSize())) / sf.GetSize() + 1;
  for (unsigned int f = 0; f < sf.GetSize(); ++f) {
    int n = 0;
    const int* c = sf.GetIndexes(f, n);
    for (unsigned int s = 1; s <= perFace; ++s) {
      const double u = double(s) / (perFace + 2), v = 1.0 / (perFace + 2);
      double p[3];
      for (int k = 0; k < 3; ++k) {
        const double p0 = (*source[c[0]])[k], p1 = (*source[c[1]])[k], p2 = (*source[c[2]])[k];
        p[k] = p0 + u * (p1 - p0) + v * (p2 - p0);
      }
      worst = std::max(worst, distance(p));
    }
  }
  return worst;
}

void BM_BruteForceSmall(benchmark::State& state) {
  comparetest::Object a = Field(50, 0.0f), b = Field(48, 0.05f);
  double d = 0;
  for (auto _ : state) benchmark::DoNotOptimize(d = std::max(OneWay(*a.object, *b.object), OneWay(*b.object, *a.object)));
  state.counters["distance"] = d / std::sqrt(100.0 * 100.0 * 2 + 10.05 * 10.05);
}
BENCHMARK(BM_BruteForceSmall)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
