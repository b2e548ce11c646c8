/*
 * Implements the 4x4 matrix value, its re-expression under axis codes, and its split into
 * translation, rotation, stretch and sign. Translation sits in column 3 and products act on column
 * vectors, but a quaternion or an angle produces the transpose of the usual column-vector
 * rotation, and the decomposition has to allow for that. Decompose transposes the linear part,
 * runs the polar iteration, removes a reflection, diagonalises the stretch and then picks the
 * stretch axes nearest the identity. Recompose multiplies the parts back in the matching order, so
 * a change to the quaternion convention or to either function must be carried through to the
 * others.
 */
#include "3dqorl/geometry/matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "qorltools/runtime/xarchive.h"

// ---------------------------------------------------------------------------
// The matrix value

template <class T>
void C4x4TMatrix<T>::CopyFrom(const C4x4TMatrix& o) {
  std::memcpy(m, o.m, sizeof(m));
}

template <class T>
void C4x4TMatrix<T>::SetIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? T(1) : T(0);
}

// Exact comparison, entry by entry: a matrix holding a NaN is not even equal to itself, while -0
// equals +0.
template <class T>
bool C4x4TMatrix<T>::operator==(const C4x4TMatrix& o) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != o.m[r][c]) return false;
  return true;
}

// Both instantiations share one archive layout, 16 floats row by row. A double matrix is therefore
// rounded to float when stored, and changing the order or the type would break reading of existing
// archives.
template <class T>
void C4x4TMatrix<T>::Serialize(CXArchive& ar) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      if (ar.IsStoring())
        ar << static_cast<float>(m[r][c]);
      else {
        float v;
        ar >> v;
        m[r][c] = T(v);
      }
    }
}

// The product applies o first and this matrix second. It is built in a separate matrix because
// every entry of both operands is still needed while the result is filled.
template <class T>
C4x4TMatrix<T> C4x4TMatrix<T>::operator*(const C4x4TMatrix& o) const {
  C4x4TMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
  return r;
}

// Dividing by the squared length n lets a quaternion of any non-zero length give a pure rotation.
// The quaternion (0, 0, 1, 1) has n = 2 and yields m[0][1] = 1 and m[1][0] = -1, the transpose of
// the matrix from which QuaternionOf would read the same turn. Any former translation is cleared.
template <class T>
C4x4TMatrix<T>& C4x4TMatrix<T>::operator=(const CQuaternion& q) {
  SetIdentity();
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double n = x * x + y * y + z * z + w * w;
  // The zero quaternion names no rotation: it stays the identity rather
  // than dividing by zero.
  if (n == 0.0) return *this;
  m[0][0] = T((x * x - y * y - z * z + w * w) / n);
  m[1][1] = T((-x * x + y * y - z * z + w * w) / n);
  m[2][2] = T((-x * x - y * y + z * z + w * w) / n);
  m[0][1] = T(2.0 * (x * y + w * z) / n);
  m[1][0] = T(2.0 * (x * y - w * z) / n);
  m[0][2] = T(2.0 * (z * x - w * y) / n);
  m[2][0] = T(2.0 * (z * x + w * y) / n);
  m[1][2] = T(2.0 * (y * z + w * x) / n);
  m[2][1] = T(2.0 * (y * z - w * x) / n);
  return *this;
}

// The angle is in radians and the axis may have any length. The sign convention is that of the
// quaternion assignment: a quarter turn about z gives m[0][1] = 1. A negligible angle or axis
// leaves the identity, which also avoids dividing by a zero length.
template <class T>
void C4x4TMatrix<T>::SetRotation(double angle, double x, double y, double z) {
  SetIdentity();
  if (std::fabs(angle) < 1e-15 || (std::fabs(x) < 1e-15 && std::fabs(y) < 1e-15 && std::fabs(z) < 1e-15)) return;
  const double l = std::sqrt(x * x + y * y + z * z);
  const double a = x / l, b = y / l, c = z / l;
  const double C = std::cos(angle), S = std::sin(angle);
  m[0][0] = T(a * a + (1 - a * a) * C);
  m[1][1] = T(b * b + (1 - b * b) * C);
  m[2][2] = T(c * c + (1 - c * c) * C);
  m[0][1] = T(a * b * (1 - C) + c * S);
  m[1][0] = T(a * b * (1 - C) - c * S);
  m[0][2] = T(a * c * (1 - C) - b * S);
  m[2][0] = T(a * c * (1 - C) + b * S);
  m[1][2] = T(b * c * (1 - C) + a * S);
  m[2][1] = T(b * c * (1 - C) - a * S);
}

