/*
 * Converts rotations between quaternion, matrix, axis-angle and heading-pitch-bank form, and
 * multiplies, compares and interpolates them. The three-angle constructor multiplies three
 * quaternions made by SetAxisAngle, and IsValid is GetAxisAngle with its outputs dropped. Reading
 * an axis or angles back divides by the length, so a quaternion of any nonzero length will do
 * there, while Slerp does not scale its inputs and expects unit ones.
 */
#include "3dqorl/geometry/quaternion.h"

#include <cmath>

#include "3dqorl/geometry/matrix.h"
#include "qorltools/runtime/math_constants.h"

CQuaternion::CQuaternion(double heading, double pitch, double bank) {
  const CQuaternion qz(C3DTVector<float>(0, 0, 1), bank);
  const CQuaternion qx(C3DTVector<float>(1, 0, 0), pitch);
  const CQuaternion qy(C3DTVector<float>(0, 1, 0), heading);
  *this = qz * qx * qy;
}

CQuaternion& CQuaternion::operator=(const C4x4TMatrix<float>& source) {
  C4x4TMatrix<float> m(source);
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][3] = 1.0f;
  // The formulas below hold for a pure rotation only, so the scale goes first. The trace is then 1
  // + 2·cos(angle), positive for turns below 120 degrees; the identity gives t = 3, s = 2, w = 1.
  m.RemoveScale();
  const double t = double(m.m[0][0]) + m.m[1][1] + m.m[2][2];
  if (t > 0.0) {
    const double s = std::sqrt(t + 1.0);
    x = float((double(m.m[1][2]) - m.m[2][1]) * (0.5 / s));
    y = float((double(m.m[2][0]) - m.m[0][2]) * (0.5 / s));
    z = float((double(m.m[0][1]) - m.m[1][0]) * (0.5 / s));
    w = float(s / 2.0);
    return *this;
  }
  // With the trace at or below zero w may be near 0, so the largest diagonal entry picks the
  // component to divide by. A half turn about x has the diagonal (1, -1, -1): i = 0, s = 2, x = 1,
  // and the other three come out 0.
  int i = m.m[1][1] > m.m[0][0] ? 1 : 0;
  if (m.m[2][2] > m.m[i][i]) i = 2;
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  float s = std::sqrt(m.m[i][i] - (m.m[j][j] + m.m[k][k]) + 1.0f);
  float* q = ValPtr();
  q[i] = s / 2.0f;
  if (s != 0.0f) s = 0.5f / s;
  q[j] = (m.m[j][i] + m.m[i][j]) * s;
  q[k] = (m.m[k][i] + m.m[i][k]) * s;
  w = (m.m[j][k] - m.m[k][j]) * s;
  return *this;
}

bool CQuaternion::operator==(const CQuaternion& q) const {
  // The negated test makes a NaN component compare unequal. q and -q differ here too, though they
  // describe the same rotation.
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(double((*this)[i]) - q[i]) <= 1e-6)) return false;
  return true;
}

CQuaternion CQuaternion::operator*(const CQuaternion& r) const {
  // The product in eight multiplications.
  const double x1 = x, y1 = y, z1 = z, w1 = w;
  const double x2 = r.x, y2 = r.y, z2 = r.z, w2 = r.w;
  const double A = (w1 + x1) * (w2 + x2);
  const double B = (z1 - y1) * (y2 - z2);
  const double C = (w1 - x1) * (y2 + z2);
  const double D = (y1 + z1) * (w2 - x2);
  const double E = (x1 + z1) * (x2 + y2);
  const double F = (x1 - z1) * (x2 - y2);
  const double G = (w1 + y1) * (w2 - z2);
  const double H = (w1 - y1) * (w2 + z2);
  return CQuaternion(float(A - (E + F + G + H) / 2), float(C + (E - F + G - H) / 2),
                     float(D + (E - F - G + H) / 2), float(B + (-E - F + G + H) / 2));
}

CQuaternion CQuaternion::operator*(double s) const {
  return CQuaternion(float(x * s), float(y * s), float(z * s), float(w * s));
}

CQuaternion CQuaternion::operator/(double s) const {
  return CQuaternion(float(x / s), float(y / s), float(z / s), float(w / s));
}

void CQuaternion::SetAxisAngle(const C3DTVector<float>& axis, double angle) {
  C3DTVector<float> a(axis.x, axis.y, axis.z);
  const double l = axis.Length();
  if (l > 1e-15) a.Set(float(axis.x / l), float(axis.y / l), float(axis.z / l));
  const double s = std::sin(angle / 2);
  x = float(a.x * s), y = float(a.y * s), z = float(a.z * s);
  w = float(std::cos(angle / 2));
}

bool CQuaternion::GetAxisAngle(C3DTVector<float>& axis, double& angle) const {
  const double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  axis.x = float(x / n), axis.y = float(y / n), axis.z = float(z / n);
  // An all-zero quaternion divides to NaN, fails these tests and ends as a rotation without an
  // axis.
  if (std::fabs(axis.x) >= 1e-15 || std::fabs(axis.y) >= 1e-15 || std::fabs(axis.z) >= 1e-15) {
    const float c = float(w / n);
    angle = 2.0 * std::acos(c);
    const float s = std::sqrt(1.0f - c * c);
    if (s >= 1e-6f) {
      axis.x /= s, axis.y /= s, axis.z /= s;
      return true;
    }
  }
  angle = 0.0;
  axis.Set(1.0f, 0.0f, 0.0f);
  axis.flags = 0;
  return false;
}

// The identity has no axis, so it counts as not valid.
bool CQuaternion::IsValid() const {
  C3DTVector<float> axis;
  double angle;
  return GetAxisAngle(axis, angle);
}

void CQuaternion::GetHPBAngles(double& heading, double& pitch, double& bank) const {
  const double X = double(x) * x, Y = double(y) * y, Z = double(z) * z, W = double(w) * w;
  const double U = X + Y + Z + W;
  const double T = double(y) * z + double(x) * w;
  // 2T/U is the sine of the pitch. Beyond 0.998, about 86.4 degrees, heading and bank turn about
  // nearly the same axis, so bank is set to 0 and heading takes up both.
  if (T > 0.499 * U) {
    heading = 2.0 * std::atan2(z, w);
    pitch = kPi / 2;
    bank = 0.0;
  } else if (T < -0.499 * U) {
    heading = -2.0 * std::atan2(z, w);
    pitch = -kPi / 2;
    bank = 0.0;
  } else {
    heading = std::atan2(2.0 * y * w - 2.0 * z * x, Z - Y - X + W);
    pitch = std::asin(2.0 * T / U);
    bank = std::atan2(2.0 * z * w - 2.0 * y * x, Y - Z - X + W);
  }
}

void CQuaternion::Normalize() {
  const double l = Magnitude();
  x = float(x / l), y = float(y / l), z = float(z / l), w = float(w / l);
}

CQuaternion CQuaternion::Slerp(const CQuaternion& a, const CQuaternion& b, float t) {
  const float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float ac = std::fabs(c);
  double ka, kb;
  // Nearly parallel inputs bring sin(theta) close to 0, so they are blended linearly instead of
  // divided by it.
  if (1.0f - ac > 1e-6f) {
    const double theta = std::acos(double(ac));
    const double st = std::sin(theta);
    ka = std::sin((1.0 - t) * theta) / st;
    kb = std::sin(t * theta) / st;
  } else {
    ka = 1.0 - t;
    kb = t;
  }
  // Negating the weight of b keeps its rotation and takes the shorter arc.
  if (c < 0.0f) kb = -kb;
  return a * ka + b * kb;
}
