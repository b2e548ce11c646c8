// The check-out of a freshly read scene: what a file may bring in badly is
// repaired and logged (coordinates that are not finite numbers, faces with
// corners past the points, channel faces that do not match their object,
// faces without material, material ids without material, unnamed nodes and
// materials), then the import options are applied. The objects are checked
// out in parallel, one object per task; every task writes only its own
// object and its own record, and the records are merged in list order, so
// the result and the log do not depend on the thread count.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/resources/scene_string_ids.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/worker_count.h"

namespace {

constexpr unsigned int kInvalidFaceIndexString = 9199;
constexpr unsigned int kMergeByMaterialsString = 9202;
constexpr unsigned int kGlobalString = 9198;

// Declared ahead of its definition because OrientScene calls it first. The unnamed namespaces of
// one source file are the same namespace, so this names the function defined further down.
void PremultiplyKey(C3DSceneNode& node, const C4x4TMatrix<float>& left);

// Returns the rotation by value so that products of rotations can be written as one expression.
// The callers give the angle in radians, such as pi / 2 for a quarter turn.
C4x4TMatrix<float> Rotation(double angle, double x, double y, double z) {
  C4x4TMatrix<float> r;
  r.SetRotation(angle, x, y, z);
  return r;
}

// What the check-out of one object found, merged after the loop.
struct ObjectCheckout {
  // Stays null when the node's object was not a geometric one. The merge tests it before it
  // touches the object's faces.
  C3DGeomObject* object = nullptr;
  // Faces whose material is -1: they share one new material.
  std::vector<unsigned int> facesWithoutMaterial;
  // Material ids the faces use that the table does not have.
  std::set<unsigned int> missing;
  // Lines wait here because the tasks run at the same time. CheckoutNode hands them to the import
  // options afterwards, record by record.
  std::vector<CXTString<wchar_t>> log;
};

// Used for faces of the object and of its channels alike, with the face counted from 0. One face
// number can therefore appear several times for one object, for instance when two channels are
// both bad at face 7.
void LogBadFace(ObjectCheckout& record, int face) {
  CXTString<wchar_t> text;
  text.Format(L"%s (face %d)",
              static_cast<const wchar_t*>(LoadResourceString(kInvalidFaceIndexString, L"Invalid face index")), face);
  record.log.push_back(text);
}

// Every coordinate that is not a finite number becomes 0.
void RepairCoordinates(C3DPointList& points) {
  // Each component is judged on its own, infinities as well as NaN: (NaN, 2, 3) becomes (0, 2, 3).
  // The number of points stays as it is, so corner indices keep their meaning.
  for (int i = 0; i < points.GetSize(); ++i) {
    C3DTPoint<float>* p = points[i];
    if (!std::isfinite(p->x)) p->x = 0;
    if (!std::isfinite(p->y)) p->y = 0;
    if (!std::isfinite(p->z)) p->z = 0;
  }
}

// A channel's faces follow the object's one for one: faces past the
// object's are dropped, and those missing carry no data. Channel faces
// that are skipped lose their corners; those whose corner count differs
// from the object face's, or whose corners index no value, carry no data
// from now on.
void RepairChannels(C3DGeomObject& object, ObjectCheckout& record) {
  CDependentChannels& channels = *object.GetChannels();
  const CFaceList& objectFaces = *object.GetFaceList();
  const unsigned int count = objectFaces.GetSize();
  for (int c = 0; c < channels.GetSize(); ++c) {
    CChannel* channel = channels.GetChannelByIndex(unsigned(c), 0, false);
    if (channel == nullptr || channel->GetFaceList() == nullptr) continue;
    CFaceList& faces = *channel->GetFaceList();
    // A channel without a point list has 0 values, so in the corner test below any index it holds
    // is out of range.
    const int values = channel->GetPointList() != nullptr ? channel->GetPointList()->GetSize() : 0;
    // The old size is needed after SetSize, because it divides new faces from read ones. With 12
    // object faces, a channel of 10 gets faces 10 and 11 added as empty ones and has 0 to 9
    // checked. A channel of 15 is cut to 12, gets none added and has 0 to 11 checked.
    const unsigned int had = faces.GetSize();
    if (had != count) faces.SetSize(int(count));
    for (unsigned int f = had; f < count; ++f) {
      faces.SetFaceSize(f, 0);
      faces.SetFaceFlags(f, FACE_INVALID | FACE_UNDEFINED, true);
      LogBadFace(record, int(f));
    }
    for (unsigned int f = 0; f < std::min(had, count); ++f) {
      if (faces.IsFaceOneFlagSet(f, FACE_INVALID | FACE_UNDEFINED)) {
        // The flags are set on both sides of the resize, so the face ends with both of them
        // whatever SetFaceSize does to flags. Nothing is logged, since the face was already marked
        // when it was read.
        faces.SetFaceFlags(f, FACE_INVALID | FACE_UNDEFINED, true);
        faces.SetFaceSize(f, 0);
        faces.SetFaceFlags(f, FACE_INVALID | FACE_UNDEFINED, true);
        continue;
      }
      int n = 0;
      const int* corners = faces.GetIndexes(f, n);
      // A wrong corner count settles the matter without reading the indices: 3 corners against an
      // object face of 4 is bad at once. With equal counts and 8 values, indices 0 to 7 pass,
      // while -1 or 8 makes the face bad.
      bool bad = n != objectFaces.GetFaceSize(f);
      for (int k = 0; k < n && !bad; ++k) bad = corners[k] < 0 || corners[k] >= values;
      if (bad) {
        // Just FACE_UNDEFINED is set and the corners are left in place, unlike the faces above,
        // which lose theirs. The object's own face is not touched.
        faces.SetFaceFlags(f, FACE_UNDEFINED, true);
        LogBadFace(record, int(f));
      }
    }
    channel->FreeExtra();
  }
}

// Runs inside a parallel task, so the material table is out of reach here. Material problems go
// into the record, and CheckoutNode solves them once all tasks are done. The known ids are shared
// by the tasks and must stay unchanged while they run.
void CheckoutObject(C3DGeomObject& object, const std::set<unsigned int>& known, unsigned long long flags,
                    ObjectCheckout& record) {
  record.object = &object;
  if (C3DPointList* points = object.GetPointList()) RepairCoordinates(*points);
  C3DFaceList* faces = object.GetFaceList();
  // Faces without any point list cannot be repaired. The object is marked empty and left before
  // the import options, and DisconnectBorderFaces later passes over it because of this flag.
  if (faces != nullptr && object.GetPointList() == nullptr) {
    object.SetFlag(OBJECT_EMPTY, true);
    return;
  }
  // An object without a face list skips the face and channel repair. If it has points it still
  // goes on to the import options below; without points it is finished here.
  if (faces == nullptr) {
    object.SortFaces(2);
    if (object.GetPointNbr() == 0) return;
  } else {
    const bool back = faces->HasBackFaceMaterials();
    const int pointCount = int(object.GetPointNbr());
    for (unsigned int f = 0; f < faces->GetSize(); ++f) {
      // Faces already marked are passed over before their materials are read, so an unused face
      // does not cause a material to be created.
      if (faces->IsFaceOneFlagSet(f, FACE_INVALID | FACE_UNDEFINED)) continue;
      const unsigned int material = faces->GetFaceMaterial(f);
      if (material == kNoMaterialID)
        record.facesWithoutMaterial.push_back(f);
      else if (!known.contains(material))
        record.missing.insert(material);
      // A face without a back material is a normal case and is not recorded, unlike a missing
      // front material. A back id that is set must be in the table just as a front id must.
      if (back) {
        const unsigned int backMaterial = faces->GetBackFaceMaterial(f, false);
        if (backMaterial != kNoMaterialID && !known.contains(backMaterial)) record.missing.insert(backMaterial);
      }
      int n = 0;
      const int* corners = faces->GetIndexes(f, n);
      // With 8 points, corners 0 to 7 are valid. The first corner outside that range marks the
      // face, and the break keeps it to one log line however many corners are bad.
      for (int k = 0; k < n; ++k)
        if (corners[k] < 0 || corners[k] >= pointCount) {
          faces->SetFaceFlags(f, FACE_INVALID, true);
          LogBadFace(record, int(f));
          break;
        }
    }
    // A normal channel that cannot be normalised is dropped as a whole. This comes before
    // RepairChannels, which then does not spend work or log lines on it.
    if (CSpecNormalChannel* normals = object.GetChannels()->GetSpecNormalChannel())
      if (!normals->Normalize()) object.GetChannels()->RemoveChannel(normals, true);
    faces->FreeExtra();
    object.GetPointList()->FreeExtra();
    // Must come before Clean and SortFaces. It compares face f of a channel with face f of the
    // object, so it needs both lists still in the order in which they were read.
    RepairChannels(object, record);
    object.Clean();
    object.SortFaces(2);
  }
  // The options run after the repair, so they work on finite coordinates and checked corners.
  // Triangulation is last: faces with more corners that come out of the coplanar merge are split
  // as well, which the reverse order would not do.
  if (flags & IMPORT_WELD_POINTS) object.Weld3DPoints(0.0, true, kAllChannelTypes, 0);
  if (flags & IMPORT_MERGE_COPLANAR) object.MergeCoplanarFaces(0.0, kAllChannelTypes);
  if (flags & IMPORT_UNIFY_NORMALS) object.UnifyNormals();
  if (flags & IMPORT_TRIANGULATE) object.Triangulate(kAllChannelTypes, _FACE_PROPERTIES(0), true);
}

// The geometric objects of the scene, each shared object once, in
// iteration order.
C3DNodeArray GeometryNodes(C3DScene& scene) {
  // Listing a shared object once is what lets the parallel loops give each entry its own task.
  // Listed twice, the same object would be written by two tasks at once.
  C3DNodeArray nodes;
  scene.GetNodesByType(nullptr, kGeomObjectKinds, nodes, true, true);
  return nodes;
}

}  // namespace

