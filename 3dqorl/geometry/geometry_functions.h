// The free geometry functions of the library: decoding of axis codes, the
// two triangle quality measures, the box test, the wave deformation and the
// ray-triangle intersection used by picking.
#pragma once

#include <cmath>

#include "3dqorl/geometry/point_types.h"

// Decodes an axis code into the two coordinates to exchange (0 x, 1 y, 2 z)
// and the one to negate, -1 standing for none. Code 0 gives false and leaves
// the outputs; otherwise they are reset to -1 first and an invalid swap or
// mirror part gives false.
bool GetXYZSwap(unsigned int code, int& first, int& second, int& mirror);

// Applies a decoded code to the three coordinates at c: the exchange, then
// the sign flip (so 0 becomes -0).
inline void ApplyXYZSwap(float* c, int first, int second, int mirror) {
  if (first >= 0) {
    const float t = c[first];
    c[first] = c[second];
    c[second] = t;
  }
  if (mirror >= 0) c[mirror] = -c[mirror];
}

namespace geometry_detail {

// The three squared edge lengths of a triangle, the cross product
// (q - p) ^ (r - p) and its squared length, in double from float
// differences.
struct TriangleMeasures {
  double a2, b2, c2, n2;
  double nx, ny, nz;
};

inline TriangleMeasures Measure(const C3DTPoint<float>& p, const C3DTPoint<float>& q, const C3DTPoint<float>& r) {
  const C3DTVector<float> u = q - p, v = r - p, w = r - q;
  const double nx = double(u.y) * v.z - double(u.z) * v.y;
  const double ny = double(u.z) * v.x - double(u.x) * v.z;
  const double nz = double(u.x) * v.y - double(u.y) * v.x;
  return {u.SquaredLength(), v.SquaredLength(), w.SquaredLength(), nx * nx + ny * ny + nz * nz, nx, ny, nz};
}

// GetCompacityFactor from the measures.
inline double CompacityOf(const TriangleMeasures& m) {
  const double sum = m.a2 + m.b2 + m.c2;
  if (sum == 0.0) return 0.0;
  return 6.928203230275509 * (std::sqrt(m.n2) / 2.0) / sum;
}

// The cross product as C3DTVector<float>'s ^ forms it from the same
// differences: each component rounded to float.
inline C3DTVector<float> CrossOf(const TriangleMeasures& m) {
  return C3DTVector<float>(static_cast<float>(m.nx), static_cast<float>(m.ny), static_cast<float>(m.nz));
}

}  // namespace geometry_detail

// 4 sqrt(3) area / (a^2 + b^2 + c^2): 1 for an equilateral triangle, 0 for a
// degenerate one (three equal points included). Inline: the reduction's
// grading measures every changed face twice.
inline double GetCompacityFactor(const C3DTPoint<float>& p, const C3DTPoint<float>& q, const C3DTPoint<float>& r) {
  return geometry_detail::CompacityOf(geometry_detail::Measure(p, q, r));
}
// The squared circumradius; infinite for a degenerate triangle.
double GetCompacityFactor2(const C3DTPoint<float>& p, const C3DTPoint<float>& q, const C3DTPoint<float>& r);

// min <= p <= max on all three axes, bounds included.
bool IsInBox(const C3DTPoint<float>& p, const C3DTPoint<float>& min, const C3DTPoint<float>& max);

// Each coordinate c: p.c when direction.c is 0, else
// sin(((p.c - origin.c) frequency / direction.c + phase) 2 pi) |direction| amplitude.
// The result's flags word is 0.
C3DTPoint<float> NoisyWaveFunc(const C3DTPoint<float>& p, const C3DTPoint<float>& origin,
                               const C3DTVector<float>& direction, double amplitude, double frequency,
                               double phase);

// Moller-Trumbore with the determinant epsilon 1e-9: false for a ray
// parallel to the triangle or missing it; a hit behind the origin (t not
// above 1e-9) answers acceptBehind.
template <>
bool C3DTPoint<float>::RayIntersectTriangle(const C3DTVector<float>& dir, const C3DTPoint<float>& v0,
                                            const C3DTVector<float>& e1, const C3DTVector<float>& e2,
                                            C3DRayHit& hit, bool acceptBehind) const;
// The same in front of the origin only; hit, when given, receives the point.
template <>
bool C3DTPoint<float>::RayIntersectTrianglePoint(const C3DTVector<float>& dir, const C3DTPoint<float>& v0,
                                                 const C3DTVector<float>& e1, const C3DTVector<float>& e2,
                                                 C3DTPoint<float>* hit) const;
