// Seam flags and smoothed normals on a grid of about a million triangles
// whose texture channel is cut into 64 x 64-cell charts (the points on chart
// borders carry two or four values): the texture seam marking against a
// plain reference that groups the corners by point in flat arrays and
// counts distinct values, and the smoothed point normals (grouping by
// angle, weighting, sharing of equal vectors) against plain area-weighted
// vertex normals with no grouping.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"

namespace {

constexpr int kCells = 707;  // 707 x 707 quads, two triangles each: 999,698 faces
constexpr int kRow = kCells + 1;
constexpr int kChart = 64;
constexpr int kChartRow = kChart + 1;
constexpr int kCharts = (kCells + kChart - 1) / kChart;

struct Grid {
  C3DFaceList* faces = C3DFaceList::Create(nullptr);
  C3DPointList* points = new C3DPointList;
  CUVWChannel* uv = new CUVWChannel(100);
  CGeomInfo* info = nullptr;

  Grid() {
    points->SetSize(kRow * kRow);
    // A gentle wave, so that the normals differ from point to point.
    for (int i = 0; i < kRow * kRow; ++i) {
      const float x = float(i % kRow), y = float(i / kRow);
      (*points)[i]->Set(x, y, 4.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f));
    }
    const unsigned int faceCount = 2 * kCells * kCells;
    faces->SetSize(int(faceCount));
    uv->GetFaceList()->SetSize(int(faceCount));
    uv->GetPointList()->SetSize(kCharts * kCharts * kChartRow * kChartRow);
    for (int cy = 0; cy < kCharts; ++cy)
      for (int cx = 0; cx < kCharts; ++cx)
        for (int j = 0; j < kChartRow * kChartRow; ++j) {
          const int value = (cy * kCharts + cx) * kChartRow * kChartRow + j;
          *static_cast<CUVWPoint*>(uv->GetPointList()->ElementAt(value)) =
              CUVWPoint(float(cx) + float(j % kChartRow) / kChart * 0.9f, float(cy) + float(j / kChartRow) / kChart * 0.9f, 0.0f);
        }
    auto valueOf = [](int x, int y, int cx, int cy) {
      return (cy * kCharts + cx) * kChartRow * kChartRow + (y - cy * kChart) * kChartRow + (x - cx * kChart);
    };
    unsigned int f = 0;
    for (int y = 0; y < kCells; ++y)
      for (int x = 0; x < kCells; ++x) {
        const int p = y * kRow + x, cx = x / kChart, cy = y / kChart;
        const int tri[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
        for (const auto& t : tri) {
          int* c = faces->SetFaceSize(f, 3);
          int* v = uv->GetFaceList()->SetFaceSize(f, 3);
          for (int k = 0; k < 3; ++k) {
            c[k] = p + t[k][1] * kRow + t[k][0];
            v[k] = valueOf(x + t[k][0], y + t[k][1], cx, cy);
          }
          ++f;
        }
      }
    info = new CGeomInfo(faces, points);
  }
};

Grid& TheGrid() {
  static Grid* grid = new Grid;
  return *grid;
}

void BM_InitShareUVFlag(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) benchmark::DoNotOptimize(g.uv->InitShareUVFlag(g.info, 0.0001f, true));
  state.SetItemsProcessed(state.iterations() * g.faces->GetSize());
}
BENCHMARK(BM_InitShareUVFlag)->Unit(benchmark::kMillisecond);

// The reference: corners grouped by point with a counting sort, then the
// distinct values of each point counted by exact comparison.
void BM_PlainSeams(benchmark::State& state) {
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
    entries.resize(size_t(start.back()));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (unsigned int f = 0; f < faceCount; ++f) {
      int n = 0, m = 0;
      const int* c = g.faces->GetIndexes(f, n);
      const int* v = g.uv->GetFaceList()->GetIndexes(f, m);
      for (int k = 0; k < n; ++k) entries[size_t(fill[size_t(c[k])]++)] = v[k];
    }
    int seams = 0;
    for (int p = 0; p < pointCount; ++p) {
      const CUVWPoint* first = nullptr;
      bool seam = false;
      for (int e = start[size_t(p)]; e < start[size_t(p) + 1] && !seam; ++e) {
        const auto* value = static_cast<const CUVWPoint*>(g.uv->GetPointList()->ElementAt(entries[size_t(e)]));
        if (first == nullptr)
          first = value;
        else
          seam = value->u != first->u || value->v != first->v || value->w != first->w;
      }
      seams += seam;
    }
    benchmark::DoNotOptimize(seams);
  }
  state.SetItemsProcessed(state.iterations() * faceCount);
}
BENCHMARK(BM_PlainSeams)->Unit(benchmark::kMillisecond);

void BM_UVSymmetry(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) benchmark::DoNotOptimize(g.uv->InitUVSymmetryFlag(g.info, 0x1000, true));
  state.SetItemsProcessed(state.iterations() * g.faces->GetSize());
}
BENCHMARK(BM_UVSymmetry)->Unit(benchmark::kMillisecond);

void BM_SmoothedNormals(benchmark::State& state) {
  Grid& g = TheGrid();
  CPointNormalChannel* channel = new CPointNormalChannel(kNoChannelID);
  for (auto _ : state) {
    channel->SetFlag(CHANNEL_OUTDATED, true);
    channel->InitNormals(g.info, 0.5f);
    benchmark::DoNotOptimize(channel->GetNormalVectorList()->GetSize());
  }
  state.counters["normals"] = double(channel->GetNormalVectorList()->GetSize());
  state.SetItemsProcessed(state.iterations() * g.faces->GetSize());
  DeleteMe(channel);
}
BENCHMARK(BM_SmoothedNormals)->Unit(benchmark::kMillisecond);

// The reference: area-weighted vertex normals, one per point, no grouping by
// angle and no sharing.
void BM_PlainVertexNormals(benchmark::State& state) {
  Grid& g = TheGrid();
  const unsigned int faceCount = g.faces->GetSize();
  std::vector<C3DTVector<float>> normals;
  for (auto _ : state) {
    normals.assign(size_t(g.points->GetSize()), C3DTVector<float>(0.0f, 0.0f, 0.0f));
    C3DFace face;
    C3DTVector<float> n;
    for (unsigned int f = 0; f < faceCount; ++f) {
      g.faces->GetFace(f, face);
      face.GetNormal(g.info, n, false);
      for (int k = 0; k < face.GetSize(); ++k) {
        C3DTVector<float>& s = normals[size_t(face[k])];
        s.x += n.x, s.y += n.y, s.z += n.z;
      }
    }
    for (auto& s : normals) s.Normalize();
    benchmark::DoNotOptimize(normals.data());
  }
  state.SetItemsProcessed(state.iterations() * faceCount);
}
BENCHMARK(BM_PlainVertexNormals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
