// Writing a scene as a Maya file: the scene's groups and polygon objects
// are rebuilt in Maya's current scene (transforms, meshes with their UV
// sets, colour sets and normals, phong shaders with shading groups and file
// textures), saved, and Maya's scene is emptied again.
#pragma once

#include <string>

#include "3dqorl/objects/geom_object.h"
#include "platform/mayaapi/maya_fn.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class C3DScene;
class C3DSceneNode;
class CMaterialMap;

namespace mayabridge {

// Writes the scene at the path (backslashes read as slashes): Maya ASCII,
// or Maya binary for a ".mb" extension in any case. The status of the save;
// Maya's current scene is empty afterwards. The scene is left as it came.
MStatus SaveSceneAsMayaFile(const CXTString<wchar_t>& path, C3DScene* scene);

// What the option word lets the write carry.
enum : unsigned {
  kWriteUVSets = 0x1,
  kWriteColorSets = 0x2,
  kWriteNormals = 0x4,
  kWriteMaterials = 0x10,
  kWriteWorldSpace = 0x8000,
  kWriteOptions = 0x80FF,
};

// The Maya file type of a path: "mayaBinary" for a ".mb" extension in any
// case, else "mayaAscii".
const char* MayaFileType(const std::string& path);

// The Maya name of a scene name: spaces become underscores, and a name that
// starts with a number (after optional white space and sign) gets the
// prefix.
std::string MayaNodeName(const CXTString<wchar_t>& name, const char* prefix);

// The text as a MEL string literal: quoted, with its backslashes, quotes
// and line breaks escaped, so that it can never end the literal.
std::string MelString(const std::string& text);

// The write side of the Maya converter: one per write.
class CMayaSceneWriter {
public:
  explicit CMayaSceneWriter(unsigned options = kWriteOptions);

  MStatus WriteScene(C3DScene* scene);
  MStatus WriteGroupNode(C3DSceneNode* node);
  MStatus WritePolygonNode(C3DSceneNode* node);
  MStatus CreateMesh(C3DGeomObject* object, MObject transform, MObject& mesh);
  MStatus BuildMeshArrays(C3DGeomObject* object, MFloatPointArray& vertices, MIntArray& counts, MIntArray& connects);
  MStatus WriteUVSets(C3DGeomObject* object, MObject mesh);
  MStatus WriteColorSets(C3DGeomObject* object, MObject mesh);
  MStatus WriteNormals(C3DGeomObject* object, MObject mesh);
  static MStatus SetIntAttribute(MObject node, const char* attribute, int value);

  // Materials (maya_shading.cpp).
  MStatus AssignMaterials(C3DGeomObject* object, MObject mesh);
  MStatus CreateShaders(C3DGeomObject* object);
  static MObject CreatePhongShader(const CXTString<wchar_t>& name);
  static MObject CreateFileTexture(const CMaterialMap* map);
  static MObject CreatePlace2dTexture(MObject texture);
  static MObject LinkTextureToUVSet(MObject texture, MObject mesh, int uvSetIndex);
  static int FindUVSetIndex(MObject mesh, const MString& name);

  // Shading-group membership; the element is the mesh's instance.
  static MStatus AssignObjectToSet(MObject set, MObject mesh, unsigned instance);
  static MStatus AssignFacesToSet(MObject set, MObject mesh, unsigned instance, const MComponent& faces);

  // What a write leaves behind for inspection.
  MObject TextureForChannel(unsigned channel) const;
  MObject ShadingGroupForMaterial(unsigned material) const;

private:
  using NodeMap = CHashMap<C3DSceneNode*, C3DSceneNode*, MObject>;
  using IdMap = CHashMap<unsigned, unsigned, MObject>;

  MObject ParentTransform(C3DSceneNode* node) const;

  unsigned options_;
  C3DScene* scene_ = nullptr;
  NodeMap nodes_;
  IdMap textures_;
  IdMap shadingGroups_;
};

// The Maya polygon index of each object face: faces flagged deleted or
// invalid get none (-1) and are left out of every array of the mesh.
// A face with fewer than three corners or a corner naming no point is left
// out too.
std::vector<int> MayaPolygonIndices(const C3DFaceList& faces, int pointCount);

// The text as UTF-8.
std::string Utf8(const CXTString<wchar_t>& text);

// Plug helpers of the membership and texture networks.
MPlug FindPlug(MObject node, const char* attribute, MStatus* status = nullptr);
MPlug FindChildPlug(const MPlug& compound, const char* child, MStatus* status = nullptr);
MStatus ConnectAttributes(MObject source, const char* sourceAttr, MObject destination, const char* destinationAttr);
// Connects to the element (index >= 0) or to the first free one from the
// array's element count on, within 100 (index -1, the index taken comes
// back).
MStatus ConnectToArrayAttribute(const MPlug& source, MObject node, const char* array, int& index);
// The first index from first on, within 100, whose element has no
// connection; -1 when none.
int FindFreeArrayIndex(MObject node, const char* array, int first);
MStatus DisconnectPlug(const MPlug& plug, bool incoming, bool outgoing);
MObject GetNodeByName(const MString& name);

}  // namespace mayabridge