// The factor of axis j is the length of column j, the image of that axis; a column (3, 4, 0) gives
// 5. Lengths carry no sign, so a mirrored axis is not visible here.
template <class T>
void C4x4TMatrix<T>::GetScaleFactors(C3DTVector<float>& scale) const {
  float* out[3] = {&scale.x, &scale.y, &scale.z};
  for (int j = 0; j < 3; ++j) {
    const double a = m[0][j], b = m[1][j], c = m[2][j];
    *out[j] = float(std::sqrt(a * a + b * b + c * c));
  }
}

template <class T>
void C4x4TMatrix<T>::RemoveScale() {
  C3DTVector<float> s;
  GetScaleFactors(s);
  const float len[3] = {s.x, s.y, s.z};
  for (int j = 0; j < 3; ++j) {
    // A null axis has no direction to keep: the column stays as it is.
    if (len[j] == 0.0f) continue;
    // The bottom row is divided along with the rest of the column. Column 3, the translation, is
    // left alone, and so is any shear between the axes.
    for (int r = 0; r < 4; ++r) m[r][j] = T(m[r][j] / len[j]);
  }
}

// Inverts the matrix as an affine map: the bottom row is not read, and the result keeps the bottom
// row of a default-constructed matrix. On false, inverse is untouched.
template <class T>
bool C4x4TMatrix<T>::GetInverse(C4x4TMatrix& inverse) const {
  const double a00 = m[0][0], a01 = m[0][1], a02 = m[0][2];
  const double a10 = m[1][0], a11 = m[1][1], a12 = m[1][2];
  const double a20 = m[2][0], a21 = m[2][1], a22 = m[2][2];
  // The six products in two sums by sign, so that a determinant lost in
  // cancellation is recognised.
  double pos = 0.0, neg = 0.0;
  const double terms[6] = {a00 * a11 * a22,  a01 * a12 * a20,  a02 * a10 * a21,
                           -a02 * a11 * a20, -a01 * a10 * a22, -a00 * a12 * a21};
  for (double t : terms) (t >= 0.0 ? pos : neg) += t;
  const double det = pos + neg;
  // pos - neg is the sum of the magnitudes of the six products, so the test is relative: a uniform
  // scale of 0.001 has determinant 1e-9 but ratio 1 and is still inverted. The test for 0 comes
  // first because a null matrix would otherwise divide 0 by 0.
  if (det == 0.0 || std::fabs(det / (pos - neg)) < 1e-15) return false;
  const double k = 1.0 / det;
  C4x4TMatrix r;
  r.m[0][0] = T((a11 * a22 - a21 * a12) * k);
  r.m[1][0] = T(-(a10 * a22 - a20 * a12) * k);
  r.m[2][0] = T((a10 * a21 - a20 * a11) * k);
  r.m[0][1] = T(-(a01 * a22 - a21 * a02) * k);
  r.m[1][1] = T((a00 * a22 - a20 * a02) * k);
  r.m[2][1] = T(-(a00 * a21 - a20 * a01) * k);
  r.m[0][2] = T((a01 * a12 - a11 * a02) * k);
  r.m[1][2] = T(-(a00 * a12 - a10 * a02) * k);
  r.m[2][2] = T((a00 * a11 - a10 * a01) * k);
  // From p' = A p + t follows p = A^-1 p' - A^-1 t. A scale of 2 with translation 6 inverts to
  // scale 0.5 and translation -3. The inverted linear part must already be complete here.
  for (int i = 0; i < 3; ++i)
    r.m[i][3] = -(r.m[i][0] * m[0][3] + r.m[i][1] * m[1][3] + r.m[i][2] * m[2][3]);
  // Assigned only at the end, so a matrix may be inverted into itself.
  inverse = r;
  return true;
}

