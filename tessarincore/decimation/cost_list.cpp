#include "tessarincore/decimation/cost_list.h"

#include <cfloat>
#include <memory>

#include "3dqorl/geometry/face_graph.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/large_block.h"

namespace {

bool Selected(const CExtPointList& points, int i) {
  const C3DExtPoint* p = points[i];
  return p != nullptr && (p->flags & POINT_ENGINE_STATE1) != 0;
}

}  // namespace

void CCostRecords::SetSize(int count) {
  RemoveAll();
  if (count <= 0) return;
  m_data = static_cast<CContractionCost*>(xAllocateBlock(size_t(count) * sizeof(CContractionCost)));
  for (int i = 0; i < count; ++i) new (&m_data[i]) CContractionCost();
  m_size = count;
}

void CCostRecords::RemoveAll() {
  xFreeBlock(m_data);
  m_data = nullptr;
  m_size = 0;
}

void COrderedCostList::InitOrderedCostList(const CPairCostContext& context, CPairCosting& costing,
                                           const CExtPointList& points, const C3DFaceList& faces) {
  const int pointCount = points.GetSize();
  // The edge set is released once the records are made, before the heap
  // and the index are sized: the three are never held together.
  auto edgeSet = std::make_unique<CHashTable<C3DEdge>>();
  CHashTable<C3DEdge>& edges = *edgeSet;
  edges.InitHashTable(faces.GetSize());
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (!faces.IsFaceFlagSet(f, FACE_MARKED)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    if (c == nullptr || n < 3) continue;
    if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= pointCount || c[1] >= pointCount || c[2] >= pointCount)
      continue;
    for (int k = 0; k < 3; ++k) {
      const int a = c[k], b = c[(k + 1) % 3];
      if (a != b && (Selected(points, a) || Selected(points, b))) edges.Insert(C3DEdge(a, b));
    }
  }

  m_records.SetSize(int(edges.GetCount()));
  CContractionCost* record = m_records.GetData();
  for (unsigned int pos = edges.GetFirst(); pos != 0xFFFFFFFFu; ++record) {
    const C3DEdge& e = edges.GetNext(pos);
    *record = CContractionCost();
    record->first = e.first, record->second = e.second;
    costing.ComputePairCost(context, points, record);
  }
  edgeSet.reset();

  m_heap.Clear();
  CContractionCost sentinel;
  sentinel.flags = 0;
  sentinel.cost = -FLT_MAX;
  m_heap.Init(sentinel, unsigned(m_records.GetSize()));
  m_heap.SetRecords(m_records.GetData());
  m_index.Clear();
  m_index.InitHashTable(unsigned(m_records.GetSize()));
  m_index.SetRecords(m_records.GetData());
  // The records are of distinct edges: each is indexed without a probe for
  // it (the slot where its probe starts asked for some records ahead), and
  // the heap is built in one pass.
  const unsigned int count = unsigned(m_records.GetSize());
  CContractionCost* records = m_records.GetData();
  constexpr unsigned int kAhead = 16;
  for (unsigned int i = 0; i < count; ++i) {
    if (i + kAhead < count) m_index.Prefetch(records[i + kAhead].first, records[i + kAhead].second);
    records[i].SetGeneration(0);
    m_index.InsertAbsent(&records[i]);
  }
  m_heap.Build(count);
}

void COrderedCostList::InsertCost(CContractionCost* record, unsigned char generation) {
  ReturnCost(record, generation);
  // One probe: an edge indexed already keeps its entry.
  m_index.Insert(record);
}

void COrderedCostList::ReturnCost(CContractionCost* record, unsigned char generation) {
  record->SetGeneration(generation);
  record->heapSlot = m_heap.Push(record);
}

template <class F, class A>
void COrderedCostList::ForEachNeighbour(const C3DFaceList& faces, int point, F visit, A ask) const {
  // An edge inside the surface lies in two faces of the point: its second
  // sighting is skipped, sparing the index probe that would find nothing
  // to do. Past kMaxSeen distinct neighbours the rest are not remembered,
  // so a repeat among them is visited again, to the same end. The first
  // kMaxSeen are gathered before any is visited, so that their index slots
  // are asked for all at once and the probes' cache misses overlap.
  constexpr int kMaxSeen = 64;
  int seen[kMaxSeen];
  int seenCount = 0;
  int count = 0;
  const int* around = faces.GetFacesConnectedToPoint(point, count);
  int i = 0, k = 0;
  bool full = false;
  for (; i < count && !full; ++i) {
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(around[i]), n);
    if (c == nullptr || n > 3) continue;
    for (k = 0; k < n; ++k) {
      const int other = c[k];
      if (other == point) continue;
      bool repeat = false;
      for (int j = 0; j < seenCount && !repeat; ++j) repeat = seen[j] == other;
      if (repeat) continue;
      if (seenCount == kMaxSeen) {
        full = true;
        break;
      }
      seen[seenCount++] = other;
    }
  }
  for (int j = 0; j < seenCount; ++j) {
    const int other = seen[j];
    m_index.Prefetch(point < other ? point : other, point < other ? other : point);
    ask(other);
  }
  for (int j = 0; j < seenCount; ++j) visit(seen[j]);
  if (!full) return;
  // The rest, from the corner that found the list full.
  for (--i; i < count; ++i, k = 0) {
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(around[i]), n);
    if (c == nullptr || n > 3) continue;
    for (; k < n; ++k) {
      const int other = c[k];
      if (other == point) continue;
      bool repeat = false;
      for (int j = 0; j < seenCount && !repeat; ++j) repeat = seen[j] == other;
      if (!repeat) visit(other);
    }
  }
}

