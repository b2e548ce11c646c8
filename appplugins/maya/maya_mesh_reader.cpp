// Reading one Maya mesh shape into a polygon object: points and faces, one
// texture-coordinate channel per UV set, one vertex-colour channel per
// colour set, one explicit normal channel, and the mesh's shading groups as
// materials with diffuse file textures and per-face material ids.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <cmath>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/maya/maya_converter.h"
#include "platform/mayaapi/maya_shading.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"

namespace {

// Key under which both the UV and the colour channels keep the name of the Maya set they were read
// from, in the channel's custom data.
constexpr unsigned int kSetNameKey = FCC("MYCN");
// A value not to be used.
constexpr unsigned int kUnsetValue = 4;
// Scale handed to CRGBColor along with Maya's float components, in which 1.0 is full intensity.
constexpr float kByteScale = 255.0f;
// A normal whose three components are all smaller than this in magnitude counts as having no
// direction.
constexpr double kNullComponent = 1e-15;

using mayabridge::MayaToWide;

MSpace::Space Space(bool world) { return world ? MSpace::kWorld : MSpace::kObject; }

// The faces a channel may fill: the polygons that the object has faces for.
unsigned int ChannelFaceCount(const MFnMesh& mesh, const C3DObject* object) {
  // The polygon count is raised to 0 before the cast, because a negative int would turn into a
  // huge unsigned value. With 10 polygons and 8 object faces the result is 8, so a channel loop
  // stays inside the face list that was sized from the object.
  return std::min(static_cast<unsigned int>(std::max(mesh.numPolygons(), 0)), object->GetFaceNbr());
}

// Marks a face that has no values in a channel: it keeps its place in the face list, so later
// faces still line up with the object's, but has no corners and carries FACE_UNDEFINED.
void EmptyFace(CFaceList& faces, unsigned int face) {
  faces.SetFaceSize(face, 0);
  faces.SetFaceFlag(face, FACE_UNDEFINED, true);
}

CRGBColor ByteColor(const MColor& c) { return CRGBColor(c.r, c.g, c.b, c.a, kByteScale); }

// Whether a shader node is of one of the types a shader function set
// serves.
bool IsShader(const MObject& node, std::initializer_list<const char*> types) {
  // Compares the exact type name. Maya function sets also accept node types derived from their
  // own, so attaching one does not tell a lambert from a phong.
  const std::string type = MDependencyGraph::current().typeName(node);
  for (const char* t : types)
    if (type == t) return true;
  return false;
}

}  // namespace

// Runs the reading steps in a fixed order. Points and faces come first, since the channel readers
// size their face lists from the object's. The steps' own statuses are dropped: a part that cannot
// be read is left out of the object, and the result is still kSuccess.
MStatus CMayaConverter::ReadMesh(const MObject& shape, C3DObject* object) {
  const bool throughPath = IsOptionSet(kOptionWorldSpace);
  // Maya can give world-space points and normals only to a function set attached to a DAG path, as
  // a bare shape object carries no transform. m_currentPath therefore has to point at this mesh
  // before ReadMesh is called with kOptionWorldSpace.
  auto attach = [&](MStatus& status) {
    return throughPath ? MFnMesh(m_currentPath, &status) : MFnMesh(shape, &status);
  };
  MStatus status;
  {
    MFnMesh mesh = attach(status);
    if (status) ReadPointsAndFaces(mesh, object);
  }
  if (IsOptionSet(kOptionUVSets)) ReadUVSets(shape, object);
  if (IsOptionSet(kOptionColorSets)) ReadColorSets(shape, object);
  if (IsOptionSet(kOptionNormals)) {
    MFnMesh mesh = attach(status);
    if (status) ReadNormals(mesh, object);
  }
  // Has to follow ReadUVSets, which fills m_nameToChannel; the texture lookup searches that map
  // for the channel a file texture uses. It also writes material ids into faces that
  // ReadPointsAndFaces created.
  if (IsOptionSet(kOptionShadingGroups)) ReadShadingGroups(shape, object);
  return MStatus::kSuccess;
}