// The order of the steps matters. Removal comes first, orientation and axis swap come before the
// repair, and joining, texture coordinates and material names follow it. The skip flag leaves the
// scene entirely as read, without even persistent ids.
void C3DScene::CheckoutImport(CSceneImportOptions& options) {
  if (options.IsImportFlagSet(IMPORT_SKIP_CHECKOUT)) return;
  if (!options.IsImportFlagSet(IMPORT_NO_PERSISTENT_IDS)) CreatePersistentGuids();
  const auto start = timeGetTick();
  // Done before CheckoutNode, so that no repair is spent on objects about to go and their bad
  // faces do not reach the log.
  if (options.IsImportFlagSet(IMPORT_REMOVE_HIDDEN)) RemoveHiddenGeometry(options);
  if (options.IsImportFlagSet(IMPORT_CLEAN_GROUPS)) CleanGroups(nullptr, true, false);
  // The result is true when a mode was asked for, which keeps the log line out of imports that
  // leave the orientation alone. SwapCoordinates answers in the same way for its code.
  if (OrientScene(options.GetOrientation(), true))
    options.AddLogInfo(IoLogInfo::levelInformation,
                       LoadResourceString(IDS_CHANGE_ORIENTATION, L"Change scene orientation"));
  if (SwapCoordinates(options.GetCoordinateSwap()))
    options.AddLogInfo(IoLogInfo::levelInformation, LoadResourceString(IDS_SWAP_COORDINATES, L"Swap coordinates"));

  CheckoutNode(options);

  // OrientScene has put its rotation into the keys of the top nodes. Converting after it carries
  // that rotation into the points before the keys are deleted.
  if (options.IsImportFlagSet(IMPORT_GLOBAL_COORDINATES)) {
    ConvertToGlobalCoordinates(nullptr);
    CXTString<wchar_t> text;
    const CXTString<wchar_t> path = GetFilename();
    text.Format(static_cast<const wchar_t*>(
                    LoadResourceString(kGlobalString, L"Converting %s from local to global coordinates")),
                static_cast<const wchar_t*>(path));
    options.AddLogInfo(IoLogInfo::levelInformation, text);
  }
  // Joining everything takes precedence: with both flags set, the merge by materials does not run.
  // The joined node is named after the scene's file, and nothing is renamed or logged when
  // Concatenate returns null.
  if (options.IsImportFlagSet(IMPORT_CONCATENATE_ALL)) {
    if (C3DSceneNode* joined = Concatenate(nullptr, concatPlaceUnderRoot | concatSortFaces, nullptr, nullptr)) {
      const CXTString<wchar_t> path = GetFilename();
      joined->SetName(fileStripPath(path, false));
      options.AddLogInfo(IoLogInfo::levelInformation,
                         LoadResourceString(IDS_CONCATENATING_SCENE, L"Concatenating 3D scene"));
    }
  } else if (options.IsImportFlagSet(IMPORT_CONCATENATE_BY_MATERIAL)) {
    ConcatenateByMaterials(nullptr, concatPlaceUnderRoot, nullptr, nullptr);
    options.AddLogInfo(IoLogInfo::levelInformation,
                       LoadResourceString(kMergeByMaterialsString, L"Merge 3D scene by materials"));
  }

  if (options.IsImportFlagSet(IMPORT_GENERATE_UVW) && GenerateUVW())
    options.AddLogInfo(IoLogInfo::levelInformation, LoadResourceString(IDS_CREATING_UV, L"Creating UV for the scene"));
  if (options.IsImportFlagSet(IMPORT_DISCONNECT_BORDER_FACES)) DisconnectBorderFaces(0xFFFF, 144, 20480);

  // Materials are numbered from 1 in table order; unnamed ones take the
  // number as their name.
  int number = 0;
  for (unsigned int pos = m_materials.GetFirst(); pos != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    m_materials.GetNext(pos, id, material);
    // Counts named and null entries too, so the number is the place in the table. If the second of
    // three materials is the unnamed one, it becomes "Material 2". Materials created by
    // CheckoutNode are in the table by now and are counted as well.
    ++number;
    if (material == nullptr || !material->GetName().IsEmpty()) continue;
    CXTString<wchar_t> name;
    name.Format(L"%s %d", static_cast<const wchar_t*>(LoadResourceString(IDS_MATERIAL_WORD, L"Material")), number);
    material->SetName(name);
  }
  if (IsLogFileEnabled()) WriteToLogFile("C3DScene::CheckoutImport time %d ms\n", int(timeGetTick() - start));
}

