#include "appplugins/maya/maya_writer.h"

#include <cctype>
#include <cwctype>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/maya/maya_converter.h"
#include "qorltools/runtime/fourcc.h"

namespace mayabridge {
namespace {

// A channel value flagged so must not be used.
constexpr unsigned kUnusableValue = 0x4;
constexpr unsigned kChannelNameKey = FCC("MYCN");

MString ChannelSetName(CChannel* channel) {
  CXTString<wchar_t> name;
  channel->GetCustomData().GetString(kChannelNameKey, name, CXTString<wchar_t>());
  return Utf8(name);
}

bool Contains(const MStringArray& names, const MString& name) {
  for (const MString& n : names)
    if (n == name) return true;
  return false;
}

// The corners of object face f when channel face f carries values for all
// of them, each below `values`; null otherwise.
const int* ChannelCorners(const CFaceList* channelFaces, unsigned f, int corners, int values) {
  if (channelFaces == nullptr || f >= channelFaces->GetSize() || channelFaces->IsFaceSkipped(f)) return nullptr;
  int n = 0;
  const int* c = channelFaces->GetIndexes(f, n);
  if (c == nullptr || n != corners) return nullptr;
  for (int k = 0; k < n; ++k)
    if (c[k] < 0 || c[k] >= values) return nullptr;
  return c;
}

// The channels of a type in set order, those excluded from indexed
// lookups left out.
std::vector<CChannel*> ChannelsOf(C3DGeomObject* object, unsigned type) {
  std::vector<CChannel*> out;
  CDependentChannels* channels = object->GetChannels();
  if (channels == nullptr) return out;
  CXArray<unsigned int, unsigned int> positions;
  channels->GetChannels(type, positions, true);
  for (int i = 0; i < positions.GetSize(); ++i)
    if (CChannel* c = channels->GetChannelByIndex(positions[i], 0, false)) out.push_back(c);
  return out;
}

// What the UV and colour steps start from: the object's channels of one
// type (those excluded from indexed lookups left out), the mesh's function
// set and the Maya polygon of each object face. Nothing to do without
// channels; the status of the attachment otherwise.
struct ChannelStep {
  ChannelStep(C3DGeomObject* object, MObject mesh, unsigned type) : channels(ChannelsOf(object, type)) {
    if (channels.empty()) return;
    status = fn.setObject(mesh);
    polygon = MayaPolygonIndices(*object->GetFaceList(), object->GetPointNbr());
  }
  std::vector<CChannel*> channels;
  MFnMesh fn;
  MStatus status;
  std::vector<int> polygon;
};

}  // namespace

std::string Utf8(const CXTString<wchar_t>& text) {
  CXTString<char> narrow;
  if (!xConvertToNarrow(static_cast<const wchar_t*>(text), text.GetLength(), xEncodingUtf8, narrow)) return {};
  return std::string(static_cast<const char*>(narrow), static_cast<std::size_t>(narrow.GetLength()));
}

const char* MayaFileType(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "mb" ? "mayaBinary" : "mayaAscii";
}

std::string MayaNodeName(const CXTString<wchar_t>& name, const char* prefix) {
  std::wstring text(static_cast<const wchar_t*>(name), static_cast<std::size_t>(name.GetLength()));
  for (wchar_t& c : text)
    if (c == L' ') c = L'_';
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ++i;
  bool number = i < text.size() && text[i] >= L'0' && text[i] <= L'9';
  std::string out = Utf8(CXTString<wchar_t>(text.c_str()));
  return number ? prefix + out : out;
}

std::string MelString(const std::string& text) { return MelStringLiteral(text); }

std::vector<int> MayaPolygonIndices(const C3DFaceList& faces, int pointCount) {
  std::vector<int> out(faces.GetSize(), -1);
  int next = 0;
  for (unsigned f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceSkipped(f)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    if (c == nullptr || n < 3) continue;
    bool ok = true;
    for (int k = 0; k < n && ok; ++k) ok = c[k] >= 0 && c[k] < pointCount;
    if (ok) out[f] = next++;
  }
  return out;
}

MStatus SaveSceneAsMayaFile(const CXTString<wchar_t>& path, C3DScene* scene) {
  std::string file = Utf8(path);
  for (char& c : file)
    if (c == '\\') c = '/';
  MStatus result;
  {
    CMayaSceneWriter writer(kWriteOptions);
    result = writer.WriteScene(scene);
    if (result) result = MFileIO::saveAs(file.c_str(), MayaFileType(file), true);
  }
  MFileIO::newFile(true);
  return result;
}

CMayaSceneWriter::CMayaSceneWriter(unsigned options) : options_(options) {}

MObject CMayaSceneWriter::TextureForChannel(unsigned channel) const {
  MObject o;
  textures_.Find(channel, o);
  return o;
}

MObject CMayaSceneWriter::ShadingGroupForMaterial(unsigned material) const {
  MObject o;
  shadingGroups_.Find(material, o);
  return o;
}

MObject CMayaSceneWriter::ParentTransform(C3DSceneNode* node) const {
  MObject parent;
  if (C3DSceneNode* p = C3DScene::GetParent(node)) nodes_.Find(p, parent);
  return parent;
}

MStatus CMayaSceneWriter::WriteScene(C3DScene* scene) {
  if (scene == nullptr) return MStatus(MStatus::kInvalidParameter, "no scene to write");
  scene_ = scene;
  nodes_.Free();
  textures_.Free();
  shadingGroups_.Free();
  C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  while (C3DSceneNode* node = scene->GetNextNode(object, pos)) {
    if (object == nullptr) continue;
    const unsigned kind = object->GetKindOf() & 0xFFFF;
    if (kind == OBJECT_KIND_GROUP) WriteGroupNode(node);
    else if (kind == OBJECT_KIND_POLYGON) WritePolygonNode(node);
  }
  scene_ = nullptr;
  return MStatus();
}

MStatus CMayaSceneWriter::WriteGroupNode(C3DSceneNode* node) {
  MObject parent = ParentTransform(node);
  MFnTransform fn;
  MStatus st;
  MObject transform = fn.create(parent, &st);
  if (!st) return st;
  if (!parent.isNull()) MFnDagNode(parent).addChild(transform, MFnDagNode::kNextPos, false);
  fn.setName(MayaNodeName(node->GetName(), "Group"));
  nodes_.Insert(node, transform);
  SetIntAttribute(transform, "visibility", node->IsFlagSet(SCENE_NODE_HIDDEN) ? 0 : 1);
  return MStatus();
}

MStatus CMayaSceneWriter::WritePolygonNode(C3DSceneNode* node) {
  C3DGeomObject* object = node->GetGeomObject();
  if (object == nullptr || object->GetFaceList() == nullptr) return MStatus(MStatus::kFailure, "no faces to write");
  MFnTransform fn;
  MStatus st;
  MObject transform = fn.create(ParentTransform(node), &st);
  if (!st) return st;
  const std::string name = MayaNodeName(node->GetName(), "Obj");
  fn.setName(name);
  MObject mesh;
  st = CreateMesh(object, transform, mesh);
  if (!st) return st;
  MFnMesh meshFn(mesh, &st);
  if (!st) return st;
  meshFn.setName(name);
  nodes_.Insert(node, transform);
  SetIntAttribute(mesh, "visibility", node->IsFlagSet(SCENE_NODE_HIDDEN) ? 0 : 1);
  return MStatus();
}

MStatus CMayaSceneWriter::CreateMesh(C3DGeomObject* object, MObject transform, MObject& mesh) {
  MFloatPointArray vertices;
  MIntArray counts, connects;
  BuildMeshArrays(object, vertices, counts, connects);
  MFnMesh fn;
  MStatus st;
  mesh = fn.create(static_cast<int>(vertices.size()), static_cast<int>(counts.size()), vertices, counts, connects,
                   transform, &st);
  if (!st) return st;
  WriteUVSets(object, mesh);
  WriteColorSets(object, mesh);
  WriteNormals(object, mesh);
  AssignMaterials(object, mesh);
  return MStatus();
}

MStatus CMayaSceneWriter::BuildMeshArrays(C3DGeomObject* object, MFloatPointArray& vertices, MIntArray& counts,
                                          MIntArray& connects) {
  vertices.clear();
  counts.clear();
  connects.clear();
  const C3DPointList* points = object->GetPointList();
  if (points == nullptr || points->GetSize() == 0) return MStatus(MStatus::kFailure, "no points");
  vertices.resize(static_cast<std::size_t>(points->GetSize()));
  for (int i = 0; i < points->GetSize(); ++i) {
    const auto* p = (*points)[i];
    vertices[static_cast<std::size_t>(i)] = MFloatPoint{p->x, p->y, p->z, 1.0f};
  }
  const C3DFaceList* faces = object->GetFaceList();
  if (faces == nullptr || faces->GetSize() == 0) return MStatus(MStatus::kFailure, "no faces");
  const std::vector<int> polygon = MayaPolygonIndices(*faces, points->GetSize());
  std::size_t kept = 0, corners = 0;
  for (unsigned f = 0; f < faces->GetSize(); ++f)
    if (polygon[f] >= 0) ++kept, corners += static_cast<std::size_t>(faces->GetFaceSize(f));
  counts.resize(kept);
  connects.resize(corners);
  std::size_t at = 0;
  for (unsigned f = 0; f < faces->GetSize(); ++f) {
    if (polygon[f] < 0) continue;
    int n = 0;
    const int* c = faces->GetIndexes(f, n);
    counts[static_cast<std::size_t>(polygon[f])] = n;
    for (int k = 0; k < n; ++k) connects[at++] = c[k];
  }
  return corners > 0 ? MStatus() : MStatus(MStatus::kFailure, "no polygons");
}

MStatus CMayaSceneWriter::WriteUVSets(C3DGeomObject* object, MObject mesh) {
  if (!(options_ & kWriteUVSets)) return MStatus();
  ChannelStep step(object, mesh, CHANNEL_UVW);
  if (step.channels.empty() || !step.status) return step.status;
  MFnMesh& fn = step.fn;
  const C3DFaceList& faces = *object->GetFaceList();
  const std::vector<int>& polygon = step.polygon;
  for (CChannel* channel : step.channels) {
    const MString set = ChannelSetName(channel);
    const MString current = fn.currentUVSetName();
    if (!(current == set)) {
      MStringArray names;
      fn.getUVSetNames(names);
      if (!Contains(names, set)) {
        if (fn.hasObj(MFn::kMesh)) fn.createUVSet(set);
        else fn.createUVSetDataMeshWithName(set);
      }
    }
    fn.clearUVs(&set);
    const CPointList* values = channel->GetPointList();
    const int valueCount = values ? values->GetSize() : 0;
    MFloatArray u(static_cast<std::size_t>(valueCount)), v(static_cast<std::size_t>(valueCount));
    for (int i = 0; i < valueCount; ++i) {
      const auto* p = static_cast<const CUVWPoint*>((*values)[i]);
      u[static_cast<std::size_t>(i)] = p->u;
      v[static_cast<std::size_t>(i)] = -p->v;
    }
    fn.setUVs(u, v, &set);
    const CFaceList* channelFaces = channel->GetFaceList();
    std::size_t kept = 0, ids = 0;
    for (unsigned f = 0; f < faces.GetSize(); ++f) {
      if (polygon[f] < 0) continue;
      ++kept;
      if (ChannelCorners(channelFaces, f, faces.GetFaceSize(f), valueCount)) ids += std::size_t(faces.GetFaceSize(f));
    }
    MIntArray uvCounts(kept, 0), uvIds(ids);
    std::size_t at = 0;
    for (unsigned f = 0; f < faces.GetSize(); ++f) {
      if (polygon[f] < 0) continue;
      const int n = faces.GetFaceSize(f);
      const int* c = ChannelCorners(channelFaces, f, n, valueCount);
      if (c == nullptr) continue;
      uvCounts[static_cast<std::size_t>(polygon[f])] = n;
      for (int k = 0; k < n; ++k) uvIds[at++] = c[k];
    }
    fn.assignUVs(uvCounts, uvIds, &set);
    MObject texture;
    if (textures_.Find(channel->GetChannelID(), texture)) {
      // A channel without set name went to the current set.
      const int index = FindUVSetIndex(mesh, set.length() ? set : fn.currentUVSetName());
      if (index >= 0) LinkTextureToUVSet(texture, mesh, index);
    }
  }
  return MStatus();
}

MStatus CMayaSceneWriter::WriteColorSets(C3DGeomObject* object, MObject mesh) {
  if (!(options_ & kWriteColorSets)) return MStatus();
  ChannelStep step(object, mesh, CHANNEL_VC);
  if (step.channels.empty() || !step.status) return step.status;
  MFnMesh& fn = step.fn;
  const C3DFaceList& faces = *object->GetFaceList();
  const std::vector<int>& polygon = step.polygon;
  for (CChannel* channel : step.channels) {
    const MString set = ChannelSetName(channel);
    MStringArray names;
    fn.getColorSetNames(names);
    // A channel without set name goes to the set that a first face colour
    // makes; a named one gets its own set, and no other set is touched.
    if (names.empty() && set.length() == 0) fn.setFaceColor(MColor(0, 0, 1, 1), 0);
    if (!(fn.currentColorSetName() == set)) {
      if (Contains(names, set)) fn.setCurrentColorSetName(set);
      else if (fn.hasObj(MFn::kMesh)) fn.createColorSet(set, false, MFnMesh::kRGBA);
      else fn.createColorSetDataMesh(set, false, MFnMesh::kRGBA);
    }
    const MFnMesh::MColorRepresentation representation = fn.getColorRepresentation(set);
    fn.clearColors(&set);
    const CPointList* values = channel->GetPointList();
    const int valueCount = values ? values->GetSize() : 0;
    MColorArray colors(static_cast<std::size_t>(valueCount));
    std::vector<int> position(static_cast<std::size_t>(valueCount), -1);
    int valid = 0;
    for (int i = 0; i < valueCount; ++i) {
      const auto* p = static_cast<const CVCPoint*>((*values)[i]);
      if (p->flags & kUnusableValue) continue;
      const CRGBColor& c = p->color;
      colors[static_cast<std::size_t>(valid)].set(MColor::kRGB, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
      position[static_cast<std::size_t>(i)] = valid++;
    }
    colors.resize(static_cast<std::size_t>(valid));
    fn.setColors(colors, &set, representation);
    const CFaceList* channelFaces = channel->GetFaceList();
    std::size_t corners = 0;
    for (unsigned f = 0; f < faces.GetSize(); ++f)
      if (polygon[f] >= 0) corners += static_cast<std::size_t>(faces.GetFaceSize(f));
    MIntArray ids(corners, -1);
    std::size_t at = 0;
    for (unsigned f = 0; f < faces.GetSize(); ++f) {
      if (polygon[f] < 0) continue;
      const int n = faces.GetFaceSize(f);
      const int* c = ChannelCorners(channelFaces, f, n, valueCount);
      for (int k = 0; k < n; ++k, ++at)
        if (c != nullptr) ids[at] = position[static_cast<std::size_t>(c[k])];
    }
    fn.assignColors(ids, &set);
  }
  if (fn.hasObj(MFn::kMesh)) {
    const char* command = MGlobal::mayaVersion().asFloat() > 5.9f ? "polyOptions -cm \"diffuse\" -mb \"multiply\" -cs on "
                                                                   : "polyOptions -cm \"diffuse\" -cs on ";
    MGlobal::executeCommand(MString(command) + fn.fullPathName(), false, false);
  }
  return MStatus();
}

MStatus CMayaSceneWriter::WriteNormals(C3DGeomObject* object, MObject mesh) {
  if (!(options_ & kWriteNormals)) return MStatus();
  CDependentChannels* channels = object->GetChannels();
  if (channels == nullptr) return MStatus(MStatus::kFailure, "no channel set");
  CSpecNormalChannel* normals = channels->GetSpecNormalChannel();
  CSpecNormalChannel* temporary = nullptr;
  if (normals == nullptr) {
    temporary = normals = new CSpecNormalChannel(kNoChannelID);
    channels->AddChannel(normals, kNoChannelID);
    CGeomInfo info(object);
    normals->GenerateNormals(&info, 5, object->GetSmoothAngle(), NORMAL_SMOOTH_AREA);
  }
  // The object is left as it came, whatever happens below.
  struct Remove {
    CDependentChannels* set;
    CChannel* channel;
    ~Remove() {
      if (channel) set->RemoveChannel(channel, true);
    }
  } remove{channels, temporary};
  MStatus st;
  MFnMesh fn(mesh, &st);
  if (!st) return st;
  const C3DFaceList& faces = *object->GetFaceList();
  const std::vector<int> polygon = MayaPolygonIndices(faces, object->GetPointNbr());
  const CFaceList* normalFaces = normals->GetFaceList();
  const CPointList* vectors = normals->GetPointList();
  const int vectorCount = vectors ? vectors->GetSize() : 0;
  std::size_t total = 0;
  for (unsigned f = 0; f < faces.GetSize(); ++f)
    if (polygon[f] >= 0 && ChannelCorners(normalFaces, f, faces.GetFaceSize(f), vectorCount))
      total += static_cast<std::size_t>(faces.GetFaceSize(f));
  MVectorArray values(total);
  MIntArray faceIds(total), vertexIds(total);
  std::size_t at = 0;
  for (unsigned f = 0; f < faces.GetSize(); ++f) {
    if (polygon[f] < 0) continue;
    int n = 0;
    const int* corners = faces.GetIndexes(f, n);
    const int* c = ChannelCorners(normalFaces, f, n, vectorCount);
    if (c == nullptr) continue;
    for (int k = 0; k < n; ++k, ++at) {
      const auto* v = static_cast<const C3DTVector<float>*>((*vectors)[c[k]]);
      faceIds[at] = polygon[f];
      vertexIds[at] = corners[k];
      if (!(v->flags & kUnusableValue)) values[at] = MVector{v->x, v->y, v->z};
    }
  }
  return fn.setFaceVertexNormals(values, faceIds, vertexIds,
                                 (options_ & kWriteWorldSpace) ? MSpace::kWorld : MSpace::kObject);
}

MStatus CMayaSceneWriter::SetIntAttribute(MObject node, const char* attribute, int value) {
  MStatus st;
  MFnDependencyNode fn(node, &st);
  if (!st) return st;
  MPlug plug = fn.findPlug(attribute, false, &st);
  if (!st) return st;
  return plug.setValue(value);
}

}  // namespace mayabridge
