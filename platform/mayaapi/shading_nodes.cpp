/*
 * Reads colour and number attributes off shading nodes and walks the dependency graph from a plug.
 * The function sets attach through attachIf, which checks the node's type name first, and the
 * getters then look up a short attribute name on obj_ through colorValue or numberValue. Those two
 * give a fallback when the attribute has no usable value. The iterator does its whole search in
 * the constructor and leaves the matching nodes in found_.
 */
#include <deque>
#include <set>

#include "platform/mayaapi/maya_dag.h"
#include "platform/mayaapi/maya_shading.h"

namespace {

// With ok false the function set's object is left untouched and the status is kInvalidParameter.
// The status pointer may be null; the same result is also returned.
MStatus attachIf(MFnDependencyNode& fn, const MObject& node, bool ok, MStatus* status) {
  MStatus st = ok ? fn.setObject(node) : MStatus(MStatus::kInvalidParameter, "wrong node type");
  if (status) *status = st;
  return st;
}

// The status tells whether there was a node, not whether the attribute was found: a missing or
// non-scalar value gives the fallback with a success status.
float numberValue(const MObject& node, const char* attribute, float fallback, MStatus* status) {
  if (status) *status = node.isNull() ? MStatus(MStatus::kInvalidParameter, "no node") : MStatus();
  const MAttrValue* v = mayaattr::value(node, attribute);
  std::vector<double> n;
  return v && mayaattr::numbers(*v, n) && n.size() == 1 ? static_cast<float>(n[0]) : fallback;
}

MColor colorValue(const MObject& node, const char* attribute, float fallback, MStatus* status) {
  if (status) *status = node.isNull() ? MStatus(MStatus::kInvalidParameter, "no node") : MStatus();
  const MAttrValue* v = mayaattr::value(node, attribute);
  std::vector<double> n;
  // Exactly three numbers make a colour, with alpha set to 1; a single number or four of them give
  // the grey fallback.
  if (v && mayaattr::numbers(*v, n) && n.size() == 3) return MColor(float(n[0]), float(n[1]), float(n[2]), 1);
  return MColor(fallback, fallback, fallback, 1);
}

}  // namespace

MFnSet::MFnSet(const MObject& set, MStatus* status) {
  const std::string type = MDependencyGraph::current().typeName(set);
  attachIf(*this, set, type == "shadingEngine" || type == "objectSet", status);
}

MColor MFnLambertShader::color(MStatus* status) const { return colorValue(obj_, "c", 0.5f, status); }
MColor MFnLambertShader::ambientColor(MStatus* status) const { return colorValue(obj_, "ambc", 0.0f, status); }
MColor MFnLambertShader::transparency(MStatus* status) const { return colorValue(obj_, "it", 0.0f, status); }
MColor MFnReflectShader::specularColor(MStatus* status) const { return colorValue(obj_, "sc", 0.5f, status); }
float MFnPhongShader::cosPower(MStatus* status) const { return numberValue(obj_, "cp", 20.0f, status); }

MFnBlinnShader::MFnBlinnShader(const MObject& shader, MStatus* status) : MFnReflectShader(shader, status) {
  // This runs after the base constructor has written its own result, so the caller's status ends
  // up with the outcome of the "blinn" check.
  attachIf(*this, shader, MDependencyGraph::current().typeName(shader) == "blinn", status);
}

float MFnBlinnShader::eccentricity(MStatus* status) const { return numberValue(obj_, "ec", 0.3f, status); }

// ---- MItDependencyGraph from a plug

MItDependencyGraph::MItDependencyGraph(const MPlug& root, MFn::Type filter, Direction direction, Traversal, Level,
                                       MStatus* status) {
  if (root.isNull()) {
    if (status) *status = MStatus(MStatus::kInvalidParameter, "null plug");
    return;
  }
  MDependencyGraph& g = MDependencyGraph::current();
  const std::vector<MConnection> connections = g.connections();
  const bool up = direction == kUpstream;
  std::deque<MObject> queue;
  // The root's own node counts as seen from the start, so a cycle leading back to it neither
  // reports it nor walks it again.
  std::set<std::uint32_t> seen{root.node().id()};
  MPlugArray first;
  root.connectedTo(first, up, !up);
  for (const MPlug& p : first)
    if (seen.insert(p.node().id()).second) queue.push_back(p.node());
  // Breadth first through every node, the filter choosing what is met.
  while (!queue.empty()) {
    MObject n = queue.front();
    queue.pop_front();
    if (filter == MFn::kInvalid || MApiType(n) == filter) found_.push_back(n);
    for (const MConnection& c : connections) {
      // Going upstream, a connection A to B is followed from B to A; going downstream, from A to
      // B. Past the root plug the walk takes connections by node, whichever plug they use.
      const std::uint32_t from = up ? c.dstNode : c.srcNode, to = up ? c.srcNode : c.dstNode;
      if (from == n.id() && seen.insert(to).second) queue.push_back(g.node(to));
    }
  }
  if (status) *status = MStatus::kSuccess;
}
