#include <deque>
#include <set>

#include "platform/mayaapi/maya_shading.h"

namespace {

MStatus attachIf(MFnDependencyNode& fn, const MObject& node, MFn::Type type, MStatus* status) {
  MStatus st = node.hasFn(type) ? fn.setObject(node) : MStatus(MStatus::kInvalidParameter, "wrong node type");
  if (status) *status = st;
  return st;
}

float numberValue(const MObject& node, const char* attribute, float fallback, MStatus* status) {
  if (status) *status = node.isNull() ? MStatus(MStatus::kInvalidParameter, "no node") : MStatus();
  const MAttrValue* v = mayaattr::value(node, attribute);
  std::vector<double> n;
  return v && mayaattr::numbers(*v, n) && n.size() == 1 ? static_cast<float>(n[0]) : fallback;
}

}  // namespace

MFnSet::MFnSet(const MObject& set, MStatus* status) { attachIf(*this, set, MFn::kSet, status); }

MFnLambertShader::MFnLambertShader(const MObject& shader, MStatus* status) {
  attachIf(*this, shader, MFn::kLambert, status);
}

MColor MFnLambertShader::colorValue(const char* attribute, float fallback) const {
  const MAttrValue* v = mayaattr::value(node_, attribute);
  std::vector<double> n;
  if (v && mayaattr::numbers(*v, n) && n.size() == 3) return MColor(float(n[0]), float(n[1]), float(n[2]), 1);
  return MColor(fallback, fallback, fallback, 1);
}

MColor MFnLambertShader::color(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return colorValue("c", 0.5f);
}

MColor MFnLambertShader::ambientColor(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return colorValue("ambc", 0.0f);
}

MColor MFnLambertShader::transparency(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return colorValue("it", 0.0f);
}

MFnReflectShader::MFnReflectShader(const MObject& shader, MStatus* status) {
  MStatus st = shader.hasFn(MFn::kPhong) || shader.hasFn(MFn::kBlinn) ? setObject(shader)
                                                                       : MStatus(MStatus::kInvalidParameter, "not reflective");
  if (status) *status = st;
}

MColor MFnReflectShader::specularColor(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return colorValue("sc", 0.5f);
}

MFnPhongShader::MFnPhongShader(const MObject& shader, MStatus* status) { attachIf(*this, shader, MFn::kPhong, status); }

float MFnPhongShader::cosPower(MStatus* status) const { return numberValue(node_, "cp", 20.0f, status); }

MFnBlinnShader::MFnBlinnShader(const MObject& shader, MStatus* status) { attachIf(*this, shader, MFn::kBlinn, status); }

float MFnBlinnShader::eccentricity(MStatus* status) const { return numberValue(node_, "ec", 0.3f, status); }

// ---- MItDependencyGraph

MItDependencyGraph::MItDependencyGraph(const MPlug& root, MFn::Type filter, Direction direction, Traversal traversal,
                                       Level, MStatus* status)
    : root_(root), filter_(filter), direction_(direction), traversal_(traversal) {
  MStatus st = root.isNull() ? MStatus(MStatus::kInvalidParameter, "null plug") : MStatus();
  if (st) walk();
  if (status) *status = st;
}

void MItDependencyGraph::disablePruningOnFilter() {
  prune_ = false;
  walk();
}

void MItDependencyGraph::enablePruningOnFilter() {
  prune_ = true;
  walk();
}

// Collects the nodes the walk meets, in order, from the nodes connected to
// the root plug.
void MItDependencyGraph::walk() {
  found_.clear();
  position_ = 0;
  if (root_.isNull()) return;
  MDependencyGraph& g = MDependencyGraph::current();
  const std::vector<MConnection> connections = g.connections();
  const bool up = direction_ == kUpstream;
  std::deque<MObject> queue;
  std::set<std::uint32_t> seen{root_.node().id()};
  MPlugArray first;
  root_.connectedTo(first, up, !up);
  for (unsigned i = 0; i < first.length(); ++i)
    if (seen.insert(first[i].node().id()).second) queue.push_back(first[i].node());
  while (!queue.empty()) {
    MObject n;
    if (traversal_ == kBreadthFirst) n = queue.front(), queue.pop_front();
    else n = queue.back(), queue.pop_back();
    const bool match = filter_ == MFn::kInvalid || n.hasFn(filter_);
    if (match) found_.push_back(n);
    if (!match && prune_) continue;
    for (const MConnection& c : connections) {
      const std::uint32_t from = up ? c.dstNode : c.srcNode, to = up ? c.srcNode : c.dstNode;
      if (from == n.id() && seen.insert(to).second) queue.push_back(g.node(to));
    }
  }
}

bool MItDependencyGraph::isDone(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return position_ >= found_.size();
}

MStatus MItDependencyGraph::next() {
  if (position_ >= found_.size()) return MStatus(MStatus::kFailure, "walk is done");
  ++position_;
  return MStatus::kSuccess;
}

MObject MItDependencyGraph::currentItem(MStatus* status) const {
  const bool ok = position_ < found_.size();
  if (status) *status = ok ? MStatus() : MStatus(MStatus::kFailure, "walk is done");
  return ok ? found_[position_] : MObject();
}

MStatus MItDependencyGraph::reset() {
  position_ = 0;
  return MStatus::kSuccess;
}