// The member templates are defined in this source file, so other sources can link only against the
// element types instantiated here.
template class C4x4TMatrix<float>;
template class C4x4TMatrix<double>;

bool IsIdentityMatrix(const C4x4TMatrix<float>& m, double tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(double(m.m[r][c]) - (r == c ? 1.0 : 0.0)) <= tolerance)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Axis codes

namespace {

using M4 = C4x4TMatrix<float>;

// The two axes of a swap part, or false for none and invalid parts.
bool SwapAxes(unsigned int code, int& a, int& b) {
  // The outputs are written only when the answer is true. Two swap bits together, such as 3, are
  // invalid.
  switch (code & 7) {
    case 1: a = 0, b = 1; return true;
    case 2: a = 0, b = 2; return true;
    case 4: a = 1, b = 2; return true;
    default: return false;
  }
}

// The axis of a mirror part, or -1 for none and invalid parts.
int MirrorAxis(unsigned int code) {
  switch (code & 0x70) {
    case 0x10: return 0;
    case 0x20: return 1;
    case 0x40: return 2;
    default: return -1;
  }
}

bool SwapPartValid(unsigned int code) {
  const unsigned int s = code & 7;
  return s == 0 || s == 1 || s == 2 || s == 4;
}

void SwapColumns(M4& w, int a, int b, int rows) {
  for (int r = 0; r < rows; ++r) std::swap(w.m[r][a], w.m[r][b]);
}

void NegateColumn(M4& w, int c, int rows) {
  for (int r = 0; r < rows; ++r) w.m[r][c] = -w.m[r][c];
}

}  // namespace

// Re-expresses the same transform in the swapped or mirrored coordinates: with P the map of
// ApplyXYZSwap, the result is P M P^-1. Whole rows change, translation included, while columns
// change in the upper three rows only. Translation (1, 2, 3) under code 0x11 becomes (2, 1, 3) and
// then (-2, 1, 3). An invalid swap or mirror part is skipped and the other part still applies.
C4x4TMatrix<float> AdjustMatrix(unsigned int code, const C4x4TMatrix<float>& m) {
  M4 r(m);
  if (code == 0) return r;
  int a, b;
  if (SwapAxes(code, a, b)) {
    for (int c = 0; c < 4; ++c) std::swap(r.m[a][c], r.m[b][c]);
    SwapColumns(r, a, b, 3);
  }
  // The mirror must follow the swap, as in ApplyXYZSwap, since its axis names a coordinate after
  // the exchange.
  const int i = MirrorAxis(code);
  if (i >= 0) {
    // Negating the row and then the column flips m[i][i] twice, so the diagonal entry keeps its
    // sign.
    for (int c = 0; c < 4; ++c) r.m[i][c] = -r.m[i][c];
    NegateColumn(r, i, 3);
  }
  return r;
}

// Changes the input side of the linear part and the translation, but not the rows of the linear
// part: A becomes A P^-1 and t becomes P t, with P the map of ApplyXYZSwap. AdjustMatrix differs
// by changing both sides. An invalid swap part returns the matrix unchanged, mirror included,
// whereas an invalid mirror part alone is skipped after the swap.
C4x4TMatrix<float> SwapMatrix(unsigned int code, const C4x4TMatrix<float>& m) {
  M4 w(m);
  if (code == 0 || !SwapPartValid(code)) return w;
  int a, b;
  if (SwapAxes(code, a, b)) {
    std::swap(w.m[a][3], w.m[b][3]);
    SwapColumns(w, a, b, 4);
  }
  const int i = MirrorAxis(code);
  if (i >= 0) {
    w.m[i][3] = -w.m[i][3];
    NegateColumn(w, i, 4);
  }
  return w;
}

// ---------------------------------------------------------------------------
// Decomposition: polar decomposition of the linear part by the scaled Newton
// iteration, spectral decomposition of the stretch by Jacobi rotations, and
// the choice of the stretch axes closest to the identity.

