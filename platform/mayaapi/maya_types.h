// Value types of the Maya programming interface: node type codes, spaces,
// points, vectors, colours and the arrays the function sets fill.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Node and component type codes of the function sets.
namespace MFn {
enum Type : int {
  kInvalid = 0,
  kBase = 1,
  kDependencyNode = 4,
  kDagNode = 107,
  kTransform = 110,
  kJoint = 121,
  kShape = 248,
  kCamera = 250,
  kLocator = 281,
  kNurbsSurface = 294,
  kMesh = 296,
  kShadingEngine = 320,
  kLambert = 362,
  kBlinn = 365,
  kPhong = 366,
  kSet = 460,
  kPlace2dTexture = 452,
  kFileTexture = 500,
  kMeshPolygonComponent = 552,
  kSubdiv = 684,
  kUvChooser = 788,
};
}  // namespace MFn

namespace MSpace {
enum Space : int { kInvalid = 0, kTransform = 1, kPreTransform = 2, kPostTransform = 3, kWorld = 4, kObject = kPreTransform };
}  // namespace MSpace

// What a component or data object carries: for a mesh polygon component,
// its polygon indices in ascending order.
struct MObjectData {
  MFn::Type type = MFn::kInvalid;
  std::vector<int> elements;
};

struct MFloatPoint {
  float x = 0, y = 0, z = 0, w = 1;
};

struct MFloatVector {
  float x = 0, y = 0, z = 0;
};

struct MColor {
  enum MColorType { kRGB, kHSV, kCMY };
  float r = 0, g = 0, b = 0, a = 1;
  MColor() = default;
  MColor(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const MColor&) const = default;
};

// The growable arrays of the interface: length, element access, append.
template <class T>
class MArrayOf {
public:
  MArrayOf() = default;
  unsigned length() const { return static_cast<unsigned>(items_.size()); }
  void setLength(unsigned n) { items_.resize(n); }
  void clear() { items_.clear(); }
  void append(const T& value) { items_.push_back(value); }
  T& operator[](unsigned i) { return items_[i]; }
  const T& operator[](unsigned i) const { return items_[i]; }
  const std::vector<T>& items() const { return items_; }
  std::vector<T>& items() { return items_; }
private:
  std::vector<T> items_;
};

using MIntArray = MArrayOf<int>;
using MFloatArray = MArrayOf<float>;
using MFloatPointArray = MArrayOf<MFloatPoint>;
using MFloatVectorArray = MArrayOf<MFloatVector>;
using MColorArray = MArrayOf<MColor>;
