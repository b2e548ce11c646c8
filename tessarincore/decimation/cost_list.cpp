#include "tessarincore/decimation/cost_list.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cfloat>
#include <cstdint>

#include "3dqorl/geometry/face_graph.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/services/worker_count.h"

namespace {

// Points per block of the parallel steps of the preparation, and the
// fewest points for which a team is worth starting. Each block's results
// depend on that block alone, so the results are the same whichever member
// takes which block (OMPForBlocks).
constexpr int kPointBlock = 4096;
constexpr int kParallelPoints = 4 * kPointBlock;

template <class F>
void ForPointBlocks(int count, F body) {
  OMPForBlocks(count, kPointBlock, kParallelPoints, body);
}

// The same for faces.
template <class F>
void ForFaceBlocks(int count, F body) {
  OMPForBlocks(count, 2 * kPointBlock, 2 * kParallelPoints, body);
}

// Whether point i, a corner of a live face around a contracted point, is
// selected for reduction. Such corners are points of the list: the quadric
// step leaves no live face with a corner outside it.
bool Selected(const CExtPointList& points, int i) {
  assert(i >= 0 && i < points.GetSize());
  return (points[i]->flags & POINT_ENGINE_STATE1) != 0;
}

// Asks the cache for every line of point i's record (flags, coordinates and
// quadric).
void PrefetchPoint(const CExtPointList& points, int i) {
  const char* record = reinterpret_cast<const char*>(points.GetFirst() + i);
  __builtin_prefetch(record);
  __builtin_prefetch(record + sizeof(C3DExtPoint) / 2);
  __builtin_prefetch(record + sizeof(C3DExtPoint) - 1);
}

// An array of n plain values in a large block of its own, left unset.
template <class T>
class CScratch {
 public:
  explicit CScratch(size_t n) : m_data(Allocate(n)) {}
  ~CScratch() { Release(); }
  CScratch(const CScratch&) = delete;
  CScratch& operator=(const CScratch&) = delete;
  T& operator[](size_t i) { return m_data[i]; }
  T* Get() { return m_data; }
  const T* Get() const { return m_data; }
  void Release() {
    xFreeBlock(m_data);
    m_data = nullptr;
  }
  // n values in place of those held.
  void Reset(size_t n) {
    Release();
    m_data = Allocate(n);
  }

 private:
  static T* Allocate(size_t n) { return static_cast<T*>(xAllocateBlock((n != 0 ? n : 1) * sizeof(T))); }

  T* m_data;
};

// Turns the counts n[0, count) into the places of their runs, each the sum
// of the counts before it, with the total in n[count].
void PlaceRuns(uint32_t* n, int count) {
  n[count] = OMPPlaceRuns(
      count, kPointBlock, kParallelPoints, [n](int i) { return n[i]; }, [n](int i, uint32_t at) { n[i] = at; });
}
// The candidate edges of an object, each once, ordered by smaller then
// larger point: the edges of the first three corners of every face with
// face property 0x1000000 whose three first corners are points of the
// list, when the ends differ and one of them has point property 0x1000000.
// The edges are sorted by their smaller end in one counting pass (the
// larger ends of each point gathered in a run of their own), then each run
// is sorted and its repeats dropped.
class CandidateEdges {
 public:
  // With graph, the point-to-face graph of faces as they stand, the runs
  // are gathered point by point on the team; the edges are the same.
  CandidateEdges(const CExtPointList& points, const C3DFaceList& faces, const CPointToFaceGraph* graph)
      : m_pointCount(points.GetSize() > 0 ? points.GetSize() : 0),
        m_starts(size_t(m_pointCount) + 1),
        m_larger(0),
        m_first(size_t(m_pointCount) + 1) {
    const int pointCount = m_pointCount;
    {
      // Whether each point is selected, read in one sweep of the records.
      CScratch<uint8_t> selected{size_t(pointCount)};
      const C3DExtPoint* p = points.GetFirst();
      ForPointBlocks(pointCount, [&](int from, int to) {
        for (int i = from; i < to; ++i) selected[size_t(i)] = (p[i].flags & POINT_ENGINE_STATE1) != 0 ? 1 : 0;
      });
      if (graph != nullptr && OMPSplitsBlocks(pointCount, kPointBlock, kParallelPoints) &&
          GraphCoversFaces(faces, *graph))
        GatherByPoint(faces, *graph, selected.Get());
      else
        GatherByFace(faces, selected.Get());
    }
    m_count = m_first[size_t(pointCount)];
  }

