// Fixtures of the reduction engine's tests: extended point lists and face
// lists built from tables, and quadrics of simple shapes.
#pragma once

#include <memory>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/ext_point.h"
#include "tessarincore/decimation/sym_matrix.h"

namespace dectest {

struct Release {
  void operator()(CInstanciatedObject* object) const { DeleteMe(object); }
};
using ExtPointsPtr = std::unique_ptr<CExtPointList, Release>;
using FacesPtr = std::unique_ptr<C3DFaceList, Release>;
struct ReleaseObject {
  void operator()(C3DExtObject* o) const { DeleteMe(o); }
};
using ObjectPtr = std::unique_ptr<C3DExtObject, ReleaseObject>;

struct XYZ {
  float x, y, z;
};
using Corners = std::vector<std::vector<int>>;

inline ExtPointsPtr MakePoints(const std::vector<XYZ>& xyz) {
  ExtPointsPtr points(new CExtPointList);
  points->SetSize(int(xyz.size()));
  for (size_t i = 0; i < xyz.size(); ++i) (*points)[int(i)]->Set(xyz[i].x, xyz[i].y, xyz[i].z);
  return points;
}

inline FacesPtr MakeFaces(const Corners& faces) {
  FacesPtr list(new C3DFaceList);
  list->SetSize(int(faces.size()));
  for (unsigned int f = 0; f < faces.size(); ++f) {
    int* c = list->SetFaceSize(f, int(faces[f].size()));
    for (size_t k = 0; k < faces[f].size(); ++k) c[k] = faces[f][k];
  }
  return list;
}

// The quadric of the unit plane (a, b, c, d).
inline CSymMatrix PlaneQuadric(double a, double b, double c, double d) {
  CSymMatrix q;
  q.ComputeErrorQuadric(C4DTVector<double>(a, b, c, d));
  return q;
}

// |p - c|²: the sum of the three axis planes through c.
inline CSymMatrix PointQuadric(double x, double y, double z) {
  CSymMatrix q = PlaneQuadric(1, 0, 0, -x);
  q += PlaneQuadric(0, 1, 0, -y);
  q += PlaneQuadric(0, 0, 1, -z);
  return q;
}

}  // namespace dectest
