// The material members of the 3D face list that read the scene's materials
// and the object's texture-coordinate channels.
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"

namespace {

constexpr int kFirstMapType = 1, kLastMapType = 6;

// The texture channel id of type on one side of the material id of scene;
// -1 without scene or material.
int MaterialChannel(const CGeomInfo* info, unsigned int material, int type, bool front) {
  C3DScene* scene = info ? info->GetScene() : nullptr;
  const C3DMaterial* m = scene ? scene->GetMaterialByID(material) : nullptr;
  if (!m) return -1;
  const unsigned int id = m->GetUVWChannelID(info, static_cast<C3DMaterial::MapType>(type), front);
  return id == kNoMaterialID ? -1 : int(id);
}

}  // namespace

bool C3DFaceList::HasDifferentFrontAndBackUVChannel(const CGeomInfo* info, int type) const {
  if (!info || !info->GetScene() || !info->GetGeomObject()) return false;
  // The map is a cache: building it does not change the faces.
  const CFBMaterialHashMap* map = const_cast<C3DFaceList*>(this)->GetFBMaterialsHashMap(info);
  unsigned int pos = map->GetFirst();
  while (pos != kHashEndPosition) {
    unsigned int count;
    const FBMaterialID& key = map->GetNext(pos, count);
    const int front = MaterialChannel(info, key.GetFront(), type, true);
    const int back = MaterialChannel(info, key.GetBack(), type, false);
    if (back != -1 && back != front) return true;
  }
  return false;
}

bool C3DFaceList::CompareBackAndFrontMaterials(bool remove, bool, CGeomInfo* info) {
  if (!HasBackFaceMaterials()) return true;
  C3DGeomObject* object = info ? info->GetGeomObject() : nullptr;
  CDependentChannels* channels = object ? object->GetChannels() : nullptr;
  const unsigned int n = GetSize();
  for (unsigned int f = 0; f < n; ++f) {
    const unsigned int front = GetFaceMaterial(f);
    if (front != GetBackFaceMaterial(f, false)) return false;
    if (!info) continue;
    for (int type = kFirstMapType; type <= kLastMapType; ++type) {
      const int frontChannel = MaterialChannel(info, front, type, true);
      const int backChannel = MaterialChannel(info, front, type, false);
      if (frontChannel == backChannel) continue;
      // Different ids can still name one channel of the object only when
      // both lookups fail; a side whose channel is missing cannot be shown
      // to repeat the other, so the back sides are kept.
      const CChannel* a = channels ? channels->GetChannelByID(frontChannel, CHANNEL_UVW) : nullptr;
      const CChannel* b = channels ? channels->GetChannelByID(backChannel, CHANNEL_UVW) : nullptr;
      if (a != b || !a) return false;
    }
  }
  if (remove) RemoveBackFaceMaterials();
  return true;
}
