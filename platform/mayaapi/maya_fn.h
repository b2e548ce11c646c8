// The function sets of the Maya programming interface over the in-memory
// scene of maya_api.h: plugs with their arrays, compounds and connections,
// the modifier that makes connections take effect together, dependency and
// DAG nodes, transforms, meshes with their UV sets, colour sets and normals,
// shaders, components and component lists, selection lists and the graph
// iterator.
//
// Attributes are stored under their short names. The node types the bridge
// builds (transform, mesh, shadingEngine, groupId, groupParts, phong, file,
// place2dTexture, uvChooser) describe their attributes: a name that is not
// one of them is not found. Every other type accepts any attribute name.
//
// A mesh keeps its data in typed array attributes (count first): "vt"
// pointArray (x y z w), "fcnt" and "fcon" Int32Array (polygon counts and
// connects); per UV set uvst[k]: "uvsn" name, "uvsp" float2Array, "uvfc"
// Int32Array (one count per polygon) and "uvid" Int32Array; per colour set
// clst[k]: "clsn" name, "clam", "rprt", "clsp" float4Array and "clid"
// Int32Array (one id per polygon corner, -1 for none); "cuvs" and "ccls"
// the current sets; "fvn" faceVertexNormals (face vertex x y z). Face
// groups keep their faces in iog[i].og[j].gcl as a componentList
// ("f[a]", "f[a:b]").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mayaapi/maya_api.h"

namespace MFn {
enum Type {
  kInvalid = 0,
  kDependencyNode = 4,
  kTransform = 110,
  kNurbsSurface = 294,
  kMesh = 296,
  kShadingEngine = 320,
  kFileTexture = 500,
  kMeshPolygonComponent = 552,
  kSubdiv = 684,
};
}  // namespace MFn

namespace MSpace {
enum Space { kInvalid = 0, kTransform = 1, kPreTransform = 2, kPostTransform = 3, kWorld = 4, kObject = kPreTransform };
}  // namespace MSpace

// The type of a node as the Maya type enumeration has it; kDependencyNode
// for a node type without its own value, kInvalid for the null object.
MFn::Type MApiType(MObject node);

// One attribute of a node type: long and short name, whether it is an
// array, and the children of a compound.
struct MAttributeSpec {
  std::string longName, shortName;
  bool array = false;
  std::vector<MAttributeSpec> children;
};
// The attributes of a node type; null for a type that accepts any name.
const std::vector<MAttributeSpec>* MNodeAttributes(std::string_view type);
// The attribute path ("iog[0].og[1].gcl") with each name replaced by its
// short name where the type describes it; other names stay as given.
std::string MCanonicalAttributePath(std::string_view type, std::string_view path);

using MIntArray = std::vector<int>;
using MFloatArray = std::vector<float>;
using MDoubleArray = std::vector<double>;
using MStringArray = std::vector<MString>;

struct MFloatPoint {
  float x = 0, y = 0, z = 0, w = 1;
};
using MFloatPointArray = std::vector<MFloatPoint>;

struct MVector {
  double x = 0, y = 0, z = 0;
};
using MVectorArray = std::vector<MVector>;

struct MColor {
  enum MColorType { kRGB, kHSV, kCMY };
  float r = 0, g = 0, b = 0, a = 1;
  MColor() = default;
  MColor(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  // Only the RGB model is kept; false for the others.
  bool set(MColorType type, float c1, float c2, float c3, float alpha = 1);
  bool operator==(const MColor&) const = default;
};
using MColorArray = std::vector<MColor>;

// A set of mesh components of one type (faces for kMeshPolygonComponent).
struct MComponent {
  MFn::Type type = MFn::kInvalid;
  std::vector<int> elements;
  bool operator==(const MComponent&) const = default;
};
// The data of a component-list attribute.
struct MComponentList {
  std::vector<MComponent> components;
};

// The long and short name of the attribute of a plug.
struct MAttribute {
  std::string longName, shortName;
};
class MFnAttribute {
public:
  explicit MFnAttribute(const MAttribute& a) : a_(a) {}
  MString name() const { return a_.longName; }
  MString shortName() const { return a_.shortName; }
private:
  MAttribute a_;
};

class MPlug;
using MPlugArray = std::vector<MPlug>;
using MObjectArray = std::vector<MObject>;
class MDagPath;
struct MMeshData;

struct MFloatVector {
  float x = 0, y = 0, z = 0;
};
using MFloatVectorArray = std::vector<MFloatVector>;

// One attribute of one node, an element of an array attribute or a child
// of a compound. An element need not exist yet: it comes into being with a
// value or a connection.
class MPlug {
public:
  MPlug() = default;
  bool isNull() const { return node_.isNull(); }
  MObject node() const { return node_; }
  // The attribute path with short names, "iog[0].og[1].gcl".
  const std::string& path() const { return path_; }
  // "node.path".
  MString name() const;
  MAttribute attribute() const;

