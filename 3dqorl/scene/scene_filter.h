// C3DFilter: the node test that traversals and queries of a scene apply to
// every node they would yield.
#pragma once

class C3DSceneNode;

class C3DFilter {
 public:
  virtual ~C3DFilter() {}
  // True to accept the node.
  virtual bool ProcessNode(const C3DSceneNode* node) = 0;
};
