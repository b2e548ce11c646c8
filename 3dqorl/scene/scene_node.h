// C3DSceneNode: one node of the scene tree. It places one object (or none) in
// the scene through its transform keys, carries a name, flags, a property bag
// and a persistent identifier, and caches its matrices. Several nodes may
// show one shared object; each holds one instance of it (the object's
// instance count and a reference), which it gives back when it is destroyed
// or shows another object. A node that is not bound to a scene has no
// identifier.
//
// Matrices are for column vectors: the object-local matrix is matrix key x
// translation x rotation x scale, and the world matrix multiplies the
// ancestors' object-local matrices on the left, the root's excluded (the
// root's data is never stored, so its transform would not survive a file).
// The pivot adds the pivot vector, mapped by the world matrix's 3x3 part, to
// the translation. A change of a node's keys, parent or hidden flag clears
// the cached matrices of the node and of its whole subtree.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_types.h"
#include "3dqorl/scene/keyframable.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/tree.h"

class C3DBaseObject;
class C3DGeomObject;
class C3DObjectCreator;
class C3DScene;

enum _SCENE_NODE_FLAGS : unsigned int {
  SCENE_NODE_HIDDEN = 0x1,
  SCENE_NODE_SELECTED = 0x2,
};

enum _SCENE_NODE_UPDATE_PROPERTIES : unsigned int {};

class C3DSceneNode : public CTreeNode, public C3DKeyframable {
  XDECLARE_CREATABLE_CLASS(C3DSceneNode)

 public:
  static constexpr unsigned long long kNoNodeID = ~0ull;
  // Cache flags.
  static constexpr unsigned int kCachedWorld = 1, kCachedLocal = 2;
  // Box flags of GetBoundingBox beyond those the geometry reads.
  enum : unsigned int {
    boxSkipHidden = 0x4,
    boxSelectedOnly = 0x8,
    boxOwnOnly = 0x10,
    boxNodeFlags = 0x20,
    boxKindMask = 0x40,
    boxKindComplement = 0x80,
    boxObjectSpace = 0x100,
  };

  // With an object, the node takes over the caller's instance of it; the
  // object is unbound from any scene.
  explicit C3DSceneNode(C3DBaseObject* object = nullptr);
  // When bound, releases the identifier; gives back the object's instance.
  ~C3DSceneNode() override;
  // A node's links and instance are its own: nodes are copied with Copy.
  C3DSceneNode(const C3DSceneNode&) = delete;
  C3DSceneNode& operator=(const C3DSceneNode&) = delete;

  static C3DSceneNode* Create() { return new C3DSceneNode; }

  // CTreeNode part.
  CXTString<wchar_t> GetDisplayName() const override { return m_name; }
  // Destroys and frees the node; true.
  virtual bool Delete();
  virtual void OnParentingChanged();
  // C3DKeyframable part: a change of keys clears the caches of the subtree.
  void OnKeyframesChanged(unsigned long long classID) const override;
  // The node record: keys, schema, flags, update properties, identifier,
  // name, bag, then the object: in full, or by identifier when an instanced
  // object was written before in the same archive. Read into the scene of
  // the archive's context record, whose manager grants the identifier.
  void Serialize(CXArchive& ar) override;
  // After the whole tree: the object marks its cached data invalid; the
  // last node of a write frees the set of written identifiers.
  virtual void PostSerialize(CXArchive& ar, bool last);

  // Object.
  void SetObject(C3DBaseObject* object, bool releaseOld);
  C3DBaseObject* GetBaseObject(int = 0) const { return m_object; }
  // The object's final form; null without object.
  C3DBaseObject* GetFinalObject(int = 0) const;
  // The object when it is geometric, else null.
  C3DGeomObject* GetGeomObject(int = 0) const;
  bool IsGeomObject() const;
  unsigned long long GetObjectID() const;
  unsigned int GetObjectKindOf() const;
  // Not all: the node's object is shared. All: no node of the scene with a
  // polygon object, curve or patch shows an object of its own.
  bool IsObjectIntanciated(bool all) const;
  // Gives the node an object of its own when its object is shared; true
  // when it did.
  bool DeleteObjectInstanciation();