// Works in three stages: it collects the known material ids, checks the objects in parallel, then
// merges the records on one thread, where materials are created. Naming the nodes comes first
// because the sort at the end compares names.
void C3DScene::CheckoutNode(CSceneImportOptions& options) {
  const auto start = timeGetTick();
  NameUnnamedNodes();

  std::set<unsigned int> known;
  for (unsigned int at = m_materials.GetFirst(); at != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    m_materials.GetNext(at, id, material);
    known.insert(id);
  }

  const C3DNodeArray nodes = GeometryNodes(*this);
  const int count = nodes.GetSize();
  // All records exist before the loop starts, so the vector does not grow while tasks hold
  // references into it. A negative count is taken as an empty list.
  std::vector<ObjectCheckout> records(size_t(count < 0 ? 0 : count));
  const unsigned long long flags = options.GetImportFlags();
  OMPForEach(count, [&](int i) {
    C3DBaseObject* object = nodes[i]->GetBaseObject();
    if (object != nullptr && (object->GetKindOf() & kGeomObjectKinds))
      CheckoutObject(*static_cast<C3DGeomObject*>(object), known, flags, records[size_t(i)]);
  });

  std::set<unsigned int> missing;
  for (ObjectCheckout& record : records) {
    for (const CXTString<wchar_t>& text : record.log) options.AddLogInfo(IoLogInfo::levelWarning, text);
    if (record.object != nullptr && !record.facesWithoutMaterial.empty()) {
      // The id goes in as "none" and comes back as the number of the new material. There is one
      // new material per object with such faces, so two such objects get two materials.
      unsigned int id = kNoMaterialID;
      if (m_materials.CreateNewMaterial(id) != nullptr) {
        // Keeps the loop over missing ids from creating this one again. If the table hands out 4
        // here and another object refers to a material 4 that was not in the table, that object
        // now finds it.
        known.insert(id);
        for (unsigned int f : record.facesWithoutMaterial) record.object->GetFaceList()->SetFaceMaterial(f, id);
        record.object->Invalidate(UPDATE_MATERIALS, true);
      }
    }
    missing.insert(record.missing.begin(), record.missing.end());
  }
  for (unsigned int id : missing) {
    if (known.contains(id)) continue;
    // A separate variable, because CreateNewMaterial takes the id by reference and may write to
    // it. Ids that several objects miss are created once, in ascending order, since the set holds
    // each id once and sorted.
    unsigned int wanted = id;
    m_materials.CreateNewMaterial(wanted);
  }

  SortChildrenByName();
  if (IsLogFileEnabled()) WriteToLogFile("C3DScene::CheckoutNode time %d ms\n", int(timeGetTick() - start));
}

