// Fixtures of the distance, closest-face and triangulation tests: a 3D face
// list over a 3D point list built from coordinate and corner tables, with a
// bundle over both.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"

namespace meshtest {

using Corners = std::vector<std::vector<int>>;

struct Release {
  void operator()(CInstanciatedObject* object) const { DeleteMe(object); }
};

struct Mesh {
  std::unique_ptr<C3DPointList, Release> points{new C3DPointList};
  std::unique_ptr<C3DFaceList, Release> faces{new C3DFaceList};
  CGeomInfo info;

  Mesh(const std::vector<float>& xyz, const Corners& corners) {
    points->SetSize(int(xyz.size() / 3));
    for (int i = 0; i < points->GetSize(); ++i) (*points)[i]->Set(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    faces->SetSize(int(corners.size()));
    for (unsigned int f = 0; f < corners.size(); ++f) {
      int* c = faces->SetFaceSize(f, int(corners[f].size()));
      for (size_t k = 0; k < corners[f].size(); ++k) c[k] = corners[f][k];
    }
    info.SetPointList(points.get(), nullptr, 0);
    info.SetFaceList(faces.get(), nullptr, 0);
  }
};

// A bumpy height field of (cells + 1)² points, two triangles per cell,
// moved by offset along x and y.
inline Mesh HeightField(int cells, float size, float offset = 0.0f) {
  std::vector<float> xyz;
  Corners faces;
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      const float x = size * i / cells, y = size * j / cells;
      xyz.insert(xyz.end(), {offset + x, offset + y, 0.3f * size * std::sin(x * 3 / size) * std::cos(y * 2 / size)});
    }
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
      faces.push_back({a, b, d});
      faces.push_back({a, d, c});
    }
  return Mesh(xyz, faces);
}

// The corners of face f of a list.
inline std::vector<int> CornersOf(const CFaceList& list, unsigned int f) {
  int n = 0;
  const int* c = list.GetIndexes(f, n);
  return c ? std::vector<int>(c, c + n) : std::vector<int>();
}

// The area of the triangle a, b, c of a point list.
inline double TriangleArea(const C3DPointList& p, int a, int b, int c) {
  const C3DTVector<float> u = *p[b] - *p[a], v = *p[c] - *p[a];
  return (u ^ v).Length() / 2;
}

// Newell's area of a polygon of a point list.
inline double PolygonArea(const C3DPointList& p, const std::vector<int>& corners) {
  double nx = 0, ny = 0, nz = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const C3DTPoint<float>& a = *p[corners[i]];
    const C3DTPoint<float>& b = *p[corners[(i + 1) % corners.size()]];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  return std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
}

}  // namespace meshtest
