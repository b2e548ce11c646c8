// A flat grid of points for the tests and benchmarks of splitting objects.
#pragma once

#include <vector>

#include "../objects/object_test_support.h"

namespace slicetest {

// n × n points in z = 0, two triangles per cell; one reference owned by the
// caller.
inline C3DObject* Sheet(int n) {
  std::vector<float> xyz;
  std::vector<std::vector<int>> faces;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {float(i), float(j), 0.0f});
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      const int a = i + j * n;
      faces.push_back({a, a + 1, a + n + 1});
      faces.push_back({a, a + n + 1, a + n});
    }
  return objecttest::MakeObject(xyz, faces);
}

}  // namespace slicetest
