// Error quadrics: the plane form, element access, arithmetic, evaluation
// and the two products.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "decimation_test_support.h"
#include "tessarincore/decimation/quadric_placement.h"

using dectest::PlaneQuadric;

TEST(SymMatrix, PlaneFormAndError) {
  const CSymMatrix q = PlaneQuadric(0, 0, 1, -2);
  for (int k = 0; k < CSymMatrix::kValues; ++k) {
    // The quadric is the product of the plane (0, 0, 1, -2) with itself: 1 * 1 = 1, 1 * -2 = -2
    // and -2 * -2 = 4.
    const double expected = k == CSymMatrix::Q22 ? 1.0 : k == CSymMatrix::Q23 ? -2.0 : k == CSymMatrix::Q33 ? 4.0 : 0.0;
    EXPECT_EQ(q.q[k], expected) << k;
  }
  // The plane is z = 2 and the point has z = 3, so the squared distance is 1 whatever x and y are.
  EXPECT_EQ(q.Evaluate(5, 7, 3), 1.0);
  EXPECT_EQ(CQuadricPlacement::ComputePointCost(q, C3DTPoint<float>(5, 7, 3)), 1.0);
  // A general plane: the error is the squared distance.
  const double n = std::sqrt(14.0);
  const CSymMatrix g = PlaneQuadric(1 / n, 2 / n, 3 / n, -4 / n);
  const double dist = (1 * 2.0 + 2 * -1.0 + 3 * 0.5 - 4) / n;
  EXPECT_NEAR(g.Evaluate(2, -1, 0.5), dist * dist, 1e-15);
}

TEST(SymMatrix, ElementAccessIsSymmetric) {
  CSymMatrix q;
  for (int k = 0; k < CSymMatrix::kValues; ++k) q.q[k] = k + 1;
  // The ten values are the upper triangle row by row, so q(1, 2) and q(2, 1) both read the sixth
  // value.
  const int expected[4][4] = {{1, 2, 3, 4}, {2, 5, 6, 7}, {3, 6, 8, 9}, {4, 7, 9, 10}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(q(i, j), expected[i][j]) << i << "," << j;
  // An index outside 0 to 3 reads as 0 and does not touch a neighbouring value.
  EXPECT_EQ(q(-1, 0), 0.0);
  EXPECT_EQ(q(0, 4), 0.0);
  EXPECT_EQ(q(4, 4), 0.0);
}

TEST(SymMatrix, Arithmetic) {
  CSymMatrix a(true), b;
  for (int k = 0; k < CSymMatrix::kValues; ++k) EXPECT_EQ(a.q[k], 0.0);
  // Halves of small integers are exact in a double, so the sums can be compared without a
  // tolerance.
  for (int k = 0; k < CSymMatrix::kValues; ++k) b.q[k] = 0.5 * k;
  a += b;
  a += b;
  for (int k = 0; k < CSymMatrix::kValues; ++k) EXPECT_EQ(a.q[k], double(k));
  a -= b;
  EXPECT_TRUE(a == b);
  a *= 2.0;
  for (int k = 0; k < CSymMatrix::kValues; ++k) EXPECT_EQ(a.q[k], double(k));
  a.Init();
  EXPECT_TRUE(a == CSymMatrix(true));
  a.q[3] = std::numeric_limits<double>::quiet_NaN();
  // Equality compares the values as numbers, and a NaN never equals itself.
  EXPECT_FALSE(a == a);
}

TEST(SymMatrix, ScalingByOneKeepsTheBits) {
  CSymMatrix q(true);
  // A signalling NaN and a negative zero would change under a real
  // multiplication by 1 (the NaN is quieted).
  const uint64_t signalling = 0x7FF0000000000001ull;
  std::memcpy(&q.q[0], &signalling, 8);
  q.q[1] = -0.0;
  q.q[2] = 1e-310;
  unsigned char before[sizeof q.q];
  std::memcpy(before, q.q, sizeof before);
  q *= 1.0;
  // The bytes are compared because == would reject the NaN and would not notice a lost sign on the
  // zero.
  EXPECT_EQ(std::memcmp(before, q.q, sizeof before), 0);
}

TEST(SymMatrix, Products) {
  CSymMatrix q;
  for (int k = 0; k < CSymMatrix::kValues; ++k) q.q[k] = k + 1;
  C3DTVector<double> out;
  q.Mult(out, C3DTVector<double>(1, 2, 3));
  // Only the upper 3x3 part is used, giving 14, 30 and 39; the last column does not enter.
  EXPECT_EQ(out.x, 1 * 1 + 2 * 2 + 3 * 3);
  EXPECT_EQ(out.y, 2 * 1 + 5 * 2 + 6 * 3);
  EXPECT_EQ(out.z, 3 * 1 + 6 * 2 + 8 * 3);

  // w = 4 + 14 + 27 + 10 = 55 > 1e-15: the input is divided by w first.
  C3DTVector<float> o;
  q.OldMult(o, C3DTVector<float>(1, 2, 3));
  const float x = 1.0f / 55, y = 2.0f / 55, z = 3.0f / 55;
  EXPECT_FLOAT_EQ(o.x, float(1 * x + 2 * y + 3 * z + 4));
  EXPECT_FLOAT_EQ(o.y, float(2 * x + 5 * y + 6 * z + 7));
  EXPECT_FLOAT_EQ(o.z, float(3 * x + 6 * y + 8 * z + 9));
  // w <= 1e-15: the input is used as it is.
  CSymMatrix p = PlaneQuadric(0, 0, 1, 0);
  // For q at the origin w is 10, and zero divided by it stays zero, so only the last column's 4
  // remains.
  q.OldMult(o, C3DTVector<float>(0, 0, 0));
  EXPECT_EQ(o.x, 4.0f);
  // The plane passes through the origin, so its last row is zero and w is 0; dividing by it would
  // give no finite result.
  p.OldMult(o, C3DTVector<float>(1, 1, 2));
  EXPECT_EQ(o.z, 2.0f);
}