void C3DScene::SortChildrenByName() {
  // Parents in pre-order, so that the order never depends on where nodes
  // sit in memory; siblings of equal names keep their order.
  std::vector<CTreeNode*> parents{GetRoot()};
  // The list grows while it is walked: children are appended behind the nodes still waiting, so
  // the tree is handled level by level without recursion. An index is used because push_back may
  // move the vector's storage and would invalidate an iterator.
  for (size_t p = 0; p < parents.size(); ++p) {
    CTreeNode* parent = parents[p];
    if (parent == nullptr) continue;
    std::vector<CTreeNode*> children;
    // The siblings are copied out before any link changes, because the walk follows the same right
    // links that are rewritten below.
    for (CTreeNode* child = parent->GetChild(); child != nullptr; child = child->GetRight()) children.push_back(child);
    if (children.empty()) continue;
    // Upper and lower case count as equal, so "box" and "Box" stay in the order they had, while
    // "Arm" goes before both.
    std::stable_sort(children.begin(), children.end(), [](CTreeNode* a, CTreeNode* b) {
      return static_cast<C3DSceneNode*>(a)->GetName().CompareNoCase(static_cast<C3DSceneNode*>(b)->GetName()) < 0;
    });
    // The parent's first child and both sibling links must all be rewritten. The first child gets
    // no left neighbour and the last no right one, otherwise a later walk would run on along the
    // old order.
    parent->SetChild(children.front());
    for (size_t i = 0; i < children.size(); ++i) {
      children[i]->SetLeft(i == 0 ? nullptr : children[i - 1]);
      children[i]->SetRight(i + 1 == children.size() ? nullptr : children[i + 1]);
      parents.push_back(children[i]);
    }
  }
}

