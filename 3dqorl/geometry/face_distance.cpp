#include "3dqorl/geometry/face_distance.h"

#include <cmath>
#include <limits>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

inline int Sign(double v) { return (v > 0) - (v < 0); }

// Side of p against the edge e starting at s in a face of normal n: +1 on
// the inner side, 0 on the edge line, −1 outside (for the normal the face
// rules use). The cross product is rounded to float.
inline int EdgeSign(const C3DTVector<float>& e, const C3DTVector<float>& n, const C3DTPoint<float>& s,
                    const C3DTPoint<float>& p) {
  return Sign((e ^ n) * (p - s));
}

// Distance from p to the segment from a along e, with the foot a + t·e
// rounded to float as the face rules take it.
double EdgeDistance(const C3DTPoint<float>& p, const C3DTPoint<float>& a, const C3DTVector<float>& e) {
  double t = (p - a) * e / e.SquaredLength();
  if (t < 0) t = 0;
  else if (t > 1) t = 1;
  const double dx = double(a.x) + float(e.x * t) - p.x;
  const double dy = double(a.y) + float(e.y * t) - p.y;
  const double dz = double(a.z) + float(e.z * t) - p.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The nearest of a face's edges; not-a-number distances never win.
double NearestEdge(const C3DTPoint<float>& p, const C3DTPoint<float>* corners, const C3DTVector<float>* edges,
                   int n) {
  double best = kInfinity;
  for (int i = 0; i < n; ++i) {
    const double d = EdgeDistance(p, corners[i], edges[i]);
    if (d < best) best = d;
  }
  return best;
}

// The rule shared by triangles and quadrangles: the height above the plane
// of normal n when at least n − 1 edge tests put p inside, else the nearest
// edge.
double PolygonDistance(const C3DTPoint<float>& p, const C3DTPoint<float>* corners, int n,
                       const C3DTVector<float>& normal) {
  C3DTVector<float> edges[4];
  int signs = 0;
  for (int i = 0; i < n; ++i) {
    edges[i] = corners[(i + 1) % n] - corners[i];
    signs += EdgeSign(edges[i], normal, corners[i], p);
  }
  if (signs >= n - 1) return std::fabs(normal * (p - corners[0])) / normal.Length();
  return NearestEdge(p, corners, edges, n);
}

}  // namespace

bool GetThreePointPlane(const C3DTPoint<float>& a, const C3DTPoint<float>& b, const C3DTPoint<float>& c,
                        C3DThreePointPlane& plane, bool normalise) {
  C3DTVector<float> n = (b - a) ^ (c - a);
  if (normalise) {
    const double length = n.Length();
    if (length < 1e-15) {
      plane.normal = C3DTVector<float>(1.0f, 0.0f, 0.0f);
      plane.offset = 1.0f;
      return false;
    }
    n = C3DTVector<float>(float(n.x / length), float(n.y / length), float(n.z / length));
  }
  plane.normal = n;
  plane.offset = float(-(double(n.x) * a.x + double(n.y) * a.y + double(n.z) * a.z));
  return true;
}

double GetPointSegmentDistance(const double p[3], const double a[3], const double b[3]) {
  const double ex = b[0] - a[0], ey = b[1] - a[1], ez = b[2] - a[2];
  double t = ((p[0] - a[0]) * ex + (p[1] - a[1]) * ey + (p[2] - a[2]) * ez) / (ex * ex + ey * ey + ez * ez);
  if (t < 0) t = 0;
  else if (t > 1) t = 1;
  const double dx = a[0] + t * ex - p[0], dy = a[1] + t * ey - p[1], dz = a[2] + t * ez - p[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double GetPointSegmentDistance(const C3DTPoint<double>& p, const C3DTPoint<double>& a, const C3DTPoint<double>& b) {
  const double pp[3] = {p.x, p.y, p.z}, aa[3] = {a.x, a.y, a.z}, bb[3] = {b.x, b.y, b.z};
  return GetPointSegmentDistance(pp, aa, bb);
}

double GetPointTriangleDistance(const C3DTPoint<float>& p, const C3DTPoint<float>& p0, const C3DTPoint<float>& p1,
                                const C3DTPoint<float>& p2) {
  const C3DTPoint<float> corners[3] = {p0, p1, p2};
  return PolygonDistance(p, corners, 3, (p1 - p0) ^ (p0 - p2));
}

double GetPointQuadrangleDistance(const C3DTPoint<float>& p, const C3DTPoint<float>& p0,
                                  const C3DTPoint<float>& p1, const C3DTPoint<float>& p2,
                                  const C3DTPoint<float>& p3) {
  const C3DTPoint<float> corners[4] = {p0, p1, p2, p3};
  return PolygonDistance(p, corners, 4, (p1 - p0) ^ (p0 - p3));
}

// ---- the list's distance operations

namespace {

// The corner points of a face, or 0 when a corner lies outside the points.
int FaceCorners(const C3DFaceList& list, const C3DPointList& points, unsigned int face, const C3DTPoint<float>** out,
                int most) {
  int count = 0;
  const int* corners = list.GetIndexes(face, count);
  if (count > most) return count;
  for (int k = 0; k < count; ++k) {
    out[k] = points.ElementAt(corners[k]);
    if (out[k] == nullptr) return 0;
  }
  return count;
}

}  // namespace

double C3DFaceList::GetDistanceToFace(CGeomInfo* info, unsigned int face, const C3DTPoint<float>& point) {
  const C3DPointList* points = info ? info->GetSrc3DPointList(false) : nullptr;
  if (points == nullptr || face >= GetSize()) return kInfinity;
  const C3DTPoint<float>* c[4];
  switch (FaceCorners(*this, *points, face, c, 4)) {
    case 3: return GetPointTriangleDistance(point, *c[0], *c[1], *c[2]);
    case 4: return GetPointQuadrangleDistance(point, *c[0], *c[1], *c[2], *c[3]);
    default: return kInfinity;
  }
}

double C3DFaceList::GetDistanceToFacePlane(CGeomInfo* info, unsigned int face, const C3DTPoint<float>& point,
                                           bool absolute) {
  const C3DPointList* points = info ? info->GetSrc3DPointList(false) : nullptr;
  if (points == nullptr || face >= GetSize()) return kInfinity;
  int count = 0;
  const int* corners = GetIndexes(face, count);
  if (count < 3) return kInfinity;
  if (count > 3) {
    C3DFace view;
    if (!GetFace(face, view) || !view.IsPlane(info)) return kInfinity;
  }
  const C3DTPoint<float>* a = points->ElementAt(corners[0]);
  const C3DTPoint<float>* b = points->ElementAt(corners[1]);
  const C3DTPoint<float>* c = points->ElementAt(corners[2]);
  if (!a || !b || !c) return kInfinity;
  C3DThreePointPlane plane;
  // Corners without a plane have no distance to it.
  if (!GetThreePointPlane(*a, *b, *c, plane, true)) return kInfinity;
  const float v = plane.normal.x * point.x + plane.normal.y * point.y + plane.normal.z * point.z + plane.offset;
  return absolute ? std::fabs(v) : v;
}