  bool isArray() const;
  bool isElement() const { return element_; }
  bool isCompound() const;
  unsigned numChildren(MStatus* status = nullptr) const;
  MPlug child(unsigned index, MStatus* status = nullptr) const;
  // The existing elements of an array, in ascending logical order.
  unsigned numElements(MStatus* status = nullptr) const;
  MPlug elementByLogicalIndex(unsigned index, MStatus* status = nullptr) const;
  MPlug elementByPhysicalIndex(unsigned index, MStatus* status = nullptr) const;
  unsigned logicalIndex(MStatus* status = nullptr) const;
  unsigned numConnectedElements() const;
  unsigned numConnectedChildren() const;

  bool isConnected() const;
  // The plugs at the other end of the connections of this plug: its
  // sources (asDst) and its destinations (asSrc).
  bool connectedTo(MPlugArray& plugs, bool asDst, bool asSrc, MStatus* status = nullptr) const;

  MStatus getValue(int& value) const;
  MStatus getValue(bool& value) const;
  MStatus getValue(double& value) const;
  MStatus getValue(MString& value) const;
  MStatus getValue(MComponentList& value) const;
  MStatus setValue(int value);
  MStatus setValue(bool value);
  MStatus setValue(double value);
  MStatus setValue(const MString& value);
  MStatus setValue(const MComponentList& value);

  bool operator==(const MPlug& o) const { return node_ == o.node_ && path_ == o.path_; }

private:
  friend class MFnDependencyNode;
  MPlug(MObject node, std::string path, const MAttributeSpec* spec, bool lenient, bool element)
      : node_(node), path_(std::move(path)), spec_(spec), lenient_(lenient), element_(element) {}
  std::vector<unsigned> existingIndices() const;
  MStatus store(MAttrValue value);
  const MAttrValue* value() const;

  MObject node_;
  std::string path_;
  const MAttributeSpec* spec_ = nullptr;  // null for a type that accepts any name
  bool lenient_ = false;
  bool element_ = false;
};

// Connections and disconnections that take effect together at doIt.
class MDGModifier {
public:
  MStatus connect(const MPlug& source, const MPlug& destination);
  MStatus disconnect(const MPlug& source, const MPlug& destination);
  // Applies the queued changes in order; the first that Maya refuses gives
  // the status (the others still apply). The queue is emptied.
  MStatus doIt();
private:
  struct Op {
    bool connect;
    MPlug source, destination;
  };
  std::vector<Op> ops_;
};

class MFnBase {
public:
  bool hasObj(MFn::Type type) const;
  MObject object() const { return obj_; }
protected:
  MObject obj_;
};

class MFnDependencyNode : public MFnBase {
public:
  MFnDependencyNode() = default;
  explicit MFnDependencyNode(MObject node, MStatus* status = nullptr);
  MStatus setObject(MObject node);
  // A new dependency node of the type with Maya's default name.
  MObject create(const MString& type, MStatus* status = nullptr);
  MString name() const;
  MString typeName() const;
  // Names the node; characters a name cannot hold become underscores and
  // a taken name gets a number. The name given.
  MString setName(const MString& name, bool createNamespace = false, MStatus* status = nullptr);
  MPlug findPlug(const MString& attribute, bool wantNetworked, MStatus* status = nullptr) const;
  // The plugs of the node that take part in connections.
  MStatus getConnections(MPlugArray& plugs) const;
};

class MFnDagNode : public MFnDependencyNode {
public:
  static constexpr unsigned kNextPos = 0xFFFFFFFFu;
  MFnDagNode() = default;
  explicit MFnDagNode(MObject node, MStatus* status = nullptr);
  MString fullPathName(MStatus* status = nullptr) const;
  MStatus addChild(MObject child, unsigned index = kNextPos, bool keepExistingParents = false);

