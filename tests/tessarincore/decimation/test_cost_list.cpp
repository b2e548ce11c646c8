// The candidate list of an object: one record per eligible edge, the order
// of pops, and removal and rebuilding around a point with recycled records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <utility>

#include "3dqorl/geometry/geom_info.h"
#include "decimation_test_support.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/cost_list.h"

using dectest::MakeFaces;
using dectest::MakePoints;

namespace {

// A mesh with every point and face selected for reduction, its quadrics
// and its point graph.
struct SelectedMesh {
  dectest::ExtPointsPtr points;
  dectest::FacesPtr faces;
  std::unique_ptr<CGeomInfo> info;

  SelectedMesh(const std::vector<dectest::XYZ>& xyz, const dectest::Corners& corners)
      : points(MakePoints(xyz)), faces(MakeFaces(corners)) {
    points->SetPointsFlags(POINT_ENGINE_STATE1, true);
    faces->SetFacesFlags(FACE_MARKED, true);
    info = std::make_unique<CGeomInfo>(faces.get(), points.get());
    faces->InitPointToFaceGraph(info.get());
    ComputePointsQuadric(*points, *faces);
  }
  ~SelectedMesh() { faces->DeletePointToFaceGraph(); }
};

// The closed icosahedron.
struct Icosahedron : SelectedMesh {
  CPairCostContext context;
  CPairCosting costing;
  COrderedCostList list;

