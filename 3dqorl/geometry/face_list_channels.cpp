// The members of the face lists that keep the channels of a geometry bundle
// in step with the faces: flipping a face, cleaning an object's faces and
// points, triangulating into destination channels and sorting by material.
// The channels are reached through the object model's hooks.
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_list_triangulate.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/object_hooks.h"
#include "qorltools/services/worker_count.h"

namespace {

constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

// Faces per block of the clean's passes on the team, and the fewest faces
// for a team.
constexpr int kCleanBlock = 1 << 14;
constexpr int kCleanTeamFaces = 1 << 15;

// The source channel set of a bundle, or null.
CDependentChannels* SourceChannels(const CGeomInfo* info) {
  return info != nullptr ? const_cast<CGeomInfo*>(info)->GetSrcChannels(false) : nullptr;
}

// The face lists of the source channels that cleaning keeps in step:
// channels without a face list and generated channels are left alone.
std::vector<CFaceList*> ChannelFaceLists(const CGeomInfo* info) {
  std::vector<CFaceList*> lists;
  const CDependentChannels* channels = SourceChannels(info);
  CChannelLists channel;
  for (int i = 0; i < GeomChannelCount(channels); ++i)
    if (GeomChannelAt(channels, i, channel) && channel.faces != nullptr && !channel.generated)
      lists.push_back(channel.faces);
  return lists;
}

// Renumbers every corner of every face through map (corners beyond it, or
// mapped to kNoIndex, stay); a face that used a removed point (mapped to
// kNoIndex) gets FACE_INVALID. True when a corner changed.
bool RenumberCorners(CFaceList& faces, const CXArray<unsigned int, unsigned int>& map, bool& lostPoint) {
  const unsigned int size = static_cast<unsigned int>(map.GetSize());
  const unsigned int* m = map.GetData();
  bool changed = false;
  lostPoint = false;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    int n = 0;
    int* c = faces.GetIndexes(f, n);
    for (int k = 0; k < n; ++k) {
      if (c[k] < 0 || static_cast<unsigned int>(c[k]) >= size) continue;
      const unsigned int to = m[c[k]];
      if (to == kNoIndex) {
        faces.SetFaceFlag(f, FACE_INVALID, true);
        lostPoint = true;
      } else if (to != static_cast<unsigned int>(c[k])) {
        c[k] = static_cast<int>(to);
        changed = true;
      }
    }
  }
  return changed;
}

void ReverseFace(CFaceList& list, unsigned int face) {
  CFace view;
  if (list.GetFace(face, view)) view.Flip();
}

}  // namespace

// ---------------------------------------------------------------------------
// Flipping

void C3DFaceList::Flip(const CGeomInfo* info, int face) {
  if (face < 0 || unsigned(face) >= GetSize() || IsFaceSkipped(unsigned(face))) return;
  ReverseFace(*this, unsigned(face));
  const CDependentChannels* channels = SourceChannels(info);
  CChannelLists channel;
  for (int c = 0; c < GeomChannelCount(channels); ++c) {
    CFaceList* faces = GeomChannelAt(channels, c, channel) ? channel.faces : nullptr;
    if (faces && unsigned(face) < faces->GetSize() && !faces->IsFaceSkipped(unsigned(face)))
      ReverseFace(*faces, unsigned(face));
  }
}

// ---------------------------------------------------------------------------
// Cleaning