namespace {

using D3 = double[3][3];

constexpr double kSqrtHalf = 0.7071067811865476;
// The Newton iteration converges in a handful of rounds; matrices that do
// not settle (values near the limits of double) stop here.
constexpr int kMaxPolarRounds = 100;

void Copy3(D3 dst, const D3 src) { std::memcpy(dst, src, sizeof(D3)); }

void Identity3(D3 a) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = r == c ? 1.0 : 0.0;
}

double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The components are computed before any is stored, so out may be a or b.
void Cross3(const double* a, const double* b, double* out) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// Largest column sum (one-norm) or row sum (infinity norm) of magnitudes.
double NormOne(const D3 a) {
  double mx = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double s = std::fabs(a[0][c]) + std::fabs(a[1][c]) + std::fabs(a[2][c]);
    if (mx < s) mx = s;
  }
  return mx;
}

double NormInf(const D3 a) {
  double mx = 0.0;
  for (int r = 0; r < 3; ++r) {
    const double s = std::fabs(a[r][0]) + std::fabs(a[r][1]) + std::fabs(a[r][2]);
    if (mx < s) mx = s;
  }
  return mx;
}

// Row i = cross product of the other two rows, in cyclic order.
void AdjointTranspose(const D3 a, D3 out) {
  Cross3(a[1], a[2], out[0]);
  Cross3(a[2], a[0], out[1]);
  Cross3(a[0], a[1], out[2]);
}

// The column of the largest-magnitude entry, searched row by row; -1 for a
// null matrix.
int FindMaxColumn(const D3 a) {
  double mx = 0.0;
  int col = -1;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const double v = std::fabs(a[r][c]);
      if (v > mx) mx = v, col = c;
    }
  return col;
}

// The Householder vector that sends v onto the z axis.
void MakeReflector(const double* v, double* u) {
  // s is added with the sign of v[2], so the two never cancel. The result is scaled to squared
  // length 2, which lets the reflections subtract u (u . a) without a factor. For v = (0, 3, 4), s
  // is 5, u is parallel to (0, 3, 9), and v is reflected to (0, 0, -5). v must not be null, and u
  // may be the same array as v.
  const double s = std::sqrt(Dot3(v, v));
  u[0] = v[0], u[1] = v[1];
  u[2] = v[2] + (v[2] < 0.0 ? -s : s);
  const double k = std::sqrt(2.0 / Dot3(u, u));
  u[0] *= k, u[1] *= k, u[2] *= k;
}

// Multiplies by the reflection I - u u^T from the left; ReflectRows does so from the right. A
// reflection is its own inverse, so the completions call the same functions again to return to the
// original axes.
void ReflectColumns(D3 a, const double* u) {
  for (int c = 0; c < 3; ++c) {
    const double s = u[0] * a[0][c] + u[1] * a[1][c] + u[2] * a[2][c];
    for (int r = 0; r < 3; ++r) a[r][c] -= u[r] * s;
  }
}

void ReflectRows(D3 a, const double* u) {
  for (int r = 0; r < 3; ++r) {
    const double s = Dot3(u, a[r]);
    for (int c = 0; c < 3; ++c) a[r][c] -= u[c] * s;
  }
}

// Orthogonal factor of a matrix of rank 1 or 0 (mk is changed).
void RankOneCompletion(D3 mk, D3 q) {
  Identity3(q);
  const int col = FindMaxColumn(mk);
  if (col < 0) return;
  double v1[3] = {mk[0][col], mk[1][col], mk[2][col]};
  MakeReflector(v1, v1);
  // With rank 1 every column is a multiple of the chosen one, so this reflection leaves only row
  // 2, and the next one gathers that row into mk[2][2]. The sign of that entry is all the
  // orthogonal factor has to reproduce.
  ReflectColumns(mk, v1);
  double v2[3] = {mk[2][0], mk[2][1], mk[2][2]};
  MakeReflector(v2, v2);
  ReflectRows(mk, v2);
  if (mk[2][2] < 0.0) q[2][2] = -1.0;
  ReflectColumns(q, v1);
  ReflectRows(q, v2);
}

