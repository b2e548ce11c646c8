// The windows that follow a 3D viewer's events: each registers a callback
// interface with the viewer, which tells them, highest priority first, when
// its scene or its node selection changed.
#pragma once

#include <vector>

#include "qorltools/runtime/xarray.h"

class C3DScene;
class C3DSceneNode;

class C3DCallbackWnd {
 public:
  C3DCallbackWnd(unsigned int kindId, int priority) : m_kindId(kindId), m_priority(priority) {}
  virtual ~C3DCallbackWnd() = default;

  // flags 1: the viewer shows scene from now on.
  virtual void SceneChanged(C3DScene* /*scene*/, unsigned int /*flags*/, void* /*data*/) {}
  virtual void NodeSelectionChanged(const CXArray<C3DSceneNode*>& /*nodes*/) {}

  unsigned int GetCallbackKindId() const { return m_kindId; }
  int GetCallbackPriority() const { return m_priority; }

 private:
  unsigned int m_kindId;
  int m_priority;
};

// A viewer's registered callback windows.
class C3DCallbackList {
 public:
  // False when window is registered already.
  bool AddCallbackWnd(C3DCallbackWnd* window, int priority);
  bool IsCallbackWnd(const C3DCallbackWnd* window) const;
  void RemoveCallbackWnd(const C3DCallbackWnd* window);
  int GetCount() const { return int(m_entries.size()); }

  void SceneChanged(C3DScene* scene, unsigned int flags, void* data);
  void NodeSelectionChanged(const CXArray<C3DSceneNode*>& nodes);

 private:
  struct Entry {
    C3DCallbackWnd* window;
    int priority;
  };
  // Each call walks a copy: a window may leave the list from its callback.
  template <class F>
  void ForEach(F&& f);

  std::vector<Entry> m_entries;
};
