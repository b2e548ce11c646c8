// CMultiresolutionObject: a reduced polygon object that can be set to any
// level between its coarsest and its full resolution by replaying the
// contractions recorded while it was reduced. This is the interface the
// scene optimizer works with: the links to the node and the reducible
// object it was made from, the ratio lock and the level setting.
#pragma once

#include "3dqorl/objects/geom_object.h"

class C3DExtObject;
class C3DSceneNode;
class CSceneOptimizer;

class CMultiresolutionObject : public C3DObject {
  XDECLARE_RUNTIME_CLASS(CMultiresolutionObject)

 public:
  C3DSceneNode* GetSrcNode() const { return m_srcNode; }
  void SetSrcNode(C3DSceneNode* node) { m_srcNode = node; }
  // The reducible object the object was made from, kept only while the
  // optimizer keeps its sources; null otherwise.
  C3DExtObject* GetExtObject() const { return m_extObject; }
  void SetExtObject(C3DExtObject* object) {
    if (object != nullptr) m_extObject = object;
  }
  CSceneOptimizer* GetOptimizer() const { return m_optimizer; }
  void SetOptimizer(CSceneOptimizer* optimizer) { m_optimizer = optimizer; }
  void DetachOptimizer() { m_optimizer = nullptr; }

  virtual void LockRatio(bool lock) = 0;
  virtual bool IsRatioLocked() const = 0;
  // Replays to the level given by ratio or count under mode (the
  // MRRATIO_* bits); the count of the level reached.
  virtual int SetObjectRatio(double ratio, int count, unsigned int mode) = 0;

 protected:
  CMultiresolutionObject() = default;
  CMultiresolutionObject(CSceneOptimizer* optimizer, C3DExtObject* object, C3DSceneNode* node)
      : m_srcNode(node), m_extObject(object), m_optimizer(optimizer) {}
  ~CMultiresolutionObject() override = default;

  C3DSceneNode* m_srcNode = nullptr;
  C3DExtObject* m_extObject = nullptr;
  CSceneOptimizer* m_optimizer = nullptr;
};