 private:
  // The candidate edges of face f among its first three corners, as
  // visit(smaller, larger); nothing for a face that adds none.
  template <class F>
  static void EdgesOfFace(const C3DFaceList& faces, unsigned int f, int pointCount, const uint8_t* selected, F visit) {
    if (!faces.IsFaceFlagSet(f, FACE_MARKED)) return;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    if (c == nullptr || n < 3) return;
    if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= pointCount || c[1] >= pointCount || c[2] >= pointCount) return;
    for (int k = 0; k < 3; ++k) {
      const int a = c[k], b = c[k == 2 ? 0 : k + 1];
      if (a == b || (selected[a] | selected[b]) == 0) continue;
      visit(uint32_t(a < b ? a : b), uint32_t(a < b ? b : a));
    }
  }

  // Whether the graph lists every face that can add an edge: one record
  // per point, and no marked face left out for its skip flags.
  bool GraphCoversFaces(const C3DFaceList& faces, const CPointToFaceGraph& graph) const {
    if (graph.GetSize() != unsigned(m_pointCount)) return false;
    const int faceCount = int(faces.GetSize());
    bool skipped = false;
    ForFaceBlocks(faceCount, [&](int from, int to) {
      bool any = false;
      for (int f = from; f < to && !any; ++f)
        any = (faces.GetFaceFlags(unsigned(f)) & kFaceSkipMask) != 0 && faces.IsFaceFlagSet(unsigned(f), FACE_MARKED);
      if (any) std::atomic_ref<bool>(skipped).store(true, std::memory_order_relaxed);
    });
    return !skipped;
  }

  // Every point's run of larger ends from the faces in index order,
  // counted by smaller end in one pass and placed in a second, then sorted
  // with its repeats dropped; its length in m_first.
  void GatherByFace(const C3DFaceList& faces, const uint8_t* selected) {
    const int pointCount = m_pointCount;
    const unsigned int faceCount = faces.GetSize();
    uint32_t* ends = m_starts.Get();
    m_larger.Reset(3 * size_t(faceCount));
    for (int i = 0; i <= pointCount; ++i) ends[i] = 0;
    // The edges as (smaller << 32 | larger), counted by smaller end.
    CScratch<uint64_t> found{3 * size_t(faceCount)};
    size_t count = 0;
    for (unsigned int f = 0; f < faceCount; ++f)
      EdgesOfFace(faces, f, pointCount, selected, [&](uint32_t lo, uint32_t hi) {
        found[count++] = uint64_t(lo) << 32 | hi;
        ++ends[lo + 1];
      });
    // ends[i] becomes the start of point i's run; each edge advances its
    // run's start, so that ends[i] is the run's end afterwards.
    for (int i = 0; i < pointCount; ++i) ends[i + 1] += ends[i];
    for (size_t e = 0; e < count; ++e) {
      const uint64_t v = found[e];
      m_larger[ends[v >> 32]++] = uint32_t(v);
    }
    for (int i = pointCount; i > 0; --i) ends[i] = ends[i - 1];
    ends[0] = 0;
    for (int i = 0; i < pointCount; ++i)
      m_first[size_t(i)] = KeepDistinct(m_larger.Get() + ends[i], ends[i + 1] - ends[i]);
    PlaceRuns(m_first.Get(), pointCount);
  }
  // Sorts the n edges of a run and drops their repeats, which leaves its
  // first edges in place; the number kept.
  static uint32_t KeepDistinct(uint32_t* run, uint32_t n) {
    std::sort(run, run + n);
    uint32_t kept = 0;
    for (uint32_t j = 0; j < n; ++j)
      if (j == 0 || run[j] != run[j - 1]) run[kept++] = run[j];
    return kept;
  }

