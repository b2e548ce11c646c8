// The preparation of a scene for writing. The scene the parser writes is a
// working copy (unless the caller lets the scene itself be changed), turned
// into what the export options and the target format ask for: rescaled to
// the format's unit, without what must not or cannot be written, with
// patches replaced by polygon objects, regrouped, triangulated, reoriented,
// concatenated, within the format's limits, with exactly the materials in
// use, with texture files copied and with names the format accepts. Every
// change is reported in the options' log.
#include <map>
#include <set>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/resources/scene_string_ids.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/worker_count.h"

namespace {

constexpr unsigned int kConvertingPatchString = 9190;
constexpr unsigned int kDisconnectingString = 9191;
constexpr unsigned int kBackNodesString = 9192;
constexpr unsigned int kGlobalString = 9193;
constexpr unsigned int kRemovingBackMaterialsString = 9194;
constexpr unsigned int kGeneratingNormalsString = 9195;
constexpr unsigned int kUnifyingUVString = 9197;
constexpr unsigned int kMaterialRenamedString = 9200;
constexpr unsigned int kObjectRenamedString = 9201;
constexpr unsigned int kNothingToSaveString = 9204;
constexpr unsigned int kRemovingNormalsString = 9208;
constexpr unsigned int kRemovingUVString = 9209;
constexpr unsigned int kRemovingVCString = 9210;
constexpr unsigned int kTooManyFacesString = 9213;
constexpr unsigned int kTooManyPointsString = 9214;
constexpr unsigned int kTriangulatingString = 9215;
constexpr unsigned int kWholeSceneString = 9461;

// Faces that carry this property are not written unless the options keep
// them.
constexpr unsigned int kNotExportedFace = 0x4;
// The passing mark of the faces that the partial triangulation splits.
constexpr unsigned int kSplitFaceMark = 0x8000;
// A scale ratio this close to 1 leaves the scene as it is.
constexpr double kScaleTolerance = 0.005;
// The back-face mode bits of the export flags.
constexpr unsigned long long kBackFaceMode = EXPORT_KEEP_BACK_MATERIALS | EXPORT_DUPLICATE_DOUBLE_SIDED;
// Concatenation of the whole scene: the result under the root, faces sorted.
constexpr unsigned int kConcatenateAll = C3DScene::concatPlaceUnderRoot | C3DScene::concatSortFaces;
// Channel types of the geometry steps: every type.
constexpr unsigned int kEveryChannel = 0xFFFF;
// The seams of texture coordinates and colours are split with these point
// and face marks.
constexpr unsigned int kSeamPointFlag = 144, kSeamFaceFlag = 20480;
// Normals of the export: explicit normals made with the generation flags.
constexpr unsigned int kExportNormals = 0x15;

using String = CXTString<wchar_t>;

const wchar_t* Text(const String& s) { return static_cast<const wchar_t*>(s); }

// One log entry: the resource text formatted with the arguments.
template <class... Args>
void Log(CSceneExportOptions& options, IoLogInfo::loglevel level, unsigned int id, const wchar_t* fallback,
         Args... args) {
  String text;
  text.Format(Text(LoadResourceString(id, fallback)), args...);
  options.AddLogInfo(level, text);
}

template <class... Args>
void Info(CSceneExportOptions& options, unsigned int id, const wchar_t* fallback, Args... args) {
  Log(options, IoLogInfo::levelInformation, id, fallback, args...);
}

C3DGeomObject* GeomOf(C3DSceneNode* node) { return node != nullptr ? node->GetGeomObject() : nullptr; }

// The node that follows node's subtree in pre-order; null at the end.
C3DSceneNode* NextAfterSubtree(CTreeNode* node) {
  for (CTreeNode* n = node; n != nullptr; n = n->GetParent())
    if (n->GetRight() != nullptr) return static_cast<C3DSceneNode*>(n->GetRight());
  return nullptr;
}

// What a pruning walk does with a node.
enum class Prune { keep, remove, empty };

// Walks the nodes of geometric objects in pre-order. A node to remove is
// deleted with its subtree and the walk goes on after it; a node to empty
// shows an empty group from now on when it has children (and is deleted
// when it has none), and the walk goes on into its children.
template <class Decide>
void PruneGeometryNodes(C3DScene& scene, Decide decide) {
  CTree& tree = scene.GetTree();
  auto* node = static_cast<C3DSceneNode*>(tree.GetFirstNode(nullptr));
  while (node != nullptr) {
    if (!(node->GetObjectKindOf() & kGeomObjectKinds)) {
      node = static_cast<C3DSceneNode*>(tree.GetNextNode(node, nullptr));
      continue;
    }
    Prune action = decide(node);
    if (action == Prune::empty && node->GetFirstChildNode() == nullptr) action = Prune::remove;
    if (action == Prune::remove) {
      C3DSceneNode* next = NextAfterSubtree(node);
      scene.RemoveNode(node, true);
      node = next;
      continue;
    }
    if (action == Prune::empty) node->SetObject(new C3DGroup, true);
    node = static_cast<C3DSceneNode*>(tree.GetNextNode(node, nullptr));
  }
}

// The first node of every geometric object, each shared object once, in
// iteration order.
C3DNodeArray GeometryNodes(C3DScene& scene) {
  C3DNodeArray nodes;
  scene.GetNodesByType(nullptr, kGeomObjectKinds, nodes, true, true);
  return nodes;
}

// ---- patches
//
// A patch is written as a polygon object: its control mesh, or its refined
// form taken from it (the control mesh while the patch has no refinement).
C3DBaseObject* PatchSource(C3DGeomObject& object) {
  C3DPatch* patch = static_cast<C3DPatch*>(object);
  return patch != nullptr ? patch->GetSourceObject() : nullptr;
}

C3DBaseObject* PatchFinal(C3DGeomObject& object) {
  C3DBaseObject* final = object.GetFinalObject(true);
  if (final == nullptr || final == &object) return PatchSource(object);
  return final;
}

// ---- the steps

void ScaleToUnit(C3DScene& scene, const CSceneExportOptions& options) {
  if (options.GetUnit() == 0 || !scene.IsUnitDefined()) return;
  const double a = C3DScene::GetUnitFactor(_UNIT_MODE(options.GetUnit()));
  const double b = scene.GetScaleFactor();
  const double ratio = b / a;
  if (ratio - 1 > kScaleTolerance || ratio - 1 < -kScaleTolerance)
    scene.Scale(C3DTVector<float>(float(ratio), float(ratio), float(ratio)));
}

bool IsKindRemoved(unsigned long long flags, unsigned int kind) {
  return ((flags & EXPORT_REMOVE_POLYGONS) && kind == OBJECT_KIND_POLYGON) ||
         ((flags & EXPORT_REMOVE_CURVES) && kind == OBJECT_KIND_CURVE) ||
         ((flags & EXPORT_REMOVE_PATCHES) && kind == OBJECT_KIND_PATCH);
}

// Empty objects, the kinds the options exclude and hidden nodes go.
void RemoveUnwritten(C3DScene& scene, CSceneExportOptions& options) {
  const unsigned long long flags = options.GetExportFlags();
  PruneGeometryNodes(scene, [&](C3DSceneNode* node) {
    const C3DBaseObject* object = node->GetBaseObject();
    const bool remove = object->IsFlagSet(OBJECT_EMPTY) || IsKindRemoved(flags, object->GetKindOf()) ||
                        (node->IsOneFlagSet(SCENE_NODE_HIDDEN) && !(flags & EXPORT_HIDDEN));
    if (!remove) return Prune::keep;
    Info(options, IDS_REMOVING_OBJECT, L"Removing object %s", Text(node->GetName()));
    options.SetExportFlag(EXPORT_CLEAN_GROUPS, true);
    return Prune::remove;
  });
}

// Faces with the property that is not written become invalid; true when no
// face is left without it.
bool MarkUnwrittenFaces(C3DGeomObject& object) {
  C3DFaceList* faces = object.GetFaceList();
  bool anyKept = false;
  if (faces != nullptr)
    for (unsigned int f = 0; f < faces->GetSize(); ++f) {
      if (faces->IsFaceOneFlagSet(f, kNotExportedFace))
        faces->SetFaceFlags(f, FACE_INVALID, true);
      else
        anyKept = true;
    }
  return !anyKept;
}

// The nodes of a geometric object drop it: a node with children shows an
// empty group, the others go.
void DropObject(C3DScene& scene, C3DSceneNode* first) {
  C3DNodeArray nodes;
  scene.GetInstancesByID(nullptr, first, nodes, true);
  for (int i = 0; i < nodes.GetSize(); ++i) {
    if (nodes[i]->GetFirstChildNode() != nullptr)
      nodes[i]->SetObject(new C3DGroup, true);
    else
      scene.RemoveNode(nodes[i], true);
  }
}

// Every node of the patch shows the replacement, shared.
void ReplaceObject(C3DScene& scene, C3DSceneNode* first, C3DBaseObject* replacement) {
  C3DNodeArray nodes;
  scene.GetInstancesByID(nullptr, first, nodes, true);
  for (int i = 0; i < nodes.GetSize(); ++i)
    nodes[i]->SetObject(i == 0 ? replacement : replacement->Copy(0x10, nullptr), true);
}

// The channel types the options may decline, with their log lines.
struct DeclinedChannels {
  unsigned long long flag;
  unsigned int type;
  unsigned int id;
  const wchar_t* text;
};
constexpr DeclinedChannels kDeclinedChannels[] = {
    {EXPORT_IGNORE_UVW, CHANNEL_UVW, kRemovingUVString, L"Removing UV for %s"},
    {EXPORT_IGNORE_VERTEX_COLORS, CHANNEL_VC, kRemovingVCString, L"Removing VC for %s"},
    {EXPORT_IGNORE_SPEC_NORMALS, CHANNEL_EXPLICIT_NORMAL, kRemovingNormalsString, L"Removing %s specified normals"},
};

// Below this many faces in all, the objects of an export are cleaned on
// the calling thread.
constexpr unsigned long long kTeamCleanFaces = 250000;

// The pass over every geometric object once: faces that are not written,
// back-face materials, declined channels, patches; then the objects that
// remain are cleaned (side by side when they hold enough faces).
void PrepareObjects(C3DScene& scene, CSceneExportOptions& options) {
  const unsigned long long flags = options.GetExportFlags();
  std::vector<C3DGeomObject*> clean;
  const C3DNodeArray nodes = GeometryNodes(scene);
  for (int i = 0; i < nodes.GetSize(); ++i) {
    C3DSceneNode* node = nodes[i];
    C3DGeomObject* object = GeomOf(node);
    if (object == nullptr) continue;
    const String nameText = node->GetName();
    const wchar_t* name = Text(nameText);
    if (!(flags & EXPORT_KEEP_PROPERTY4_FACES) && object->GetKindOf() == OBJECT_KIND_POLYGON &&
        MarkUnwrittenFaces(*object)) {
      DropObject(scene, node);
      continue;
    }
    if ((flags & kBackFaceMode) == 0 && object->GetFaceList() != nullptr &&
        object->GetFaceList()->RemoveBackFaceMaterials()) {
      object->Invalidate(UPDATE_MATERIALS, true);
      Info(options, kRemovingBackMaterialsString, L"Removing back face materials for %s", name);
    }
    for (const DeclinedChannels& d : kDeclinedChannels)
      if ((flags & d.flag) && object->GetChannels()->RemoveChannelsByType(d.type, true)) {
        object->Invalidate(UPDATE_CHANNELS, true);
        Info(options, d.id, d.text, name);
      }
    if ((flags & (EXPORT_PATCHES_SUBDIVIDED | EXPORT_PATCHES_UNSUBDIVIDED)) &&
        object->GetKindOf() == OBJECT_KIND_PATCH) {
      Info(options, kConvertingPatchString, L"Converting %s in polygonal object", name);
      C3DBaseObject* replacement =
          (flags & EXPORT_PATCHES_UNSUBDIVIDED) ? PatchSource(*object) : PatchFinal(*object);
      C3DGeomObject* geom = C3DBaseObject::ToGeomObject(replacement);
      if (geom == nullptr) {
        DeleteMe(replacement);
        continue;
      }
      ReplaceObject(scene, node, replacement);
      object = geom;
    }
    clean.push_back(object);
  }
  const auto one = [&](int i) {
    clean[size_t(i)]->Clean();
    clean[size_t(i)]->CleanChannels(0xFFFFFFFF, true);
  };
  // Objects small in all (an already reduced scene, most often) are
  // cleaned here: a team would cost more than their work, and its members
  // would then compete with this thread's own writing.
  unsigned long long faces = 0;
  for (const C3DGeomObject* object : clean) faces += object->GetFaceNbr();
  if (faces < kTeamCleanFaces) {
    for (int i = 0; i < int(clean.size()); ++i) one(i);
  } else {
    OMPForEach(int(clean.size()), one);
  }
}

void Regroup(C3DScene& scene, const CSceneExportOptions& options) {
  if (options.IsExportFlagSet(EXPORT_GROUP_CHILDREN)) scene.MakeGroupForChilds(nullptr);
  if (options.IsExportFlagSet(EXPORT_CLEAN_GROUPS)) scene.CleanGroups(nullptr, true, false);
  if (options.IsExportFlagSet(EXPORT_REMOVE_GROUPS)) scene.RemoveGroups();
}

// Every face, or only the faces of more than four corners, split into
// triangles; each object once, in parallel, the log in iteration order.
void Triangulate(C3DScene& scene, CSceneExportOptions& options) {
  const bool all = options.IsExportFlagSet(EXPORT_TRIANGULATE);
  if (!all && !options.IsExportFlagSet(EXPORT_TRIANGULATE_BUT_QUADS)) return;
  const C3DNodeArray nodes = GeometryNodes(scene);
  const int count = nodes.GetSize();
  std::vector<char> done(size_t(count < 0 ? 0 : count), 0);
  OMPForEach(count, [&](int i) {
    C3DGeomObject* object = GeomOf(nodes[i]);
    if (object == nullptr) return;
    // An object with nothing to split keeps its lists and is not reported.
    if (all) {
      if (!object->IsTriangular(_FACE_PROPERTIES(0), true))
        done[size_t(i)] = object->Triangulate(kEveryChannel, _FACE_PROPERTIES(0), true);
      return;
    }
    C3DFaceList* faces = object->GetFaceList();
    if (faces == nullptr) return;
    faces->SetFacesFlags(kSplitFaceMark, false);
    bool any = false;
    for (unsigned int f = 0; f < faces->GetSize(); ++f)
      if (faces->GetFaceSize(f) > 4) {
        faces->SetFaceFlags(f, kSplitFaceMark, true);
        any = true;
      }
    if (any) done[size_t(i)] = object->Triangulate(kEveryChannel, _FACE_PROPERTIES(kSplitFaceMark), true);
    // The mark only served the split: none is written.
    if (object->GetFaceList() != nullptr) object->GetFaceList()->SetFacesFlags(kSplitFaceMark, false);
  });
  for (int i = 0; i < count; ++i)
    if (done[size_t(i)]) Info(options, kTriangulatingString, L"Triangulating object %s", Text(nodes[i]->GetName()));
}

void GlobalizeChannels(C3DScene& scene, CSceneExportOptions& options) {
  const C3DNodeArray nodes = GeometryNodes(scene);
  for (int i = 0; i < nodes.GetSize(); ++i) {
    C3DGeomObject* object = GeomOf(nodes[i]);
    if (object == nullptr) continue;
    const unsigned int before = object->GetGlobalUVWChannel();
    const unsigned int id = object->GlobalizeChannels(&scene, true);
    if (id != kNoChannelID && id != before)
      Info(options, kUnifyingUVString, L"Unifying UV for %s", Text(nodes[i]->GetName()));
  }
}

// Nodes whose object exceeds the format's point or face limit drop it; a
// node with children keeps its place as an empty group, so that its
// children are written.
void ApplyLimits(C3DScene& scene, CSceneExportOptions& options) {
  const int points = options.GetPointLimit(), faces = options.GetFaceLimit();
  if (points < 0 && faces < 0) return;
  PruneGeometryNodes(scene, [&](C3DSceneNode* node) {
    const C3DGeomObject* object = GeomOf(node);
    if (object == nullptr) return Prune::keep;
    if (points >= 0 && object->GetPointNbr() > unsigned(points)) {
      Log(options, IoLogInfo::levelWarning, kTooManyPointsString,
          L"The object %s have to many points for the selected exportation format (limited to %d "
          L"points).\nUse Tessarin to resolve this problem.",
          Text(node->GetName()), points);
      return Prune::empty;
    }
    if (faces >= 0 && object->GetFaceNbr() > unsigned(faces)) {
      Log(options, IoLogInfo::levelWarning, kTooManyFacesString,
          L"The object %s have to many faces for the selected exportation format (limited to %d "
          L"faces).\nUse Tessarin to resolve this problem.",
          Text(node->GetName()), faces);
      return Prune::empty;
    }
    return Prune::keep;
  });
}

// Exactly the materials the faces use: unused ones go (unless kept), and
// every id used without a material gets one.
void KeepUsedMaterials(C3DScene& scene, const CSceneExportOptions& options) {
  CHashMap<unsigned int, unsigned int, unsigned int> used;
  scene.GetMaterials(nullptr, used, true);
  CMaterials& table = scene.GetMaterials();
  std::set<unsigned int> present;
  for (unsigned int pos = table.GetFirst(); pos != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    table.GetNext(pos, id, material);
    present.insert(id);
  }
  if (!options.IsExportFlagSet(EXPORT_KEEP_UNUSED_MATERIALS))
    for (unsigned int id : present)
      if (!used.IsFound(id)) table.RemoveMaterial(id);
  for (unsigned int pos = used.GetFirst(); pos != kHashEndPosition;) {
    unsigned int id = 0, faces = 0;
    used.GetNext(pos, id, faces);
    if (id == kNoMaterialID || present.contains(id)) continue;
    unsigned int wanted = id;
    table.CreateNewMaterial(wanted);
  }
}

void RenameForFormat(C3DScene& scene, CSceneExportOptions& options) {
  const bool unique = options.IsExportFlagSet(EXPORT_FIX_NAMES);
  if (!unique && options.GetNodeNameRule() == 0 && options.GetMaterialNameRule() == 0 && options.GetNameMode() != 1)
    return;
  CXStringSetW used;
  const unsigned int nodeRule = options.GetNodeNameRule();
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) {
    const String old = node->GetName();
    const String name = C3DScene::MakeValidExportName(unique, old, used, nodeRule & 0xFFFFFF, nodeRule >> 24,
                                                      options.GetNameMode(), node->GetBaseObject()->GetTypeString());
    if (name == old) continue;
    Info(options, kObjectRenamedString, L"Changing object name from %s to %s", Text(old), Text(name));
    node->SetName(name);
  }
  used.Clear();
  const unsigned int materialRule = options.GetMaterialNameRule();
  const String fallback = LoadResourceString(IDS_MATERIAL_WORD, L"Material");
  CMaterials& table = scene.GetMaterials();
  for (unsigned int at = table.GetFirst(); at != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    table.GetNext(at, id, material);
    if (material == nullptr) continue;
    const String old = material->GetName();
    const String name = C3DScene::MakeValidExportName(unique, old, used, materialRule & 0xFFFFFF, materialRule >> 24,
                                                      options.GetNameMode(), fallback);
    if (name == old) continue;
    Info(options, kMaterialRenamedString, L"Changing material name from %s to %s", Text(old), Text(name));
    material->SetName(name);
  }
}

}  // namespace