// Fills the point list, then sizes the face list in one call from the corner counts gathered
// beforehand, then writes the corners. Object face i always comes from Maya polygon i, which the
// channel and material steps depend on.
MStatus CMayaConverter::ReadPointsAndFaces(MFnMesh& mesh, C3DObject* object) {
  const int polygons = mesh.numPolygons();
  if (polygons <= 0) return MStatus::kFailure;
  MFloatPointArray positions;
  if (!mesh.getPoints(positions, Space(IsOptionSet(kOptionWorldSpace)))) {
    MGlobal::displayError("MFnMesh::getPoints");
    return MStatus::kFailure;
  }
  if (positions.size() == 0) return MStatus::kFailure;
  C3DPointList& points = *object->GetPointList();
  points.SetSize(static_cast<int>(positions.size()));
  for (unsigned int i = 0; i < positions.size(); ++i) {
    const MFloatPoint& p = positions[i];
    points[static_cast<int>(i)]->Set(p.x, p.y, p.z);
  }
  // The counts are collected before the face list is touched, so a polygon with an unusable count
  // ends the read while the faces are still as they were; the points have been replaced by then.
  std::vector<unsigned int> counts(static_cast<std::size_t>(polygons));
  for (int i = 0; i < polygons; ++i) {
    MStatus status;
    const int n = mesh.polygonVertexCount(i, &status);
    // A face holds at most 65,535 corners.
    if (!status || n < 0 || n > 65535) return MStatus::kFailure;
    counts[static_cast<std::size_t>(i)] = static_cast<unsigned int>(n);
  }
  C3DFaceList& faces = *object->GetFaceList();
  faces.SetSize(polygons, counts.data(), 0, -1);
  MIntArray vertices;
  for (int i = 0; i < polygons; ++i) {
    if (!mesh.getPolygonVertices(i, vertices)) {
      // The faces from here on are left without corners.
      for (int j = i; j < polygons; ++j) faces.SetFaceSize(static_cast<unsigned int>(j), 0);
      MGlobal::displayError("MFnMesh::getPolygonVertices");
      faces.FreeExtra();
      return MStatus::kFailure;
    }
    // The size is set again from the vertices actually returned, so the copy below cannot run past
    // the corners even if that number differs from the earlier count.
    int* corners = faces.SetFaceSize(static_cast<unsigned int>(i), static_cast<int>(vertices.size()));
    if (corners == nullptr) continue;
    for (unsigned int k = 0; k < vertices.size(); ++k) {
      const int v = vertices[k];
      // A vertex id outside the point list becomes 0, so no corner refers to a missing point: with
      // 8 points, id 9 is stored as 0 while 7 is kept.
      corners[k] = v >= 0 && static_cast<unsigned int>(v) < positions.size() ? v : 0;
    }
  }
  faces.FreeExtra();
  return MStatus::kSuccess;
}

