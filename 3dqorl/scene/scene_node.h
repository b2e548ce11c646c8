// C3DSceneNode: one node of a scene, placing one object (or none) in it. The
// node holds one instance of its object (the object's instance count and a
// reference), which it gives back when it is destroyed or shows another
// object. This class holds what the object model reaches today: the object,
// and the node's world transform (the identity: a node without transform
// keys).
#pragma once

#include "3dqorl/geometry/matrix.h"

class C3DBaseObject;
class C3DGeomObject;
class C3DScene;

class C3DSceneNode {
 public:
  // With an object, the node takes over the caller's instance of it.
  explicit C3DSceneNode(C3DBaseObject* object = nullptr);
  // The node's instance of its object is given back.
  virtual ~C3DSceneNode();
  C3DSceneNode(const C3DSceneNode&) = delete;
  C3DSceneNode& operator=(const C3DSceneNode&) = delete;

  // Gives back the instance of the object held (when release) and shows
  // object, bound to the node's scene.
  void SetObject(C3DBaseObject* object, bool release);
  C3DBaseObject* GetBaseObject(int) const { return m_object; }
  // The object's final form; null without object.
  C3DBaseObject* GetFinalObject(int) const;
  // The object when it is geometric, else null.
  C3DGeomObject* GetGeomObject(int) const;
  C3DScene* GetScene() const { return m_scene; }

  // The world transform at time t.
  bool GetNodeTM(int t, C4x4TMatrix<float>& matrix, bool useCache);

 private:
  C3DScene* m_scene = nullptr;
  C3DBaseObject* m_object = nullptr;
};
