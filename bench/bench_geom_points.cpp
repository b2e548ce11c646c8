// The 3D point list over ten million points: transforms, coordinate and flag
// checksums, bounding boxes (beside a raw-array reference) and axis swaps.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"

namespace {

// Times whole-list operations on ten million points and vectors, beside plain loops over a flat
// float array or the raw point records. Points() builds one list on first use and FlatPoints()
// copies its coordinates once, so setup is shared between benchmarks. The transforms and the axis
// swap work in place: each iteration continues from the coordinates the previous one left, while
// the checksum and box benchmarks read the list through const references.
constexpr int kPoints = 10'000'000;

// A list of kPoints points spread over a box, every 16th invalid.
C3DPointList& Points() {
  // The benchmark library may call a benchmark function several times while it settles the
  // iteration count; the static keeps ten million points from being rebuilt each time.
  static C3DPointList* list = [] {
    auto* l = new C3DPointList;
    l->SetSize(kPoints);
    C3DTPoint<float>* p = l->GetFirst();
    for (int i = 0; i < kPoints; ++i) {
      // The index is split into base-1000 digits, so no two points start out equal: i = 1,234,567
      // becomes (567, 234, 1). The box spans 0 to 999 in x and y and 0 to 9 in z.
      p[i].Set(float(i % 1000), float((i / 1000) % 1000), float(i / 1000000));
      // Point 0 is the first one marked, and 625,000 of the ten million are marked in all.
      p[i].flags = (i % 16 == 0) ? POINT_INVALID : 0u;
    }
    return l;
  }();
  return *list;
}

C4x4TMatrix<float> Rotation() {
  C4x4TMatrix<float> m;
  m.SetRotation(0.3, 1, 2, 3);
  // The fourth column holds the translation, as BM_ReferencePlainTransform reads it, so this
  // shifts x by 0.5 after the rotation. Nothing here scales, so applying the matrix again and
  // again does not blow the coordinates up.
  m.m[0][3] = 0.5f;
  return m;
}

// The plain reference: the same transform over a flat array of the same
// coordinates, three floats a point.
std::vector<float>& FlatPoints() {
  // The copy is taken at the first call. Later changes to the point list do not reach it, nor the
  // other way round.
  static std::vector<float>* flat = [] {
    auto* v = new std::vector<float>(size_t(3) * kPoints);
    const C3DTPoint<float>* p = Points().GetFirst();
    for (int i = 0; i < kPoints; ++i) (*v)[3 * size_t(i)] = p[i].x, (*v)[3 * size_t(i) + 1] = p[i].y, (*v)[3 * size_t(i) + 2] = p[i].z;
    return v;
  }();
  return *flat;
}

void BM_ReferencePlainTransform(benchmark::State& state) {
  std::vector<float>& v = FlatPoints();
  const C4x4TMatrix<float> m = Rotation();
  for (auto _ : state) {
    float* p = v.data();
#pragma omp parallel for if (kPoints > 32768)
    // Each pass touches only its own three floats, so the threads need no locking. kPoints is a
    // constant above the limit, so the loop runs in parallel wherever OpenMP is enabled.
    for (int i = 0; i < kPoints; ++i) {
      float* q = p + 3 * size_t(i);
      // All three inputs are read before the first write, because q is both source and target: the
      // new y still needs the old x.
      const float x = q[0], y = q[1], z = q[2];
      q[0] = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3];
      q[1] = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3];
      q[2] = m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3];
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReferencePlainTransform)->Unit(benchmark::kMillisecond);

