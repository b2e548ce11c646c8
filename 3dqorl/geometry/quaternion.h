// CQuaternion: the rotation value of the system, four floats x, y, z, w
// (vector part first). Intermediate values are computed in double unless a
// step says otherwise; angles are in radians.
#pragma once

#include "3dqorl/geometry/point_types.h"

template <class T>
class C4x4TMatrix;

class CQuaternion {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  CQuaternion() = default;
  CQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  explicit CQuaternion(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}
  CQuaternion(const C3DTVector<float>& axis, double angle) { SetAxisAngle(axis, angle); }
  // qZ(bank) * qX(pitch) * qY(heading).
  CQuaternion(double heading, double pitch, double bank);

  CQuaternion& operator=(const CQuaternion& q) = default;
  // (v.x, v.y, v.z, 0).
  CQuaternion& operator=(const C3DTVector<float>& v) {
    x = v.x, y = v.y, z = v.z, w = 0.0f;
    return *this;
  }
  // The rotation of m, translation and scale removed: the inverse of the
  // matrix of a quaternion.
  CQuaternion& operator=(const C4x4TMatrix<float>& m);

  float& operator[](int i) { return ValPtr()[i]; }
  const float& operator[](int i) const { return ValPtr()[i]; }
  float* ValPtr() { return &x; }
  const float* ValPtr() const { return &x; }

  // All four components within 1e-6.
  bool operator==(const CQuaternion& q) const;
  bool operator!=(const CQuaternion& q) const { return !(*this == q); }

  // The Hamilton product this * r.
  CQuaternion operator*(const CQuaternion& r) const;
  CQuaternion& operator*=(const CQuaternion& r) { return *this = *this * r; }
  CQuaternion operator*(double s) const;
  CQuaternion operator/(double s) const;
  CQuaternion operator+(const CQuaternion& r) const { return CQuaternion(x + r.x, y + r.y, z + r.z, w + r.w); }
  // The conjugate (-x, -y, -z, w).
  CQuaternion Conjugate() const { return CQuaternion(-x, -y, -z, w); }

  // this = r * this.
  void Rotate(const CQuaternion& r) { *this = r * *this; }
  void Rotate(const C3DTVector<float>& axis, double angle) { Rotate(CQuaternion(axis, angle)); }

  void SetAxisAngle(const C3DTVector<float>& axis, double angle);
  // False, with angle 0 and axis (1, 0, 0), when the rotation has no axis.
  bool GetAxisAngle(C3DTVector<float>& axis, double& angle) const;
  bool IsValid() const;
  void GetHPBAngles(double& heading, double& pitch, double& bank) const;

  // The squared magnitude summed in float.
  double MagnitudeSquared() const { return double(x * x + y * y + z * z + w * w); }
  double Magnitude() const { return std::sqrt(MagnitudeSquared()); }
  void Normalize();

  static CQuaternion Slerp(const CQuaternion& a, const CQuaternion& b, float t);
};
static_assert(sizeof(CQuaternion) == 16);
