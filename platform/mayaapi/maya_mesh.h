// The mesh side of the Maya programming interface: the mesh function set
// over a mesh shape's stored data, and the polygon iterator.
//
// A mesh shape keeps its data in the attributes a Maya ASCII file gives it:
// "vt" the vertex positions (three numbers each), "ed" the edges (start
// vertex, end vertex, hardness), "fc" the faces as polyFaces tokens ("f" n
// followed by n edge indices, a negative index -k meaning edge k-1 walked
// backwards; "mu" set n UV ids and "mc" set n colour ids for the same
// face), "uvst[i].uvsn" and "uvst[i].uvsp" the name and UV pairs of UV set
// i, "clst[i].clsn", "clst[i].clsp" and "clst[i].rprt" the name, colours
// (four numbers each) and representation of colour set i, "n" one normal
// per face-vertex (1e20 marks one left to the face), "iog[0].og[k].gcl" the
// polygon component list of object group k. Transforms place the shape in
// the world with "t", "r" (degrees, X then Y then Z) and "s".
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
  unsigned polygonCount() const { return faceStart.empty() ? 0u : static_cast<unsigned>(faceStart.size() - 1); }
};

// Reads a mesh node's data; false with the reason when it is malformed.
bool MReadMeshData(const MObject& mesh, MMeshData& out, std::string* error = nullptr);

class MFnMesh : public MFnDagNode {
public:
  enum MColorRepresentation { kAlpha = 1, kRGB = 3, kRGBA = 4 };

  MFnMesh() = default;
  // Attaches to a mesh node; fails on any other node and on malformed data.
  explicit MFnMesh(const MObject& mesh, MStatus* status = nullptr);
  // Attached through a path, world-space queries place the mesh with the
  // transforms of the path.
  explicit MFnMesh(const MDagPath& path, MStatus* status = nullptr);

  int numVertices(MStatus* status = nullptr) const;
  int numPolygons(MStatus* status = nullptr) const;
  int polygonVertexCount(int polygon, MStatus* status = nullptr) const;
  MStatus getPolygonVertices(int polygon, MIntArray& vertices) const;
  MStatus getPoints(MFloatPointArray& points, MSpace::Space space = MSpace::kObject) const;

  MStatus getUVSetNames(MStringArray& names) const;
  int numUVs(const MString& set, MStatus* status = nullptr) const;
  MStatus getUVs(MFloatArray& u, MFloatArray& v, const MString* set = nullptr) const;
  MStatus getPolygonUVid(int polygon, int corner, int& id, const MString* set = nullptr) const;
  MStatus getAssociatedUVSetTextures(const MString& set, MObjectArray& textures) const;

  MStatus getColorSetNames(MStringArray& names) const;
  int numColors(const MString& set, MStatus* status = nullptr) const;
  // One colour per face-vertex; a face-vertex without colour gets the
  // default colour, or all four components -1 without one.
  MStatus getFaceVertexColors(MColorArray& colors, const MString* set = nullptr, const MColor* defaultColor = nullptr) const;
  MColorRepresentation getColorRepresentation(const MString& set, MStatus* status = nullptr) const;
  // The position of a face-vertex in the array getFaceVertexColors fills.
  MStatus getFaceVertexColorIndex(int polygon, int corner, int& index, const MString* set = nullptr) const;

  MStatus getNormals(MFloatVectorArray& normals, MSpace::Space space = MSpace::kObject) const;
  MStatus getFaceNormalIds(int polygon, MIntArray& ids) const;

  // The sets this instance of the mesh is a member of, with the member
  // component of each (the null object for the whole mesh).
  MStatus getConnectedSetsAndMembers(unsigned instance, MObjectArray& sets, MObjectArray& components,
                                     bool renderableSetsOnly) const;

  const MMeshData& data() const { return *data_; }
private:
  MStatus attach(const MObject& mesh);
  const MMeshData::UVSet* uvSet(const MString* set) const;
  const MMeshData::ColorSet* colorSet(const MString* set) const;
  bool world(MSpace::Space space) const { return space == MSpace::kWorld && throughPath_; }
  std::shared_ptr<const MMeshData> data_ = std::make_shared<MMeshData>();
  bool throughPath_ = false;
};

// The polygons of a mesh, or of a polygon component of it.
class MItMeshPolygon {
public:
  MItMeshPolygon(const MDagPath& path, const MObject& component = MObject::kNullObj, MStatus* status = nullptr);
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
