// CSymMatrix: the error quadric of a point, a symmetric 4x4 matrix Q kept
// as its upper triangle in ten doubles (q00, q01, q02, q03, q11, q12, q13,
// q22, q23, q33). The error of a point p = (x, y, z) is vT Q v with
// v = (x, y, z, 1), that is pT A p + 2 b.p + q33, where A is the upper-left
// 3x3 block and b the column (q03, q13, q23).
//
// The matrix is plain data: it lives inside each extended point record, so
// summing two quadrics and evaluating the sum touch no other memory.
#pragma once

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/point_types.h"

class CSymMatrix {
 public:
  // Positions of the ten stored values.
  enum : int { Q00 = 0, Q01, Q02, Q03, Q11, Q12, Q13, Q22, Q23, Q33, kValues };

  // The values are left unset.
  CSymMatrix() {}
  // All ten values 0 when zero is true, unset otherwise.
  explicit CSymMatrix(bool zero) {
    if (zero) Init();
  }
  ~CSymMatrix() {}
  CSymMatrix(const CSymMatrix&) = default;
  CSymMatrix& operator=(const CSymMatrix&) = default;

  // All ten values 0.
  void Init() {
    for (double& v : q) v = 0.0;
  }

  // Element (i, j) of the full symmetric matrix for i, j in 0..3; any other
  // pair gives 0.
  double operator()(int i, int j) const;

  CSymMatrix& operator+=(const CSymMatrix& o) {
    for (int k = 0; k < kValues; ++k) q[k] += o.q[k];
    return *this;
  }
  CSymMatrix& operator-=(const CSymMatrix& o) {
    for (int k = 0; k < kValues; ++k) q[k] -= o.q[k];
    return *this;
  }
  // True when all ten values compare equal (a NaN is never equal).
  bool operator==(const CSymMatrix& o) const {
    for (int k = 0; k < kValues; ++k)
      if (!(q[k] == o.q[k])) return false;
    return true;
  }
  bool operator!=(const CSymMatrix& o) const { return !(*this == o); }
  // Scales every value; a factor of exactly 1 leaves the bits as they are.
  CSymMatrix& operator*=(double s) {
    if (s == 1.0) return *this;
    for (double& v : q) v *= s;
    return *this;
  }

  // The form p pT of the plane p = (a, b, c, d): a², ab, ac, ad, b², bc, bd,
  // c², cd, d².
  void ComputeErrorQuadric(const C4DTVector<double>& plane) { PlaneForm(plane.x, plane.y, plane.z, plane.w, q); }
  // The ten values of the plane form of (a, b, c, d) into out.
  static void PlaneForm(double a, double b, double c, double d, double* out) {
    out[Q00] = a * a, out[Q01] = a * b, out[Q02] = a * c, out[Q03] = a * d;
    out[Q11] = b * b, out[Q12] = b * c, out[Q13] = b * d;
    out[Q22] = c * c, out[Q23] = c * d;
    out[Q33] = d * d;
  }
  // out = A in (the 3x3 block only).
  void Mult(C3DTVector<double>& out, const C3DTVector<double>& in) const;
  // w = q03 x + q13 y + q23 z + q33; when w > 1e-15 the input is divided by
  // w (in float) first; then out = the first three rows of Q applied to
  // (x, y, z, 1).
  void OldMult(C3DTVector<float>& out, const C3DTVector<float>& in) const;

  // The error of the point: q00x² + 2q01xy + 2q02xz + 2q03x + q11y² +
  // 2q12yz + 2q13y + q22z² + 2q23z + q33, in double.
  double Evaluate(double x, double y, double z) const {
    return q[Q00] * x * x + 2.0 * q[Q01] * x * y + 2.0 * q[Q02] * x * z + 2.0 * q[Q03] * x + q[Q11] * y * y +
           2.0 * q[Q12] * y * z + 2.0 * q[Q13] * y + q[Q22] * z * z + 2.0 * q[Q23] * z + q[Q33];
  }

  double q[kValues];
};
static_assert(sizeof(CSymMatrix) == 80);
