// Merging coplanar faces and normal unification on grids of about a million
// triangles: a piecewise-flat surface of 500k quadrangles split into
// triangles (flat blocks meeting at folds, like the large flat regions of a
// CAD part) merged into its blocks, and a million-face bumpy surface with
// every third face turned over made consistent again.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "3dqorl/objects/face_merge.h"
#include "3dqorl/geometry/face_orientation.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"

namespace {

constexpr int kCells = 708;  // 708² ≈ 500k quadrangles, 1,002,528 triangles
constexpr int kBlock = 59;   // the flat blocks are 59 × 59 cells

// A zig-zag: linear within each block, folding at the block borders.
float Fold(int i) { return float(std::abs(i % (2 * kBlock) - kBlock)); }

// Points and triangles of the grid; height gives z at cell corner (i, j).
template <class Height>
void BuildGrid(C3DPointList& points, C3DFaceList& faces, Height height) {
  points.SetSize((kCells + 1) * (kCells + 1));
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) points[j * (kCells + 1) + i]->Set(float(i), float(j), height(i, j));
  faces.SetSize(2 * kCells * kCells, 3, CFaceList::SETSIZE_NORMAL, -1);
  unsigned int f = 0;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      int* t = faces.SetFaceSize(f++, 3);
      t[0] = a, t[1] = b, t[2] = d;
      t = faces.SetFaceSize(f++, 3);
      t[0] = a, t[1] = d, t[2] = c;
    }
}

void BM_MergeFlatBlocks(benchmark::State& state) {
  C3DPointList* pristine = new C3DPointList;
  C3DPointList* points = new C3DPointList;
  C3DFaceList* faces = new C3DFaceList;
  C3DFaceList* merged = new C3DFaceList;
  BuildGrid(*pristine, *faces, [](int i, int j) { return 0.5f * Fold(i) + 0.25f * Fold(j); });
  CGeomInfo info;
  info.SetPointList(points, nullptr, 0x1);
  info.SetFaceList(faces, merged, 0x3);
  info.SetChannels(new CDependentChannels, new CDependentChannels, 0x3);
  for (auto _ : state) {
    // The clean-up drops the points inside the blocks: each run starts from
    // the full grid.
    state.PauseTiming();
    *points = *pristine;
    state.ResumeTiming();
    benchmark::DoNotOptimize(faces->MergeCoplanarFaces(&info, 0.001));
  }
  state.counters["faces"] = double(faces->GetSize());
  state.counters["merged"] = double(merged->GetSize());
  DeleteMe(pristine);
}
BENCHMARK(BM_MergeFlatBlocks)->Unit(benchmark::kMillisecond);

void BM_UnifyMillionFaces(benchmark::State& state) {
  C3DPointList* points = new C3DPointList;
  C3DFaceList* faces = new C3DFaceList;
  BuildGrid(*points, *faces, [](int i, int j) { return 5.0f * std::sin(i * 0.02f) * std::cos(j * 0.015f); });
  CGeomInfo info;
  info.SetPointList(points, nullptr, 0x1);
  info.SetFaceList(faces, nullptr, 0x1);
  CBitArray flipped;
  auto scramble = [&] {
    C3DFace view;
    for (unsigned int f = 0; f < faces->GetSize(); f += 3)
      if (faces->GetFace(f, view)) view.Flip();
  };
  scramble();
  for (auto _ : state) {
    benchmark::DoNotOptimize(faces->UnifyNormals(&info, flipped));
    // The next run gets the same faces to turn.
    state.PauseTiming();
    for (unsigned int f = 0; f < faces->GetSize(); ++f) {
      C3DFace view;
      if (flipped.GetAt(f) && faces->GetFace(f, view)) view.Flip();
    }
    state.ResumeTiming();
  }
  state.counters["faces"] = double(faces->GetSize());
  state.counters["flipped"] = double(flipped.GetCount(true));
}
BENCHMARK(BM_UnifyMillionFaces)->Unit(benchmark::kMillisecond);

}  // namespace
