// CFaceList: cleaning and reordering. Degenerate faces are marked and
// removed with every chunk and channel in step, unused points dropped and
// the corners renumbered, faces permuted by an index array.
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list.h"

namespace {

constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

// The face lists of the source channels that cleaning keeps in step:
// channels without a face list and channels with channel flag 0x8 are left
// alone.
std::vector<CFaceList*> ChannelFaceLists(const CGeomInfo* info) {
  std::vector<CFaceList*> lists;
  if (info == nullptr) return lists;
  const CDependentChannels* channels = const_cast<CGeomInfo*>(info)->GetSrcChannels(false);
  const int n = channels != nullptr ? channels->GetSize() : 0;
  for (int i = 0; i < n; ++i) {
    const CChannel* channel = channels->GetChannelByIndex(i);
    if (channel != nullptr && channel->GetFaceList() != nullptr && !channel->IsFlagSet(0x8))
      lists.push_back(channel->GetFaceList());
  }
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

// The channels follow the faces removed from the object: each channel face
// list loses the same faces, then the channel values no face uses are
// dropped and the channel corners renumbered. The number of channels that
// changed.
int CleanChannels(const CGeomInfo* info, const CXArray<unsigned int, unsigned int>& faceMap) {
  const CDependentChannels* channels = const_cast<CGeomInfo*>(info)->GetSrcChannels(false);
  if (channels == nullptr) return 0;
  int changed = 0;
  for (int i = 0; i < channels->GetSize(); ++i) {
    CChannel* channel = channels->GetChannelByIndex(i);
    CFaceList* faces = channel != nullptr ? channel->GetFaceList() : nullptr;
    if (faces == nullptr) continue;
    bool touched = false;
    if (faceMap.GetSize() != 0 && faces->GetSize() == static_cast<unsigned int>(faceMap.GetSize()))
      touched = faces->KeepFaces(faceMap.GetData());
    if (CPointList* values = channel->GetPointList()) {
      CXArray<unsigned int, unsigned int> valueMap;
      if (values->Clean(faces, &valueMap)) {
        bool lost = false;
        RenumberCorners(*faces, valueMap, lost);
        touched = true;
      }
    }
    if (touched) ++changed;
  }
  return changed;
}

}  // namespace

void CFaceList::CleanPointsIndex(const CGeomInfo* info) {
  const std::vector<CFaceList*> channels = ChannelFaceLists(info);
  auto invalidate = [&](unsigned int face) {
    SetFaceFlag(face, FACE_INVALID, true);
    for (CFaceList* list : channels)
      if (face < list->GetSize()) list->SetFaceFlags(face, FACE_INVALID | FACE_UNDEFINED, true);
  };
  for (unsigned int i = 0; i < GetSize(); ++i) {
    if (IsFaceSkipped(i)) continue;
    int n = 0;
    int* c = GetIndexes(i, n);
    if (n == 3) {
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) invalidate(i);
      continue;
    }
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

bool CFaceList::KeepFaces(const unsigned int* faceMap) {
  const unsigned int oldCount = GetSize();
  unsigned int kept = 0;
  uint64_t bytes = 0;
  for (unsigned int k = 0; k < oldCount; ++k) {
    if (faceMap[k] == kNoIndex) continue;
    ++kept;
    bytes += CFaceRecords::RecordBytes(m_records.GetCount(k));
  }
  if (kept == oldCount) return false;
  Changed();
  if (kept == 0) {
    RemoveAll();
    return true;
  }
  // The kept records are written once, in order and without spare room,
  // into a new buffer; the chunk elements move down in place.
  CFaceRecords records(4);
  records.Reserve(bytes, false);
  records.ReserveRecords(kept);
  for (unsigned int k = 0; k < oldCount; ++k) {
    const unsigned int j = faceMap[k];
    if (j == kNoIndex) continue;
    records.AppendRecord(m_records.GetData(k), m_records.GetCount(k), false);
    if (j != k) m_chunks.CopyData(j, k, m_chunks);
  }
  m_records.Swap(records);
  m_chunks.SetDataSize(kept, false, kNoIndex);
  m_faceCount = static_cast<int32_t>(kept);
  FreeExtra();
  return true;
}

bool CFaceList::Clean(const CGeomInfo* info, bool cleanPointsIndex, CXArray<unsigned int, unsigned int>* faceMap) {
  if (cleanPointsIndex) CleanPointsIndex(info);
  const unsigned int count = GetSize();
  CXArray<unsigned int, unsigned int> own;
  CXArray<unsigned int, unsigned int>& map = faceMap != nullptr ? *faceMap : own;
  map.SetSize(static_cast<int>(count));
  unsigned int* m = map.GetData();
  unsigned int j = 0;
  for (unsigned int k = 0; k < count; ++k) m[k] = IsFaceFlagSet(k, FACE_INVALID) ? kNoIndex : j++;
  if (j == count) {
    map.RemoveAll(false);
    return false;
  }
  return KeepFaces(m);
}

bool CFaceList::Clean(const CGeomInfo* info) {
  CXArray<unsigned int, unsigned int> faceMap;
  bool facesRemoved = Clean(info, true, &faceMap);

  bool pointsRemoved = false;
  bool renumbered = false;
  CPointList* points = info != nullptr ? const_cast<CGeomInfo*>(info)->GetSrcPointList(false) : nullptr;
  if (points != nullptr) {
    CXArray<unsigned int, unsigned int> pointMap;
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
  if (info != nullptr && const_cast<CGeomInfo*>(info)->GetSrcChannels(false) != nullptr)
    channelsChanged = CleanChannels(info, faceMap);
  return facesRemoved || pointsRemoved || channelsChanged > 0;
}

bool CFaceList::ReorderFaces(const unsigned int* order, unsigned int count, bool inverse) {
  if (order == nullptr || count == 0 || count != GetSize()) return false;
  // The work array: first the inverse of order, which finds a value out of
  // range or met twice before anything moves.
  std::vector<unsigned int> w(count, kNoIndex);
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned int v = order[i];
    if (v >= count || w[v] != kNoIndex) return false;
    w[v] = i;
  }
  if (!inverse) w.assign(order, order + count);

  // Each cycle of the permutation moves through one held face: position p
  // receives face w[p], and the held face ends where the cycle closes.
  CSingleFace held(*this);
  for (unsigned int i = 0; i < count; ++i) {
    if (w[i] == kNoIndex || w[i] == i) continue;
    CopyTo(static_cast<int>(i), held);
    unsigned int p = i;
    for (;;) {
      const unsigned int s = w[p];
      w[p] = kNoIndex;
      if (s == i) break;
      CopyFace(p, s, false);
      p = s;
    }
    CopyFrom(static_cast<int>(p), held);
  }
  Changed();
  return true;
}

bool CFaceList::UpdateIndex(const unsigned int* map, unsigned int count, bool skipSkipped) {
  if (map == nullptr || count == 0) return false;
  bool changed = false;
  for (unsigned int f = 0; f < GetSize(); ++f) {
    if (skipSkipped && IsFaceSkipped(f)) continue;
    int n = 0;
    int* c = GetIndexes(f, n);
    for (int k = 0; k < n; ++k) {
      if (c[k] < 0 || static_cast<unsigned int>(c[k]) >= count) continue;
      const unsigned int to = map[c[k]];
      if (to == kNoIndex || to == static_cast<unsigned int>(c[k])) continue;
      c[k] = static_cast<int>(to);
      changed = true;
    }
  }
  return changed;
}

bool CFaceList::UpdateIndex(const CXArray<unsigned int, unsigned int>* map, bool skipSkipped) {
  if (map == nullptr) return false;
  return UpdateIndex(map->GetData(), static_cast<unsigned int>(map->GetSize()), skipSkipped);
}