  // Queries of the read (dag_nodes.cpp). A node has one parent at most
  // here, so a path names the same node as its object.
  explicit MFnDagNode(const MDagPath& path, MStatus* status = nullptr);
  bool isIntermediateObject(MStatus* status = nullptr) const;
  unsigned childCount(MStatus* status = nullptr) const;
  MObject child(unsigned index, MStatus* status = nullptr) const;
  unsigned parentCount(MStatus* status = nullptr) const;
  MObject parent(unsigned index, MStatus* status = nullptr) const;
  MString partialPathName(MStatus* status = nullptr) const;
};

class MFnTransform : public MFnDagNode {
public:
  MFnTransform() = default;
  explicit MFnTransform(MObject node, MStatus* status = nullptr);
  // A new transform under parent, or at the top for the null object.
  MObject create(MObject parent = MObject::kNullObj, MStatus* status = nullptr);
};

class MFnMesh : public MFnDagNode {
public:
  enum MColorRepresentation { kAlpha = 1, kRGB = 3, kRGBA = 4 };
  MFnMesh() = default;
  explicit MFnMesh(MObject node, MStatus* status = nullptr);
  MStatus setObject(MObject node);

  // A new mesh shape under the parent transform (a new transform when
  // null) with the default UV set "map1". The counts must add up to the
  // connects, every polygon needs three corners and every corner a vertex.
  MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertices, const MIntArray& polygonCounts,
                 const MIntArray& polygonConnects, MObject parent = MObject::kNullObj, MStatus* status = nullptr);
  int numVertices(MStatus* status = nullptr) const;
  int numPolygons(MStatus* status = nullptr) const;
  MStatus getPoints(MFloatPointArray& points) const;
  MStatus getVertices(MIntArray& polygonCounts, MIntArray& polygonConnects) const;

  // UV sets; a null or empty set name means the current set.
  MString currentUVSetName(MStatus* status = nullptr) const;
  MStatus getUVSetNames(MStringArray& names) const;
  MStatus createUVSet(const MString& name);
  MStatus createUVSetDataMeshWithName(const MString& name);
  MStatus clearUVs(const MString* set = nullptr);
  MStatus setUVs(const MFloatArray& u, const MFloatArray& v, const MString* set = nullptr);
  // One count per polygon (0 or its corner count) and one UV id per
  // counted corner.
  MStatus assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* set = nullptr);
  MStatus getUVs(MFloatArray& u, MFloatArray& v, const MString* set = nullptr) const;
  MStatus getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* set = nullptr) const;

  // Colour sets; a null or empty set name means the current set. Giving a
  // face a colour on a mesh without colour set makes "colorSet1" first.
  MStatus setFaceColor(const MColor& color, int face);
  MString currentColorSetName(MStatus* status = nullptr) const;
  MStatus getColorSetNames(MStringArray& names) const;
  MStatus setCurrentColorSetName(const MString& name);
  // A new empty set; it becomes the current one.
  MStatus createColorSet(const MString& name, bool clamped = false, MColorRepresentation rep = kRGBA);
  MStatus createColorSetDataMesh(const MString& name, bool clamped = false, MColorRepresentation rep = kRGBA);
  MColorRepresentation getColorRepresentation(const MString& set, MStatus* status = nullptr) const;
  MStatus clearColors(const MString* set = nullptr);
  MStatus setColors(const MColorArray& colors, const MString* set = nullptr, MColorRepresentation rep = kRGBA);
  // One colour id per polygon corner, -1 for a corner without colour.
  MStatus assignColors(const MIntArray& colorIds, const MString* set = nullptr);
  MStatus getColors(MColorArray& colors, const MString* set = nullptr) const;
  MStatus getColorIds(MIntArray& colorIds, const MString* set = nullptr) const;

  // Normals of polygon corners: each face and vertex pair must be a corner.
  MStatus setFaceVertexNormals(const MVectorArray& normals, const MIntArray& faces, const MIntArray& vertices,
                               MSpace::Space space = MSpace::kObject);
  MStatus getFaceVertexNormals(MIntArray& faces, MIntArray& vertices, MVectorArray& normals) const;

  // Queries of the read (mesh_shapes.cpp), over the mesh's data as it is at
  // the first of them: MReadMeshData's checked view. Attached through a
  // path, world-space queries place the mesh with the transforms above it.
  explicit MFnMesh(const MDagPath& path, MStatus* status = nullptr);
  int polygonVertexCount(int polygon, MStatus* status = nullptr) const;
  MStatus getPolygonVertices(int polygon, MIntArray& vertices) const;
  MStatus getPoints(MFloatPointArray& points, MSpace::Space space) const;
  int numUVs(const MString& set, MStatus* status = nullptr) const;
  MStatus getPolygonUVid(int polygon, int corner, int& id, const MString* set = nullptr) const;
  MStatus getAssociatedUVSetTextures(const MString& set, MObjectArray& textures) const;
  int numColors(const MString& set, MStatus* status = nullptr) const;
  // One colour per face-vertex; a face-vertex without colour gets the
  // default colour, or all four components -1 without one.
  MStatus getFaceVertexColors(MColorArray& colors, const MString* set = nullptr,
                              const MColor* defaultColor = nullptr) const;
  // The position of a face-vertex in the array getFaceVertexColors fills.
  MStatus getFaceVertexColorIndex(int polygon, int corner, int& index, const MString* set = nullptr) const;
  MStatus getNormals(MFloatVectorArray& normals, MSpace::Space space = MSpace::kObject) const;
  MStatus getFaceNormalIds(int polygon, MIntArray& ids) const;
  // The sets this instance of the mesh is a member of, with the member
  // component of each (type kInvalid for the whole mesh).
  MStatus getConnectedSetsAndMembers(unsigned instance, MObjectArray& sets, std::vector<MComponent>& components,
                                     bool renderableSetsOnly) const;
  // The checked data, or null when the mesh's data is malformed.
  const MMeshData* readData(MStatus* status = nullptr) const;

