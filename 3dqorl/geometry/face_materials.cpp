/*
 * Counts the faces of a 3D face list by (front, back) material pair and answers per-side questions
 * from those counts. The pair map is a cache in m_materialMap, built on first request in one pass
 * over the unskipped faces and reused until it is dropped or rebuilt. A pair's back is the front
 * material where the face stores none, so the map holds what each side effectively uses. Replacing
 * a material changes the faces and patches an existing map with the same substitution. The
 * comparisons at the end ask the scene and object hooks about texture channels, one working from
 * the pairs, the other face by face.
 */
#include "3dqorl/geometry/face_materials.h"

#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/object_hooks.h"
#include "3dqorl/geometry/point_elements.h"

void CFBMaterialHashMap::AddCount(const FBMaterialID& key, unsigned int count) {
  if (unsigned int* v = Find(key))
    *v += count;
  else
    Insert(key, count);
}

void CFBMaterialHashMap::AddTo(CMaterialCountMap& counts, unsigned int key, unsigned int count) {
  if (unsigned int* v = counts.Find(key))
    *v += count;
  else
    counts.Insert(key, count);
}

// Pairs that share the chosen side add up: (3,5) twice and (3,7) four times give material 3 a
// front count of 6.
void CFBMaterialHashMap::AddSide(CMaterialCountMap& counts, bool back) const {
  unsigned int pos = GetFirst();
  while (pos != kHashEndPosition) {
    unsigned int count;
    const FBMaterialID& key = GetNext(pos, count);
    AddTo(counts, back ? key.GetBack() : key.GetFront(), count);
  }
}

unsigned int CFBMaterialHashMap::GetFrontHash(CMaterialCountMap& counts, bool reset, bool dropNone) const {
  if (reset) counts.Clear();
  AddSide(counts, false);
  // Removal works on the whole of counts, so without reset it also takes out a kNoMaterial entry
  // that was there before the call.
  if (dropNone) counts.Remove(kNoMaterial);
  return counts.GetCount();
}

unsigned int CFBMaterialHashMap::GetBackHash(CMaterialCountMap& counts, bool reset, bool dropNone) const {
  if (reset) counts.Clear();
  if (!m_backSide) return 0;
  AddSide(counts, true);
  if (dropNone) counts.Remove(kNoMaterial);
  // Judged on all of counts, not just on what was added here: entries left from before the call
  // keep the back side marked as used.
  if (counts.GetCount() == 0) {
    m_backSide = 0;
    return 0;
  }
  return counts.GetCount();
}

unsigned int CFBMaterialHashMap::GetFrontBackHash(CMaterialCountMap& counts, bool reset, bool dropNone) const {
  GetFrontHash(counts, reset, false);
  // No reset here, or the front counts just added would be lost. With (3,3) four times and (3,5)
  // twice, material 3 ends at 10 and material 5 at 2.
  GetBackHash(counts, false, false);
  if (dropNone) counts.Remove(kNoMaterial);
  return counts.GetCount();
}

// Works on copies of the matching keys. With (1,2) counted 3 and (4,2) counted 5, replacing front
// 1 by 4 leaves (4,2) with 8 and returns 1.
unsigned int CFBMaterialHashMap::ReplaceMaterial(unsigned int from, unsigned int to, bool back) {
  // Collect first: rewriting while walking would revisit moved keys.
  std::vector<FBMaterialID> keys;
  unsigned int pos = GetFirst();
  while (pos != kHashEndPosition) {
    unsigned int count;
    const FBMaterialID& key = GetNext(pos, count);
    if ((back ? key.GetBack() : key.GetFront()) == from) keys.push_back(key);
  }
  for (const FBMaterialID& key : keys) {
    unsigned int count = 0;
    // The count has to be read before the key is removed, since it moves on to the new key.
    Find(key, count);
    Remove(key);
    AddCount(back ? FBMaterialID(key.GetFront(), to) : FBMaterialID(to, key.GetBack()), count);
  }
  return static_cast<unsigned int>(keys.size());
}

