#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <set>

#include "platform/mayaapi/maya_mesh.h"

namespace {

MDependencyGraph& graph() { return MDependencyGraph::current(); }

constexpr int kMaxCorners = 65535;
constexpr double kUnsetNormal = 1e19;

bool toInt(const std::string& t, long long& out) {
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

bool integral(double d, long long limit, int& out) {
  if (!(d >= -1 && d < static_cast<double>(limit)) || d != std::floor(d)) return false;
  out = static_cast<int>(d);
  return true;
}

// The logical indices of a mesh's compound array ("uvst[3].uvsn" gives 3).
std::set<int> logicalIndices(const MObject& mesh, const std::string& array) {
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
  const MAttrValue* v = mayaattr::value(node, attr);
  return v && !v->tokens.empty() ? v->tokens[0] : std::string();
}

// Reads the two forms a mesh's data comes in: the one Maya ASCII files
// hold (vertices, edges and polyFaces) and the typed arrays with counts
// that the bridge's own writer keeps.
struct Reader {
  const MObject& mesh;
  MMeshData& out;
  std::string error;
  bool typed = false;

  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }

  bool readSets() {
    for (int i : logicalIndices(mesh, "uvst")) {
      const std::string base = "uvst[" + std::to_string(i) + "]";
      MMeshData::UVSet set;
      set.name = stringValue(mesh, base + ".uvsn");
      set.logicalIndex = i;
      std::vector<double> uv;
      if (!typed && !mayaattr::numberArray(mesh, base + ".uvsp", 2, uv)) return fail("bad UV points in " + base);
      if (set.name.empty()) continue;
      set.uv.assign(uv.begin(), uv.end());
      out.uvSets.push_back(std::move(set));
    }
    for (int i : logicalIndices(mesh, "clst")) {
      const std::string base = "clst[" + std::to_string(i) + "]";
      MMeshData::ColorSet set;
      set.name = stringValue(mesh, base + ".clsn");
      set.logicalIndex = i;
      std::vector<double> rgba;
      if (!typed && !mayaattr::numberArray(mesh, base + ".clsp", 4, rgba)) return fail("bad colours in " + base);
      const std::string rep = stringValue(mesh, base + ".rprt");
      if (rep == "1" || rep == "A") set.representation = 1;
      else if (rep == "3" || rep == "RGB") set.representation = 3;
      else if (rep.empty() || rep == "4" || rep == "RGBA") set.representation = 4;
      else return fail("bad colour representation in " + base);
      if (set.name.empty()) continue;
      set.rgba.assign(rgba.begin(), rgba.end());
      out.colorSets.push_back(std::move(set));
    }
    return true;
  }

  template <class Set>
  Set* setByIndex(std::vector<Set>& sets, long long index) {
    for (Set& s : sets)
      if (s.logicalIndex == index) return &s;
    return nullptr;
  }

  // Reads count integers from tokens[i...] into values.
  bool integers(const std::vector<std::string>& t, std::size_t& i, long long count, std::vector<long long>& values) {
    values.clear();
    if (count < 0 || static_cast<unsigned long long>(count) > t.size() - std::min(i, t.size())) return false;
    for (long long k = 0; k < count; ++k) {
      long long v = 0;
      if (!toInt(t[i++], v)) return false;
      values.push_back(v);
    }
    return true;
  }

  bool readFaces() {
    std::vector<double> edges;
    if (!mayaattr::numberArray(mesh, "ed", 3, edges)) return fail("bad edges");
    std::vector<std::string> t;
    if (!mayaattr::tokenArray(mesh, "fc", t)) return fail("bad faces");
    const long long vertexCount = static_cast<long long>(out.points.size() / 3);
    const long long edgeCount = static_cast<long long>(edges.size() / 3);
    for (std::size_t e = 0; e < edges.size(); e += 3) {
      int v = 0;
      if (!integral(edges[e], vertexCount, v) || v < 0 || !integral(edges[e + 1], vertexCount, v) || v < 0)
        return fail("edge vertex out of range");
    }
    // Per face-vertex ids of each set, filled as the faces come.
    std::vector<std::vector<int>> uvIds(out.uvSets.size()), colorIds(out.colorSets.size());
    out.faceStart.assign(1, 0);
    std::vector<long long> values;
    std::size_t i = 0;
    while (i < t.size()) {
      const std::string& tag = t[i++];
      long long n = 0;
      if (tag == "f") {
        if (i >= t.size() || !toInt(t[i++], n) || n < 1 || n > kMaxCorners || !integers(t, i, n, values))
          return fail("bad face");
        for (long long e : values) {
          long long edge = e >= 0 ? e : -e - 1;
          if (edge >= edgeCount) return fail("face edge out of range");
          int v = 0;
          if (!integral(edges[static_cast<std::size_t>(edge * 3 + (e >= 0 ? 0 : 1))], vertexCount, v) || v < 0)
            return fail("edge vertex out of range");
          out.faceVertices.push_back(v);
        }
        out.faceStart.push_back(static_cast<int>(out.faceVertices.size()));
        for (auto& ids : uvIds) ids.resize(out.faceVertices.size(), -1);
        for (auto& ids : colorIds) ids.resize(out.faceVertices.size(), -1);
      } else if (tag == "mu" || tag == "mc") {
        long long set = 0;
        if (out.faceStart.size() < 2 || i + 1 >= t.size() || !toInt(t[i++], set) || !toInt(t[i++], n) ||
            !integers(t, i, n, values))
          return fail("bad " + tag + " list");
        const long long size = out.faceStart.back() - out.faceStart[out.faceStart.size() - 2];
        if (n != size) return fail(tag + " list does not match its face");
        const bool uv = tag == "mu";
        long long limit = 0;
        std::vector<int>* ids = nullptr;
        if (uv) {
          auto* s = setByIndex(out.uvSets, set);
          if (!s) return fail("mu names no UV set");
          limit = static_cast<long long>(s->uv.size() / 2);
          ids = &uvIds[static_cast<std::size_t>(s - out.uvSets.data())];
        } else {
          auto* s = setByIndex(out.colorSets, set);
          if (!s) return fail("mc names no colour set");
          limit = static_cast<long long>(s->rgba.size() / 4);
          ids = &colorIds[static_cast<std::size_t>(s - out.colorSets.data())];
        }
        for (long long k = 0; k < n; ++k) {
          if (values[static_cast<std::size_t>(k)] < -1 || values[static_cast<std::size_t>(k)] >= limit)
            return fail(tag + " id out of range");
          (*ids)[static_cast<std::size_t>(out.faceStart[out.faceStart.size() - 2] + k)] =
              static_cast<int>(values[static_cast<std::size_t>(k)]);
        }
      } else if (tag == "h") {
        // Holes carry nothing these queries give.
        if (i >= t.size() || !toInt(t[i++], n) || !integers(t, i, n, values)) return fail("bad hole");
      } else {
        return fail("unknown face token \"" + tag + "\"");
      }
    }
    for (std::size_t k = 0; k < uvIds.size(); ++k) out.uvSets[k].ids = std::move(uvIds[k]);
    for (std::size_t k = 0; k < colorIds.size(); ++k) out.colorSets[k].ids = std::move(colorIds[k]);
    return true;
  }

  // A typed array: its count first, then width numbers per entry.
  bool typedArray(const std::string& attr, const char* type, unsigned width, std::vector<double>& out, bool& present) {
    out.clear();
    const MAttrValue* v = mayaattr::value(mesh, attr);
    present = v != nullptr;
    if (!v) return true;
    long long count = 0;
    if (v->type != type || v->tokens.empty() || !toInt(v->tokens[0], count) || count < 0 ||
        static_cast<unsigned long long>(count) * width != v->tokens.size() - 1)
      return false;
    MAttrValue rest{v->type, std::vector<std::string>(v->tokens.begin() + 1, v->tokens.end())};
    return mayaattr::numbers(rest, out);
  }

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

  // The form the bridge's own writer keeps: typed arrays with their counts.
  bool readTyped() {
    std::vector<double> d;
    bool present = false;
    if (!typedArray("vt", "pointArray", 4, d, present)) return fail("bad vertices");
    for (std::size_t i = 0; i < d.size(); i += 4) out.points.insert(out.points.end(), {float(d[i]), float(d[i + 1]), float(d[i + 2])});
    const long long vertexCount = static_cast<long long>(out.points.size() / 3);
    std::vector<int> counts, connects;
    bool hasCounts = false, hasConnects = false;
    if (!intArray("fcnt", counts, hasCounts) || !intArray("fcon", connects, hasConnects)) return fail("bad polygons");
    out.faceStart.assign(1, 0);
    for (int c : counts) {
      if (c < 1 || c > kMaxCorners || out.faceStart.back() + static_cast<long long>(c) > static_cast<long long>(connects.size()))
        return fail("bad polygon counts");
      out.faceStart.push_back(out.faceStart.back() + c);
    }
    if (static_cast<std::size_t>(out.faceStart.back()) != connects.size()) return fail("polygon counts and connects differ");
    for (int v : connects)
      if (v < 0 || v >= vertexCount) return fail("polygon vertex out of range");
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
      set.ids.assign(corners, -1);
      if (!hasUvCounts) continue;
      if (uvCounts.size() != out.polygonCount()) return fail("one UV count per polygon is needed in " + base);
      std::size_t next = 0;
      for (unsigned f = 0; f < out.polygonCount(); ++f) {
        const int n = out.faceStart[f + 1] - out.faceStart[f];
        if (uvCounts[f] == 0) continue;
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
      out.normals.assign(corners * 3, 1e20);
      for (std::size_t i = 0; i < d.size(); i += 5) {
        int f = 0, v = 0;
        if (!integral(d[i], out.polygonCount(), f) || f < 0 || !integral(d[i + 1], vertexCount, v))
          return fail("normal of no corner");
        auto begin = out.faceVertices.begin() + out.faceStart[f], end = out.faceVertices.begin() + out.faceStart[f + 1];
        auto corner = std::find(begin, end, v);
        if (corner == end) return fail("normal of no corner");
        std::copy(d.begin() + static_cast<std::ptrdiff_t>(i + 2), d.begin() + static_cast<std::ptrdiff_t>(i + 5),
                  out.normals.begin() + (corner - out.faceVertices.begin()) * 3);
      }
    }
    return true;
  }

  bool read() {
    const MAttrValue* vt = mayaattr::value(mesh, "vt");
    typed = vt && vt->type == "pointArray";
    if (typed) return readTyped();
    std::vector<double> points, normals;
    if (!mayaattr::numberArray(mesh, "vt", 3, points)) return fail("bad vertices");
    out.points.assign(points.begin(), points.end());
    if (!readSets() || !readFaces()) return false;
    if (!mayaattr::numberArray(mesh, "n", 3, normals)) return fail("bad normals");
    if (!normals.empty()) {
      if (normals.size() > out.faceVertices.size() * 3) return fail("more normals than face-vertices");
      normals.resize(out.faceVertices.size() * 3, 1e20);
      out.normals.assign(normals.begin(), normals.end());
    }
    return true;
  }
};

// A point or direction of the shape carried through the transforms of the
// path, the innermost first.
void place(const MDagPath& path, double p[3], bool direction) {
  const auto& nodes = path.nodes();
  for (std::size_t k = nodes.size() - 1; k-- > 0;) {
    std::vector<double> t, r, s;
    auto get = [&](const char* a, std::vector<double>& v, double d) {
      const MAttrValue* value = mayaattr::value(nodes[k], a);
      if (!value || !mayaattr::numbers(*value, v) || v.size() != 3) v.assign(3, d);
    };
    get("t", t, 0), get("r", r, 0), get("s", s, 1);
    for (int i = 0; i < 3; ++i) {
      if (!direction) p[i] *= s[i];
      else if (s[i] != 0) p[i] /= s[i];
    }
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
  out = MMeshData();
  if (mesh.apiType() != MFn::kMesh) {
    if (error) *error = "not a mesh";
    return false;
  }
  Reader reader{mesh, out, {}, false};
  if (!reader.read()) {
    out = MMeshData();
    if (error) *error = reader.error;
    return false;
  }
  return true;
}

// ---- MFnMesh

MStatus MFnMesh::attach(const MObject& mesh) {
  auto data = std::make_shared<MMeshData>();
  std::string why;
  if (!MReadMeshData(mesh, *data, &why)) {
    node_ = MObject();
    return MStatus(MStatus::kInvalidParameter, why);
  }
  data_ = std::move(data);
  return MStatus::kSuccess;
}

MFnMesh::MFnMesh(const MObject& mesh, MStatus* status) : MFnDagNode(mesh, status) {
  MStatus st = attach(mesh);
  if (status && (*status) && !st) *status = st;
}

MFnMesh::MFnMesh(const MDagPath& path, MStatus* status) : MFnDagNode(path, status) {
  MStatus st = attach(path.node());
  throughPath_ = static_cast<bool>(st);
  if (status && (*status) && !st) *status = st;
}

int MFnMesh::numVertices(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return static_cast<int>(data_->points.size() / 3);
}

int MFnMesh::numPolygons(MStatus* status) const {
  if (status) *status = MStatus::kSuccess;
  return static_cast<int>(data_->polygonCount());
}

int MFnMesh::polygonVertexCount(int polygon, MStatus* status) const {
  const bool ok = polygon >= 0 && static_cast<unsigned>(polygon) < data_->polygonCount();
  if (status) *status = ok ? MStatus() : failure("no such polygon");
  return ok ? data_->faceStart[polygon + 1] - data_->faceStart[polygon] : 0;
}

MStatus MFnMesh::getPolygonVertices(int polygon, MIntArray& vertices) const {
  vertices.clear();
  if (polygon < 0 || static_cast<unsigned>(polygon) >= data_->polygonCount()) return failure("no such polygon");
  vertices.items().assign(data_->faceVertices.begin() + data_->faceStart[polygon],
                          data_->faceVertices.begin() + data_->faceStart[polygon + 1]);
  return MStatus::kSuccess;
}

MStatus MFnMesh::getPoints(MFloatPointArray& points, MSpace::Space space) const {
  points.clear();
  if (node_.isNull()) return failure("no mesh");
  const auto& src = data_->points;
  points.setLength(static_cast<unsigned>(src.size() / 3));
  for (std::size_t i = 0; i < src.size() / 3; ++i) {
    double p[3] = {src[i * 3], src[i * 3 + 1], src[i * 3 + 2]};
    if (world(space)) place(path_, p, false);
    points[static_cast<unsigned>(i)] = {float(p[0]), float(p[1]), float(p[2]), 1.0f};
  }
  return MStatus::kSuccess;
}

MStatus MFnMesh::getUVSetNames(MStringArray& names) const {
  names.clear();
  if (node_.isNull()) return failure("no mesh");
  for (const auto& s : data_->uvSets) names.append(MString(s.name));
  return MStatus::kSuccess;
}

namespace {

// A set by name; without a name, the first set.
template <class Set>
const Set* setByName(const std::vector<Set>& sets, const MString* name) {
  if (!name) return sets.empty() ? nullptr : &sets.front();
  for (const Set& s : sets)
    if (s.name == name->str()) return &s;
  return nullptr;
}

}  // namespace

const MMeshData::UVSet* MFnMesh::uvSet(const MString* set) const { return setByName(data_->uvSets, set); }

const MMeshData::ColorSet* MFnMesh::colorSet(const MString* set) const { return setByName(data_->colorSets, set); }

int MFnMesh::numUVs(const MString& set, MStatus* status) const {
  const auto* s = uvSet(&set);
  if (status) *status = s ? MStatus() : failure("no such UV set");
  return s ? static_cast<int>(s->uv.size() / 2) : 0;
}

MStatus MFnMesh::getUVs(MFloatArray& u, MFloatArray& v, const MString* set) const {
  u.clear(), v.clear();
  const auto* s = uvSet(set);
  if (!s) return failure("no such UV set");
  for (std::size_t i = 0; i + 1 < s->uv.size(); i += 2) u.append(s->uv[i]), v.append(s->uv[i + 1]);
  return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUVid(int polygon, int corner, int& id, const MString* set) const {
  const auto* s = uvSet(set);
  if (!s) return failure("no such UV set");
  MStatus st;
  const int n = polygonVertexCount(polygon, &st);
  if (!st || corner < 0 || corner >= n) return failure("no such face-vertex");
  id = s->ids[static_cast<std::size_t>(data_->faceStart[polygon] + corner)];
  return id >= 0 ? MStatus() : failure("face-vertex has no UV");
}

MStatus MFnMesh::getAssociatedUVSetTextures(const MString& set, MObjectArray& textures) const {
  textures.clear();
  const auto* s = uvSet(&set);
  if (!s) return failure("no such UV set");
  const std::string source = "uvst[" + std::to_string(s->logicalIndex) + "].uvsn";
  std::deque<std::uint32_t> queue;
  std::set<std::uint32_t> seen;
  const auto connections = graph().connections();
  for (const MConnection& c : connections)
    if (c.srcNode == node_.id() && mayaattr::shortName(c.srcAttr) == source && seen.insert(c.dstNode).second)
      queue.push_back(c.dstNode);
  // Downstream from the set's name through choosers and placements to the
  // file textures it drives.
  while (!queue.empty()) {
    MObject n = graph().node(queue.front());
    queue.pop_front();
    if (n.hasFn(MFn::kFileTexture)) {
      textures.append(n);
      continue;
    }
    for (const MConnection& c : connections)
      if (c.srcNode == n.id() && seen.insert(c.dstNode).second) queue.push_back(c.dstNode);
  }
  return MStatus::kSuccess;
}

MStatus MFnMesh::getColorSetNames(MStringArray& names) const {
  names.clear();
  if (node_.isNull()) return failure("no mesh");
  for (const auto& s : data_->colorSets) names.append(MString(s.name));
  return MStatus::kSuccess;
}

int MFnMesh::numColors(const MString& set, MStatus* status) const {
  const auto* s = colorSet(&set);
  if (status) *status = s ? MStatus() : failure("no such colour set");
  return s ? static_cast<int>(s->rgba.size() / 4) : 0;
}

MStatus MFnMesh::getFaceVertexColors(MColorArray& colors, const MString* set, const MColor* defaultColor) const {
  colors.clear();
  const auto* s = colorSet(set);
  if (!s) return failure("no such colour set");
  const MColor none = defaultColor ? *defaultColor : MColor(-1, -1, -1, -1);
  colors.setLength(static_cast<unsigned>(s->ids.size()));
  for (std::size_t i = 0; i < s->ids.size(); ++i) {
    const int id = s->ids[i];
    if (id < 0) {
      colors[static_cast<unsigned>(i)] = none;
      continue;
    }
    const float* c = &s->rgba[static_cast<std::size_t>(id) * 4];
    colors[static_cast<unsigned>(i)] = s->representation == kRGB ? MColor(c[0], c[1], c[2], 1)
                                       : s->representation == kAlpha ? MColor(1, 1, 1, c[3])
                                                                     : MColor(c[0], c[1], c[2], c[3]);
  }
  return MStatus::kSuccess;
}

MFnMesh::MColorRepresentation MFnMesh::getColorRepresentation(const MString& set, MStatus* status) const {
  const auto* s = colorSet(&set);
  if (status) *status = s ? MStatus() : failure("no such colour set");
  return s ? MColorRepresentation(s->representation) : kRGBA;
}

MStatus MFnMesh::getFaceVertexColorIndex(int polygon, int corner, int& index, const MString* set) const {
  if (!colorSet(set)) return failure("no such colour set");
  MStatus st;
  const int n = polygonVertexCount(polygon, &st);
  if (!st || corner < 0 || corner >= n) return failure("no such face-vertex");
  index = data_->faceStart[polygon] + corner;
  return MStatus::kSuccess;
}

MStatus MFnMesh::getNormals(MFloatVectorArray& normals, MSpace::Space space) const {
  normals.clear();
  if (node_.isNull()) return failure("no mesh");
  const MMeshData& d = *data_;
  auto faceNormal = [&](unsigned f, double n[3]) {
    n[0] = n[1] = n[2] = 0;
    const int begin = d.faceStart[f], end = d.faceStart[f + 1];
    for (int k = begin; k < end; ++k) {
      const float* a = &d.points[static_cast<std::size_t>(d.faceVertices[k]) * 3];
      const float* b = &d.points[static_cast<std::size_t>(d.faceVertices[k + 1 < end ? k + 1 : begin]) * 3];
      n[0] += (a[1] - b[1]) * (a[2] + b[2]);
      n[1] += (a[2] - b[2]) * (a[0] + b[0]);
      n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
      for (int i = 0; i < 3; ++i) n[i] /= len;
  };
  const bool perCorner = !d.normals.empty();
  const unsigned count = perCorner ? static_cast<unsigned>(d.faceVertices.size()) : d.polygonCount();
  normals.setLength(count);
  unsigned face = 0;
  for (unsigned i = 0; i < count; ++i) {
    double n[3];
    if (perCorner) {
      while (face + 1 < d.faceStart.size() && static_cast<unsigned>(d.faceStart[face + 1]) <= i) ++face;
      for (int c = 0; c < 3; ++c) n[c] = d.normals[i * 3 + c];
      if (std::fabs(n[0]) > kUnsetNormal || std::fabs(n[1]) > kUnsetNormal || std::fabs(n[2]) > kUnsetNormal)
        faceNormal(face, n);
    } else {
      faceNormal(i, n);
    }
    if (world(space)) {
      place(path_, n, true);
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
  MStatus st;
  const int n = polygonVertexCount(polygon, &st);
  if (!st) return st;
  for (int k = 0; k < n; ++k) ids.append(data_->normals.empty() ? polygon : data_->faceStart[polygon] + k);
  return MStatus::kSuccess;
}

MStatus MFnMesh::getConnectedSetsAndMembers(unsigned instance, MObjectArray& sets, MObjectArray& components,
                                            bool renderableSetsOnly) const {
  sets.clear(), components.clear();
  if (node_.isNull()) return failure("no mesh");
  const std::string whole = "iog[" + std::to_string(instance) + "]";
  for (const MConnection& c : graph().connections()) {
    if (c.srcNode != node_.id()) continue;
    std::string src = mayaattr::shortName(c.srcAttr), dst = mayaattr::shortName(c.dstAttr);
    if (dst.compare(0, 3, "dsm") != 0) continue;
    if (src == "iog" || src.compare(0, 4, "iog.") == 0) src.insert(3, "[0]");
    MObject set = graph().node(c.dstNode);
    if (!set.hasFn(MFn::kSet) || (renderableSetsOnly && !set.hasFn(MFn::kShadingEngine))) continue;
    if (src == whole) {
      sets.append(set);
      components.append(MObject());
      continue;
    }
    if (src.compare(0, whole.size() + 4, whole + ".og[") != 0 || src.back() != ']') continue;
    // Polygons named by the object group's component list.
    auto data = std::make_shared<MObjectData>();
    data->type = MFn::kMeshPolygonComponent;
    const MAttrValue* list = mayaattr::value(node_, src + ".gcl");
    const long long polygons = data_->polygonCount();
    for (const std::string& entry : list ? list->tokens : std::vector<std::string>()) {
      if (entry.size() < 4 || entry.compare(0, 2, "f[") != 0 || entry.back() != ']') continue;
      const std::string range = entry.substr(2, entry.size() - 3);
      long long first = 0, last = polygons - 1;
      const std::size_t colon = range.find(':');
      if (range != "*") {
        if (!toInt(range.substr(0, colon), first)) continue;
        last = first;
        if (colon != std::string::npos && !toInt(range.substr(colon + 1), last)) continue;
      }
      for (long long p = std::max(first, 0LL); p <= std::min(last, polygons - 1); ++p)
        data->elements.push_back(static_cast<int>(p));
    }
    std::sort(data->elements.begin(), data->elements.end());
    data->elements.erase(std::unique(data->elements.begin(), data->elements.end()), data->elements.end());
    sets.append(set);
    components.append(MObject::withData(node_, std::move(data)));
  }
  return MStatus::kSuccess;
}

// ---- MItMeshPolygon

MItMeshPolygon::MItMeshPolygon(const MDagPath& path, const MObject& component, MStatus* status) {
  MStatus st;
  MFnMesh mesh(path, &st);
  if (st && component.data() && component.apiType() != MFn::kMeshPolygonComponent)
    st = MStatus(MStatus::kInvalidParameter, "not a polygon component");
  if (st) {
    if (component.data()) {
      for (int p : component.data()->elements)
        if (p >= 0 && p < mesh.numPolygons()) polygons_.push_back(p);
    } else {
      for (int p = 0; p < mesh.numPolygons(); ++p) polygons_.push_back(p);
    }
  }
  if (status) *status = st;
}

MItMeshPolygon::MItMeshPolygon(const MObject& mesh, MStatus* status) {
  MDagPath path;
  MStatus st = MDagPath::getAPathTo(mesh, path);
  *this = st ? MItMeshPolygon(path, MObject::kNullObj, &st) : MItMeshPolygon(MDagPath(), MObject::kNullObj, nullptr);
  if (status) *status = st;
}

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
  const bool ok = position_ < polygons_.size();
  if (status) *status = ok ? MStatus() : failure("iterator is done");
  return ok ? static_cast<unsigned>(polygons_[position_]) : 0u;
}

MStatus MItMeshPolygon::next() {
  if (position_ >= polygons_.size()) return failure("iterator is done");
  ++position_;
  return MStatus::kSuccess;
}
