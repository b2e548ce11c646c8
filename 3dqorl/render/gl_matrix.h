// Column-order 4 x 4 float matrices as OpenGL takes them, built directly
// in place of the fixed-function matrix helpers: perspective, orthographic
// and look-at matrices, products and the row-major to column-order
// transpose.
#pragma once

#include <array>

#include "3dqorl/geometry/matrix.h"

namespace glmatrix {

using Mat = std::array<float, 16>;

Mat Identity();
// As gluPerspective: field of view in degrees.
Mat Perspective(double fovY, double aspect, double zNear, double zFar);
// As glOrtho.
Mat Ortho(double left, double right, double bottom, double top, double zNear, double zFar);
// As gluLookAt.
Mat LookAt(const double eye[3], const double centre[3], const double up[3]);
// a * b.
Mat Multiply(const Mat& a, const Mat& b);
// The column-order form of a row-major scene matrix.
Mat FromRowMajor(const C4x4TMatrix<float>& m);
// The determinant of the upper 3 x 3.
float Determinant3(const Mat& m);

}  // namespace glmatrix