  // Identity, name, bag, flags.
  C3DScene* GetScene() const { return m_scene; }
  unsigned long long GetNodeID() const { return m_nodeId; }
  unsigned int GetNodeID32() const;
  unsigned long long SetNodeID(unsigned long long wanted);
  void SetScene(C3DScene* scene);
  CXTString<wchar_t> GetName() const { return m_name; }
  void SetName(const CXTString<wchar_t>& name) { m_name = name; }
  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }
  unsigned int GetFlags() const { return m_nodeFlags; }
  void SetFlag(_SCENE_NODE_FLAGS flag, bool on) { SetFlags(unsigned(flag), on); }
  void SetFlags(unsigned int mask, bool on);
  bool IsFlagSet(unsigned int mask) const { return (m_nodeFlags & mask) == mask; }
  bool IsOneFlagSet(unsigned int mask) const { return (m_nodeFlags & mask) != 0; }
  // True for mask 0; all: every bit set; not all: no bit set.
  bool CheckFlags(unsigned int mask, bool all) const;
  bool IsInvalidate(unsigned int flags) const { return (m_updateProperties & flags) == flags; }
  unsigned int GetUpdateProperties() const { return m_updateProperties; }
  void Invalidate(unsigned int, bool set) {
    if (set) ClearCache();
  }
  // Clears the caches and invalidates the object (low 16 bits of flags).
  void InvalidateNodeAndObject(unsigned int, unsigned int objectFlags);
  void Update(unsigned int) {}
  // Takes the other node's flags, name, identifier, bag and keys.
  void Inherit(const C3DSceneNode& other, unsigned int = 0);

  // Transforms at time t.
  void GetObjectLocalTM(int t, C4x4TMatrix<float>& matrix) const;
  bool GetNodeTM(int t, C4x4TMatrix<float>& matrix, bool useCache) const;
  void GetNodeLocalTM(int t, C4x4TMatrix<float>& matrix) const;
  // World box of the node and its subtree.
  bool GetBoundingBox(int t, C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int boxFlags,
                      unsigned int nodeFlagMask, unsigned int kindMask) const;
  // World centre of gravity of the node's subtree.
  bool GetCG(int t, C3DTPoint<float>& point) const;
  // Moves the object's points so that the pivot lies at min + (max - min) *
  // relative + offset of the object's box.
  bool CenterPivotOnCG(const C3DTVector<float>& relative, const C3DTVector<float>& offset);
  // Bakes the matrix into the object (of its own) and deletes every key;
  // false for a matrix within 0.005 of the identity.
  bool ConvertToGlobalCoordinates(const C4x4TMatrix<float>& matrix);
  bool ConvertToGlobalCoordinates(int t);
  bool SwapPoints(unsigned int mode);
  bool SwapTransformations(unsigned int mode);

  // A new unbound node with a copy of the object (none with flag 0x100)
  // that inherits this node; null when the object cannot be copied.
  C3DSceneNode* Copy(unsigned int flags, C3DObjectCreator* creator) const;
  // Copy of the node and, in sibling order, of its subtree, linked under
  // parent by this node's scene when parent is given.
  C3DSceneNode* CopyBranch(C3DSceneNode* parent, unsigned int flags, C3DObjectCreator* creator) const;

  unsigned int GetCacheFlags() const { return m_cacheFlags; }

  C3DSceneNode* GetParentNode() const { return static_cast<C3DSceneNode*>(CTree::GetParent(this)); }
  C3DSceneNode* GetFirstChildNode() const { return static_cast<C3DSceneNode*>(CTree::GetChild(this)); }
  C3DSceneNode* GetNextSiblingNode() const { return static_cast<C3DSceneNode*>(CTree::GetRight(this)); }

 protected:
  void InitNode();
  bool InternalGetBoundingBox(int t, C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int boxFlags,
                              unsigned int argument, bool state) const;
  bool InternalGetCG(int t, C3DTPoint<float>& point) const;
  void SetInvalidateFlag(unsigned int, bool) {}

 private:
  friend class C3DScene;
  // Clears the cached matrices of the node and of every descendant.
  void ClearCache() const;
  bool IsRootNode() const;

  C3DScene* m_scene = nullptr;
  C3DBaseObject* m_object = nullptr;
  CCustomData m_customData;
  unsigned long long m_nodeId = kNoNodeID;
  unsigned int m_nodeFlags = 0;
  unsigned int m_updateProperties = 0;
  CXTString<wchar_t> m_name;
  mutable unsigned int m_cacheFlags = 0;
  mutable int m_cacheTime = 0;
  mutable C4x4TMatrix<float> m_worldTM;
  mutable C4x4TMatrix<float> m_localTM;
};
