// Matrices: products, rotations, scale, the affine inverse, axis codes and
// the affine decomposition.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "3dqorl/geometry/matrix.h"
#include "geometry_test_support.h"

using namespace geomtest;
using M4 = C4x4TMatrix<float>;

namespace {

M4 Make(std::initializer_list<float> rowMajor) {
  M4 m;
  int i = 0;
  for (float v : rowMajor) m.m[i / 4][i % 4] = v, ++i;
  return m;
}

M4 Diagonal(float x, float y, float z) {
  M4 m;
  m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
  return m;
}

double MaxDifference(const M4& a, const M4& b) {
  double d = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d = std::max(d, std::fabs(double(a.m[r][c]) - b.m[r][c]));
  return d;
}

// A matrix with a distinct value in every entry.
M4 Numbered() {
  return Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1});
}

}  // namespace

TEST(Matrix, DefaultIsIdentityAndProductAppliesRightFirst) {
  M4 id;
  EXPECT_TRUE(IsIdentityMatrix(id, 0.0));
  const M4 t = Translation(1, 0, 0), s = Diagonal(2, 2, 2);
  float x = 1, y = 0, z = 0;
  (t * s).TransformPoint(x, y, z);  // scale, then translate
  EXPECT_EQ(x, 3.0f);
  M4 ts = t;
  ts *= s;
  EXPECT_EQ(ts, t * s);
}

TEST(Matrix, SetRotationAboutZ) {
  M4 r;
  r.SetRotation(M_PI / 2, 0, 0, 1);
  EXPECT_NEAR(r.m[0][1], 1.0f, 1e-7);
  EXPECT_NEAR(r.m[1][0], -1.0f, 1e-7);
  float x = 1, y = 0, z = 0;
  r.TransformPoint(x, y, z);
  EXPECT_NEAR(x, 0.0f, 1e-7);
  EXPECT_NEAR(y, -1.0f, 1e-7);
  // Null angle or axis: the identity.
  r.SetRotation(1e-16, 0, 0, 1);
  EXPECT_TRUE(IsIdentityMatrix(r, 0.0));
  r.SetRotation(1.0, 0, 0, 0);
  EXPECT_TRUE(IsIdentityMatrix(r, 0.0));
}

TEST(Matrix, SetRotationEqualsMatrixOfAxisAngle) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 50; ++i) {
    const C3DTVector<float> axis(u(rng), u(rng), u(rng));
    const double angle = u(rng) * 3.0;
    M4 r;
    r.SetRotation(angle, axis.x, axis.y, axis.z);
    EXPECT_LT(MaxDifference(r, M4(CQuaternion(axis, angle))), 1e-6);
  }
}

TEST(Matrix, ScaleFactorsAndRemoveScale) {
  M4 m = Translation(5, 6, 7) * Diagonal(2, 3, 4);
  C3DTVector<float> s;
  m.GetScaleFactors(s);
  EXPECT_EQ(s, C3DTVector<float>(2, 3, 4));
  m.RemoveScale();
  EXPECT_EQ(m, Translation(5, 6, 7));
  // A null axis column stays as it is instead of becoming not-a-number.
  M4 flat = Diagonal(2, 0, 1);
  flat.RemoveScale();
  EXPECT_EQ(flat, Diagonal(1, 0, 1));
}

TEST(Matrix, InverseOfAffineMatrices) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-2, 2);
  for (int i = 0; i < 100; ++i) {
    M4 m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) m.m[r][c] = u(rng);
    M4 inv;
    if (!m.GetInverse(inv)) continue;
    EXPECT_LT(MaxDifference(m * inv, M4()), 1e-3);
  }
  // Singular: false, output untouched.
  M4 singular = Numbered();
  singular.m[0][1] = singular.m[1][1] = singular.m[2][1] = 0;
  M4 out = Diagonal(7, 7, 7);
  EXPECT_FALSE(singular.GetInverse(out));
  EXPECT_EQ(out, Diagonal(7, 7, 7));
}

TEST(Matrix, MatrixOfZeroQuaternionIsIdentity) {
  EXPECT_TRUE(IsIdentityMatrix(M4(CQuaternion(0, 0, 0, 0)), 0.0));
  // A non-unit quaternion gives the rotation of its normalised form.
  const CQuaternion q(C3DTVector<float>(1, 2, 3), 0.7);
  EXPECT_LT(MaxDifference(M4(q * 3.0), M4(q)), 1e-6);
}

