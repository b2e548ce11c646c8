// A tiny OBJ reader for the tests: "v x y z" and "f a b c ..." lines only
// (1-based indices, "a/b/c" forms take the first number, negative indices
// count from the end). Everything else is ignored.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace objtest {

struct ObjMesh {
  std::vector<float> xyz;               // three per vertex
  std::vector<std::vector<int>> faces;  // 0-based corner indices
  int VertexCount() const { return int(xyz.size() / 3); }
};

// The folder of the reference meshes, with its trailing separator.
inline std::string MeshFolder() { return std::string(TESSARIN_SHARED_DATA) + "/meshes/"; }

// False when the file cannot be opened.
inline bool ReadObj(const std::string& path, ObjMesh& mesh) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      float x = 0, y = 0, z = 0;
      s >> x >> y >> z;
      mesh.xyz.insert(mesh.xyz.end(), {x, y, z});
    } else if (tag == "f") {
      std::vector<int> face;
      std::string corner;
      while (s >> corner) {
        const int v = std::atoi(corner.c_str());
        face.push_back(v < 0 ? mesh.VertexCount() + v : v - 1);
      }
      mesh.faces.push_back(face);
    }
  }
  return true;
}

}  // namespace objtest
