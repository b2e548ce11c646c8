// 3D point lists: boxes, centre, coordinate checksum, triangle measures,
// transforms, swaps, the wave and the material-graph caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "3dqorl/geometry/point_list_3d.h"
#include "geometry_test_support.h"
#include "qorltools/services/worker_count.h"

using geomtest::Translation;

namespace {

using M4 = C4x4TMatrix<float>;
using P = C3DTPoint<float>;
// No bits to filter by: with true every point takes part, with false none does.
const auto kNoFilter = static_cast<_POINT_PROPERTIES>(0);

void Fill(C3DPointList& list, std::initializer_list<P> points) {
  list.SetSize(int(points.size()));
  int i = 0;
  for (const P& p : points) *list[i++] = p;
}

// Points (i, i, i), i = 1 .. n.
void Line(C3DPointList& list, int n) {
  // Coordinates start at 1, so point i holds i + 1 and none sits at the origin, where a lost or
  // skipped point could pass for a real one.
  list.SetSize(n);
  for (int i = 0; i < n; ++i) list[i]->Set(float(i + 1), float(i + 1), float(i + 1));
}

}  // namespace

TEST(PointList3D, BoundingBox) {
  C3DPointList list;
  C3DTBBox<float> box;
  // The result tells whether the box has any extent, not whether it could be found. An empty list
  // and a single point return false, yet the box is marked valid.
  EXPECT_FALSE(list.GetBoundingBox(box, 0, true, nullptr));
  EXPECT_TRUE(box.valid);
  Fill(list, {P(1, 2, 3)});
  list[0]->flags = 0x10;
  EXPECT_FALSE(list.GetBoundingBox(box, 0, true, nullptr));
  EXPECT_EQ(box.min, P(1, 2, 3));
  EXPECT_EQ(box.max, P(1, 2, 3));
  EXPECT_EQ(box.min.flags, 0x10u);
  Fill(list, {P(1, 2, 3), P(-1, 5, 0), P(4, -2, 1)});
  list[0]->flags = 0x10;
  list[1]->flags = 0x20;
  EXPECT_TRUE(list.GetBoundingBox(box, 0, true, nullptr));
  EXPECT_EQ(box.min, P(-1, -2, 0));
  EXPECT_EQ(box.max, P(4, 5, 3));
  EXPECT_EQ(box.max.flags, 0x10u);  // the first point's flags
  // Filtered: the points with one of the bits, or without any.
  EXPECT_TRUE(list.GetBoundingBox(box, 0x30, true, nullptr));
  // Points 0 and 1 carry one of the bits each: (1, 2, 3) and (-1, 5, 0) give the maximum (1, 5,
  // 3).
  EXPECT_EQ(box.max, P(1, 5, 3));
  // Only point 2 has neither bit, so the box shrinks to that point and the result is false.
  EXPECT_FALSE(list.GetBoundingBox(box, 0x30, false, nullptr));
  EXPECT_EQ(box.min, P(4, -2, 1));
  // No point takes part: valid and all zero.
  EXPECT_FALSE(list.GetBoundingBox(box, 0x1000, true, nullptr));
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.min, P(0, 0, 0));
  EXPECT_EQ(box.max, P(0, 0, 0));
  // Through a matrix, the points unchanged.
  M4 t = Translation(10, 0, 0);
  P lo, hi;
  EXPECT_TRUE(list.GetBoundingBox(lo, hi, 0, true, &t));
  // The matrix is applied before the extremes are taken: x from -1 to 4 becomes 9 to 14.
  EXPECT_EQ(lo.x, 9.0f);
  EXPECT_EQ(hi.x, 14.0f);
  EXPECT_EQ(list[0]->x, 1.0f);
}

