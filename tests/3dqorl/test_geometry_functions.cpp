// Free geometry functions: axis codes, triangle measures, the box test, the
// wave function and the ray-triangle intersection.
#include <gtest/gtest.h>

#include <cmath>

#include "3dqorl/geometry/geometry_functions.h"

using P = C3DTPoint<float>;
using V = C3DTVector<float>;

// The low three bits pick an axis pair (1 gives 0 and 1, 2 gives 0 and 2, 4 gives 1 and 2), and
// 0x10, 0x20 and 0x40 pick mirror axis 0, 1 or 2. Two bits from one group, as in 3 or 0x30, are
// refused.
TEST(GeometryFunctions, GetXYZSwap) {
  struct Case {
    unsigned int code;
    bool result;
    int first, second, mirror;
  } cases[] = {
      {1, true, 0, 1, -1},     {2, true, 0, 2, -1},      {4, true, 1, 2, -1},   {3, false, -1, -1, -1},
      {8, true, -1, -1, -1},   {0x10, true, -1, -1, 0},  {0x14, true, 1, 2, 0}, {0x21, true, 0, 1, 1},
      {0x30, false, -1, -1, -1}, {0x42, true, 0, 2, 2},  {0x107, false, -1, -1, -1},
  };
  for (const Case& c : cases) {
    // Starting at 9 shows that a refused code still overwrites all three outputs with -1.
    int a = 9, b = 9, m = 9;
    EXPECT_EQ(GetXYZSwap(c.code, a, b, m), c.result) << c.code;
    EXPECT_EQ(a, c.first) << c.code;
    EXPECT_EQ(b, c.second) << c.code;
    EXPECT_EQ(m, c.mirror) << c.code;
  }
  int a = 9, b = 9, m = 9;
  EXPECT_FALSE(GetXYZSwap(0, a, b, m));
  EXPECT_EQ(a, 9);  // code 0 leaves the outputs
}

TEST(GeometryFunctions, CompacityFactors) {
  EXPECT_NEAR(GetCompacityFactor(P(0, 0, 0), P(1, 0, 0), P(0.5f, std::sqrt(3.0f) / 2, 0)), 1.0, 1e-6);
  EXPECT_EQ(GetCompacityFactor(P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)), 0.0);
  // Three coincident points must give exactly 0, not the NaN of a zero division.
  EXPECT_EQ(GetCompacityFactor(P(1, 1, 1), P(1, 1, 1), P(1, 1, 1)), 0.0);
  EXPECT_NEAR(GetCompacityFactor2(P(0, 0, 0), P(2, 0, 0), P(0, 2, 0)), 2.0, 1e-12);
  // Collinear points give infinity here, where the first factor gives 0.
  EXPECT_TRUE(std::isinf(GetCompacityFactor2(P(0, 0, 0), P(1, 0, 0), P(2, 0, 0))));
}

TEST(GeometryFunctions, IsInBoxIncludesBounds) {
  const P lo(0, 0, 0), hi(1, 1, 1);
  EXPECT_TRUE(IsInBox(P(1, 0.5f, 0), lo, hi));
  EXPECT_FALSE(IsInBox(P(1.0001f, 0.5f, 0), lo, hi));
  // The bounds are inclusive but have no tolerance: even -1e-7 is outside.
  EXPECT_FALSE(IsInBox(P(0.5f, 0.5f, -1e-7f), lo, hi));
}

TEST(GeometryFunctions, NoisyWave) {
  P p(1, 2, 3);
  p.flags = 7;
  const P same = NoisyWaveFunc(p, P(0, 0, 0), V(0, 0, 0), 1, 1, 0);
  // Equality holds although the flags went from 7 to 0, so point comparison ignores flags.
  EXPECT_EQ(same, p);
  EXPECT_EQ(same.flags, 0u);
  // Along x only: sin(((1 - 0.5) * 0.5 / 2 + 0.125) * 2 pi) * 2 * 3 = 6 sin(pi/2).
  const P w = NoisyWaveFunc(p, P(0.5f, 0, 0), V(2, 0, 0), 3, 0.5, 0.125);
  // The wave replaces x, giving 6 and not 1 + 6; axes with zero amplitude keep their coordinate.
  EXPECT_NEAR(w.x, 6.0f, 1e-5);
  EXPECT_EQ(w.y, 2.0f);
  EXPECT_EQ(w.z, 3.0f);
}

TEST(GeometryFunctions, RayTriangle) {
  const P v0(0, 0, 0);
  const V e1(1, 0, 0), e2(0, 1, 0);
  const P origin(0.2f, 0.2f, 1);
  C3DRayHit hit;
  EXPECT_TRUE(origin.RayIntersectTriangle(V(0, 0, -1), v0, e1, e2, hit, false));
  EXPECT_NEAR(hit.t, 1.0, 1e-7);
  EXPECT_NEAR(hit.u, 0.2, 1e-7);
  EXPECT_NEAR(hit.v, 0.2, 1e-7);
  for (bool behind : {false, true}) {
    EXPECT_EQ(origin.RayIntersectTriangle(V(0, 0, 1), v0, e1, e2, hit, behind), behind);
    // The last argument decides only the return value: t is written as -1 even when the hit behind
    // the origin is refused.
    EXPECT_NEAR(hit.t, -1.0, 1e-7);
  }
  EXPECT_FALSE(origin.RayIntersectTriangle(V(1, 0, 0), v0, e1, e2, hit, true));  // parallel
  // Here u + v = 1.6, beyond the edge where the sum is 1.
  EXPECT_FALSE(P(0.8f, 0.8f, 1).RayIntersectTriangle(V(0, 0, -1), v0, e1, e2, hit, true));  // outside
  P at;
  at.flags = 3;
  EXPECT_TRUE(origin.RayIntersectTrianglePoint(V(0, 0, -1), v0, e1, e2, &at));
  EXPECT_NEAR(at.x, 0.2f, 1e-7);
  EXPECT_NEAR(at.z, 0.0f, 1e-7);
  EXPECT_EQ(at.flags, 0u);
  EXPECT_FALSE(origin.RayIntersectTrianglePoint(V(0, 0, 1), v0, e1, e2, &at));
  // The output point is optional, and the direction need not be unit length.
  EXPECT_TRUE(origin.RayIntersectTrianglePoint(V(0, 0, -2), v0, e1, e2, nullptr));
}
