// The mesh side of the read: the checked view of a mesh shape's data (the
// typed arrays with counts described in maya_fn.h) that the read queries of
// the mesh function set answer from, and the polygon iterator. Face groups
// keep their faces in "iog[0].og[k].gcl"; transforms place the shape in the
// world with "t", "r" (degrees, X then Y then Z) and "s".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mayaapi/maya_dag.h"

// A mesh's stored data, checked: every index stays inside its array.
struct MMeshData {
  struct UVSet {
    std::string name;
    std::vector<float> uv;   // u, v pairs
    std::vector<int> ids;    // per face-vertex, -1 without UV
    int logicalIndex = 0;
  };
  struct ColorSet {
    std::string name;
    int representation = 4;  // 1 alpha, 3 RGB, 4 RGBA
    std::vector<float> rgba;
    std::vector<int> ids;    // per face-vertex, -1 without colour
    int logicalIndex = 0;
  };
  std::vector<float> points;     // x, y, z
  std::vector<int> faceStart;    // first face-vertex of every face, then the end
  std::vector<int> faceVertices;
  std::vector<UVSet> uvSets;
  std::vector<ColorSet> colorSets;
  std::vector<float> normals;    // per face-vertex x, y, z, or empty
  std::string error;             // why the data was refused, or empty
  unsigned polygonCount() const { return faceStart.empty() ? 0u : static_cast<unsigned>(faceStart.size() - 1); }
};

// Reads a mesh node's data; false with the reason when it is malformed.
bool MReadMeshData(const MObject& mesh, MMeshData& out, std::string* error = nullptr);

// The polygons of a mesh, or of a polygon component of it.
class MItMeshPolygon {
public:
  // A component of type kInvalid covers every polygon.
  MItMeshPolygon(const MDagPath& path, const MComponent& component = MComponent(), MStatus* status = nullptr);
  MItMeshPolygon(const MObject& mesh, MStatus* status = nullptr);
  int count(MStatus* status = nullptr) const;
  MStatus reset();
  bool isDone(MStatus* status = nullptr) const;
  unsigned index(MStatus* status = nullptr) const;
  MStatus next();
private:
  std::vector<int> polygons_;
  std::size_t position_ = 0;
};
