/*
 * Turns axis codes into coordinate indices, measures triangles, deforms points and intersects rays
 * with triangles. The circumradius takes its edge lengths and cross product from Measure, and the
 * point form of the ray test runs the u, v, t form and converts t into a position. Failure is
 * reported as false or infinity, so callers test the result before using the outputs.
 */
#include "3dqorl/geometry/geometry_functions.h"

#include <cmath>
#include <limits>

#include "qorltools/runtime/math_constants.h"

bool GetXYZSwap(unsigned int code, int& first, int& second, int& mirror) {
  if (code == 0) return false;
  // Bits outside 0x77 are ignored, so 0x08 returns true with all three outputs at -1. Code 0x12
  // gives first 0, second 2, mirror 0, and ApplyXYZSwap then turns (1, 2, 3) into (-3, 2, 1).
  first = second = mirror = -1;
  switch (code & 0x70) {
    case 0: break;
    case 0x10: mirror = 0; break;
    case 0x20: mirror = 1; break;
    case 0x40: mirror = 2; break;
    default: return false;
  }
  switch (code & 7) {
    case 0: return true;
    case 1: first = 0, second = 1; return true;
    case 2: first = 0, second = 2; return true;
    case 4: first = 1, second = 2; return true;
    default: return false;
  }
}

double GetCompacityFactor2(const C3DTPoint<float>& p, const C3DTPoint<float>& q, const C3DTPoint<float>& r) {
  const geometry_detail::TriangleMeasures m = geometry_detail::Measure(p, q, r);
  if (m.n2 == 0.0) return std::numeric_limits<double>::infinity();
  // R = abc / (4 area) and area = sqrt(n2) / 2, so the square needs no root: edges 3, 4, 5 give 9
  // * 16 * 25 / (4 * 144) = 6.25 = 2.5^2.
  return m.a2 * m.b2 * m.c2 / (4.0 * m.n2);
}

bool IsInBox(const C3DTPoint<float>& p, const C3DTPoint<float>& min, const C3DTPoint<float>& max) {
  return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

C3DTPoint<float> NoisyWaveFunc(const C3DTPoint<float>& p, const C3DTPoint<float>& origin,
                               const C3DTVector<float>& direction, double amplitude, double frequency,
                               double phase) {
  const float l = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  C3DTPoint<float> out;
  for (int c = 0; c < 3; ++c) {
    // The component is the divisor in the other branch, so a zero one passes the coordinate
    // through.
    if (direction[c] == 0.0f)
      out[c] = p[c];
    else
      out[c] = float(std::sin(((p[c] - origin[c]) * frequency / direction[c] + phase) * (2.0 * kPi)) * l * amplitude);
  }
  return out;
}

template <>
bool C3DTPoint<float>::RayIntersectTriangle(const C3DTVector<float>& dir, const C3DTPoint<float>& v0,
                                            const C3DTVector<float>& e1, const C3DTVector<float>& e2,
                                            C3DRayHit& hit, bool acceptBehind) const {
  constexpr double kEpsilon = 1e-9;
  const C3DTVector<float> p = dir ^ e2;
  const double det = e1 * p;
  if (std::fabs(det) < kEpsilon) return false;
  const C3DTVector<float> s = *this - v0;
  // u and v are stored before their range checks, so hit may be partly overwritten when the answer
  // is false.
  hit.u = (s * p) / det;
  if (hit.u < 0.0 || hit.u > 1.0) return false;
  const C3DTVector<float> q = s ^ e1;
  hit.v = (dir * q) / det;
  if (hit.v < 0.0 || hit.u + hit.v > 1.0) return false;
  hit.t = (e2 * q) / det;
  // t is measured in lengths of dir, which need not be normalised.
  return hit.t > kEpsilon ? true : acceptBehind;
}

template <>
bool C3DTPoint<float>::RayIntersectTrianglePoint(const C3DTVector<float>& dir, const C3DTPoint<float>& v0,
                                                 const C3DTVector<float>& e1, const C3DTVector<float>& e2,
                                                 C3DTPoint<float>* hit) const {
  C3DRayHit h;
  if (!RayIntersectTriangle(dir, v0, e1, e2, h, false)) return false;
  if (hit) {
    *hit = C3DTPoint<float>(float(x + h.t * dir.x), float(y + h.t * dir.y), float(z + h.t * dir.z));
    hit->flags = 0;
  }
  return true;
}