void CFaceList::CleanPointsIndex(const CGeomInfo* info) {
  const std::vector<CFaceList*> channels = ChannelFaceLists(info);
  auto invalidate = [&](unsigned int face) {
    SetFaceFlag(face, FACE_INVALID, true);
    for (CFaceList* list : channels)
      if (face < list->GetSize()) list->SetFaceFlags(face, FACE_INVALID | FACE_UNDEFINED, true);
  };
  // Triangles lose no corner: blocks of faces judge theirs side by side
  // (each face's flags are its own) and list the other faces, which are
  // then cleaned in order on the calling thread.
  const int count = static_cast<int>(GetSize());
  const int blocks = count <= 0 ? 0 : (count - 1) / kCleanBlock + 1;
  std::vector<std::vector<unsigned int>> polygons(static_cast<size_t>(blocks));
  OMPForBlocks(count, kCleanBlock, kCleanTeamFaces, [&](int begin, int end) {
    std::vector<unsigned int>& others = polygons[static_cast<size_t>(begin / kCleanBlock)];
    for (unsigned int i = static_cast<unsigned int>(begin); i < static_cast<unsigned int>(end); ++i) {
      if (IsFaceSkipped(i)) continue;
      int n = 0;
      const int* c = GetIndexes(i, n);
      if (n != 3) {
        others.push_back(i);
        continue;
      }
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) invalidate(i);
    }
  });
  for (const std::vector<unsigned int>& block : polygons)
    for (const unsigned int i : block) {
      int n = 0;
      int* c = GetIndexes(i, n);
      // Repeats (a, a) and spikes (a, b, a): corner k goes when it equals the
      // next or the one after, and position k is examined again.
      for (int k = 0; n >= 3 && k < n;) {
        if (c[k] != c[(k + 1) % n] && c[k] != c[(k + 2) % n]) {
          ++k;
          continue;
        }
        m_records.RemoveEntry(i, static_cast<unsigned int>(k));
        --n;
        for (CFaceList* list : channels)
          if (!list->IsFaceSkipped(i) && list->GetFaceSize(i) > k)
            list->m_records.RemoveEntry(i, static_cast<unsigned int>(k));
      }
      if (n < 3) invalidate(i);
    }
}

bool CFaceList::Clean(const CGeomInfo* info) {
  CXArray<unsigned int, unsigned int> faceMap;
  bool facesRemoved = Clean(info, true, &faceMap);

  bool pointsRemoved = false;
  bool renumbered = false;
  CXArray<unsigned int, unsigned int> pointMap;
  CPointList* points = info != nullptr ? const_cast<CGeomInfo*>(info)->GetSrcPointList(false) : nullptr;
  if (points != nullptr) {
    pointsRemoved = points->Clean(this, &pointMap);
    if (pointsRemoved) {
      // Every kept face follows the new numbering, skipped faces included;
      // a face that still used a removed point is removed as well.
      bool lostPoint = false;
      renumbered = RenumberCorners(*this, pointMap, lostPoint);
      points->SetFlag(POINTLIST_CHANGED, true);
      CXArray<unsigned int, unsigned int> second;
      if (lostPoint && Clean(info, false, &second)) {
        if (faceMap.GetSize() == 0) {
          faceMap.Copy(second);
        } else {
          unsigned int* m = faceMap.GetData();
          for (int k = 0; k < faceMap.GetSize(); ++k)
            if (m[k] != kNoIndex) m[k] = second[static_cast<int>(m[k])];
        }
        facesRemoved = true;
      }
    }
  }
  if ((facesRemoved && !pointsRemoved) || renumbered) SetFlag(FACELIST_CHANGED, true);

  int channelsChanged = 0;
  const CGeometryObjectHooks& hooks = GetGeometryObjectHooks();
  if (CDependentChannels* channels = SourceChannels(info); channels != nullptr && hooks.cleanChannels != nullptr)
    channelsChanged = hooks.cleanChannels(*channels, info, &faceMap, &pointMap);
  return facesRemoved || pointsRemoved || channelsChanged > 0;
}

// ---------------------------------------------------------------------------
// Triangulation and sorting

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
      GeomAddRefChannels(sourceChannels);
      info->SetChannels(sourceChannels, sourceChannels, 2);
    }
    return int(n);
  }

  if (C3DFaceList* destination = info->GetDst3DFaceList(false)) destination->Inherit(*this);
  else info->SetFaceList(info->GetSrcFaceList(false), new C3DFaceList(this), 2);

  // The channels of the kinds asked for, shared, and one counterpart of each
  // in the destination set.
  const CGeometryObjectHooks& hooks = GetGeometryObjectHooks();
  std::vector<int> counterpart;
  const bool channels = sourceChannels != nullptr && hooks.triangulationChannels != nullptr;
  if (channels) hooks.triangulationChannels(*info, channelTypes, counterpart);

  const int written = DoTriangulation(info, total, mode, properties, state);

  // The destination channels index the shared channels' values.
  if (written > 0 && channels && hooks.shareChannelValues != nullptr) hooks.shareChannelValues(*info, counterpart);
  return written;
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
  // Invalid channels no longer follow the faces and are left as they are.
  const CDependentChannels* channels = SourceChannels(info);
  CChannelLists channel;
  for (int k = 0; k < GeomChannelCount(channels); ++k)
    if (GeomChannelAt(channels, k, channel) && channel.faces && !channel.invalid)
      channel.faces->ReorderFaces(permutation, count, false);
  delete[] order;
  return true;
}
