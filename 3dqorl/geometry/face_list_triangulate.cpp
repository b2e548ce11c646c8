#include "3dqorl/geometry/face_list_triangulate.h"

#include <algorithm>
#include <vector>

#include "3dqorl/geometry/channel_fakes.h"
#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/polygon_triangulation.h"

namespace {

// Channel flag: the channel has no values of its own to share.
constexpr unsigned int kChannelNoCleanup = 0x8;
// Channel flag: the channel's faces are not its own (left out of reordering).
constexpr unsigned int kChannelShared = 0x1;

// An empty face list of the kind a channel type uses, with source's chunk
// layout.
CFaceList* NewChannelFaceList(unsigned int type, CFaceList* source) {
  switch (type) {
    case CHANNEL_UVW: return new CUVWFaceList(source);
    case CHANNEL_VC: return new CVCFaceList(source);
    case CHANNEL_WEIGHT: return new CWeightFaceList(source);
    default: return new CNormalFaceList(source);
  }
}

// An empty channel of the same type, id and flags as source.
CChannel* NewEmptyChannel(const CChannel& source) {
  CChannel* channel = new CChannel(source.GetType(), source.GetChannelID());
  unsigned int flags = 0;
  for (unsigned int bit = 1; bit != 0; bit <<= 1)
    if (source.IsFlagSet(bit)) flags |= bit;
  channel->SetFlags(flags);
  if (source.GetFaceList()) channel->SetFaceList(NewChannelFaceList(source.GetType(), source.GetFaceList()));
  return channel;
}

}  // namespace

int C3DFaceList::Triangulate(CGeomInfo* info, unsigned int channelTypes, _FACE_PROPERTIES properties, bool state) {
  if (info == nullptr) return 0;
  const unsigned int n = GetSize();
  unsigned int total = 0, split = 0;
  for (unsigned int f = 0; f < n; ++f) {
    const int corners = GetFaceSize(f);
    if (corners > 3 && IsFaceSelectedForTriangulation(GetFaceFlags(f), properties, state)) {
      total += unsigned(corners - 2);
      ++split;
    } else {
      total += 1;
    }
  }
  const int mode = split == n ? TRIANGULATE_ALL : (split ? TRIANGULATE_SOME : TRIANGULATE_NONE);

  // The points are shared.
  if (CPointList* points = info->GetSrcPointList(false)) {
    points->AddRef();
    info->SetPointList(points, points, 2);
  }
  CDependentChannels* sourceChannels = info->GetSrcChannels(false);

  if (mode == TRIANGULATE_NONE) {
    // Nothing is split: the destination is this list itself.
    AddRef();
    info->SetFaceList(info->GetSrcFaceList(false), this, 2);
    if (sourceChannels) {
      sourceChannels->AddRef();
      info->SetChannels(sourceChannels, sourceChannels, 2);
    }
    return int(n);
  }

  if (C3DFaceList* destination = info->GetDst3DFaceList(false)) destination->Inherit(*this);
  else info->SetFaceList(info->GetSrcFaceList(false), new C3DFaceList(this), 2);

  // The channels of the kinds asked for, shared, and one empty counterpart
  // of each in the destination set.
  CDependentChannels* shared = nullptr;
  std::vector<int> counterpart;
  if (sourceChannels) {
    shared = new CDependentChannels;
    for (int i = 0; i < sourceChannels->GetSize(); ++i) {
      CChannel* channel = sourceChannels->GetChannelByIndex(i);
      if (!(channel->GetType() & channelTypes) || channel->IsFlagSet(kChannelNoCleanup)) continue;
      channel->AddRef();
      shared->Add(channel);
    }
    CDependentChannels* destinationSet = info->GetDstChannels(false);
    const bool fresh = destinationSet == nullptr;
    if (fresh) destinationSet = new CDependentChannels;
    for (int i = 0; i < shared->GetSize(); ++i) {
      destinationSet->Add(NewEmptyChannel(*shared->GetChannelByIndex(i)));
      counterpart.push_back(i);
    }
    // The bundle now reads the shared set; a source set it owned would
    // otherwise never be released (the shared set holds its own references
    // to the channels it took).
    const bool ownedSource = (info->GetOwnership() & CGeomInfo::OWN_SRC_CHANNELS) != 0;
    info->SetChannels(shared, destinationSet, fresh ? 3 : 1);
    if (ownedSource) DeleteMe(sourceChannels);
  }

  const int written = DoTriangulation(info, total, mode, properties, state);

  // The destination channels index the shared channels' values.
  if (written > 0 && shared) {
    CDependentChannels* destinationSet = info->GetDstChannels(false);
    const int first = destinationSet->GetSize() - int(counterpart.size());
    for (size_t i = 0; i < counterpart.size(); ++i) {
      CChannel* source = shared->GetChannelByIndex(counterpart[i]);
      CChannel* target = destinationSet->GetChannelByIndex(first + int(i));
      if (source == nullptr || target == nullptr || source->GetPointList() == nullptr) continue;
      source->GetPointList()->AddRef();
      target->SetPointList(source->GetType(), source->GetPointList(), true);
    }
  }
  return written;
}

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
    std::vector<Entry> entries(count);
    for (unsigned int e = 0; e < count; ++e) {
      const int value = order[e];
      const unsigned int face = value < 0 ? unsigned(~value) : unsigned(value);
      const unsigned int material = value < 0 ? GetBackFaceMaterial(face, true) : GetFaceMaterial(face);
      const unsigned int masked = key == FACESORT_MATERIAL_FLAGS ? (GetFaceFlags(face) & 0x74u) : 0u;
      entries[e] = {material, masked, face, value};
    }
    // A strict weak order: material (unsigned, -1 last), then for key 2 the
    // larger masked property bits, then the face index, front before back.
    // Faces with equal flags words therefore keep their index order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.material != b.material) return a.material < b.material;
      if (a.masked != b.masked) return a.masked > b.masked;
      if (a.face != b.face) return a.face < b.face;
      return a.entry > b.entry;
    });
    for (unsigned int e = 0; e < count; ++e) order[e] = entries[e].entry;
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

bool C3DFaceList::Sort(const CGeomInfo* info, unsigned int flags) {
  if (flags & FACESORT_BOTH) return false;
  unsigned int count = 0;
  bool changed = false;
  int* order = Sort(flags, count, changed);
  if (order == nullptr) return false;
  if (!changed) {
    delete[] order;
    return false;
  }
  const unsigned int* permutation = reinterpret_cast<const unsigned int*>(order);
  ReorderFaces(permutation, count, false);
  CDependentChannels* channels = info ? const_cast<CGeomInfo*>(info)->GetSrcChannels(false) : nullptr;
  for (int k = 0; channels && k < channels->GetSize(); ++k) {
    CChannel* channel = channels->GetChannelByIndex(k);
    if (channel->GetFaceList() && !channel->IsFlagSet(kChannelShared))
      channel->GetFaceList()->ReorderFaces(permutation, count, false);
  }
  delete[] order;
  return true;
}