bool C3DScene::DisconnectBorderFaces(unsigned int types, unsigned int pointFlag, unsigned int faceFlag) {
  const C3DNodeArray nodes = GeometryNodes(*this);
  const int count = nodes.GetSize();
  // Several tasks may set this at the same time. It goes from false to true and not back, so the
  // order in which they finish does not affect the result.
  std::atomic<bool> changed{false};
  OMPForEach(count, [&](int i) {
    C3DBaseObject* object = nodes[i]->GetBaseObject();
    if (object == nullptr || !(object->GetKindOf() & kGeomObjectKinds) || object->IsFlagSet(OBJECT_EMPTY)) return;
    if (static_cast<C3DGeomObject*>(object)->DisconnectBorderFaces(types, pointFlag, faceFlag, nullptr, false,
                                                                    nullptr))
      changed = true;
  });
  return changed;
}

bool C3DScene::GenerateUVW() {
  bool result = false;
  // Maps are gathered here and changed after the loop. Objects that share a material are thus all
  // projected with the map's settings as they were at the start, and a shared map is changed once.
  std::set<CMaterialMap*> maps;
  const C3DNodeArray nodes = GeometryNodes(*this);
  for (int i = 0; i < nodes.GetSize(); ++i) {
    C3DBaseObject* base = nodes[i]->GetBaseObject();
    if (base == nullptr || !(base->GetKindOf() & kGeomObjectKinds)) continue;
    C3DGeomObject& object = *static_cast<C3DGeomObject*>(base);
    if (object.GenerateUVW(this, 0)) result = true;
    if (!result) continue;
    // The projection now lives in the channel: it is no longer generated,
    // and the map reads it as a plain channel.
    CMaterialHashMap ids;
    object.GetMaterialsHashMap(ids, true, true);
    for (unsigned int pos = ids.GetFirst(); pos != kHashEndPosition;) {
      unsigned int faces = 0;
      const unsigned int id = ids.GetNext(pos, faces);
      if (!m_materials.IsGenerateUVWNeeded(id, CMaterialMap::MAP_DIFFUSE)) continue;
      C3DMaterial* material = m_materials.FindByID(id);
      CMaterialMap* map = material != nullptr ? material->GetDiffuseMaps() : nullptr;
      if (map == nullptr) continue;
      if (CChannel* channel = object.GetChannelByID(map->GetChannelID(true), CHANNEL_UVW))
        channel->SetFlag(CHANNEL_GENERATED, false);
      maps.insert(map);
    }
  }
  for (CMaterialMap* map : maps) {
    map->SetProjection(CMaterialMap::PROJECTION_UVW_CHANNEL);
    map->ResetTransformation();
  }
  return result;
}

