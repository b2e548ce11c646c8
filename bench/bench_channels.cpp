// Channels over a grid of half a million triangles whose texture channel
// gives every corner a value of its own: building the connection graph from
// object points to channel values, against the same grouping built as a
// plain flat index (a counting sort of the corners by point); and the weld
// walk over that graph.
#include <benchmark/benchmark.h>

#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"

namespace {

constexpr int kCells = 500;  // 500 x 500 quads, two triangles each
constexpr int kRow = kCells + 1;

struct Grid {
  C3DFaceList* faces = C3DFaceList::Create(nullptr);
  C3DPointList* points = new C3DPointList;
  CDependentChannels* channels = CDependentChannels::Create();
  CChannel* uv = nullptr;
  CGeomInfo* info = nullptr;

  Grid() {
    points->SetSize(kRow * kRow);
    for (int i = 0; i < kRow * kRow; ++i) (*points)[i]->Set(float(i % kRow), float(i / kRow), 0.0f);
    const unsigned int faceCount = 2 * kCells * kCells;
    faces->SetSize(int(faceCount));
    uv = channels->AddChannel(CHANNEL_UVW, kNoChannelID);
    uv->GetFaceList()->SetSize(int(faceCount));
    uv->GetPointList()->SetSize(int(3 * faceCount));
    unsigned int f = 0;
    for (int y = 0; y < kCells; ++y)
      for (int x = 0; x < kCells; ++x) {
        const int p = y * kRow + x;
        const int tri[2][3] = {{p, p + 1, p + kRow + 1}, {p, p + kRow + 1, p + kRow}};
        for (const auto& t : tri) {
          int* c = faces->SetFaceSize(f, 3);
          int* v = uv->GetFaceList()->SetFaceSize(f, 3);
          for (int k = 0; k < 3; ++k) c[k] = t[k], v[k] = int(3 * f) + k;
          ++f;
        }
      }
    info = new CGeomInfo(faces, points);
    info->SetChannels(channels, nullptr, 0);
  }
};

Grid& TheGrid() {
  static Grid* grid = new Grid;
  return *grid;
}

void BM_ChannelGraph(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) {
    g.uv->InitGraph(g.info);
    int count = 0;
    benchmark::DoNotOptimize(g.uv->GetChannelPointsConnectedToPoint(kRow + 1, count));
    g.uv->DeleteGraph();
  }
  state.SetItemsProcessed(state.iterations() * g.faces->GetSize());
}
BENCHMARK(BM_ChannelGraph)->Unit(benchmark::kMillisecond);

// The reference: the same (value, face) entries grouped by object point in
// two flat arrays.
void BM_PlainGrouping(benchmark::State& state) {
  Grid& g = TheGrid();
  const unsigned int faceCount = g.faces->GetSize();
  const int pointCount = g.points->GetSize();
  std::vector<int> start, entries;
  for (auto _ : state) {
    start.assign(size_t(pointCount) + 1, 0);
    for (unsigned int f = 0; f < faceCount; ++f) {
      int n = 0;
      const int* c = g.faces->GetIndexes(f, n);
      for (int k = 0; k < n; ++k) ++start[size_t(c[k]) + 1];
    }
    for (int p = 0; p < pointCount; ++p) start[size_t(p) + 1] += start[size_t(p)];
    entries.resize(2 * size_t(start[size_t(pointCount)]));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (unsigned int f = 0; f < faceCount; ++f) {
      int n = 0, m = 0;
      const int* c = g.faces->GetIndexes(f, n);
      const int* v = g.uv->GetFaceList()->GetIndexes(f, m);
      for (int k = 0; k < n; ++k) {
        const size_t at = 2 * size_t(fill[size_t(c[k])]++);
        entries[at] = v[k], entries[at + 1] = int(f);
      }
    }
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * faceCount);
}
BENCHMARK(BM_PlainGrouping)->Unit(benchmark::kMillisecond);

// The weld walk: every point's values compared pairwise (none joins, so the
// channel stays as it is between iterations).
void BM_WeldWalk(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) benchmark::DoNotOptimize(g.uv->Weld(g.info, 0.0));
  state.SetItemsProcessed(state.iterations() * g.faces->GetSize());
}
BENCHMARK(BM_WeldWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
