// The scene model back to 3ds Max: reduced objects written into the nodes
// they came from, or as new nodes with their materials, map channels,
// normals, splines and group heads.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/max/max_helper.h"
#include "appplugins/max/max_mesh_channels.h"

namespace maxplugin {
namespace {

// RemoveAppliedModifiers deletes a modifier as soon as it shares one bit with this mask. One that
// changes only TEXMAP_CHANNEL, for example, stays on the node.
constexpr ChannelMask kChangingModifier = TOPO_CHANNEL | GEOM_CHANNEL | SELECT_CHANNEL | SUBSEL_TYPE_CHANNEL;

// The object's faces cut into triangles with the chosen channels, the
// object's own lists when nothing had to be cut.
class Triangles {
 public:
  // Triangulation writes its result into info, not into the object. Both results may be null, and
  // the accessors below then fall back to the object's own lists.
  Triangles(C3DGeomObject* object, unsigned int channelTypes) : object_(object) {
    CGeomInfo info(object);
    if (object->GetFaceList() != nullptr)
      object->GetFaceList()->Triangulate(&info, channelTypes, _FACE_PROPERTIES(0), true);
    faces_ = info.GetDst3DFaceList(true);
    channels_ = info.GetDstChannels(true);
  }
  // Only the lists taken from info are deleted here; the object's own lists are never touched.
  // References got through Faces() or Channels() must therefore not outlive this instance.
  ~Triangles() {
    if (faces_ != nullptr) DeleteMe(faces_);
    if (channels_ != nullptr) DeleteMe(channels_);
  }
  // A copy would hold the same two pointers and delete them a second time.
  Triangles(const Triangles&) = delete;
  Triangles& operator=(const Triangles&) = delete;

  C3DFaceList* Faces() const { return faces_ != nullptr ? faces_ : object_->GetFaceList(); }
  CDependentChannels* Channels() const { return channels_ != nullptr ? channels_ : object_->GetChannels(); }
  std::vector<CChannel*> OfType(unsigned int type) const { return ChannelsOfType(Channels(), type); }

