// C3DFace: the face view with geometric measures over the corner points,
// which it reads from the source 3D point list of a geometry bundle: area,
// centre, normal, plane, compactness, convexity, projection into the face's
// own plane, the material id, and the entry points of the polygon
// triangulation. Every corner index of a measured face must index that
// point list.
#pragma once

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list.h"
#include "3dqorl/geometry/point_types.h"

class CGeomInfo;
class CTriangulateFaceHelper;

// A plane (a, b, c, w): the points p with a p.x + b p.y + c p.z + w = 0.
template <class T>
class C4DTVector : public C3DTVector<T> {
 public:
  using C3DTVector<T>::C3DTVector;
  C4DTVector() = default;
  C4DTVector(T a, T b, T c, T w_) : C3DTVector<T>(a, b, c), w(w_) {}
  T w = 0;
};

class C3DFace : public CFace {
 public:
  C3DFace() {}

  // Half the length of (P1 - P0) x (P2 - P0): the area of the triangle of
  // the first three corners; 0 with fewer corners.
  double Area(const CGeomInfo* info) const;
  using CFace::GetCenter;
  // Mean of all corners, flags 0; not a number for a face without corners.
  void GetCenter(const CGeomInfo* info, C3DTPoint<float>& centre) const;
  // Newell's normal, right-handed; (1, 0, 0) and false when degenerate.
  // The output's flags word stays.
  bool GetNormal(const CGeomInfo* info, C3DTVector<float>& normal, bool normalize) const;
  // The same for the n corners of a face over points (none when empty).
  static bool GetNormal(XRecordRun<const C3DTPoint<float>> points, const int* corners, int n,
                        C3DTVector<float>& normal, bool normalize);
  // The plane through the first three corners; (1, 0, 0, 1) when they are
  // degenerate.
  void GetPlane(const CGeomInfo* info, C4DTVector<float>& plane) const;
  // Compactness of the triangle of the first three corners (1 equilateral,
  // towards 0 for slivers); 0 with fewer corners.
  double GetCompacityFactor(const CGeomInfo* info) const;
  // True when no corner turns against the face's turning sense, taken from
  // the first corner whose two sides are not collinear.
  bool IsConvex(const CGeomInfo* info) const;
  // Faces are treated as planar.
  bool IsPlane(const CGeomInfo*) const { return true; }
  // The corners projected into the face's plane, corner 0 at the origin and
  // the first side along x; a counter-clockwise face gives a
  // counter-clockwise polygon. The list is sized to the corner count.
  void Get2DCoordinates(const CGeomInfo* info, C2DPointList& points) const;

  // The second word of the property record (a face of a 3D face list);
  // 0xFFFFFFFF without a property record.
  unsigned int GetMaterialID() const { return GetProperty() ? GetProperty()[1] : 0xFFFFFFFFu; }
  void SetMaterialID(unsigned int id) {
    if (GetProperty()) GetProperty()[1] = id;
  }

  // Polygon triangulation of the face.
  static CTriangulateFaceHelper* InitTriangulation(const CGeomInfo* info);
  static void ReleaseTriangulation(CTriangulateFaceHelper* helper);
  int Triangulate(CTriangulateFaceHelper* helper, int, int);
  int Triangulate(const CGeomInfo* info, int, int);

 private:
  // Corner k of the face in the source point list.
  const C3DTPoint<float>& Corner(XRecordRun<const C3DTPoint<float>> points, int k) const { return points[(*this)[k]]; }
};
