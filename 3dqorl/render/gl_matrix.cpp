/*
 * Builds and combines 4 x 4 matrices in which row r, column c sits at index c * 4 + r, so a
 * translation occupies 12 to 14. The two projection builders compute in double, narrow to float
 * when storing, and return the identity for a degenerate volume instead of dividing by zero.
 */
#include "3dqorl/render/gl_matrix.h"
#include "qorltools/runtime/math_constants.h"

#include <cmath>

namespace glmatrix {

Mat Identity() { return Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Mat Perspective(double fovY, double aspect, double zNear, double zFar) {
  Mat m{};
  const double radians = fovY / 2 * kPi / 180;
  const double sine = std::sin(radians), depth = zFar - zNear;
  // Tested before the divisions below. With fovY 90, aspect 2, zNear 1 and zFar 3 the cotangent is
  // 1, giving m[0] = 0.5, m[5] = 1, m[10] = -2 and m[14] = -3.
  if (depth == 0 || sine == 0 || aspect == 0) return Identity();
  const double cotangent = std::cos(radians) / sine;
  m[0] = float(cotangent / aspect);
  m[5] = float(cotangent);
  m[10] = float(-(zFar + zNear) / depth);
  m[11] = -1;
  m[14] = float(-2 * zNear * zFar / depth);
  return m;
}

Mat Ortho(double l, double r, double b, double t, double n, double f) {
  Mat m = Identity();
  if (r == l || t == b || f == n) return m;
  m[0] = float(2 / (r - l));
  m[5] = float(2 / (t - b));
  m[10] = float(-2 / (f - n));
  m[12] = float(-(r + l) / (r - l));
  m[13] = float(-(t + b) / (t - b));
  m[14] = float(-(f + n) / (f - n));
  return m;
}

namespace {
void Normalise(double v[3]) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero, so LookAt with eye equal to centre yields a zero upper 3 x 3, not
  // NaNs.
  if (l == 0) return;
  for (int k = 0; k < 3; ++k) v[k] /= l;
}
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

Mat LookAt(const double eye[3], const double centre[3], const double up[3]) {
  double f[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  Normalise(f);
  double s[3], u[3];
  Cross(f, up, s);
  Normalise(s);
  Cross(s, f, u);
  Mat m = Identity();
  for (int k = 0; k < 3; ++k) {
    m[k * 4 + 0] = float(s[k]);
    m[k * 4 + 1] = float(u[k]);
    m[k * 4 + 2] = float(-f[k]);
  }
  // Minus the rotated eye, so that the eye maps to the origin; it reads the rotation, which must
  // already be filled in.
  for (int r = 0; r < 3; ++r)
    m[12 + r] = -(m[r] * float(eye[0]) + m[4 + r] * float(eye[1]) + m[8 + r] * float(eye[2]));
  return m;
}

Mat Multiply(const Mat& a, const Mat& b) {
  Mat m{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      // Row r of a times column c of b: the product applies b to a vector first, then a.
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      m[c * 4 + r] = sum;
    }
  return m;
}

Mat FromRowMajor(const C4x4TMatrix<float>& source) {
  Mat m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[c * 4 + r] = source.m[r][c];
  return m;
}

float Determinant3(const Mat& m) {
  return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
         m[8] * (m[1] * m[6] - m[5] * m[2]);
}

}  // namespace glmatrix