unsigned int CFBMaterialHashMap::ReplaceFrontMaterial(unsigned int from, unsigned int to) {
  return ReplaceMaterial(from, to, false);
}

unsigned int CFBMaterialHashMap::ReplaceBackMaterial(unsigned int from, unsigned int to) {
  return ReplaceMaterial(from, to, true);
}

// ---------------------------------------------------------------------------
// The material members of the 3D face list.

namespace {

// List flag under which removing the back materials also drops the map.
constexpr unsigned int kFaceListDropMaterialMap = 0x200000;

}  // namespace

bool C3DFaceList::HasBackFaceMaterials() const { return m_chunks.HasDataChunk(kBackMaterialChunk); }

// A missing chunk and a stored kNoMaterial are treated alike; orFront decides whether the caller
// sees kNoMaterial or the front material.
unsigned int C3DFaceList::GetBackFaceMaterial(unsigned int face, bool orFront) const {
  const auto* b = static_cast<const uint32_t*>(m_chunks.GetData(kBackMaterialChunk, face));
  const unsigned int back = b ? *b : kNoMaterial;
  return back == kNoMaterial && orFront ? GetFaceMaterial(face) : back;
}

void C3DFaceList::SetBackFaceMaterial(unsigned int face, unsigned int material) {
  if (!HasBackFaceMaterials()) AddDataChunk(kBackMaterialChunk, new CBackFaceMaterialMethods);
  if (auto* b = static_cast<uint32_t*>(m_chunks.GetData(kBackMaterialChunk, face))) *b = material;
}

bool C3DFaceList::RemoveBackFaceMaterials() {
  const bool removed = RemoveDataChunk(kBackMaterialChunk);
  if (removed && (m_listFlags & kFaceListDropMaterialMap)) DropMaterialMap();
  return removed;
}

void C3DFaceList::DeleteFBMaterialsHashMap() { DropMaterialMap(); }

void C3DFaceList::CreateFBMaterialsHashMap() {
  if (m_materialMap)
    m_materialMap->Clear();
  else
    m_materialMap = new CFBMaterialHashMap;
  // Runs of faces with one (front, back) pair are counted together; a pair
  // met again later adds to its total. Skipped faces, the first one
  // included, take no part.
  FBMaterialID key;
  // Zero means no pair has been taken up yet. The key alone cannot tell, because its default value
  // equals the real pair (0,0).
  unsigned int run = 0;
  const unsigned int n = GetSize();
  for (unsigned int f = 0; f < n; ++f) {
    if (IsFaceSkipped(f)) continue;
    const FBMaterialID pair(GetFaceMaterial(f), GetBackFaceMaterial(f, true));
    if (run != 0 && pair == key) {
      ++run;
      continue;
    }
    if (run != 0) m_materialMap->AddCount(key, run);
    key = pair;
    run = 1;
  }
  // The loop stores a run only when a different pair follows, so the last one is stored here.
  if (run != 0) m_materialMap->AddCount(key, run);
}

const CFBMaterialHashMap* C3DFaceList::GetFBMaterialsHashMap(const CGeomInfo* info) {
  UpdateList(info);
  if (!m_materialMap) CreateFBMaterialsHashMap();
  return m_materialMap;
}

// A face counts once per side with withBack. Five unskipped faces of material 7 without back
// materials are pairs (7,7) and give 7 a count of 10, against 5 for the front alone.
unsigned int C3DFaceList::GetMaterialsHashMap(const CGeomInfo* info, CMaterialCountMap& counts, bool withBack,
                                              bool reset) {
  if (reset) counts.Clear();
  const CFBMaterialHashMap* map = GetFBMaterialsHashMap(info);
  if (!map) return counts.GetCount();
  if (withBack) {
    map->GetFrontHash(counts, false, false);
    map->GetBackHash(counts, false, false);
    counts.Remove(kNoMaterial);
  } else {
    map->GetFrontHash(counts, false, true);
  }
  return counts.GetCount();
}