// Orthogonal factor of a rank-deficient matrix from its adjoint transpose.
void RankTwoCompletion(D3 mk, const D3 madj, D3 q) {
  const int col = FindMaxColumn(madj);
  // A null adjoint means that all rows are parallel, so the rank is at most 1.
  if (col < 0) {
    RankOneCompletion(mk, q);
    return;
  }
  // The columns of the adjoint transpose are perpendicular to those of mk, so this reflection
  // clears row 2. The second uses the normal of the two remaining rows and clears column 2,
  // leaving a 2x2 block in the upper left.
  double v1[3] = {madj[0][col], madj[1][col], madj[2][col]};
  MakeReflector(v1, v1);
  ReflectColumns(mk, v1);
  double v2[3];
  Cross3(mk[0], mk[1], v2);
  MakeReflector(v2, v2);
  ReflectRows(mk, v2);
  const double w = mk[0][0], x = mk[0][1], y = mk[1][0], z = mk[1][1];
  Identity3(q);
  // The orthogonal factor of the 2x2 block has a closed form: a rotation for a positive
  // determinant, otherwise a reflection. For w = 2, z = -1, x = y = 0 the second branch gets c =
  // -3 / 3 = -1 and so the factor diag(1, -1).
  if (w * z > x * y) {
    double c = z + w, s = y - x;
    const double d = std::sqrt(c * c + s * s);
    c /= d, s /= d;
    q[0][0] = q[1][1] = c;
    q[0][1] = -s;
    q[1][0] = s;
  } else {
    double c = z - w, s = y + x;
    const double d = std::sqrt(c * c + s * s);
    c /= d, s /= d;
    q[0][0] = -c;
    q[1][1] = c;
    q[0][1] = q[1][0] = s;
  }
  ReflectColumns(q, v1);
  ReflectRows(q, v2);
}

// a = Q S; returns the last determinant of the iteration.
double PolarDecomposition(const D3 a, D3 q, D3 s) {
  D3 mk, madj;
  // The iteration runs on the transpose of a, which is why q is read back transposed and s is the
  // product of mk and a.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) mk[r][c] = a[c][r];
  double mOne = NormOne(mk), mInf = NormInf(mk);
  double det = 0.0;
  for (int round = 0; round < kMaxPolarRounds; ++round) {
    AdjointTranspose(mk, madj);
    det = Dot3(mk[0], madj[0]);
    // A singular matrix has no inverse for the Newton step, so its orthogonal factor is completed
    // directly and the function returns 0.
    if (det == 0.0) {
      D3 completed;
      RankTwoCompletion(mk, madj, completed);
      Copy3(mk, completed);
      break;
    }
    const double gamma = std::sqrt(std::sqrt((NormOne(madj) * NormInf(madj)) / (mOne * mInf)) / std::fabs(det));
    const double g1 = gamma * 0.5, g2 = 0.5 / (gamma * det);
    D3 e;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const double next = g1 * mk[r][c] + g2 * madj[r][c];
        e[r][c] = mk[r][c] - next;
        mk[r][c] = next;
      }
    mOne = NormOne(mk), mInf = NormInf(mk);
    // Stops once the change is at most a millionth of the matrix norm. The negated form also ends
    // the loop when the values have become NaN.
    if (!(NormOne(e) > mOne * 1e-6)) break;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      q[r][c] = mk[c][r];
      s[r][c] = mk[r][0] * a[0][c] + mk[r][1] * a[1][c] + mk[r][2] * a[2][c];
    }
  // Rounding leaves s slightly asymmetric. Averaging matters because SpectralDecomposition reads
  // only one entry of each off-diagonal pair.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) s[i][j] = s[j][i] = 0.5 * (s[i][j] + s[j][i]);
  return det;
}