TEST(Matrix, StoredFormIsSixteenFloatsRowByRow) {
  const M4 m = Numbered();
  Bytes want;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) PutF32(want, m.m[r][c]);
  EXPECT_EQ(Store([&](CXArchive& ar) { const_cast<M4&>(m).Serialize(ar); }), want);
  M4 back;
  Load(want, [&](CXArchive& ar) { back.Serialize(ar); });
  EXPECT_EQ(back, m);
}

// ---------------------------------------------------------------------------
// Axis codes

TEST(AxisCodes, SwapMatrixOfIdentity) {
  EXPECT_EQ(SwapMatrix(1, M4()), Make({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(SwapMatrix(0x10, M4()), Diagonal(-1, 1, 1));
  EXPECT_EQ(SwapMatrix(4, M4()), Make({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
  // swap first, then mirror: A = negate X after exchanging X and Z; A^T back.
  const M4 a = SwapMatrix(0x12, M4());
  float x = 1, y = 2, z = 3;
  a.TransformPoint(x, y, z);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 2.0f);
  EXPECT_EQ(z, -1.0f);
}

TEST(AxisCodes, InvalidPartsAndCodeZero) {
  const M4 m = Numbered();
  for (unsigned int code : {0u, 3u, 0x13u, 5u, 6u, 7u, 0x37u}) EXPECT_EQ(SwapMatrix(code, m), m) << code;
  EXPECT_EQ(AdjustMatrix(0, m), m);
  // An invalid swap part is skipped, the mirror still applies.
  EXPECT_EQ(AdjustMatrix(0x13, m), AdjustMatrix(0x10, m));
  // An invalid mirror part is skipped, the swap still applies.
  EXPECT_EQ(AdjustMatrix(0x31, m), AdjustMatrix(1, m));
}

TEST(AxisCodes, AdjustMatrixMirrorNegatesRowAndColumn) {
  const M4 m = Numbered();
  const M4 r = AdjustMatrix(0x10, m);
  M4 want = m;
  for (auto* e : {&want.m[0][1], &want.m[0][2], &want.m[0][3], &want.m[1][0], &want.m[2][0]}) *e = -*e;
  EXPECT_EQ(r, want);
}

TEST(AxisCodes, TranslationUnderSwaps) {
  const M4 t = Translation(1, 2, 3);
  EXPECT_EQ(AdjustMatrix(1, t), Translation(2, 1, 3));
  M4 want = SwapMatrix(1, M4());
  want.m[0][3] = 2, want.m[1][3] = 1, want.m[2][3] = 3;
  EXPECT_EQ(SwapMatrix(1, t), want);
}

// AdjustMatrix describes the same transform for points whose coordinates
// were changed by A: A (m p) = Adjust(m) (A p).
TEST(AxisCodes, AdjustMatrixConjugates) {
  const M4 m = Translation(0.5f, -1, 2) * Make({1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 0, 0, 0, 1});
  for (unsigned int code : {1u, 2u, 4u, 0x10u, 0x20u, 0x40u, 0x21u, 0x42u, 0x14u}) {
    const M4 a = SwapMatrix(code, M4());  // A^T
    M4 at;
    ASSERT_TRUE(a.GetInverse(at));  // A
    const M4 lhs = at * m, rhs = AdjustMatrix(code, m) * at;
    EXPECT_LT(MaxDifference(lhs, rhs), 1e-6) << code;
  }
}

// ---------------------------------------------------------------------------
// Decomposition

TEST(Decomposition, UniformScale) {
  _MatrixDecomposition parts;
  Decompose(Diagonal(2, 2, 2), parts);
  EXPECT_EQ(parts.scale, C3DTVector<float>(2, 2, 2));
  EXPECT_EQ(parts.rotation, CQuaternion());
  EXPECT_EQ(parts.stretchRotation, CQuaternion());
  EXPECT_EQ(parts.sign, 1.0);
  EXPECT_EQ(parts.translation, C3DTVector<float>(0, 0, 0));
}

TEST(Decomposition, MirrorHasNegativeSign) {
  const M4 m = Translation(1, 2, 3) * Diagonal(-1, 2, 3);
  _MatrixDecomposition parts;
  Decompose(m, parts);
  EXPECT_EQ(parts.sign, -1.0);
  EXPECT_EQ(parts.translation, C3DTVector<float>(1, 2, 3));
  EXPECT_LT(MaxDifference(Recompose(parts), m), 1e-5);
}

TEST(Decomposition, PartsOfRotationAndStretch) {
  M4 r;
  r.SetRotation(0.8, 1, 2, 3);
  const M4 m = Translation(-4, 5, 6) * Diagonal(1, 2, 5) * r;
  _MatrixDecomposition parts;
  Decompose(m, parts);
  EXPECT_EQ(parts.sign, 1.0);
  EXPECT_NEAR(parts.rotation.Magnitude(), 1.0, 1e-6);
  EXPECT_NEAR(parts.stretchRotation.Magnitude(), 1.0, 1e-6);
  EXPECT_LT(MaxDifference(M4(parts.rotation), r), 1e-5);
  // The stretch axes are the coordinate axes: their rotation is the identity.
  EXPECT_LT(MaxDifference(M4(parts.stretchRotation), M4()), 1e-5);
  EXPECT_NEAR(parts.scale.y, 2.0f, 1e-5);
  EXPECT_NEAR(parts.scale.z, 5.0f, 1e-5);
}

// Recompose(Decompose(m)) gives m back for affine matrices of every kind:
// rotations, shears, non-uniform scales, mirrors and rank-deficient ones.
TEST(Decomposition, RecomposeGivesBackSeededAffineMatrices) {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<float> u(-3, 3);
  std::uniform_int_distribution<int> kind(0, 4);
  int mirrors = 0, deficient = 0;
  for (int i = 0; i < 1000; ++i) {
    M4 m;
    switch (kind(rng)) {
      case 0: {  // rotation and non-uniform scale
        M4 r;
        r.SetRotation(u(rng), u(rng), u(rng), u(rng));
        m = Diagonal(u(rng), u(rng), u(rng)) * r;
        break;
      }
      case 1: {  // shear
        m.m[0][1] = u(rng), m.m[1][2] = u(rng), m.m[2][0] = u(rng);
        break;
      }
      case 2: {  // a flat matrix: one axis collapsed
        M4 r;
        r.SetRotation(u(rng), u(rng), u(rng), u(rng));
        m = r * Diagonal(u(rng), u(rng), 0) * r;
        ++deficient;
        break;
      }
      default:
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) m.m[r][c] = u(rng);
    }
    m.m[0][3] = u(rng), m.m[1][3] = u(rng), m.m[2][3] = u(rng);
    _MatrixDecomposition parts;
    Decompose(m, parts);
    if (parts.sign < 0) ++mirrors;
    const double scale = std::max(1.0, MaxDifference(m, M4()));
    ASSERT_LT(MaxDifference(Recompose(parts), m), 1e-4 * scale) << "matrix " << i;
  }
  EXPECT_GT(mirrors, 100);
  EXPECT_GT(deficient, 100);
}

TEST(Decomposition, NullAndRankOneMatrices) {
  for (const M4& m : {Diagonal(0, 0, 0), Diagonal(3, 0, 0), Make({1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0, 0, 0, 0, 1})}) {
    _MatrixDecomposition parts;
    Decompose(m, parts);
    EXPECT_LT(MaxDifference(Recompose(parts), m), 1e-4);
  }
}

// A non-finite block ends the iteration: the translation and the sign still
// come out as they are. Extreme but finite scales come out exact, with no
// rotation.
TEST(Decomposition, NonFiniteAndExtremeInput) {
  M4 m = Diagonal(1, 1, 1);
  m.m[0][0] = std::numeric_limits<float>::infinity();
  m.m[0][3] = 2, m.m[1][3] = 3;
  _MatrixDecomposition parts;
  Decompose(m, parts);
  EXPECT_EQ(parts.translation.x, 2.0f);
  EXPECT_EQ(parts.translation.y, 3.0f);
  EXPECT_EQ(parts.translation.z, 0.0f);
  EXPECT_EQ(parts.sign, 1.0);

  m = Diagonal(3e38f, 1e-38f, 1);
  Decompose(m, parts);
  EXPECT_FLOAT_EQ(parts.scale.x, 3e38f);
  EXPECT_FLOAT_EQ(parts.scale.y, 1e-38f);
  EXPECT_FLOAT_EQ(parts.scale.z, 1.0f);
  EXPECT_EQ(parts.sign, 1.0);
  EXPECT_FLOAT_EQ(parts.rotation.w, 1.0f);
  EXPECT_EQ(parts.rotation.x, 0.0f);
}

TEST(Matrix, DoublePrecisionForm) {
  C4x4TMatrix<double> r;
  r.SetRotation(M_PI / 2, 0, 0, 1);
  C4x4TMatrix<double> inv;
  ASSERT_TRUE(r.GetInverse(inv));
  const C4x4TMatrix<double> p = r * inv;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(p.m[i][j], i == j ? 1.0 : 0.0, 1e-15);
  EXPECT_NEAR(r.m[0][1], 1.0, 1e-15);
}