TEST(PointList3D, BoundingBoxOfALargeListIsTheSameOnATeam) {
  // Blocks of points find their boxes side by side: the box, its flags and
  // its bits (a signed zero, a coordinate that is not a number) are those
  // of one pass in point order, whichever block holds what.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    unsigned int mask;
    bool set;
    std::vector<std::pair<int, P>> points;  // over a line of 200,000
  };
  const std::vector<Case> cases = {
      {"plain, the box found in later blocks", 0, true, {{150000, P(-5, 300000, 2)}, {70000, P(1, 1, -9)}}},
      {"not a number opening a block", 0, true, {{16384, P(nan, -3, nan)}, {16385, P(-7, 2, 1)}}},
      {"not a number opening the list", 0, true, {{0, P(nan, 1, 1)}, {90000, P(-8, -8, -8)}}},
      {"zeros of both signs", 0, true, {{0, P(0.0f, 0, 0)}, {40000, P(-0.0f, 0, 0)}}},
      {"filtered, the first block left out", 0x40, true, {{50000, P(3, 3, 3)}, {120000, P(nan, 9, 9)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C3DPointList list;
    Line(list, 200000);
    // Overwrites single points of the line, which otherwise spans 1 to 200000 on each axis.
    for (const auto& [at, point] : c.points) *list[at] = point;
    // Leaves the first 40000 points without the mask, so the first point to take part lies well
    // inside the list and early blocks may find nothing.
    if (c.mask != 0)
      for (int i = 40000; i < 200000; ++i) list[i]->flags = c.mask;
    // Point 7 is not the first of the list, so its bit must not turn up in the flags of the box.
    list[7]->flags |= 0x2;
    // Finds the box under the given thread limit, restores the limit and returns the result as raw
    // words for an exact comparison.
    auto box = [&](unsigned int threads) {
      const unsigned int saved = unsigned(OMPGetMaxThreadCount());
      OMPSetMaxThreadCount(threads);
      C3DTBBox<float> b;
      const bool spread = list.GetBoundingBox(b, c.mask, c.set, nullptr);
      OMPSetMaxThreadCount(saved);
      std::vector<uint32_t> bits(7);
      const float v[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
      // Compared as bits, because float comparison takes -0 and 0 as equal and finds a NaN unequal
      // even to itself.
      std::memcpy(bits.data(), v, sizeof(v));
      // The last word joins the flags of the box with the returned bool in its top bit, so both
      // are compared as well.
      bits[6] = b.min.flags ^ (spread ? 0x80000000u : 0u);
      return bits;
    };
    // One thread gives the reference that the teams of 3 and 8 must match bit for bit.
    const auto serial = box(1);
    EXPECT_EQ(box(3), serial);
    EXPECT_EQ(box(8), serial);
  }
}

TEST(PointList3D, Center) {
  C3DPointList list;
  EXPECT_EQ(list.GetCenterOfBoundingBox(), P(0, 0, 0));
  Fill(list, {P(1, 2, 3), P(-1, 6, 0), P(3, -2, 1)});
  list[2]->flags = POINT_INVALID;  // whatever the flags
  const P c = list.GetCenterOfBoundingBox();
  // The middle of the box, not the mean of the points: z runs from 0 to 3 and gives 1.5, where the
  // mean would be 4/3. Without the invalid point x would run from -1 to 1 and give 0.
  EXPECT_EQ(c, P(1, 2, 1.5f));
  EXPECT_EQ(c.flags, 0u);
}

TEST(PointList3D, Checksum) {
  C3DPointList a, b;
  Fill(a, {P(0, 0, 0), P(1, 2, 3)});
  Fill(b, {P(-0.0f, 0, -0.0f), P(1, 2, 3)});
  // The two lists differ only in the sign of their zeros, which must not change the checksum.
  EXPECT_EQ(a.GetChecksum(1), b.GetChecksum(1));
  EXPECT_EQ(a.GetChecksum(4), 0u);
  // Bit 1 selects the coordinates and bit 2 the flags; with both set the two sums are added, and a
  // value with neither gives 0.
  EXPECT_EQ(a.GetChecksum(3), a.GetChecksum(1) + a.GetChecksum(2));
  EXPECT_EQ(a.GetChecksum(2), a.GetFlagsChecksum());
  const unsigned int before = a.GetChecksum(1);
  a[1]->x = 1.5f;
  EXPECT_NE(a.GetChecksum(1), before);
  a[1]->flags = POINT_INVALID;
  C3DPointList one;
  Fill(one, {P(0, 0, 0)});
  // An invalid point adds nothing, so only (0, 0, 0) is left and the sum equals that of a list
  // holding just that point.
  EXPECT_EQ(a.GetChecksum(1), one.GetChecksum(1));
}

TEST(PointList3D, NormalAndCompacity) {
  C3DPointList list;
  Fill(list, {P(0, 0, 0), P(2, 0, 0), P(0, 3, 0), P(4, 0, 0)});
  const int tri[3] = {0, 1, 2}, line[3] = {0, 1, 3};
  C3DTVector<float> n;
  // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), which is scaled to length
  // 1.
  EXPECT_TRUE(list.GetNormal(tri, n));
  EXPECT_EQ(n, C3DTVector<float>(0, 0, 1));
  // Points on one line have no normal of their own. The call still returns true and gives the x
  // axis; only a null index array makes it fail.
  EXPECT_TRUE(list.GetNormal(line, n));
  EXPECT_EQ(n, C3DTVector<float>(1, 0, 0));
  EXPECT_FALSE(list.GetNormal(nullptr, n));
  EXPECT_EQ(list.GetCompacityFactor(nullptr), 0.0);
  EXPECT_EQ(list.GetCompacityFactor(line), 0.0);
  // The factor is 4 * sqrt(3) * area / sum of the squared edges. The area is 3 and the squares are
  // 4, 9 and 13, which gives about 0.8; an equilateral triangle gives 1 and a flat one 0.
  EXPECT_NEAR(list.GetCompacityFactor(tri), 6.928203230275509 * 3 / (4 + 9 + 13), 1e-12);
}

TEST(PointList3D, MatrixTransformSkipsTheNearIdentityBand) {
  // Diagonal entries in [0.995, 1.005] and the others in [-0.005, 0.005],
  // bounds included, count as the identity.
  auto diagonal = [](float d) {
    M4 m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = d;
    return m;
  };
  auto entry = [](int r, int c, float v) {
    M4 m;
    m.m[r][c] = v;
    return m;
  };
  struct Case {
    M4 matrix;
    bool applied;
  } cases[] = {
      {M4(), false},
      {Translation(0.004f, 0.004f, 0.004f), false},
      {Translation(0.005f, -0.005f, 0.005f), false},
      {Translation(0.006f, 0.0f, 0.0f), true},
      {diagonal(0.995f), false},
      {diagonal(1.005f), false},
      {diagonal(0.994f), true},
      {diagonal(1.006f), true},
      {entry(1, 2, -0.005f), false},
      {entry(1, 2, 0.0051f), true},
      // The fourth row is read by the test, though the transform ignores it.
      {entry(3, 0, 0.5f), true},
  };
  for (const Case& c : cases) {
    C3DPointList list;
    Line(list, 2);
    // The return value tells whether the matrix was applied. The points are compared only when it
    // was not, since the last case counts as applied although its fourth row moves nothing.
    EXPECT_EQ(list.MatrixTransform(c.matrix, kNoFilter, true, 0, -1), c.applied);
    if (!c.applied) {
      EXPECT_EQ(*list[0], P(1, 1, 1));
    }
  }
  C3DPointList list;
  Line(list, 2);
  EXPECT_TRUE(list.MatrixTransform(Translation(0.006f, 0.0f, 0.0f), kNoFilter, true, 0, -1));
  EXPECT_EQ(list[0]->x, 1.006f);
}

TEST(PointList3D, MatrixTransformRangeAndFilter) {
  C3DPointList list;
  Line(list, 5);
  list[3]->flags = POINT_SELECTED;
  const unsigned int stamp = list.GetChangedStamp();
  // The range starts at index 2, and -1 as its end means up to the end of the list.
  EXPECT_TRUE(list.MatrixTransform(Translation(10, 0, 0), kNoFilter, true, 2, -1));
  EXPECT_EQ(list[1]->x, 2.0f);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(list[i]->x, float(i + 11));
  EXPECT_EQ(list[3]->flags, unsigned(POINT_SELECTED));
  // Moving points does not raise the change stamp.
  EXPECT_EQ(list.GetChangedStamp(), stamp);
  // A start equal to the count, or below 0, is refused.
  EXPECT_FALSE(list.MatrixTransform(Translation(1, 0, 0), kNoFilter, true, 5, -1));
  EXPECT_FALSE(list.MatrixTransform(Translation(1, 0, 0), kNoFilter, true, -1, -1));
  // An end beyond the list is cut to its size. Only point 3 is selected, so its y goes from 4 to
  // 5, while point 4 keeps the 5 it already had.
  EXPECT_TRUE(list.MatrixTransform(Translation(0, 1, 0), POINT_SELECTED, true, 0, 100));
  EXPECT_EQ(list[3]->y, 5.0f);
  EXPECT_EQ(list[4]->y, 5.0f);
  // The end is exclusive: point 4 is not selected and would match the filter, yet its z stays 5.
  // Point 3 is left out by its flag.
  EXPECT_TRUE(list.MatrixTransform(Translation(0, 0, 1), POINT_SELECTED, false, 0, 4));
  EXPECT_EQ(list[0]->z, 2.0f);
  EXPECT_EQ(list[3]->z, 4.0f);
  EXPECT_EQ(list[4]->z, 5.0f);
}

TEST(PointList3D, LargeTransformsMatchPointByPoint) {
  C3DPointList list;
  const int n = 100000;
  list.SetSize(n);
  for (int i = 0; i < n; ++i) list[i]->Set(float(i), float(i % 7), -float(i % 13));
  M4 m;
  m.SetRotation(0.7, 1, 2, 3);
  m.m[1][3] = 2.5f;
  EXPECT_TRUE(list.MatrixTransform(m, kNoFilter, true, 0, -1));
  for (int i = 0; i < n; i += 997) {
    // Rebuilds the input from the index, since the list now holds transformed points, and expects
    // exactly the result of the single-point call. The step of 997 samples 101 points.
    float x = float(i), y = float(i % 7), z = -float(i % 13);
    m.TransformPoint(x, y, z);
    EXPECT_EQ(*list[i], P(x, y, z));
  }
}

TEST(PointList3D, SwapCoordinates) {
  C3DPointList list;
  Fill(list, {P(1, 0, 3)});
  // Bit 0x10 negates x, so (1, 0, 3) becomes (-1, 0, 3).
  EXPECT_TRUE(list.SwapCoordinates(0x10));
  EXPECT_TRUE(std::signbit(list[0]->x));
  EXPECT_TRUE(list.SwapCoordinates(0x11));  // exchange, then negate x
  EXPECT_EQ(list[0]->x, 0.0f);
  // 0 and -0 compare equal, so only the sign bit proves that x was negated after the exchange; in
  // the other order y would be 1.
  EXPECT_TRUE(std::signbit(list[0]->x));
  EXPECT_EQ(list[0]->y, -1.0f);
  // Unsupported codes return false and must leave the point as the last accepted call made it.
  EXPECT_FALSE(list.SwapCoordinates(0x30));
  EXPECT_FALSE(list.SwapCoordinates(5));
  EXPECT_EQ(*list[0], P(-0.0f, -1, 3));
}

TEST(PointList3D, NoisyWaveReplacesFilteredPoints) {
  C3DPointList list;
  Fill(list, {P(1, 2, 3), P(4, 5, 6)});
  list[1]->flags = POINT_SELECTED;
  // The filter picks point 1 alone. Its selected bit is gone afterwards because the whole point is
  // replaced, not just its coordinates.
  list.NoisyWaveFunc(P(0, 0, 0), C3DTVector<float>(0, 0, 0), 1, 1, 0, POINT_SELECTED, true);
  EXPECT_EQ(list[1]->flags, 0u);  // replaced, flags word included
  EXPECT_EQ(list[0]->flags, 0u);
  list[0]->flags = 0x20;
  list.NoisyWaveFunc(P(0, 0, 0), C3DTVector<float>(0, 0, 0), 1, 1, 0, kNoFilter, false);
  EXPECT_EQ(list[0]->flags, 0x20u);  // filter 0 with false: no point
}

namespace {

// Number of CountingGraph objects in existence, which lets the test see that the list frees its
// caches and does not merely forget them.
int g_graphsAlive = 0;

struct CountingGraph : CPointMaterialGraph {
  CountingGraph() { ++g_graphsAlive; }
  // Runs when the list deletes the graph through its base class pointer, which needs the virtual
  // destructor that this overrides.
  ~CountingGraph() override { --g_graphsAlive; }
};

// Reaches the two cache pointers of the list. Attach frees what is there before replacing it, so
// it can be called again at any time without upsetting the count.
struct GraphList : C3DPointList {
  void Attach() {
    delete frontMaterialGraph;
    delete backMaterialGraph;
    frontMaterialGraph = new CountingGraph;
    backMaterialGraph = new CountingGraph;
  }
  bool HasFront() const { return frontMaterialGraph != nullptr; }
  bool HasBack() const { return backMaterialGraph != nullptr; }
};

}  // namespace

TEST(PointList3D, MaterialGraphCachesAreDropped) {
  {
    GraphList list;
    Line(list, 2);
    list.Attach();
    EXPECT_EQ(g_graphsAlive, 2);
    C3DPointList other;
    Line(other, 3);
    // The cast selects the assignment of C3DPointList, the one under test.
    static_cast<C3DPointList&>(list) = other;  // assignment drops the front graph only
    EXPECT_FALSE(list.HasFront());
    EXPECT_TRUE(list.HasBack());
    EXPECT_TRUE(list.UpdateList(nullptr));  // a reported change drops both
    EXPECT_FALSE(list.HasBack());
    list.Attach();
    // The change was reported by the call above, so nothing is pending and the new graphs must
    // survive.
    EXPECT_FALSE(list.UpdateList(nullptr));
    EXPECT_TRUE(list.HasFront());
    list.RemoveAll();
    EXPECT_EQ(g_graphsAlive, 0);
    // Leaves two graphs attached at the end of the block, so the count of 0 after it shows that
    // the destructor frees them.
    list.Attach();
  }
  EXPECT_EQ(g_graphsAlive, 0);
}
