// The shading side of the read: sets and Blinn shaders. The Lambert, Phong
// and reflective shader function sets and the dependency-graph iterator are
// in maya_fn.h; their read queries are in shading_nodes.cpp.
#pragma once

#include "platform/mayaapi/maya_fn.h"

// A set node (shading groups included).
class MFnSet : public MFnDependencyNode {
public:
  MFnSet() = default;
  explicit MFnSet(const MObject& set, MStatus* status = nullptr);
};

// Blinn shaders: the reflective shader's values and eccentricity (ec).
class MFnBlinnShader : public MFnReflectShader {
public:
  explicit MFnBlinnShader(const MObject& shader, MStatus* status = nullptr);
  float eccentricity(MStatus* status = nullptr) const;
};
