// Meshes of the mesh-comparison tests and benchmarks: a square grid of
// triangles at a height, a UV sphere, an icosahedron, built as polygon
// objects released at the end of the scope.
#pragma once

#include <cmath>
#include <vector>

#include "3dqorl/objects/geom_object.h"

namespace comparetest {

struct Object {
  C3DObject* object = nullptr;

  Object(const std::vector<float>& xyz, const std::vector<std::vector<int>>& corners) {
    auto* points = new C3DPointList;
    points->SetSize(int(xyz.size() / 3));
    for (int i = 0; i < points->GetSize(); ++i) (*points)[i]->Set(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    auto* faces = new C3DFaceList;
    faces->SetSize(int(corners.size()));
    for (unsigned int f = 0; f < corners.size(); ++f) {
      int* c = faces->SetFaceSize(f, int(corners[f].size()));
      for (size_t k = 0; k < corners[f].size(); ++k) c[k] = corners[f][k];
    }
    faces->UpdateList(nullptr);
    object = new C3DObject(points, faces, nullptr);
  }
  Object(const Object&) = delete;
  Object(Object&& o) noexcept : object(o.object) { o.object = nullptr; }
  ~Object() {
    if (object) DeleteMe(object);
  }
  C3DObject* operator->() const { return object; }
};

// The square [0, size]² at height z, n × n cells of two triangles each.
inline Object Grid(int n, float size, float z) {
  std::vector<float> xyz;
  std::vector<std::vector<int>> faces;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) xyz.insert(xyz.end(), {size * i / n, size * j / n, z});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      faces.push_back({a, b, d});
      faces.push_back({a, d, c});
    }
  return Object(xyz, faces);
}

// The unit sphere with rings latitude bands and segments longitude bands
// (2 × segments × (rings − 1) triangles), optionally scaled.
inline Object Sphere(int rings, int segments, float radius = 1.0f) {
  const double pi = 3.14159265358979323846;
  std::vector<float> xyz{0, 0, radius};
  for (int r = 1; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const double t = pi * r / rings, p = 2 * pi * s / segments;
      xyz.insert(xyz.end(), {float(radius * std::sin(t) * std::cos(p)), float(radius * std::sin(t) * std::sin(p)),
                             float(radius * std::cos(t))});
    }
  xyz.insert(xyz.end(), {0, 0, -radius});
  const int south = int(xyz.size() / 3) - 1;
  std::vector<std::vector<int>> faces;
  auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
  for (int s = 0; s < segments; ++s) faces.push_back({0, at(1, s), at(1, s + 1)});
  for (int r = 1; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      faces.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
      faces.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    }
  for (int s = 0; s < segments; ++s) faces.push_back({at(rings - 1, s), south, at(rings - 1, s + 1)});
  return Object(xyz, faces);
}

// The icosahedron inscribed in the unit sphere.
inline Object Icosahedron() {
  const double g = (1 + std::sqrt(5.0)) / 2, s = 1 / std::sqrt(1 + g * g);
  const float a = float(s), b = float(g * s);
  return Object({-a, b, 0, a, b, 0, -a, -b, 0, a, -b, 0, 0, -a, b, 0, a, b, 0, -a, -b, 0, a, -b,
                 b, 0, -a, b, 0, a, -b, 0, -a, -b, 0, a},
                {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}});
}

}  // namespace comparetest
