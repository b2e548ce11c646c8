// Connectivity graphs over a grid of two million triangles: building the
// point-to-face and edge-to-face graphs, and querying the faces of every
// edge and of every point.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"

namespace {

// Builds one shared triangle grid and times the connectivity graphs of its face list, next to a
// flat counting-sort adjacency over the same corners. TheGrid() creates the mesh on first use, and
// FlatAdjacency copies its corners once, so both sides work on identical data. The graphs live in
// the shared face list: the query benchmarks call Init before their loop, which keeps construction
// out of the timing, and delete the graphs afterwards so that they do not carry over into the next
// benchmark.
constexpr int kCells = 1000;  // 1000 x 1000 quads, two triangles each
// Points in a row, and also the number of rows, so the grid has 1001 * 1001 = 1,002,001 points.
constexpr int kRow = kCells + 1;

// The member initialisers create the two lists before the constructor body fills them. info comes
// last, once points and corners are in place.
struct Grid {
  C3DFaceList* faces = C3DFaceList::Create(nullptr);
  C3DPointList* points = new C3DPointList;
  CGeomInfo* info = nullptr;

  Grid() {
    points->SetSize(kRow * kRow);
    // The remainder is the column and the quotient the row: point 2005 lies at x = 3, y = 2.
    for (int i = 0; i < kRow * kRow; ++i) (*points)[i]->Set(float(i % kRow), float(i / kRow), 0.0f);
    faces->SetSize(2 * kCells * kCells);
    unsigned int f = 0;
    for (int y = 0; y < kCells; ++y)
      for (int x = 0; x < kCells; ++x) {
        // For x = 3, y = 2 this gives p = 2005 and the triangles 2005, 2006, 3007 and 2005, 3007,
        // 3006. They share the diagonal 2005 to 3007 and run along it in opposite directions, so
        // both face the same way.
        const int p = y * kRow + x;
        int* a = faces->SetFaceSize(f++, 3);
        a[0] = p, a[1] = p + 1, a[2] = p + kRow + 1;
        // The first triangle is completely written before the next SetFaceSize call, so a is not
        // used again if that call moves the storage.
        int* b = faces->SetFaceSize(f++, 3);
        b[0] = p, b[1] = p + kRow + 1, b[2] = p + kRow;
      }
    faces->UpdateList(nullptr);
    info = new CGeomInfo(faces, points);
  }
};

Grid& TheGrid() {
  static Grid* grid = new Grid;
  return *grid;
}

// The plain reference of the point graph: a counting-sort adjacency build
// over a flat array of the same corners (count, prefix sums, fill).
struct FlatAdjacency {
  std::vector<int> corners;  // three per face
  // The faces of point p are faces[start[p]] up to but not including faces[start[p + 1]]; the
  // extra last entry holds the total.
  std::vector<uint32_t> start;
  std::vector<int> faces;

