/*
 * Holds the scene as one table of nodes by id and one list of attribute connections, shared by the
 * whole process through current(). An MObject carries an id and the generation it was made in;
 * find() resolves it on each use, so a handle to a deleted node or a cleared graph turns null
 * instead of dangling. The hierarchy is a parent id in each node, 0 for none, from which children
 * and paths are worked out. createNode, setName and addChild pass names through uniqueName, which
 * keeps them distinct within a scope.
 */
#include "platform/mayaapi/maya_api.h"
#include "platform/mayaapi/maya_fn.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

const MObject MObject::kNullObj;

float MString::asFloat() const { return std::strtof(text_.c_str(), nullptr); }

bool MObject::isNull() const { return MDependencyGraph::current().find(*this) == nullptr; }

MDependencyGraph& MDependencyGraph::current() {
  static MDependencyGraph graph;
  return graph;
}

// The new generation turns earlier handles null. nextId_ is not reset, so ids are not handed out
// again either.
void MDependencyGraph::clear() {
  nodes_.clear();
  connections_.clear();
  ++generation_;
}

bool MDependencyGraph::isDagType(std::string_view type) {
  static const char* const kDag[] = {"transform", "mesh", "nurbsSurface", "subdiv", "joint", "camera", "locator"};
  return std::any_of(std::begin(kDag), std::end(kDag), [&](const char* t) { return type == t; });
}