// Makes one channel per UV set. A set that is empty, cannot be read or has u and v arrays of
// different lengths is passed over before a channel is allocated. The mesh is attached through the
// shape, since UVs do not depend on the space.
MStatus CMayaConverter::ReadUVSets(const MObject& shape, C3DObject* object) {
  MStatus status;
  MFnMesh mesh(shape, &status);
  MStringArray names;
  if (!status || !mesh.getUVSetNames(names)) {
    MGlobal::displayError("MFnMesh::getUVSetNames");
    return MStatus::kFailure;
  }
  const unsigned int faceCount = ChannelFaceCount(mesh, object);
  for (unsigned int s = 0; s < names.size(); ++s) {
    const MString& set = names[s];
    const int uvCount = mesh.numUVs(set);
    MFloatArray u, v;
    if (uvCount <= 0 || !mesh.getUVs(u, v, &set) || u.size() != v.size()) continue;
    auto* channel = new CUVWChannel(kNoChannelID);
    const CXTString<wchar_t> name = MayaToWide(set);
    channel->GetCustomData().SetString(kSetNameKey, name);
    // Remembered for ReadShadingGroups, which goes from set name to channel when it binds a file
    // texture.
    m_nameToChannel.Insert(name, channel);
    CPointList& values = *channel->GetPointList();
    values.SetSize(static_cast<int>(u.size()));
    for (unsigned int j = 0; j < u.size(); ++j) {
      auto* value = static_cast<CUVWPoint*>(values[static_cast<int>(j)]);
      // V changes sign: the Maya pair (0.25, 0.75) is stored as (0.25, -0.75, 0).
      value->u = u[j], value->v = -v[j], value->w = 0.0f;
    }
    CFaceList& faces = *channel->GetFaceList();
    // Sized from the object's face list, so that channel face j belongs to object face j.
    faces.SetSize(*object->GetFaceList(), -1);
    for (unsigned int j = 0; j < faceCount; ++j) {
      const int n = mesh.polygonVertexCount(static_cast<int>(j));
      int* corners = faces.SetFaceSize(j, n);
      if (corners == nullptr || n == 0) {
        EmptyFace(faces, j);
        continue;
      }
      for (int k = 0; k < n; ++k) {
        int id = -1;
        // Maya reports failure for a corner that has no UV. One such corner empties the whole
        // face, because a face with some corners assigned and others not would index arbitrary
        // values.
        if (!mesh.getPolygonUVid(static_cast<int>(j), k, id, &set) || id < 0 ||
            static_cast<unsigned int>(id) >= u.size()) {
          EmptyFace(faces, j);
          break;
        }
        corners[k] = id;
      }
    }
    channel->FreeExtra();
    object->AddChannel(channel, kNoChannelID);
  }
  return MStatus::kSuccess;
}

// Makes one vertex-colour channel per colour set and packs the values: colours Maya marks as unset
// are dropped and the rest renumbered. For the colours red, unset, blue the table becomes 0, -1,
// 1, two values are made, and index 2 is the shared value for corners without a colour.
MStatus CMayaConverter::ReadColorSets(const MObject& shape, C3DObject* object) {
  MStatus status;
  MFnMesh mesh(shape, &status);
  MStringArray names;
  if (!status || !mesh.getColorSetNames(names)) {
    MGlobal::displayError("MFnMesh::getColorSetNames");
    return MStatus::kFailure;
  }
  const unsigned int faceCount = ChannelFaceCount(mesh, object);
  for (unsigned int s = 0; s < names.size(); ++s) {
    const MString& set = names[s];
    MColorArray colors;
    if (mesh.numColors(set) <= 0 || !mesh.getFaceVertexColors(colors, &set, nullptr)) continue;
    const MFnMesh::MColorRepresentation representation = mesh.getColorRepresentation(set);
    auto* channel = new CVCChannel(kNoChannelID);
    // Maps Maya's colour index to the index in the packed value list; -1 stands for an unset
    // colour.
    std::vector<int> table(colors.size(), -1);
    CPointList& values = *channel->GetPointList();
    // One slot more than there are colours, so the shared unset value fits even when no colour was
    // dropped.
    values.SetSize(static_cast<int>(colors.size()) + 1);
    int made = 0;
    for (unsigned int j = 0; j < colors.size(); ++j) {
      const MColor& c = colors[j];
      // Maya returns -1 components for face corners without a colour. One such component is enough
      // to treat the colour as unset.
      if (c.r == -1 || c.g == -1 || c.b == -1 || c.a == -1) continue;
      table[j] = made;
      auto* value = static_cast<CVCPoint*>(values[made++]);
      // The components that a set's representation does not hold are filled in: RGB sets become
      // opaque, alpha sets become white with the given alpha.
      switch (representation) {
        case MFnMesh::kRGB: value->color = ByteColor(MColor(c.r, c.g, c.b, 1)); break;
        case MFnMesh::kAlpha: value->color = ByteColor(MColor(1, 1, 1, c.a)); break;
        default: value->color = ByteColor(c); break;
      }
    }
    // Corners without a colour share one more value, kept only when a face
    // that keeps colours uses it.
    const int unset = made;
    channel->GetCustomData().SetString(kSetNameKey, MayaToWide(set));
    CFaceList& faces = *channel->GetFaceList();
    faces.SetSize(*object->GetFaceList(), -1);
    bool unsetUsed = false;
    for (unsigned int j = 0; j < faceCount; ++j) {
      const int n = mesh.polygonVertexCount(static_cast<int>(j));
      int* corners = faces.SetFaceSize(j, n);
      bool anyColour = false, faceUsesUnset = false;
      for (int k = 0; corners != nullptr && k < n; ++k) {
        int position = -1;
        int entry = -1;
        if (mesh.getFaceVertexColorIndex(static_cast<int>(j), k, position, &set) && position >= 0 &&
            static_cast<unsigned int>(position) < table.size())
          entry = table[static_cast<std::size_t>(position)];
        if (entry >= 0) anyColour = true;
        else faceUsesUnset = true;
        corners[k] = entry >= 0 ? entry : unset;
      }
      // A face without a single coloured corner is emptied instead of being shown white. A partly
      // coloured face is kept, and its bare corners are what makes the shared value necessary.
      if (corners == nullptr || n == 0 || !anyColour) EmptyFace(faces, j);
      else if (faceUsesUnset) unsetUsed = true;
    }
    if (unsetUsed) {
      // Opaque white, flagged so that it can be told apart from a white that was really assigned.
      auto* value = static_cast<CVCPoint*>(values[unset]);
      value->color = CRGBColor(uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(255));
      value->flags = kUnsetValue;
    }
    // Cuts the list to the values in use. For three colours, one of them unset, it was sized 4 and
    // ends at 3 when the shared value is needed, otherwise at 2.
    values.SetSize(unsetUsed ? made + 1 : made, true);
    channel->FreeExtra();
    const unsigned int id = object->AddChannel(channel, kNoChannelID);
    object->SetGlobalVCChannel(id, 1.0f);
  }
  return MStatus::kSuccess;
}

