// Back-face nodes: the back side of an object whose faces carry back
// materials, made into nodes of its own. The source keeps the front side;
// a flipped copy takes the back materials as its materials and the back
// side's texture channels under the ids its materials read on the front.
// Both are then drawn one-sided.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"

namespace {

constexpr unsigned int kBackSuffixString = 9246;

// The texture channel ids the materials of one side of the source's faces
// read: front (pass 1) or back side (pass 2). A pass-2 material whose map
// reads different channels on its two sides records back id -> front id.
std::set<unsigned int> UsedChannels(const C3DGeomObject& source, CMaterials& materials, bool back,
                                    std::map<unsigned int, unsigned int>& rename) {
  std::set<unsigned int> used;
  const C3DFaceList& faces = *source.GetFaceList();
  CGeomInfo info(const_cast<C3DGeomObject*>(&source));
  unsigned int last = kNoMaterialID;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    const unsigned int id = back ? faces.GetBackFaceMaterial(f, false) : faces.GetFaceMaterial(f);
    // The ids depend on the material alone: a run of one material is read
    // once.
    if (id == last || id == kNoMaterialID) continue;
    last = id;
    const C3DMaterial* material = materials.FindByID(id);
    if (material == nullptr) continue;
    for (int type = CMaterialMap::MAP_DIFFUSE; type <= CMaterialMap::MAP_NORMAL; ++type) {
      const auto mapType = CMaterialMap::MapType(type);
      const unsigned int front = material->GetUVWChannelID(&info, mapType, true);
      const unsigned int second = material->GetUVWChannelID(&info, mapType, false);
      used.insert(back ? second : front);
      if (back && front != kNoChannelID && second != kNoChannelID) rename[second] = front;
    }
  }
  return used;
}

// Removes the texture channels whose ids are not in keep, last first.
void KeepChannels(C3DGeomObject& object, const std::set<unsigned int>& keep) {
  CDependentChannels& channels = *object.GetChannels();
  for (int i = channels.GetSize() - 1; i >= 0; --i) {
    CChannel* channel = channels.GetChannelByIndex(unsigned(i), 0, false);
    if (channel != nullptr && channel->GetType() == CHANNEL_UVW && !keep.contains(channel->GetChannelID()))
      channels.RemoveChannel(channel, true);
  }
}

}  // namespace

int C3DScene::CreateBackfaceNodes(C3DSceneNode* start, unsigned int flags, C3DFilter* filter) {
  if (start == nullptr) start = GetRoot();
  const bool marking = IsSceneRoot(start) && (flags == 0 || (flags & 1));
  const bool dropPlainFaces = (flags & 2) != 0;

  std::set<unsigned int> transparent;
  for (unsigned int at = m_materials.GetFirst(); at != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    m_materials.GetNext(at, id, material);
    if (material != nullptr && material->IsTransparent(0)) transparent.insert(id);
  }

  // New nodes wait until the walk is over, with the parent each goes under.
  std::vector<std::pair<C3DSceneNode*, C3DSceneNode*>> added;
  const CXTString<wchar_t> suffix = LoadResourceString(kBackSuffixString, L" (back)");
  C3DNodePos pos = GetFirstNode(kGeomObjectKinds, iterOnce | iterSubtree, start, nullptr);
  if (filter != nullptr) pos.SetFilter(filter);
  C3DGeomObject* source = nullptr;
  while (C3DSceneNode* node = GetNextNode(source, pos)) {
    if (source == nullptr || source->GetFaceList() == nullptr) continue;
    if ((flags & 3) && !source->HasBackFaceMaterials()) continue;

    C3DGeomObject* copy = C3DBaseObject::ToGeomObject(source->Copy(0, nullptr));
    if (copy == nullptr) continue;
    copy->FlipNormals(_FACE_PROPERTIES(0), true);
    C3DFaceList& faces = *copy->GetFaceList();
    std::set<unsigned int> marked;
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      const unsigned int front = faces.IsFaceOneFlagSet(f, kFaceSkipMask) ? kNoMaterialID : faces.GetFaceMaterial(f);
      unsigned int back = faces.GetBackFaceMaterial(f, false);
      if (back == kNoMaterialID) back = front;
      if (dropPlainFaces && (transparent.contains(front) || back == kNoMaterialID || back == front)) {
        faces.SetFaceFlags(f, FACE_INVALID, true);
        continue;
      }
      faces.SetFaceMaterial(f, back);
      if (marking) {
        marked.insert(front);
        marked.insert(back);
      }
    }
    faces.RemoveBackFaceMaterials();
    if (dropPlainFaces) copy->Clean();
    if (copy->GetFaceNbr() == 0) {
      DeleteMe(copy);
      continue;
    }
    for (unsigned int id : marked)
      if (C3DMaterial* material = id != kNoMaterialID ? m_materials.FindByID(id) : nullptr)
        material->SetFaceMode(C3DMaterial::FACE_MODE_SINGLE);

    std::map<unsigned int, unsigned int> rename;
    KeepChannels(*source, UsedChannels(*source, m_materials, false, rename));
    KeepChannels(*copy, UsedChannels(*source, m_materials, true, rename));
    // Renamed after every removal, so that a back channel can take the id
    // of a front channel the copy no longer has.
    CDependentChannels& channels = *copy->GetChannels();
    for (int i = channels.GetSize() - 1; i >= 0; --i) {
      CChannel* channel = channels.GetChannelByIndex(unsigned(i), 0, false);
      if (channel == nullptr || channel->GetType() != CHANNEL_UVW) continue;
      const auto to = rename.find(channel->GetChannelID());
      if (to != rename.end() && to->second != to->first)
        channels.ModifyChannelIDByID(to->second, to->first, CHANNEL_UVW);
    }

    source->GetFaceList()->RemoveBackFaceMaterials();
    source->Invalidate(UPDATE_MATERIALS, true);
    source->SetFaceMode(C3DGeomObject::FACEMODE_SINGLE);
    copy->SetFaceMode(C3DGeomObject::FACEMODE_SINGLE);

    C3DNodeArray shown;
    GetInstancesByID(nullptr, node, shown, true);
    for (int k = 0; k < shown.GetSize(); ++k) {
      C3DSceneNode* twin = shown[k]->Copy(0x100, nullptr);
      twin->SetScene(this);
      twin->SetName(shown[k]->GetName() + suffix);
      twin->SetObject(k == 0 ? copy : copy->Copy(0x10, nullptr), false);
      added.emplace_back(twin, GetParent(shown[k]));
    }
  }

  for (auto& [twin, parent] : added) AddNode(parent, twin, false);
  return int(added.size());
}
