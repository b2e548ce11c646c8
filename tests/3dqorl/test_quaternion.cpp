// Quaternions: construction, products, axis and angle, heading/pitch/bank,
// conversion from matrices and Slerp.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/quaternion.h"

using M4 = C4x4TMatrix<float>;

namespace {

// The Hamilton product written out.
CQuaternion Hamilton(const CQuaternion& a, const CQuaternion& b) {
  // Arguments go in the order x, y, z, w, with the scalar part last. The order of the factors
  // matters: x-unit times y-unit gives z = 1, the reverse gives z = -1.
  return CQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                     a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// q and -q turn alike, so the largest component difference is taken for both signs and the smaller
// of the two decides.
bool SameRotation(const CQuaternion& a, const CQuaternion& b, double tol) {
  double plus = 0, minus = 0;
  for (int i = 0; i < 4; ++i) {
    plus = std::max(plus, std::fabs(double(a[i]) - b[i]));
    minus = std::max(minus, std::fabs(double(a[i]) + b[i]));
  }
  return std::min(plus, minus) < tol;
}

}  // namespace

TEST(Quaternion, IdentityHasNoAxis) {
  const CQuaternion q;
  EXPECT_TRUE(IsIdentityMatrix(M4(q), 0.0));
  // Filled with other values first, to show that GetAxisAngle writes the default axis, cleared
  // flags and a zero angle even when it returns false.
  C3DTVector<float> axis(5, 5, 5);
  axis.flags = 3;
  double angle = 9;
  EXPECT_FALSE(q.GetAxisAngle(axis, angle));
  EXPECT_EQ(axis, C3DTVector<float>(1, 0, 0));
  EXPECT_EQ(axis.flags, 0u);
  EXPECT_EQ(angle, 0.0);
  // IsValid refuses the identity as well as the all-zero value, so it is no test for unit length.
  EXPECT_FALSE(q.IsValid());
  EXPECT_FALSE(CQuaternion(0, 0, 0, 0).IsValid());
}

TEST(Quaternion, AxisAngle) {
  // The axis has length 2 and is normalized first: z is sin(π/2) = 1, not 2.
  const CQuaternion q(C3DTVector<float>(0, 0, 2), M_PI);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.z, 1.0f);
  EXPECT_EQ(q.w, float(std::cos(M_PI / 2)));
  // A null axis leaves x at zero but w is still cos(0.5), about 0.878, so the result is not of
  // unit length.
  const CQuaternion n(C3DTVector<float>(0, 0, 0), 1.0);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.w, float(std::cos(0.5)));
  C3DTVector<float> axis;
  double angle;
  const CQuaternion r(C3DTVector<float>(1, 1, 0), 0.6);
  EXPECT_TRUE(r.GetAxisAngle(axis, angle));
  EXPECT_NEAR(angle, 0.6, 1e-6);
  EXPECT_NEAR(axis.x, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(axis.y, std::sqrt(0.5), 1e-6);
  EXPECT_TRUE(r.IsValid());
}

TEST(Quaternion, EqualityTolerance) {
  const CQuaternion a(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_NE(a, CQuaternion(0.6f, 0.2f, 0.3f, 0.4f));
  // Equality allows a small difference per component, here about 9e-7. The EXPECT_EQ checks on
  // whole quaternions in these tests are therefore not bitwise.
  EXPECT_EQ(a, CQuaternion(0.1f + 1e-6f * 0.9f, 0.2f - 9e-7f, 0.3f + 9e-7f, 0.4f - 9e-7f));
}

TEST(Quaternion, ProductIsHamiltonProduct) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 100; ++i) {
    // The factors are not normalized, so a product that rescaled its result would show.
    const CQuaternion a(u(rng), u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng), u(rng));
    const CQuaternion p = a * b, h = Hamilton(a, b);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p[k], h[k], 1e-5);
  }
  CQuaternion r(0, 0, 0, 1);
  const CQuaternion a(C3DTVector<float>(1, 0, 0), 0.5);
  r.Rotate(a);
  EXPECT_EQ(r, a);
  r *= a;
  EXPECT_EQ(r, a * a);
}

TEST(Quaternion, HeadingPitchBank) {
  double h, p, b;
  CQuaternion(0.3, 0.2, 0.1).GetHPBAngles(h, p, b);
  EXPECT_NEAR(h, 0.3, 1e-6);
  EXPECT_NEAR(p, 0.2, 1e-6);
  EXPECT_NEAR(b, 0.1, 1e-6);
  // At a pitch of π/2 heading and bank turn about the same axis and cannot be told apart; the bank
  // is reported as 0 and the heading takes the whole turn.
  CQuaternion(0.4, M_PI / 2, 0.0).GetHPBAngles(h, p, b);
  EXPECT_NEAR(p, M_PI / 2, 1e-6);
  EXPECT_EQ(b, 0.0);
  EXPECT_NEAR(h, 0.4, 1e-5);
}

TEST(Quaternion, FromMatrixIgnoresScaleAndTranslation) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 200; ++i) {
    CQuaternion q(u(rng), u(rng), u(rng), u(rng));
    q.Normalize();
    M4 m(q);
    CQuaternion back;
    back = m;
    EXPECT_TRUE(SameRotation(back, q, 1e-5)) << i;
    M4 st = m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) st.m[r][c] *= 2.0f;
    // Translation sits in the last column, outside the 3 x 3 part scaled above.
    st.m[0][3] = 7, st.m[2][3] = -3;
    CQuaternion scaled;
    scaled = st;
    EXPECT_TRUE(SameRotation(scaled, back, 1e-5)) << i;
  }
}

TEST(Quaternion, Slerp) {
  const CQuaternion a(C3DTVector<float>(0, 0, 1), 0.0), b(C3DTVector<float>(0, 0, 1), 1.0);
  EXPECT_EQ(CQuaternion::Slerp(a, b, 0.0f), a);
  EXPECT_EQ(CQuaternion::Slerp(a, b, 1.0f), b);
  EXPECT_EQ(CQuaternion::Slerp(a, b, 0.5f), CQuaternion(C3DTVector<float>(0, 0, 1), 0.5));
  // q and -q are the same rotation: the shorter arc blends q with itself.
  const CQuaternion q(C3DTVector<float>(1, 2, 3), 0.9);
  // Without flipping one end, the halfway blend of q and -q would cancel to zero.
  EXPECT_EQ(CQuaternion::Slerp(q, q * -1.0, 0.5f), q);
}

TEST(Quaternion, MagnitudeAndNormalize) {
  CQuaternion q(0, 3, 0, 4);
  EXPECT_EQ(q.MagnitudeSquared(), 25.0);
  EXPECT_EQ(q.Magnitude(), 5.0);
  q.Normalize();
  EXPECT_EQ(q, CQuaternion(0, 0.6f, 0, 0.8f));
  CQuaternion v;
  // A vector becomes a quaternion with w = 0, replacing the 1 of the identity.
  v = C3DTVector<float>(1, 2, 3);
  EXPECT_EQ(v.w, 0.0f);
  const float raw[4] = {1, 2, 3, 4};
  EXPECT_EQ(CQuaternion(raw)[3], 4.0f);
}
