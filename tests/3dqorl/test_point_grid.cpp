// Point grids: cell sizing from distances and boxes, cell lookup, the weld
// neighbourhood search and the slicer grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "3dqorl/geometry/point_grid.h"
#include "point_list_fill.h"

namespace {

using P = C3DTPoint<float>;

using geomtest::FillPoints;

C3DTBBox<float> Box(P lo, P hi) {
  C3DTBBox<float> b;
  b.valid = true;
  b.min = lo, b.max = hi;
  return b;
}

std::vector<unsigned> InCell(const C3DPointGridMap& g, const P& p) {
  int n = 0;
  const unsigned* idx = g.GetPointsInCell(p, n);
  return idx ? std::vector<unsigned>(idx, idx + n) : std::vector<unsigned>();
}

}  // namespace

TEST(PointGrid, ConstructorCellSizes) {
  C3DPointGridMap plain;
  EXPECT_EQ(plain.cellSize[0], 1.0);
  EXPECT_EQ(plain.cellSize[2], 1.0);
  P o(1, 2, 3);
  o.flags = 0x11;
  C3DPointGridMap g(o, 4, 0, 6);
  EXPECT_EQ(g.origin.flags, 0x11u);
  EXPECT_EQ(g.origin.y, 2.0);
  EXPECT_EQ(g.cellSize[0], 2.0);
  EXPECT_EQ(g.cellSize[1], 2.0);  // y 0 takes the x edge
  EXPECT_EQ(g.cellSize[2], 3.0);
  C3DPointGridMap zero(P(), 0, 0, 0);
  EXPECT_EQ(zero.cellSize[0], 1.0);
  EXPECT_EQ(zero.cellSize[1], 1.0);
  EXPECT_NEAR(g.GetMaxCellDistance(2), 2 * std::sqrt(3.0) * 3, 1e-12);
}

TEST(PointGrid, AbsoluteDistance) {
  struct Case {
    P lo, hi;
    double ratio, expected;
  } cases[] = {
      {P(0, 0, 0), P(10, 5e-7f, 4), 0.01, 0.04},  // tiny y ignored
      {P(0, 0, 0), P(10, 2, 4), 0.5, 1.0},        // smallest extent
      {P(0, 0, 0), P(1, 5, 5), 0.1, 0.1},         // x always a candidate
      {P(1, 1, 1), P(0, 0, 0), 1.0, 1e-6},        // empty box
      {P(0, 0, 0), P(1e-8f, 0, 0), 1.0, 1e-6},    // floor
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(C3DPointGridMap::GetAbsoluteDistance(c.ratio, Box(c.lo, c.hi)), c.expected, 1e-9);
    EXPECT_NEAR(C3DPointGridMap::GetMaxDistance(c.ratio, Box(c.lo, c.hi)), 2 * std::sqrt(3.0) * c.expected, 1e-8);
  }
}

TEST(PointGrid, CoordMapRelativeDistance) {
  C3DPointList list;
  FillPoints(list, {P(0, 0, 0), P(10, 5e-7f, 4), P(5, 0, 2), P(5.001f, 0, 2)});
  std::unique_ptr<C3DPointGridMap> g(InitGridCoordMap(list, 0.01, false));
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->cellSize[0], 0.02, 1e-12);
  EXPECT_NEAR(g->cellSize[1], 0.02, 1e-12);
  EXPECT_NEAR(g->origin.x, 5.0, 1e-6);
  EXPECT_EQ(g->GetIndexCount(), 4u);
  EXPECT_EQ(InCell(*g, P(5, 0, 2)), (std::vector<unsigned>{2, 3}));
  EXPECT_EQ(InCell(*g, P(0, 0, 0)), (std::vector<unsigned>{0}));
  EXPECT_TRUE(InCell(*g, P(3, 0, 2)).empty());
}