 private:
  C3DGeomObject* object_;
  C3DFaceList* faces_ = nullptr;
  CDependentChannels* channels_ = nullptr;
};

// Turns columns into rows: row i of the result is column i of the source without its fourth
// element. A source whose column 3 is (5, 6, 7, 1) gives row 3 = (5, 6, 7), which is where Matrix3
// keeps the translation.
Matrix3 ToMaxMatrix(const C4x4TMatrix<float>& m) {
  Matrix3 tm;
  for (int i = 0; i < 4; ++i) tm.SetRow(i, Point3(m.m[0][i], m.m[1][i], m.m[2][i]));
  return tm;
}

// Points are copied one to one, including those no face uses, so the point indexes in the face
// list are valid vertex indexes of the mesh without remapping.
void SetMaxVerts(Mesh& mesh, const C3DPointList& points) {
  mesh.setNumVerts(points.GetSize());
  for (int i = 0; i < points.GetSize(); ++i) {
    const auto* p = points[i];
    mesh.verts[std::size_t(i)] = Point3(p->x, p->y, p->z);
  }
}

C3DObject* PolygonObject(C3DSceneNode* node) {
  C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  if (object == nullptr || !(object->GetKindOf() & (OBJECT_KIND_POLYGON | OBJECT_KIND_PATCH))) return nullptr;
  return dynamic_cast<C3DObject*>(object);
}

// The counts are tested besides the flag, because a mesh needs both faces and points even when
// nobody has marked the object as empty.
bool IsEmpty(C3DGeomObject* object) {
  return object->IsFlagSet(OBJECT_EMPTY) || object->GetFaceNbr() == 0 || object->GetPointNbr() == 0;
}

}  // namespace

// A type gets into the mask only if its option is on and the object really has such a channel. The
// callers give the mask to Triangles and then use it to decide what to write.
unsigned int CMax3DHelper::SelectChannels(C3DGeomObject* object) const {
  unsigned int types = 0;
  auto has = [&](unsigned int type) {
    CDependentChannels* set = object->GetChannels();
    if (set == nullptr) return false;
    for (int i = 0; i < set->GetSize(); ++i) {
      CChannel* c = set->GetChannelByIndex(static_cast<unsigned int>(i), 0xFFFFFFFFu, true);
      if (c != nullptr && (c->GetType() & type)) return true;
    }
    return false;
  };
  if ((m_options & kVertexColors) && has(CHANNEL_VC)) types |= CHANNEL_VC;
  if ((m_options & kUVChannels) && has(CHANNEL_UVW)) types |= CHANNEL_UVW;
  if ((m_options & kNormals) && has(CHANNEL_EXPLICIT_NORMAL)) types |= CHANNEL_EXPLICIT_NORMAL;
  return types;
}

// A number already in m_channelMap wins. Otherwise the first colour channel gets 0 and the first
// UV channel gets 1, each noted by its own flag bit, and further channels of both sorts draw from
// the shared counter m_nextMapChannel.
int CMax3DHelper::AllocateMapChannel(unsigned int sceneChannel, bool vertexColors) {
  int channel = 0;
  if (m_channelMap.Find(sceneChannel, channel)) return channel;
  const unsigned int flag = vertexColors ? 2u : 1u;
  if (!(m_mapChannelFlags & flag)) {
    m_mapChannelFlags |= flag;
    return vertexColors ? 0 : 1;
  }
  return m_nextMapChannel++;
}

bool CMax3DHelper::IsMaxNodeInScene(C3DObject* object) { return MaxNodeOf(object) != nullptr; }

// The link to 3ds Max is a node handle in the object's custom data. A missing key and a handle of
// 0 both mean that the object came from no node; a stored handle still gives null if the node is
// no longer found.
INode* CMax3DHelper::MaxNodeOf(C3DObject* object) {
  if (object == nullptr || m_core == nullptr) return nullptr;
  unsigned long long handle = 0;
  if (!object->GetCustomData().GetULongInt(kNodeObjectKey, handle, 0) || handle == 0) return nullptr;
  return FindMaxNode(handle, m_core->GetRootNode());
}

// Walks the scene nodes once, updating or creating a Max node for each. SetMaxFaces and
// CreateMaxSpline look up materials through m_targetScene, so it has to be set before the loop.
void CMax3DHelper::ConvertSceneToMax(C3DScene* scene, bool update) {
  if (scene == nullptr || scene->GetRoot() == nullptr || scene->GetRoot()->GetFirstChildNode() == nullptr) return;
  m_targetScene = scene;
  m_sceneMaterialMap.InitHashTable(std::max(scene->GetMaterialNumber(), 1u));
  // Remembers the Max node made for each scene node, so that a child can find its parent. This
  // works only for parents visited before their children.
  std::unordered_map<C3DSceneNode*, INode*> made;
  C3DNodePos pos = scene->GetFirstNode(~0u, 8, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    // AllocateMapChannel keeps its state in members that outlast a node. If the flags carried
    // over, the first UV channel of the next mesh would no longer get map channel 1.
    ResetChannels();
    if (update && PolygonObject(node) != nullptr && IsMaxNodeInScene(PolygonObject(node))) {
      // When the update gives null, control falls through and the object is written as a new node.
      // An updated node skips the attaching below and keeps its place in the Max hierarchy.
      if (INode* updated = UpdateMaxNode(node)) {
        made[node] = updated;
        continue;
      }
    }
    INode* created = CreateMaxNode(node);
    if (created == nullptr) continue;
    made[node] = created;
    auto parent = made.find(node->GetParentNode());
    if (parent == made.end()) continue;
    // The second argument keeps the child's world transform, which CreateMaxNode has just set;
    // otherwise the child would move with its new parent.
    parent->second->AttachChild(created, 1);
    created->SetGroupMember(true);
    C3DBaseObject* parentObject = parent->first->GetBaseObject();
    // Members are closed only under a real group, matching the closed head made in CreateMaxNode.
    // Under a parent of another kind, such as a polygon object, they are open.
    created->SetGroupMemberOpen(parentObject == nullptr || parentObject->GetKindOf() != OBJECT_KIND_GROUP);
  }
}

INode* CMax3DHelper::CreateMaxNode(C3DSceneNode* node) {
  C3DBaseObject* object = node != nullptr ? node->GetBaseObject() : nullptr;
  if (object == nullptr || object->IsFlagSet(OBJECT_EMPTY) || m_core == nullptr) return nullptr;
  INode* made = nullptr;
  const unsigned int kind = object->GetKindOf();
  // Polygon and patch are tested as bits, so a kind with further bits set still counts, while
  // curve and group must match exactly. An unknown kind leaves made null and the node is skipped.
  if (kind & (OBJECT_KIND_POLYGON | OBJECT_KIND_PATCH)) {
    if (auto* polygons = dynamic_cast<C3DGeomObject*>(object)) made = CreateMaxMesh(node, polygons);
  } else if (kind == OBJECT_KIND_CURVE) {
    if (auto* curve = dynamic_cast<C3DCurve*>(object)) made = CreateMaxSpline(node, curve);
  } else if (kind == OBJECT_KIND_GROUP) {
    auto* dummy = static_cast<Object*>(CreateInstance(HELPER_CLASS_ID, dummyClassID));
    if (dummy != nullptr) made = m_core->CreateObjectNode(dummy);
    if (made != nullptr) {
      C3DTPoint<float> lo, hi;
      if (auto* box = dynamic_cast<DummyObject*>(dummy); box != nullptr && node->GetBoundingBox(0, lo, hi, 2, 0, 0))
        box->SetBox(Box3{Point3(lo.x, lo.y, -lo.z), Point3(hi.x, hi.y, -hi.z)});
      made->SetGroupHead(true);
      made->SetGroupHeadOpen(false);
    }
  }
  if (made == nullptr) return nullptr;
  C4x4TMatrix<float> world;
  // The world matrix is set while the new node has no scene parent yet; ConvertSceneToMax attaches
  // it afterwards.
  node->GetNodeTM(0, world, true);
  made->SetNodeTM(Now(), ToMaxMatrix(world));
  made->SetName(std::wstring(static_cast<const wchar_t*>(node->GetName())).c_str());
  return made;
}

// Face k of the mesh is face used[k] of the list. With slots given, material ids are numbered anew
// and materials created; with null, as in UpdateMaxNode, smoothing group and material ID come from
// the data stored with each face. Three corners are read per face, so used may name triangles
// only.
void CMax3DHelper::SetMaxFaces(Mesh& mesh, C3DGeomObject* object, const C3DFaceList& faces,
                               const std::vector<unsigned int>& used, std::vector<Mtl*>* slots) {
  mesh.setNumFaces(static_cast<int>(used.size()));
  std::unordered_map<unsigned int, unsigned short> slotOf;
  for (std::size_t k = 0; k < used.size(); ++k) {
    const unsigned int f = used[k];
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    Face& face = mesh.faces[k];
    face.setVerts(c[0], c[1], c[2]);
    face.setEdgeVisFlags(1, 1, 1);
    face.setSmGroup(0);
    if (slots != nullptr) {
      const unsigned int id = faces.GetFaceMaterial(f);
      auto it = slotOf.find(id);
      if (it == slotOf.end()) {
        // A material id the scene does not know keeps a slot without
        // material.
        C3DMaterial* material = m_targetScene != nullptr ? m_targetScene->GetMaterialByID(id) : nullptr;
        // The slot number is the size before the push, so it equals the index of the material
        // added next. Faces with material ids 7, 3, 7 get the slots 0, 1, 0, and slots ends with
        // two entries.
        it = slotOf.emplace(id, static_cast<unsigned short>(slots->size())).first;
        slots->push_back(material != nullptr ? CreateMaxMaterial(object, material) : nullptr);
      }
      face.setMatID(it->second);
      continue;
    }
    // The first value is the smoothing group, the second the material ID. A face without stored
    // data gets 0 for both.
    const auto* data = static_cast<const uint32_t*>(faces.GetDataChunks().GetData(kMaxFaceDataKey, f));
    face.setSmGroup(data != nullptr ? data[0] : 0);
    face.setMatID(data != nullptr ? static_cast<unsigned short>(data[1]) : 0);
  }
}

void CMax3DHelper::SetMaxMapChannel(Mesh& mesh, int mapChannel, CChannel* channel, const std::vector<unsigned int>& used) {
  WriteMapChannel(mesh, mapChannel, channel, used);
}

void CMax3DHelper::SetMaxNormals(Mesh& mesh, CChannel* channel, const std::vector<unsigned int>& used) {
  WriteNormals(mesh, channel, used);
}

// With fromData the channel goes back to the map channel number stored in its custom data, or to 1
// if there is none. Without it, AllocateMapChannel hands out a number.
void CMax3DHelper::WriteMapChannels(Mesh& mesh, const std::vector<CChannel*>& channels, bool fromData,
                                    const std::vector<unsigned int>& used) {
  for (CChannel* channel : channels) {
    const bool colours = channel->GetType() & CHANNEL_VC;
    int mapChannel = 1;
    if (fromData) {
      int stored = 1;
      if (channel->GetCustomData().GetInt(kMapChannelKey, stored, 1)) mapChannel = stored;
    } else {
      mapChannel = AllocateMapChannel(channel->GetChannelID(), colours);
    }
    SetMaxMapChannel(mesh, mapChannel, channel, used);
  }
}

INode* CMax3DHelper::CreateMaxMesh(C3DSceneNode* node, C3DGeomObject* object) {
  // Cleaning comes before the empty test because it can remove the last faces; such an object gets
  // no node.
  if (m_options & kClean) object->Clean();
  if (IsEmpty(object)) return nullptr;
  const unsigned int types = SelectChannels(object);
  Triangles triangles(object, types);
  const C3DFaceList& faces = *triangles.Faces();
  const C3DPointList& points = *object->GetPointList();
  // Faces, normals and map channels are all written from this one list, so entry k means the same
  // face in each of them.
  const std::vector<unsigned int> used = TriangleFaces(faces, points.GetSize());

  TriObject* tri = CreateNewTriObject();
  Mesh& mesh = tri->GetMesh();
  SetMaxVerts(mesh, points);
  std::vector<Mtl*> slots;
  SetMaxFaces(mesh, object, faces, used, &slots);
  // Needs the vertices and faces in place, since it derives smoothing groups from the angles
  // between faces. SetMaxFaces has left them all at 0.
  mesh.AutoSmooth(object->GetSmoothAngle(), false, false);
  if (types & CHANNEL_EXPLICIT_NORMAL) {
    std::vector<CChannel*> normals = triangles.OfType(CHANNEL_EXPLICIT_NORMAL);
    SetMaxNormals(mesh, normals.empty() ? nullptr : normals.front(), used);
  }
  mesh.setNumMaps(0);
  if (types & CHANNEL_UVW) WriteMapChannels(mesh, triangles.OfType(CHANNEL_UVW), false, used);
  if (types & CHANNEL_VC) WriteMapChannels(mesh, triangles.OfType(CHANNEL_VC), false, used);
  // The arrays were filled directly, so data cached from an earlier state has to be dropped before
  // the mesh is used.
  mesh.InvalidateGeomCache();
  mesh.InvalidateTopologyCache();
  mesh.buildBoundingBox();
  INode* made = m_core->CreateObjectNode(tri);
  if (made == nullptr) {
    // No node has taken the object over, so it is deleted here.
    tri->DeleteMe();
    return nullptr;
  }
  if (node->IsFlagSet(SCENE_NODE_HIDDEN)) made->Hide(true);
  // One slot needs no multi material. With more, sub-material i is slots[i], the same number
  // SetMaxFaces wrote as the material ID; changing the order here would swap materials between
  // faces.
  if (slots.size() == 1) {
    made->SetMtl(slots.front());
  } else if (slots.size() > 1) {
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetNumSubMtls(static_cast<int>(slots.size()));
    for (std::size_t i = 0; i < slots.size(); ++i) multi->SetSubMtl(static_cast<int>(i), slots[i]);
    made->SetMtl(multi);
  }
  return made;
}

INode* CMax3DHelper::CreateMaxSpline(C3DSceneNode*, C3DCurve* curve) {
  auto* shape = static_cast<Object*>(CreateInstance(SHAPE_CLASS_ID, splineShapeClassID));
  auto* spline = dynamic_cast<SplineShape*>(shape);
  if (spline == nullptr) return nullptr;
  spline->knots.clear();
  const C3DPointList* points = curve->GetPointList();
  int count = points != nullptr ? points->GetSize() : 0;
  bool closed = false;
  // A curve whose last point repeats the first exactly becomes a closed spline without the
  // repeated knot: five points around a square give four knots. The count test keeps a single
  // point from being compared with itself and dropped.
  if (count > 1) {
    const auto* first = (*points)[0];
    const auto* last = (*points)[count - 1];
    if (first->x == last->x && first->y == last->y && first->z == last->z) {
      closed = true;
      --count;
    }
  }
  for (int i = 0; i < count; ++i) {
    const auto* p = (*points)[i];
    spline->knots.emplace_back(p->x, p->y, p->z);
  }
  spline->closed = closed;
  INode* made = m_core->CreateObjectNode(spline);
  if (made == nullptr) return nullptr;
  C3DMaterial* material = m_targetScene != nullptr ? m_targetScene->GetMaterialByID(curve->GetMaterialID()) : nullptr;
  made->SetMtl(material != nullptr ? CreateMaxMaterial(curve, material) : nullptr);
  return made;
}

// Must run before UpdateMaxNode looks for the lowest derived object, as the chain can get shorter.
// For node, A, B, mesh, where A loses its only modifier and B keeps one, the node then refers to B
// and above becomes B.
void CMax3DHelper::RemoveAppliedModifiers(INode* maxNode) {
  // Each derived object of the chain loses the modifiers the converted
  // mesh already holds; one left without modifiers leaves the chain.
  IDerivedObject* above = nullptr;
  Object* object = maxNode->GetObjectRef();
  while (auto* derived = dynamic_cast<IDerivedObject*>(object)) {
    // Runs from the last modifier down, because deleting one shifts the indexes of those after it.
    for (int i = derived->NumModifiers() - 1; i >= 0; --i)
      if (derived->GetModifier(i) != nullptr && (derived->GetModifier(i)->ChannelsChanged() & kChangingModifier))
        derived->DeleteModifier(i);
    // Read before the links change, so the walk goes on even when this derived object leaves the
    // chain.
    Object* below = derived->GetObjRef();
    if (derived->NumModifiers() == 0) {
      if (above == nullptr)
        maxNode->SetObjectRef(below);
      else
        above->ReferenceObject(below);
    } else {
      above = derived;
    }
    object = below;
  }
}

// Writes the reduced object under the modifiers of the node it came from. The null returns all
// come before the Max node is changed, so ConvertSceneToMax can still create a new node instead.
INode* CMax3DHelper::UpdateMaxNode(C3DSceneNode* node) {
  C3DObject* object = PolygonObject(node);
  INode* maxNode = MaxNodeOf(object);
  if (maxNode == nullptr) return nullptr;
  if (m_options & kClean) {
    object->Clean();
    if (IsEmpty(object)) return nullptr;
  }
  Object* ref = maxNode->GetObjectRef();
  Object* base = ref != nullptr ? ref->FindBaseObject() : nullptr;
  if (base == nullptr) return nullptr;
  // Converts the object below the whole modifier stack, not the result of the stack.
  Object* converted = base->ConvertToType(Now(), triObjectClassID);
  auto* source = dynamic_cast<TriObject*>(converted);
  if (source == nullptr) return nullptr;
  // The node's own mesh stays as it is for undo: the result is a new one.
  TriObject* tri = source;
  // A conversion that returns the base itself made no new object, so writing into it would change
  // the node's mesh; its contents are copied first.
  if (converted == base) {
    tri = CreateNewTriObject();
    tri->mesh = source->mesh;
  }

  const unsigned int types = SelectChannels(object);
  Triangles triangles(object, types);
  const C3DFaceList& faces = *triangles.Faces();
  const C3DPointList& points = *object->GetPointList();
  const std::vector<unsigned int> used = TriangleFaces(faces, points.GetSize());
  Mesh& mesh = tri->GetMesh();
  SetMaxVerts(mesh, points);
  // Null slots keep the node's material: the faces get back their stored material IDs, which still
  // fit it.
  SetMaxFaces(mesh, object, faces, used, nullptr);
  if (types & CHANNEL_EXPLICIT_NORMAL) {
    std::vector<CChannel*> normals = triangles.OfType(CHANNEL_EXPLICIT_NORMAL);
    SetMaxNormals(mesh, normals.empty() ? nullptr : normals.front(), used);
  } else {
    // The normals copied with the old mesh belong to faces that no longer exist.
    mesh.ClearSpecifiedNormals();
  }
  mesh.setNumMaps(0);
  // The options are tested again because Triangles may return the object's own channels, including
  // types that were not selected.
  if (m_options & kUVChannels) WriteMapChannels(mesh, triangles.OfType(CHANNEL_UVW), true, used);
  if (m_options & kVertexColors) WriteMapChannels(mesh, triangles.OfType(CHANNEL_VC), true, used);
  mesh.InvalidateTopologyCache();
  mesh.InvalidateGeomCache();

  if (m_options & kApplyModifiers) RemoveAppliedModifiers(maxNode);
  m_core->Adopt(tri);
  // Read again, since removing modifiers may have given the node another reference. The new mesh
  // goes below the lowest derived object, so the modifiers that were kept still act on it.
  Object* top = maxNode->GetObjectRef();
  auto* derived = dynamic_cast<IDerivedObject*>(top);
  if (derived == nullptr) {
    maxNode->SetObjectRef(tri);
  } else {
    while (auto* lower = dynamic_cast<IDerivedObject*>(derived->GetObjRef())) derived = lower;
    derived->ReferenceObject(tri);
  }
  // Comes after the references are set, so that dependents evaluating in response already find the
  // new mesh.
  for (ReferenceTarget* target : {static_cast<ReferenceTarget*>(tri), static_cast<ReferenceTarget*>(maxNode)})
    for (int twice = 0; twice < 2; ++twice) {
      target->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
      target->NotifyDependents(FOREVER, 0, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    }
  // Only ever hides: a visible scene node leaves the Max node's own state alone.
  if (node->IsFlagSet(SCENE_NODE_HIDDEN)) maxNode->Hide(true);
  return maxNode;
}

}  // namespace maxplugin