  // The same runs from each point's faces, block by block of points: a
  // point's run holds the edges of its faces of which it is the smaller
  // end, at most two a face (a face holding the point among its first
  // three corners adds the two sides there at most, and nothing
  // otherwise). Each block gathers its runs one after the other in room of
  // its own, sorting each and dropping its repeats as soon as it is filled;
  // the runs then go to their places among all edges, so that every run
  // starts at its first edge's place.
  void GatherByPoint(const C3DFaceList& faces, const CPointToFaceGraph& graph, const uint8_t* selected) {
    const int pointCount = m_pointCount;
    const size_t blocks = size_t(pointCount / kPointBlock + 1);
    // Where each block's room starts, and how much of it its runs hold.
    std::vector<size_t> room(blocks + 1, 0), held(blocks, 0);
    ForPointBlocks(pointCount, [&](int from, int to) {
      size_t around = 0;
      for (int i = from; i < to; ++i) around += graph.GetCount(i);
      room[size_t(from / kPointBlock) + 1] = 2 * around;
    });
    for (size_t b = 0; b < blocks; ++b) room[b + 1] += room[b];
    CScratch<uint32_t> gathered{room[blocks]};
    ForPointBlocks(pointCount, [&](int from, int to) {
      const size_t block = size_t(from / kPointBlock);
      uint32_t* const start = gathered.Get() + room[block];
      uint32_t* at = start;
      for (int i = from; i < to; ++i) {
        uint32_t* run = at;
        unsigned int n = 0;
        const int* list = graph.GetFaces(i, n);
        for (unsigned int k = 0; k < n; ++k)
          EdgesOfFace(faces, unsigned(list[k]), pointCount, selected, [&](uint32_t lo, uint32_t hi) {
            if (lo == uint32_t(i)) *at++ = hi;
          });
        assert(size_t(at - start) <= room[block + 1] - room[block]);
        const uint32_t kept = KeepDistinct(run, uint32_t(at - run));
        at = run + kept;
        m_first[size_t(i)] = kept;
      }
      held[block] = size_t(at - start);
    });
    PlaceRuns(m_first.Get(), pointCount);
    m_larger.Reset(m_first[size_t(pointCount)]);
    uint32_t* ends = m_starts.Get();
    ends[pointCount] = m_first[size_t(pointCount)];
    ForPointBlocks(pointCount, [&](int from, int to) {
      const size_t block = size_t(from / kPointBlock);
      const uint32_t* runs = gathered.Get() + room[block];
      std::copy(runs, runs + held[block], m_larger.Get() + m_first[size_t(from)]);
      for (int i = from; i < to; ++i) ends[i] = m_first[size_t(i)];
    });
  }

 public:
  unsigned int Count() const { return m_count; }
  int PointCount() const { return m_pointCount; }
  // visit(smaller, larger, index) for every edge of the smaller points
  // [from, to), in order; index is the edge's place among all edges.
  // ask(larger) for the edge kAhead places on before each visit.
  template <class F, class A>
  void ForEach(int from, int to, F visit, A ask) const {
    constexpr uint32_t kAhead = 8;
    const uint32_t* ends = m_starts.Get();
    const uint32_t* larger = m_larger.Get();
    const uint32_t* first = m_first.Get();
    if (from >= to) return;
    // The edge kAhead places on: point ahead, its k-th edge (a run may
    // have room past its edges).
    int ahead = from;
    uint32_t aheadEdge = 0;
    const auto step = [&] {
      ++aheadEdge;
      while (ahead < to && aheadEdge >= first[ahead + 1] - first[ahead]) ++ahead, aheadEdge = 0;
    };
    aheadEdge = ~0u;
    step();
    for (uint32_t k = 0; k < kAhead && ahead < to; ++k) step();
    for (int i = from; i < to; ++i) {
      const uint32_t begin = ends[i];
      const uint32_t index = first[i], n = first[i + 1] - index;
      for (uint32_t k = 0; k < n; ++k) {
        if (ahead < to) {
          ask(int(larger[ends[ahead] + aheadEdge]));
          step();
        }
        visit(i, int(larger[begin + k]), index + k);
      }
    }
  }
  void Release() {
    m_starts.Release();
    m_larger.Release();
    m_first.Release();
  }

