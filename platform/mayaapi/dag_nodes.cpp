/*
 * Paths, node queries and a depth-first walk over the scene hierarchy, all working on the one
 * graph that MDependencyGraph::current() returns. A path lists nodes from the top down; node()
 * checks it against the graph, so it turns invalid when a node on it is deleted or no longer sits
 * under the one before. The node queries rely on the attribute helpers to match long and short
 * spellings. The walk keeps a stack of paths to visit: reset() fills it with the top nodes, and
 * next() adds the current node's children before taking the next path.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "platform/mayaapi/maya_dag.h"

namespace {

MDependencyGraph& graph() { return MDependencyGraph::current(); }

// Long attribute names and their short forms.
const std::map<std::string_view, std::string_view>& aliases() {
  static const std::map<std::string_view, std::string_view> table = {
      {"visibility", "v"},        {"intermediateObject", "io"}, {"translate", "t"},
      {"rotate", "r"},            {"scale", "s"},               {"color", "c"},
      {"ambientColor", "ambc"},   {"transparency", "it"},       {"outColor", "oc"},
      {"specularColor", "sc"},    {"cosinePower", "cp"},        {"eccentricity", "ec"},
      {"dagSetMembers", "dsm"},   {"surfaceShader", "ss"},      {"fileTextureName", "ftn"},
      {"instObjGroups", "iog"},   {"objectGroups", "og"},       {"objectGrpCompList", "gcl"},
      {"uvSet", "uvst"},          {"uvSetName", "uvsn"},        {"uvSetPoints", "uvsp"},
      {"colorSet", "clst"},       {"colorName", "clsn"},        {"colorSetPoints", "clsp"},
      {"representation", "rprt"}, {"vrts", "vt"},               {"edge", "ed"},
      {"face", "fc"},             {"normals", "n"},
  };
  return table;
}

// A DAG node that is not a transform.
bool isShape(MObject node) {
  // Works by exclusion, so cameras and locators count as shapes too. A null or deleted node has an
  // empty type name and gives false.
  const std::string type = graph().typeName(node);
  return MDependencyGraph::isDagType(type) && type != "transform" && type != "joint";
}

}  // namespace

// ---- attributes

namespace mayaattr {

// Shortens each dot-separated segment on its own and carries its index over:
// "instObjGroups[0].objectGroups[1]" becomes "iog[0].og[1]". A name without an entry, such as one
// already short, passes unchanged.
std::string shortName(std::string_view attribute) {
  std::string out;
  std::size_t i = 0;
  while (i <= attribute.size()) {
    std::size_t end = attribute.find('.', i);
    if (end == std::string_view::npos) end = attribute.size();
    std::string_view segment = attribute.substr(i, end - i);
    std::size_t bracket = segment.find('[');
    std::string_view name = segment.substr(0, bracket);
    auto it = aliases().find(name);
    if (i) out += '.';
    out += it != aliases().end() ? it->second : name;
    if (bracket != std::string_view::npos) out += segment.substr(bracket);
    i = end + 1;
  }
  return out;
}

// The exact key is tried first; failing that, both sides are compared in short form, so "io" finds
// a key stored as "intermediateObject". The pointer is into the graph's own map and dies with the
// node.
const MAttrValue* value(MObject node, std::string_view attribute) {
  const auto* attrs = graph().attributes(node);
  if (!attrs) return nullptr;
  auto it = attrs->find(std::string(attribute));
  if (it != attrs->end()) return &it->second;
  const std::string wanted = shortName(attribute);
  for (const auto& [key, v] : *attrs)
    if (shortName(key) == wanted) return &v;
  return nullptr;
}

bool numbers(const MAttrValue& value, std::vector<double>& out) {
  out.clear();
  for (const std::string& t : value.tokens) {
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // An empty token needs its own test: strtod stops at its terminator at once, which looks like
    // a full parse of 0. On failure out keeps the numbers before the bad token, so {"1.5", "2x"}
    // leaves 1.5 in it.
    if (t.empty() || *end != '\0') return false;
    out.push_back(d);
  }
  return true;
}

// The match is exact and case-sensitive; an unknown word returns false and leaves out as it was.
bool boolean(const std::string& token, bool& out) {
  static const char* const kTrue[] = {"yes", "true", "on", "1"};
  static const char* const kFalse[] = {"no", "false", "off", "0"};
  for (const char* t : kTrue)
    if (token == t) return out = true, true;
  for (const char* t : kFalse)
    if (token == t) return out = false, true;
  return false;
}

}  // namespace mayaattr

// ---- MDagPath

MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
  // Cleared before the type check, so that a failed call leaves an empty, hence invalid, path.
  path.nodes_.clear();
  if (!MDependencyGraph::isDagType(graph().typeName(node))) return MStatus(MStatus::kInvalidParameter, "not a DAG node");
  for (MObject n = node; !n.isNull(); n = graph().parent(n)) path.nodes_.insert(path.nodes_.begin(), n);
  return MStatus::kSuccess;
}

bool MDagPath::isValid(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  if (nodes_.empty()) return false;
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].isNull() || (i && !(graph().parent(nodes_[i]) == nodes_[i - 1]))) return false;
  return true;
}

MObject MDagPath::node(MStatus* status) const {
  bool ok = isValid();
  if (status) *status = ok ? MStatus() : MStatus(MStatus::kInvalidParameter, "invalid path");
  return ok ? nodes_.back() : MObject();
}

MObject MDagPath::transform(MStatus* status) const {
  MObject n = node(status);
  // A shape gives the node above it; a transform, or a shape alone in the path, gives itself.
  if (!n.isNull() && isShape(n) && nodes_.size() > 1) return nodes_[nodes_.size() - 2];
  return n;
}

MFn::Type MDagPath::apiType(MStatus* status) const { return MApiType(node(status)); }

MString MDagPath::fullPathName(MStatus* status) const { return MString(graph().fullPathName(node(status))); }

MString MDagPath::partialPathName(MStatus* status) const { return MString(graph().name(node(status))); }

MStatus MDagPath::extendToShape() {
  MObject n = node();
  if (n.isNull()) return MStatus(MStatus::kInvalidParameter, "invalid path");
  if (isShape(n)) return MStatus::kSuccess;
  if (graph().typeName(n) != "transform") return MStatus(MStatus::kInvalidParameter, "not a transform");
  MObject shape;
  unsigned shapes = 0;
  for (MObject c : graph().children(n))
    if (isShape(c)) ++shapes, shape = c;
  // With a count of one, the last shape found is the only one. Shapes marked intermediate count
  // too, since isShape looks at the type alone.
  if (shapes != 1) return MStatus(MStatus::kInvalidParameter, "not exactly one shape below");
  nodes_.push_back(shape);
  return MStatus::kSuccess;
}

MStatus MDagPath::push(const MObject& child) {
  if (child.isNull() || !(graph().parent(child) == node())) return MStatus(MStatus::kInvalidParameter, "not a child");
  nodes_.push_back(child);
  return MStatus::kSuccess;
}

MStatus MDagPath::pop(unsigned count) {
  if (count > nodes_.size()) return MStatus(MStatus::kInvalidParameter, "path too short");
  nodes_.resize(nodes_.size() - count);
  return MStatus::kSuccess;
}

// Every node has one parent in this scene model: no path is instanced.
bool MDagPath::isInstanced(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return false;
}

unsigned MDagPath::instanceNumber(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return 0;
}

// ---- MFnDagNode: the read's queries

MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* status) : MFnDagNode(path.node(), status) {}

bool MFnDagNode::isIntermediateObject(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  const MAttrValue* v = mayaattr::value(obj_, "io");
  bool io = false;
  // A missing attribute, a token count other than one or an unknown word all read as not
  // intermediate.
  return v && v->tokens.size() == 1 && mayaattr::boolean(v->tokens[0], io) && io;
}

unsigned MFnDagNode::childCount(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return static_cast<unsigned>(graph().children(obj_).size());
}

MObject MFnDagNode::child(unsigned index, MStatus* status) const {
  std::vector<MObject> c = graph().children(obj_);
  if (status) *status = index < c.size() ? MStatus() : MStatus(MStatus::kInvalidParameter, "no such child");
  return index < c.size() ? c[index] : MObject();
}

unsigned MFnDagNode::parentCount(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return graph().parent(obj_).isNull() ? 0u : 1u;
}

MObject MFnDagNode::parent(unsigned index, MStatus* status) const {
  MObject p = index == 0 ? graph().parent(obj_) : MObject();
  if (status) *status = p.isNull() ? MStatus(MStatus::kInvalidParameter, "no such parent") : MStatus();
  return p;
}

MString MFnDagNode::partialPathName(MStatus* status) const {
  if (status) *status = obj_.isNull() ? MStatus(MStatus::kInvalidParameter, "null object") : MStatus();
  return MString(graph().name(obj_));
}

// ---- MItDag

MItDag::MItDag(TraversalType, MFn::Type filter, MStatus* status) : filter_(filter) {
  reset();
  if (status) *status = MStatus::kSuccess;
}

// kInvalid as the filter lets all nodes through.
bool MItDag::accepted(const MDagPath& path) const { return filter_ == MFn::kInvalid || path.apiType() == filter_; }

MStatus MItDag::reset() {
  pending_.clear();
  std::vector<MObject> top;
  for (MObject n : graph().nodes())
    if (MDependencyGraph::isDagType(graph().typeName(n)) && graph().parent(n).isNull()) top.push_back(n);
  // Pushed in reverse because the stack is taken from the back: the first top node comes out
  // first.
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    MDagPath p;
    MDagPath::getAPathTo(*it, p);
    pending_.push_back(p);
  }
  pruned_ = false;
  // Moves onto the first match at once, so a fresh iterator already stands on an item, or is done
  // if nothing matches.
  advance();
  return MStatus::kSuccess;
}

// The current node's children, the first on top.
void MItDag::pushChildren() {
  // With children A and B, B is pushed first and A last; A is then taken, and A's own children go
  // above B, so A's whole subtree comes before B.
  std::vector<MObject> children = graph().children(current_.node());
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    MDagPath p = current_;
    p.push(*it);
    pending_.push_back(p);
  }
}

void MItDag::advance() {
  while (!pending_.empty()) {
    current_ = pending_.back();
    pending_.pop_back();
    // A path may have waited on the stack while its node was deleted or moved; it is then dropped,
    // and its children are not pushed.
    if (!current_.isValid()) continue;
    if (accepted(current_)) {
      done_ = false;
      return;
    }
    // A node the filter leaves out is walked through, not stopped at.
    pushChildren();
  }
  done_ = true;
  current_ = MDagPath();
}

bool MItDag::isDone(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return done_;
}

MStatus MItDag::next() {
  if (done_) return MStatus(MStatus::kFailure, "walk is done");
  // Children are pushed only on leaving a node, so that prune() can still hold them back and
  // children added during the visit are seen. The isValid test matters: children() of a null node
  // returns the top nodes, which would start the walk over.
  if (!pruned_ && current_.isValid()) pushChildren();
  pruned_ = false;
  advance();
  return MStatus::kSuccess;
}

// Holds for the current item only: next() clears the mark once it has skipped the children.
MStatus MItDag::prune() {
  pruned_ = true;
  return MStatus::kSuccess;
}

MStatus MItDag::getPath(MDagPath& path) const {
  path = current_;
  return done_ ? MStatus(MStatus::kFailure, "walk is done") : MStatus();
}

MObject MItDag::currentItem(MStatus* status) const { return current_.node(status); }
