// C3DScene: the in-memory scene. A tree of C3DSceneNode under one root node
// named "Scene" (which carries a group object, is never yielded by an
// iteration and whose own data is never stored); each node may show one
// object, and several nodes may share one object. The scene owns its nodes,
// the material table, a property bag of scene-wide settings and the
// persistent-identifier manager that hands out node, object and material
// identifiers.
//
// Iteration (GetFirstNode, GetNextNode) walks the tree depth first in
// pre-order, root excluded, with a kind mask and the flags: 1 each shared
// object once, 2 begin with `from` itself, 4 stay inside from's subtree, 8
// also nodes without object.
//
// The scene is a shared object: created with one share, released with
// DeleteMe. Scenes are never copied member by member (their nodes, material
// table and parser data are owned); copies go through the nodes' copies.
#pragma once

#include <unordered_map>
#include <vector>

#include "3dqorl/scene/keyframable.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene_filter.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/guid_mgr.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/tree.h"
#include "qorltools/runtime/xarray.h"

class C3DBaseObject;
class C3DGeomObject;
class C3DObjectCreator;
class C3DScene;
class CSceneExportOptions;
class CSceneImportOptions;

using C3DNodeArray = CXArray<C3DSceneNode*>;

// A shared set of object identifiers for the positions of one iteration.
class C3DInstanceID : public CHashTable<unsigned long long>, public CInstanciatedObject {
 public:
  C3DInstanceID() : CHashTable<unsigned long long>(23) {}

 protected:
  ~C3DInstanceID() override {}
};

// The position of a node iteration.
class C3DNodePos {
 public:
  // State flags.
  enum : unsigned int { stateSingle = 1, stateNoObject = 2, stateExclusion = 4 };

  C3DNodePos() {}
  C3DNodePos(const C3DNodePos& other);
  C3DNodePos& operator=(const C3DNodePos& other);
  virtual ~C3DNodePos();

  explicit operator bool() const { return m_current != nullptr; }
  C3DSceneNode* GetCurrent() const { return m_current; }

  // Sets the filter; a current node it refuses is passed over.
  void SetFilter(C3DFilter* filter);
  // Adds the identifier to the set (an exclusion list when there was none);
  // a current node showing that object is passed over.
  void AddObjectID(unsigned long long id);
  bool CheckObjectID(unsigned long long id) const;

 private:
  friend class C3DScene;

  C3DScene* m_scene = nullptr;
  C3DFilter* m_filter = nullptr;
  unsigned int m_kinds = ~0u;
  unsigned int m_state = 0;
  C3DSceneNode* m_current = nullptr;
  C3DSceneNode* m_end = nullptr;
  C3DInstanceID* m_ids = nullptr;
};

// Object identifier to every node that shows that object.
class C3DInstanceMap {
 public:
  // The nodes sharing node's object and their count: node alone when its
  // object is not in the map; null and 0 for a null node.
  C3DSceneNode* const* GetInstancesByID(C3DSceneNode* node, unsigned int& count);
  unsigned int GetCount() const { return unsigned(m_map.size()); }
  void RemoveAll() { m_map.clear(); }

 private:
  friend class C3DScene;
  std::unordered_map<unsigned long long, std::vector<C3DSceneNode*>> m_map;
  C3DSceneNode* m_single = nullptr;
};

// The data a parser attached to a scene it read, with the parser's code
// (the file class of the parser) and the direction it was made in; handed
// back to that parser (C3DIo::ReleaseParser) when released with its data.
class CParserSceneInfo : public CInstanciatedObject {
 public:
  CParserSceneInfo(bool loading, unsigned int code, void* data) : m_loading(loading), m_data(data), m_code(code) {}
  CParserSceneInfo(const CParserSceneInfo&) = delete;
  CParserSceneInfo& operator=(const CParserSceneInfo&) = delete;

  void* GetParserData(unsigned int& code, bool& loading) const {
    code = m_code;
    loading = m_loading;
    return m_data;
  }
  // The data is forgotten and the code becomes 0.
  void Detach() {
    m_data = nullptr;
    m_code = 0;
  }

 protected:
  ~CParserSceneInfo() override;

  bool m_loading;
  void* m_data;
  unsigned int m_code;
};

class C3DScene : public CTree, public C3DAnimatable, public CInstanciatedObject {
 public:
  // Bag keys of the smoothing settings.
  static constexpr unsigned int kSmoothAngleKey = FCC("SMAN");
  static constexpr unsigned int kSmoothModeKey = FCC("SMMO");
  // Bag keys of the file name and the texture folders.
  static constexpr unsigned int kTexturePathsKey = FCC("TXPH");
  static constexpr unsigned int kFileNameKey = FCC("SNFL");
  static constexpr unsigned int kFileClassKey = FCC("SNFC");
  // The smoothing of a fresh 3D preference profile, used when the bag has
  // none: 31 degrees, mode 2.
  static constexpr float kDefaultSmoothAngle = 0.54105204f;
  static constexpr unsigned int kDefaultSmoothMode = 2;