 private:
  int m_pointCount;
  unsigned int m_count = 0;
  // The start of each point's run in m_larger (its repeats included) and
  // the end of the last, and the place of each point's first edge among
  // all edges (the number of edges last).
  CScratch<uint32_t> m_starts;
  CScratch<uint32_t> m_larger;
  CScratch<uint32_t> m_first;
};

}  // namespace

void CCostRecords::SetSize(int count) {
  RemoveAll();
  if (count <= 0) return;
  m_data = static_cast<CContractionCost*>(xAllocateBlock(size_t(count) * sizeof(CContractionCost)));
  for (int i = 0; i < count; ++i) new (&m_data[i]) CContractionCost();
  m_size = count;
}

void CCostRecords::Allocate(int count) {
  RemoveAll();
  if (count <= 0) return;
  m_data = static_cast<CContractionCost*>(xAllocateBlock(size_t(count) * sizeof(CContractionCost)));
  m_size = count;
}

void CCostRecords::RemoveAll() {
  xFreeBlock(m_data);
  m_data = nullptr;
  m_size = 0;
}

void COrderedCostList::InitOrderedCostList(const CPairCostContext& context, CPairCosting& costing,
                                           const CExtPointList& points, const C3DFaceList& faces,
                                           const CPointToFaceGraph* graph) {
  // The candidate edges are gathered by their smaller point, so that the
  // records come in point order and the costing reads the point records
  // (flags, coordinates and quadric) from one end of the list to the other
  // rather than at random places. The gathering is released once the
  // records are made, before the heap and the index are sized: the three
  // are never held together.
  CandidateEdges edges(points, faces, graph);
  // The records are made and costed block by block of smaller points, each
  // block with a costing of its own (its scratch only): a record's cost
  // depends on its two points alone.
  m_records.Allocate(int(edges.Count()));
  CContractionCost* records = m_records.GetData();
  auto cost = [&](CPairCosting& with, int from, int to) {
    edges.ForEach(
        from, to,
        [&](int first, int second, uint32_t index) {
          CContractionCost* record = new (&records[index]) CContractionCost();
          record->first = first, record->second = second;
          with.ComputePairCost(context, points, record);
          record->SetGeneration(0);
        },
        [&](int larger) { PrefetchPoint(points, larger); });
  };
  ForPointBlocks(edges.PointCount(), [&](int from, int to) {
    if (from == 0 && to == edges.PointCount()) {
      cost(costing, from, to);
    } else {
      CPairCosting own;
      cost(own, from, to);
    }
  });
  edges.Release();

  m_heap.Clear();
  CContractionCost sentinel;
  sentinel.flags = 0;
  sentinel.cost = -FLT_MAX;
  m_heap.Init(sentinel, unsigned(m_records.GetSize()));
  m_heap.SetRecords(m_records.GetData());
  m_index.Clear();
  m_index.InitHashTable(unsigned(m_records.GetSize()), unsigned(points.GetSize()));
  m_index.SetRecords(m_records.GetData());
  // The records are of distinct edges: each is indexed without a probe for
  // it, and the heap is built in one pass.
  const unsigned int count = unsigned(m_records.GetSize());
  m_index.InsertAllAbsent(count);
  m_heap.Build(count);
  ForgetLazy();
}

void COrderedCostList::ForgetLazy() {
  m_keptLazy = false;
  m_stamp = 0;
  m_pointStamp.clear();
  m_pointGeneration.clear();
  m_recordStamp.clear();
  m_demoted.clear();
}

