// The free geometry functions of the library: decoding of axis codes, the
// two triangle quality measures, the box test, the wave deformation and the
// ray-triangle intersection used by picking.
#pragma once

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

// 4 sqrt(3) area / (a^2 + b^2 + c^2): 1 for an equilateral triangle, 0 for a
// degenerate one (three equal points included).
double GetCompacityFactor(const C3DTPoint<float>& p, const C3DTPoint<float>& q, const C3DTPoint<float>& r);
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
