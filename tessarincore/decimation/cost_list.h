// The candidate contractions of one reducible object: one cost record per
// candidate edge in a flat array sized once, the heap that orders them and
// the index that finds them by edge, with the operations that keep the
// three in step as points disappear. Records removed around a contraction
// are recycled for the new edges, so a reduction allocates nothing per
// contraction.
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "qorltools/runtime/xarray.h"
#include "tessarincore/decimation/cost_heap.h"
#include "tessarincore/decimation/pair_cost.h"

using CRemovedCosts = CXArray<CContractionCost*, CContractionCost*>;

// The cost records of one object: an array sized once to the number of
// candidate edges, in a large block of its own.
class CCostRecords {
 public:
  CCostRecords() = default;
  ~CCostRecords() { RemoveAll(); }
  CCostRecords(const CCostRecords&) = delete;
  CCostRecords& operator=(const CCostRecords&) = delete;

  int GetSize() const { return m_size; }
  int GetCapacity() const { return m_size; }
  CContractionCost* GetData() { return m_data; }
  const CContractionCost* GetData() const { return m_data; }
  // count fresh records in place of the present ones.
  void SetSize(int count);
  // count records in place of the present ones, left for the caller to
  // construct, every one of them, before any other use.
  void Allocate(int count);
  void RemoveAll();

 private:
  CContractionCost* m_data = nullptr;
  int m_size = 0;
};

class COrderedCostList {
 public:
  // One record per edge of the first three corners of every face that has
  // face property 0x1000000, when an end of the edge has point property
  // 0x1000000; each record costed, pushed and indexed with generation 0,
  // the records in the order of their edges (smaller point, then larger).
  // Faces with fewer than three corners or a corner that is not a point of
  // the list add no edge. The point-to-face graph is not needed; given
  // (built from faces as they stand), the edges are gathered from it on the
  // team, with the same records.
  void InitOrderedCostList(const CPairCostContext& context, CPairCosting& costing, const CExtPointList& points,
                           const C3DFaceList& faces, const CPointToFaceGraph* graph = nullptr);
  // Puts the record into the heap with the generation (modulo 8) and into
  // the index unless its edge is indexed already.
  void InsertCost(CContractionCost* record, unsigned char generation);
  // Puts a popped record whose edge is still indexed back into the heap
  // with the generation (modulo 8); the index is not probed.
  void ReturnCost(CContractionCost* record, unsigned char generation);
  // Takes every record of an edge at point out of heap and index and
  // appends it to removed at position count (count grows). Needs the
  // point-to-face graph of faces.
  void RemoveCost(const C3DFaceList& faces, int point, CRemovedCosts& removed, unsigned int& count);
  // RemoveCost (removedPoint) then RemoveCost (keptPoint) of one
  // contraction, except that the records leave the index only: UpdateCost
  // (keptPoint) moves the ones it reuses to their new places in the heap
  // and takes the others out, which spares a heap walk per reused record.
  // Until then the heap still counts them (HeldCount). What UpdateCost
  // will read is asked of the cache meanwhile.
  void DetachCosts(const C3DFaceList& faces, const CExtPointList& points, int removedPoint, int keptPoint,
                   CRemovedCosts& removed, unsigned int& count);
  // Makes records for the edges at point that have none and an end
  // selected for reduction, taking removed[0], removed[1], ... in turn
  // (past its size CXInvalidArgException), costed and inserted with
  // generation + 1; the records of removed that are not taken and are
  // still in the heap leave it. Needs the point-to-face graph of faces.
  void UpdateCost(const CPairCostContext& context, CPairCosting& costing, const CExtPointList& points,
                  const C3DFaceList& faces, int point, CRemovedCosts& removed, unsigned char generation);
  // Puts a popped record whose edge is still indexed back into the heap
  // with the generation (modulo 8) at the priority class (above 1) the
  // quality check gave it.
  void DemoteCost(CContractionCost* record, unsigned int priority, unsigned char generation);
  // The records of removed still held in the heap.
  static unsigned int HeldCount(const CRemovedCosts& removed);
  // The heap's first record (the heap not empty), when costed before the
  // last change of one of its points (a point of many faces whose edges
  // were left in the heap, see below), is costed again with that change's
  // generation and moves to its new place: true. A record costed since:
  // false, nothing done.
  bool RefreshFirst(const CPairCostContext& context, CPairCosting& costing, const CExtPointList& points);
  // A kept hub's own edges (kHubFaces) stay in heap and index through its
  // contractions with their old costs; each is costed again when it comes
  // to the top of the heap (RefreshFirst). A contraction then costs what the
  // removed point's edges cost, not what the hub's do, so that a point of
  // very high degree (a fan's centre) is not re-costed whole after each
  // contraction around it. Its demoted edges (DemoteCost) are the
  // exception: they would come to the top only after every record of
  // class 1, so they are costed again at each change of the hub.