bool COrderedCostList::SharesFace(const C3DFaceList& faces, int point, int other) {
  int count = 0;
  const int* around = faces.GetFacesConnectedToPoint(point, count);
  for (int i = 0; i < count; ++i) {
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(around[i]), n);
    if (c != nullptr && n <= 3 && std::find(c, c + n, other) != c + n) return true;
  }
  return false;
}

bool COrderedCostList::IsLazy(const C3DFaceList& faces, int point) {
  int count = 0;
  faces.GetFacesConnectedToPoint(point, count);
  return count >= kHubFaces;
}

void COrderedCostList::MarkCosted(const CContractionCost* record) {
  if (!m_recordStamp.empty()) m_recordStamp[size_t(record - m_records.GetData())] = m_stamp;
}

void COrderedCostList::Recost(const CPairCostContext& context, CPairCosting& costing, const CExtPointList& points,
                              CContractionCost* record, uint8_t generation) {
  costing.ComputePairCost(context, points, record);
  MarkCosted(record);
  record->SetGeneration(generation);
  // Such a record is likely to be costed again after the point's next
  // change: it waits in the small heap, whose moves stay in the cache. The
  // order is strict, so moving it where it stands is taking it out and
  // putting it back.
  if ((record->heapSlot & CostHeap::kAside) != 0) {
    m_heap.Update(record->heapSlot);
  } else {
    m_heap.Remove(record->heapSlot);
    record->heapSlot = m_heap.PushAside(record);
  }
}

void COrderedCostList::DemoteCost(CContractionCost* record, unsigned int priority, unsigned char generation) {
  // Listed once from its last costing on: a record costed again is of
  // class 1 until demoted anew.
  if (record->GetPriority() <= CONTRACTION_PRIORITY_NORMAL) {
    // Records costed again since they were listed drop out here, so that
    // the list stays within the number of records.
    if (m_demoted.size() >= size_t(m_records.GetSize())) DropUndemoted();
    m_demoted.push_back(record);
  }
  record->SetPriority(priority);
  ReturnCost(record, generation);
}

void COrderedCostList::DropUndemoted() {
  std::erase_if(m_demoted, [](const CContractionCost* r) {
    return r->heapSlot == 0 || r->GetPriority() <= CONTRACTION_PRIORITY_NORMAL;
  });
}

void COrderedCostList::RecostDemoted(const CPairCostContext& context, CPairCosting& costing,
                                     const CExtPointList& points, int point, uint8_t generation) {
  std::erase_if(m_demoted, [&](CContractionCost* r) {
    if (r->heapSlot == 0 || r->GetPriority() <= CONTRACTION_PRIORITY_NORMAL) return true;
    if (r->first != point && r->second != point) return false;
    Recost(context, costing, points, r, generation);
    return true;
  });
}

