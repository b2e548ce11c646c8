// CMax3DHelper: the utility's converter between the 3ds Max scene and the
// system's scene model. One converter serves one operation: it is set up
// (creator, options), converts nodes into its scene, and hands the scene
// over. Nodes become scene nodes with polygon objects and their
// texture-coordinate, vertex-colour and explicit-normal channels, groups
// for nodes without geometry, matrix keys relative to the parent, and
// scene materials from the nodes' materials (max_material_conversion.cpp).
//
// What the way back needs travels in the scene's custom data: 'MXOB' on a
// polygon object and 'RFOB' on a group object hold the node's session
// handle (MaxNodeHandle), never its address; 'MXCN' on a channel the 3ds Max
// map channel; face data 'MXE2' the smoothing bits and sub-material index.
//
// Host data is checked before use: a mesh with a corner out of range or a
// point that is not a number is not converted (its node becomes a group);
// a map channel or normal block with an index out of range or a value that
// is not a number is left out; a texture-map loop is walked once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/maxsdk/max_materials.h"
#include "platform/maxsdk/max_nodes.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class C3DMaterial;
class C3DObject;
class C3DObjectCreator;
class C3DScene;
class C3DSceneNode;
class C3DGeomObject;
class C3DCurve;
class C3DFaceList;
class CChannel;

namespace maxplugin {

inline constexpr unsigned int kNodeObjectKey = FCC("MXOB");
inline constexpr unsigned int kNodeGroupKey = FCC("RFOB");
inline constexpr unsigned int kMapChannelKey = FCC("MXCN");
inline constexpr unsigned int kMaxFaceDataKey = FCC("MXE2");
inline constexpr unsigned long long kMatrixKeyID = 0x4D41545200000000ull;
// The material class whose diffuse map lies in its parameter block 4.
inline constexpr Class_ID kBlockMapMtlClassID{0x37bf3f2f, 0x7034695c};

// A node's handle for this session: the same for one node for the life of
// the process, unique, and never the node's address. 0 for null.
unsigned long long MaxNodeHandle(INode* node);
// The node of a handle when it still lies in the live tree under root (the
// core interface's root when null); null otherwise.
INode* FindMaxNode(unsigned long long handle, INode* root = nullptr);

class CMax3DHelper {
 public:
  enum : unsigned int {
    kApplyModifiers = 0x1,
    kChildren = 0x2,
    kShapes = 0x4,
    kUVChannels = 0x100,
    kVertexColors = 0x200,
    kNormals = 0x400,
    kClean = 0x1000,
  };
  static constexpr unsigned int kOptionsPanel = 5890;
  static constexpr unsigned int kOptionsAll = 5895;

  using MaterialMap = CHashMap<Mtl*, Mtl*, unsigned int>;
  using NodeSet = CHashTable<INode*>;

  CMax3DHelper(unsigned int options, C3DScene* target);
  virtual ~CMax3DHelper();
  CMax3DHelper(const CMax3DHelper&) = delete;
  CMax3DHelper& operator=(const CMax3DHelper&) = delete;

  void SetCreator(C3DObjectCreator* creator, bool owns);
  void SetOption(unsigned int bits, bool on);
  unsigned int GetOptions() const { return m_options; }
  // With clean, groups without children go first (groups with one child
  // stay). The scene stays the converter's.
  C3DScene* GetConvertedScene(bool clean);
  // The same; the caller owns the scene.
  C3DScene* TakeConvertedScene(bool clean);
  void SetTargetScene(C3DScene* scene) { m_targetScene = scene; }

  // Converts each node of the table once, under the scene root; unless
  // silent, names the nodes that were triangulated in a notice.
  void ConvertNodes(const Tab<INode*>& nodes, bool silent);
  // Converts the subtree of start (the root when null) silently.
  void ConvertMaxScene(INode* start);

  bool CanConvertNode(Class_ID id, INode* node, bool applyModifiers);
  // The class the node converts to (spline shape or triangle mesh; (-1, -1)
  // for neither) with its point and face counts.
  void GetNodeObjectInfo(INode* node, bool applyModifiers, Class_ID& id, int& points, int& faces);
  void CountNodePointsFaces(INode* node, int& points, int& faces, bool withChildren);

