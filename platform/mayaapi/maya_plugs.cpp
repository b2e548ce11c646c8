/*
 * Resolves attribute names of dependency nodes to plugs, and reads, writes and connects those
 * plugs through the current MDependencyGraph. A static schema lists the attributes of the
 * described node types; findPlug walks it to turn long or short names into one canonical
 * short-name path. That path and the node are the key for values and for matching connections, so
 * names are made canonical before they are compared with a plug. Node types outside the schema get
 * lenient plugs, which accept any well-formed path. MDGModifier queues connection changes until
 * doIt, while MItDependencyGraph gathers its whole node list at construction.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>

#include "platform/mayaapi/maya_fn.h"

namespace {

MDependencyGraph& graph() { return MDependencyGraph::current(); }

using Specs = std::vector<MAttributeSpec>;

// Long name first, short name second. A non-empty children list makes the attribute a compound.
MAttributeSpec A(const char* l, const char* s, bool array = false, Specs children = {}) {
  return MAttributeSpec{l, s, array, std::move(children)};
}

Specs Common() { return {A("message", "msg"), A("isHistoricallyInteresting", "ihi")}; }

Specs Dag() {
  Specs s = Common();
  s.push_back(A("visibility", "v"));
  s.push_back(A("instObjGroups", "iog", true,
                {A("objectGroups", "og", true,
                   {A("objectGrpCompList", "gcl"), A("objectGroupId", "gid"), A("objectGrpColor", "gco")})}));
  return s;
}

Specs With(Specs base, std::initializer_list<MAttributeSpec> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// The texture placement attributes that file textures take as inputs and
// place2dTexture gives as outputs.
Specs Placement() {
  // A short name has meaning only within its node type: "c" is coverage here but color on a phong.
  return {A("vertexUvOne", "vt1"), A("vertexUvTwo", "vt2"), A("vertexUvThree", "vt3"), A("vertexCameraOne", "vc1"),
          A("offset", "of"), A("stagger", "s"), A("coverage", "c"), A("translateFrame", "tf"), A("mirrorV", "mv"),
          A("mirrorU", "mu"), A("wrapU", "wu"), A("wrapV", "wv"), A("noiseUV", "n"), A("rotateUV", "ro"),
          A("repeatUV", "re")};
}

// Built once on first use and never changed afterwards. Plugs keep pointers to specs inside this
// map, so entries must not be added, moved or edited later. The transparent std::less<> lets a
// string_view be looked up without making a string.
const std::map<std::string, Specs, std::less<>>& Schema() {
  static const std::map<std::string, Specs, std::less<>> schema = [] {
    std::map<std::string, Specs, std::less<>> m;
    m["transform"] = Dag();
    m["mesh"] = With(Dag(), {A("inMesh", "i"), A("outMesh", "o"), A("vrts", "vt"), A("polyFaceCounts", "fcnt"),
                             A("polyFaceConnects", "fcon"), A("currentUVSet", "cuvs"),
                             A("uvSet", "uvst", true,
                               {A("uvSetName", "uvsn"), A("uvSetPoints", "uvsp"), A("uvSetFaceCounts", "uvfc"),
                                A("uvSetFaceIds", "uvid")}),
                             A("currentColorSet", "ccls"),
                             A("colorSet", "clst", true,
                               {A("colorName", "clsn"), A("clamped", "clam"), A("representation", "rprt"),
                                A("colorSetPoints", "clsp"), A("colorSetFaceIds", "clid")}),
                             A("faceVertexNormals", "fvn"), A("displayColors", "dcol"),
                             A("displayColorChannel", "dcc"), A("materialBlend", "ccm")});
    m["shadingEngine"] = With(Common(), {A("dagSetMembers", "dsm", true), A("groupNodes", "gn", true),
                                         A("memberWireframeColor", "mwc"), A("surfaceShader", "ss"),
                                         A("renderableOnlySet", "ro")});
    m["groupId"] = With(Common(), {A("groupId", "id")});
    m["groupParts"] = With(Common(), {A("inputGeometry", "ig"), A("outputGeometry", "og"), A("groupId", "gi"),
                                      A("inputComponents", "ic")});
    m["phong"] = With(Common(), {A("color", "c"), A("ambientColor", "ambc"), A("specularColor", "sc"),
                                 A("cosinePower", "cp"), A("transparency", "it"), A("outColor", "oc")});
    // One named list serves both nodes: the begin and end given to insert must come from the same
    // vector, which two calls of Placement() would not provide.
    Specs placement = Placement();
    m["file"] = With(Common(), {A("fileTextureName", "ftn"), A("outColor", "oc"), A("uvCoord", "uv"),
                                A("uvFilterSize", "fs")});
    m["file"].insert(m["file"].end(), placement.begin(), placement.end());
    m["place2dTexture"] = With(Common(), {A("outUV", "ouv"), A("outUvFilterSize", "ofs"), A("uvCoord", "uv")});
    m["place2dTexture"].insert(m["place2dTexture"].end(), placement.begin(), placement.end());
    m["uvChooser"] = With(Common(), {A("uvSets", "uvs", true), A("outUv", "ouv"), A("outVertexUvOne", "ov1"),
                                     A("outVertexUvTwo", "ov2"), A("outVertexUvThree", "ov3"),
                                     A("outVertexCameraOne", "ocm")});
    return m;
  }();
  return schema;
}

// Searches one level only and accepts either name; children are reached by passing their own list.
// The result points into the level, so the level must outlive it.
const MAttributeSpec* FindSpec(const Specs& level, std::string_view name) {
  for (const MAttributeSpec& a : level)
    if (a.shortName == name || a.longName == name) return &a;
  return nullptr;
}

// One step of an attribute path: a name and, for an element, its index.
struct Step {
  std::string name;
  bool element = false;
  unsigned index = 0;
};

// Splits "iog[0].og[2].gcl" into iog with index 0, og with index 2 and gcl without an index. An
// empty path, an empty name or bad brackets give false, and steps then holds whatever was parsed
// before the bad part.
bool SplitPath(std::string_view path, std::vector<Step>& steps) {
  steps.clear();
  std::size_t i = 0;
  // The bound is inclusive so that an empty path or a trailing dot yields one more, empty part,
  // which the name check below refuses. After a normal last part i is size + 1 and the loop ends.
  while (i <= path.size()) {
    std::size_t end = path.find('.', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    Step s;
    std::size_t br = part.find('[');
    s.name = std::string(part.substr(0, br));
    if (br != std::string_view::npos) {
      // At least one character must stand between the brackets: "a[0]" leaves 3 characters from
      // the bracket on, "a[]" only 2.
      if (part.back() != ']' || part.size() - br < 3) return false;
      std::string digits(part.substr(br + 1, part.size() - br - 2));
      // Nine digits at most keep the index at or below 999999999, which fits an unsigned without
      // overflow.
      if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
      s.element = true;
      s.index = static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
    }
    if (s.name.empty()) return false;
    steps.push_back(std::move(s));
    i = end + 1;
  }
  return !steps.empty();
}

// The reverse of SplitPath for one step: base "iog[0]" and step og with index 2 give
// "iog[0].og[2]". Indices are printed anew, so "og[007]" comes out as "og[7]".
std::string JoinStep(const std::string& base, const Step& s) {
  std::string out = base.empty() ? s.name : base + "." + s.name;
  if (s.element) out += "[" + std::to_string(s.index) + "]";
  return out;
}

// Brings an attribute name of this node to the form plug paths use, so that the two can be
// compared as plain strings.
std::string Canonical(MObject node, std::string_view attr) {
  return MCanonicalAttributePath(graph().typeName(node), attr);
}

// True when the connection end (node id, attribute) is the plug.
bool EndIs(std::uint32_t nodeId, const std::string& attr, const MPlug& plug) {
  return nodeId == plug.node().id() && Canonical(plug.node(), attr) == plug.path();
}

// True when the attribute path lies inside (or is) the plug's path.
bool Within(const std::string& path, const std::string& prefix) {
  // The character after the prefix must open an index or a child. Without that test "uvst[0]"
  // would count as lying inside "uvs".
  return path == prefix || (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                            (path[prefix.size()] == '.' || path[prefix.size()] == '['));
}

// Serves both bad arguments and absent values, so callers can't tell these apart by the status
// code, only by the text.
MStatus Missing(const std::string& what) { return MStatus(MStatus::kInvalidParameter, what); }

// Nine significant digits are enough to read a float back exactly. A double is rounded to the same
// precision.
std::string FormatFloat(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

}  // namespace

// Types without a line of their own, phong among them, report the general kDependencyNode. A null
// object is the only case that gives kInvalid.
MFn::Type MApiType(MObject node) {
  if (node.isNull()) return MFn::kInvalid;
  std::string t = graph().typeName(node);
  if (t == "transform") return MFn::kTransform;
  if (t == "mesh") return MFn::kMesh;
  if (t == "shadingEngine") return MFn::kShadingEngine;
  if (t == "nurbsSurface") return MFn::kNurbsSurface;
  if (t == "subdiv") return MFn::kSubdiv;
  if (t == "file") return MFn::kFileTexture;
  return MFn::kDependencyNode;
}

// Null means that the type isn't described, which findPlug takes as the signal for a lenient plug.
// Otherwise the pointer stays valid as long as the static schema does.
const std::vector<MAttributeSpec>* MNodeAttributes(std::string_view type) {
  auto it = Schema().find(type);
  return it == Schema().end() ? nullptr : &it->second;
}

// Never fails: a malformed path or one of an unrelated type comes back unchanged. On a mesh,
// "instObjGroups[0].objectGroups[1].foo" becomes "iog[0].og[1].foo", with the unknown last name
// kept.
std::string MCanonicalAttributePath(std::string_view type, std::string_view path) {
  const Specs* level = MNodeAttributes(type);
  // DAG nodes and shaders of other types still name the attributes they
  // share with the described ones the same way.
  if (!level && MDependencyGraph::isDagType(type)) level = MNodeAttributes("transform");
  if (!level && (type == "lambert" || type == "blinn")) level = MNodeAttributes("phong");
  std::vector<Step> steps;
  if (!level || !SplitPath(path, steps)) return std::string(path);
  std::string out;
  for (Step& s : steps) {
    const MAttributeSpec* spec = level ? FindSpec(*level, s.name) : nullptr;
    if (spec) s.name = spec->shortName;
    // Below an unknown step there is no schema level to search, so all later names are kept as
    // written.
    level = spec ? &spec->children : nullptr;
    out = JoinStep(out, s);
  }
  return out;
}

// Takes RGB only; for the other colour models it returns false and leaves the colour as it was.
bool MColor::set(MColorType type, float c1, float c2, float c3, float alpha) {
  if (type != kRGB) return false;
  r = c1, g = c2, b = c3, a = alpha;
  return true;
}

// ---- plugs

MString MPlug::name() const { return graph().name(node_) + "." + path_; }

// Without a spec the last step's name, stripped of its index, has to serve as both long and short
// name.
MAttribute MPlug::attribute() const {
  if (spec_) return {spec_->longName, spec_->shortName};
  std::vector<Step> steps;
  SplitPath(path_, steps);
  std::string last = steps.empty() ? path_ : steps.back().name;
  return {last, last};
}

// An element shares the spec of its array, so element_ is what tells them apart: "iog" is an array
// and not a compound, "iog[0]" is a compound and not an array.
bool MPlug::isArray() const { return !element_ && (spec_ ? spec_->array : false); }
bool MPlug::isCompound() const { return spec_ && !spec_->children.empty() && (element_ || !spec_->array); }

// Only a null plug is an error; a plug without children reports success and 0.
unsigned MPlug::numChildren(MStatus* status) const {
  if (status) *status = isNull() ? Missing("null plug") : MStatus();
  return isCompound() ? static_cast<unsigned>(spec_->children.size()) : 0;
}

MPlug MPlug::child(unsigned index, MStatus* status) const {
  if (!isCompound() || index >= spec_->children.size()) {
    if (status) *status = Missing("no such child");
    return MPlug();
  }
  if (status) *status = MStatus();
  const MAttributeSpec& c = spec_->children[index];
  // A child that is itself an array, such as og under "iog[0]", is returned as the whole array,
  // not as an element.
  return MPlug(node_, path_ + "." + c.shortName, &c, false, false);
}

// Arrays are sparse: an element exists when a stored value or a connection end of this node names
// it or something below it. Values at "og[2].gcl" and "og[0].gid" plus a connection at "og[2]"
// give 0 and 2. The set removes duplicates and yields ascending order, which physical indices rely
// on.
std::vector<unsigned> MPlug::existingIndices() const {
  std::set<unsigned> found;
  auto note = [&](const std::string& attr) {
    // The shortest match adds three characters to the path, as "og[0]" does to "og".
    if (attr.size() <= path_.size() + 2 || attr.compare(0, path_.size(), path_) != 0 || attr[path_.size()] != '[')
      return;
    std::size_t close = attr.find(']', path_.size());
    if (close == std::string::npos) return;
    std::string digits = attr.substr(path_.size() + 1, close - path_.size() - 1);
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return;
    // Only the end or a child may follow the bracket; anything else isn't an element of this
    // array.
    if (close + 1 != attr.size() && attr[close + 1] != '.') return;
    found.insert(static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10)));
  };
  // Stored names are compared as they are, while connection ends are made canonical first.
  if (const auto* attrs = graph().attributes(node_))
    for (const auto& entry : *attrs) note(entry.first);
  for (const MConnection& c : graph().connections()) {
    if (c.srcNode == node_.id()) note(Canonical(node_, c.srcAttr));
    if (c.dstNode == node_.id()) note(Canonical(node_, c.dstAttr));
  }
  return std::vector<unsigned>(found.begin(), found.end());
}

// Counts the elements present, not the highest index plus one: indices 0 and 2 give 2. Lenient
// plugs are counted like arrays, since no spec says whether they are.
unsigned MPlug::numElements(MStatus* status) const {
  if (status) *status = isArray() || lenient_ ? MStatus() : Missing("not an array");
  return isArray() || lenient_ ? static_cast<unsigned>(existingIndices().size()) : 0;
}

// The element needn't exist yet, and asking for it stores nothing, so this is also the way to
// address a new element before writing to it.
MPlug MPlug::elementByLogicalIndex(unsigned index, MStatus* status) const {
  if (isNull() || element_ || !(isArray() || lenient_)) {
    if (status) *status = Missing("not an array");
    return MPlug();
  }
  if (status) *status = MStatus();
  return MPlug(node_, path_ + "[" + std::to_string(index) + "]", spec_, lenient_, true);
}

// The physical index is a position among the existing indices: with elements 0 and 2, physical 1
// is logical 2. The list is rebuilt on each call, so a new element may shift the positions after
// it.
MPlug MPlug::elementByPhysicalIndex(unsigned index, MStatus* status) const {
  std::vector<unsigned> indices = isArray() || lenient_ ? existingIndices() : std::vector<unsigned>();
  if (index >= indices.size()) {
    if (status) *status = Missing("no element at that physical index");
    return MPlug();
  }
  return elementByLogicalIndex(indices[index], status);
}

// Read back from the last step of the path. A failure also returns 0, a valid index, so the status
// is needed to tell them apart.
unsigned MPlug::logicalIndex(MStatus* status) const {
  std::vector<Step> steps;
  bool ok = element_ && SplitPath(path_, steps);
  if (status) *status = ok ? MStatus() : Missing("not an element");
  return ok ? steps.back().index : 0;
}

// An element counts once, whether it is connected itself, through its children, or both.
unsigned MPlug::numConnectedElements() const {
  unsigned n = 0;
  for (unsigned i : existingIndices()) {
    MPlug e = elementByLogicalIndex(i);
    if (e.isConnected() || e.numConnectedChildren() > 0) ++n;
  }
  return n;
}

// Unlike isConnected, which wants the exact plug, this accepts connections at any depth below a
// child: one at "iog[0].og[3].gid" makes og count as a connected child of "iog[0]".
unsigned MPlug::numConnectedChildren() const {
  unsigned n = 0;
  for (unsigned i = 0; i < numChildren(); ++i) {
    MPlug c = child(i);
    bool any = false;
    for (const MConnection& con : graph().connections()) {
      if ((con.srcNode == node_.id() && Within(Canonical(node_, con.srcAttr), c.path_)) ||
          (con.dstNode == node_.id() && Within(Canonical(node_, con.dstAttr), c.path_)))
        any = true;
    }
    if (any) ++n;
  }
  return n;
}

bool MPlug::isConnected() const {
  MPlugArray plugs;
  // connectedTo returns true even when it finds nothing, so the list has to be tested as well.
  return connectedTo(plugs, true, true) && !plugs.empty();
}

// Fills plugs with the far ends of the connections: sources when asDst is set, destinations when
// asSrc is set. The result tells whether the plug could be queried, not whether it is connected;
// only a null plug gives false.
bool MPlug::connectedTo(MPlugArray& plugs, bool asDst, bool asSrc, MStatus* status) const {
  plugs.clear();
  if (isNull()) {
    if (status) *status = Missing("null plug");
    return false;
  }
  MDependencyGraph& g = graph();
  // The far end goes through findPlug so that it carries its spec. If the schema refuses the name,
  // a lenient plug stands in and the connection is still reported.
  auto plugOf = [&](std::uint32_t id, const std::string& attr) {
    MFnDependencyNode fn(g.node(id));
    MStatus st;
    MPlug p = fn.findPlug(attr, false, &st);
    return st ? p : MPlug(g.node(id), Canonical(g.node(id), attr), nullptr, true, false);
  };
  for (const MConnection& c : g.connections()) {
    if (asDst && EndIs(c.dstNode, c.dstAttr, *this)) plugs.push_back(plugOf(c.srcNode, c.srcAttr));
    if (asSrc && EndIs(c.srcNode, c.srcAttr, *this)) plugs.push_back(plugOf(c.dstNode, c.dstAttr));
  }
  if (status) *status = MStatus();
  return true;
}

const MAttrValue* MPlug::value() const { return isNull() ? nullptr : graph().getAttr(node_, path_); }

MStatus MPlug::store(MAttrValue v) {
  if (isNull()) return Missing("null plug");
  return graph().setAttr(node_, path_, std::move(v));
}

// Maps the flag words to 1 and 0 and parses the rest as a leading integer, so "3.7" reads as 3 and
// other text as 0. On failure out is left untouched.
MStatus MPlug::getValue(int& out) const {
  const MAttrValue* v = value();
  if (!v || v->tokens.size() != 1) return Missing("no value");
  const std::string& t = v->tokens[0];
  if (t == "yes" || t == "true" || t == "on") out = 1;
  else if (t == "no" || t == "false" || t == "off") out = 0;
  else out = std::atoi(t.c_str());
  return MStatus();
}

MStatus MPlug::getValue(bool& out) const {
  // Visibility never set (or set only for keying) reads as its default.
  const MAttrValue* v = value();
  // Paths are canonical, so a plug found as "visibility" matches here too. Other flags without a
  // value fail below.
  if ((!v || v->tokens.empty()) && path_ == "v") {
    out = true;
    return MStatus();
  }
  int i = 0;
  MStatus st = getValue(i);
  if (st) out = i != 0;
  return st;
}

MStatus MPlug::getValue(double& out) const {
  const MAttrValue* v = value();
  // Exactly one token is required, so a colour stored as three numbers has to be read in another
  // way than through this overload.
  if (!v || v->tokens.size() != 1) return Missing("no value");
  out = std::strtod(v->tokens[0].c_str(), nullptr);
  return MStatus();
}

MStatus MPlug::getValue(MString& out) const {
  const MAttrValue* v = value();
  if (!v || v->tokens.size() != 1) return Missing("no value");
  out = v->tokens[0];
  return MStatus();
}

namespace {

// Limit on the total over all ranges of one list, 16777216 faces. A short text such as
// "f[0:999999999]" would otherwise expand into a huge array.
constexpr std::size_t kMaxComponentElements = 1u << 24;

// Accepts "f[7]" as 7 to 7 and "f[3:5]" as 3 to 5, both ends included. Reversed ranges and
// components other than faces are refused.
bool ParseRange(const std::string& t, int& lo, int& hi) {
  if (t.size() < 4 || t[0] != 'f' || t[1] != '[' || t.back() != ']') return false;
  std::string body = t.substr(2, t.size() - 3);
  std::size_t colon = body.find(':');
  std::string a = body.substr(0, colon), b = colon == std::string::npos ? a : body.substr(colon + 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), ::isdigit);
  };
  if (!digits(a) || !digits(b)) return false;
  lo = std::atoi(a.c_str());
  hi = std::atoi(b.c_str());
  return lo <= hi;
}

}  // namespace

// The first token counts the tokens after it: "2", "f[0:2]", "f[5]" gives one component with 0, 1,
// 2 and 5. Faces keep the stored order and any duplicates. The component is added only at the end,
// so out stays empty on failure.
MStatus MPlug::getValue(MComponentList& out) const {
  out.components.clear();
  const MAttrValue* v = value();
  if (!v || v->type != "componentList" || v->tokens.empty()) return Missing("no component list");
  char* end = nullptr;
  unsigned long n = std::strtoul(v->tokens[0].c_str(), &end, 10);
  if (*end || n != v->tokens.size() - 1) return MStatus(MStatus::kFailure, "malformed component list");
  MComponent faces{MFn::kMeshPolygonComponent, {}};
  for (std::size_t i = 1; i < v->tokens.size(); ++i) {
    int lo = 0, hi = 0;
    // The range's size is checked before it is expanded, so the limit holds before any memory is
    // taken.
    if (!ParseRange(v->tokens[i], lo, hi) || faces.elements.size() + std::size_t(hi - lo) + 1 > kMaxComponentElements)
      return MStatus(MStatus::kFailure, "malformed component list");
    for (int f = lo; f <= hi; ++f) faces.elements.push_back(f);
  }
  out.components.push_back(std::move(faces));
  return MStatus();
}

MStatus MPlug::setValue(int v) { return store({"", {std::to_string(v)}}); }
// Stored as the words that getValue turns back into 1 and 0.
MStatus MPlug::setValue(bool v) { return store({"", {v ? "yes" : "no"}}); }
MStatus MPlug::setValue(double v) { return store({"", {FormatFloat(v)}}); }
MStatus MPlug::setValue(const MString& v) { return store({"string", {v.str()}}); }

// Merges the polygon components of the list into one run-length text and skips other component
// types. Faces 5, 0, 2, 1 are stored as "2", "f[0:2]", "f[5]"; an empty list is stored as "0" and
// reads back as one empty component.
MStatus MPlug::setValue(const MComponentList& list) {
  std::vector<int> all;
  for (const MComponent& c : list.components)
    if (c.type == MFn::kMeshPolygonComponent) all.insert(all.end(), c.elements.begin(), c.elements.end());
  // The run search below compares neighbours only, so it needs ascending order without duplicates.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // The leading count is filled in once the number of runs is known.
  MAttrValue v{"componentList", {"0"}};
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j + 1 < all.size() && all[j + 1] == all[j] + 1) ++j;
    v.tokens.push_back(i == j ? "f[" + std::to_string(all[i]) + "]"
                              : "f[" + std::to_string(all[i]) + ":" + std::to_string(all[j]) + "]");
    i = j + 1;
  }
  v.tokens[0] = std::to_string(v.tokens.size() - 1);
  return store(std::move(v));
}

// ---- modifier

MStatus MDGModifier::connect(const MPlug& source, const MPlug& destination) {
  if (source.isNull() || destination.isNull()) return Missing("null plug");
  ops_.push_back({true, source, destination});
  return MStatus();
}

MStatus MDGModifier::disconnect(const MPlug& source, const MPlug& destination) {
  if (source.isNull() || destination.isNull()) return Missing("null plug");
  ops_.push_back({false, source, destination});
  return MStatus();
}

// Applies the queued changes in the order they were added, so a plug can be freed before it is
// connected again. A failure doesn't stop or undo the others; the first one is returned.
MStatus MDGModifier::doIt() {
  MStatus result;
  std::vector<Op> ops;
  // The queue is emptied up front, so a second doIt doesn't repeat these changes.
  ops.swap(ops_);
  for (const Op& op : ops) {
    MStatus st = op.connect ? graph().connect(op.source.node(), op.source.path(), op.destination.node(),
                                              op.destination.path())
                            : graph().disconnect(op.source.node(), op.source.path(), op.destination.node(),
                                                 op.destination.path());
    if (!st && result) result = st;
  }
  return result;
}

// ---- function sets

bool MFnBase::hasObj(MFn::Type type) const { return !obj_.isNull() && MApiType(obj_) == type; }

MFnDependencyNode::MFnDependencyNode(MObject node, MStatus* status) {
  MStatus st = setObject(node);
  if (status) *status = st;
}

// A null object is stored too, replacing the earlier one, and is reported in the status.
MStatus MFnDependencyNode::setObject(MObject node) {
  obj_ = node;
  return node.isNull() ? Missing("null object") : MStatus();
}

MObject MFnDependencyNode::create(const MString& type, MStatus* status) {
  MStatus st;
  obj_ = graph().createNode(type.str(), "", MObject(), &st);
  if (status) *status = st;
  return obj_;
}

MString MFnDependencyNode::name() const { return graph().name(obj_); }
MString MFnDependencyNode::typeName() const { return graph().typeName(obj_); }

// Returns the name read back from the graph, not the argument, so the caller learns what the node
// is called afterwards.
MString MFnDependencyNode::setName(const MString& name, bool, MStatus* status) {
  MStatus st = graph().setName(obj_, name.str());
  if (status) *status = st;
  return graph().name(obj_);
}

// On a described type every step must be in the schema and only arrays may take an index: on a
// mesh, "instObjGroups[0].objectGroups" gives the array plug "iog[0].og". Failure returns a null
// plug with the reason in the status.
MPlug MFnDependencyNode::findPlug(const MString& attribute, bool, MStatus* status) const {
  auto fail = [&](const std::string& why) {
    if (status) *status = MStatus(MStatus::kInvalidParameter, why);
    return MPlug();
  };
  if (obj_.isNull()) return fail("null object");
  std::vector<Step> steps;
  if (!SplitPath(attribute.str(), steps)) return fail("invalid attribute name \"" + attribute.str() + "\"");
  const Specs* level = MNodeAttributes(graph().typeName(obj_));
  // Any well-formed path is accepted for a type the schema doesn't list. SplitPath has succeeded,
  // so steps has a last entry.
  if (!level) {
    if (status) *status = MStatus();
    std::string path = MCanonicalAttributePath(graph().typeName(obj_), attribute.str());
    return MPlug(obj_, path, nullptr, true, steps.back().element);
  }
  std::string path;
  const MAttributeSpec* spec = nullptr;
  for (const Step& s : steps) {
    spec = level ? FindSpec(*level, s.name) : nullptr;
    if (!spec || (s.element && !spec->array))
      return fail("no attribute \"" + attribute.str() + "\" on " + graph().typeName(obj_) + " node");
    Step canonical = s;
    canonical.name = spec->shortName;
    path = JoinStep(path, canonical);
    // A leaf has an empty child list, so a further step below it finds nothing and fails.
    level = &spec->children;
  }
  if (status) *status = MStatus();
  return MPlug(obj_, path, spec, false, steps.back().element);
}

// Returns this node's own connected plugs, not the ones at the far ends. Each path appears once,
// however many connections it has.
MStatus MFnDependencyNode::getConnections(MPlugArray& plugs) const {
  plugs.clear();
  if (obj_.isNull()) return Missing("null object");
  std::set<std::string> seen;
  for (const MConnection& c : graph().connections()) {
    for (int end = 0; end < 2; ++end) {
      std::uint32_t id = end ? c.dstNode : c.srcNode;
      const std::string& attr = end ? c.dstAttr : c.srcAttr;
      // The id test comes first so that attribute names of other nodes never enter the set. Both
      // ends are looked at because a node may be connected to itself.
      if (id != obj_.id() || !seen.insert(Canonical(obj_, attr)).second) continue;
      MStatus st;
      MPlug p = findPlug(attr, false, &st);
      plugs.push_back(st ? p : MPlug(obj_, Canonical(obj_, attr), nullptr, true, false));
    }
  }
  return MStatus();
}

// The node stays attached even when it isn't a DAG node; only the status tells the caller.
MFnDagNode::MFnDagNode(MObject node, MStatus* status) {
  MStatus st = setObject(node);
  if (st && !MDependencyGraph::isDagType(graph().typeName(node))) st = Missing("not a DAG node");
  if (status) *status = st;
}

MString MFnDagNode::fullPathName(MStatus* status) const {
  if (status) *status = obj_.isNull() ? Missing("null object") : MStatus();
  return graph().fullPathName(obj_);
}

// The position and the flag are ignored.
MStatus MFnDagNode::addChild(MObject child, unsigned, bool) { return graph().addChild(obj_, child); }

MFnTransform::MFnTransform(MObject node, MStatus* status) {
  MStatus st = setObject(node);
  if (st && graph().typeName(node) != "transform") st = Missing("not a transform");
  if (status) *status = st;
}

MObject MFnTransform::create(MObject parent, MStatus* status) {
  MStatus st;
  obj_ = graph().createNode("transform", "", parent, &st);
  if (status) *status = st;
  return obj_;
}

MFnLambertShader::MFnLambertShader(MObject node, MStatus* status) : MFnDependencyNode(node, status) {}

namespace {
// Writes three numbers and drops alpha. The setters below pass short names straight to the graph
// without findPlug, so these must agree with the schema's phong entry.
MStatus SetColorAttr(MObject node, const char* attr, const MColor& c) {
  return graph().setAttr(node, attr, {"float3", {FormatFloat(c.r), FormatFloat(c.g), FormatFloat(c.b)}});
}
}  // namespace

MStatus MFnLambertShader::setColor(const MColor& c) { return SetColorAttr(obj_, "c", c); }
MStatus MFnLambertShader::setAmbientColor(const MColor& c) { return SetColorAttr(obj_, "ambc", c); }
MStatus MFnLambertShader::setTransparency(const MColor& c) { return SetColorAttr(obj_, "it", c); }
MStatus MFnReflectShader::setSpecularColor(const MColor& c) { return SetColorAttr(obj_, "sc", c); }
MStatus MFnPhongShader::setCosPower(float power) { return graph().setAttr(obj_, "cp", {"", {FormatFloat(power)}}); }

// Starts afresh: elements gathered for an earlier component are dropped.
MComponent MFnSingleIndexedComponent::create(MFn::Type type, MStatus* status) {
  c_ = MComponent{type, {}};
  if (status) *status = MStatus();
  return c_;
}

// Appends the indices as given; MPlug::setValue sorts them and removes duplicates when the list is
// stored.
MStatus MFnSingleIndexedComponent::addElements(const MIntArray& elements) {
  if (c_.type == MFn::kInvalid) return Missing("no component");
  c_.elements.insert(c_.elements.end(), elements.begin(), elements.end());
  return MStatus();
}

MComponentList MFnComponentListData::create(MStatus* status) {
  list_ = MComponentList();
  if (status) *status = MStatus();
  return list_;
}

MStatus MFnComponentListData::add(const MComponent& component) {
  if (component.type == MFn::kInvalid) return Missing("no component");
  list_.components.push_back(component);
  return MStatus();
}

bool MFnComponentListData::has(const MComponent& component) const {
  return std::find(list_.components.begin(), list_.components.end(), component) != list_.components.end();
}

MStatus MSelectionList::add(const MString& name) {
  MObject o = graph().findNode(name.str());
  if (o.isNull()) return Missing("no object matches name: " + name.str());
  items_.push_back(o);
  return MStatus();
}

MStatus MSelectionList::getDependNode(unsigned index, MObject& node) const {
  if (index >= items_.size()) return Missing("index out of range");
  node = items_[index];
  return MStatus();
}

// Walks breadth first from the root, which is itself tested against the filter; the traversal and
// level arguments have no effect. The filter limits what is recorded, not where the walk goes, so
// a file texture behind a phong is still found when only textures are wanted. Later graph changes
// don't alter the list.
MItDependencyGraph::MItDependencyGraph(MObject root, MFn::Type filter, Direction direction, Traversal, Level,
                                       MStatus* status) {
  if (root.isNull()) {
    if (status) *status = Missing("null root");
    return;
  }
  std::set<std::uint32_t> seen{root.id()};
  std::deque<std::uint32_t> queue{root.id()};
  std::vector<MConnection> connections = graph().connections();
  while (!queue.empty()) {
    std::uint32_t id = queue.front();
    queue.pop_front();
    MObject node = graph().node(id);
    if (filter == MFn::kInvalid || MApiType(node) == filter) found_.push_back(node);
    for (const MConnection& c : connections) {
      std::uint32_t from = direction == kDownstream ? c.srcNode : c.dstNode;
      std::uint32_t to = direction == kDownstream ? c.dstNode : c.srcNode;
      // insert both tests and marks the node, so one reached by several connections is queued once
      // and a cycle ends.
      if (from == id && seen.insert(to).second) queue.push_back(to);
    }
  }
  if (status) *status = MStatus();
}

// Past the end the position stays where it is and an error is returned.
MStatus MItDependencyGraph::next() {
  if (isDone()) return Missing("past the end");
  ++pos_;
  return MStatus();
}
