// Point-to-face distance rules: plane, segment, triangle, quadrangle.
#include <gtest/gtest.h>

#include <cmath>

#include "3dqorl/geometry/face_distance.h"
#include "test_face_mesh_support.h"

namespace {

C3DTPoint<float> P(float x, float y, float z) { return C3DTPoint<float>(x, y, z); }

}  // namespace

TEST(FaceDistanceRules, TriangleTable) {
  const C3DTPoint<float> a = P(0, 0, 0), b = P(2, 0, 0), c = P(0, 2, 0);
  struct Case {
    const char* name;
    C3DTPoint<float> p;
    double expected;
  };
  const Case cases[] = {
      {"above the middle", P(0.5f, 0.5f, 3), 3.0},
      {"below the middle", P(0.5f, 0.5f, -1.5f), 1.5},
      {"beyond a corner", P(-3, -4, 0), 5.0},
      {"beyond the far corner, raised", P(2 + 3, 0, 4), 5.0},
      {"on an edge in the plane", P(1, 0, 0), 0.0},
      {"on the hypotenuse in the plane", P(1, 1, 0), 0.0},
      {"outside the hypotenuse", P(2, 2, 0), std::sqrt(2.0)},
      {"above an edge", P(1, 0, 2), 2.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_NEAR(GetPointTriangleDistance(k.p, a, b, c), k.expected, 1e-6);
    // The turning sense of the corners does not matter.
    EXPECT_NEAR(GetPointTriangleDistance(k.p, a, c, b), k.expected, 1e-6);
  }
}

TEST(FaceDistanceRules, QuadrangleUsesItsPlaneInsideAndEdgesOutside) {
  const C3DTPoint<float> q0 = P(0, 0, 0), q1 = P(1, 0, 0), q2 = P(1, 1, 0), q3 = P(0, 1, 0);
  EXPECT_NEAR(GetPointQuadrangleDistance(P(0.5f, 0.5f, 2), q0, q1, q2, q3), 2.0, 1e-6);
  EXPECT_NEAR(GetPointQuadrangleDistance(P(0.5f, 3, 0), q0, q1, q2, q3), 2.0, 1e-6);
  EXPECT_NEAR(GetPointQuadrangleDistance(P(4, 5, 0), q0, q1, q2, q3), 5.0, 1e-6);
  EXPECT_NEAR(GetPointQuadrangleDistance(P(0.5f, 1, 0), q0, q1, q2, q3), 0.0, 1e-6);
}

TEST(FaceDistanceRules, DegenerateEdgesNeverWin) {
  // Two corners coincide: the zero-length edge's distance is not a number
  // and the others decide.
  const C3DTPoint<float> a = P(0, 0, 0), b = P(0, 0, 0), c = P(2, 0, 0);
  const double d = GetPointTriangleDistance(P(1, 3, 0), a, b, c);
  EXPECT_NEAR(d, 3.0, 1e-6);
  const double pa[3] = {1, 1, 1}, s[3] = {0, 0, 0};
  EXPECT_TRUE(std::isnan(GetPointSegmentDistance(pa, s, s)));
}

TEST(FaceDistanceRules, SegmentClampsToItsEnds) {
  const C3DTPoint<double> a(0, 0, 0), b(2, 0, 0);
  EXPECT_DOUBLE_EQ(GetPointSegmentDistance(C3DTPoint<double>(1, 2, 0), a, b), 2.0);
  EXPECT_DOUBLE_EQ(GetPointSegmentDistance(C3DTPoint<double>(-3, 4, 0), a, b), 5.0);
  EXPECT_DOUBLE_EQ(GetPointSegmentDistance(C3DTPoint<double>(5, 0, 4), a, b), 5.0);
}

TEST(FaceDistanceRules, ThreePointPlane) {
  C3DThreePointPlane plane;
  ASSERT_TRUE(GetThreePointPlane(P(0, 0, 2), P(1, 0, 2), P(0, 1, 2), plane, true));
  EXPECT_FLOAT_EQ(plane.normal.z, 1.0f);
  EXPECT_FLOAT_EQ(plane.offset, -2.0f);
  // Without normalising the cross product stays as it is.
  ASSERT_TRUE(GetThreePointPlane(P(0, 0, 0), P(3, 0, 0), P(0, 2, 0), plane, false));
  EXPECT_FLOAT_EQ(plane.normal.z, 6.0f);
  // Collinear corners: the plane (1, 0, 0), 1, reported as degenerate.
  EXPECT_FALSE(GetThreePointPlane(P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), plane, true));
  EXPECT_FLOAT_EQ(plane.normal.x, 1.0f);
  EXPECT_FLOAT_EQ(plane.offset, 1.0f);
}

// ---- the list's operations

TEST(FaceListDistance, FacesByIndex) {
  // A triangle, a quadrangle, a pentagon and an empty face.
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0, 3, 2, 0},
                   {{0, 1, 2}, {1, 4, 5, 3}, {0, 1, 5, 6, 2}, {}});
  const C3DTPoint<float> above(0.25f, 0.25f, 2);
  EXPECT_NEAR(m.faces->GetDistanceToFace(&m.info, 0, above), 2.0, 1e-6);
  EXPECT_NEAR(m.faces->GetDistanceToFace(&m.info, 1, C3DTPoint<float>(1.5f, 0.5f, -1)), 1.0, 1e-6);
  EXPECT_TRUE(std::isinf(m.faces->GetDistanceToFace(&m.info, 2, above)));
  EXPECT_TRUE(std::isinf(m.faces->GetDistanceToFace(&m.info, 3, above)));
  EXPECT_TRUE(std::isinf(m.faces->GetDistanceToFace(&m.info, 4, above)));

  EXPECT_NEAR(m.faces->GetDistanceToFacePlane(&m.info, 0, above, false), 2.0, 1e-6);
  // Behind the face, opposite to its normal.
  EXPECT_NEAR(m.faces->GetDistanceToFacePlane(&m.info, 0, C3DTPoint<float>(5, 5, -3), false), -3.0, 1e-6);
  EXPECT_NEAR(m.faces->GetDistanceToFacePlane(&m.info, 0, C3DTPoint<float>(5, 5, -3), true), 3.0, 1e-6);
  // Faces are taken as plane: the pentagon has its plane distance.
  EXPECT_NEAR(m.faces->GetDistanceToFacePlane(&m.info, 2, above, true), 2.0, 1e-6);
  EXPECT_TRUE(std::isinf(m.faces->GetDistanceToFacePlane(&m.info, 3, above, true)));
  EXPECT_TRUE(std::isinf(m.faces->GetDistanceToFacePlane(&m.info, 9, above, true)));
}

TEST(FaceListDistance, DegenerateCornersHaveNoPlaneDistance) {
  // Collinear corners: the fallback plane (1, 0, 0), 1 would give x + 1.
  meshtest::Mesh m({0, 0, 0, 1, 1, 1, 2, 2, 2}, {{0, 1, 2}});
  EXPECT_TRUE(std::isinf(m.faces->GetDistanceToFacePlane(&m.info, 0, C3DTPoint<float>(4, 0, 0), true)));
  // The face distance still reaches the segment.
  EXPECT_NEAR(m.faces->GetDistanceToFace(&m.info, 0, C3DTPoint<float>(0, 0, 0)), 0.0, 1e-6);
}
