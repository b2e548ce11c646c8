/*
 * Implements mesh access over a dependency graph node: geometry, UV sets, colour sets and normals
 * live as token lists in node attributes, so the object itself holds little beyond the node
 * handle. Readers parse the tokens into typed arrays, and writers format whole arrays back,
 * replacing the attribute. Methods that take a set name resolve it to a logical index first and
 * build attribute paths from that index. Polygon counts and connects must be stored before UV or
 * colour sets are made, since an emptied set is sized from them. Values come before assignments:
 * ids are checked against the UVs or colours already stored.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>

#include "platform/mayaapi/maya_fn.h"

namespace {

// Asked for on each use instead of being cached, so every call works on whichever graph is current
// at that moment.
MDependencyGraph& graph() { return MDependencyGraph::current(); }

// Function sets answer failures with their status and show nothing.
MStatus Bad(const std::string& what) { return MStatus(MStatus::kFailure, "MFnMesh: " + what); }

// Nine significant digits are enough for a float to survive the trip to text and back unchanged.
// Doubles, such as normal components, are rounded to those nine digits.
std::string F(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Typed arrays keep their count first, then `width` tokens per entry.
bool ReadTokens(MObject node, const std::string& attr, const char* type, std::size_t width,
                std::vector<std::string>& values, std::size_t& count) {
  // Cleared before any check, so a caller that ignores the result sees empty output and a zero
  // count instead of leftovers.
  values.clear();
  count = 0;
  const MAttrValue* v = graph().getAttr(node, attr);
  if (!v || v->type != type || v->tokens.empty()) return false;
  char* end = nullptr;
  unsigned long n = std::strtoul(v->tokens[0].c_str(), &end, 10);
  // The stated count must match the tokens that follow exactly. With width 2, {"2", "0", "0", "1",
  // "0"} passes: four values, 4 / 2 = 2, remainder 0. A lone "0" is a valid empty array. The test
  // for an empty string is needed because strtoul consumes nothing there and still leaves end at
  // the terminator.
  if (*end || v->tokens[0].empty() || (v->tokens.size() - 1) / width != n || (v->tokens.size() - 1) % width) return false;
  values.assign(v->tokens.begin() + 1, v->tokens.end());
  count = n;
  return true;
}

// Returns false with an empty array when the attribute is missing, has another type or is
// malformed. A stored array of length zero returns true, which lets callers tell the two apart.
bool ReadInts(MObject node, const std::string& attr, MIntArray& out) {
  std::vector<std::string> t;
  std::size_t n = 0;
  out.clear();
  if (!ReadTokens(node, attr, "Int32Array", 1, t, n)) return false;
  out.reserve(n);
  for (const std::string& s : t) out.push_back(std::atoi(s.c_str()));
  return true;
}

// Writes the count token even for an empty array, because ReadTokens refuses an attribute without
// tokens.
void WriteInts(MObject node, const std::string& attr, const MIntArray& values) {
  MAttrValue v{"Int32Array", {std::to_string(values.size())}};
  v.tokens.reserve(values.size() + 1);
  for (int i : values) v.tokens.push_back(std::to_string(i));
  graph().setAttr(node, attr, std::move(v));
}

// The result is flat: width consecutive doubles per entry, so three points of width 4 give twelve
// values.
bool ReadFloats(MObject node, const std::string& attr, const char* type, std::size_t width, std::vector<double>& out) {
  std::vector<std::string> t;
  std::size_t n = 0;
  out.clear();
  if (!ReadTokens(node, attr, type, width, t, n)) return false;
  out.reserve(t.size());
  for (const std::string& s : t) out.push_back(std::strtod(s.c_str(), nullptr));
  return true;
}

// Expects the number of values to be a multiple of width. Five values at width 2 would store the
// count 2, and ReadTokens would then reject the attribute over the remainder.
void WriteFloats(MObject node, const std::string& attr, const char* type, std::size_t width,
                 const std::vector<double>& values) {
  MAttrValue v{type, {std::to_string(values.size() / width)}};
  v.tokens.reserve(values.size() + 1);
  for (double d : values) v.tokens.push_back(F(d));
  graph().setAttr(node, attr, std::move(v));
}

// Checks for exactly one token and not the type, so it also reads single-token attributes not
// stored as "string", such as "rprt". A missing attribute and a stored empty string look the same
// to the caller.
std::string StringAttr(MObject node, const std::string& attr) {
  const MAttrValue* v = graph().getAttr(node, attr);
  return v && v->tokens.size() == 1 ? v->tokens[0] : std::string();
}

void SetString(MObject node, const std::string& attr, const std::string& s) {
  graph().setAttr(node, attr, {"string", {s}});
}

// The sets of one kind (uvst or clst) as logical index and name.
std::vector<std::pair<unsigned, std::string>> Sets(MObject node, const char* array, const char* nameChild) {
  std::vector<std::pair<unsigned, std::string>> out;
  MFnDependencyNode fn(node);
  MPlug plug = fn.findPlug(array, false);
  // Physical positions run densely from 0 to n - 1, while logical indices may have gaps. The
  // logical index is the one returned because Element() builds attribute paths from it.
  for (unsigned i = 0, n = plug.numElements(); i < n; ++i) {
    MPlug e = plug.elementByPhysicalIndex(i);
    std::string name = StringAttr(node, e.path() + "." + nameChild);
    out.emplace_back(e.logicalIndex(), name);
  }
  return out;
}

std::string Element(const char* array, unsigned index, const char* child) {
  return std::string(array) + "[" + std::to_string(index) + "]." + child;
}

// The logical index of the named set (the current one for a null or empty
// name), -1 when there is none.
int FindSet(MObject node, const char* array, const char* nameChild, const char* currentAttr, const MString* set) {
  // An empty name falls back to the current set just as a null pointer does. Methods that need an
  // explicit name therefore have to test its length before calling.
  std::string name = set && set->length() ? set->str() : StringAttr(node, currentAttr);
  if (name.empty()) return -1;
  // When two sets share a name, the first in physical order wins.
  for (const auto& [index, n] : Sets(node, array, nameChild))
    if (n == name) return static_cast<int>(index);
  return -1;
}

// One past the highest index in use, or 0 without sets. Indices 0 and 3 give 4: gaps are not
// refilled, so a new set cannot land on an existing element.
int NewSetIndex(MObject node, const char* array, const char* nameChild) {
  int next = 0;
  for (const auto& entry : Sets(node, array, nameChild)) next = std::max(next, static_cast<int>(entry.first) + 1);
  return next;
}

// Face corners in flat form. Counts {4, 3} give start {0, 4} and 7 corners, so corner c of polygon
// f is connects[start[f] + c]. Colour ids use the same corner numbering.
struct Polygons {
  MIntArray counts, connects;
  std::vector<int> start;  // first corner of each polygon
  int corners() const { return static_cast<int>(connects.size()); }
};

// True means that no count is negative and that the counts add up to the connects, so the ranges
// built from start and counts stay inside connects. On false, p may be partly filled and must not
// be used.
bool LoadPolygons(MObject node, Polygons& p) {
  if (!ReadInts(node, "fcnt", p.counts) || !ReadInts(node, "fcon", p.connects)) return false;
  p.start.resize(p.counts.size());
  // Summed in 64 bits so that large counts cannot overflow before the comparison with the
  // connects.
  long long total = 0;
  for (std::size_t i = 0; i < p.counts.size(); ++i) {
    p.start[i] = static_cast<int>(total);
    if (p.counts[i] < 0) return false;
    total += p.counts[i];
  }
  return total == static_cast<long long>(p.connects.size());
}

}  // namespace

MFnMesh::MFnMesh(MObject node, MStatus* status) {
  MStatus st = setObject(node);
  if (status) *status = st;
}

// The handle is kept even when it is refused. Later calls test it again through meshOk, so they
// fail with a status instead of working on the wrong node.
MStatus MFnMesh::setObject(MObject node) {
  obj_ = node;
  if (node.isNull()) return MStatus(MStatus::kInvalidParameter, "null object");
  if (graph().typeName(node) != "mesh") return MStatus(MStatus::kInvalidParameter, "not a mesh");
  return MStatus();
}

// Run at the start of the other methods because the node is looked up again each time. The null
// test comes first, so typeName is not asked about a null object.
bool MFnMesh::meshOk(MStatus* status) const {
  bool ok = !obj_.isNull() && graph().typeName(obj_) == "mesh";
  if (status) *status = ok ? MStatus() : MStatus(MStatus::kInvalidParameter, "no mesh");
  return ok;
}

// All array checks run before the first createNode, so refused input leaves the graph as it was.
// On success the object is attached to the new mesh.
MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertices,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, MObject parent,
                        MStatus* status) {
  auto fail = [&](const std::string& why) {
    if (status) *status = Bad(why);
    return MObject();
  };
  if (numVertices < 0 || static_cast<std::size_t>(numVertices) != vertices.size())
    return fail("the vertex count does not match the vertex array");
  // At least one polygon is required here, and each needs three corners. A call with zero vertices
  // therefore fails too, as its corners have nothing to refer to.
  if (numPolygons <= 0 || static_cast<std::size_t>(numPolygons) != polygonCounts.size())
    return fail("the polygon count does not match the polygon counts");
  long long total = 0;
  for (int c : polygonCounts) {
    if (c < 3) return fail("a polygon has fewer than three corners");
    total += c;
  }
  // Counts {4, 3} need exactly 7 connects.
  if (total != static_cast<long long>(polygonConnects.size()))
    return fail("the polygon counts do not add up to the polygon connects");
  for (int v : polygonConnects)
    if (v < 0 || v >= numVertices) return fail("a polygon corner names no vertex");
  MStatus st;
  // The shape needs a transform above it, so one is made when the caller gives no parent.
  if (parent.isNull()) {
    parent = graph().createNode("transform", "polySurface1", MObject(), &st);
    if (!st) return fail(st.errorString().str());
  }
  obj_ = graph().createNode("mesh", "polySurfaceShape1", parent, &st);
  if (!st) return fail(st.errorString().str());
  std::vector<double> points;
  points.reserve(vertices.size() * 4);
  for (const MFloatPoint& p : vertices) points.insert(points.end(), {p.x, p.y, p.z, p.w});
  WriteFloats(obj_, "vt", "pointArray", 4, points);
  // Must precede createUVSet, which reads the polygon count back from "fcnt" to size the per-face
  // UV counts.
  WriteInts(obj_, "fcnt", polygonCounts);
  WriteInts(obj_, "fcon", polygonConnects);
  createUVSet("map1");
  // createUVSet does not make its set current, so that is done here. Without it, UV calls with a
  // null set name would find no set.
  SetString(obj_, "cuvs", "map1");
  if (status) *status = MStatus();
  return obj_;
}

// The status reports just the node check: a mesh whose positions are absent or malformed gives 0
// with a success status.
int MFnMesh::numVertices(MStatus* status) const {
  std::vector<double> p;
  if (!meshOk(status) || !ReadFloats(obj_, "vt", "pointArray", 4, p)) return 0;
  return static_cast<int>(p.size() / 4);
}

int MFnMesh::numPolygons(MStatus* status) const {
  MIntArray counts;
  if (!meshOk(status) || !ReadInts(obj_, "fcnt", counts)) return 0;
  return static_cast<int>(counts.size());
}

MStatus MFnMesh::getPoints(MFloatPointArray& out) const {
  out.clear();
  std::vector<double> p;
  MStatus st;
  if (!meshOk(&st)) return st;
  if (!ReadFloats(obj_, "vt", "pointArray", 4, p)) return Bad("no vertex positions");
  for (std::size_t i = 0; i + 3 < p.size(); i += 4)
    out.push_back({float(p[i]), float(p[i + 1]), float(p[i + 2]), float(p[i + 3])});
  return MStatus();
}

// The outputs are assigned after the polygons have loaded and been checked, so on failure they
// keep what the caller passed in.
MStatus MFnMesh::getVertices(MIntArray& counts, MIntArray& connects) const {
  Polygons p;
  MStatus st;
  if (!meshOk(&st)) return st;
  if (!LoadPolygons(obj_, p)) return Bad("no polygons");
  counts = p.counts;
  connects = p.connects;
  return MStatus();
}

// ---- UV sets

MString MFnMesh::currentUVSetName(MStatus* status) const {
  if (!meshOk(status)) return MString();
  return StringAttr(obj_, "cuvs");
}

MStatus MFnMesh::getUVSetNames(MStringArray& names) const {
  names.clear();
  MStatus st;
  if (!meshOk(&st)) return st;
  for (const auto& entry : Sets(obj_, "uvst", "uvsn")) names.push_back(entry.second);
  return MStatus();
}

MStatus MFnMesh::createUVSet(const MString& name) {
  MStatus st;
  if (!meshOk(&st)) return st;
  // Tested separately because FindSet would read an empty name as the current set.
  if (name.length() == 0) return Bad("a UV set needs a name");
  if (FindSet(obj_, "uvst", "uvsn", "cuvs", &name) >= 0) return Bad("the UV set \"" + name.str() + "\" exists");
  unsigned k = static_cast<unsigned>(NewSetIndex(obj_, "uvst", "uvsn"));
  // The name has to be stored before clearUVs runs, since clearUVs finds the new element by that
  // name.
  SetString(obj_, Element("uvst", k, "uvsn"), name.str());
  return clearUVs(&name);
}

MStatus MFnMesh::createUVSetDataMeshWithName(const MString& name) { return createUVSet(name); }

// Keeps the set and its name but empties it. Each polygon gets a UV count of 0, meaning unmapped,
// so the counts array still has one entry per polygon and the id list is empty.
MStatus MFnMesh::clearUVs(const MString* set) {
  MStatus st;
  if (!meshOk(&st)) return st;
  int k = FindSet(obj_, "uvst", "uvsn", "cuvs", set);
  if (k < 0) return Bad("no such UV set");
  WriteFloats(obj_, Element("uvst", k, "uvsp"), "float2Array", 2, {});
  WriteInts(obj_, Element("uvst", k, "uvfc"), MIntArray(static_cast<std::size_t>(numPolygons()), 0));
  WriteInts(obj_, Element("uvst", k, "uvid"), {});
  return MStatus();
}

// Replaces the UV positions and leaves the per-face counts and ids alone. Call it before
// assignUVs, which checks ids against the positions stored at that time.
MStatus MFnMesh::setUVs(const MFloatArray& u, const MFloatArray& v, const MString* set) {
  MStatus st;
  if (!meshOk(&st)) return st;
  int k = FindSet(obj_, "uvst", "uvsn", "cuvs", set);
  if (k < 0) return Bad("no such UV set");
  if (u.size() != v.size()) return Bad("the U and V arrays differ in length");
  std::vector<double> uv;
  uv.reserve(u.size() * 2);
  for (std::size_t i = 0; i < u.size(); ++i) uv.insert(uv.end(), {u[i], v[i]});
  WriteFloats(obj_, Element("uvst", k, "uvsp"), "float2Array", 2, uv);
  return MStatus();
}

// Each polygon is either mapped at all of its corners or at none. For polygons of 4 and 3 corners,
// counts {4, 0} are valid and need exactly 4 ids. Nothing is written until every check has passed.
MStatus MFnMesh::assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* set) {
  MStatus st;
  if (!meshOk(&st)) return st;
  int k = FindSet(obj_, "uvst", "uvsn", "cuvs", set);
  Polygons p;
  std::vector<double> uv;
  if (k < 0 || !LoadPolygons(obj_, p)) return Bad("no such UV set");
  // The result can be ignored: without stored UVs the array is empty, and any id is then refused
  // by the range check below.
  ReadFloats(obj_, Element("uvst", k, "uvsp"), "float2Array", 2, uv);
  if (uvCounts.size() != p.counts.size()) return Bad("one UV count per polygon is needed");
  std::size_t total = 0;
  for (std::size_t f = 0; f < uvCounts.size(); ++f) {
    // Also keeps out negative counts, as LoadPolygons admits none to compare equal, so the cast to
    // size_t below cannot wrap.
    if (uvCounts[f] != 0 && uvCounts[f] != p.counts[f]) return Bad("a UV count differs from its polygon's corners");
    total += static_cast<std::size_t>(uvCounts[f]);
  }
  if (total != uvIds.size()) return Bad("the UV counts do not add up to the UV ids");
  for (int id : uvIds)
    if (id < 0 || static_cast<std::size_t>(id) >= uv.size() / 2) return Bad("a UV id names no UV");
  WriteInts(obj_, Element("uvst", k, "uvfc"), uvCounts);
  WriteInts(obj_, Element("uvst", k, "uvid"), uvIds);
  return MStatus();
}

// A set that exists but holds no UVs gives empty arrays and success; failure is kept for a set or
// mesh that cannot be found.
MStatus MFnMesh::getUVs(MFloatArray& u, MFloatArray& v, const MString* set) const {
  u.clear();
  v.clear();
  int k = meshOk(nullptr) ? FindSet(obj_, "uvst", "uvsn", "cuvs", set) : -1;
  std::vector<double> uv;
  if (k < 0) return MStatus(MStatus::kInvalidParameter, "no such UV set");
  ReadFloats(obj_, Element("uvst", k, "uvsp"), "float2Array", 2, uv);
  for (std::size_t i = 0; i + 1 < uv.size(); i += 2) u.push_back(float(uv[i])), v.push_back(float(uv[i + 1]));
  return MStatus();
}

MStatus MFnMesh::getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* set) const {
  int k = meshOk(nullptr) ? FindSet(obj_, "uvst", "uvsn", "cuvs", set) : -1;
  if (k < 0) return MStatus(MStatus::kInvalidParameter, "no such UV set");
  ReadInts(obj_, Element("uvst", k, "uvfc"), uvCounts);
  ReadInts(obj_, Element("uvst", k, "uvid"), uvIds);
  return MStatus();
}

// ---- colour sets

MStatus MFnMesh::setFaceColor(const MColor& color, int face) {
  MStatus st;
  Polygons p;
  if (!meshOk(&st)) return st;
  if (!LoadPolygons(obj_, p) || face < 0 || static_cast<std::size_t>(face) >= p.counts.size())
    return Bad("no such polygon");
  // createColorSet also makes the new set current, which the lookup on the next line depends on.
  if (Sets(obj_, "clst", "clsn").empty()) createColorSet("colorSet1");
  int k = FindSet(obj_, "clst", "clsn", "ccls", nullptr);
  if (k < 0) return Bad("no current colour set");
  MColorArray colors;
  MIntArray ids;
  // The resolved name is passed to the calls below so that they all act on this one set.
  MString name = StringAttr(obj_, Element("clst", k, "clsn"));
  getColors(colors, &name);
  getColorIds(ids, &name);
  // Gives every corner an id even if none were stored; -1 marks a corner without colour.
  ids.resize(static_cast<std::size_t>(p.corners()), -1);
  colors.push_back(color);
  // With polygon counts {4, 3} and two colours stored before, colouring face 1 sets ids 4, 5 and 6
  // to 2, the index of the colour just appended.
  for (int c = 0; c < p.counts[face]; ++c) ids[p.start[face] + c] = static_cast<int>(colors.size() - 1);
  setColors(colors, &name);
  WriteInts(obj_, Element("clst", k, "clid"), ids);
  return MStatus();
}

MString MFnMesh::currentColorSetName(MStatus* status) const {
  if (!meshOk(status)) return MString();
  return StringAttr(obj_, "ccls");
}

MStatus MFnMesh::getColorSetNames(MStringArray& names) const {
  names.clear();
  MStatus st;
  if (!meshOk(&st)) return st;
  for (const auto& entry : Sets(obj_, "clst", "clsn")) names.push_back(entry.second);
  return MStatus();
}

// The set must already exist. The empty name is refused first because FindSet would resolve it to
// the current set and appear to succeed.
MStatus MFnMesh::setCurrentColorSetName(const MString& name) {
  MStatus st;
  if (!meshOk(&st)) return st;
  if (name.length() == 0 || FindSet(obj_, "clst", "clsn", "ccls", &name) < 0) return Bad("no such colour set");
  SetString(obj_, "ccls", name.str());
  return MStatus();
}

// Unlike createUVSet, this makes the new set current. Names must be unique among the colour sets,
// and an existing one is refused without changing anything.
MStatus MFnMesh::createColorSet(const MString& name, bool clamped, MColorRepresentation rep) {
  MStatus st;
  if (!meshOk(&st)) return st;
  if (name.length() == 0) return Bad("a colour set needs a name");
  if (FindSet(obj_, "clst", "clsn", "ccls", &name) >= 0) return Bad("the colour set \"" + name.str() + "\" exists");
  unsigned k = static_cast<unsigned>(NewSetIndex(obj_, "clst", "clsn"));
  SetString(obj_, Element("clst", k, "clsn"), name.str());
  graph().setAttr(obj_, Element("clst", k, "clam"), {"", {clamped ? "yes" : "no"}});
  graph().setAttr(obj_, Element("clst", k, "rprt"), {"", {std::to_string(int(rep))}});
  SetString(obj_, "ccls", name.str());
  // Comes last because clearColors looks the set up by the name stored above. It then writes an
  // empty colour list and one -1 per corner.
  return clearColors(&name);
}

MStatus MFnMesh::createColorSetDataMesh(const MString& name, bool clamped, MColorRepresentation rep) {
  return createColorSet(name, clamped, rep);
}

// Falls back to kRGBA both for a missing set and for a stored number other than kAlpha or kRGB, so
// the status is what tells a missing set apart. An empty name asks about the current set.
MFnMesh::MColorRepresentation MFnMesh::getColorRepresentation(const MString& set, MStatus* status) const {
  int k = meshOk(nullptr) ? FindSet(obj_, "clst", "clsn", "ccls", &set) : -1;
  if (status) *status = k < 0 ? MStatus(MStatus::kInvalidParameter, "no such colour set") : MStatus();
  if (k < 0) return kRGBA;
  int rep = std::atoi(StringAttr(obj_, Element("clst", k, "rprt")).c_str());
  return rep == kAlpha || rep == kRGB ? MColorRepresentation(rep) : kRGBA;
}

// Leaves the set with no colours and an id of -1 for each corner. Polygons of 4 and 3 corners give
// seven ids, the length assignColors also demands.
MStatus MFnMesh::clearColors(const MString* set) {
  MStatus st;
  Polygons p;
  if (!meshOk(&st)) return st;
  int k = FindSet(obj_, "clst", "clsn", "ccls", set);
  if (k < 0 || !LoadPolygons(obj_, p)) return Bad("no such colour set");
  WriteFloats(obj_, Element("clst", k, "clsp"), "float4Array", 4, {});
  WriteInts(obj_, Element("clst", k, "clid"), MIntArray(static_cast<std::size_t>(p.corners()), -1));
  return MStatus();
}

// Replaces the whole colour list but not the corner ids, which go on indexing by position.
// setFaceColor relies on this: it appends at the end, so older ids keep their meaning.
MStatus MFnMesh::setColors(const MColorArray& colors, const MString* set, MColorRepresentation) {
  MStatus st;
  if (!meshOk(&st)) return st;
  int k = FindSet(obj_, "clst", "clsn", "ccls", set);
  if (k < 0) return Bad("no such colour set");
  std::vector<double> values;
  values.reserve(colors.size() * 4);
  for (const MColor& c : colors) values.insert(values.end(), {c.r, c.g, c.b, c.a});
  WriteFloats(obj_, Element("clst", k, "clsp"), "float4Array", 4, values);
  return MStatus();
}

// Takes one id per face corner in connects order, not one per vertex or polygon. The colours have
// to be stored first, because ids are checked against the current list.
MStatus MFnMesh::assignColors(const MIntArray& colorIds, const MString* set) {
  MStatus st;
  Polygons p;
  if (!meshOk(&st)) return st;
  int k = FindSet(obj_, "clst", "clsn", "ccls", set);
  if (k < 0 || !LoadPolygons(obj_, p)) return Bad("no such colour set");
  MColorArray colors;
  MString name = StringAttr(obj_, Element("clst", k, "clsn"));
  getColors(colors, &name);
  if (colorIds.size() != static_cast<std::size_t>(p.corners())) return Bad("one colour id per polygon corner is needed");
  // -1 is allowed and leaves the corner uncoloured. With three colours the accepted ids are -1 to
  // 2.
  for (int id : colorIds)
    if (id < -1 || id >= static_cast<int>(colors.size())) return Bad("a colour id names no colour");
  WriteInts(obj_, Element("clst", k, "clid"), colorIds);
  return MStatus();
}

// Returns success with an empty array when the set exists but has no readable colours, which lets
// setFaceColor append to a fresh set.
MStatus MFnMesh::getColors(MColorArray& colors, const MString* set) const {
  colors.clear();
  int k = meshOk(nullptr) ? FindSet(obj_, "clst", "clsn", "ccls", set) : -1;
  if (k < 0) return MStatus(MStatus::kInvalidParameter, "no such colour set");
  std::vector<double> v;
  ReadFloats(obj_, Element("clst", k, "clsp"), "float4Array", 4, v);
  for (std::size_t i = 0; i + 3 < v.size(); i += 4)
    colors.emplace_back(float(v[i]), float(v[i + 1]), float(v[i + 2]), float(v[i + 3]));
  return MStatus();
}

MStatus MFnMesh::getColorIds(MIntArray& colorIds, const MString* set) const {
  colorIds.clear();
  int k = meshOk(nullptr) ? FindSet(obj_, "clst", "clsn", "ccls", set) : -1;
  if (k < 0) return MStatus(MStatus::kInvalidParameter, "no such colour set");
  ReadInts(obj_, Element("clst", k, "clid"), colorIds);
  return MStatus();
}

// ---- normals

MStatus MFnMesh::setFaceVertexNormals(const MVectorArray& normals, const MIntArray& faces, const MIntArray& vertices,
                                      MSpace::Space) {
  MStatus st;
  Polygons p;
  if (!meshOk(&st)) return st;
  if (!LoadPolygons(obj_, p)) return Bad("no polygons");
  if (normals.size() != faces.size() || faces.size() != vertices.size())
    return Bad("the normal, face and vertex arrays differ in length");
  // Keyed by face and vertex id, so each pair is held once. The old normals go in first and the
  // new ones overwrite them; if the input names a pair twice, the later entry wins.
  std::map<std::pair<int, int>, MVector> all;
  MIntArray oldFaces, oldVertices;
  MVectorArray oldNormals;
  getFaceVertexNormals(oldFaces, oldVertices, oldNormals);
  for (std::size_t i = 0; i < oldFaces.size(); ++i) all[{oldFaces[i], oldVertices[i]}] = oldNormals[i];
  for (std::size_t i = 0; i < faces.size(); ++i) {
    int f = faces[i];
    if (f < 0 || static_cast<std::size_t>(f) >= p.counts.size()) return Bad("a normal names no polygon");
    // The slice of connects that belongs to face f. With counts {4, 3}, face 1 covers positions 4
    // to 6. The entries in vertices are mesh vertex ids, so they are searched for by value and not
    // used as corner offsets.
    auto begin = p.connects.begin() + p.start[f], end = begin + p.counts[f];
    if (std::find(begin, end, vertices[i]) == end) return Bad("a normal names no corner of its polygon");
    all[{f, vertices[i]}] = normals[i];
  }
  MAttrValue v{"faceVertexNormals", {std::to_string(all.size())}};
  // Five tokens per entry: face, vertex, x, y, z. The map's order sorts them by face and then by
  // vertex, whatever order the caller used.
  for (const auto& [key, n] : all)
    v.tokens.insert(v.tokens.end(), {std::to_string(key.first), std::to_string(key.second), F(n.x), F(n.y), F(n.z)});
  return graph().setAttr(obj_, "fvn", std::move(v));
}

MStatus MFnMesh::getFaceVertexNormals(MIntArray& faces, MIntArray& vertices, MVectorArray& normals) const {
  faces.clear();
  vertices.clear();
  normals.clear();
  MStatus st;
  if (!meshOk(&st)) return st;
  std::vector<std::string> t;
  std::size_t n = 0;
  // A mesh without stored normals is a normal case: success with three empty arrays.
  // setFaceVertexNormals depends on this for its first call on a mesh.
  if (!ReadTokens(obj_, "fvn", "faceVertexNormals", 5, t, n)) return MStatus();
  for (std::size_t i = 0; i + 4 < t.size(); i += 5) {
    faces.push_back(std::atoi(t[i].c_str()));
    vertices.push_back(std::atoi(t[i + 1].c_str()));
    normals.push_back({std::strtod(t[i + 2].c_str(), nullptr), std::strtod(t[i + 3].c_str(), nullptr),
                       std::strtod(t[i + 4].c_str(), nullptr)});
  }
  return MStatus();
}