// The quaternion of a rotation matrix for column vectors.
CQuaternion QuaternionOf(const D3 q) {
  double out[4];
  const double tr = q[0][0] + q[1][1] + q[2][2];
  // q must be a proper rotation. With a non-negative trace w is at least 0.5 and can be divided
  // by; otherwise the largest diagonal entry selects the component to extract first. The half turn
  // diag(-1, -1, 1) has trace -1, selects h = 2, and gives s = 2 and the quaternion (0, 0, 1, 0).
  if (tr >= 0.0) {
    double s = std::sqrt(tr + 1.0);
    out[3] = s * 0.5;
    s = 0.5 / s;
    out[0] = (q[2][1] - q[1][2]) * s;
    out[1] = (q[0][2] - q[2][0]) * s;
    out[2] = (q[1][0] - q[0][1]) * s;
  } else {
    int h = 0;
    if (q[1][1] > q[0][0]) h = 1;
    if (q[2][2] > q[h][h]) h = 2;
    const int j = (h + 1) % 3, k = (h + 2) % 3;
    double s = std::sqrt(q[h][h] - (q[j][j] + q[k][k]) + 1.0);
    out[h] = s * 0.5;
    s = 0.5 / s;
    out[j] = (q[h][j] + q[j][h]) * s;
    out[k] = (q[k][h] + q[h][k]) * s;
    out[3] = (q[k][j] - q[j][k]) * s;
  }
  return CQuaternion(float(out[0]), float(out[1]), float(out[2]), float(out[3]));
}

// s = U diag(k) U^T by cyclic Jacobi rotations.
void SpectralDecomposition(const D3 s, D3 u, double k[3]) {
  static const int next[3] = {1, 2, 0};
  Identity3(u);
  double d[3] = {s[0][0], s[1][1], s[2][2]};
  // o[i] is the off-diagonal entry of the plane perpendicular to axis i, so rotating in the plane
  // (p, q) clears o[i] and mixes the other two.
  double o[3] = {s[1][2], s[2][0], s[0][1]};
  for (int sweep = 0; sweep < 20; ++sweep) {
    if (std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]) == 0.0) break;
    for (int i = 2; i >= 0; --i) {
      const int p = next[i], q = next[p];
      if (o[i] == 0.0) continue;
      const double h = d[q] - d[p];
      double t;
      // When o[i] is so small that even 100 times its size vanishes beside h, the simple quotient
      // is accurate enough and theta, which could overflow when squared, is not formed.
      if (std::fabs(h) + 100.0 * std::fabs(o[i]) == std::fabs(h)) {
        t = o[i] / h;
      } else {
        const double theta = 0.5 * h / o[i];
        // Taking the smaller root keeps |t| at most 1, a turn of at most 45 degrees. For diagonal
        // entries 2, 2 and off-diagonal 1, theta is 0, t is 1 and the factors become 1 and 3.
        t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        if (theta < 0.0) t = -t;
      }
      const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
      const double tau = sn / (c + 1.0), a = t * o[i];
      o[i] = 0.0;
      d[p] -= a;
      d[q] += a;
      // o[q] is overwritten next, but the update of o[p] needs its old value.
      const double oq = o[q];
      o[q] -= sn * (o[p] + tau * o[q]);
      o[p] += sn * (oq - tau * o[p]);
      // The columns of u collect the eigenvectors in the order of d. u is a product of rotations,
      // as QuaternionOf requires, and the factors are not sorted.
      for (int j = 2; j >= 0; --j) {
        const double up = u[j][p], uq = u[j][q];
        u[j][p] -= sn * (uq + tau * up);
        u[j][q] += sn * (up - tau * uq);
      }
    }
  }
  k[0] = d[0], k[1] = d[1], k[2] = d[2];
}

double Signed(bool negative, double v) { return negative ? -v : v; }

// Rotates ka: forward (x, y, z) -> (y, z, x), backward -> (z, x, y).
void CycleFactors(double ka[3], bool forward) {
  if (forward)
    std::swap(ka[0], ka[1]), std::swap(ka[1], ka[2]);
  else
    std::swap(ka[1], ka[2]), std::swap(ka[0], ka[1]);
}