template <class A>
void COrderedCostList::TakeAround(const C3DFaceList& faces, int point, CRemovedCosts& removed, unsigned int& count,
                                  A ask) {
  // The records' lines are asked for while the index is probed.
  ForEachNeighbour(
      faces, point,
      [&](int other) {
        const int a = point < other ? point : other, b = point < other ? other : point;
        CContractionCost* record = m_index.Take(a, b);
        if (record == nullptr) return;
        // A record may straddle two lines: both ends are asked for.
        __builtin_prefetch(&record->first);
        __builtin_prefetch(&record->heapSlot);
        if (int(count) >= removed.GetSize()) removed.SetSize(int(count) + 1);
        removed[int(count)] = record;
        ++count;
      },
      ask);
}

void COrderedCostList::RemoveCost(const C3DFaceList& faces, int point, CRemovedCosts& removed, unsigned int& count) {
  // The records are taken out of the index first and out of the heap after,
  // in the same order: the two are independent.
  const unsigned int first = count;
  TakeAround(faces, point, removed, count, [](int) {});
  for (unsigned int i = first; i < count; ++i)
    if (const unsigned int slot = removed[int(i)]->heapSlot) m_heap.Prefetch(slot);
  for (unsigned int i = first; i < count; ++i)
    if (const unsigned int slot = removed[int(i)]->heapSlot) m_heap.Remove(slot);
}

void COrderedCostList::DetachCosts(const C3DFaceList& faces, const CExtPointList& points, int removedPoint,
                                   int keptPoint, CRemovedCosts& removed, unsigned int& count) {
  // What UpdateCost (kept) will read is asked for now, so that it arrives
  // while the faces are rewritten: the point records of every neighbour
  // (flags and quadric, all lines of the record) and, for the removed
  // point's neighbours, the index slots of their coming edges to the kept
  // point (those of the kept point's own edges are probed here already).
  const int pointCount = points.GetSize();
  const C3DExtPoint* base = points.GetFirst();
  auto askPoint = [&](int other) {
    if (other < 0 || other >= pointCount) return;
    const char* record = reinterpret_cast<const char*>(base + other);
    __builtin_prefetch(record);
    __builtin_prefetch(record + sizeof(C3DExtPoint) / 2);
    __builtin_prefetch(record + sizeof(C3DExtPoint) - 1);
  };
  TakeAround(faces, removedPoint, removed, count, [&](int other) {
    askPoint(other);
    m_index.Prefetch(keptPoint < other ? keptPoint : other, keptPoint < other ? other : keptPoint);
  });
  TakeAround(faces, keptPoint, removed, count, askPoint);
  for (unsigned int i = 0; i < count; ++i)
    if (const unsigned int slot = removed[int(i)]->heapSlot) m_heap.Prefetch(slot);
}

unsigned int COrderedCostList::HeldCount(const CRemovedCosts& removed) {
  unsigned int held = 0;
  for (int i = 0; i < removed.GetSize(); ++i) held += removed[i]->heapSlot != 0 ? 1 : 0;
  return held;
}

void COrderedCostList::UpdateCost(const CPairCostContext& context, CPairCosting& costing,
                                  const CExtPointList& points, const C3DFaceList& faces, int point,
                                  CRemovedCosts& removed, unsigned char generation) {
  int next = 0;
  auto visit = [&](int other) {
    const int a = point < other ? point : other, b = point < other ? other : point;
    if (!Selected(points, a) && !Selected(points, b)) return;
    if (m_index.Lookup(a, b) != nullptr) return;
    CContractionCost* record = removed[next++];
    record->first = a, record->second = b;
    costing.ComputePairCost(context, points, record);
    if (record->heapSlot == 0) {
      ReturnCost(record, static_cast<unsigned char>(generation + 1));
    } else {
      // Still in the heap under its old edge: it moves to its new place.
      record->SetGeneration(static_cast<unsigned char>(generation + 1));
      m_heap.Update(record->heapSlot);
    }
    // The lookup above found the edge absent.
    m_index.InsertAbsent(record);
  };
  ForEachNeighbour(faces, point, visit);
  for (int i = next; i < removed.GetSize(); ++i)
    if (const unsigned int slot = removed[i]->heapSlot) m_heap.Remove(slot);
}

void COrderedCostList::Invalidate() {
  m_records.RemoveAll();
  m_index.Clear();
  m_heap.Clear();
}

void COrderedCostList::Release() {
  m_records.RemoveAll();
  m_heap.Free();
  m_index.Free();
}
