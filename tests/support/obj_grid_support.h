// A small mesh as a Wavefront OBJ file, for tests that run the program's
// own reading path through the OBJ plug-in.
#pragma once

#include <fstream>
#include <string>

namespace testsupport {

// An n x n grid of quads over a rolling surface (2 n^2 triangles).
inline void WriteObjGrid(const std::string& path, int n) {
  std::ofstream out(path);
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) out << "v " << x << " " << y << " " << ((x * 7 + y * 3) % 5) * 0.1 << "\n";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x + 1;
      out << "f " << a << " " << a + 1 << " " << a + n + 2 << " " << a + n + 1 << "\n";
    }
}

}  // namespace testsupport
