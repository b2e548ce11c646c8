#include "3dqorl/geometry/face_list_triangulate.h"

#include <algorithm>
#include <vector>

#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/polygon_triangulation.h"

int C3DFaceList::DoTriangulation(const CGeomInfo* info, unsigned int total, int mode, _FACE_PROPERTIES properties,
                                 bool state) {
  CGeomInfo* bundle = const_cast<CGeomInfo*>(info);
  C3DFaceList* destination = bundle->GetDst3DFaceList(false);
  if (destination == nullptr) return 0;
  const unsigned int n = GetSize();
  const int channels = info->GetChannelSize();

  // One record per destination face, of the capacity it will need.
  std::vector<unsigned int> capacities;
  if (mode != TRIANGULATE_ALL) {
    capacities.reserve(total);
    for (unsigned int f = 0; f < n; ++f) {
      const int corners = GetFaceSize(f);
      if (corners < 4 || !IsFaceSelectedForTriangulation(GetFaceFlags(f), properties, state))
        capacities.push_back(unsigned(corners));
      else
        capacities.insert(capacities.end(), size_t(corners - 2), 3u);
    }
  }
  auto sizeList = [&](CFaceList& list) {
    if (mode == TRIANGULATE_ALL) {
      EmptyFaceList(list);
      list.SetSize(int(total), 3, CFaceList::SETSIZE_NORMAL, -1);
    } else {
      list.SetSize(int(capacities.size()), capacities.data(), 3, -1);
    }
  };
  sizeList(*destination);
  for (int k = 0; k < channels; ++k) {
    CFaceList *source, *target;
    GetTriangulationChannelLists(info, k, source, target);
    if (source && target) sizeList(*target);
  }

  CTriangulateFaceHelper* helper = C3DFace::InitTriangulation(info);
  C3DFace face;
  unsigned int o = 0;
  for (unsigned int g = 0; g < n; ++g) {
    GetFace(g, face);
    if (IsFaceSelectedForTriangulation(face.GetFlags(), properties, state)) {
      o += unsigned(face.Triangulate(helper, int(g), int(o)));
      continue;
    }
    // Kept as it is, with its channel faces.
    destination->CopyFace(o, face, face.IsEmpty());
    for (int k = 0; k < channels; ++k) {
      CFaceList *source, *target;
      GetTriangulationChannelLists(info, k, source, target);
      if (source == nullptr || target == nullptr) continue;
      CFace channelFace;
      if (source->GetFace(g, channelFace)) target->CopyFace(o, channelFace, channelFace.IsEmpty());
    }
    ++o;
  }
  C3DFace::ReleaseTriangulation(helper);

  ResizeTriangleList(*destination, o);
  destination->SetFlag(FACELIST_CHANGED, true);
  for (int k = 0; k < channels; ++k) {
    CFaceList *source, *target;
    GetTriangulationChannelLists(info, k, source, target);
    if (source == nullptr || target == nullptr) continue;
    target->SetFlag(FACELIST_CHANGED, true);
    ResizeTriangleList(*target, o);
  }
  return int(destination->GetSize());
}

int* C3DFaceList::Sort(unsigned int flags, unsigned int& count, bool& changed) {
  changed = false;
  count = 0;
  const bool hasBack = HasBackFaceMaterials();
  const unsigned int n = GetSize();
  if (n == 0 || ((flags & FACESORT_BACK) && !hasBack)) return nullptr;
  if (!hasBack && !(flags & FACESORT_BACK_EXISTS)) flags &= ~FACESORT_BOTH;
  const bool both = (flags & FACESORT_BOTH) != 0;
  count = both ? 2 * n : n;

  int* order = new int[count];
  for (unsigned int i = 0; i < n; ++i) order[i] = (flags & FACESORT_BACK) ? ~int(i) : int(i);
  if (both)
    for (unsigned int i = 0; i < n; ++i) order[n + i] = ~int(i);

  const unsigned int key = flags & FACESORT_KEY_MASK;
  if (key <= FACESORT_MATERIAL_FLAGS) {
    // The sort key of every entry, computed once.
    struct Entry {
      unsigned int material;
      unsigned int masked;  // property bits 0x74, for key 2
      unsigned int face;
      int entry;
    };
    const auto entryAt = [&](unsigned int e) {
      const int value = order[e];
      const unsigned int face = value < 0 ? unsigned(~value) : unsigned(value);
      const unsigned int material = value < 0 ? GetBackFaceMaterial(face, true) : GetFaceMaterial(face);
      const unsigned int masked = key == FACESORT_MATERIAL_FLAGS ? (GetFaceFlags(face) & 0x74u) : 0u;
      return Entry{material, masked, face, value};
    };
    // A strict weak order: material (unsigned, -1 last), then for key 2 the
    // larger masked property bits, then the face index, front before back.
    // Faces with equal flags words therefore keep their index order. No two
    // entries are equivalent, so a list in order already (one material, the
    // usual case) is the sorted one: that is seen entry by entry, without the
    // keys' array, and the order is left as it is.
    const auto before = [](const Entry& a, const Entry& b) {
      if (a.material != b.material) return a.material < b.material;
      if (a.masked != b.masked) return a.masked > b.masked;
      if (a.face != b.face) return a.face < b.face;
      return a.entry > b.entry;
    };
    bool inOrder = true;
    Entry last = entryAt(0);
    for (unsigned int e = 1; e < count && inOrder; ++e) {
      const Entry next = entryAt(e);
      inOrder = !before(next, last);
      last = next;
    }
    if (!inOrder) {
      std::vector<Entry> entries(count);
      for (unsigned int e = 0; e < count; ++e) entries[e] = entryAt(e);
      std::sort(entries.begin(), entries.end(), before);
      for (unsigned int e = 0; e < count; ++e) order[e] = entries[e].entry;
    }
  }

  if (flags & FACESORT_BACK)
    for (unsigned int e = 0; e < count; ++e) order[e] = ~order[e];
  if (both) {
    changed = true;
  } else {
    for (unsigned int e = 0; e < count && !changed; ++e) changed = order[e] != int(e);
  }
  return order;
}
