// Initial quadrics from faces, the free optimum, the cheapest point on an
// edge and the position of a cost record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "decimation_test_support.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/geom_info.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/quadric_placement.h"

using dectest::MakeFaces;
using dectest::MakePoints;
using dectest::PlaneQuadric;
using dectest::PointQuadric;

namespace {

using P = C3DTPoint<float>;

// The unit tetrahedron, faces turned outwards.
struct Tetrahedron {
  dectest::ExtPointsPtr points = MakePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  dectest::FacesPtr faces = MakeFaces({{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
};

}  // namespace

TEST(QuadricPlacement, TetrahedronVerticesAreTheirOwnOptimum) {
  Tetrahedron t;
  EXPECT_FALSE(ComputePointsQuadric(*t.points, *t.faces));
  CQuadricPlacement placement;
  for (int i = 0; i < 4; ++i) {
    const C3DExtPoint& v = *(*t.points)[i];
    P optimum(-7, -7, -7);
    optimum.flags = 0x55;
    ASSERT_TRUE(placement.InverseExist(v.quadric, optimum)) << i;
    EXPECT_NEAR(optimum.x, v.x, 1e-6) << i;
    EXPECT_NEAR(optimum.y, v.y, 1e-6) << i;
    EXPECT_NEAR(optimum.z, v.z, 1e-6) << i;
    EXPECT_EQ(optimum.flags, 0x55u);
    EXPECT_LT(CQuadricPlacement::ComputePointCost(v.quadric, optimum), 1e-12) << i;
    // Three planes meet at every vertex: each contributes 0 there.
    EXPECT_LT(CQuadricPlacement::ComputePointCost(v.quadric, v), 1e-12);
  }
  // The slanted face adds its unit plane x + y + z = 1 to corners 1, 2, 3.
  const double s = 1 / std::sqrt(3.0);
  EXPECT_NEAR(CQuadricPlacement::ComputePointCost((*t.points)[1]->quadric, P(0, 0, 0)), s * s, 1e-12);
  EXPECT_NEAR(CQuadricPlacement::ComputePointCost((*t.points)[0]->quadric, P(1, 1, 1)), 3.0, 1e-12);
}

TEST(QuadricPlacement, FlatFanAndParallelPlanesHaveNoOptimum) {
  // Four coplanar triangles around point 4.
  auto points = MakePoints({{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
  auto faces = MakeFaces({{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
  ComputePointsQuadric(*points, *faces);
  CQuadricPlacement placement;
  P out(9, 9, 9);
  EXPECT_FALSE(placement.InverseExist((*points)[4]->quadric, out));
  EXPECT_EQ(out, P(9, 9, 9));
  // Each triangle's plane (z = 0) is added once per face: four times.
  EXPECT_DOUBLE_EQ((*points)[4]->quadric.q[CSymMatrix::Q22], 4.0);

  // Two parallel planes z = 0 and z = 1: no unique optimum, but the error
  // rises along an edge across them, whose best point is at z = 0.5.
  CSymMatrix q = PlaneQuadric(0, 0, 1, 0);
  q += PlaneQuadric(0, 0, 1, -1);
  EXPECT_FALSE(placement.InverseExist(q, out));
  C3DExtPoint first(0, 0, 2), second(0, 0, 0);
  CInitialCost record;
  ASSERT_TRUE(placement.FindBestPosOnLine(q, first, second, &record));
  EXPECT_EQ(record.flags, kCostFlagsEdge);
  EXPECT_DOUBLE_EQ(record.GetT(), 0.25);
}

TEST(QuadricPlacement, NearlySingularBlockIsRefused) {
  // det A = 1e-13 against products of magnitude 2: below 1e-12 relative.
  CSymMatrix q(true);
  q.q[CSymMatrix::Q00] = 1, q.q[CSymMatrix::Q01] = 1, q.q[CSymMatrix::Q11] = 1 + 1e-13;
  q.q[CSymMatrix::Q22] = 1;
  CQuadricPlacement placement;
  P out(3, 3, 3);
  EXPECT_FALSE(placement.InverseExist(q, out));
  EXPECT_EQ(out, P(3, 3, 3));
  // With the plane y = 1 added the block is well conditioned: the optimum
  // is A⁻¹ (0, 1, 0) = (-1, 1, 0).
  q += PlaneQuadric(0, 1, 0, -1);
  ASSERT_TRUE(placement.InverseExist(q, out));
  EXPECT_NEAR(out.x, -1.0, 1e-6);
  EXPECT_NEAR(out.y, 1.0, 1e-6);
  EXPECT_NEAR(out.z, 0.0, 1e-6);
  const double* inv = placement.GetInverseBlock();
  EXPECT_NEAR(inv[0], 2.0, 1e-9);
  EXPECT_NEAR(inv[1], -1.0, 1e-9);
  EXPECT_NEAR(inv[3], 1.0, 1e-9);
  EXPECT_NEAR(inv[5], 1.0, 1e-9);
}

TEST(QuadricPlacement, BestPositionOnTheEdge) {
  // Error |p - c|² along second (0,0,0) + t (first (1,0,0) - second).
  struct Case {
    double cx, cy;
    uint8_t flags;
    double t;
  };
  const Case cases[] = {
      {-1.0, 0.0, kCostFlagsSecond, 0.0},  // minimum before the second point
      {2.0, 0.0, kCostFlagsFirst, 1.0},    // past the first point
      {0.25, 3.0, kCostFlagsEdge, 0.25},   // inside
      {0.0, 1.0, kCostFlagsSecond, 0.0},   // exactly at the second point
      {1.0, 1.0, kCostFlagsFirst, 1.0},    // exactly at the first point
  };
  CQuadricPlacement placement;
  const C3DExtPoint first(1, 0, 0), second(0, 0, 0);
  for (const Case& c : cases) {
    CInitialCost record;
    record.cost = 42.0f;
    ASSERT_TRUE(placement.FindBestPosOnLine(PointQuadric(c.cx, c.cy, 0), first, second, &record)) << c.cx;
    EXPECT_EQ(record.flags, c.flags) << c.cx;
    EXPECT_DOUBLE_EQ(record.GetT(), c.t) << c.cx;
    EXPECT_EQ(record.cost, 42.0f);
  }
  // The error does not rise along the edge: plane y = 0 with an edge in it,
  // or both ends at one place.
  CInitialCost record;
  record.flags = 77;
  EXPECT_FALSE(placement.FindBestPosOnLine(PlaneQuadric(0, 1, 0, 0), first, second, &record));
  EXPECT_FALSE(placement.FindBestPosOnLine(PointQuadric(0, 0, 0), second, second, &record));
  CSymMatrix nan = PointQuadric(0, 0, 0);
  nan.q[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(placement.FindBestPosOnLine(nan, first, second, &record));
  EXPECT_EQ(record.flags, 77);
}

TEST(QuadricPlacement, DegenerateFacesAreMarkedRemoved) {
  // Face 1 has collinear first corners; face 2 names a point that does not
  // exist; face 3 has two corners only and is skipped.
  auto points = MakePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}});
  auto faces = MakeFaces({{0, 1, 2}, {0, 1, 3}, {0, 1, 9}, {0, 2}});
  EXPECT_TRUE(ComputePointsQuadric(*points, *faces));
  EXPECT_FALSE(faces->IsFaceFlagSet(0, FACE_INVALID));
  EXPECT_TRUE(faces->IsFaceFlagSet(1, FACE_INVALID));
  EXPECT_TRUE(faces->IsFaceFlagSet(2, FACE_INVALID));
  // Only face 0 contributes: point 3 has no plane at all.
  EXPECT_TRUE((*points)[3]->quadric == CSymMatrix(true));
  EXPECT_DOUBLE_EQ((*points)[0]->quadric.q[CSymMatrix::Q22], 1.0);
}

TEST(QuadricPlacement, PolygonAddsThePlaneOfItsFirstCornersToAll) {
  // A non-planar quad: the plane of corners 0, 1, 2 is z = 0, and corner 3
  // (off the plane) receives it too.
  auto points = MakePoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 5}});
  auto faces = MakeFaces({{0, 1, 2, 3}});
  EXPECT_FALSE(ComputePointsQuadric(*points, *faces));
  const CSymMatrix expected = PlaneQuadric(0, 0, 1, 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE((*points)[i]->quadric == expected) << i;
  EXPECT_DOUBLE_EQ(CQuadricPlacement::ComputePointCost((*points)[3]->quadric, *(*points)[3]), 25.0);
  // A second pass starts from zero.
  EXPECT_FALSE(ComputePointsQuadric(*points, *faces));
  EXPECT_TRUE((*points)[0]->quadric == expected);
}

TEST(ContractionCost, PositionByPlacementKind) {
  auto points = MakePoints({{1, 2, 3}, {5, 6, 7}});
  CInitialCost record;
  record.first = 0, record.second = 1;
  P out(-1, -1, -1);
  record.flags = kCostFlagsOptimal;
  record.SetOptimalPosition(P(9, 8, 7));
  record.GetPosition(out, *points);
  EXPECT_EQ(out, P(9, 8, 7));
  record.flags = kCostFlagsEdge;
  record.SetT(0.25);
  record.GetPosition(out, *points);
  EXPECT_EQ(out, P(4, 5, 6));
  record.flags = kCostFlagsFirst;
  record.GetPosition(out, *points);
  EXPECT_EQ(out, P(1, 2, 3));
  for (uint8_t f : {kCostFlagsSecond, uint8_t(0), uint8_t(0x1C)}) {
    record.flags = f;
    out = P(0, 0, 0);
    record.GetPosition(out, *points);
    EXPECT_EQ(out, P(5, 6, 7)) << int(f);
  }
  // An end that is not a point leaves the output alone.
  record.second = 2;
  out = P(-1, -1, -1);
  record.GetPosition(out, *points);
  EXPECT_EQ(out, P(-1, -1, -1));

  record.flags = kCostFlagsEdge;
  EXPECT_EQ(record.GetPriority(), 1u);
  EXPECT_EQ(record.GetPlacementKind(), unsigned(CONTRACTION_PLACE_EDGE));
  record.SetGeneration(13);
  record.SetPriority(CONTRACTION_PRIORITY_REJECTED);
  EXPECT_EQ(record.GetGeneration(), 5u);
  EXPECT_EQ(record.flags, 0xA0 | 0x8 | 0x3);
}

namespace {

// A bumpy grid of 200 × 200 points (enough for the team), with faces that
// add a plane twice to one point (a quad that repeats its first corner),
// faces too flat to add any, and a tiny triangle of its own whose part's
// scale still accepts its short normal.
struct QuadricGrid {
  dectest::ExtPointsPtr points;
  dectest::FacesPtr faces;
  std::unique_ptr<CGeomInfo> info;

  QuadricGrid() {
    constexpr int n = 200;
    std::vector<dectest::XYZ> xyz;
    dectest::Corners corners;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) xyz.push_back({float(i), float(j), float(std::sin(i * 0.37) * std::cos(j * 0.21))});
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i) {
        const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
        if ((i + j) % 97 == 0) {
          corners.push_back({a, b, d, a});
        } else if ((i + 3 * j) % 89 == 0) {
          corners.push_back({a, b, b});
        } else {
          corners.push_back({a, b, d});
        }
        corners.push_back({a, d, c});
      }
    const int t = int(xyz.size());
    xyz.push_back({-0.001f, -0.001f, 0});
    xyz.push_back({-0.001f + 1e-8f, -0.001f, 0});
    xyz.push_back({-0.001f, -0.001f + 1e-8f, 0});
    corners.push_back({t, t + 1, t + 2});
    points = MakePoints(xyz);
    faces = MakeFaces(corners);
    info = std::make_unique<CGeomInfo>(faces.get(), points.get());
    faces->InitPointToFaceGraph(info.get());
  }
  ~QuadricGrid() { faces->DeletePointToFaceGraph(); }
};

}  // namespace

TEST(QuadricPlacement, PointByPointOnTheTeamGivesTheQuadricsAndMarksOfTheFacePass) {
  QuadricGrid byFace, byPoint;
  // Sums left from an earlier preparation are cleared either way.
  for (QuadricGrid* grid : {&byFace, &byPoint})
    for (int i = 0; i < grid->points->GetSize(); ++i)
      for (double& v : (*grid->points)[i]->quadric.q) v = 0.5 + i;
  const unsigned int saved = unsigned(OMPGetMaxThreadCount());
  OMPSetMaxThreadCount(1);
  const bool flatByFace = ComputePointsQuadric(*byFace.points, *byFace.faces);
  OMPSetMaxThreadCount(8);
  const bool flatByPoint = ComputePointsQuadric(*byPoint.points, *byPoint.faces, byPoint.faces->GetPointGraph());
  OMPSetMaxThreadCount(saved);
  EXPECT_TRUE(flatByFace);
  EXPECT_EQ(flatByPoint, flatByFace);
  const int last = byFace.points->GetSize() - 1;
  // The tiny triangle adds its plane z = 0.
  EXPECT_EQ((*byFace.points)[last]->quadric.q[CSymMatrix::Q22], 1.0);
  for (int i = 0; i <= last; ++i)
    ASSERT_EQ(std::memcmp((*byFace.points)[i]->quadric.q, (*byPoint.points)[i]->quadric.q, sizeof(CSymMatrix::q)), 0)
        << i;
  for (unsigned int f = 0; f < byFace.faces->GetSize(); ++f)
    ASSERT_EQ(byFace.faces->GetFaceFlags(f), byPoint.faces->GetFaceFlags(f)) << f;
}