void C3DScene::NameUnnamedNodes() {
  std::map<unsigned int, int> counters;
  C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) {
    C3DBaseObject* object = node->GetBaseObject();
    if (object == nullptr || !node->GetName().IsEmpty()) continue;
    String name;
    name.Format(L"%s %d", Text(object->GetTypeString()), ++counters[object->GetKindOf()]);
    node->SetName(name);
  }
}

C3DScene* C3DScene::InitExport(CSceneExportOptions& options) {
  // A working copy left over from an earlier write is released first.
  ReleaseExport(options);
  C3DScene* work = this;
  if (!options.IsExportFlagSet(EXPORT_SCENE_ITSELF)) {
    work = Copy(GetRoot(), 0, nullptr);
    if (work == nullptr) return nullptr;
    // The copy takes the materials its nodes use; those that no face uses
    // follow when the options keep them.
    if (options.IsExportFlagSet(EXPORT_KEEP_UNUSED_MATERIALS)) work->CopyMaterials(this, 0x1, nullptr);
    options.SetExportScene(work);
  }
  work->SetFilename(CFileNameSpec(options.GetTargetPath(), 0));
  if (InitExport(options, work)) return work;
  if (work != this) {
    options.SetExportScene(nullptr);
    DeleteMe(work);
  }
  return nullptr;
}

