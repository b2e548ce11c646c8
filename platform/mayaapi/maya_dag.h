// The DAG side of the Maya programming interface that the read walks: paths
// and the DAG iterator, with the attribute access shared by the read
// queries of the function sets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mayaapi/maya_api.h"
#include "platform/mayaapi/maya_fn.h"

// A chain of DAG nodes from the top of the hierarchy down to one node.
class MDagPath {
public:
  MDagPath() = default;
  static MStatus getAPathTo(const MObject& node, MDagPath& path);
  bool isValid(MStatus* status = nullptr) const;
  MObject node(MStatus* status = nullptr) const;
  MObject transform(MStatus* status = nullptr) const;
  MFn::Type apiType(MStatus* status = nullptr) const;
  unsigned length() const { return static_cast<unsigned>(nodes_.size()); }
  // "|top|child|shape".
  MString fullPathName(MStatus* status = nullptr) const;
  MString partialPathName(MStatus* status = nullptr) const;
  // A transform with exactly one shape directly below it extends to that
  // shape; a shape stays itself; anything else fails and stays unchanged.
  MStatus extendToShape();
  MStatus push(const MObject& child);
  MStatus pop(unsigned count = 1);
  bool isInstanced(MStatus* status = nullptr) const;
  unsigned instanceNumber(MStatus* status = nullptr) const;
  // The nodes of the path, the top first.
  const std::vector<MObject>& nodes() const { return nodes_; }
  bool operator==(const MDagPath& other) const { return nodes_ == other.nodes_; }
private:
  std::vector<MObject> nodes_;
};
using MDagPathArray = std::vector<MDagPath>;

// Depth-first walk over every DAG node, top-level nodes in creation order.
class MItDag {
public:
  enum TraversalType { kDepthFirst, kBreadthFirst };
  explicit MItDag(TraversalType traversal = kDepthFirst, MFn::Type filter = MFn::kInvalid, MStatus* status = nullptr);
  MStatus reset();
  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  // The walk leaves out everything below the current node.
  MStatus prune();
  MStatus getPath(MDagPath& path) const;
  MObject currentItem(MStatus* status = nullptr) const;
private:
  bool accepted(const MDagPath& path) const;
  void advance();
  void pushChildren();
  MFn::Type filter_;
  std::vector<MDagPath> pending_;
  MDagPath current_;
  bool done_ = true;
  bool pruned_ = false;
};

// Attribute access shared by the function sets.
namespace mayaattr {
// The short form of an attribute path's first name ("visibility[2].x" to
// "v[2].x"); other names unchanged.
std::string shortName(std::string_view attribute);
// The value set on the node under the short or long name, or null.
const MAttrValue* value(MObject node, std::string_view attribute);
// Numbers of a value; false when a token is not a number.
bool numbers(const MAttrValue& value, std::vector<double>& out);
// A boolean token ("yes", "true", "on", "1" and their opposites).
bool boolean(const std::string& token, bool& out);
}  // namespace mayaattr