  FlatAdjacency() {
    const Grid& g = TheGrid();
    corners.reserve(size_t(3) * g.faces->GetSize());
    for (unsigned int f = 0; f < g.faces->GetSize(); ++f) {
      int n = 0;
      const int* c = g.faces->GetIndexes(f, n);
      corners.insert(corners.end(), c, c + n);
    }
  }
  // Needs every corner to lie in 0 to pointCount - 1, as corners index start without a check. It
  // can be called repeatedly, since start is reset and faces is overwritten.
  void Build(int pointCount) {
    start.assign(size_t(pointCount) + 1, 0);
    // Counting one slot higher lets the prefix sum yield start positions directly. Corners 0 1 2,
    // 0 2 3 over four points count to 0 2 1 2 1, which sums to 0 2 3 5 6.
    for (int p : corners) ++start[size_t(p) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    faces.resize(corners.size());
    // The fill advances a copy, because start must keep the range borders for the queries.
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    // Dividing by 3 gives the face only because each face put exactly three corners in the array.
    // The example above fills faces with 0 1 0 0 1 1, in ascending order within each point.
    for (size_t i = 0; i < corners.size(); ++i) faces[next[size_t(corners[i])]++] = int(i / 3);
  }
};

FlatAdjacency& TheFlatAdjacency() {
  static FlatAdjacency* flat = new FlatAdjacency;
  return *flat;
}

void BM_ReferenceCountingSortAdjacency(benchmark::State& state) {
  FlatAdjacency& flat = TheFlatAdjacency();
  const int pointCount = TheGrid().points->GetSize();
  for (auto _ : state) {
    flat.Build(pointCount);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(flat.corners.size() / 3));
}
BENCHMARK(BM_ReferenceCountingSortAdjacency)->Unit(benchmark::kMillisecond);

void BM_ReferenceFacesOfEveryPoint(benchmark::State& state) {
  FlatAdjacency& flat = TheFlatAdjacency();
  const int pointCount = TheGrid().points->GetSize();
  // Built here as well, so the queries do not depend on the build benchmark having run.
  flat.Build(pointCount);
  for (auto _ : state) {
    // The face numbers add up to about 6e12 in one pass, too much for 32 bits.
    long long total = 0;
    for (int p = 0; p < pointCount; ++p)
      for (uint32_t i = flat.start[size_t(p)]; i < flat.start[size_t(p) + 1]; ++i) total += flat.faces[i];
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_ReferenceFacesOfEveryPoint)->Unit(benchmark::kMillisecond);

void BM_BuildPointToFaceGraph(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) {
    g.faces->CreatePointToFaceGraph(g.info);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * g.faces->GetSize());
}
BENCHMARK(BM_BuildPointToFaceGraph)->Unit(benchmark::kMillisecond);

void BM_BuildEdgeToFaceGraph(benchmark::State& state) {
  Grid& g = TheGrid();
  for (auto _ : state) {
    g.faces->CreateEdgeToFaceGraph();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * g.faces->GetSize());
}
BENCHMARK(BM_BuildEdgeToFaceGraph)->Unit(benchmark::kMillisecond);

// Every side of every face looked up in the edge graph.
void BM_FacesOfEveryEdge(benchmark::State& state) {
  Grid& g = TheGrid();
  g.faces->InitEdgeToFaceGraph(g.info);
  const unsigned int faceCount = g.faces->GetSize();
  for (auto _ : state) {
    long long total = 0;
    for (unsigned int f = 0; f < faceCount; ++f) {
      int n = 0;
      const int* c = g.faces->GetIndexes(f, n);
      for (int k = 0; k < n; ++k) {
        int count = 0;
        // The last corner pairs with the first to close the outline. An inner edge is looked up
        // twice, once from each side with its ends swapped.
        g.faces->GetFacesConnectedToEdge(C3DEdge(c[k], c[k + 1 == n ? 0 : k + 1]), count);
        total += count;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * faceCount * 3);
  g.faces->DeleteEdgeToFaceGraph();
}
BENCHMARK(BM_FacesOfEveryEdge)->Unit(benchmark::kMillisecond);

// The faces of every edge of the graph found through the point graph.
void BM_FacesOfEveryEdgeThroughPoints(benchmark::State& state) {
  Grid& g = TheGrid();
  g.faces->InitPointToFaceGraph(g.info);
  g.faces->InitEdgeToFaceGraph(g.info);
  // This refers to the graph inside the face list, so it must not be used after
  // DeleteEdgeToFaceGraph; the item count below is therefore taken first.
  const CEdgeToFaceGraph& edges = g.faces->GetEdgeGraph();
  CFaceGraphHelper helper;
  for (auto _ : state) {
    long long total = 0;
    // Goes over the entries of the graph instead of the sides of the faces. The grid has 3,002,000
    // distinct edges against 6,000,000 sides.
    for (unsigned int i = 0; i < edges.GetCount(); ++i) {
      const C3DEdge& e = edges.GetEdge(i);
      int count = 0;
      g.faces->GetFacesConnectedToPoints(helper, e.first, e.second, CONNECT_SHARED, count);
      total += count;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * edges.GetCount());
  g.faces->DeleteEdgeToFaceGraph();
  g.faces->DeletePointToFaceGraph();
}
BENCHMARK(BM_FacesOfEveryEdgeThroughPoints)->Unit(benchmark::kMillisecond);

void BM_FacesOfEveryPoint(benchmark::State& state) {
  Grid& g = TheGrid();
  g.faces->InitPointToFaceGraph(g.info);
  const int pointCount = g.points->GetSize();
  for (auto _ : state) {
    long long total = 0;
    for (int p = 0; p < pointCount; ++p) {
      int count = 0;
      const int* f = g.faces->GetFacesConnectedToPoint(p, count);
      // Reads each connected face number, as BM_ReferenceFacesOfEveryPoint does, so the two differ
      // in how the range is found.
      for (int i = 0; i < count; ++i) total += f[i];
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * pointCount);
  g.faces->DeletePointToFaceGraph();
}
BENCHMARK(BM_FacesOfEveryPoint)->Unit(benchmark::kMillisecond);

}  // namespace