bool C3DFaceList::ReplaceMaterial(unsigned int from, unsigned int to) {
  if (from == to) return false;
  bool changed = false;
  const unsigned int n = GetSize();
  // Front materials of every face, skipped ones included.
  if (m_propertySize >= sizeof(C3DFaceProperty))
    for (unsigned int f = 0; f < n; ++f) {
      // The second 32-bit word of the property record holds the front material.
      uint32_t* p = Property(f);
      if (p && p[1] == from) p[1] = to, changed = true;
    }
  if (HasBackFaceMaterials())
    for (unsigned int f = 0; f < n; ++f)
      if (GetBackFaceMaterial(f, false) == from) {
        // The stored value was compared, without falling back to the front, so a face that has no
        // back of its own goes on following its front.
        SetBackFaceMaterial(f, to);
        changed = true;
      }
  // Both sides are rewritten because pairs hold the effective back. A face with front 1 and no
  // back is (1,1); replacing 1 by 4 makes it (4,1), then (4,4), as a rebuild would.
  if (changed && m_materialMap) {
    m_materialMap->ReplaceFrontMaterial(from, to);
    m_materialMap->ReplaceBackMaterial(from, to);
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Front and back sides against the scene's materials

namespace {

constexpr int kFirstMapType = 1, kLastMapType = 6;

// The texture channel id of type on one side of material; -1 without scene
// or material.
int MaterialChannel(const CGeomInfo* info, unsigned int material, int type, bool front) {
  // The result is also -1 when no materialChannel hook is installed.
  const CGeometrySceneHooks& hooks = GetGeometrySceneHooks();
  return info && hooks.materialChannel ? hooks.materialChannel(*info, material, type, front) : -1;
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
    // A back without a channel (-1) is no difference, while a back channel against a front of -1
    // is one.
    if (back != -1 && back != front) return true;
  }
  return false;
}

// True means the back sides repeat the front ones, which holds trivially without back materials.
// Skipped faces are compared too, and without info only the material ids count.
bool C3DFaceList::CompareBackAndFrontMaterials(bool remove, bool, CGeomInfo* info) {
  if (!HasBackFaceMaterials()) return true;
  // The object's own texture-coordinate channels.
  const CGeometryObjectHooks& hooks = GetGeometryObjectHooks();
  CDependentChannels* channels = nullptr;
  if (C3DGeomObject* object = info ? info->GetGeomObject() : nullptr; object && hooks.objectLists) {
    CPointList* points = nullptr;
    CFaceList* faces = nullptr;
    hooks.objectLists(*object, points, faces, channels);
  }
  const unsigned int n = GetSize();
  for (unsigned int f = 0; f < n; ++f) {
    const unsigned int front = GetFaceMaterial(f);
    // The stored back is compared, so a face marked kNoMaterial fails here unless its front is
    // kNoMaterial as well.
    if (front != GetBackFaceMaterial(f, false)) return false;
    if (!info) continue;
    for (int type = kFirstMapType; type <= kLastMapType; ++type) {
      const int frontChannel = MaterialChannel(info, front, type, true);
      // The front id serves for both lookups, as the two materials are known to be equal by now.
      const int backChannel = MaterialChannel(info, front, type, false);
      if (frontChannel == backChannel) continue;
      // Different ids can still name one channel of the object only when
      // both lookups fail; a side whose channel is missing cannot be shown
      // to repeat the other, so the back sides are kept.
      if (!channels || !hooks.sameUVWChannel || !hooks.sameUVWChannel(*channels, frontChannel, backChannel))
        return false;
    }
  }
  // Reached only after every face has passed, so lookups that fall back to the front return the
  // same materials once the chunk is gone.
  if (remove) RemoveBackFaceMaterials();
  return true;
}
