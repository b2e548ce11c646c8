/*
 * Measures one face from its corner coordinates. Each measure resolves the bundle's source points
 * once through PointsOf, then reads corners by index into that run; nothing is cached, so results
 * follow the current points. Area, GetPlane and GetCompacityFactor look at the first three corners
 * alone, whereas GetNormal, GetCenter and IsConvex walk the whole outline. Get2DCoordinates builds
 * its axes on the GetNormal result. Missing points or too few corners lead to a fallback value or
 * an early return.
 */
#include "3dqorl/geometry/face_geometry.h"

#include <cmath>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/geometry_functions.h"
#include "3dqorl/geometry/point_list_3d.h"

namespace {

// Compared with single components in IsNullVector and GetNormal, but with the vector length in
// GetPlane.
constexpr double kNullThreshold = 1e-15;

// A null bundle and a bundle without a 3D list both give an empty run, so callers need just one
// test.
XRecordRun<const C3DTPoint<float>> PointsOf(const CGeomInfo* info) {
  const C3DPointList* list = info ? info->GetSrc3DPointList() : nullptr;
  return list ? list->Records() : XRecordRun<const C3DTPoint<float>>();
}

bool IsNullVector(const C3DTVector<float>& v) {
  return std::fabs(v.x) < kNullThreshold && std::fabs(v.y) < kNullThreshold && std::fabs(v.z) < kNullThreshold;
}

}  // namespace

double C3DFace::Area(const CGeomInfo* info) const {
  const auto p = PointsOf(info);
  if (!p || GetSize() < 3) return 0.0;
  const C3DTPoint<float>& a = Corner(p, 0);
  const C3DTVector<float> u = Corner(p, 1) - a;
  const C3DTVector<float> v = Corner(p, 2) - a;
  // Widening one factor makes each product double, so the float products are not rounded before
  // they cancel.
  const double x = double(u.y) * v.z - double(u.z) * v.y;
  const double y = double(u.z) * v.x - double(u.x) * v.z;
  const double z = double(u.x) * v.y - double(u.y) * v.x;
  return 0.5 * std::sqrt(x * x + y * y + z * z);
}

void C3DFace::GetCenter(const CGeomInfo* info, C3DTPoint<float>& centre) const {
  const auto p = PointsOf(info);
  const int n = GetSize();
  double x = 0.0, y = 0.0, z = 0.0;
  for (int k = 0; p && k < n; ++k) {
    const C3DTPoint<float>& c = Corner(p, k);
    x += c.x;
    y += c.y;
    z += c.z;
  }
  // A face without corners gives 0 / 0.
  const double d = double(n);
  centre.Set(float(x / d), float(y / d), float(z / d));
  centre.flags = 0;
}

bool C3DFace::GetNormal(const CGeomInfo* info, C3DTVector<float>& normal, bool normalize) const {
  return GetNormal(PointsOf(info), GetIndexes(), GetSize(), normal, normalize);
}

bool C3DFace::GetNormal(XRecordRun<const C3DTPoint<float>> p, const int* corners, int n, C3DTVector<float>& normal,
                        bool normalize) {
  // Newell's sum: its length is twice the area of a planar face. For (0,0,0), (1,0,0), (0,1,0)
  // only side 1-2 adds to z, (1 - 0) * (0 + 1) = 1, giving (0, 0, 1).
  if (p && n >= 3) {
    auto corner = [&](int k) -> const C3DTPoint<float>& { return p[corners[k]]; };
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // The closing side first, then sides 0-1, 1-2, ...; the sums stay in
    // float as they grow.
    auto add = [&](const C3DTPoint<float>& a, const C3DTPoint<float>& b) {
      x = float(x + double(a.y - b.y) * double(a.z + b.z));
      y = float(y + double(a.z - b.z) * double(a.x + b.x));
      z = float(z + double(a.x - b.x) * double(a.y + b.y));
    };
    add(corner(n - 1), corner(0));
    for (int i = 0; i + 1 < n; ++i) add(corner(i), corner(i + 1));
    normal.Set(x, y, z);
    if (std::fabs(x) >= kNullThreshold || std::fabs(y) >= kNullThreshold || std::fabs(z) >= kNullThreshold) {
      if (normalize) normal.Normalize();
      return true;
    }
  }
  normal.Set(1.0f, 0.0f, 0.0f);
  return false;
}

