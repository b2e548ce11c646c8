/*
 * Reads single elements of the packed symmetric matrix and multiplies vectors by it, taking each
 * value below the diagonal from its mirror above.
 */
#include "tessarincore/decimation/sym_matrix.h"

double CSymMatrix::operator()(int i, int j) const {
  // Index of (row, column) in the upper triangle, row <= column.
  static constexpr int kIndex[4][4] = {{Q00, Q01, Q02, Q03}, {Q01, Q11, Q12, Q13}, {Q02, Q12, Q22, Q23},
                                       {Q03, Q13, Q23, Q33}};
  if (i < 0 || i > 3 || j < 0 || j > 3) return 0.0;
  return q[kIndex[i][j]];
}

// The input is copied to locals first, so out and in may be the same vector.
void CSymMatrix::Mult(C3DTVector<double>& out, const C3DTVector<double>& in) const {
  const double x = in.x, y = in.y, z = in.z;
  out.x = q[Q00] * x + q[Q01] * y + q[Q02] * z;
  out.y = q[Q01] * x + q[Q11] * y + q[Q12] * z;
  out.z = q[Q02] * x + q[Q12] * y + q[Q22] * z;
}

void CSymMatrix::OldMult(C3DTVector<float>& out, const C3DTVector<float>& in) const {
  float x = in.x, y = in.y, z = in.z;
  // A w of 2 halves the input before the rows are applied; at or below the limit, negative values
  // included, the input stays undivided.
  const double w = q[Q03] * x + q[Q13] * y + q[Q23] * z + q[Q33];
  if (w > 1e-15) {
    x = static_cast<float>(x / w), y = static_cast<float>(y / w), z = static_cast<float>(z / w);
  }
  out.x = static_cast<float>(q[Q00] * x + q[Q01] * y + q[Q02] * z + q[Q03]);
  out.y = static_cast<float>(q[Q01] * x + q[Q11] * y + q[Q12] * z + q[Q13]);
  out.z = static_cast<float>(q[Q02] * x + q[Q12] * y + q[Q22] * z + q[Q23]);
}