bool COrderedCostList::RefreshFirst(const CPairCostContext& context, CPairCosting& costing,
                                    const CExtPointList& points) {
  if (m_recordStamp.empty()) return false;
  CContractionCost* record = m_heap.Top();
  const uint32_t costed = m_recordStamp[size_t(record - m_records.GetData())];
  const uint32_t first = m_pointStamp[size_t(record->first)], second = m_pointStamp[size_t(record->second)];
  if (first <= costed && second <= costed) return false;
  // The generation of the later change, as an eager re-costing at that
  // change would have given it.
  const uint8_t generation = m_pointGeneration[size_t(first >= second ? record->first : record->second)];
  Recost(context, costing, points, record, generation);
  return true;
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
  // A bit per seen neighbour, by a hash of its index, spares the walk of
  // the seen list for a corner whose bit is clear (a new neighbour), and
  // the last neighbour seen with each bit answers most repeats at once.
  constexpr int kMaxSeen = 64;
  int seen[kMaxSeen];
  int seenCount = 0;
  uint64_t seenBits = 0;
  uint8_t lastWithBit[64];
  const auto bitOf = [](int other) { return (uint32_t(other) * 0x9E3779B1u) >> 26; };
  const auto isRepeat = [&](int other, uint32_t bit) {
    if ((seenBits >> bit & 1) == 0) return false;
    if (seen[lastWithBit[bit]] == other) return true;
    for (int j = 0; j < seenCount; ++j)
      if (seen[j] == other) return true;
    return false;
  };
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
      const uint32_t bit = bitOf(other);
      if (isRepeat(other, bit)) continue;
      if (seenCount == kMaxSeen) {
        full = true;
        break;
      }
      seenBits |= uint64_t(1) << bit;
      lastWithBit[bit] = uint8_t(seenCount);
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
      if (other != point && !isRepeat(other, bitOf(other))) visit(other);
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
        // The index files each record under its own edge.
        assert(record->first == a && record->second == b);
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
  // The neighbours are corners of live faces, points of the list (see
  // Selected).
  [[maybe_unused]] const int pointCount = points.GetSize();
  auto askPoint = [&](int other) {
    assert(other >= 0 && other < pointCount);
    PrefetchPoint(points, other);
  };
  TakeAround(faces, removedPoint, removed, count, [&](int other) {
    askPoint(other);
    m_index.Prefetch(keptPoint < other ? keptPoint : other, keptPoint < other ? other : keptPoint);
  });
  // A kept point of many faces keeps its edges; the new ones join it from
  // the removed point's neighbours.
  m_keptLazy = IsLazy(faces, keptPoint);
  if (m_keptLazy) {
    // The kept point's edges to those neighbours leave too: one whose last
    // face with the kept point collapses must not outlive its edge.
    m_lazyNeighbours.clear();
    ForEachNeighbour(faces, removedPoint, [&](int other) {
      if (other == keptPoint) return;
      m_lazyNeighbours.push_back(other);
      CContractionCost* record = m_index.Take(keptPoint < other ? keptPoint : other, keptPoint < other ? other : keptPoint);
      if (record == nullptr) return;
      assert(record->first == std::min(keptPoint, other) && record->second == std::max(keptPoint, other));
      if (int(count) >= removed.GetSize()) removed.SetSize(int(count) + 1);
      removed[int(count)] = record;
      ++count;
    });
  } else {
    TakeAround(faces, keptPoint, removed, count, askPoint);
  }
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
    MarkCosted(record);
    // The record is filed under its new edge and sits in its heap slot.
    assert(m_index.Lookup(a, b) == record && record->heapSlot != 0);
  };
  const bool lazy = m_keptLazy;
  if (!lazy) {
    ForEachNeighbour(faces, point, visit);
  } else {
    // The point's other edges are costed again when they come out of the
    // heap: from this stamp on they are stale.
    if (m_recordStamp.empty()) {
      m_recordStamp.assign(size_t(m_records.GetSize()), 0);
      m_pointStamp.assign(size_t(points.GetSize()), 0);
      m_pointGeneration.assign(size_t(points.GetSize()), 0);
    }
    m_pointStamp[size_t(point)] = ++m_stamp;
    m_pointGeneration[size_t(point)] = static_cast<uint8_t>(generation + 1);
    // The removed point's neighbours that share a face with the point now.
    for (const int other : m_lazyNeighbours)
      if (SharesFace(faces, other, point)) visit(other);
    m_keptLazy = false;
  }
  for (int i = next; i < removed.GetSize(); ++i)
    if (const unsigned int slot = removed[i]->heapSlot) m_heap.Remove(slot);
  // A demoted edge the point kept would come out only after every record
  // of class 1, the ones a rebuild would put behind it included: it is
  // costed again now, of class 1 as a rebuilt record is.
  if (lazy) RecostDemoted(context, costing, points, point, static_cast<uint8_t>(generation + 1));
}

void COrderedCostList::Invalidate() {
  ForgetLazy();
  m_records.RemoveAll();
  m_index.Clear();
  m_heap.Clear();
}

void COrderedCostList::Release() {
  ForgetLazy();
  m_records.RemoveAll();
  m_heap.Free();
  m_index.Free();
}