  Icosahedron() : SelectedMesh(Points(), Faces()) {
    context.qualityMin.Set(-5, -5, -5);
    context.qualityMax.Set(5, 5, 5);
  }
  static std::vector<dectest::XYZ> Points() {
    const float t = float((1 + std::sqrt(5.0)) / 2);
    return {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
            {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  }
  static dectest::Corners Faces() {
    return {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
            {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
            {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  }
  void Build() { list.InitOrderedCostList(context, costing, *points, *faces); }
};

std::set<std::pair<int, int>> IndexedEdges(const COrderedCostList& list) {
  std::set<std::pair<int, int>> e;
  for (unsigned int i = 1; i <= list.GetHeap().Count(); ++i) {
    const CContractionCost* r = list.GetHeap().At(i);
    e.insert({r->first, r->second});
    EXPECT_EQ(list.GetIndex().Lookup(r->first, r->second), r);
  }
  return e;
}

}  // namespace

TEST(CostList, OneRecordPerEligibleEdge) {
  Icosahedron ico;
  ico.Build();
  const auto& records = ico.list.GetRecords();
  EXPECT_EQ(records.GetSize(), 30);
  EXPECT_EQ(records.GetCapacity(), records.GetSize());
  EXPECT_EQ(ico.list.GetHeap().Count(), 30u);
  EXPECT_EQ(ico.list.GetIndex().GetCount(), 30u);
  for (int i = 0; i < records.GetSize(); ++i) {
    const CContractionCost& r = records.GetData()[i];
    EXPECT_LT(r.first, r.second);
    EXPECT_EQ(r.GetGeneration(), 0u);
    EXPECT_EQ(r.GetPriority(), 1u);
    ASSERT_NE(r.heapSlot, 0u);
    EXPECT_EQ(ico.list.GetHeap().At(r.heapSlot), &r);
  }
  EXPECT_EQ(IndexedEdges(ico.list).size(), 30u);

  // Pops come out in the total order.
  CContractionCost* previous = nullptr;
  while (!ico.list.GetHeap().IsEmpty()) {
    CContractionCost* r = nullptr;
    ico.list.GetHeap().Pop(r);
    if (previous != nullptr) {
      EXPECT_TRUE(CostHeap::Before(*previous, *r));
    }
    previous = r;
  }
}

TEST(CostList, SelectionDecidesTheEdges) {
  Icosahedron ico;
  // Points 0 and 1 unselected: their shared edge goes, the others at them
  // stay (one end selected).
  (*ico.points)[0]->flags = 0, (*ico.points)[1]->flags = 0;
  ico.Build();
  EXPECT_EQ(ico.list.GetRecords().GetSize(), 29);
  EXPECT_EQ(ico.list.GetIndex().Lookup(0, 1), nullptr);
  EXPECT_NE(ico.list.GetIndex().Lookup(0, 5), nullptr);
  // Only face 0 (0, 11, 5) selected: its three edges.
  ico.points->SetPointsFlags(POINT_ENGINE_STATE1, true);
  ico.faces->SetFacesFlags(FACE_MARKED, false);
  ico.faces->SetFaceFlag(0, FACE_MARKED, true);
  ico.Build();
  EXPECT_EQ(IndexedEdges(ico.list), (std::set<std::pair<int, int>>{{0, 11}, {0, 5}, {5, 11}}));
  // Nothing selected: an empty list.
  ico.faces->SetFacesFlags(FACE_MARKED, false);
  ico.Build();
  EXPECT_EQ(ico.list.GetRecords().GetSize(), 0);
  EXPECT_TRUE(ico.list.GetHeap().IsEmpty());
}

TEST(CostList, EdgesOfTheFirstThreeCornersOfSoundFaces) {
  // A quad gives the edges of its first three corners, a repeated corner
  // no edge of its own, a face with a corner outside the list or with two
  // corners nothing; an edge of several faces is one record. The records
  // come in the order of their edges.
  dectest::ExtPointsPtr points = MakePoints(std::vector<dectest::XYZ>(12, dectest::XYZ{0, 0, 0}));
  dectest::FacesPtr faces =
      MakeFaces({{3, 1, 2, 0}, {4, 4, 5}, {0, 1, 99}, {6, 7}, {10, 9, 8}, {-1, 6, 7}, {2, 1, 3}, {11, 5, 4}});
  points->SetPointsFlags(POINT_ENGINE_STATE1, true);
  faces->SetFacesFlags(FACE_MARKED, true);
  CPairCostContext context;
  CPairCosting costing;
  COrderedCostList list;
  list.InitOrderedCostList(context, costing, *points, *faces);
  const std::vector<std::pair<int, int>> expected{{1, 2}, {1, 3}, {2, 3},  {4, 5},  {4, 11},
                                                  {5, 11}, {8, 9}, {8, 10}, {9, 10}};
  std::vector<std::pair<int, int>> found;
  const CCostRecords& records = list.GetRecords();
  for (int i = 0; i < records.GetSize(); ++i) found.push_back({records.GetData()[i].first, records.GetData()[i].second});
  EXPECT_EQ(found, expected);
  EXPECT_EQ(list.GetHeap().Count(), expected.size());
  EXPECT_EQ(list.GetIndex().GetCount(), expected.size());
}

TEST(CostList, RemoveAndRebuildAroundAPoint) {
  Icosahedron ico;
  ico.Build();
  CRemovedCosts removed;
  unsigned int count = 0;
  ico.list.RemoveCost(*ico.faces, 0, removed, count);
  // Point 0 has five edges, each met twice but taken once.
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(ico.list.GetHeap().Count(), 25u);
  EXPECT_EQ(ico.list.GetIndex().GetCount(), 25u);
  for (unsigned int i = 0; i < count; ++i) {
    EXPECT_EQ(removed[int(i)]->heapSlot, 0u);
    EXPECT_EQ(ico.list.GetIndex().Lookup(removed[int(i)]->first, removed[int(i)]->second), nullptr);
  }
  // A second pass finds nothing.
  ico.list.RemoveCost(*ico.faces, 0, removed, count);
  EXPECT_EQ(count, 5u);

  // Rebuilt from the recycled records, one generation later.
  ico.list.UpdateCost(ico.context, ico.costing, *ico.points, *ico.faces, 0, removed, 3);
  EXPECT_EQ(ico.list.GetHeap().Count(), 30u);
  EXPECT_EQ(IndexedEdges(ico.list).size(), 30u);
  for (unsigned int i = 0; i < count; ++i) EXPECT_EQ(removed[int(i)]->GetGeneration(), 4u);
  // Generations wrap modulo 8.
  count = 0;
  ico.list.RemoveCost(*ico.faces, 0, removed, count);
  ico.list.UpdateCost(ico.context, ico.costing, *ico.points, *ico.faces, 0, removed, 7);
  EXPECT_EQ(removed[0]->GetGeneration(), 0u);

  // More new edges than recycled records is refused.
  count = 0;
  ico.list.RemoveCost(*ico.faces, 0, removed, count);
  CRemovedCosts few;
  few.SetSize(2);
  few[0] = removed[0], few[1] = removed[1];
  EXPECT_THROW(
      {
        try {
          ico.list.UpdateCost(ico.context, ico.costing, *ico.points, *ico.faces, 0, few, 0);
        } catch (CXException* e) {
          e->Delete();
          throw 1;
        }
      },
      int);
}

TEST(CostList, DemotedRecordReturnsWhileIndexed) {
  Icosahedron ico;
  ico.Build();
  CContractionCost* r = nullptr;
  ico.list.GetHeap().Pop(r);
  r->SetPriority(CONTRACTION_PRIORITY_POOR);
  ico.list.InsertCost(r, 0);
  EXPECT_EQ(ico.list.GetIndex().GetCount(), 30u);
  EXPECT_EQ(ico.list.GetHeap().Count(), 30u);
  // It now comes after every class-1 record.
  EXPECT_EQ(ico.list.GetHeap().At(1)->GetPriority(), 1u);
  ico.list.Invalidate();
  EXPECT_EQ(ico.list.GetRecords().GetSize(), 0);
  EXPECT_EQ(ico.list.GetIndex().GetCount(), 0u);
  EXPECT_TRUE(ico.list.GetHeap().IsEmpty());
  ico.list.Release();
  EXPECT_EQ(ico.list.GetIndex().GetHashTableSize(), 23u);
}

namespace {

// A closed fan of rim triangles around point 0 with an apex below it, and
// its list.
struct ClosedFan : SelectedMesh {
  CPairCostContext context;
  CPairCosting costing;
  COrderedCostList list;

  explicit ClosedFan(int rim) : SelectedMesh(Points(rim), Faces(rim)) {
    context.qualityMin.Set(-5, -5, -5);
    context.qualityMax.Set(5, 5, 5);
    list.InitOrderedCostList(context, costing, *points, *faces);
  }
  static std::vector<dectest::XYZ> Points(int rim) {
    std::vector<dectest::XYZ> xyz{{0, 0, 1}};
    for (int i = 0; i < rim; ++i)
      xyz.push_back({float(std::cos(i * 2 * M_PI / rim)), float(std::sin(i * 2 * M_PI / rim)), 0});
    xyz.push_back({0, 0, -1});
    return xyz;
  }
  static dectest::Corners Faces(int rim) {
    dectest::Corners corners;
    for (int i = 0; i < rim; ++i) {
      const int a = 1 + i, b = 1 + (i + 1) % rim;
      corners.push_back({0, a, b});
      corners.push_back({rim + 1, b, a});
    }
    return corners;
  }
};

}  // namespace

TEST(CostList, RemoveAndRebuildAroundAPointOfManyNeighbours) {
  // More neighbours than the point's walk remembers.
  constexpr int kRim = 80;
  ClosedFan fan(kRim);
  COrderedCostList& list = fan.list;
  C3DFaceList* faces = fan.faces.get();
  const unsigned int edges = 3u * kRim;
  EXPECT_EQ(list.GetIndex().GetCount(), edges);

  CRemovedCosts removed;
  unsigned int count = 0;
  list.RemoveCost(*faces, 0, removed, count);
  // Every spoke once, the rim and the apex's spokes left.
  EXPECT_EQ(count, unsigned(kRim));
  EXPECT_EQ(list.GetIndex().GetCount(), edges - kRim);
  EXPECT_EQ(list.GetHeap().Count(), edges - kRim);
  std::set<int> others;
  for (unsigned int i = 0; i < count; ++i) {
    EXPECT_EQ(removed[int(i)]->first, 0);
    others.insert(removed[int(i)]->second);
  }
  EXPECT_EQ(others.size(), size_t(kRim));
  // Rebuilt from the recycled records: every spoke indexed again.
  list.UpdateCost(fan.context, fan.costing, *fan.points, *faces, 0, removed, 0);
  EXPECT_EQ(list.GetIndex().GetCount(), edges);
  for (int i = 1; i <= kRim; ++i) EXPECT_NE(list.GetIndex().Lookup(0, i), nullptr);
}

TEST(CostList, DemotedEdgesOfAKeptHubAreCostedAgainAtItsChange) {
  // A hub, whose own edges stay in the heap through its contractions.
  constexpr int kRim = 300;
  ClosedFan fan(kRim);
  COrderedCostList& list = fan.list;
  ASSERT_GE(kRim, kHubFaces);

  // Two spokes refused by the quality check, one far from the contraction
  // and one beside it, one refused as the last of a round (it keeps its
  // generation), and a rim edge.
  struct Demoted {
    int a, b;
    unsigned char generation;
    unsigned int classAfter;
  };
  const Demoted demoted[] = {{0, 20, 0, 1u}, {0, 150, 0, 1u}, {0, 40, 6, 1u}, {20, 21, 0, 3u}};
  for (const Demoted& d : demoted) {
    CContractionCost* r = list.GetIndex().Lookup(d.a, d.b);
    ASSERT_NE(r, nullptr);
    list.GetHeap().Remove(r->heapSlot);
    list.DemoteCost(r, CONTRACTION_PRIORITY_REJECTED, d.generation);
    ASSERT_EQ(r->GetPriority(), 3u);
    ASSERT_EQ(r->GetGeneration(), d.generation);
  }
  // The hub keeps its place while its rim neighbour 151 goes into it (the
  // faces left as they are: what counts is the change of the hub).
  CRemovedCosts removed;
  unsigned int count = 0;
  list.DetachCosts(*fan.faces, *fan.points, 151, 0, removed, count);
  removed.SetSize(int(count));
  list.UpdateCost(fan.context, fan.costing, *fan.points, *fan.faces, 0, removed, 4);
  // The hub's demoted edges are of class 1 again, with the change's
  // generation, as a rebuild of the hub's edges makes them; the rim edge,
  // away from the hub, keeps its class.
  for (const Demoted& d : demoted) {
    SCOPED_TRACE(testing::Message() << d.a << "-" << d.b);
    const CContractionCost* r = list.GetIndex().Lookup(d.a, d.b);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->heapSlot, 0u);
    EXPECT_EQ(r->GetPriority(), d.classAfter);
    if (d.classAfter == 1u) {
      EXPECT_EQ(r->GetGeneration(), 5u);
    }
  }
  // And they come out among the class-1 records, before the rim edge.
  std::vector<std::pair<int, int>> order;
  CContractionCost* r = nullptr;
  while (!list.GetHeap().IsEmpty()) {
    list.GetHeap().Pop(r);
    order.push_back({r->first, r->second});
    if (r->GetPriority() > 1) break;
  }
  EXPECT_EQ(order.back(), std::make_pair(20, 21));
  EXPECT_NE(std::find(order.begin(), order.end(), std::make_pair(0, 20)), order.end());
  EXPECT_NE(std::find(order.begin(), order.end(), std::make_pair(0, 150)), order.end());
  EXPECT_NE(std::find(order.begin(), order.end(), std::make_pair(0, 40)), order.end());
}

namespace {

// A bumpy grid of 160 × 160 points (enough for the preparation's team),
// every point and face selected, with its quadrics and point graph.
struct BumpyGrid : SelectedMesh {
  static constexpr int n = 160;
  CPairCostContext context;

  BumpyGrid() : SelectedMesh(Points(), Faces()) {
    context.qualityMin.Set(-10, -10, -10);
    context.qualityMax.Set(200, 200, 10);
  }
  static std::vector<dectest::XYZ> Points() {
    std::vector<dectest::XYZ> xyz;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        xyz.push_back({float(i), float(j), float(2 * std::sin(i * 0.3) * std::cos(j * 0.2) + 0.1 * ((i * 7 + j * 3) % 5))});
    return xyz;
  }
  static dectest::Corners Faces() {
    dectest::Corners corners;
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i) {
        const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
        corners.push_back({a, b, d});
        corners.push_back({a, d, c});
      }
    return corners;
  }
};

// The engine's thread count for a scope.
struct Threads {
  unsigned int saved = unsigned(OMPGetMaxThreadCount());
  explicit Threads(unsigned int n) { OMPSetMaxThreadCount(n); }
  ~Threads() { OMPSetMaxThreadCount(saved); }
};

}  // namespace

TEST(CostList, SeveralThreadsMakeTheRecordsAndHeapOfOne) {
  BumpyGrid grid;
  CPairCosting costing;
  COrderedCostList serial;
  {
    Threads one(1);
    serial.InitOrderedCostList(grid.context, costing, *grid.points, *grid.faces);
  }
  ASSERT_GT(serial.GetRecords().GetSize(), 70000);
  for (unsigned int threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    Threads several(threads);
    COrderedCostList parallel;
    parallel.InitOrderedCostList(grid.context, costing, *grid.points, *grid.faces);
    ASSERT_EQ(parallel.GetRecords().GetSize(), serial.GetRecords().GetSize());
    const CContractionCost* a = serial.GetRecords().GetData();
    const CContractionCost* b = parallel.GetRecords().GetData();
    for (int i = 0; i < serial.GetRecords().GetSize(); ++i) {
      // Ends, cost and placement to the bit, flags and heap slot.
      ASSERT_EQ(std::memcmp(&a[i], &b[i], offsetof(CInitialCost, flags)), 0) << i;
      ASSERT_EQ(a[i].flags, b[i].flags) << i;
      ASSERT_EQ(a[i].heapSlot, b[i].heapSlot) << i;
    }
  }
}

TEST(CostList, EdgesGatheredFromThePointGraphGiveTheRecordsOfTheFacePass) {
  BumpyGrid grid;
  // Faces without the selected mark and points not selected for reduction
  // add no edge either way.
  for (unsigned int f = 0; f < grid.faces->GetSize(); f += 7) grid.faces->SetFaceFlag(f, FACE_MARKED, false);
  for (int i = 0; i < grid.points->GetSize(); i += 5) (*grid.points)[i]->flags &= ~unsigned(POINT_ENGINE_STATE1);
  CPairCosting costing;
  COrderedCostList byFace;
  {
    Threads one(1);
    byFace.InitOrderedCostList(grid.context, costing, *grid.points, *grid.faces);
  }
  ASSERT_GT(byFace.GetRecords().GetSize(), 50000);
  for (unsigned int threads : {1u, 4u, 8u}) {
    SCOPED_TRACE(threads);
    Threads several(threads);
    COrderedCostList byPoint;
    byPoint.InitOrderedCostList(grid.context, costing, *grid.points, *grid.faces, grid.faces->GetPointGraph());
    ASSERT_EQ(byPoint.GetRecords().GetSize(), byFace.GetRecords().GetSize());
    const CContractionCost* a = byFace.GetRecords().GetData();
    const CContractionCost* b = byPoint.GetRecords().GetData();
    for (int i = 0; i < byFace.GetRecords().GetSize(); ++i) {
      ASSERT_EQ(std::memcmp(&a[i], &b[i], offsetof(CInitialCost, flags)), 0) << i;
      ASSERT_EQ(a[i].flags, b[i].flags) << i;
      ASSERT_EQ(a[i].heapSlot, b[i].heapSlot) << i;
      // Indexed on the team, each record is found under its edge.
      ASSERT_EQ(byPoint.GetIndex().Lookup(b[i].first, b[i].second), &b[i]) << i;
    }
    EXPECT_EQ(byPoint.GetIndex().GetCount(), unsigned(byPoint.GetRecords().GetSize()));
    EXPECT_TRUE(byPoint.GetHeap().IsConsistent());
  }
}