TEST(PointGrid, SinglePointAndEmptyList) {
  C3DPointList list;
  EXPECT_EQ(InitGridCoordMap(list, 1, true), nullptr);
  EXPECT_EQ(InitWeldMap(list, 1, true), nullptr);
  EXPECT_EQ(InitSlicerMap(list, true, 1, 1, 1, 0, true), nullptr);
  FillPoints(list, {P(3, 4, 5)});
  std::unique_ptr<C3DPointGridMap> g(GetGridCoordMap(list, 0, false, false));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->cellSize[0], 1.0);
  EXPECT_EQ(g->GetCell(list[0][0]), C3DTPoint<int>(0, 0, 0));
}

TEST(PointGrid, TruncationTowardZeroSharesCellZero) {
  C3DPointList list;
  // Box x from -1 to 1 with centre 0; edge 0.5 (distance 1).
  FillPoints(list, {P(-1, 0, 0), P(1, 0, 0), P(-0.15f, 0, 0), P(0.15f, 0, 0)});
  std::unique_ptr<C3DPointGridMap> g(InitGridCoordMap(list, 1, true));
  EXPECT_EQ(g->cellSize[0], 0.5);
  EXPECT_EQ(g->GetCell(*list[2]).x, 0);
  EXPECT_EQ(g->GetCell(*list[3]).x, 0);
  EXPECT_EQ(InCell(*g, P(0, 0, 0)), (std::vector<unsigned>{2, 3}));
  // With the offset the origin moves by a quarter distance.
  std::unique_ptr<C3DPointGridMap> o(GetGridCoordMap(list, 1, true, true));
  EXPECT_NEAR(o->origin.x, 0.25, 1e-7);
  EXPECT_EQ(o->GetCell(*list[2]).x, 0);
}

TEST(PointGrid, TinyDistanceOnLargeBoxKeepsCellsInRange) {
  // A weld distance of 1e-9 over a box of 1e4 would put the outer points
  // about 1e13 cells from the centre.
  C3DPointList list;
  FillPoints(list, {P(-5000, -5000, -5000), P(5000, 5000, 5000), P(4999.9f, 5000, 5000), P(0, 0, 0)});
  std::unique_ptr<WeldProximityMap, void (*)(WeldProximityMap*)> w(InitWeldMap(list, 1e-9, true), DeleteWeldMap);
  ASSERT_TRUE(w && w->grid);
  const C3DTPoint<int> hi = w->grid->GetCell(*list[1]), lo = w->grid->GetCell(*list[0]);
  EXPECT_GT(hi.x, 0);
  EXPECT_LT(lo.x, 0);
  EXPECT_LE(hi.x, 1 << 30);
  EXPECT_GE(lo.x, -(1 << 30));
  // Distinct far points stay in distinct cells and are not neighbours.
  int count = 0;
  EXPECT_EQ(Get3DProximityPoints(list, 1, w.get(), count), nullptr);
  EXPECT_EQ(count, 0);
  // Query points far outside the grid are held inside the 32-bit range.
  const C3DTPoint<int> far = w->grid->GetCell(P(3e38f, -3e38f, 0));
  EXPECT_EQ(far.x, 2147483646);
  EXPECT_EQ(far.y, -2147483646);
}

TEST(PointGrid, ProximitySearch) {
  C3DPointList list;
  // Edge 0.5 around centre (2, 0, 0).
  FillPoints(list, {P(0, 0, 0), P(4, 0, 0), P(2, 0, 0), P(2.6f, 0, 0), P(1.4f, 0.6f, 0), P(3.2f, 0, 0), P(2.1f, 0, 0)});
  WeldProximityMap* w = InitWeldMap(list, 1, true);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->second, nullptr);
  int count = -1;
  int* near = Get3DProximityPoints(list, 2, w, count);
  ASSERT_TRUE(near);
  std::vector<int> got(near, near + count);
  // x cells: 2 and 6 -> 0, 3 -> 1, 4 -> -1, 5 -> 2 (too far). Never 2 itself.
  EXPECT_EQ(got, (std::vector<int>{4, 6, 3}));
  EXPECT_GE(w->buffer.GetSize(), 512);
  EXPECT_EQ(Get3DProximityPoints(list, 0, w, count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Get3DProximityPoints(list, 0, nullptr, count), nullptr);
  DeleteWeldMap(w);
  DeleteWeldMap(nullptr);
}

