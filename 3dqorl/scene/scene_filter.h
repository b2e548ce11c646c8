// Node, face and point tests that scene traversals and object concatenation
// consult.
//
// C3DFilter accepts nodes by mode bits (1: no empty geometry, 2: not
// hidden, 4: selected only) and a kind mask, and every face and point.
// C3DFlagFilter accepts nodes by the node flags they must and must not
// carry. C3DConcatenateFilter selects by material (one material, or a
// front/back pair, kept or left out) and carries the callbacks of a
// concatenation.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/face_materials.h"

class C3DBaseObject;
class C3DFace;
class C3DFaceList;
class C3DGeomObject;
class C3DScene;
class C3DSceneNode;
template <class T>
class C3DTPoint;

class C3DFilter {
 public:
  // Mode bits.
  enum : unsigned int { filterNotEmpty = 1, filterNotHidden = 2, filterSelected = 4 };

  explicit C3DFilter(unsigned int mode = 0, unsigned int kinds = 0xFFFFFFFFu) : m_mode(mode), m_kinds(kinds) {}
  C3DFilter(const C3DFilter&) = default;
  C3DFilter(C3DFilter&&) = default;
  C3DFilter& operator=(const C3DFilter&) = default;
  C3DFilter& operator=(C3DFilter&&) = default;
  virtual ~C3DFilter() = default;

  virtual bool ProcessNode(const C3DSceneNode* node) const { return ProcessNode(m_mode, node, m_kinds); }
  virtual bool ProcessFace(const C3DBaseObject*, const C3DFace*) const { return true; }
  virtual bool ProcessPoint(const C3DBaseObject*, const C3DTPoint<float>*) const { return true; }

  // The node test: an object, of a kind in the mask, passing the mode bits.
  static bool ProcessNode(unsigned int mode, const C3DSceneNode* node, unsigned int kinds);

  unsigned int GetMode() const { return m_mode; }
  unsigned int GetKinds() const { return m_kinds; }
  void* GetCallbackData() const { return m_callbackData; }

 protected:
  unsigned int m_mode;
  unsigned int m_kinds;
  void* m_callbackData = nullptr;
};

class C3DFlagFilter : public C3DFilter {
 public:
  explicit C3DFlagFilter(unsigned int kinds = 0xFFFFFFFFu) : C3DFilter(0, kinds) {}

  // A node with an object of a kind in the mask, every needed flag set and
  // no excluded flag set.
  bool ProcessNode(const C3DSceneNode* node) const override;

  void NeededFlags(unsigned int flags) { m_needed = flags; }
  void ExcludindFlags(unsigned int flags) { m_excluded = flags; }

 protected:
  unsigned int m_needed = 0;
  unsigned int m_excluded = 0;
};

class C3DConcatenateFilter : public C3DFilter {
 public:
  // Material filtering modes.
  enum : uint8_t { materialNone = 0, materialSingle = 1, materialPair = 2 };

  explicit C3DConcatenateFilter(unsigned int mode = 0, unsigned int kinds = 0xFFFFFFFFu) : C3DFilter(mode, kinds) {}
  C3DConcatenateFilter(const C3DConcatenateFilter&) = default;
  C3DConcatenateFilter(C3DConcatenateFilter&&) = default;
  C3DConcatenateFilter& operator=(const C3DConcatenateFilter&) = default;
  C3DConcatenateFilter& operator=(C3DConcatenateFilter&&) = default;

  bool ProcessNode(const C3DSceneNode* node) const override;
  bool ProcessFace(const C3DBaseObject* object, const C3DFace* face) const override;

  // A new unattached node with a polygon object of empty lists.
  virtual C3DSceneNode* OnConcatenateBegin();
  virtual void OnConcatenateEnd(C3DSceneNode*, bool) {}
  virtual void OnConcatenate(C3DFaceList*, unsigned int, const C3DFaceList*, unsigned int) {}
  virtual void OnConcatenate(C3DGeomObject*, const C3DBaseObject*) {}
  virtual void OnConcatenate(C3DSceneNode*, const C3DSceneNode*) {}

  void SetScene(C3DScene* scene) { m_scene = scene; }
  C3DScene* GetScene() const { return m_scene; }
  // Front material id, back 0xFFFFFFFF; mode 1.
  void SetMaterial(unsigned int id, bool accept);
  // The pair; mode 2.
  void SetFBMaterial(FBMaterialID pair, bool accept);
  FBMaterialID GetFBMaterialID() const { return m_material; }
  bool IsAccepting() const { return m_accept; }
  uint8_t GetMaterialMode() const { return m_materialMode; }
  bool PerformMaterialFiltering() const { return m_materialMode != materialNone; }

 protected:
  C3DScene* m_scene = nullptr;
  FBMaterialID m_material{0xFFFFFFFFu, 0xFFFFFFFFu};
  bool m_accept = true;
  uint8_t m_materialMode = materialNone;
};
