// Fixtures of the reduction engine's tests: extended point lists and face
// lists built from tables, and quadrics of simple shapes.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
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

// The faces of an n x n grid over (n + 1)² points in rows, each square as
// two triangles.
inline Corners GridFaces(int n) {
  Corners f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      f.push_back({a, b, d});
      f.push_back({a, d, c});
    }
  return f;
}

struct Mesh {
  std::vector<XYZ> points;
  Corners faces;
};

// The icosahedron subdivided levels times onto the unit sphere (5120 faces
// at level 4).
inline Mesh IcosphereMesh(int levels) {
  const float t = float((1 + std::sqrt(5.0)) / 2);
  std::vector<dectest::XYZ> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  dectest::Corners f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                        {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                        {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  auto unit = [](dectest::XYZ p) {
    const double l = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    return dectest::XYZ{float(p.x / l), float(p.y / l), float(p.z / l)};
  };
  for (auto& p : v) p = unit(p);
  for (int level = 0; level < levels; ++level) {
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto it = middle.find(key);
      if (it != middle.end()) return it->second;
      v.push_back(unit({(v[a].x + v[b].x) / 2, (v[a].y + v[b].y) / 2, (v[a].z + v[b].z) / 2}));
      return middle[key] = int(v.size()) - 1;
    };
    dectest::Corners next;
    for (const auto& c : f) {
      const int ab = mid(c[0], c[1]), bc = mid(c[1], c[2]), ca = mid(c[2], c[0]);
      next.push_back({c[0], ab, ca});
      next.push_back({c[1], bc, ab});
      next.push_back({c[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    f = next;
  }
  return {v, f};
}

// An n x n grid of quads as two triangles each, (n + 1)² points in rows,
// point(x, y) placing each.
template <class P>
inline Mesh GridMesh(int n, P point) {
  Mesh m;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) m.points.push_back(point(x, y));
  m.faces = GridFaces(n);
  return m;
}

inline ObjectPtr Icosphere(int levels) {
  const Mesh m = IcosphereMesh(levels);
  return ObjectPtr(new C3DExtObject(MakePoints(m.points).release(), MakeFaces(m.faces).release(), nullptr));
}

}  // namespace dectest