// One serial pass summing the coordinate bits, as the checksum walks them.
void BM_ReferencePlainPass(benchmark::State& state) {
  const std::vector<float>& v = FlatPoints();
  for (auto _ : state) {
    uint32_t h = 0;
    // The hash takes the bit pattern and not the value, so 0.0 and -0.0 count as different
    // although they compare equal.
    for (float f : v) h = h * 31 + std::bit_cast<uint32_t>(f);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReferencePlainPass)->Unit(benchmark::kMillisecond);

void BM_MatrixTransform(benchmark::State& state) {
  C3DPointList& list = Points();
  const C4x4TMatrix<float> m = Rotation();
  for (auto _ : state) benchmark::DoNotOptimize(list.MatrixTransform(m, static_cast<_POINT_PROPERTIES>(0), true, 0, -1));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_MatrixTransform)->Unit(benchmark::kMillisecond);

void BM_MatrixTransformFiltered(benchmark::State& state) {
  C3DPointList& list = Points();
  const C4x4TMatrix<float> m = Rotation();
  for (auto _ : state) benchmark::DoNotOptimize(list.MatrixTransform(m, POINT_INVALID, false, 0, -1));
  // The rate counts all kPoints, marked ones included, which keeps it comparable with
  // BM_MatrixTransform.
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_MatrixTransformFiltered)->Unit(benchmark::kMillisecond);

void BM_CoordinateChecksum(benchmark::State& state) {
  const C3DPointList& list = Points();
  for (auto _ : state) benchmark::DoNotOptimize(list.GetChecksum(1));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CoordinateChecksum)->Unit(benchmark::kMillisecond);

void BM_FullChecksum(benchmark::State& state) {
  const C3DPointList& list = Points();
  // The argument keeps the bit that BM_CoordinateChecksum passes and adds one more, so the gap
  // between the two timings is the cost of that extra part.
  for (auto _ : state) benchmark::DoNotOptimize(list.GetChecksum(3));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FullChecksum)->Unit(benchmark::kMillisecond);

void BM_BoundingBoxThroughMatrix(benchmark::State& state) {
  const C3DPointList& list = Points();
  C4x4TMatrix<float> m = Rotation();
  C3DTBBox<float> box;
  for (auto _ : state) benchmark::DoNotOptimize(list.GetBoundingBox(box, 0, true, &m));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BoundingBoxThroughMatrix)->Unit(benchmark::kMillisecond);

// The list's box walks the records by the element size; the reference is
// the same loop over a raw array of plain records.
void BM_BoundingBox(benchmark::State& state) {
  const C3DPointList& list = Points();
  C3DTBBox<float> box;
  // Passes the flag that the raw-array loop tests for itself, so both leave out the same marked
  // points while growing the box.
  for (auto _ : state) benchmark::DoNotOptimize(list.GetBoundingBox(box, POINT_INVALID, false, nullptr));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BoundingBox)->Unit(benchmark::kMillisecond);

void BM_BoundingBoxRawArrayReference(benchmark::State& state) {
  const C3DTPoint<float>* p = Points().GetFirst();
  for (auto _ : state) {
    // hi can be set from lo because declarators in one statement are initialised from left to
    // right. Starting from a real point avoids the need for infinite start values.
    float lo[3] = {p[0].x, p[0].y, p[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (int i = 0; i < kPoints; ++i) {
      if (p[i].flags & POINT_INVALID) continue;
      // Copying the coordinates into an array lets one loop over k handle the three axes; the
      // record itself has separate x, y and z members.
      const float c[3] = {p[i].x, p[i].y, p[i].z};
      for (int k = 0; k < 3; ++k) {
        if (c[k] < lo[k]) lo[k] = c[k];
        if (c[k] > hi[k]) hi[k] = c[k];
      }
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BoundingBoxRawArrayReference)->Unit(benchmark::kMillisecond);

void BM_SwapCoordinates(benchmark::State& state) {
  C3DPointList& list = Points();
  // Works in place on the shared list, so each iteration swaps what the one before left behind.
  for (auto _ : state) benchmark::DoNotOptimize(list.SwapCoordinates(0x21));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SwapCoordinates)->Unit(benchmark::kMillisecond);

void BM_VectorRotation(benchmark::State& state) {
  static C3DVectorList* vectors = [] {
    auto* v = new C3DVectorList;
    v->SetSize(kPoints);
    // The vectors all start as the unit x direction and are then turned in place, so their values
    // depend on how many iterations have run.
    for (int i = 0; i < kPoints; ++i) v->GetFirst()[i].Set(1, 0, 0);
    return v;
  }();
  const C4x4TMatrix<float> m = Rotation();
  for (auto _ : state) benchmark::DoNotOptimize(vectors->MatrixTransform(m, static_cast<_POINT_PROPERTIES>(0), true, 0, -1));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_VectorRotation)->Unit(benchmark::kMillisecond);

}  // namespace
