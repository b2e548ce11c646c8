// Fixtures of the face-graph, point-status, tagging and cleaning tests:
// face lists built from corner tables, point lists of a given size, and a
// bundle over both.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"

namespace graphtest {

using Corners = std::vector<std::vector<int>>;

// Shared objects go back through their reference count.
struct Release {
  void operator()(CInstanciatedObject* object) const { DeleteMe(object); }
};
using FaceListPtr = std::unique_ptr<CUVWFaceList, Release>;
using PointListPtr = std::unique_ptr<C3DPointList, Release>;

// Fills a list with the faces of the table, in order.
inline void Fill(CFaceList& list, const Corners& faces) {
  list.SetSize(static_cast<int>(faces.size()));
  for (unsigned int f = 0; f < faces.size(); ++f) {
    int* c = list.SetFaceSize(f, static_cast<int>(faces[f].size()));
    for (size_t k = 0; k < faces[f].size(); ++k) c[k] = faces[f][k];
  }
  list.UpdateList(nullptr);
}

inline FaceListPtr MakeFaces(const Corners& faces) {
  FaceListPtr list(new CUVWFaceList);
  Fill(*list, faces);
  return list;
}

// The corners of face f.
inline std::vector<int> CornersOf(const CFaceList& list, unsigned int f) {
  int n = 0;
  const int* c = list.GetIndexes(f, n);
  return std::vector<int>(c, c + n);
}

inline Corners AllCorners(const CFaceList& list) {
  Corners out;
  for (unsigned int f = 0; f < list.GetSize(); ++f) out.push_back(CornersOf(list, f));
  return out;
}

// count points (i, 0, 0) with no flags.
inline PointListPtr MakePoints(int count) {
  PointListPtr points(new C3DPointList);
  points->SetSize(count);
  for (int i = 0; i < count; ++i) (*points)[i]->Set(float(i), 0.0f, 0.0f);
  return points;
}

// A face list with its point list and the bundle over both.
struct Mesh {
  FaceListPtr faces;
  PointListPtr points;
  std::unique_ptr<CGeomInfo> info;

  Mesh(const Corners& corners, int pointCount)
      : faces(MakeFaces(corners)), points(MakePoints(pointCount)),
        info(std::make_unique<CGeomInfo>(faces.get(), points.get())) {}
};

// The quads of a grid of cols x rows cells over (cols + 1) x (rows + 1)
// points, numbered row by row, all turning the same way.
inline Corners GridQuads(int cols, int rows) {
  Corners quads;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const int p = y * (cols + 1) + x;
      quads.push_back({p, p + 1, p + cols + 2, p + cols + 1});
    }
  return quads;
}

// The values of a set, sorted.
inline std::vector<int> Sorted(const CHashTable<int>& set) {
  std::vector<int> v;
  for (unsigned int pos = set.GetFirst(); pos != 0xFFFFFFFFu;) v.push_back(set.GetNext(pos));
  std::sort(v.begin(), v.end());
  return v;
}
inline std::vector<int> Sorted(const int* values, int count) {
  std::vector<int> v(values, values + count);
  std::sort(v.begin(), v.end());
  return v;
}
inline CHashTable<int> SetOf(std::initializer_list<int> values) {
  CHashTable<int> set;
  for (int v : values) set.Insert(v);
  return set;
}

}  // namespace graphtest
