// The quadric computations of the reduction engine: the initial quadric of
// every point from the planes of its faces, the error of a point, the free
// optimum of a quadric and the cheapest point on an edge.
//
// CQuadricPlacement holds the scratch of the two searches (the inverse of
// the quadric's 3x3 block and the line-search vectors). Each reducible
// object owns one, so costing writes into the object and allocates nothing.
#pragma once

#include <vector>

#include "3dqorl/geometry/point_types.h"
#include "tessarincore/decimation/contraction_cost.h"
#include "tessarincore/decimation/ext_point.h"
#include "tessarincore/decimation/sym_matrix.h"

class CFaceList;
class C3DPointList;

// Below these the searches give up: a determinant relative to the sum of
// the magnitudes of its products, and twice the error's curvature along the
// edge.
inline constexpr double kInverseRelativeDeterminant = 1e-12;
inline constexpr double kLineCurvatureLimit = 1e-15;
// A face whose first three corners span a normal shorter than this is
// degenerate.
inline constexpr double kDegenerateNormalLength = 1e-15;

// The normal (b - a) x (c - a) of three corners in double, not normalised.
inline C3DTVector<double> CornerNormal(const C3DTPoint<float>& a, const C3DTPoint<float>& b,
                                       const C3DTPoint<float>& c) {
  const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
  const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
  return C3DTVector<double>(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}

class CQuadricPlacement {
 public:
  // The error of p under q, in double from the float coordinates.
  static double ComputePointCost(const CSymMatrix& q, const C3DTPoint<float>& p) {
    return q.Evaluate(p.x, p.y, p.z);
  }

  // The free optimum -A⁻¹b into out's coordinates (its flags stay); false,
  // with out untouched, when the block is singular or nearly so.
  bool InverseExist(const CSymMatrix& q, C3DTPoint<float>& out);

  // The minimum of the error along second + t (first - second), t held to
  // [0, 1], stored in the record as t with the flags 17 (t = 0), 13 (t = 1)
  // or 9 (inside). False, record untouched, when the error does not rise
  // along the edge. The record's cost is not set.
  bool FindBestPosOnLine(const CSymMatrix& q, const C3DExtPoint& first, const C3DExtPoint& second,
                         CInitialCost* record);

  // The inverse block of the last successful InverseExist, row by row over
  // the upper triangle: i00, i01, i02, i11, i12, i22.
  const double* GetInverseBlock() const { return m_inverse; }

 private:
  // d = first - second, A d, A second, second in double.
  C3DTVector<double> m_line[4];
  double m_inverse[6] = {0, 0, 0, 0, 0, 0};
};

// The scale at which a point's part of an object (the points joined to it
// through faces) measures degeneracy: the squared diagonal of the part's
// bounding box, held to 1 at most, so that the absolute thresholds stay as
// they are for parts at least that large and shrink with tinier ones.
// Computed for every point at the first question.
class CPointToFaceGraph;

class CPartScale {
 public:
  CPartScale(const CFaceList& faces, const C3DPointList& points) : m_faces(faces), m_points(points) {}
  double At(int point);

 private:
  const CFaceList& m_faces;
  const C3DPointList& m_points;
  std::vector<double> m_scale;
};

// Sets the quadric of every point of points to the sum of the plane forms
// of the faces around it: for each face with three corners or more, the
// unit plane through its first three corners is added to every corner of
// the face, without any weighting. Faces whose normal is shorter than 1e-15
// (times the scale of their part, CPartScale) get face property 1 and add
// nothing; so do faces with a corner that is not a point of the list. True
// when some face was marked so. Given graph, the point-to-face graph of
// faces as they stand, the sums are made point by point on the team, to
// the same bits.
bool ComputePointsQuadric(CExtPointList& points, CFaceList& faces, const CPointToFaceGraph* graph = nullptr);