// Builds the explicit normal channel from Maya's shared normals and the per-face ids into them.
// ReadMesh passes a mesh attached in the way the requested space needs.
MStatus CMayaConverter::ReadNormals(MFnMesh& mesh, C3DObject* object) {
  MFloatVectorArray normals;
  if (!mesh.getNormals(normals, Space(IsOptionSet(kOptionWorldSpace))) || normals.size() == 0)
    return MStatus::kFailure;
  auto* channel = new CSpecNormalChannel(kNoChannelID);
  CPointList& vectors = *channel->GetPointList();
  vectors.SetSize(static_cast<int>(normals.size()));
  for (unsigned int i = 0; i < normals.size(); ++i) {
    const MFloatVector& n = normals[i];
    auto* vector = static_cast<C3DTVector<float>*>(vectors[static_cast<int>(i)]);
    vector->Set(n.x, n.y, n.z);
    // A zero-length normal stays in the list, since the ids refer to positions in it, but is
    // flagged as not to be used.
    if (std::fabs(n.x) < kNullComponent && std::fabs(n.y) < kNullComponent && std::fabs(n.z) < kNullComponent)
      vector->flags |= kUnsetValue;
  }
  CFaceList& faces = *channel->GetFaceList();
  const C3DFaceList& objectFaces = *object->GetFaceList();
  // Faces start out undefined, and the flag is cleared below once a face has its full set of ids.
  // Faces that are skipped, or lie beyond faceCount, thus stay undefined without further work.
  faces.SetSizeAndFlags(objectFaces, FACE_UNDEFINED);
  const unsigned int faceCount = ChannelFaceCount(mesh, object);
  MIntArray ids;
  for (unsigned int i = 0; i < faceCount; ++i) {
    // The number of ids must equal the object face's corner count, as the two are matched corner
    // by corner: a quad for which three ids come back gets no normals.
    if (!mesh.getFaceNormalIds(static_cast<int>(i), ids) ||
        static_cast<int>(ids.size()) != objectFaces.GetFaceSize(i) ||
        std::any_of(ids.begin(), ids.end(),
                    [&](int id) { return id < 0 || static_cast<unsigned int>(id) >= normals.size(); })) {
      faces.SetFaceSize(i, 0);
      continue;
    }
    int* corners = faces.SetFaceSize(i, static_cast<int>(ids.size()));
    if (corners == nullptr) continue;
    std::copy(ids.begin(), ids.end(), corners);
    faces.SetFaceFlag(i, FACE_UNDEFINED, false);
  }
  // The channel has not been handed to the object yet, so it is released here.
  if (!channel->Normalize()) {
    DeleteMe(channel);
    return MStatus::kFailure;
  }
  object->AddChannel(channel, kNoChannelID);
  return MStatus::kSuccess;
}