void C3DScene::RemoveHiddenGeometry(CSceneImportOptions& options) {
  // Nodes are collected first and removed afterwards, so the walk does not stand on a node that
  // has just gone. Each hidden node is logged, including those that go with an ancestor.
  C3DNodeArray hidden;
  C3DNodePos pos = GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    if (!node->IsFlagSet(SCENE_NODE_HIDDEN)) continue;
    CXTString<wchar_t> text;
    text.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_REMOVING_OBJECT, L"Removing object %s")),
                static_cast<const wchar_t*>(node->GetName()));
    options.AddLogInfo(IoLogInfo::levelInformation, text);
    hidden.Add(node);
  }
  // Last first: a hidden node below another goes before its ancestor.
  for (int i = hidden.GetSize() - 1; i >= 0; --i) {
    // A node with a hidden ancestor earlier in the list is left to that ancestor's removal. For
    // the list A, B below A, C, the loop removes C, passes over B and removes A. Going backwards,
    // A is still there while B's parents are followed.
    bool inside = false;
    for (int j = 0; j < i && !inside; ++j)
      for (const CTreeNode* up = hidden[i]->GetParent(); up != nullptr && !inside; up = up->GetParent())
        inside = up == hidden[j];
    if (!inside) RemoveNode(hidden[i], true);
  }
}

// The rotation goes into the keys of the top nodes alone; everything below them follows through
// the hierarchy, and no points change.
bool C3DScene::OrientScene(unsigned int mode, bool import) {
  if (mode == 0) return false;
  C4x4TMatrix<float> r;
  if (mode == 1) {
    r = Rotation(import ? -std::numbers::pi / 2 : std::numbers::pi / 2, 1, 0, 0);
  } else if (mode == 2) {
    // Export is the inverse of import: the factors change places and each angle changes sign.
    // Exporting with the same mode thus undoes the import, as it does for mode 1, where -90
    // degrees becomes +90.
    r = import ? Rotation(std::numbers::pi / 2, 0, 1, 0) * Rotation(-std::numbers::pi / 2, 1, 0, 0)
               : Rotation(std::numbers::pi / 2, 1, 0, 0) * Rotation(-std::numbers::pi / 2, 0, 1, 0);
  }
  for (C3DSceneNode* node = GetChildNode(nullptr); node != nullptr; node = GetRightNode(node)) PremultiplyKey(*node, r);
  return true;
}

