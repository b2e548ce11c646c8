// The DAG side of the Maya programming interface: paths, the DAG iterator,
// plugs and the dependency-node, DAG-node and transform function sets, all
// over the current scene.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mayaapi/maya_api.h"
#include "platform/mayaapi/maya_types.h"

using MStringArray = MArrayOf<MString>;
using MObjectArray = MArrayOf<MObject>;

// One attribute of one node. Attribute names are kept in their short form
// ("v" for "visibility").
class MPlug {
public:
  MPlug() = default;
  MPlug(const MObject& node, std::string attribute);
  bool isNull() const;
  MObject node() const { return node_; }
  // "node.attr".
  MString name() const;
  const std::string& attribute() const { return attr_; }
  MStatus getValue(bool& value) const;
  MStatus getValue(int& value) const;
  MStatus getValue(double& value) const;
  MStatus getValue(MString& value) const;
  bool isConnected(MStatus* status = nullptr) const;
  // The plugs at the other end of the connections into (asDst) or out of
  // (asSrc) this plug.
  bool connectedTo(MArrayOf<MPlug>& plugs, bool asDst, bool asSrc, MStatus* status = nullptr) const;
private:
  MObject node_;
  std::string attr_;
};
using MPlugArray = MArrayOf<MPlug>;

class MFnDependencyNode {
public:
  MFnDependencyNode() = default;
  explicit MFnDependencyNode(const MObject& node, MStatus* status = nullptr);
  MStatus setObject(const MObject& node);
  MObject object() const { return node_; }
  MString name(MStatus* status = nullptr) const;
  MString typeName() const;
  // The plug of an attribute the node has (by long or short name); a null
  // plug and kNotFound for any other name.
  MPlug findPlug(const MString& attribute, bool wantNetworkedPlug, MStatus* status = nullptr) const;
protected:
  MObject node_;
};

// A chain of DAG nodes from the top of the hierarchy down to one node.
class MDagPath {
public:
  MDagPath() = default;
  static MStatus getAPathTo(const MObject& node, MDagPath& path);
  bool isValid(MStatus* status = nullptr) const;
  MObject node(MStatus* status = nullptr) const;
  MObject transform(MStatus* status = nullptr) const;
  MFn::Type apiType(MStatus* status = nullptr) const;
  bool hasFn(MFn::Type type) const { return node().hasFn(type); }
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
using MDagPathArray = MArrayOf<MDagPath>;

class MFnDagNode : public MFnDependencyNode {
public:
  MFnDagNode() = default;
  explicit MFnDagNode(const MObject& node, MStatus* status = nullptr);
  explicit MFnDagNode(const MDagPath& path, MStatus* status = nullptr);
  bool isIntermediateObject(MStatus* status = nullptr) const;
  unsigned childCount(MStatus* status = nullptr) const;
  MObject child(unsigned index, MStatus* status = nullptr) const;
  unsigned parentCount(MStatus* status = nullptr) const;
  MObject parent(unsigned index, MStatus* status = nullptr) const;
  MString fullPathName(MStatus* status = nullptr) const;
  MString partialPathName(MStatus* status = nullptr) const;
  MStatus getPath(MDagPath& path) const;
protected:
  MDagPath path_;
};

class MFnTransform : public MFnDagNode {
public:
  MFnTransform() = default;
  explicit MFnTransform(const MObject& node, MStatus* status = nullptr);
  explicit MFnTransform(const MDagPath& path, MStatus* status = nullptr);
};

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
// Whether the node has the attribute: one its type gives, one that is set,
// or one that is connected.
bool hasAttribute(MObject node, std::string_view attribute);
// The value set on the node under the short or long name, or null.
const MAttrValue* value(MObject node, std::string_view attribute);
// Numbers of a value; false when a token is not a number.
bool numbers(const MAttrValue& value, std::vector<double>& out);
// The elements of an array attribute, in index order, from every setAttr of
// the name ("vt[0:3]", "vt[4]", "vt"), width numbers each; holes are zeros.
// False when a token is not a number or the indices reach far past the
// elements given.
bool numberArray(MObject node, std::string_view attribute, unsigned width, std::vector<double>& out);
// The tokens of every setAttr of an array attribute, in index order.
bool tokenArray(MObject node, std::string_view attribute, std::vector<std::string>& out);
// A boolean token ("yes", "true", "on", "1" and their opposites).
bool boolean(const std::string& token, bool& out);
}  // namespace mayaattr