// Turns the shading groups of this mesh instance into scene materials. For each set it finds the
// surface shader, copies its colours and factors, looks upstream of the colour for a file texture,
// and writes the material's id into the faces that belong to the set.
MStatus CMayaConverter::ReadShadingGroups(const MObject& shape, C3DObject* object) {
  MStatus status;
  // A copy, because extendToShape below changes the path and m_currentPath must keep its value.
  // Without a current path, any path to the shape serves.
  MDagPath path = m_currentPath;
  if (!path.isValid()) {
    status = MDagPath::getAPathTo(shape, path);
    if (!status) return status;
  }
  MFnMesh mesh(shape, &status);
  if (!status) return status;
  path.extendToShape();
  // Maya keeps shading assignments per instance, so the instance number selects those of the path
  // being read.
  const unsigned int instance = path.isInstanced() ? path.instanceNumber() : 0;
  MObjectArray sets;
  std::vector<MComponent> components;
  // sets and components run in parallel: components[k] holds the members of sets[k]. Sets that are
  // not renderable are returned as well; those without a surfaceShader attribute drop out when
  // GetSetShader returns null.
  if (!mesh.getConnectedSetsAndMembers(instance, sets, components, false)) {
    MGlobal::displayError("MFnMesh::getConnectedSetsAndMembers");
    return MStatus::kFailure;
  }
  CHashTable<CXTString<wchar_t>> seen(23);
  C3DFaceList& faces = *object->GetFaceList();
  for (unsigned int k = 0; k < sets.size(); ++k) {
    MFnSet set(sets[k], &status);
    if (!status) {
      MGlobal::displayError("MFnSet::MFnSet");
      continue;
    }
    // A null component makes the iterator cover the whole mesh, which is how a set assigned to the
    // entire object is handled without a separate case.
    MItMeshPolygon polygons(path, components[k], &status);
    if (!status || polygons.count() == 0) {
      MGlobal::displayError("MItMeshPolygon::MItMeshPolygon");
      continue;
    }
    const CXTString<wchar_t> setName = MayaToWide(set.name());
    if (seen.IsFound(setName)) continue;
    seen.Insert(setName);
    MObject shaderNode = GetSetShader(shape, sets[k]);
    if (shaderNode.isNull()) continue;
    MFnLambertShader shader(shaderNode, &status);
    // The lambert function set also attaches to other shaders derived from lambert, so the
    // accepted types are checked by name.
    if (!status || !IsShader(shaderNode, {"lambert", "phong", "blinn"})) continue;

    MColor color = shader.color();
    if (color.r == 0 && color.g == 0 && color.b == 0) color = MColor(192, 192, 192, 1);
    const MColor ambient = shader.ambientColor();
    const MColor transparency = shader.transparency();
    MColor specular(0, 0, 0, 1);
    float power = 0;
    {
      MFnReflectShader reflect(shaderNode, &status);
      if (status && IsShader(shaderNode, {"phong", "blinn"})) specular = reflect.specularColor();
    }
    {
      MFnPhongShader phong(shaderNode, &status);
      if (status && IsShader(shaderNode, {"phong"})) power = phong.cosPower();
    }
    {
      MFnBlinnShader blinn(shaderNode, &status);
      // Blinn has no cosine power, so one is derived from its eccentricity: 0 gives 100, 0.3 gives
      // 70.6 and 1 gives 2. The division by 100 below turns 70.6 into a factor of 0.706.
      if (status) power = 100.0f - 98.0f * blinn.eccentricity();
    }
    C3DMaterial* material = m_scene != nullptr ? m_scene->CreateNewMaterial() : nullptr;
    if (material == nullptr) continue;
    material->SetName(setName);
    material->SetAmbientColor(0, ByteColor(ambient));
    material->SetDiffuseColor(0, ByteColor(color));
    material->SetSpecularColor(0, ByteColor(specular));
    material->SetSpecularFactor(0, power / 100.0f);
    // Maya's transparency is a colour, the material's a single number, hence the average: (0.2,
    // 0.4, 0.6) becomes 0.4.
    material->SetTransparencyFactor(0, (transparency.r + transparency.g + transparency.b) / 3.0f);

    MPlug colorPlug = MFnDependencyNode(shaderNode).findPlug("color", false, &status);
    if (!status) {
      MGlobal::displayError("MFnDependencyNode::findPlug(color)");
    } else if (colorPlug.isConnected()) {
      // The walk is breadth first and its first hit is taken, so the file texture nearest to the
      // colour wins, including one that sits behind intermediate nodes.
      MItDependencyGraph upstream(colorPlug, MFn::kFileTexture, MItDependencyGraph::kUpstream,
                                  MItDependencyGraph::kBreadthFirst, MItDependencyGraph::kNodeLevel, &status);
      if (!status) {
        MGlobal::displayError("MItDependencyGraph::MItDependencyGraph");
        continue;
      }
      upstream.disablePruningOnFilter();
      if (!upstream.isDone()) {
        const MObject texture = upstream.currentItem();
        MString file;
        MFnDependencyNode(texture).findPlug("fileTextureName", false).getValue(file);
        unsigned int channelId = kNoChannelID;
        // Stops at the first UV set that Maya links to this texture. If none is linked, the map is
        // added with kNoChannelID.
        for (unsigned int pos = m_nameToChannel.GetFirst(); pos != kHashEndPosition && channelId == kNoChannelID;) {
          CXTString<wchar_t> uvSet;
          CUVWChannel* channel = nullptr;
          m_nameToChannel.GetNext(pos, uvSet, channel);
          MObjectArray textures;
          if (!mesh.getAssociatedUVSetTextures(mayabridge::WideToMaya(uvSet), textures)) continue;
          if (std::find(textures.begin(), textures.end(), texture) != textures.end())
            channelId = channel->GetChannelID();
        }
        material->AddMaterialMap(MayaToWide(file), channelId, CMaterialMap::MAP_DIFFUSE,
                                 CMaterialMap::PROJECTION_UVW_CHANNEL);
      }
    }
    // The polygon index doubles as the object's face index. Where two sets share a face, the one
    // handled later decides its material.
    for (polygons.reset(); !polygons.isDone(); polygons.next())
      if (polygons.index() < faces.GetSize()) faces.SetFaceMaterial(polygons.index(), material->GetMaterialID());
  }
  return MStatus::kSuccess;
}

// Follows the connection into the set's surfaceShader. A set without that attribute is no shading
// group and gives a null object silently, while a shading group without a source is reported with
// the mesh's name.
MObject CMayaConverter::GetSetShader(const MObject& shape, const MObject& set) {
  MStatus status;
  MPlug plug = MFnDependencyNode(set).findPlug("surfaceShader", false, &status);
  if (!status) return MObject::kNullObj;
  MPlugArray sources;
  // The flags ask for plugs feeding this one, not for those it feeds.
  plug.connectedTo(sources, true, false, &status);
  if (!status) {
    MGlobal::displayError("MPlug::connectedTo");
    return MObject::kNullObj;
  }
  if (sources.size() == 1) return sources[0].node();
  MDagPath path;
  MDagPath::getAPathTo(shape, path);
  MGlobal::displayError(MString("Error getting shader for: ") + path.partialPathName());
  return MObject::kNullObj;
}