bool C3DScene::SwapCoordinates(unsigned int code) {
  if (code == 0) return false;
  C3DNodeArray shared;
  // Points belong to objects and transformations to nodes, hence two walks. This one takes a
  // shared object once; swapped for each node that shows it, an object with two nodes would have
  // its points swapped twice.
  GetNodesByType(nullptr, ~0u, shared, true, true);
  for (int i = 0; i < shared.GetSize(); ++i) shared[i]->SwapPoints(code);
  C3DNodePos pos = GetFirstNode(~0u, 8, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) node->SwapTransformations(code);
  for (unsigned int at = m_materials.GetFirst(); at != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    m_materials.GetNext(at, id, material);
    if (material == nullptr) continue;
    // The walk over a material's maps ends on the same marker value as the walk over the table.
    // GetNextMap moves the position on, so a null map is passed over without ending the loop.
    for (unsigned int m = material->GetFirstMap(); m != kNoMaterialID;) {
      CMaterialMap::MapType type = CMaterialMap::MAP_NONE;
      if (CMaterialMap* map = material->GetNextMap(m, type)) map->SwapCoordinates(code);
    }
  }
  return true;
}

namespace {

bool IsNearIdentity(const C4x4TMatrix<float>& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // The tolerance holds for every entry, translation included. A diagonal of 1.004 or a shift
      // of 0.004 passes as identity, while 1.006 or a shift of 0.01 does not.
      const float e = m.m[r][c];
      if (r == c ? (e < 0.995f || e > 1.005f) : (e < -0.005f || e > 0.005f)) return false;
    }
  return true;
}

// Sets the matrix key of node at time 0 to left x K.
void PremultiplyKey(C3DSceneNode& node, const C4x4TMatrix<float>& left) {
  auto* key = static_cast<C3DMatrixKey*>(node.CreateKey(0, kKeyIDMatrix, 0));
  if (key == nullptr) return;
  // The present matrix is read back first, so that the node keeps its placement and the new factor
  // is added in front of it. A node that yields no key is left unchanged.
  C4x4TMatrix<float> k;
  key->ToMatrix(k);
  key->SetMatrix(left * k);
}

}  // namespace

// Moves the placement of the nodes into their points and then drops the keys. Started at a node
// other than the root, it leaves that node's own object and keys alone and converts what lies
// below. The result is always 0.
int C3DScene::ConvertToGlobalCoordinates(C3DSceneNode* start) {
  C3DSceneNode* root = static_cast<C3DSceneNode*>(GetRoot());
  if (start == nullptr) start = root;
  const bool whole = start == root;
  // Every matrix is taken before any object moves or any key goes.
  std::vector<std::pair<C3DSceneNode*, C4x4TMatrix<float>>> placed;
  C3DNodeArray below;
  C3DNodePos pos = GetFirstNode(~0u, 4 | 8, start, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    if (node == start && !whole) continue;
    // Nodes near identity are listed here too: their points need no transform, but their keys must
    // still go.
    below.Add(node);
    C4x4TMatrix<float> matrix;
    if (node->GetNodeTM(GetTickCount(), matrix, whole) && !IsNearIdentity(matrix)) placed.emplace_back(node, matrix);
  }
  for (auto& [node, matrix] : placed) {
    if (node->GetBaseObject() == nullptr) continue;
    // Two nodes may show one object at different places, so each needs its own before the points
    // move. The pointer is fetched again afterwards because the node may now hold a different
    // object.
    node->DeleteObjectInstanciation();
    if (C3DBaseObject* object = node->GetBaseObject()) object->MatrixTransform(matrix);
  }
  // Comes last, since the placement is now in the points. Keys left in place would apply it a
  // second time.
  if (whole)
    DeleteAllKeys();
  else
    for (int i = 0; i < below.GetSize(); ++i) below[i]->DeleteAllKeys();
  return 0;
}

// Relies on a new matrix being the identity, of which three diagonal entries are replaced: (2, 1,
// 1) gives the diagonal 2, 1, 1, 1. Standing on the left of the key, the factor scales a node's
// position along with its geometry.
void C3DScene::Scale(const C3DTVector<float>& s) {
  C4x4TMatrix<float> diagonal;
  diagonal.m[0][0] = s.x;
  diagonal.m[1][1] = s.y;
  diagonal.m[2][2] = s.z;
  for (C3DSceneNode* node = GetChildNode(nullptr); node != nullptr; node = GetRightNode(node))
    PremultiplyKey(*node, diagonal);
}