bool MDependencyGraph::isValidName(std::string_view name) {
  if (name.empty() || name.size() > 256 || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

const MDependencyGraph::Node* MDependencyGraph::find(MObject o) const {
  if (o.generation_ != generation_) return nullptr;
  auto it = nodes_.find(o.id_);
  return it == nodes_.end() ? nullptr : &it->second;
}

MDependencyGraph::Node* MDependencyGraph::find(MObject o) {
  return const_cast<Node*>(static_cast<const MDependencyGraph*>(this)->find(o));
}

MObject MDependencyGraph::node(std::uint32_t id) const {
  return nodes_.count(id) ? MObject(id, generation_) : MObject();
}

// An empty name stays empty, which isValidName then refuses. Example: "2nd:leg" becomes
// "_2nd_leg".
std::string MDependencyGraph::legalName(std::string_view name) {
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(out.begin(), '_');
  return out;
}

// Names are unique among the children of one transform; dependency nodes
// share one scope with the top of the hierarchy.
std::uint32_t MDependencyGraph::scopeOf(const Node& n) const { return isDagType(n.type) ? n.parent : 0; }

bool MDependencyGraph::nameTaken(std::string_view name, std::uint32_t scope, std::uint32_t self) const {
  for (const auto& [id, n] : nodes_)
    if (id != self && n.name == name && scopeOf(n) == scope) return true;
  return false;
}

std::string MDependencyGraph::uniqueName(std::string_view wanted, std::uint32_t scope, std::uint32_t self) const {
  std::string base(wanted);
  // A taken name loses its trailing digits and is counted up from 1: with "cube1" and "cube2"
  // present, a wanted "cube2" is cut to "cube", "cube1" and "cube2" are tried, and "cube3" is
  // returned. A free name is kept, digits and all.
  if (nameTaken(base, scope, self)) {
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
    for (unsigned i = 1;; ++i) {
      std::string candidate = base + std::to_string(i);
      if (!nameTaken(candidate, scope, self)) return candidate;
    }
  }
  return base;
}

MObject MDependencyGraph::createNode(std::string_view type, std::string_view name, MObject parent, MStatus* status) {
  auto fail = [&](const char* why) {
    if (status) *status = MStatus(MStatus::kInvalidParameter, why);
    return MObject();
  };
  if (!isValidName(type)) return fail("invalid node type");
  std::string wanted = name.empty() ? std::string(type) + "1" : legalName(name);
  if (!isValidName(wanted)) return fail("invalid node name");
  std::uint32_t parentId = 0;
  // A parent that is null, or has since been deleted, puts the node at the top level. Joints are
  // DAG nodes but are not accepted as parents.
  if (!parent.isNull()) {
    if (!isDagType(type) || typeName(parent) != "transform") return fail("parent must be a transform");
    parentId = parent.id_;
  }
  Node n;
  n.type = type;
  n.parent = parentId;
  // Type and parent must be set by now: scopeOf reads both to choose the scope in which the name
  // has to be unique.
  n.name = uniqueName(wanted, scopeOf(n));
  std::uint32_t id = nextId_++;
  nodes_.emplace(id, std::move(n));
  if (status) *status = MStatus::kSuccess;
  return MObject(id, generation_);
}

MStatus MDependencyGraph::deleteNode(MObject node) {
  if (!find(node)) return MStatus(MStatus::kInvalidParameter, "no such node");
  // children() returns a copy, so the recursive calls can erase from nodes_ while this loop runs.
  // Connections at either end of a node go with it, so none is left naming a missing id.
  for (MObject child : children(node)) deleteNode(child);
  std::erase_if(connections_, [&](const MConnection& c) { return c.srcNode == node.id_ || c.dstNode == node.id_; });
  nodes_.erase(node.id_);
  return MStatus::kSuccess;
}

MObject MDependencyGraph::findNode(std::string_view name) const {
  if (name.find('|') != std::string_view::npos) {
    // The leading bar ties the match to whole names: "a|b" is searched as "|a|b", which fits
    // "|top|a|b" but not "|xa|b". A name that already starts with a bar must equal the full path.
    std::string tail = name.front() == '|' ? std::string(name) : "|" + std::string(name);
    for (const auto& entry : nodes_) {
      MObject o(entry.first, generation_);
      std::string path = fullPathName(o);
      if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
          (name.front() != '|' || path.size() == tail.size()))
        return o;
    }
    return MObject();
  }
  for (const auto& [id, n] : nodes_)
    if (n.name == name) return MObject(id, generation_);
  return MObject();
}

std::vector<MObject> MDependencyGraph::nodes() const {
  std::vector<MObject> out;
  for (const auto& entry : nodes_) out.push_back(MObject(entry.first, generation_));
  return out;
}

std::string MDependencyGraph::typeName(MObject node) const {
  const Node* n = find(node);
  return n ? n->type : std::string();
}

std::string MDependencyGraph::name(MObject node) const {
  const Node* n = find(node);
  return n ? n->name : std::string();
}

MStatus MDependencyGraph::setName(MObject node, std::string_view wanted, std::string* given) {
  Node* n = find(node);
  if (!n) return MStatus(MStatus::kInvalidParameter, "no such node");
  std::string legal = legalName(wanted);
  if (!isValidName(legal)) return MStatus(MStatus::kInvalidParameter, "invalid node name");
  if (n->name == legal) return MStatus::kSuccess;
  // If "b" is taken and this node is already "b1", asking for "b" gives "b1" again, because its
  // own name does not count as taken.
  std::string unique = uniqueName(legal, scopeOf(*n), node.id_);
  n->name = unique;
  if (given) *given = unique;
  return MStatus::kSuccess;
}

MObject MDependencyGraph::parent(MObject node) const {
  const Node* n = find(node);
  return n && n->parent ? MObject(n->parent, generation_) : MObject();
}

std::vector<MObject> MDependencyGraph::children(MObject node) const {
  std::vector<MObject> out;
  // A null or deleted node gives 0, the parent id of top nodes, so the result is then the top of
  // the hierarchy. Dependency nodes also store 0, hence the isDagType test.
  std::uint32_t want = find(node) ? node.id_ : 0;
  for (const auto& [id, n] : nodes_)
    if (n.parent == want && isDagType(n.type))
      out.push_back(MObject(id, generation_));
  return out;
}

MStatus MDependencyGraph::addChild(MObject parentNode, MObject child) {
  Node* c = find(child);
  if (!c || typeName(parentNode) != "transform" || !isDagType(c->type))
    return MStatus(MStatus::kInvalidParameter, "addChild needs a transform and a DAG node");
  // Starts at parentNode itself, so a node cannot go under itself either. A cycle would make
  // upward loops such as the one in fullPathName run forever.
  for (MObject p = parentNode; !p.isNull(); p = parent(p))
    if (p == child) return MStatus(MStatus::kInvalidParameter, "a node cannot be its own ancestor");
  c->parent = parentNode.id_;
  // The scope changes with the parent, so the name may clash there: moving "arm" under a transform
  // that already has an "arm" renames it "arm1".
  c->name = uniqueName(c->name, scopeOf(*c), child.id_);
  return MStatus::kSuccess;
}

std::string MDependencyGraph::fullPathName(MObject node) const {
  const Node* n = find(node);
  // Dependency nodes have no path, so a search by path in findNode cannot match them.
  if (!n || !isDagType(n->type)) return std::string();
  std::string path;
  for (MObject p = node; !p.isNull(); p = parent(p)) path = "|" + name(p) + path;
  return path;
}

MStatus MDependencyGraph::setAttr(MObject node, std::string_view attr, MAttrValue value) {
  Node* n = find(node);
  if (!n) return MStatus(MStatus::kInvalidParameter, "no such node");
  if (attr.empty() || attr.size() > 256) return MStatus(MStatus::kInvalidParameter, "invalid attribute name");
  // getAttr builds its key with the same function, so a value is found again under the path it was
  // set with; a second write replaces the first.
  n->attrs[MCanonicalAttributePath(n->type, attr)] = std::move(value);
  return MStatus::kSuccess;
}

const MAttrValue* MDependencyGraph::getAttr(MObject node, std::string_view attr) const {
  const Node* n = find(node);
  if (!n) return nullptr;
  auto it = n->attrs.find(MCanonicalAttributePath(n->type, attr));
  return it == n->attrs.end() ? nullptr : &it->second;
}

const std::map<std::string, MAttrValue>* MDependencyGraph::attributes(MObject node) const {
  const Node* n = find(node);
  return n ? &n->attrs : nullptr;
}

MStatus MDependencyGraph::connect(MObject src, std::string_view srcAttr, MObject dst, std::string_view dstAttr) {
  if (!find(src) || !find(dst)) return MStatus(MStatus::kInvalidParameter, "no such node");
  if (srcAttr.empty() || dstAttr.empty()) return MStatus(MStatus::kInvalidParameter, "invalid attribute name");
  const std::string dstPath = MCanonicalAttributePath(typeName(dst), dstAttr);
  // A destination takes one source at most, while a source may feed many. Paths are stored as the
  // caller spelled them, so both sides are brought to canonical form for the comparison.
  for (const MConnection& c : connections_)
    if (c.dstNode == dst.id_ && MCanonicalAttributePath(typeName(dst), c.dstAttr) == dstPath)
      return MStatus(MStatus::kFailure, "destination attribute is already connected");
  connections_.push_back({src.id_, std::string(srcAttr), dst.id_, std::string(dstAttr)});
  return MStatus::kSuccess;
}

MStatus MDependencyGraph::disconnect(MObject src, std::string_view srcAttr, MObject dst, std::string_view dstAttr) {
  if (!find(src) || !find(dst)) return MStatus(MStatus::kInvalidParameter, "no such node");
  const std::string s = MCanonicalAttributePath(typeName(src), srcAttr);
  const std::string d = MCanonicalAttributePath(typeName(dst), dstAttr);
  auto same = [&](const MConnection& c) {
    return c.srcNode == src.id_ && c.dstNode == dst.id_ && MCanonicalAttributePath(typeName(src), c.srcAttr) == s &&
           MCanonicalAttributePath(typeName(dst), c.dstAttr) == d;
  };
  // connect() keeps a destination to one source, so at most one entry goes; none removed is
  // reported as a failure.
  if (std::erase_if(connections_, same) == 0) return MStatus(MStatus::kFailure, "no such connection");
  return MStatus::kSuccess;
}

std::vector<MConnection> MDependencyGraph::connections() const { return connections_; }