// The rotation p among those that permute and negate the stretch axes (and
// turn freely in the plane of equal factors) that brings q p closest to the
// identity; k is reordered to go with q p.
CQuaternion Snuggle(CQuaternion q, double k[3]) {
  double ka[3] = {k[0], k[1], k[2]};
  int turn = -1;  // 0 X, 1 Y, 2 Z, 3 W
  if (ka[0] == ka[1])
    turn = ka[0] == ka[2] ? 3 : 2;
  else if (ka[0] == ka[2])
    turn = 1;
  else if (ka[1] == ka[2])
    turn = 0;

  CQuaternion p;
  // With three equal factors any axes serve, so the conjugate cancels q completely and k needs no
  // reordering.
  if (turn == 3) return q.Conjugate();
  if (turn >= 0) {
    // turn names the axis whose factor differs from the equal pair. A quarter turn brings it to z,
    // and the factors are swapped to match, so the rest handles only the case of a free turn about
    // z.
    const float h = float(kSqrtHalf);
    CQuaternion qtoz(0, 0, 0, 1);
    if (turn == 0) {
      qtoz = CQuaternion(0, h, 0, h);
      q = q * qtoz;
      std::swap(ka[0], ka[2]);
    } else if (turn == 1) {
      qtoz = CQuaternion(h, 0, 0, h);
      q = q * qtoz;
      std::swap(ka[1], ka[2]);
    }
    q = q.Conjugate();
    // Each entry plus 0.5 is the squared length of the (z, w) part of q p for one way of cycling
    // the axes. The free turn about z can move all of that length into w, so the largest magnitude
    // gives the result closest to the identity; a negative entry picks the opposite direction of
    // the axis.
    double mag[3] = {double(q.z) * q.z + double(q.w) * q.w - 0.5, double(q.x) * q.z - double(q.y) * q.w,
                     double(q.y) * q.z + double(q.x) * q.w};
    bool neg[3];
    for (int i = 0; i < 3; ++i) {
      neg[i] = mag[i] < 0.0;
      if (neg[i]) mag[i] = -mag[i];
    }
    int win;
    if (mag[0] > mag[1])
      win = mag[0] > mag[2] ? 0 : 2;
    else
      win = mag[1] > mag[2] ? 1 : 2;
    switch (win) {
      case 0:
        p = neg[0] ? CQuaternion(1, 0, 0, 0) : CQuaternion(0, 0, 0, 1);
        break;
      case 1:
        p = neg[1] ? CQuaternion(0.5f, 0.5f, -0.5f, -0.5f) : CQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
        CycleFactors(ka, false);
        break;
      default:
        p = neg[2] ? CQuaternion(-0.5f, 0.5f, -0.5f, -0.5f) : CQuaternion(0.5f, 0.5f, 0.5f, -0.5f);
        CycleFactors(ka, true);
        break;
    }
    const CQuaternion qp = q * p;
    const double t = std::sqrt(mag[win] + 0.5);
    // Cancels the remaining turn about z. If q is (0, 0, 0.6, 0.8) here, mag[0] is 0.5, t is 1 and
    // p becomes (0, 0, -0.6, 0.8), so q p is the identity.
    p = p * CQuaternion(0.0f, 0.0f, float(-qp.z / t), float(qp.w / t));
    // p was found for the conjugate of q times qtoz; conjugating it and putting qtoz in front
    // makes it fit the q that was passed in.
    p = qtoz * p.Conjugate();
  } else {
    float qa[4] = {q.x, q.y, q.z, q.w}, pa[4] = {0, 0, 0, 0};
    bool neg[4];
    unsigned int par = 0;
    for (int i = 0; i < 4; ++i) {
      neg[i] = qa[i] < 0.0f;
      if (neg[i]) qa[i] = -qa[i];
      par ^= neg[i] ? 1u : 0u;
    }
    // Finds the largest component, hi, and the second largest, lo, by comparing the winners of the
    // pairs (0, 1) and (2, 3). Flipping the lowest bit of an index gives the other member of its
    // pair.
    unsigned int lo = qa[0] > qa[1] ? 0 : 1;
    unsigned int hi = qa[2] > qa[3] ? 2 : 3;
    if (qa[lo] > qa[hi]) {
      if (qa[lo ^ 1] > qa[hi]) {
        hi = lo;
        lo ^= 1;
      } else {
        std::swap(hi, lo);
      }
    } else if (qa[hi ^ 1] > qa[lo]) {
      lo = hi ^ 1;
    }
    // Compares q with the three kinds of axis permutation: four components of 0.5 (third turns),
    // two of sqrt(1/2) (quarter turns and half turns about diagonals), and a single 1 (identity
    // and half turns about an axis). The largest product is the nearest.
    const double all = (double(qa[0]) + qa[1] + qa[2] + qa[3]) * 0.5;
    const double two = (double(qa[hi]) + qa[lo]) * kSqrtHalf;
    const double big = qa[hi];
    if (all > two) {
      if (all > big) {
        for (int i = 0; i < 4; ++i) pa[i] = float(Signed(neg[i], 0.5));
        // A third turn cycles all three factors; an odd number of negative components reverses its
        // direction.
        CycleFactors(ka, par != 0);
      } else {
        pa[hi] = float(Signed(neg[hi], 1.0));
      }
    } else if (two > big) {
      pa[hi] = float(Signed(neg[hi], kSqrtHalf));
      pa[lo] = float(Signed(neg[lo], kSqrtHalf));
      if (lo > hi) std::swap(lo, hi);
      // When w is involved, the other index is the axis of a quarter turn, and the two remaining
      // axes exchange factors. For (0, 0, 0.6, 0.8), all is 0.7, two about 0.99 and big 0.8, so hi
      // = 3 and lo = 2 become 0 and 1, and the x and y factors are swapped.
      if (hi == 3) {
        static const unsigned int follow[3] = {1, 2, 0};
        hi = follow[lo];
        lo = 3 - hi - lo;
      }
      std::swap(ka[hi], ka[lo]);
    } else {
      pa[hi] = float(Signed(neg[hi], 1.0));
    }
    p = CQuaternion(-pa[0], -pa[1], -pa[2], pa[3]);
  }
  k[0] = ka[0], k[1] = ka[1], k[2] = ka[2];
  return p;
}

}  // namespace