private:
  bool meshOk(MStatus* status) const;
  bool world(MSpace::Space space) const { return space == MSpace::kWorld && throughPath_; }
  bool throughPath_ = false;
  mutable std::shared_ptr<const MMeshData> read_;
};

class MFnLambertShader : public MFnDependencyNode {
public:
  explicit MFnLambertShader(MObject node, MStatus* status = nullptr);
  MStatus setColor(const MColor& c);
  MStatus setAmbientColor(const MColor& c);
  MStatus setTransparency(const MColor& c);
  // Colour (c), ambient colour (ambc), transparency (it), with the
  // defaults of an unset attribute (shading_nodes.cpp).
  MColor color(MStatus* status = nullptr) const;
  MColor ambientColor(MStatus* status = nullptr) const;
  MColor transparency(MStatus* status = nullptr) const;
};
class MFnReflectShader : public MFnLambertShader {
public:
  using MFnLambertShader::MFnLambertShader;
  MStatus setSpecularColor(const MColor& c);
  MColor specularColor(MStatus* status = nullptr) const;
};
class MFnPhongShader : public MFnReflectShader {
public:
  using MFnReflectShader::MFnReflectShader;
  MStatus setCosPower(float power);
  float cosPower(MStatus* status = nullptr) const;
};

class MFnSingleIndexedComponent {
public:
  MComponent create(MFn::Type type, MStatus* status = nullptr);
  MStatus addElements(const MIntArray& elements);
  const MComponent& component() const { return c_; }
private:
  MComponent c_;
};

class MFnComponentListData {
public:
  MComponentList create(MStatus* status = nullptr);
  explicit MFnComponentListData(MComponentList list = {}) : list_(std::move(list)) {}
  MStatus add(const MComponent& component);
  // True when the list holds a component of that type and elements.
  bool has(const MComponent& component) const;
  const MComponentList& list() const { return list_; }
private:
  MComponentList list_;
};

class MSelectionList {
public:
  // A node name or DAG path; failure when nothing matches.
  MStatus add(const MString& name);
  unsigned length() const { return static_cast<unsigned>(items_.size()); }
  MStatus getDependNode(unsigned index, MObject& node) const;
private:
  std::vector<MObject> items_;
};

// The nodes reached from a root along connections, root included, breadth
// first at node level, those of the filter type only.
class MItDependencyGraph {
public:
  enum Direction { kDownstream, kUpstream };
  enum Traversal { kDepthFirst, kBreadthFirst };
  enum Level { kNodeLevel, kPlugLevel };
  MItDependencyGraph(MObject root, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                     Traversal traversal = kDepthFirst, Level level = kNodeLevel, MStatus* status = nullptr);
  // From the nodes connected to a plug (shading_nodes.cpp).
  MItDependencyGraph(const MPlug& root, MFn::Type filter, Direction direction, Traversal traversal, Level level,
                     MStatus* status = nullptr);
  // The walk never stops at nodes the filter leaves out.
  void disablePruningOnFilter() {}
  bool isDone() const { return pos_ >= found_.size(); }
  MObject currentItem() const { return isDone() ? MObject() : found_[pos_]; }
  MStatus next();
private:
  std::vector<MObject> found_;
  std::size_t pos_ = 0;
};