  // ---- materials (max_material_conversion.cpp)
  // The scene material of a 3ds Max material (0 for none); one scene
  // material per 3ds Max material for the converter's life.
  unsigned int ConvertMaterial(Mtl* mtl, int vertexColorChannel);
  unsigned int CreateNodeColorMaterial(INode* node);
  void ConvertTexmap(C3DMaterial* material, Mtl* mtl, int slot, int vertexColorChannel);
  static Texmap* FindMapTexmap(Texmap* map);
  CXTString<wchar_t> ResolveBitmapPath(const CXTString<wchar_t>& name);
  static bool FindFileInFolder(CXTString<wchar_t>& name, const CXTString<wchar_t>& folder, int depth);
  // The 3ds Max standard material of a scene material for the way back.
  Mtl* CreateMaxMaterial(C3DGeomObject* object, C3DMaterial* material);
  void ResetSceneMaterials() { m_sceneMaterialMap.Clear(); }
  void ResetChannels() { m_channelMap.Clear(), m_mapChannelFlags = 0, m_nextMapChannel = 2; }

  const std::vector<INode*>& GetTriangulatedNodes() const { return m_triangulated; }

  // ---- the way back (max_scene_back.cpp)
  // Writes every node of the scene into 3ds Max: with update, polygon
  // objects whose node still exists go into it; the rest become new nodes,
  // children of their converted parents as group members.
  void ConvertSceneToMax(C3DScene* scene, bool update);
  // Writes the node's polygon object into the 3ds Max node it came from;
  // that node, or null when it is gone or cannot take a mesh.
  INode* UpdateMaxNode(C3DSceneNode* node);
  // A new 3ds Max node for a polygon object, curve or group; null for any
  // other object.
  INode* CreateMaxNode(C3DSceneNode* node);
  // Whether the 3ds Max node the object came from is still in the scene.
  bool IsMaxNodeInScene(C3DObject* object);

 protected:
  void AddMaxNode(INode* node, C3DSceneNode* parent, bool silent);
  C3DSceneNode* CreateMeshNode(INode* node);
  C3DSceneNode* CreateGroupNode(INode* node);
  Object* GetNodeObject(INode* node, bool applyModifiers);
  bool VerifyDependence(INode* node, bool silent);
  void GetNodeMatrix(INode* node, float out[4][4]);
  TimeValue Now() const;

  INode* MaxNodeOf(C3DObject* object);
  unsigned int SelectChannels(C3DGeomObject* object) const;
  int AllocateMapChannel(unsigned int sceneChannel, bool vertexColors);
  INode* CreateMaxMesh(C3DSceneNode* node, C3DGeomObject* object);
  INode* CreateMaxSpline(C3DSceneNode* node, C3DCurve* curve);
  void SetMaxFaces(Mesh& mesh, C3DGeomObject* object, const C3DFaceList& faces, const std::vector<unsigned int>& used,
                   std::vector<Mtl*>* slots);
  void SetMaxMapChannel(Mesh& mesh, int mapChannel, CChannel* channel, const std::vector<unsigned int>& used);
  void SetMaxNormals(Mesh& mesh, CChannel* channel, const std::vector<unsigned int>& used);
  void WriteMapChannels(Mesh& mesh, const std::vector<CChannel*>& channels, bool fromData,
                        const std::vector<unsigned int>& used);
  void RemoveAppliedModifiers(INode* maxNode);

  C3DObjectCreator* m_creator = nullptr;
  C3DScene* m_scene = nullptr;
  Interface* m_core = nullptr;
  MaterialMap m_materialMap;
  unsigned int m_mapChannelFlags = 0;
  int m_nextMapChannel = 2;
  C3DScene* m_targetScene = nullptr;
  CHashMap<unsigned int, unsigned int, Mtl*> m_sceneMaterialMap;
  CHashMap<unsigned int, unsigned int, int> m_channelMap;
  unsigned int m_options = 0;
  bool m_ownsCreator = false;
  std::vector<INode*> m_triangulated;
  NodeSet m_visited;
};

}  // namespace maxplugin