bool C3DScene::InitExport(CSceneExportOptions& options, C3DScene* scene) {
  if (scene == nullptr) return false;
  const auto start = timeGetTick();
  C3DScene& s = *scene;
  ScaleToUnit(s, options);
  RemoveUnwritten(s, options);
  PrepareObjects(s, options);

  const unsigned long long backFaceMode = options.GetExportFlags() & kBackFaceMode;
  if (backFaceMode == EXPORT_DUPLICATE_DOUBLE_SIDED) {
    const int made = s.CreateBackfaceNodes(nullptr, 1, nullptr);
    Info(options, kBackNodesString, L"Creating %d new nodes for keeping back face materials", made);
  }
  if (options.IsExportFlagSet(EXPORT_GLOBAL_COORDINATES)) {
    s.ConvertToGlobalCoordinates(nullptr);
    Info(options, kGlobalString, L"Converting %s from local to global coordinates",
         Text(LoadResourceString(kWholeSceneString, L"Whole scene")));
  }
  Regroup(s, options);
  if (options.IsExportFlagSet(EXPORT_PROJECTED_UVW) && s.GenerateUVW())
    Info(options, IDS_CREATING_UV, L"Creating UV for the scene");
  Triangulate(s, options);
  if (s.OrientScene(options.GetOrientation(), false))
    Info(options, IDS_CHANGE_ORIENTATION, L"Change scene orientation");
  if (s.SwapCoordinates(options.GetCoordinateSwap())) Info(options, IDS_SWAP_COORDINATES, L"Swap coordinates");
  if (options.IsExportFlagSet(EXPORT_UNIFY_UVW_CHANNELS)) GlobalizeChannels(s, options);
  if (options.IsExportFlagSet(EXPORT_CONCATENATE_ALL)) {
    if (C3DSceneNode* joined = s.Concatenate(nullptr, kConcatenateAll, nullptr, nullptr)) {
      joined->SetName(fileStripPath(options.GetTargetPath(), false));
      Info(options, IDS_CONCATENATING_SCENE, L"Concatenating 3D scene");
    }
  }
  if (options.IsExportFlagSet(EXPORT_GENERATE_NORMALS)) {
    s.GenerateNormals(nullptr, kExportNormals, 0);
    Info(options, kGeneratingNormalsString, L"Generating normals");
  }
  if (options.IsExportFlagSet(EXPORT_DISCONNECT_DISCONTINUITIES) &&
      s.DisconnectBorderFaces(kEveryChannel, kSeamPointFlag, kSeamFaceFlag)) {
    const String path = s.GetFilename();
    Info(options, kDisconnectingString, L"Disconnecting faces which have several UV for %s",
         Text(fileStripPath(path, false)));
  }
  ApplyLimits(s, options);
  KeepUsedMaterials(s, options);
  if (options.IsExportFlagSet(EXPORT_MOVE_TEXTURES))
    s.CopyTextures(options.GetTargetPath(), options.GetTextureFolder(), &options);
  s.NameUnnamedNodes();
  RenameForFormat(s, options);

  if (IsLogFileEnabled()) WriteToLogFile("C3DScene::InitExport time %d ms\n", int(timeGetTick() - start));
  if (s.GetChildCount(nullptr, kGeomObjectKinds, 0, true) == 0) {
    Log(options, IoLogInfo::levelError, kNothingToSaveString, L"The scene have no object to save.");
    return false;
  }
  return true;
}

void C3DScene::ReleaseExport(CSceneExportOptions& options) {
  C3DScene* scene = options.GetExportScene();
  if (scene == nullptr) return;
  options.SetExportScene(nullptr);
  DeleteMe(scene);
}