void Decompose(const C4x4TMatrix<float>& m, _MatrixDecomposition& parts) {
  // The transposed linear part, as the decomposition for column vectors
  // expects it.
  D3 a;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = m.m[c][r];
  const double t[3] = {m.m[0][3], m.m[1][3], m.m[2][3]};

  D3 q, s, u;
  const double det = PolarDecomposition(a, q, s);
  double sign = 1.0;
  // QuaternionOf accepts only a proper rotation, so a reflection is moved into sign. For diag(2,
  // 3, -4) the orthogonal factor diag(1, 1, -1) is negated to a half turn about z, with factors 2,
  // 3, 4 and sign -1.
  if (det < 0.0) {
    for (auto& row : q)
      for (double& v : row) v = -v;
    sign = -1.0;
  }
  const CQuaternion rotation = QuaternionOf(q);
  double k[3];
  SpectralDecomposition(s, u, k);
  const CQuaternion stretch = QuaternionOf(u);
  // Snuggle reorders k, so it must run before the scale is stored, and the same p must be appended
  // to the stretch rotation to keep axes and factors paired.
  const CQuaternion p = Snuggle(stretch, k);

  parts.translation.Set(float(t[0]), float(t[1]), float(t[2]));
  parts.scale.Set(float(k[0]), float(k[1]), float(k[2]));
  parts.rotation = rotation;
  parts.stretchRotation = stretch * p;
  parts.sign = sign;
}

C4x4TMatrix<float> Recompose(_MatrixDecomposition& parts) {
  const M4 stretch(parts.stretchRotation);
  M4 stretchInverse;
  // The quaternion matrix is a rotation or the identity, so the inverse is expected to exist;
  // otherwise a default-constructed matrix is returned.
  if (!stretch.GetInverse(stretchInverse)) return M4();
  M4 t, k, f;
  t.m[0][3] = parts.translation.x, t.m[1][3] = parts.translation.y, t.m[2][3] = parts.translation.z;
  k.m[0][0] = parts.scale.x, k.m[1][1] = parts.scale.y, k.m[2][2] = parts.scale.z;
  f.m[0][0] = f.m[1][1] = f.m[2][2] = float(parts.sign);
  // Decompose split the transposed linear part as Q S, so the original one is S Q^T: the stretch
  // stands to the left of the rotation. Quaternion matrices come out transposed, so the stretch is
  // the inverse matrix times k times the matrix, and the rotation needs no further transposing.
  // The order of the factors must not change, except that f, a multiple of the identity on the
  // linear part, merely flips its sign.
  return t * stretchInverse * k * stretch * M4(parts.rotation) * f;
}