// Collinear first corners give the fallback even where GetNormal succeeds, as with (0,0,0),
// (1,0,0), (2,0,0), (0,1,0).
void C3DFace::GetPlane(const CGeomInfo* info, C4DTVector<float>& plane) const {
  const auto p = PointsOf(info);
  if (p && GetSize() >= 3) {
    const C3DTPoint<float>& a = Corner(p, 0);
    const C3DTVector<float> cross = (Corner(p, 1) - a) ^ (Corner(p, 2) - a);
    const double length = cross.Length();
    if (!(length < kNullThreshold)) {
      plane.Set(float(cross.x / length), float(cross.y / length), float(cross.z / length));
      // Uses the normal already divided by its length, so that corner 0 satisfies the plane
      // equation.
      plane.w = -(plane.x * a.x + plane.y * a.y + plane.z * a.z);
      return;
    }
  }
  plane.Set(1.0f, 0.0f, 0.0f);
  plane.w = 1.0f;
}

double C3DFace::GetCompacityFactor(const CGeomInfo* info) const {
  const auto p = PointsOf(info);
  if (!p || GetSize() < 3) return 0.0;
  // The :: is needed: the member of the same name would otherwise hide the free function.
  return ::GetCompacityFactor(Corner(p, 0), Corner(p, 1), Corner(p, 2));
}

bool C3DFace::IsConvex(const CGeomInfo* info) const {
  const auto p = PointsOf(info);
  const int n = GetSize();
  if (!p || n <= 3) return true;
  // The turn at each corner k is (side into k) x (side out of k), taken for
  // corners 1, 2, ..., n-1, 0. The first turn that is not null fixes the
  // turning sense (collinear first corners give a null turn and must not);
  // a later turn against it makes the face concave.
  C3DTVector<float> reference;
  bool haveReference = false;
  C3DTVector<float> in = Corner(p, 1) - Corner(p, 0);
  for (int i = 1; i <= n; ++i) {
    // With n = 4, i = 3 takes side 3-0 and i = 4 takes side 0-1, so the last turn tested is at
    // corner 0.
    const C3DTVector<float> out = Corner(p, (i + 1) % n) - Corner(p, i % n);
    const C3DTVector<float> turn = in ^ out;
    if (!haveReference) {
      if (!IsNullVector(turn)) {
        reference = turn;
        haveReference = true;
      }
    } else if (turn * reference < 0.0) {
      return false;
    }
    in = out;
  }
  return true;
}

void C3DFace::Get2DCoordinates(const CGeomInfo* info, C2DPointList& points) const {
  const auto p = PointsOf(info);
  const int n = GetSize();
  if (!p || n <= 1) return;
  points.SetSize(n, true, -1);
  C3DTVector<float> normal;
  // The list already has n entries here, so its size does not show whether the projection took
  // place.
  if (!GetNormal(info, normal, true)) return;
  const C3DTPoint<float>& origin = Corner(p, 0);
  // The first side that is not null gives the x axis.
  C3DTVector<float> u = Corner(p, 1) - origin;
  // If corner 1 coincides with corner 0, u is null and the vector to corner 2 is tried next.
  for (int i = 2; i < n && IsNullVector(u); ++i) u = Corner(p, i) - origin;
  C3DTVector<float> xAxis = u;
  xAxis.Normalize();
  // This operand order keeps the winding: normal (0, 0, 1) and u (2, 0, 0) give (0, 2, 0), hence y
  // axis (0, 1, 0).
  C3DTVector<float> yAxis = normal ^ u;
  yAxis.Normalize();
  for (int j = 1; j < n; ++j) {
    const C3DTVector<float> d = Corner(p, j) - origin;
    C2DTPoint<float>* q = points[j];
    q->x = float(xAxis * d);
    q->y = float(yAxis * d);
  }
}