TEST(PointGrid, ProximityBufferDoubles) {
  C3DPointList list;
  list.SetSize(1500);
  for (int i = 0; i < 1500; ++i) list[i]->Set(float(i % 3) * 1e-4f, 0, 0);
  list[0]->Set(-10, 0, 0);
  list[1]->Set(10, 0, 0);
  WeldProximityMap* w = InitWeldMap(list, 1, true);
  int count = 0;
  int* near = Get3DProximityPoints(list, 5, w, count);
  ASSERT_TRUE(near);
  EXPECT_EQ(count, 1497);
  EXPECT_TRUE(std::find(near, near + count, 5) == near + count);
  EXPECT_GE(w->buffer.GetSize(), 1497);
  DeleteWeldMap(w);
}

TEST(PointGrid, SlicerMap) {
  C3DPointList list;
  FillPoints(list, {P(0, 0, 0), P(10, 2, 0), P(5, 1, 0), P(7, 1, 0)});
  list[3]->flags = 0x40;
  std::unique_ptr<C3DPointGridMap> g(InitSlicerMap(list, true, 4, 2, 1, 0, true));
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->cellSize[0], 2.5125, 1e-12);
  EXPECT_NEAR(g->cellSize[1], 1.005, 1e-12);
  EXPECT_NEAR(g->cellSize[2], 2.5125, 1e-12);  // zero extent takes the x edge
  EXPECT_EQ(g->GetCell(*list[1]).x, 3);
  EXPECT_EQ(InCell(*g, *list[1]), (std::vector<unsigned>{1}));
  EXPECT_EQ(g->GetIndexCount(), 4u);

  // Only the points without 0x40; the origin is their minimum corner.
  std::unique_ptr<C3DPointGridMap> sel(InitSlicerMap(list, true, 1, 1, 1, 0x40, false));
  EXPECT_EQ(sel->GetIndexCount(), 3u);
  std::unique_ptr<C3DPointGridMap> flagged(InitSlicerMap(list, true, 1, 1, 1, 0x40, true));
  EXPECT_EQ(flagged->GetIndexCount(), 1u);
  EXPECT_EQ(flagged->origin.flags, 0x40u);
  EXPECT_EQ(flagged->cellSize[0], 1.0);  // one point: all extents 0
  std::unique_ptr<C3DPointGridMap> empty(InitSlicerMap(list, false, 4, 4, 4, 0, true));
  EXPECT_EQ(empty->GetCellCount(), 0u);
  int n = 5;
  EXPECT_EQ(empty->GetPointsInCell(P(0, 0, 0), n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(PointGrid, ManyCellsKeepCollectionOrder) {
  // Enough cells to make the table grow several times.
  C3DPointList list;
  const int n = 20000;
  list.SetSize(n);
  for (int i = 0; i < n; ++i) list[i]->Set(float(i % 1000), float((i / 1000) % 20), 0);
  std::unique_ptr<C3DPointGridMap> g(InitGridCoordMap(list, 2, true));
  // Truncation toward zero merges the two middle columns and rows.
  EXPECT_EQ(g->GetCellCount(), 999u * 19u);
  std::unique_ptr<C3DPointGridMap> coarse(InitGridCoordMap(list, 40, true));
  for (int i : {0, 17, 19999}) {
    std::vector<unsigned> in = InCell(*coarse, *list[i]);
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    EXPECT_TRUE(std::find(in.begin(), in.end(), unsigned(i)) != in.end());
  }
}
