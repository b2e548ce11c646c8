// The shading side of the Maya programming interface: sets, the shader
// function sets and the dependency-graph iterator.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mayaapi/maya_dag.h"

// A set node (shading groups included).
class MFnSet : public MFnDependencyNode {
public:
  MFnSet() = default;
  explicit MFnSet(const MObject& set, MStatus* status = nullptr);
};

// Lambert, Phong and Blinn shaders: colour (c), ambient colour (ambc) and
// transparency (it), each three numbers.
class MFnLambertShader : public MFnDependencyNode {
public:
  MFnLambertShader() = default;
  explicit MFnLambertShader(const MObject& shader, MStatus* status = nullptr);
  MColor color(MStatus* status = nullptr) const;
  MColor ambientColor(MStatus* status = nullptr) const;
  MColor transparency(MStatus* status = nullptr) const;
protected:
  MColor colorValue(const char* attribute, float fallback) const;
};

// Phong and Blinn shaders: specular colour (sc).
class MFnReflectShader : public MFnLambertShader {
public:
  MFnReflectShader() = default;
  explicit MFnReflectShader(const MObject& shader, MStatus* status = nullptr);
  MColor specularColor(MStatus* status = nullptr) const;
};

// Phong shaders: cosine power (cp).
class MFnPhongShader : public MFnReflectShader {
public:
  explicit MFnPhongShader(const MObject& shader, MStatus* status = nullptr);
  float cosPower(MStatus* status = nullptr) const;
};

// Blinn shaders: eccentricity (ec).
class MFnBlinnShader : public MFnReflectShader {
public:
  explicit MFnBlinnShader(const MObject& shader, MStatus* status = nullptr);
  float eccentricity(MStatus* status = nullptr) const;
};

// A walk over the nodes connected to a plug, up or down the graph.
class MItDependencyGraph {
public:
  enum Direction { kDownstream, kUpstream };
  enum Traversal { kDepthFirst, kBreadthFirst };
  enum Level { kNodeLevel, kPlugLevel };
  MItDependencyGraph(const MPlug& root, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                     Traversal traversal = kDepthFirst, Level level = kNodeLevel, MStatus* status = nullptr);
  // Walk on through nodes the filter leaves out (the default stops there).
  void disablePruningOnFilter();
  void enablePruningOnFilter();
  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  MObject currentItem(MStatus* status = nullptr) const;
  MStatus reset();
private:
  void walk();
  MPlug root_;
  MFn::Type filter_;
  Direction direction_;
  Traversal traversal_;
  bool prune_ = true;
  std::vector<MObject> found_;
  std::size_t position_ = 0;
};
