// C4x4TMatrix: the transform of the whole system, 16 floats stored row by
// row, for column vectors (x' = m00 x + m01 y + m02 z + m03 ...): the
// translation is the fourth column and the three first columns are the
// images of the axes. Also the axis code that names a change of coordinate
// axes (swap part code & 7: 1 X/Y, 2 X/Z, 4 Y/Z; mirror part code & 0x70:
// 0x10 X, 0x20 Y, 0x40 Z; the swap is applied before the mirror), and the
// decomposition of an affine matrix into translation, rotation, stretch and
// stretch rotation.
#pragma once

#include "3dqorl/geometry/point_types.h"
#include "3dqorl/geometry/quaternion.h"

class CXArchive;

template <class T>
class C4x4TMatrix {
 public:
  T m[4][4];

  // The identity.
  C4x4TMatrix() { SetIdentity(); }
  C4x4TMatrix(const C4x4TMatrix& o) { CopyFrom(o); }
  explicit C4x4TMatrix(const CQuaternion& q) { *this = q; }
  virtual ~C4x4TMatrix() {}

  // The 16 values in storage order, each as a 32-bit float of the archive.
  virtual void Serialize(CXArchive& ar);
  virtual C4x4TMatrix& operator=(const C4x4TMatrix& o) {
    CopyFrom(o);
    return *this;
  }
  // The matrix of a quaternion (a non-unit quaternion gives the rotation of
  // its normalised form; the zero quaternion gives the identity).
  C4x4TMatrix& operator=(const CQuaternion& q);

  void SetIdentity();
  bool operator==(const C4x4TMatrix& o) const;
  bool operator!=(const C4x4TMatrix& o) const { return !(*this == o); }
  T* operator[](int r) { return m[r]; }
  const T* operator[](int r) const { return m[r]; }

  // this * o: applied to points, o first.
  C4x4TMatrix operator*(const C4x4TMatrix& o) const;
  C4x4TMatrix& operator*=(const C4x4TMatrix& o) { return *this = *this * o; }

  // Rotation by angle radians about (x, y, z); the identity for a null axis
  // or angle.
  void SetRotation(double angle, double x, double y, double z);
  // The lengths of the three axis columns.
  void GetScaleFactors(C3DTVector<float>& scale) const;
  // Divides each axis column by its length; a column of length 0 stays as
  // it is.
  void RemoveScale();
  // The inverse of an affine matrix; false, inverse untouched, when the
  // linear part is singular.
  bool GetInverse(C4x4TMatrix& inverse) const;

  // x' = m00 x + m01 y + m02 z + m03 ... in the matrix's precision; the
  // last row unused.
  void TransformPoint(float& x, float& y, float& z) const {
    const float px = x, py = y, pz = z;
    x = T(m[0][0] * px + m[0][1] * py + m[0][2] * pz + m[0][3]);
    y = T(m[1][0] * px + m[1][1] * py + m[1][2] * pz + m[1][3]);
    z = T(m[2][0] * px + m[2][1] * py + m[2][2] * pz + m[2][3]);
  }
  // The same without the translation.
  void TransformVector(float& x, float& y, float& z) const {
    const float px = x, py = y, pz = z;
    x = T(m[0][0] * px + m[0][1] * py + m[0][2] * pz);
    y = T(m[1][0] * px + m[1][1] * py + m[1][2] * pz);
    z = T(m[2][0] * px + m[2][1] * py + m[2][2] * pz);
  }

 private:
  void CopyFrom(const C4x4TMatrix& o);
};

extern template class C4x4TMatrix<float>;
extern template class C4x4TMatrix<double>;

// True when every entry is within tolerance of the identity's (bounds
// included).
bool IsIdentityMatrix(const C4x4TMatrix<float>& m, double tolerance);

// The band within which a transform of points or vectors counts as the
// identity and is skipped: diagonal entries in [0.995, 1.005], the others in
// [-0.005, 0.005]. The scene model's transform rules use the same band.
inline constexpr double kIdentityMatrixTolerance = 0.005;

// The parts of an affine matrix.
struct _MatrixDecomposition {
  C3DTVector<float> translation;
  C3DTVector<float> scale;
  CQuaternion rotation;
  CQuaternion stretchRotation;
  double sign = 1.0;
};

// m expressed in the changed axes: A m A^T on rows 0 to 2, row 3 copied.
C4x4TMatrix<float> AdjustMatrix(unsigned int code, const C4x4TMatrix<float>& m);
// m with changed input axes and changed translation: linear part R A^T,
// translation A t. SwapMatrix(code, identity) is A^T.
C4x4TMatrix<float> SwapMatrix(unsigned int code, const C4x4TMatrix<float>& m);

// The affine polar decomposition: the block of m equals
// Mat(stretchRotation)^-1 diag(scale) Mat(stretchRotation) Mat(rotation) sign.
void Decompose(const C4x4TMatrix<float>& m, _MatrixDecomposition& parts);
C4x4TMatrix<float> Recompose(_MatrixDecomposition& parts);
