/*
 * Reads a mesh node's stored attributes out of the current dependency graph into one checked
 * MMeshData, then answers MFnMesh and MItMeshPolygon queries from it. Reader turns attribute
 * tokens into numbers and refuses inconsistent arrays, MReadMeshData wraps it so that a failed
 * read leaves no partial data, and MFnMesh::readData runs that once and keeps the result.
 * Per-corner data shares one numbering: faceStart gives a polygon's first corner, and
 * faceVertices, UV ids, colour ids and stored normals are laid out in that order. World-space
 * queries also carry points or normals through the transforms above the shape. Texture and set
 * lookups follow the graph's connections.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <set>

#include "platform/mayaapi/maya_mesh.h"

namespace {

MDependencyGraph& graph() { return MDependencyGraph::current(); }

constexpr int kMaxCorners = 65535;
// A stored normal component above this in magnitude marks a corner without its own normal. It must
// stay below the 1e20 that readTyped fills with, and the gap leaves room for rounding to float.
constexpr double kUnsetNormal = 1e19;

// The whole text has to be a number: "12" passes, "12a" and " 12" do not. On a false return out
// may already hold the leading digits, so use it only after success.
bool toInt(const std::string& t, long long& out) {
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

bool integral(double d, long long limit, int& out) {
  // The range test is written as a negation so that NaN, which fails both comparisons, is refused
  // too. The lowest value let through is -1, the "none" id, so callers that can't take it must
  // check for it themselves; limit itself is excluded.
  if (!(d >= -1 && d < static_cast<double>(limit)) || d != std::floor(d)) return false;
  out = static_cast<int>(d);
  return true;
}

// The logical indices of a mesh's compound array ("uvst[3].uvsn" gives 3).
std::set<int> logicalIndices(const MObject& mesh, const std::string& array) {
  // Several attributes can share one element, such as the name and the points of uvst[3]. The set
  // folds them into a single index and hands the indices back in ascending order, which becomes
  // the order of the mesh's UV and colour sets.
  std::set<int> out;
  const std::string prefix = array + "[";
  for (const auto& entry : *graph().attributes(mesh)) {
    std::string s = mayaattr::shortName(entry.first);
    if (s.compare(0, prefix.size(), prefix) != 0) continue;
    std::size_t close = s.find(']', prefix.size());
    long long i = 0;
    if (close != std::string::npos && toInt(s.substr(prefix.size(), close - prefix.size()), i) && i >= 0 && i < 1 << 16)
      out.insert(static_cast<int>(i));
  }
  return out;
}

std::string stringValue(const MObject& node, const std::string& attr) {
  // A missing attribute and one without tokens both come back as an empty string, so callers can't
  // tell them apart.
  const MAttrValue* v = mayaattr::value(node, attr);
  return v && !v->tokens.empty() ? v->tokens[0] : std::string();
}

// Reads and checks a mesh's typed arrays.
struct Reader {
  // Both members are references, so a Reader must not outlive the mesh handle and the result it
  // was built with.
  const MObject& mesh;
  MMeshData& out;
  std::string error;

  // Returns false so that a check can record its reason and leave in one statement, as in "return
  // fail(...)".
  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }

  // Only finds the sets and their names; readTyped fills in their values afterwards, using
  // logicalIndex to get back to the attributes. Sets without a name are dropped, so a position in
  // uvSets or colorSets need not equal the logical index.
  bool readSets() {
    for (int i : logicalIndices(mesh, "uvst")) {
      const std::string base = "uvst[" + std::to_string(i) + "]";
      MMeshData::UVSet set;
      set.name = stringValue(mesh, base + ".uvsn");
      set.logicalIndex = i;
      if (!set.name.empty()) out.uvSets.push_back(std::move(set));
    }
    for (int i : logicalIndices(mesh, "clst")) {
      const std::string base = "clst[" + std::to_string(i) + "]";
      MMeshData::ColorSet set;
      set.name = stringValue(mesh, base + ".clsn");
      set.logicalIndex = i;
      // The representation may be given as a number or as letters, and a missing one counts as
      // RGBA. It is checked before the name, so a bad value fails the read even for a set that
      // would be dropped.
      const std::string rep = stringValue(mesh, base + ".rprt");
      if (rep == "1" || rep == "A") set.representation = 1;
      else if (rep == "3" || rep == "RGB") set.representation = 3;
      else if (rep.empty() || rep == "4" || rep == "RGBA") set.representation = 4;
      else return fail("bad colour representation in " + base);
      if (!set.name.empty()) out.colorSets.push_back(std::move(set));
    }
    return true;
  }

  // A typed array: its count first, then width numbers per entry.
  bool typedArray(const std::string& attr, const char* type, unsigned width, std::vector<double>& out, bool& present) {
    // Here out is the caller's vector, which hides the member of the same name.
    out.clear();
    const MAttrValue* v = mayaattr::value(mesh, attr);
    present = v != nullptr;
    // A missing attribute is a success with an empty result; present lets the caller treat it
    // differently from an array that is there but has no entries.
    if (!v) return true;
    long long count = 0;
    // The order of the tests matters: the token list must be non-empty before size() - 1 is taken,
    // and count must be non-negative before the cast. With width 4 and a count of 2, exactly 9
    // tokens are expected, the count and 8 numbers.
    if (v->type != type || v->tokens.empty() || !toInt(v->tokens[0], count) || count < 0 ||
        static_cast<unsigned long long>(count) * width != v->tokens.size() - 1)
      return false;
    MAttrValue rest{v->type, std::vector<std::string>(v->tokens.begin() + 1, v->tokens.end())};
    return mayaattr::numbers(rest, out);
  }

  // The numbers pass through double, which holds 32-bit integers exactly. Because integral sets
  // the range, one entry below -1, or one with a fraction, fails the whole array.
  bool intArray(const std::string& attr, std::vector<int>& out, bool& present) {
    std::vector<double> d;
    out.clear();
    if (!typedArray(attr, "Int32Array", 1, d, present)) return false;
    for (double x : d) {
      int i = 0;
      if (!integral(x, 1LL << 31, i)) return false;
      out.push_back(i);
    }
    return true;
  }

  bool readTyped() {
    std::vector<double> d;
    bool present = false;
    if (!typedArray("vt", "pointArray", 4, d, present)) return fail("bad vertices");
    // Four numbers are stored per point, but only the first three are kept, so points holds x, y,
    // z triples and the vertex count is its size divided by three.
    for (std::size_t i = 0; i < d.size(); i += 4) out.points.insert(out.points.end(), {float(d[i]), float(d[i + 1]), float(d[i + 2])});
    const long long vertexCount = static_cast<long long>(out.points.size() / 3);
    std::vector<int> counts, connects;
    bool hasCounts = false, hasConnects = false;
    if (!intArray("fcnt", counts, hasCounts) || !intArray("fcon", connects, hasConnects)) return fail("bad polygons");
    // Running corner offsets with one more entry than there are polygons: counts 4 and 3 give 0,
    // 4, 7. Polygon f owns corners faceStart[f] up to but not including faceStart[f + 1].
    out.faceStart.assign(1, 0);
    for (int c : counts) {
      // Checked before the offset is stored and in 64 bits, so the running sum can neither
      // overflow an int nor pass the end of connects.
      if (c < 1 || c > kMaxCorners || out.faceStart.back() + static_cast<long long>(c) > static_cast<long long>(connects.size()))
        return fail("bad polygon counts");
      out.faceStart.push_back(out.faceStart.back() + c);
    }
    // The loop above refuses counts that need too many corners; this refuses corners that no
    // polygon claims.
    if (static_cast<std::size_t>(out.faceStart.back()) != connects.size()) return fail("polygon counts and connects differ");
    for (int v : connects)
      if (v < 0 || v >= vertexCount) return fail("polygon vertex out of range");
    // connects is empty of use after the move, so the corner count below is taken from
    // faceVertices.
    out.faceVertices = std::move(connects);
    const std::size_t corners = out.faceVertices.size();
    if (!readSets()) return false;
    for (auto& set : out.uvSets) {
      const std::string base = "uvst[" + std::to_string(set.logicalIndex) + "]";
      if (!typedArray(base + ".uvsp", "float2Array", 2, d, present)) return fail("bad UV points in " + base);
      set.uv.assign(d.begin(), d.end());
      std::vector<int> uvCounts, uvIds;
      bool hasUvCounts = false, hasUvIds = false;
      if (!intArray(base + ".uvfc", uvCounts, hasUvCounts) || !intArray(base + ".uvid", uvIds, hasUvIds))
        return fail("bad UV ids in " + base);
      // Each corner starts without a UV (-1); only polygons with a UV count overwrite their
      // corners.
      set.ids.assign(corners, -1);
      if (!hasUvCounts) continue;
      if (uvCounts.size() != out.polygonCount()) return fail("one UV count per polygon is needed in " + base);
      std::size_t next = 0;
      for (unsigned f = 0; f < out.polygonCount(); ++f) {
        const int n = out.faceStart[f + 1] - out.faceStart[f];
        // A zero count leaves the polygon unmapped and uses up no ids, so next stays put. For
        // polygons of 4 and 3 corners with UV counts 0 and 3, corners 0 to 3 keep -1 and the first
        // three ids go to corners 4 to 6.
        if (uvCounts[f] == 0) continue;
        // A polygon is mapped completely or not at all; a count other than zero or its corner
        // count is an error.
        if (uvCounts[f] != n || next + static_cast<std::size_t>(n) > uvIds.size()) return fail("bad UV counts in " + base);
        for (int k = 0; k < n; ++k) {
          const int id = uvIds[next++];
          if (id < 0 || static_cast<std::size_t>(id) >= set.uv.size() / 2) return fail("UV id out of range in " + base);
          set.ids[static_cast<std::size_t>(out.faceStart[f] + k)] = id;
        }
      }
    }
    for (auto& set : out.colorSets) {
      const std::string base = "clst[" + std::to_string(set.logicalIndex) + "]";
      if (!typedArray(base + ".clsp", "float4Array", 4, d, present)) return fail("bad colours in " + base);
      set.rgba.assign(d.begin(), d.end());
      std::vector<int> ids;
      bool hasIds = false;
      if (!intArray(base + ".clid", ids, hasIds)) return fail("bad colour ids in " + base);
      // Unlike UVs, colour ids have no counts per polygon: there is one id for each corner, with
      // -1 for a corner without colour. Without an id array all corners are uncoloured.
      if (!hasIds) ids.assign(corners, -1);
      if (ids.size() != corners) return fail("one colour id per polygon corner is needed in " + base);
      for (int id : ids)
        if (id < -1 || static_cast<std::size_t>(id + 1) > set.rgba.size() / 4) return fail("colour id out of range in " + base);
      set.ids = std::move(ids);
    }
    // Face-vertex normals: face, vertex, then the normal; the rest are left
    // to their faces.
    const MAttrValue* fvn = mayaattr::value(mesh, "fvn");
    if (fvn) {
      if (!typedArray("fvn", "faceVertexNormals", 5, d, present)) return fail("bad normals");
      // Filled with a value above kUnsetNormal, so that getNormals can spot the corners no entry
      // names and use their polygon's normal. Without the attribute, normals stays empty and
      // getNormals gives one normal per polygon.
      out.normals.assign(corners * 3, 1e20);
      for (std::size_t i = 0; i < d.size(); i += 5) {
        int f = 0, v = 0;
        // integral lets -1 through, so the face needs its own test before it indexes faceStart. A
        // vertex of -1 needs none, because the search below can't find it.
        if (!integral(d[i], out.polygonCount(), f) || f < 0 || !integral(d[i + 1], vertexCount, v))
          return fail("normal of no corner");
        auto begin = out.faceVertices.begin() + out.faceStart[f], end = out.faceVertices.begin() + out.faceStart[f + 1];
        // Entries name a vertex, not a corner, so the corner is searched for within the polygon.
        // If polygon 1 starts at corner 4 and the vertex is its third, the corner is 6 and the
        // normal lands at normals[18] to normals[20]. A later entry for the same corner replaces
        // an earlier one.
        auto corner = std::find(begin, end, v);
        if (corner == end) return fail("normal of no corner");
        std::copy(d.begin() + static_cast<std::ptrdiff_t>(i + 2), d.begin() + static_cast<std::ptrdiff_t>(i + 5),
                  out.normals.begin() + (corner - out.faceVertices.begin()) * 3);
      }
    }
    return true;
  }

  bool read() { return readTyped(); }
};

}  // namespace

namespace {

// A point or direction of the shape carried through the transforms of the
// path, the innermost first.
void place(const MDagPath& path, double p[3], bool direction) {
  const auto& nodes = path.nodes();
  // Starts at the node before the last, so the path's final node, the shape, contributes no
  // transform, and works outwards to the first.
  for (std::size_t k = nodes.size() - 1; k-- > 0;) {
    std::vector<double> t, r, s;
    auto get = [&](const char* a, std::vector<double>& v, double d) {
      const MAttrValue* value = mayaattr::value(nodes[k], a);
      // An attribute that is missing, not numeric or not three numbers long falls back to the
      // neutral value: 0 for translation and rotation, 1 for scale.
      if (!value || !mayaattr::numbers(*value, v) || v.size() != 3) v.assign(3, d);
    };
    get("t", t, 0), get("r", r, 0), get("s", s, 1);
    // Scale comes first, then rotation, then translation. Normals are divided by the scale to stay
    // perpendicular to the surface: under scale (2, 1, 1), the direction (1, 1, 0) becomes (0.5,
    // 1, 0). A zero scale leaves that component as it is. The result is not unit length, so
    // callers must normalize it.
    for (int i = 0; i < 3; ++i) {
      if (!direction) p[i] *= s[i];
      else if (s[i] != 0) p[i] /= s[i];
    }
    // Rotates about x, then y, then z, with angles in degrees. For axis z, u is x and w is y, so
    // 90 degrees takes (1, 0, 0) to (0, 1, 0). Both old values are saved first because each new
    // one needs them.
    for (int axis = 0; axis < 3; ++axis) {
      const double a = r[axis] * M_PI / 180.0, c = std::cos(a), sn = std::sin(a);
      const int u = (axis + 1) % 3, w = (axis + 2) % 3;
      const double pu = p[u], pw = p[w];
      p[u] = c * pu - sn * pw;
      p[w] = sn * pu + c * pw;
    }
    if (!direction)
      for (int i = 0; i < 3; ++i) p[i] += t[i];
  }
}

MStatus failure(const char* why) { return MStatus(MStatus::kFailure, why); }

}  // namespace

bool MReadMeshData(const MObject& mesh, MMeshData& out, std::string* error) {
  // Clears whatever the caller passed in, since the reader appends to several of the arrays.
  out = MMeshData();
  if (MApiType(mesh) != MFn::kMesh) {
    if (error) *error = "not a mesh";
    return false;
  }
  Reader reader{mesh, out, {}};
  if (!reader.read()) {
    // The reset must come before the message is written: readData passes an error pointer that
    // lies inside out, and the reverse order would wipe the message.
    out = MMeshData();
    if (error) *error = reader.error;
    return false;
  }
  return true;
}

// ---- MFnMesh: the read's queries

MFnMesh::MFnMesh(const MDagPath& path, MStatus* status) : MFnMesh(path.node(), status) { throughPath_ = true; }

const MMeshData* MFnMesh::readData(MStatus* status) const {
  // The first call reads the mesh and keeps the outcome in read_, failures included; while read_
  // is set, later calls answer from it without looking at the graph. The returned pointer belongs
  // to read_, so it must not be used once that is released.
  if (!read_) {
    auto data = std::make_shared<MMeshData>();
    if (!meshOk(nullptr)) data->error = "no mesh";
    else MReadMeshData(obj_, *data, &data->error);
    read_ = std::move(data);
  }
  if (status) *status = read_->error.empty() ? MStatus() : MStatus(MStatus::kInvalidParameter, read_->error);
  return read_->error.empty() ? read_.get() : nullptr;
}

namespace {

// A set by name; without a name, the first set.
template <class Set>
const Set* setByName(const std::vector<Set>& sets, const MString* name) {
  // The first set is the named one with the lowest logical index, because readSets goes through
  // the indices in ascending order.
  if (!name) return sets.empty() ? nullptr : &sets.front();
  for (const Set& s : sets)
    if (s.name == name->str()) return &s;
  return nullptr;
}

// The first face-vertex of a polygon and its corner count; false for no
// such polygon.
bool polygonRange(const MMeshData* d, int polygon, int& first, int& count) {
  // Takes a null d as "no such polygon", so callers can pass the result of readData straight in.
  if (!d || polygon < 0 || static_cast<unsigned>(polygon) >= d->polygonCount()) return false;
  first = d->faceStart[polygon];
  count = d->faceStart[polygon + 1] - first;
  return true;
}

MDagPath pathOf(const MObject& node) {
  MDagPath path;
  MDagPath::getAPathTo(node, path);
  return path;
}

}  // namespace

int MFnMesh::polygonVertexCount(int polygon, MStatus* status) const {
  int first = 0, count = 0;
  const bool ok = polygonRange(readData(), polygon, first, count);
  if (status) *status = ok ? MStatus() : failure("no such polygon");
  return ok ? count : 0;
}

MStatus MFnMesh::getPolygonVertices(int polygon, MIntArray& vertices) const {
  vertices.clear();
  const MMeshData* d = readData();
  int first = 0, count = 0;
  if (!polygonRange(d, polygon, first, count)) return failure("no such polygon");
  vertices.assign(d->faceVertices.begin() + first, d->faceVertices.begin() + first + count);
  return MStatus::kSuccess;
}

MStatus MFnMesh::getPoints(MFloatPointArray& points, MSpace::Space space) const {
  points.clear();
  MStatus st;
  const MMeshData* d = readData(&st);
  if (!d) return st;
  // The path is looked up once, and only for world space; object-space points are returned as
  // stored.
  const MDagPath path = world(space) ? pathOf(obj_) : MDagPath();
  points.resize(d->points.size() / 3);
  for (std::size_t i = 0; i < points.size(); ++i) {
    double p[3] = {d->points[i * 3], d->points[i * 3 + 1], d->points[i * 3 + 2]};
    if (world(space)) place(path, p, false);
    points[i] = {float(p[0]), float(p[1]), float(p[2]), 1.0f};
  }
  return MStatus::kSuccess;
}

int MFnMesh::numUVs(const MString& set, MStatus* status) const {
  const MMeshData* d = readData();
  const auto* s = d ? setByName(d->uvSets, &set) : nullptr;
  if (status) *status = s ? MStatus() : failure("no such UV set");
  return s ? static_cast<int>(s->uv.size() / 2) : 0;
}

MStatus MFnMesh::getPolygonUVid(int polygon, int corner, int& id, const MString* set) const {
  const MMeshData* d = readData();
  const auto* s = d ? setByName(d->uvSets, set) : nullptr;
  int first = 0, count = 0;
  if (!s) return failure("no such UV set");
  if (!polygonRange(d, polygon, first, count) || corner < 0 || corner >= count) return failure("no such face-vertex");
  id = s->ids[static_cast<std::size_t>(first + corner)];
  // When the corner has no UV, id has already been set to -1; the earlier failures leave it
  // untouched.
  return id >= 0 ? MStatus() : failure("face-vertex has no UV");
}

MStatus MFnMesh::getAssociatedUVSetTextures(const MString& set, MObjectArray& textures) const {
  textures.clear();
  const MMeshData* d = readData();
  const auto* s = d ? setByName(d->uvSets, &set) : nullptr;
  if (!s) return failure("no such UV set");
  // Only connections that leave this set's name attribute start the search, so textures tied to
  // the mesh's other UV sets are not picked up.
  const std::string source = "uvst[" + std::to_string(s->logicalIndex) + "].uvsn";
  std::deque<std::uint32_t> queue;
  // Nodes are marked when queued, which keeps a loop in the graph from running forever and a
  // texture reached by two routes from being listed twice.
  std::set<std::uint32_t> seen;
  const auto connections = graph().connections();
  for (const MConnection& c : connections)
    if (c.srcNode == obj_.id() && mayaattr::shortName(c.srcAttr) == source && seen.insert(c.dstNode).second)
      queue.push_back(c.dstNode);
  // Downstream from the set's name through choosers and placements to the
  // file textures it drives.
  while (!queue.empty()) {
    MObject n = graph().node(queue.front());
    queue.pop_front();
    if (MApiType(n) == MFn::kFileTexture) {
      textures.push_back(n);
      // A file texture ends its branch; what lies downstream of it is not searched.
      continue;
    }
    // From here on a connection from whichever attribute of the node is followed, not just those
    // carrying UV data.
    for (const MConnection& c : connections)
      if (c.srcNode == n.id() && seen.insert(c.dstNode).second) queue.push_back(c.dstNode);
  }
  return MStatus::kSuccess;
}

int MFnMesh::numColors(const MString& set, MStatus* status) const {
  const MMeshData* d = readData();
  const auto* s = d ? setByName(d->colorSets, &set) : nullptr;
  if (status) *status = s ? MStatus() : failure("no such colour set");
  return s ? static_cast<int>(s->rgba.size() / 4) : 0;
}

MStatus MFnMesh::getFaceVertexColors(MColorArray& colors, const MString* set, const MColor* defaultColor) const {
  colors.clear();
  const MMeshData* d = readData();
  const auto* s = d ? setByName(d->colorSets, set) : nullptr;
  if (!s) return failure("no such colour set");
  // Without a default from the caller, uncoloured corners get -1 in all four channels, which sets
  // them apart from ordinary colours.
  const MColor none = defaultColor ? *defaultColor : MColor(-1, -1, -1, -1);
  colors.resize(s->ids.size());
  for (std::size_t i = 0; i < s->ids.size(); ++i) {
    const int id = s->ids[i];
    if (id < 0) {
      colors[i] = none;
      continue;
    }
    const float* c = &s->rgba[static_cast<std::size_t>(id) * 4];
    // Channels the representation lacks are filled in: RGB gets alpha 1, and alpha-only becomes
    // white with the stored alpha.
    colors[i] = s->representation == kRGB     ? MColor(c[0], c[1], c[2], 1)
                : s->representation == kAlpha ? MColor(1, 1, 1, c[3])
                                              : MColor(c[0], c[1], c[2], c[3]);
  }
  return MStatus::kSuccess;
}

MStatus MFnMesh::getFaceVertexColorIndex(int polygon, int corner, int& index, const MString* set) const {
  const MMeshData* d = readData();
  int first = 0, count = 0;
  if (!d || !setByName(d->colorSets, set)) return failure("no such colour set");
  if (!polygonRange(d, polygon, first, count) || corner < 0 || corner >= count) return failure("no such face-vertex");
  // This is the corner's position in the array getFaceVertexColors returns, not the stored colour
  // id. With faceStart 0, 4, 7, polygon 1 and corner 2 give 6, and a corner without colour gets an
  // index as well.
  index = first + corner;
  return MStatus::kSuccess;
}

MStatus MFnMesh::getNormals(MFloatVectorArray& normals, MSpace::Space space) const {
  normals.clear();
  MStatus st;
  const MMeshData* d = readData(&st);
  if (!d) return st;
  // Sums over the polygon's edges, with the last corner joined back to the first, so polygons with
  // more than three corners work too. A unit square in the xy plane listed counter-clockwise sums
  // to (0, 0, 2) and normalizes to (0, 0, 1). A polygon without area keeps a zero normal instead
  // of dividing by zero.
  auto faceNormal = [&](unsigned f, double n[3]) {
    n[0] = n[1] = n[2] = 0;
    const int begin = d->faceStart[f], end = d->faceStart[f + 1];
    for (int k = begin; k < end; ++k) {
      const float* a = &d->points[static_cast<std::size_t>(d->faceVertices[k]) * 3];
      const float* b = &d->points[static_cast<std::size_t>(d->faceVertices[k + 1 < end ? k + 1 : begin]) * 3];
      n[0] += (a[1] - b[1]) * (a[2] + b[2]);
      n[1] += (a[2] - b[2]) * (a[0] + b[0]);
      n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
      for (int i = 0; i < 3; ++i) n[i] /= len;
  };
  const MDagPath path = world(space) ? pathOf(obj_) : MDagPath();
  // Decides the layout of the result: one normal per corner if the mesh stores any, otherwise one
  // per polygon. getFaceNormalIds makes the same choice and must change together with this.
  const bool perCorner = !d->normals.empty();
  const unsigned count = perCorner ? static_cast<unsigned>(d->faceVertices.size()) : d->polygonCount();
  normals.resize(count);
  // Corners are visited in ascending order, so the polygon that owns the current one only ever
  // moves forward. With faceStart 0, 4, 7 it steps from 0 to 1 when i reaches 4.
  unsigned face = 0;
  for (unsigned i = 0; i < count; ++i) {
    double n[3];
    if (perCorner) {
      while (face + 1 < d->faceStart.size() && static_cast<unsigned>(d->faceStart[face + 1]) <= i) ++face;
      for (int c = 0; c < 3; ++c) n[c] = d->normals[i * 3 + c];
      if (std::fabs(n[0]) > kUnsetNormal || std::fabs(n[1]) > kUnsetNormal || std::fabs(n[2]) > kUnsetNormal)
        faceNormal(face, n);
    } else {
      faceNormal(i, n);
    }
    if (world(space)) {
      place(path, n, true);
      // place may change the length, so the normal is made unit length again; a zero normal stays
      // zero.
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (len > 0)
        for (double& c : n) c /= len;
    }
    normals[i] = {float(n[0]), float(n[1]), float(n[2])};
  }
  return MStatus::kSuccess;
}

MStatus MFnMesh::getFaceNormalIds(int polygon, MIntArray& ids) const {
  ids.clear();
  const MMeshData* d = readData();
  int first = 0, count = 0;
  if (!polygonRange(d, polygon, first, count)) return failure("no such polygon");
  // Indices into the result of getNormals. For polygon 1 with faceStart 0, 4, 7 they are 4, 5, 6
  // with stored normals, and 1, 1, 1 without.
  for (int k = 0; k < count; ++k) ids.push_back(d->normals.empty() ? polygon : first + k);
  return MStatus::kSuccess;
}

MStatus MFnMesh::getConnectedSetsAndMembers(unsigned instance, MObjectArray& sets, std::vector<MComponent>& components,
                                            bool renderableSetsOnly) const {
  // sets and components are filled in step, so entry i of one belongs to entry i of the other.
  // There is one pair per matching connection, so a set can appear more than once.
  sets.clear(), components.clear();
  MStatus st;
  const MMeshData* d = readData(&st);
  if (!d) return st;
  const std::string whole = "iog[" + std::to_string(instance) + "]";
  for (const MConnection& c : graph().connections()) {
    if (c.srcNode != obj_.id()) continue;
    std::string src = mayaattr::shortName(c.srcAttr), dst = mayaattr::shortName(c.dstAttr);
    if (dst.compare(0, 3, "dsm") != 0) continue;
    // Names without an instance index mean instance 0: "iog.og[2]" becomes "iog[0].og[2]", so the
    // comparisons below need to know one form only.
    if (src == "iog" || src.compare(0, 4, "iog.") == 0) src.insert(3, "[0]");
    MObject set = graph().node(c.dstNode);
    const std::string type = graph().typeName(set);
    if (!(type == "shadingEngine" || (type == "objectSet" && !renderableSetsOnly))) continue;
    if (src == whole) {
      sets.push_back(set);
      // A connection from the instance itself covers the whole mesh, which is expressed by a
      // default component rather than a list of polygons.
      components.push_back(MComponent());
      continue;
    }
    // The 4 is the length of ".og[". Requiring a closing bracket at the end keeps only the group
    // element itself, not attributes below it.
    if (src.compare(0, whole.size() + 4, whole + ".og[") != 0 || src.back() != ']') continue;
    // Polygons named by the object group's component list.
    MComponent component;
    component.type = MFn::kMeshPolygonComponent;
    const MAttrValue* list = mayaattr::value(obj_, src + ".gcl");
    const long long polygons = d->polygonCount();
    for (const std::string& entry : list ? list->tokens : std::vector<std::string>()) {
      // Accepts "f[7]", "f[3:5]" and "f[*]", the shortest being four characters long; entries in
      // another form are skipped without an error.
      if (entry.size() < 4 || entry.compare(0, 2, "f[") != 0 || entry.back() != ']') continue;
      const std::string range = entry.substr(2, entry.size() - 3);
      // Starts as the full range, which is what "*" keeps. A single index sets both ends, and a
      // colon then replaces the last.
      long long first = 0, last = polygons - 1;
      const std::size_t colon = range.find(':');
      if (range != "*") {
        if (!toInt(range.substr(0, colon), first)) continue;
        last = first;
        if (colon != std::string::npos && !toInt(range.substr(colon + 1), last)) continue;
      }
      // Clamped to polygons that exist: with 10 polygons, "f[8:20]" gives 8 and 9. A range whose
      // end lies before its start gives none.
      for (long long p = std::max(first, 0LL); p <= std::min(last, polygons - 1); ++p)
        component.elements.push_back(static_cast<int>(p));
    }
    // Entries may overlap, so the list is sorted to bring duplicates together before they are
    // removed.
    std::sort(component.elements.begin(), component.elements.end());
    component.elements.erase(std::unique(component.elements.begin(), component.elements.end()),
                             component.elements.end());
    sets.push_back(set);
    components.push_back(std::move(component));
  }
  return MStatus::kSuccess;
}

// ---- MItMeshPolygon

MItMeshPolygon::MItMeshPolygon(const MDagPath& path, const MComponent& component, MStatus* status) {
  MStatus st;
  // The mesh object lives only for this constructor and d points into its data, so the polygon
  // numbers are copied out and the iterator keeps no link to it.
  MFnMesh mesh(path.node());
  const MMeshData* d = mesh.readData(&st);
  if (st && component.type != MFn::kInvalid && component.type != MFn::kMeshPolygonComponent)
    st = MStatus(MStatus::kInvalidParameter, "not a polygon component");
  // On failure polygons_ stays empty, so a loop that ignores the status simply finds the iterator
  // done.
  if (st) {
    const int polygons = static_cast<int>(d->polygonCount());
    if (component.type == MFn::kMeshPolygonComponent) {
      // Numbers outside the mesh are dropped, while the component's order and repeats are kept.
      for (int p : component.elements)
        if (p >= 0 && p < polygons) polygons_.push_back(p);
    } else {
      for (int p = 0; p < polygons; ++p) polygons_.push_back(p);
    }
  }
  if (status) *status = st;
}

MItMeshPolygon::MItMeshPolygon(const MObject& mesh, MStatus* status)
    : MItMeshPolygon(pathOf(mesh), MComponent(), status) {}

int MItMeshPolygon::count(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return static_cast<int>(polygons_.size());
}

MStatus MItMeshPolygon::reset() {
  position_ = 0;
  return MStatus::kSuccess;
}

bool MItMeshPolygon::isDone(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return position_ >= polygons_.size();
}

unsigned MItMeshPolygon::index(MStatus* status) const {
  // Gives the polygon's number in the mesh, not the position in the iteration; the two differ when
  // a component selects some polygons. Once done it returns 0, which is also a valid polygon, so
  // the status tells them apart.
  const bool ok = position_ < polygons_.size();
  if (status) *status = ok ? MStatus() : failure("iterator is done");
  return ok ? static_cast<unsigned>(polygons_[position_]) : 0u;
}

MStatus MItMeshPolygon::next() {
  // Stepping past the end fails and leaves the position where it is.
  if (position_ >= polygons_.size()) return failure("iterator is done");
  ++position_;
  return MStatus::kSuccess;
}
