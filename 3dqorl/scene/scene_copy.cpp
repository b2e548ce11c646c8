// Scene copies: whole scenes, subtrees and single nodes copied into another
// scene (or this one) through an object creator, shared objects kept shared
// across scenes through the creator's id map, and the materials the copied
// objects use copied with them.
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"

namespace {

// The material copy of a scene copy: only the listed ids the destination
// lacks.
constexpr unsigned int kCopyUsedMaterials = 0x1 | 0x4;

// Whether any node of the scene is selected.
bool AnyNodeSelected(C3DScene& scene) {
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos))
    if (node->IsOneFlagSet(SCENE_NODE_SELECTED)) return true;
  return false;
}

// Whether the copy flags exclude the kind of object.
bool IsKindExcluded(unsigned int flags, unsigned int kind) {
  return ((flags & C3DScene::copySkipPolygons) && kind == OBJECT_KIND_POLYGON) ||
         ((flags & C3DScene::copySkipPatches) && kind == OBJECT_KIND_PATCH) ||
         ((flags & C3DScene::copySkipCurves) && kind == OBJECT_KIND_CURVE) ||
         ((flags & C3DScene::copySkipGroups) && kind == OBJECT_KIND_GROUP);
}

// The first node of the scene showing the object of that id.
C3DSceneNode* FindNodeOfObject(C3DScene& scene, unsigned long long id) {
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos))
    if (node->GetBaseObject() != nullptr && node->GetObjectID() == id) return node;
  return nullptr;
}

// The caller's creator retargeted to the destination, or the local one.
C3DObjectCreator* UseCreator(C3DObjectCreator* creator, C3DObjectCreator& local, C3DScene* destination) {
  if (creator == nullptr) return &local;
  creator->SetScene(destination);
  return creator;
}

}  // namespace

C3DScene* C3DScene::Copy(C3DSceneNode* from, unsigned int flags, C3DObjectCreator* creator) const {
  const unsigned long long start = timeGetTick();
  LogFileAddTab(true);
  C3DScene* scene = C3DScene::Create();
  scene->Inherit(this, flags);
  C3DObjectCreator local(scene);
  CopyChilds(scene, scene->GetRoot(), from != nullptr ? from : GetRoot(), flags, UseCreator(creator, local, scene));
  // A creator may give the copy objects of its own whose faces name
  // materials the source nodes did not show (a reducible object keeps its
  // faces aside while it is reduced): those come along too.
  CHashMap<unsigned int, unsigned int, unsigned int> used;
  if (scene->GetMaterials(scene->GetRoot(), used, true) != 0)
    scene->GetMaterials().CopyMaterials(m_materials, kCopyUsedMaterials, this, &used);

  bool any = false;
  C3DNodePos pos = scene->GetFirstNode(~0u, iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (node->GetBaseObject() == nullptr || node->GetObjectKindOf() != 0) {
      any = true;
      break;
    }
  if (!any) {
    DeleteMe(scene);
    scene = nullptr;
  }
  LogFileAddTab(false);
  if (IsLogFileEnabled()) WriteToLogFile("C3DScene::Copy time %d ms\n", int(timeGetTick() - start));
  return scene;
}

void C3DScene::CopyChilds(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* sourceParent,
                          unsigned int flags, C3DObjectCreator* creator) const {
  if (destination == nullptr) return;
  // One creator for the whole walk, so that its id map keeps shared
  // objects shared across the calls.
  C3DObjectCreator local(destination);
  creator = UseCreator(creator, local, destination);
  auto* self = const_cast<C3DScene*>(this);
  if (sourceParent == nullptr) sourceParent = GetRoot();
  if (destinationParent == nullptr) destinationParent = destination->GetRoot();
  const bool selection = (flags & copySelected) && AnyNodeSelected(*self);
  for (C3DSceneNode* child = sourceParent->GetFirstChildNode(); child != nullptr;
       child = child->GetNextSiblingNode()) {
    C3DSceneNode* copy = nullptr;
    if (!selection || child->IsOneFlagSet(SCENE_NODE_SELECTED))
      copy = CopySingleNode(destination, destinationParent, child, flags | copyInnerCalls, creator);
    if (child->GetFirstChildNode() == nullptr || (flags & copyNoChildren)) continue;
    if (flags & copyFlatten)
      CopyChilds(destination, destinationParent, child, flags | copyInnerCalls | copySkipGroups, creator);
    else if (copy != nullptr || selection)
      CopyChilds(destination, copy, child, flags | copyInnerCalls, creator);
  }
  InheritNode(destination, sourceParent, flags);
}

C3DSceneNode* C3DScene::CopyNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* source,
                                 unsigned int flags, C3DObjectCreator* creator) const {
  if (destination == nullptr) return nullptr;
  C3DObjectCreator local(destination);
  creator = UseCreator(creator, local, destination);
  C3DSceneNode* node = CopySingleNode(destination, destinationParent, source, flags | copyInnerCalls, creator);
  if (node != nullptr) CopyChilds(destination, node, source, flags | copyInnerCalls, creator);
  InheritNode(destination, source, flags);
  return node;
}

