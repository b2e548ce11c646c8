// Distance rules between a point and one face: the plane through three
// corners, the distance to a segment, to a triangle and to a quadrangle.
// The face-list forms (C3DFaceList::GetDistanceToFace and
// GetDistanceToFacePlane) apply them to a face by index; the closest-face
// search uses the plane rule for its per-face cache and the segment rule for
// its exact distances.
#pragma once

#include "3dqorl/geometry/point_types.h"

// The plane n·p + d = 0 through three corners.
struct C3DThreePointPlane {
  C3DTVector<float> normal;
  float offset = 0.0f;
};

// The plane through a, b, c: the normal is (b − a) × (c − a), computed in
// double and rounded to float, divided by its length when normalise is
// set; d = −(n · a). A normal shorter than 1e-15 gives the plane
// (1, 0, 0), 1 and false (degenerate); true otherwise. Without normalise
// the result is always true.
bool GetThreePointPlane(const C3DTPoint<float>& a, const C3DTPoint<float>& b, const C3DTPoint<float>& c,
                        C3DThreePointPlane& plane, bool normalise);

// Distance from p to the segment [a, b] in double precision. A zero-length
// segment gives not-a-number, which never compares below a distance.
double GetPointSegmentDistance(const C3DTPoint<double>& p, const C3DTPoint<double>& a, const C3DTPoint<double>& b);
double GetPointSegmentDistance(const double p[3], const double a[3], const double b[3]);

// Distance from p to the triangle p0, p1, p2 (corners in face order): the
// height above its plane when p projects inside it or onto an edge, the
// nearest edge's distance otherwise.
double GetPointTriangleDistance(const C3DTPoint<float>& p, const C3DTPoint<float>& p0, const C3DTPoint<float>& p1,
                                const C3DTPoint<float>& p2);
// The same for the quadrangle p0 .. p3, whose plane is taken at corner 0.
double GetPointQuadrangleDistance(const C3DTPoint<float>& p, const C3DTPoint<float>& p0,
                                  const C3DTPoint<float>& p1, const C3DTPoint<float>& p2,
                                  const C3DTPoint<float>& p3);