namespace {

// Node's key becomes p x K x m^-1 and its geometry (an object of its own)
// is transformed by m; its children follow with p = m.
void CompensateNode(C3DSceneNode& node, const C4x4TMatrix<float>& p, const C4x4TMatrix<float>& m,
                    const C4x4TMatrix<float>& inverse) {
  // The placement on screen stays the same. For a top node with key A and a child with key B, the
  // new keys multiply to A x m^-1 x m x B x m^-1 = A x B x m^-1, and points moved by m cancel the
  // last factor. Nodes without geometry need the new key too, or their children's leading m would
  // have nothing to cancel.
  if (auto* key = static_cast<C3DMatrixKey*>(node.CreateKey(0, kKeyIDMatrix, 0))) {
    C4x4TMatrix<float> k;
    key->ToMatrix(k);
    key->SetMatrix(p * k * inverse);
  }
  if (node.GetGeomObject() != nullptr) {
    node.DeleteObjectInstanciation();
    node.GetBaseObject()->MatrixTransform(m);
    node.Invalidate(1, true);
  }
  for (C3DSceneNode* child = node.GetFirstChildNode(); child != nullptr; child = child->GetNextSiblingNode())
    CompensateNode(*child, m, m, inverse);
}

}  // namespace

void C3DScene::CompensateTransform(C3DSceneNode* node, const C4x4TMatrix<float>& m) {
  C4x4TMatrix<float> inverse;
  // A singular matrix has no geometry to compensate it with.
  if (!m.GetInverse(inverse)) return;
  const C4x4TMatrix<float> identity;
  // A given node starts with the identity as its left factor, so its parent plays no part. Null or
  // the scene root means each top node in turn, and the root's own key is not changed.
  if (node != nullptr && !IsSceneRoot(node)) {
    CompensateNode(*node, identity, m, inverse);
    return;
  }
  for (C3DSceneNode* top = GetChildNode(nullptr); top != nullptr; top = GetRightNode(top))
    CompensateNode(*top, identity, m, inverse);
}

bool C3DScene::GenerateNormals(C3DSceneNode* start, unsigned int flags, unsigned int mode) {
  const auto begin = timeGetTick();
  LogFileAddTab(true);
  C3DNodeArray nodes;
  GetNodesByType(start, kGeomObjectKinds, nodes, true, true);
  // The start's own object is added if the list lacks it. The comparison is by object and not by
  // node, because another listed node may show the same object, and it must not be given to two
  // tasks.
  if (start != nullptr && start->GetBaseObject() != nullptr && (start->GetBaseObject()->GetKindOf() & kGeomObjectKinds)) {
    bool listed = false;
    for (int i = 0; i < nodes.GetSize() && !listed; ++i)
      listed = nodes[i]->GetBaseObject() == start->GetBaseObject();
    if (!listed) nodes.InsertAt(0, start);
  }
  OMPForEach(nodes.GetSize(), [&](int i) {
    C3DBaseObject* base = nodes[i]->GetBaseObject();
    if (base == nullptr || !(base->GetKindOf() & kGeomObjectKinds)) return;
    C3DGeomObject& object = *static_cast<C3DGeomObject*>(base);
    // The flags are tried in this order and one branch runs per object: with 0x10 set, 4 and 8
    // have no effect here. The two getters below are called for what they do to the object, as
    // their results are not used.
    if (flags & 0x10) {
      CSpecNormalChannel* normals = object.GetChannels()->GetSpecNormalChannel();
      if (normals == nullptr) {
        normals = new CSpecNormalChannel(kNoChannelID);
        object.AddChannel(normals, kNoChannelID);
      }
      CGeomInfo info(&object);
      normals->GenerateNormals(&info, flags, object.GetSmoothAngle(), _NormalSmoothMode(mode));
    } else if (flags & 4) {
      object.GetPointNormalChannel();
    } else if (flags & 8) {
      object.GetFaceNormalChannel();
    }
  });
  LogFileAddTab(false);
  if (IsLogFileEnabled()) WriteToLogFile("C3DScene::GenerateNormals time %d ms\n", int(timeGetTick() - begin));
  return true;
}
