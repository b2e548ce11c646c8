// Meshes of the reduction benchmarks: triangles as flat arrays, a rolling
// height-field grid, and a reducible object made from them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "tessarincore/decimation/ext_object.h"

namespace reductionbench {

// A size from the environment variable name, else fallback.
inline int Parameter(const char* name, int fallback) {
  const char* value = std::getenv(name);
  const int n = value != nullptr ? std::atoi(value) : 0;
  return n > 0 ? n : fallback;
}

struct Triangles {
  std::vector<float> xyz;
  std::vector<unsigned int> indices;
};

// A grid of about faces triangles (two per cell) over a rolling surface,
// its phase set by variant.
inline Triangles Surface(int faces, int variant) {
  const int n = std::max(1, int(std::lround(std::sqrt(faces / 2.0))));
  Triangles t;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      t.xyz.insert(t.xyz.end(), {float(x) / n, float(y) / n,
                                 float(0.05 * std::sin(x * 0.05 + variant) * std::cos(y * 0.07) +
                                       0.01 * std::sin(x * 0.9 + y + variant))});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const unsigned a = unsigned(y * (n + 1) + x), b = a + 1, c = a + n + 1, d = c + 1;
      t.indices.insert(t.indices.end(), {a, b, d, a, d, c});
    }
  return t;
}

inline C3DExtObject* MakeObject(const Triangles& t) {
  auto* points = new CExtPointList;
  const int n = int(t.xyz.size() / 3);
  points->SetSize(n);
  for (int i = 0; i < n; ++i) (*points)[i]->Set(t.xyz[3 * i], t.xyz[3 * i + 1], t.xyz[3 * i + 2]);
  auto* faces = new C3DFaceList;
  const unsigned int count = unsigned(t.indices.size() / 3);
  faces->SetSize(int(count));
  for (unsigned int f = 0; f < count; ++f) {
    int* c = faces->SetFaceSize(f, 3);
    c[0] = int(t.indices[3 * f]), c[1] = int(t.indices[3 * f + 1]), c[2] = int(t.indices[3 * f + 2]);
  }
  return new C3DExtObject(points, faces, nullptr);
}

}  // namespace reductionbench
