#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "platform/mayaapi/maya_dag.h"

namespace {

MDependencyGraph& graph() { return MDependencyGraph::current(); }

struct TypeInfo {
  const char* name;
  MFn::Type type;
  MFn::Type family;  // the wider type it also answers to, or kInvalid
};

const TypeInfo kTypes[] = {
    {"transform", MFn::kTransform, MFn::kInvalid},   {"joint", MFn::kJoint, MFn::kTransform},
    {"mesh", MFn::kMesh, MFn::kShape},               {"nurbsSurface", MFn::kNurbsSurface, MFn::kShape},
    {"subdiv", MFn::kSubdiv, MFn::kShape},           {"camera", MFn::kCamera, MFn::kShape},
    {"locator", MFn::kLocator, MFn::kShape},         {"shadingEngine", MFn::kShadingEngine, MFn::kSet},
    {"objectSet", MFn::kSet, MFn::kInvalid},         {"lambert", MFn::kLambert, MFn::kInvalid},
    {"blinn", MFn::kBlinn, MFn::kLambert},           {"phong", MFn::kPhong, MFn::kLambert},
    {"file", MFn::kFileTexture, MFn::kInvalid},      {"place2dTexture", MFn::kPlace2dTexture, MFn::kInvalid},
    {"uvChooser", MFn::kUvChooser, MFn::kInvalid},
};

const TypeInfo* typeInfo(const std::string& name) {
  for (const TypeInfo& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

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

// The attributes every node of a type has, in short form.
bool typeHasAttribute(MObject node, const std::string& attr) {
  static const std::map<MFn::Type, std::vector<std::string_view>> table = {
      {MFn::kDagNode, {"v"}},
      {MFn::kShape, {"io"}},
      {MFn::kTransform, {"t", "r", "s"}},
      {MFn::kMesh, {"iog", "uvst", "clst"}},
      {MFn::kLambert, {"c", "ambc", "it", "oc"}},
      {MFn::kBlinn, {"sc", "ec"}},
      {MFn::kPhong, {"sc", "cp"}},
      {MFn::kSet, {"dsm"}},
      {MFn::kShadingEngine, {"ss"}},
      {MFn::kFileTexture, {"ftn", "oc"}},
  };
  for (const auto& [type, attrs] : table)
    if (node.hasFn(type) && std::find(attrs.begin(), attrs.end(), attr) != attrs.end()) return true;
  return false;
}

bool plugMatches(const std::string& connectionAttr, const std::string& plugAttr) {
  std::string s = mayaattr::shortName(connectionAttr);
  if (s == plugAttr) return true;
  return s.size() > plugAttr.size() && s.compare(0, plugAttr.size(), plugAttr) == 0 &&
         (s[plugAttr.size()] == '[' || s[plugAttr.size()] == '.');
}

bool parseIndex(std::string_view text, long& out) {
  if (text.empty() || text.size() > 9) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// The chunks of an array attribute: start index and tokens, by start.
bool arrayChunks(MObject node, std::string_view attribute, std::vector<std::pair<long, const MAttrValue*>>& out) {
  out.clear();
  const auto* attrs = graph().attributes(node);
  if (!attrs) return false;
  const std::string base = mayaattr::shortName(attribute);
  for (const auto& [key, value] : *attrs) {
    std::string s = mayaattr::shortName(key);
    if (s.compare(0, base.size(), base) != 0) continue;
    std::string_view rest = std::string_view(s).substr(base.size());
    long start = 0;
    if (!rest.empty()) {
      if (rest.front() != '[' || rest.back() != ']') continue;
      rest = rest.substr(1, rest.size() - 2);
      std::size_t colon = rest.find(':');
      if (!parseIndex(rest.substr(0, colon), start)) return false;
      long last = start;
      if (colon != std::string_view::npos && (!parseIndex(rest.substr(colon + 1), last) || last < start)) return false;
    }
    out.emplace_back(start, &value);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

}  // namespace

// ---- MObject types

MFn::Type MObject::apiType() const {
  if (data_) return data_->type;
  const TypeInfo* t = typeInfo(MDependencyGraph::current().typeName(*this));
  if (t) return t->type;
  return isNull() ? MFn::kInvalid : MFn::kDependencyNode;
}

bool MObject::hasFn(MFn::Type type) const {
  if (data_) return data_->type == type || type == MFn::kBase;
  if (isNull()) return false;
  if (type == MFn::kBase || type == MFn::kDependencyNode) return true;
  const std::string name = MDependencyGraph::current().typeName(*this);
  if (type == MFn::kDagNode) return MDependencyGraph::isDagType(name);
  const TypeInfo* t = typeInfo(name);
  if (!t) return false;
  if (t->type == type || t->family == type) return true;
  // A joint is a transform; every shape family member is a shape.
  const TypeInfo* family = nullptr;
  for (const TypeInfo& f : kTypes)
    if (f.type == t->family) family = &f;
  return family && family->family == type;
}

MObject MObject::withData(const MObject& node, std::shared_ptr<const MObjectData> data) {
  MObject o = node;
  o.data_ = std::move(data);
  return o;
}

// ---- attributes

namespace mayaattr {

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

bool hasAttribute(MObject node, std::string_view attribute) {
  if (node.isNull() || attribute.empty()) return false;
  const std::string s = shortName(attribute);
  if (typeHasAttribute(node, s) || value(node, s)) return true;
  for (const MConnection& c : graph().connections())
    if ((c.srcNode == node.id() && plugMatches(c.srcAttr, s)) || (c.dstNode == node.id() && plugMatches(c.dstAttr, s)))
      return true;
  return false;
}

bool numbers(const MAttrValue& value, std::vector<double>& out) {
  out.clear();
  for (const std::string& t : value.tokens) {
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0') return false;
    out.push_back(d);
  }
  return true;
}

bool numberArray(MObject node, std::string_view attribute, unsigned width, std::vector<double>& out) {
  out.clear();
  std::vector<std::pair<long, const MAttrValue*>> chunks;
  if (width == 0 || !arrayChunks(node, attribute, chunks)) return false;
  std::size_t given = 0, length = 0;
  std::vector<std::vector<double>> values(chunks.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (!numbers(*chunks[i].second, values[i]) || values[i].size() % width != 0) return false;
    given += values[i].size() / width;
    length = std::max(length, static_cast<std::size_t>(chunks[i].first) + values[i].size() / width);
  }
  // Indices far past what the file gives would only allocate.
  if (length > 2 * given + 1024) return false;
  out.assign(length * width, 0.0);
  for (std::size_t i = 0; i < chunks.size(); ++i)
    std::copy(values[i].begin(), values[i].end(), out.begin() + static_cast<std::ptrdiff_t>(chunks[i].first * width));
  return true;
}

bool tokenArray(MObject node, std::string_view attribute, std::vector<std::string>& out) {
  out.clear();
  std::vector<std::pair<long, const MAttrValue*>> chunks;
  if (!arrayChunks(node, attribute, chunks)) return false;
  for (const auto& chunk : chunks) out.insert(out.end(), chunk.second->tokens.begin(), chunk.second->tokens.end());
  return true;
}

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

// ---- MPlug

MPlug::MPlug(const MObject& node, std::string attribute) : node_(node), attr_(mayaattr::shortName(attribute)) {}

bool MPlug::isNull() const { return node_.isNull() || attr_.empty(); }

MString MPlug::name() const { return MString(graph().name(node_) + "." + attr_); }

MStatus MPlug::getValue(bool& value) const {
  if (isNull()) return MStatus(MStatus::kInvalidParameter, "null plug");
  const MAttrValue* v = mayaattr::value(node_, attr_);
  if (!v || v->tokens.empty()) {
    // Unset (a setAttr that only changes keyable or lock): the default.
    value = attr_ == "v";
    return MStatus::kSuccess;
  }
  if (v->tokens.size() != 1 || !mayaattr::boolean(v->tokens[0], value))
    return MStatus(MStatus::kInvalidParameter, "not a boolean");
  return MStatus::kSuccess;
}

MStatus MPlug::getValue(double& value) const {
  if (isNull()) return MStatus(MStatus::kInvalidParameter, "null plug");
  const MAttrValue* v = mayaattr::value(node_, attr_);
  std::vector<double> n;
  if (!v || !mayaattr::numbers(*v, n) || n.size() != 1) return MStatus(MStatus::kInvalidParameter, "not a number");
  value = n[0];
  return MStatus::kSuccess;
}

MStatus MPlug::getValue(int& value) const {
  double d = 0;
  MStatus st = getValue(d);
  if (st && (d < -2147483648.0 || d > 2147483647.0)) return MStatus(MStatus::kInvalidParameter, "out of range");
  if (st) value = static_cast<int>(d);
  return st;
}

MStatus MPlug::getValue(MString& value) const {
  if (isNull()) return MStatus(MStatus::kInvalidParameter, "null plug");
  const MAttrValue* v = mayaattr::value(node_, attr_);
  value = v && !v->tokens.empty() ? MString(v->tokens[0]) : MString();
  return MStatus::kSuccess;
}

bool MPlug::isConnected(MStatus* status) const {
  if (status) *status = isNull() ? MStatus(MStatus::kInvalidParameter, "null plug") : MStatus();
  for (const MConnection& c : graph().connections())
    if ((c.srcNode == node_.id() && plugMatches(c.srcAttr, attr_)) ||
        (c.dstNode == node_.id() && plugMatches(c.dstAttr, attr_)))
      return !isNull();
  return false;
}

bool MPlug::connectedTo(MPlugArray& plugs, bool asDst, bool asSrc, MStatus* status) const {
  plugs.clear();
  if (isNull()) {
    if (status) *status = MStatus(MStatus::kInvalidParameter, "null plug");
    return false;
  }
  for (const MConnection& c : graph().connections()) {
    if (asDst && c.dstNode == node_.id() && mayaattr::shortName(c.dstAttr) == attr_)
      plugs.append(MPlug(graph().node(c.srcNode), c.srcAttr));
    if (asSrc && c.srcNode == node_.id() && mayaattr::shortName(c.srcAttr) == attr_)
      plugs.append(MPlug(graph().node(c.dstNode), c.dstAttr));
  }
  if (status) *status = MStatus::kSuccess;
  return plugs.length() != 0;
}

// ---- MFnDependencyNode

MFnDependencyNode::MFnDependencyNode(const MObject& node, MStatus* status) {
  MStatus st = setObject(node);
  if (status) *status = st;
}

MStatus MFnDependencyNode::setObject(const MObject& node) {
  if (node.isNull() || node.data()) {
    node_ = MObject();
    return MStatus(MStatus::kInvalidParameter, "not a node");
  }
  node_ = node;
  return MStatus::kSuccess;
}

MString MFnDependencyNode::name(MStatus* status) const {
  if (status) *status = node_.isNull() ? MStatus(MStatus::kInvalidParameter, "no node") : MStatus();
  return MString(graph().name(node_));
}

MString MFnDependencyNode::typeName() const { return MString(graph().typeName(node_)); }

MPlug MFnDependencyNode::findPlug(const MString& attribute, bool, MStatus* status) const {
  if (!mayaattr::hasAttribute(node_, attribute.str())) {
    if (status) *status = MStatus(MStatus::kNotFound, "no attribute " + attribute.str());
    return MPlug();
  }
  if (status) *status = MStatus::kSuccess;
  return MPlug(node_, attribute.str());
}

// ---- MDagPath

MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
  path.nodes_.clear();
  if (!node.hasFn(MFn::kDagNode)) return MStatus(MStatus::kInvalidParameter, "not a DAG node");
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
  if (!n.isNull() && !n.hasFn(MFn::kTransform) && nodes_.size() > 1) return nodes_[nodes_.size() - 2];
  return n;
}

MFn::Type MDagPath::apiType(MStatus* status) const { return node(status).apiType(); }

MString MDagPath::fullPathName(MStatus* status) const { return MString(graph().fullPathName(node(status))); }

MString MDagPath::partialPathName(MStatus* status) const { return MString(graph().name(node(status))); }

MStatus MDagPath::extendToShape() {
  MObject n = node();
  if (n.isNull()) return MStatus(MStatus::kInvalidParameter, "invalid path");
  if (n.hasFn(MFn::kShape)) return MStatus::kSuccess;
  if (!n.hasFn(MFn::kTransform)) return MStatus(MStatus::kInvalidParameter, "not a transform");
  MObject shape;
  unsigned shapes = 0;
  for (MObject c : graph().children(n))
    if (c.hasFn(MFn::kShape)) ++shapes, shape = c;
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

// ---- MFnDagNode and MFnTransform

MFnDagNode::MFnDagNode(const MObject& node, MStatus* status) {
  MStatus st = node.hasFn(MFn::kDagNode) ? setObject(node) : MStatus(MStatus::kInvalidParameter, "not a DAG node");
  if (st) MDagPath::getAPathTo(node, path_);
  if (status) *status = st;
}

MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* status) : MFnDagNode(path.node(), status) {
  if (path.isValid()) path_ = path;
}

bool MFnDagNode::isIntermediateObject(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  const MAttrValue* v = mayaattr::value(node_, "io");
  bool io = false;
  return v && v->tokens.size() == 1 && mayaattr::boolean(v->tokens[0], io) && io;
}

unsigned MFnDagNode::childCount(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return static_cast<unsigned>(graph().children(node_).size());
}

MObject MFnDagNode::child(unsigned index, MStatus* status) const {
  std::vector<MObject> c = graph().children(node_);
  if (status) *status = index < c.size() ? MStatus() : MStatus(MStatus::kInvalidParameter, "no such child");
  return index < c.size() ? c[index] : MObject();
}

unsigned MFnDagNode::parentCount(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return graph().parent(node_).isNull() ? 0u : 1u;
}

MObject MFnDagNode::parent(unsigned index, MStatus* status) const {
  MObject p = index == 0 ? graph().parent(node_) : MObject();
  if (status) *status = p.isNull() ? MStatus(MStatus::kInvalidParameter, "no such parent") : MStatus();
  return p;
}

MString MFnDagNode::fullPathName(MStatus* status) const { return path_.fullPathName(status); }

MString MFnDagNode::partialPathName(MStatus* status) const { return path_.partialPathName(status); }

MStatus MFnDagNode::getPath(MDagPath& path) const {
  path = path_;
  return path.isValid() ? MStatus() : MStatus(MStatus::kInvalidParameter, "no path");
}

MFnTransform::MFnTransform(const MObject& node, MStatus* status) {
  MStatus st = node.hasFn(MFn::kTransform) ? setObject(node) : MStatus(MStatus::kInvalidParameter, "not a transform");
  if (st) MDagPath::getAPathTo(node, path_);
  if (status) *status = st;
}

MFnTransform::MFnTransform(const MDagPath& path, MStatus* status) : MFnTransform(path.node(), status) {
  if (path.isValid()) path_ = path;
}

// ---- MItDag

MItDag::MItDag(TraversalType, MFn::Type filter, MStatus* status) : filter_(filter) {
  reset();
  if (status) *status = MStatus::kSuccess;
}

bool MItDag::accepted(const MDagPath& path) const { return filter_ == MFn::kInvalid || path.hasFn(filter_); }

MStatus MItDag::reset() {
  pending_.clear();
  std::vector<MObject> top;
  for (MObject n : graph().nodes())
    if (n.hasFn(MFn::kDagNode) && graph().parent(n).isNull()) top.push_back(n);
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    MDagPath p;
    MDagPath::getAPathTo(*it, p);
    pending_.push_back(p);
  }
  pruned_ = false;
  advance();
  return MStatus::kSuccess;
}

// The current node's children, the first on top.
void MItDag::pushChildren() {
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
  if (!pruned_ && current_.isValid()) pushChildren();
  pruned_ = false;
  advance();
  return MStatus::kSuccess;
}

MStatus MItDag::prune() {
  pruned_ = true;
  return MStatus::kSuccess;
}

MStatus MItDag::getPath(MDagPath& path) const {
  path = current_;
  return done_ ? MStatus(MStatus::kFailure, "walk is done") : MStatus();
}

MObject MItDag::currentItem(MStatus* status) const { return current_.node(status); }