C3DSceneNode* C3DScene::CopySingleNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* source,
                                       unsigned int flags, C3DObjectCreator* creator) const {
  if (source == nullptr || destination == nullptr) return nullptr;
  C3DObjectCreator local(destination);
  creator = UseCreator(creator, local, destination);
  if (destinationParent == nullptr) destinationParent = destination->GetRoot();
  C3DBaseObject* object = source->GetBaseObject();
  if (!creator->CanProcess(source, object)) return nullptr;
  if ((flags & copySkipHidden) && source->IsOneFlagSet(SCENE_NODE_HIDDEN)) return nullptr;
  if (object != nullptr && IsKindExcluded(flags, object->GetKindOf())) return nullptr;

  C3DSceneNode* node = nullptr;
  unsigned long long mapped = 0;
  // A creator used for an earlier copy maps ids of another scene: without a
  // holder here the object is copied afresh rather than the node dropped.
  C3DSceneNode* holder = nullptr;
  if (destination != this && object != nullptr && object->IsInstanciated() &&
      creator->GetObjectIDMap().Find(object->GetObjectID(), mapped))
    holder = FindNodeOfObject(*destination, mapped);
  if (holder != nullptr) {
    node = source->Copy(0x100, creator);
    if (node == nullptr) return nullptr;
    // Bound first, so that the shared object never leaves its scene.
    destination->AddNode(destinationParent, node, false);
    node->SetObject(holder->GetBaseObject()->Copy(0x10, creator), true);
  } else {
    node = source->Copy(0, creator);
    if (node == nullptr) return nullptr;
    destination->AddNode(destinationParent, node, false);
    // The copy's id is settled once it is bound to the destination.
    if (object != nullptr && node->GetBaseObject() != nullptr)
      creator->GetObjectIDMap().Insert(object->GetObjectID(), node->GetObjectID());
  }

  if (flags & copyRecordSource) node->GetCustomData().SetPtr(kCopySourceKey, source);
  if (!(flags & copyInnerCalls))
    if (C3DGeomObject* geom = source->GetGeomObject()) {
      CMaterialHashMap ids;
      geom->GetMaterialsHashMap(ids, true, true);
      destination->GetMaterials().CopyMaterials(m_materials, kCopyUsedMaterials, this, &ids);
    }
  return node;
}

void C3DScene::CopyMaterials(const C3DScene* source, unsigned int flags,
                             const CHashMap<unsigned int, unsigned int, unsigned int>* ids) {
  if (source != nullptr) m_materials.CopyMaterials(source->m_materials, flags, this, ids);
}

void C3DScene::Inherit(const C3DScene* source, unsigned int flags) {
  if (source == nullptr) return;
  if (!(flags & copyNoCustomData)) m_customData = source->m_customData;
  // The parser's record is shared, not copied.
  CParserSceneInfo* info = source->GetParserInfo();
  if (info == GetParserInfo()) return;
  if (info != nullptr) info->AddRef();
  SetParserInfo(info);
}

void C3DScene::InheritNode(C3DScene* destination, C3DSceneNode* node, unsigned int flags) const {
  if (destination == nullptr || (flags & copyInnerCalls)) return;
  CHashMap<unsigned int, unsigned int, unsigned int> ids;
  const_cast<C3DScene*>(this)->GetMaterials(node, ids, false);
  destination->GetMaterials().CopyMaterials(m_materials, kCopyUsedMaterials, this, &ids);
}

bool C3DScene::AddScene(const C3DScene* other, unsigned int flags, C3DObjectCreator* creator) {
  if (other == nullptr) return false;
  C3DObjectCreator local(this);
  other->CopyChilds(this, GetRoot(), other->GetRoot(), flags, UseCreator(creator, local, this));
  Inherit(other, flags);
  return true;
}
