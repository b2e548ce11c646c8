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
#include "qorltools/runtime/string_utils.h"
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
  void* GetData() const { return m_data; }
  unsigned int GetCode() const { return m_code; }
  bool IsLoading() const { return m_loading; }
  // The data is forgotten and the code becomes 0.
  void Detach() {
    m_data = nullptr;
    m_code = 0;
  }

  // The data word (always 0: the data is an address of this process and
  // means nothing in a file), the parser code, the loading flag. A reader
  // skips the data word and keeps no data.
  virtual void Serialize(CXArchive& ar);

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
  // Bag keys of the unit, scale, texture folders and file name.
  static constexpr unsigned int kUnitKey = FCC("SCUT");
  static constexpr unsigned int kScaleKey = FCC("SCLF");
  static constexpr unsigned int kTexturePathsKey = FCC("TXPH");
  static constexpr unsigned int kFileNameKey = FCC("SNFL");
  static constexpr unsigned int kFileClassKey = FCC("SNFC");
  // The version of the scene record this build writes.
  static constexpr unsigned int kSceneSchema = 3;
  // Flags of Select.
  static constexpr unsigned int selectAdd = 1, selectInstances = 2, selectSubtree = 4;
  // The smoothing of a fresh 3D preference profile: 31 degrees, mode 2.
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

  // 'SMAN' and 'SMMO' of the bag, else the 3D preferences' values.
  float GetSmoothAngle() const;
  unsigned int GetSmoothMode() const;
  // The angle in radians; -1 takes the preferences' angle, any other angle
  // outside 0 to 179.01 degrees is ignored. A change marks the normals of
  // the objects that follow the scene's angle out of date; with store the
  // preferences take the angle too.
  void SetSmoothAngle(float angle, bool store = false);
  // Mode 0 takes the preferences' mode; otherwise as SetSmoothAngle.
  void SetSmoothMode(unsigned int mode, bool store = false);

  // The material with that id, or null (id 0 creates the default material).
  C3DMaterial* GetMaterialByID(unsigned int id) { return m_materials.FindByID(id); }

  // Time range and keys across every node.
  // The union of the nodes' time ranges of the class id.
  CTimeRange GetTimeRange(unsigned long long classID) const override;
  // Over every node's key of the class id near time: the first found;
  // with flag 4 one exactly at time wins at once; flag 1 prefers later
  // keys, flag 2 earlier ones.
  const C3DKeyframe* GetConstKey(int time, unsigned int flags, unsigned long long classID,
                                 int* keyTime = nullptr) const override;
  // Clamps time into GetTimeRange(0); false when it is the current time
  // already, else stores it and invalidates every object (0x10000).
  bool SetCurrentTime(int time);
  int GetTickCount() const { return m_currentTime; }
  // Removes every key of the root and of every node.
  void DeleteAllKeys();
  // Cleans every geometric object (each shared one once) in parallel,
  // those marked empty excepted.
  void Clean();

  // The scene record: schema, parser information, bag, material table and
  // the tree of nodes; then every node's PostSerialize.
  void Serialize(CXArchive& ar) override;

  // Selection (node flag 2).
  // Selects node (clearing the selection first unless flag 1), with flag 4
  // its subtree, with flag 2 every node showing one of their objects; the
  // number of nodes selected in steps, 0 for null.
  int Select(C3DSceneNode* node, unsigned int flags);
  void SelectAll() { SetSelection(true); }
  void SelectNone() { SetSelection(false); }
  void Unselect(C3DSceneNode* node);
  bool IsNodeSelected(unsigned int kinds);
  int GetSelectedNodeNumber(C3DSceneNode* from, unsigned int kinds);
  int GetSelectedNodes(C3DSceneNode* from, C3DNodeArray& list, unsigned int kinds);

  // Unit and scale.
  _UNIT_MODE GetUnit() const;
  void SetUnit(_UNIT_MODE unit) { m_customData.SetUInt(kUnitKey, unsigned(unit)); }
  // Centimetres per unit; 1 for an unknown unit.
  static double GetUnitFactor(_UNIT_MODE unit);
  CXTString<wchar_t> GetUnitText(bool shortForm) const { return ::GetUnitText(GetUnit(), shortForm); }
  double GetScaleFactor() const;
  // Only finite values above 0 are taken.
  void SetScaleFactor(double scale);
  bool IsUnitDefined() const { return m_customData.HasData(kScaleKey); }
  double ConvertToUnit(double x) const { return GetScaleFactor() * x / GetUnitFactor(GetUnit()); }

  // The texture paths of the materials: relative to the folder of path,
  // or (relative false, or an empty path) absolute.
  void AdjustPaths(const CXTString<wchar_t>& path, bool relative);
  // The files of every map of every material (map slots 1 to 7).
  int GetLinkedFiles(CXStringArrayW& list, bool absolute, int = 0) const;

  // The material table.
  C3DMaterial* CreateNewMaterial(unsigned int& id) { return m_materials.CreateNewMaterial(id); }
  C3DMaterial* CreateNewMaterial() { return m_materials.CreateNewMaterial(); }
  C3DMaterial* FindMaterial(const C3DMaterial& material, bool byName) const {
    return m_materials.Find(material, byName);
  }
  unsigned int FindMaterialID(const C3DMaterial& material, bool byName) const;
  C3DMaterial* GetMaterialByName(const CXTString<wchar_t>& name) const { return m_materials.FindByName(name); }
  unsigned int GetMaterialID(const CXTString<wchar_t>& name) const;
  unsigned int GetMaterialNumber() const { return m_materials.GetCount(); }
  unsigned int GetFirstMaterial() const { return m_materials.GetFirst(); }
  C3DMaterial* GetNextMaterial(unsigned int& pos) const;
  bool RemoveMaterial(unsigned int id) { return m_materials.RemoveMaterial(id); }

  // 32-bit FNV-1a of the name's UTF-16 units, last unit first.
  static uint32_t NameHash(const CXTString<wchar_t>& name);
  // Gives every node with an object an identifier computed from its name,
  // depth, kind and counts, then points camera targets at the new ids.
  void CreatePersistentGuids();

  // Releases the parser information; data left in it goes back to its
  // parser.
  void ReleaseParserInfo() { SetParserInfo(nullptr); }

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

  // Replaces the objects of the subtree below from (the whole scene when
  // null) by what the creator converts them to; nodes sharing an object
  // share its conversion. The number of nodes changed; 0 without creator.
  int ConvertToType(C3DSceneNode* from, C3DObjectCreator* creator);

  // Bag key of the patch level last set for the scene.
  static constexpr unsigned int kPatchLevelKey = FCC("PALV");
  // Keeps level under 'PALV' and gives it to every patch of the scene (as
  // C3DPatch::SetLevel takes it: above 8 means 8).
  void SetPatchLevel(unsigned int level);

  // The check-out of a freshly read scene (flag 0x2000000 skips it).
  void CheckoutImport(CSceneImportOptions& options);
  // Border-face disconnection of every geometric object, one object per
  // task; true when some object changed.
  bool DisconnectBorderFaces(unsigned int types, unsigned int pointFlag, unsigned int faceFlag);
  // Generated texture coordinates for every geometric object; the maps
  // projected then read their channel as a plain one. True when some object
  // got coordinates.
  bool GenerateUVW();
  // Turns every top-level node for the orientation mode (1: z up, 2: x up,
  // as read with import set, the way back without); false for mode 0.
  bool OrientScene(unsigned int mode, bool import);
  // Swaps the axes of every object, node transform and map projection by
  // the code; false for code 0.
  bool SwapCoordinates(unsigned int code);
  // Moves the geometry below start (the root when null) into world
  // coordinates: nodes whose transform is not within 0.005 of the identity
  // get an object of their own transformed by it; then the animation keys
  // go (the whole scene's from the root). 0.
  int ConvertToGlobalCoordinates(C3DSceneNode* start);
  // Each top-level transform at time 0 becomes S x K, S the diagonal of s.
  void Scale(const C3DTVector<float>& s);
  // Normals of every geometric object of start's subtree (start included;
  // the root when null), one object per task: flag 0x10 explicit normals
  // generated with the flags and mode, else 4 point normals, else 8 face
  // normals (mode: a _NormalSmoothMode). True.
  bool GenerateNormals(C3DSceneNode* start, unsigned int flags, unsigned int mode);
  // Gives every geometric object below start (the root when null) whose
  // faces carry back materials a second node showing its back side: a
  // flipped copy whose faces take their back materials as their materials,
  // with the texture channels of the back side under the front side's ids;
  // one such node per node sharing the object, named after it with
  // " (back)", added as first child of the same parent. Flags: 1 and 2 pass
  // over objects without back materials; 2 also drops from the copy the
  // faces without a distinct, opaque back side. The source keeps its front
  // side only. The number of nodes added.
  int CreateBackfaceNodes(C3DSceneNode* start, unsigned int flags, C3DFilter* filter);
  // Transforms the geometry by m while every node keeps its world
  // placement: node (each top-level node when null) and its subtree get
  // their time-0 matrix keys compensated, and each node with a geometric
  // object an object of its own transformed by m.
  void CompensateTransform(C3DSceneNode* node, const C4x4TMatrix<float>& m);
  // The scene to write, prepared for the options: a working copy of this
  // scene, held by the options until ReleaseExport (a copy they still held
  // is released first), or this scene itself with EXPORT_SCENE_ITSELF; null
  // when nothing is left to write.
  C3DScene* InitExport(CSceneExportOptions& options);
  // The preparation proper, on scene; false for a null scene.
  static bool InitExport(CSceneExportOptions& options, C3DScene* scene);
  // Releases the options' export scene, when they hold one.
  static void ReleaseExport(CSceneExportOptions& options);

  // Instances.
  C3DSceneNode* CreateInstance(const C3DSceneNode* node);
  static C3DBaseObject* CreateObjectInstance(const C3DBaseObject* object);
  int DeleteInstanciation(C3DSceneNode* from);

  // ---- copies (scene_copy.cpp)
  // Copy flags: 1 skips hidden nodes; 2, 4, 8 and 0x10 skip nodes holding a
  // curve, a patch, a polygon object or a group; 0x20 copies only selected
  // nodes when any is selected; 0x100 keeps in each copy's bag the address
  // of its source node under kCopySourceKey (a value of this process only:
  // never stored, never trusted from a file); 0x200 copies no
  // children; 0x800 flattens; 0x10000 marks the inner calls, which copy no
  // materials; 0x20000 copies no scene bag and acts as the inner mark too.
  static constexpr unsigned int kCopySourceKey = FCC("RFNO");
  enum : unsigned int {
    copySkipHidden = 0x1,
    copySkipCurves = 0x2,
    copySkipPatches = 0x4,
    copySkipPolygons = 0x8,
    copySkipGroups = 0x10,
    copySelected = 0x20,
    copyRecordSource = 0x100,
    copyNoChildren = 0x200,
    copyFlatten = 0x800,
    copyInner = 0x10000,
    copyNoCustomData = 0x20000,
    copyInnerCalls = 0x30000,
  };
  // A new scene with copies of the children of from (the root when null);
  // null when nothing but empty objects was copied.
  C3DScene* Copy(C3DSceneNode* from, unsigned int flags, C3DObjectCreator* creator) const;
  // Copies the children of sourceParent (this root when null) under
  // destinationParent (the destination root when null), recursively, then
  // the materials they use.
  void CopyChilds(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* sourceParent,
                  unsigned int flags, C3DObjectCreator* creator) const;
  // One node with its subtree; the new node or null.
  C3DSceneNode* CopyNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* source,
                         unsigned int flags, C3DObjectCreator* creator) const;
  // One node without its children, added as first child of
  // destinationParent; shared objects stay shared in another scene. The new
  // node or null.
  C3DSceneNode* CopySingleNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* source,
                               unsigned int flags, C3DObjectCreator* creator) const;
  void CopyMaterials(const C3DScene* source, unsigned int flags,
                     const CHashMap<unsigned int, unsigned int, unsigned int>* ids);
  // The source's bag (unless flag 0x20000), and a share of its parser
  // record in place of this scene's.
  void Inherit(const C3DScene* source, unsigned int flags);
  // Copies into destination the materials used below node (nothing on
  // inner calls).
  void InheritNode(C3DScene* destination, C3DSceneNode* node, unsigned int flags) const;
  // Copies the children of other's root under this root, the bag unless
  // flag 0x20000, and shares other's parser record; false for a null scene.
  bool AddScene(const C3DScene* other, unsigned int flags, C3DObjectCreator* creator);

  // ---- texture files of an export (scene_textures.cpp)
  // Copies the texture files of every map into the texture folder (or
  // beside the scene) and points the maps at the copies; false when the
  // folder cannot be made.
  bool CopyTextures(const CXTString<wchar_t>& scenePath, const CXTString<wchar_t>& textureFolder,
                    CSceneExportOptions* options);
  // Rule bits: 1 spaces to '_', 2 an empty name becomes the default, 4
  // every character but A-Z, a-z, 0-9, '-' and '_' to '_'. Mode 1: a name
  // that 8-bit text cannot carry becomes the default.
  static CXTString<wchar_t> MakeValidExportName(bool unique, const CXTString<wchar_t>& name, CXStringSetW& used,
                                                unsigned int maxLength, unsigned int rules, int mode,
                                                const CXTString<wchar_t>& defaultName);

  // ---- concatenation and merging (scene_concat.cpp)
  // Concatenation flags: 1 joins the start node too (unless it is the
  // root); placements 0x10 under the root in place of the joined nodes,
  // 0x20 under the start node, 0x40 in place of the start node's subtree;
  // 0x1000 sorts the result's faces.
  enum : unsigned int {
    concatIncludeStart = 0x1,
    concatPlaceUnderRoot = 0x10,
    concatPlaceUnderStart = 0x20,
    concatReplaceStart = 0x40,
    concatPlacement = 0x70,
    concatSortFaces = 0x1000,
  };
  // One object of the subtree's geometry in world coordinates; the result
  // node (unattached without placement) or null when it holds nothing.
  C3DSceneNode* Concatenate(C3DSceneNode* start, unsigned int flags, C3DConcatenateFilter* filter,
                            C3DNodeArray* joined);
  // One result per front/back material pair; the number of results.
  int ConcatenateByMaterials(C3DSceneNode* start, unsigned int flags, C3DConcatenateFilter* filter,
                             C3DNodeArray* results);
  // The pairs of the subtree's objects (start included), each counted once
  // per object; the number of pairs.
  unsigned int GetFBMaterials(C3DSceneNode* start, CFBMaterialHashMap& pairs, bool clear) const;
  // Moves other's nodes under target (the root when null), its materials
  // into this table; other is released. False for null.
  bool Merge(C3DScene* other, C3DSceneNode* target);
  // Gives both nodes matrix keys at the union of their key times and makes
  // other's keys node-local x own.
  bool MergeMatrixKeyframes(C3DSceneNode* node, C3DSceneNode* other);
  int FilterMaterialsByText(const CXTString<wchar_t>& text, bool, CHashTable<unsigned int>& ids, bool);
  int FilterNodesByText(C3DSceneNode* start, const CXTString<wchar_t>& text, bool matchOption,
                        CHashTable<C3DSceneNode*>& nodes, bool clear);

 protected:
  // The check-out proper: names, the repairs of every object and the
  // materials missing from the table.
  void CheckoutNode(CSceneImportOptions& options);
  // Unnamed nodes that show an object take "<type> <n>", n counted per
  // object kind from 1 in iteration order.
  void NameUnnamedNodes();
  // Siblings ordered by name without regard to case.
  void SortChildrenByName();
  // Marks the normals of the objects that follow the scene's smoothing
  // angle (angle) or mode out of date.
  void InvalidateSceneSmoothing(bool angle);
  // Deletes the hidden nodes of geometric objects, each logged.
  void RemoveHiddenGeometry(CSceneImportOptions& options);
  bool CopyTextureFile(const CXTString<wchar_t>& source, const CXTString<wchar_t>& folder,
                       CXTString<wchar_t>& newPath, CSceneExportOptions* options);

 private:
  // Moves the object of a node placed under parent by the inverse of the
  // parent's world transform at time 0, so that it keeps its place.
  static void CompensateParent(C3DSceneNode* node, C3DSceneNode* parent);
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
  // Sets or clears flag 2 on every node of the iteration with all kinds.
  void SetSelection(bool on);
  // Every node's PostSerialize in iteration order, the last told so.
  void PostSerializeNodes(CXArchive& ar);
  // The tree record, every node a scene node, linked under the root.
  void ReadNodeTree(CXArchive& ar);

  CGuidMgr m_guids{100};
  CCustomData m_customData;
  CMaterials m_materials;
  int m_currentTime = 0;
  CParserSceneInfo* m_parserInfo = nullptr;
};
