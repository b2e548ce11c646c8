// C3DFilter: the node test that traversals and queries of a scene apply to
// every node they would yield.
//
// C3DConcatenateFilter: the filter of object concatenation. Beyond the node
// test it chooses faces by material (one material, or one front/back pair,
// accepted or refused), supplies the node the result is built in, and is
// told of every node, object and face joined.
#pragma once

#include "3dqorl/geometry/face_materials.h"

class C3DSceneNode;
class C3DScene;
class C3DBaseObject;
class C3DGeomObject;
class C3DFace;
class C3DFaceList;

class C3DFilter {
 public:
  virtual ~C3DFilter() {}
  // True to accept the node.
  virtual bool ProcessNode(const C3DSceneNode* node) = 0;
};

class C3DConcatenateFilter : public C3DFilter {
 public:
  // Material filtering modes.
  enum : unsigned char { MATERIAL_NONE = 0, MATERIAL_SINGLE = 1, MATERIAL_PAIR = 2 };

  // Mode bits: 1 refuses nodes whose object is empty, 2 hidden nodes, 4
  // accepts only selected nodes; kinds: the object kinds accepted.
  explicit C3DConcatenateFilter(unsigned int modeFlags = 0, unsigned int kinds = 0xFFFFFFFFu)
      : m_modeFlags(modeFlags), m_kinds(kinds) {}

  // The node test of the mode bits and kinds, then, when filtering by
  // material, whether the node's object uses the selection (as accept says).
  bool ProcessNode(const C3DSceneNode* node) override;
  // Whether the face of the object matches the selection (as accept says);
  // true without material filtering.
  virtual bool ProcessFace(const C3DBaseObject* object, const C3DFace* face) const;

  // The node the result is built in: a new unattached node with an empty
  // polygon object.
  virtual C3DSceneNode* OnConcatenateBegin();
  // Once at the end, with whether the result holds points and faces.
  virtual void OnConcatenateEnd(C3DSceneNode*, bool) {}
  // For each face taken: its index in the result and in its source list.
  virtual void OnConcatenate(C3DFaceList*, unsigned int, const C3DFaceList*, unsigned int) {}
  // For each accepted object and node.
  virtual void OnConcatenate(C3DGeomObject*, const C3DBaseObject*) {}
  virtual void OnConcatenate(C3DSceneNode*, const C3DSceneNode*) {}

  void SetScene(C3DScene* scene) { m_scene = scene; }
  C3DScene* GetScene() const { return m_scene; }
  // One material: front id, back 0xFFFFFFFF.
  void SetMaterial(unsigned int id, bool accept) {
    m_selection = FBMaterialID(id, kNoMaterial);
    m_accept = accept;
    m_materialMode = MATERIAL_SINGLE;
  }
  void SetFBMaterial(const FBMaterialID& pair, bool accept) {
    m_selection = pair;
    m_accept = accept;
    m_materialMode = MATERIAL_PAIR;
  }
  FBMaterialID GetFBMaterialID() const { return m_selection; }
  bool PerformMaterialFiltering() const { return m_materialMode != MATERIAL_NONE; }

 protected:
  unsigned int m_modeFlags;
  unsigned int m_kinds;
  C3DScene* m_scene = nullptr;
  FBMaterialID m_selection{kNoMaterial, kNoMaterial};
  bool m_accept = true;
  unsigned char m_materialMode = MATERIAL_NONE;
};
