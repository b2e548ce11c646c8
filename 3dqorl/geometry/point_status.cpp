// CPointList: the status of points derived from the faces that use them.
#include "3dqorl/geometry/point_list.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list.h"
#include "qorltools/services/worker_count.h"

namespace {

// Faces and points per block of the status passes on the team, and the
// fewest of each for a team.
constexpr int kStatusFaceBlock = 1 << 14;
constexpr int kStatusTeamFaces = 1 << 15;
constexpr int kStatusPointBlock = 1 << 14;
constexpr int kStatusTeamPoints = 1 << 14;
constexpr int kStatusEdgeBlock = 1 << 15;
constexpr int kStatusTeamEdges = 1 << 16;

}  // namespace

void CPointList::SetInvalidPoints(const CFaceList& faces, bool keep) {
  if (!keep) SetPointsFlags(POINT_INVALID, false);
  const int pointCount = GetSize();
  if (pointCount == 0) return;

  // One byte per point, set by every corner of a live face (blocks of faces
  // side by side: every write stores the same value), then each point
  // unused marked.
  std::vector<uint8_t> used(static_cast<size_t>(pointCount), 0);
  const int faceCount = static_cast<int>(faces.GetSize());
  OMPForBlocks(faceCount, kStatusFaceBlock, kStatusTeamFaces, [&](int begin, int end) {
    for (unsigned int f = static_cast<unsigned int>(begin); f < static_cast<unsigned int>(end); ++f) {
      if ((faces.GetFaceFlags(f) & kFaceSkipMask) != 0) continue;
      int n = 0;
      const int* c = faces.GetIndexes(f, n);
      for (int k = 0; k < n; ++k)
        if (c[k] >= 0 && c[k] < pointCount)
          std::atomic_ref<uint8_t>(used[static_cast<size_t>(c[k])]).store(1, std::memory_order_relaxed);
    }
  });
  OMPForBlocks(pointCount, kStatusPointBlock, kStatusTeamPoints, [&](int begin, int end) {
    for (int p = begin; p < end; ++p)
      if (used[static_cast<size_t>(p)] == 0) (*this)[p]->SetFlag(POINT_INVALID, true);
  });
}

void CPointList::SetBorderPointsStatus(CAssociationMap<C3DEdge, int, unsigned short, CSimpleCollection>& edgeToFaces,
                                       bool nearBorder) {
  SetBorderPointsStatus(static_cast<const CEdgeToFaceGraph&>(edgeToFaces), nearBorder);
}

void CPointList::SetBorderPointsStatus(const CEdgeToFaceGraph& edgeToFaces, bool nearBorder) {
  SetPointsFlags(POINT_BORDER | POINT_INNER_EDGE | POINT_NEAR_BORDER, false);
  const int edges = static_cast<int>(edgeToFaces.GetCount());
  // Blocks of edges side by side: the bits are added by atomic or (read
  // first, as most are there already), which leaves the flags that one
  // pass leaves.
  auto flagsOf = [](CPt* p) { return std::atomic_ref<uint32_t>(p->flags); };
  auto add = [&](CPt* p, unsigned int bit) {
    if (p != nullptr && (flagsOf(p).load(std::memory_order_relaxed) & bit) == 0)
      flagsOf(p).fetch_or(bit, std::memory_order_relaxed);
  };
  OMPForBlocks(edges, kStatusEdgeBlock, kStatusTeamEdges, [&](int begin, int end) {
    for (unsigned int i = static_cast<unsigned int>(begin); i < static_cast<unsigned int>(end); ++i) {
      unsigned int count = 0;
      edgeToFaces.GetFaces(i, count);
      const unsigned int bit = count == 1 ? POINT_BORDER : POINT_INNER_EDGE;
      const C3DEdge& e = edgeToFaces.GetEdge(i);
      add((*this)[e.first], bit);
      add((*this)[e.second], bit);
    }
  });
  if (!nearBorder) return;
  OMPForBlocks(edges, kStatusEdgeBlock, kStatusTeamEdges, [&](int begin, int end) {
    for (unsigned int i = static_cast<unsigned int>(begin); i < static_cast<unsigned int>(end); ++i) {
      const C3DEdge& e = edgeToFaces.GetEdge(i);
      CPt* a = (*this)[e.first];
      CPt* b = (*this)[e.second];
      if (a == nullptr || b == nullptr) continue;
      const bool aBorder = (flagsOf(a).load(std::memory_order_relaxed) & POINT_BORDER) != 0;
      const bool bBorder = (flagsOf(b).load(std::memory_order_relaxed) & POINT_BORDER) != 0;
      if (aBorder == bBorder) continue;
      add(aBorder ? b : a, POINT_NEAR_BORDER);
    }
  });
}

bool CPointList::Clean(CFaceList* faces, CXArray<unsigned int, unsigned int>* map) {
  if (faces != nullptr) SetInvalidPoints(*faces, true);
  const int oldCount = GetSize();
  const int validCount = GetNumberOfPoints(POINT_INVALID, false);
  if (validCount == oldCount) {
    if (map != nullptr) map->RemoveAll(false);
    return false;
  }
  if (map != nullptr) {
    map->SetSize(oldCount);
    unsigned int* m = map->GetData();
    for (int k = 0; k < oldCount; ++k) m[k] = 0xFFFFFFFFu;
  }
  SetFlag(POINTLIST_CHANGED, true);
  if (validCount == 0) {
    RemoveAll();
    return true;
  }
  // Move the valid points down in order, their chunk elements with them.
  int j = 0;
  for (int k = 0; k < oldCount; ++k) {
    if ((*this)[k]->IsFlagSet(POINT_INVALID)) continue;
    if (map != nullptr) (*map)[k] = static_cast<unsigned int>(j);
    if (j != k) CopyPoint(j, k);
    ++j;
  }
  SetSize(j);
  FreeExtra();
  return true;
}
