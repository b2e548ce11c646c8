// The modifier's mesh conversion, both ways.
#include "appplugins/max/max_modifier_mesh.h"

#include <memory>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_elements.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/max/max_helper.h"
#include "appplugins/max/max_mesh_channels.h"
#include "tessarincore/frontend/tessarin_object_creator.h"

namespace maxplugin {
namespace {

// A channel that stores no map number is written as map channel 1. The used list is the one the
// mesh faces are built from, so map faces and mesh faces keep the same order.
void WriteChannels(Mesh& mesh, const std::vector<CChannel*>& channels, const std::vector<unsigned int>& used) {
  for (CChannel* channel : channels) {
    int mapChannel = 1;
    channel->GetCustomData().GetInt(kMapChannelKey, mapChannel, 1);
    WriteMapChannel(mesh, mapChannel, channel, used);
  }
}

}  // namespace

C3DSceneNode* ConvertMeshToNode(const CXTString<wchar_t>& name, TriObject* triObject, unsigned long long modeWord) {
  if (triObject == nullptr) return nullptr;
  Mesh& mesh = triObject->GetMesh();
  // These tests come before anything is allocated, so a refused mesh leaves nothing to release.
  // The corner copy below casts vertex numbers without testing them, so IsSoundMesh has to pass
  // first.
  if (mesh.getNumVerts() == 0 || mesh.getNumFaces() == 0 || !IsSoundMesh(mesh)) return nullptr;
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
  C3DObject* object = creator.GetNewPolygonalObject();
  if (object == nullptr) return nullptr;
  CopyMeshPoints(mesh, *object->GetPointList());
  C3DFaceList& faces = *object->GetFaceList();
  faces.SetSize(mesh.getNumFaces(), CFaceList::SETSIZE_NORMAL, 3);
  faces.AddDataChunk(kModifierFaceDataKey, new CMaxFaceMethods);
  for (int i = 0; i < mesh.getNumFaces(); ++i) {
    const Face& f = mesh.faces[std::size_t(i)];
    const auto index = static_cast<unsigned int>(i);
    int* corners = faces.SetFaceSize(index, 3);
    if (corners == nullptr) continue;
    for (int k = 0; k < 3; ++k) corners[k] = static_cast<int>(f.v[k]);
    if (auto* data = static_cast<uint32_t*>(faces.GetDataChunks().GetData(kModifierFaceDataKey, index)))
      data[0] = f.smGroup;
    faces.SetFaceMaterial(index, f.getMatID());
  }
  faces.FreeExtra();
  // A mode word of 0x10400 carries normals and UV (0x10000 + 0x400) and leaves vertex colours
  // behind.
  if (modeWord & kModeKeepNormals) AddExplicitNormals(mesh, object);
  AddMapChannels(mesh, object, (modeWord & kModeKeepUV) != 0, (modeWord & kModeKeepVC) != 0);
  object->Clean();
  auto* node = new C3DSceneNode(nullptr);
  node->SetObject(object, true);
  node->SetName(name);
  return node;
}

// Works on a copy because Clean changes the object, while the caller's object is the cached
// reduction that later evaluations write again at another ratio. The failing returns come before
// the first write to the mesh.
bool WriteResultToMesh(Mesh* mesh, const C3DGeomObject* object, unsigned long long modeWord) {
  if (mesh == nullptr || object == nullptr || object->IsFlagSet(OBJECT_EMPTY)) return false;
  C3DBaseObject* copied = object->Copy(0, nullptr);
  auto* copy = dynamic_cast<C3DGeomObject*>(copied);
  if (copy == nullptr || copy->GetPointList() == nullptr || copy->GetFaceList() == nullptr) {
    if (copied != nullptr) DeleteMe(copied);
    return false;
  }
  std::unique_ptr<C3DGeomObject, void (*)(C3DGeomObject*)> release(copy, [](C3DGeomObject* o) { DeleteMe(o); });
  copy->Clean();
  const C3DPointList& points = *copy->GetPointList();
  const C3DFaceList& faces = *copy->GetFaceList();
  // used lists the source faces to write: with {0, 2, 5} the mesh gets three faces, and its face 1
  // takes corners, material and smoothing group from source face 2. Three corners are read from
  // each listed face without looking at n.
  const std::vector<unsigned int> used = TriangleFaces(faces, points.GetSize());

  mesh->setNumVerts(points.GetSize());
  for (int i = 0; i < points.GetSize(); ++i) mesh->verts[std::size_t(i)] = Point3(points[i]->x, points[i]->y, points[i]->z);
  mesh->setNumFaces(static_cast<int>(used.size()));
  for (std::size_t k = 0; k < used.size(); ++k) {
    int n = 0;
    const int* c = faces.GetIndexes(used[k], n);
    Face& face = mesh->faces[k];
    face.setVerts(c[0], c[1], c[2]);
    face.setEdgeVisFlags(1, 1, 1);
    face.setMatID(static_cast<unsigned short>(faces.GetFaceMaterial(used[k])));
    const auto* data = static_cast<const uint32_t*>(faces.GetDataChunks().GetData(kModifierFaceDataKey, used[k]));
    face.setSmGroup(data != nullptr ? data[0] : 0);
  }
  const std::vector<CChannel*> normals = ChannelsOfType(copy->GetChannels(), CHANNEL_EXPLICIT_NORMAL);
  // Normals specified on the incoming mesh belong to its old faces, so they are cleared when none
  // are carried over. With several normal channels the first one is written.
  if ((modeWord & kModeKeepNormals) && !normals.empty())
    WriteNormals(*mesh, normals.front(), used);
  else
    mesh->ClearSpecifiedNormals();
  // The old maps are dropped first, so a channel type whose keep bit is off does not survive in
  // the rewritten mesh.
  mesh->setNumMaps(0);
  if (modeWord & kModeKeepUV) WriteChannels(*mesh, ChannelsOfType(copy->GetChannels(), CHANNEL_UVW), used);
  if (modeWord & kModeKeepVC) WriteChannels(*mesh, ChannelsOfType(copy->GetChannels(), CHANNEL_VC), used);
  mesh->InvalidateTopologyCache();
  mesh->InvalidateGeomCache();
  return true;
}

}  // namespace maxplugin