  // Records, heap and index emptied (the index keeps its size).
  void Invalidate();
  // Records released, heap emptied, index back to 23 slots.
  void Release();

  CCostRecords& GetRecords() { return m_records; }
  const CCostRecords& GetRecords() const { return m_records; }
  CostHeap& GetHeap() { return m_heap; }
  const CostHeap& GetHeap() const { return m_heap; }
  CCostIndex& GetIndex() { return m_index; }
  const CCostIndex& GetIndex() const { return m_index; }

 private:
  // The edges at point: the other corners of its faces of three or fewer
  // corners, through visit(other), each neighbour once in the order of its
  // first corner (repeats past 64 neighbours may come again: visit must
  // find nothing to do on a repeat).
  // ask(other) is called for the gathered neighbours before any is
  // visited, beside the index prefetch.
  template <class F, class A>
  void ForEachNeighbour(const C3DFaceList& faces, int point, F visit, A ask) const;
  template <class F>
  void ForEachNeighbour(const C3DFaceList& faces, int point, F visit) const {
    ForEachNeighbour(faces, point, visit, [](int) {});
  }

  // The records of the edges at point leave the index into removed; ask
  // as for ForEachNeighbour.
  template <class A>
  void TakeAround(const C3DFaceList& faces, int point, CRemovedCosts& removed, unsigned int& count, A ask);

  // Whether a face of three or fewer corners around point holds other
  // (point's faces are walked).
  static bool SharesFace(const C3DFaceList& faces, int point, int other);
  // Whether a kept point is a hub.
  static bool IsLazy(const C3DFaceList& faces, int point);
  // No record or point is stale.
  void ForgetLazy();
  // Marks the record costed now (no change of its points is pending).
  void MarkCosted(const CContractionCost* record);
  // Costs a record in the heap again with the generation and moves it to
  // its new place (in the small heap).
  void Recost(const CPairCostContext& context, CPairCosting& costing, const CExtPointList& points,
              CContractionCost* record, uint8_t generation);
  // The demoted records of the point's edges costed again, of class 1,
  // with the generation; records no longer demoted leave the list.
  void RecostDemoted(const CPairCostContext& context, CPairCosting& costing, const CExtPointList& points,
                     int point, uint8_t generation);
  // The records no longer demoted (costed again, or out of the heap) leave
  // the list.
  void DropUndemoted();

  CCostRecords m_records;
  CCostIndex m_index;
  CostHeap m_heap;
  // The contraction under way keeps its kept point's edges (DetachCosts
  // decided so), and the removed point's other neighbours, whose edges to
  // the kept point UpdateCost makes.
  bool m_keptLazy = false;
  std::vector<int> m_lazyNeighbours;
  // The stamp of each point's last lazy change with its generation, and
  // the stamp each record was costed at; empty until the first lazy
  // contraction.
  uint32_t m_stamp = 0;
  std::vector<uint32_t> m_pointStamp;
  std::vector<uint8_t> m_pointGeneration;
  std::vector<uint32_t> m_recordStamp;
  // The records demoted since they were last costed (some of them costed
  // again or out of the heap since: those are dropped as met).
  std::vector<CContractionCost*> m_demoted;
};