  // Iteration flags.
  static constexpr unsigned int iterOnce = 1, iterFromItself = 2, iterSubtree = 4, iterNoObject = 8;

  // The comparator of Sort: negative when a goes first.
  struct SortContext {
    C3DScene* scene;
    unsigned int kinds;
    unsigned int flagMask;
    bool all;
    void* user;
  };
  using NodeCompare = int (*)(const SortContext& context, const C3DSceneNode* a, const C3DSceneNode* b);

  // Identifier classes: materials from 256, objects from 0x10000, nodes
  // from 0x1000000; the root "Scene" with a group object.
  C3DScene();
  static C3DScene* Create() { return new C3DScene; }
  ~C3DScene() override;
  C3DScene(const C3DScene&) = delete;
  C3DScene& operator=(const C3DScene&) = delete;

  CGuidMgr& GetGuidMgr() { return m_guids; }
  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }
  CMaterials& GetMaterials() { return m_materials; }
  const CMaterials& GetMaterials() const { return m_materials; }
  int GetCurrentTime() const { return m_currentTime; }

  // 'SMAN' and 'SMMO' of the bag, else the defaults.
  float GetSmoothAngle() const;
  unsigned int GetSmoothMode() const;
  void SetSmoothAngle(float angle, bool = false) { m_customData.SetFloat(kSmoothAngleKey, angle); }
  void SetSmoothMode(unsigned int mode, bool = false) { m_customData.SetUInt(kSmoothModeKey, mode); }

  // The material with that id, or null (id 0 creates the default material).
  C3DMaterial* GetMaterialByID(unsigned int id) { return m_materials.FindByID(id); }

  // Time range and keys across every node.
  CTimeRange GetTimeRange(unsigned long long classID) const override;
  const C3DKeyframe* GetConstKey(int time, unsigned int flags, unsigned long long classID,
                                 int* keyTime = nullptr) const override;

  // Tree access.
  C3DSceneNode* GetRoot() const { return static_cast<C3DSceneNode*>(CTree::GetRoot()); }
  bool IsSceneRoot(const CTreeNode* node) const { return node != nullptr && node == CTree::GetRoot(); }
  static C3DSceneNode* GetParent(const C3DSceneNode* node) { return AsNode(CTree::GetParent(node)); }
  C3DSceneNode* GetChildNode(const C3DSceneNode* node) const { return AsNode(CTree::GetFirstNode(node)); }
  static C3DSceneNode* GetRightNode(const C3DSceneNode* node) { return AsNode(CTree::GetRight(node)); }
  static int GetNodeDepth(const C3DSceneNode* node) { return node ? CTree::GetDepth(node) - 1 : -1; }
  bool IsChildNode(const C3DSceneNode* parent, const C3DSceneNode* node) const;
  bool IsNodeInScene(const C3DSceneNode* node) const;
  CTree& GetTree() { return *this; }

  // Tree edits.
  void AddNode(C3DSceneNode* parent, C3DSceneNode* node, bool append);
  C3DSceneNode* RemoveNode(C3DSceneNode* node, bool deleteNode);
  bool RemoveNode(C3DSceneNode* node, C3DNodePos& pos, bool deleteNode);
  int RemoveNodes(const C3DNodeArray& nodes, bool deleteNodes, bool clean);
  bool ReplaceNode(C3DSceneNode* newNode, C3DSceneNode* oldNode, bool deleteOld);
  bool ChangeNodeParent(C3DSceneNode* newParent, C3DSceneNode* node, bool keepWorld);
  bool DeleteNodes(C3DSceneNode* from, C3DFilter* filter, bool includeFrom);
  void RemoveAll();
  void RemoveAllNodes() { DeleteAll(false); }
  bool MakeGroupForChilds(C3DSceneNode* node);
  void RemoveGroups();
  int CleanGroups(C3DSceneNode* from, bool keepParents, bool includeFrom);
  void UpdateParenting(C3DScene* scene, C3DSceneNode* node);
  void Sort(C3DSceneNode* from, bool recurse, unsigned int kinds, unsigned int flagMask, bool all,
            NodeCompare compare = nullptr, void* user = nullptr);
  using CTree::Sort;
  static void SortNodesByDepth(C3DNodeArray& nodes);
  C3DSceneNode* GetCommonParent(const C3DNodeArray& nodes) const;
  // The node order of the import check-out: smaller depth first; siblings
  // by name without case; else by the parents' pre-order places.
  int CompareImportOrder(const C3DSceneNode* a, const C3DSceneNode* b) const;

  // Iteration.
  C3DNodePos GetFirstNode(unsigned int kinds, unsigned int flags, C3DSceneNode* from, C3DSceneNode* end);
  C3DNodePos GetFirstNode(C3DSceneNode* from, unsigned int flags, C3DSceneNode* end) {
    return GetFirstNode(~0u, flags, from, end);
  }
  C3DSceneNode* GetNextNode(C3DNodePos& pos);
  C3DSceneNode* GetNextNode(C3DBaseObject*& object, C3DNodePos& pos);
  C3DSceneNode* GetNextNode(C3DGeomObject*& object, C3DNodePos& pos);

  // Queries.
  int GetChildCount(C3DSceneNode* from, unsigned int kinds, unsigned int flagMask, bool all);
  int GetDirectChildCount(const C3DSceneNode* node, int = 0) const;
  unsigned int GetFaceNbr(C3DSceneNode* from, unsigned int kinds, unsigned int flagMask, bool all) {
    return SumGeometry(from, kinds, flagMask, all, true);
  }
  unsigned int GetPointNbr(C3DSceneNode* from, unsigned int kinds, unsigned int flagMask, bool all) {
    return SumGeometry(from, kinds, flagMask, all, false);
  }
  int GetNodesByType(C3DSceneNode* from, unsigned int kinds, C3DNodeArray& list, bool once, bool clear);
  int GetNodesByFlags(C3DSceneNode* from, unsigned int nodeFlags, bool allNode, unsigned int objectFlags,
                      bool allObject, C3DNodeArray& list, bool once, bool clear, unsigned int kinds = ~0u);
  int GetNodesByFilter(C3DSceneNode* from, C3DNodeArray& list, C3DFilter* filter);
  int GetNodesByMaterial(C3DSceneNode* from, unsigned int material, C3DNodeArray& list, bool clear,
                         C3DFilter* filter = nullptr);
  unsigned int GetMaterials(C3DSceneNode* from, CHashMap<unsigned int, unsigned int, unsigned int>& counts,
                            bool clear);
  C3DSceneNode* GetNodeByID(unsigned long long id, bool shortId);
  C3DBaseObject* GetObjectByID(unsigned long long id);
  unsigned int GetNodeIDMap(CHashMap<unsigned long long, unsigned long long, C3DSceneNode*>& map, bool shortId);
  int GetInstancesByID(C3DSceneNode* from, C3DSceneNode* node, C3DNodeArray& list, bool clear);
  int GetInstancesByID(C3DSceneNode* from, unsigned long long objectId, C3DNodeArray& list, bool clear);
  unsigned int GetInstancesMap(C3DInstanceMap& map);

  // File name and texture folders (bag keys 'SNFL', 'SNFC' and 'TXPH').
  CFileNameSpec GetFilename() const;
  // The folder of the scene's file, slash-terminated; empty without file.
  CXTString<wchar_t> GetFilepath() const;
  // Texture paths of the materials follow the change of folder: absolute
  // against the old folder, then relative to the new one.
  void SetFilename(const CFileNameSpec& name);
  // False for a folder that does not exist or is listed already.
  bool AddTexturePath(const CXTString<wchar_t>& folder);
  bool GetTexturePath(int index, CXTString<wchar_t>& path) const;
  int GetTexturePaths(CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& list, bool removeAll) const;

  // Parser data: a new record replaces (and releases) the present one; a
  // detached record forgets its data, which becomes the caller's.
  void SetParserData(bool loading, unsigned int code, void* data);
  void* GetParserData(unsigned int& code, bool detach);
  CParserSceneInfo* GetParserInfo() const { return m_parserInfo; }
  // Takes a record read from a file (with its share); the present one is
  // released.
  void SetParserInfo(CParserSceneInfo* info);

  // The check-out of a freshly read scene (flag 0x2000000 skips it).
  void CheckoutImport(CSceneImportOptions& options);
  // The scene to write: this scene prepared for the options, or null.
  C3DScene* InitExport(CSceneExportOptions& options);
  // The preparation proper, on scene; false for a null scene.
  static bool InitExport(CSceneExportOptions& options, C3DScene* scene);
  // Releases the options' export scene, when they hold one.
  static void ReleaseExport(CSceneExportOptions& options);

  // Instances.
  C3DSceneNode* CreateInstance(const C3DSceneNode* node);
  static C3DBaseObject* CreateObjectInstance(const C3DBaseObject* object);
  int DeleteInstanciation(C3DSceneNode* from);

 private:
  static C3DSceneNode* AsNode(CTreeNode* node) { return static_cast<C3DSceneNode*>(node); }
  // The kind test of a node under the position's mask and state.
  static bool PassesKind(const C3DNodePos& pos, const C3DSceneNode* node);
  // Step 3 of GetNextNode: the first passing node after node.
  C3DSceneNode* WalkFrom(C3DNodePos& pos, C3DSceneNode* node);
  // Clears every node below the root.
  void ClearBelowRoot() { DeleteAll(false); }
  // Deletes a node with its subtree (the root: the nodes below it); the node
  // to go on from.
  C3DSceneNode* DeleteBranch(C3DSceneNode* node);
  // Faces (or points) of the final geometric objects of the nodes yielded
  // from `from` that pass the kind and flag tests.
  unsigned int SumGeometry(C3DSceneNode* from, unsigned int kinds, unsigned int flagMask, bool all, bool faces);

  CGuidMgr m_guids{100};
  CCustomData m_customData;
  CMaterials m_materials;
  int m_currentTime = 0;
  CParserSceneInfo* m_parserInfo = nullptr;
};
