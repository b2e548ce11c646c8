// CFaceList: removing faces through a face map, permuting faces by an index
// array and renumbering corners. The clean of a whole object, which keeps
// its channels in step, is defined with the object model.
#include <algorithm>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list.h"
#include "qorltools/services/worker_count.h"

namespace {

constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

// Faces per block of the face map's passes, and the fewest faces for a team.
constexpr unsigned int kMapBlock = 1u << 14;
constexpr unsigned int kMapTeamFaces = 1u << 15;

}  // namespace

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
  // The faces kept in each block first (a list with none to remove, the
  // usual case, writes no map), then each block numbers its own from the
  // count of those before it.
  const int blocks = count == 0 ? 0 : static_cast<int>((count - 1) / kMapBlock + 1);
  std::vector<unsigned int> kept(static_cast<size_t>(blocks) + 1, 0u);
  auto forBlocks = [&](auto body) {
    OMPForBlocks(static_cast<int>(count), static_cast<int>(kMapBlock), static_cast<int>(kMapTeamFaces),
                 [&](int begin, int end) {
                   for (int b = begin / static_cast<int>(kMapBlock); b * kMapBlock < static_cast<unsigned int>(end); ++b)
                     body(static_cast<size_t>(b), static_cast<unsigned int>(b) * kMapBlock,
                          std::min(count, (static_cast<unsigned int>(b) + 1) * kMapBlock));
                 });
  };
  forBlocks([&](size_t b, unsigned int begin, unsigned int end) {
    unsigned int n = 0;
    for (unsigned int k = begin; k < end; ++k) n += IsFaceFlagSet(k, FACE_INVALID) ? 0u : 1u;
    kept[b + 1] = n;
  });
  for (size_t b = 0; b < static_cast<size_t>(blocks); ++b) kept[b + 1] += kept[b];
  if (kept[static_cast<size_t>(blocks)] == count) {
    map.RemoveAll(false);
    return false;
  }
  map.SetSize(static_cast<int>(count));
  unsigned int* m = map.GetData();
  forBlocks([&](size_t b, unsigned int begin, unsigned int end) {
    unsigned int j = kept[b];
    for (unsigned int k = begin; k < end; ++k) m[k] = IsFaceFlagSet(k, FACE_INVALID) ? kNoIndex : j++;
  });
  return KeepFaces(m);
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
