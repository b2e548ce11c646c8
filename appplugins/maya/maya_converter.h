// CMayaConverter: the bridge's converter between the Maya library's current
// scene and the system's scene model. One converter serves one read or one
// write. The read walks Maya's DAG twice (first turning NURBS and
// subdivision surfaces into polygon meshes through MEL, then collecting the
// visible nodes), makes one scene node per mesh shape and per grouping
// transform, and reads every mesh in world space into a polygon object with
// its UV sets, colour sets, normals and shading groups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/mayaapi/maya_dag.h"
#include "platform/mayaapi/maya_mesh.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class C3DObject;
class C3DObjectCreator;
class C3DScene;
class C3DSceneNode;
class CUVWChannel;

class CMayaConverter {
 public:
  // Option bits: which parts of a mesh are converted.
  enum : unsigned int {
    kOptionUVSets = 0x1,
    kOptionColorSets = 0x2,
    kOptionNormals = 0x4,
    kOptionShadingGroups = 0x10,
    // Points and normals through the current DAG path, in world space.
    kOptionWorldSpace = 0x8000,
  };
  // The options of every read and write.
  static constexpr unsigned int kDefaultOptions = 0x80FF;

  using NameToChannelMap = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, CUVWChannel*>;
  using PathToNodeMap = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, C3DSceneNode*>;
  using IdToObjectMap = CHashMap<unsigned int, unsigned int, MObject>;
  using NodeToObjectMap = CHashMap<C3DSceneNode*, C3DSceneNode*, MObject>;

  // The path-to-node entry of a grouping transform that gets no node of its
  // own; never added to a scene.
  static C3DSceneNode* Collapsed();

  explicit CMayaConverter(unsigned int options);
  virtual ~CMayaConverter();
  CMayaConverter(const CMayaConverter&) = delete;
  CMayaConverter& operator=(const CMayaConverter&) = delete;

  unsigned int GetOptions() const { return m_options; }
  C3DScene* GetScene() const { return m_scene; }
  // Hands the scene over: the converter no longer releases it.
  C3DScene* TakeScene();

  // ---- the read walk
  MStatus ReadDag();
  bool IsNodeVisible(const MFnDagNode& node);
  void ConvertSurfaceToPolygons(const MDagPath& path);
  MStatus BuildSceneFromPaths(const MDagPathArray& paths);
  C3DSceneNode* ReadMeshNode(const MObject& shape, const MDagPath& path);
  C3DSceneNode* ReadTransformNode(const MObject& transform);
  C3DSceneNode* FindParentNode(const MDagPath& path);

  // ---- one mesh (maya_mesh_reader.cpp)
  MStatus ReadMesh(const MObject& shape, C3DObject* object);
  MStatus ReadPointsAndFaces(MFnMesh& mesh, C3DObject* object);
  MStatus ReadUVSets(const MObject& shape, C3DObject* object);
  MStatus ReadColorSets(const MObject& shape, C3DObject* object);
  MStatus ReadNormals(MFnMesh& mesh, C3DObject* object);
  MStatus ReadShadingGroups(const MObject& shape, C3DObject* object);
  MObject GetSetShader(const MObject& shape, const MObject& set);

 protected:
  bool IsOptionSet(unsigned int bit) const { return (m_options & bit) != 0; }

  C3DObjectCreator* m_creator;
  bool m_ownsCreator;
  MDagPath m_currentPath;
  NameToChannelMap m_nameToChannel;
  IdToObjectMap m_textureMap;
  IdToObjectMap m_shadingGroupMap;
  NodeToObjectMap m_nodeMap;
  PathToNodeMap m_pathToNode;
  unsigned int m_options;
  C3DScene* m_scene;
};

// Reads a Maya file into a new scene owned by the caller; null when the
// file cannot be opened or holds nothing to convert. Maya's current scene
// is empty afterwards.
C3DScene* ReadMayaFileAsScene(const CXTString<wchar_t>& path);

namespace mayabridge {

// Text between Maya and the scene model: Maya's UTF-8, wide text.
CXTString<wchar_t> MayaToWide(const MString& text);
MString WideToMaya(const CXTString<wchar_t>& text);

// Text inside MEL: a string literal that no text can end or add to.
std::string MelStringLiteral(std::string_view text);
// The commands that select a DAG node and turn a surface into polygons,
// with the node's full path as a string literal.
std::string SelectCommand(std::string_view fullPath);
std::string NurbsToPolyCommand(std::string_view fullPath);
std::string SubdToPolyCommand(std::string_view fullPath);

}  // namespace mayabridge
