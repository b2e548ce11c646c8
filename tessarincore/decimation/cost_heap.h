// The order of candidate contractions: CostHeap, a binary min-heap of cost
// record numbers with a sentinel in slot 0, in which every record knows
// the position of the slot that holds it; and CCostIndex, the hash index that finds a
// record by its edge. Each heap slot also carries a copy of its record's
// cost and flags, so that sifting compares slots without reaching the
// records except on equal keys.
//
// Records are ordered by priority class, cost, generation, placement kind,
// first and second point index: a strict total order over distinct edges,
// so the order of contractions never depends on the order of insertion.
#pragma once

#include <cstdint>

#include "tessarincore/decimation/contraction_cost.h"

class CostHeap {
 public:
  CostHeap() {}
  virtual ~CostHeap();
  CostHeap(const CostHeap&) = delete;
  CostHeap& operator=(const CostHeap&) = delete;

  // x comes before y. A NaN cost never comes before anything.
  static bool Before(const CContractionCost& x, const CContractionCost& y) {
    return Before(x.flags, x.cost, x, y.flags, y.cost, y);
  }

  // The array that holds the records; set before any record is pushed and
  // kept while any is in the heap.
  void SetRecords(CContractionCost* records) { m_records = records; }
  // A fresh slot array for capacity records; the sentinel is copied into
  // the heap and slot 0 stands for the copy. The count becomes 0.
  void Init(const CContractionCost& sentinel, unsigned int capacity);
  // Adds the record and answers the position where it ended up (also
  // stored in the record). The capacity is not tested.
  unsigned int Push(CContractionCost* record);
  // Takes the first record out (count must be at least 1); its heap slot
  // becomes 0.
  void Pop(CContractionCost*& out);
  // Takes out the record held at position (1 .. count); its heap slot
  // becomes 0.
  void Remove(unsigned int position);
  // Moves the record at position down to its place.
  void SiftDown(unsigned int position);
  // Asks the cache for the slot at position.
  void Prefetch(unsigned int position) const { __builtin_prefetch(&m_slots[position]); }
  // The record held at position (1 .. count) has a new cost or new flags
  // or points: its slot takes the new keys and the record moves up or down
  // to its place, in one walk. The heap's order is strict over distinct
  // edges, so the order of contractions is that of a removal followed by a
  // push.
  void Update(unsigned int position);

  unsigned int Count() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  unsigned int GetCapacity() const { return m_capacity; }
  // The first record, null when empty.
  CContractionCost* Top() const { return m_count != 0 ? At(1) : nullptr; }
  // The record at position 1 .. count.
  CContractionCost* At(unsigned int position) const { return m_records + m_slots[position].record; }
  // Count 0; the slots stay.
  void Clear() { m_count = 0; }
  // Slots released, count 0.
  void Free();

 private:
  // One place of the heap (12 bytes): the record's number and the first of
  // its ordering keys.
  struct Slot {
    uint32_t record;
    float cost;
    uint32_t flags;
  };
  static_assert(sizeof(Slot) == 12);

  // The order from the flags and cost given; the records are read only
  // for the point indices, when everything else is equal.
  static bool Before(unsigned int fx, float cx, const CContractionCost& x, unsigned int fy, float cy,
                     const CContractionCost& y) {
    const unsigned int px = fx & 0x3u, py = fy & 0x3u;
    if (px != py) return px < py;
    if (cx != cy || cx != cx) return cx < cy;
    const unsigned int gx = fx >> 5, gy = fy >> 5;
    if (gx != gy) return gx < gy;
    const unsigned int kx = (fx >> 2) & 0x7u, ky = (fy >> 2) & 0x7u;
    if (kx != ky) return kx < ky;
    if (x.first != y.first) return x.first < y.first;
    return x.second < y.second;
  }
  // The same order over slots.
  bool Before(const Slot& x, const Slot& y) const {
    return Before(x.flags, x.cost, m_records[x.record], y.flags, y.cost, m_records[y.record]);
  }
  Slot SlotOf(CContractionCost* record) const {
    return Slot{uint32_t(record - m_records), record->cost, record->flags};
  }
  void Place(unsigned int position, const Slot& slot) {
    m_slots[position] = slot;
    m_records[slot.record].heapSlot = position;
  }
  // Moves slot up from position while it comes before its parent; the
  // position it stops at.
  unsigned int SiftUp(unsigned int position, const Slot& slot);

  unsigned int m_capacity = 0;
  unsigned int m_count = 0;
  Slot* m_slots = nullptr;
  CContractionCost* m_records = nullptr;
  CContractionCost m_sentinel;
};

// Records hash by their edge: (16 second + 4 first) modulo the table size.
struct CCostIndexMethods {
  static unsigned int HashKey(const CContractionCost* r) { return HashKey(r->first, r->second); }
  static unsigned int HashKey(int first, int second) {
    return 16u * static_cast<uint32_t>(second) + 4u * static_cast<uint32_t>(first);
  }
};

// The index that finds a record by its edge (first the smaller point
// index). Each slot holds the edge beside the record's number in the
// records' array (12 bytes), so a probe compares keys without reaching the
// record. Probing is linear, and a removal shifts the entries behind it
// back, so no deleted marks pile up and a probe ends at the first empty
// slot. The table sizes follow the foundation's tables: max(5, NextPrime(2 n
// + 2)) for n records, 23 when released, grown by the same rule when more
// than half full. Every indexed record lies in the array given to
// SetRecords.
class CCostIndex {
 public:
  CCostIndex() { Allocate(kDefaultSize); }
  ~CCostIndex();
  CCostIndex(const CCostIndex&) = delete;
  CCostIndex& operator=(const CCostIndex&) = delete;

  // The array that holds the records; set before any record is indexed and
  // kept while any is.
  void SetRecords(CContractionCost* records) { m_records = records; }
  unsigned int GetCount() const { return m_count; }
  unsigned int GetHashTableSize() const { return m_size; }
  // An empty table sized for count records (kept when it has that size).
  void InitHashTable(unsigned int count);
  // Every slot empty; the size kept.
  void Clear();
  // Back to the empty table of 23 slots.
  void Free() { Allocate(kDefaultSize); }

  // The indexed record of the edge, or null.
  CContractionCost* Lookup(int first, int second) const {
    const Slot* s = Find(first, second);
    return s != nullptr ? m_records + s->record : nullptr;
  }
  // Asks the cache for the slot where a probe for the edge starts.
  void Prefetch(int first, int second) const { __builtin_prefetch(&m_slots[Home(first, second)]); }
  // Indexes the record under its edge; an edge indexed already keeps its
  // record. True when the record was added.
  bool Insert(CContractionCost* record);
  // The same for a record whose edge is known not to be indexed: no probe
  // for it first.
  void InsertAbsent(CContractionCost* record);
  // Takes the edge out of the index; its record (null when there was none).
  CContractionCost* Take(int first, int second);
  // The same, answering whether the edge was there.
  bool RemoveEdge(int first, int second) { return Take(first, second) != nullptr; }

 private:
  struct Slot {
    int32_t first;
    int32_t second;
    uint32_t record;  // kEmpty: empty
  };
  static_assert(sizeof(Slot) == 12);
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr unsigned int kDefaultSize = 23;

  unsigned int Home(int first, int second) const { return CCostIndexMethods::HashKey(first, second) % m_size; }
  const Slot* Find(int first, int second) const {
    for (unsigned int pos = Home(first, second);;) {
      const Slot& s = m_slots[pos];
      if (s.record == kEmpty) return nullptr;
      if (s.first == first && s.second == second) return &s;
      if (++pos == m_size) pos = 0;
    }
  }
  void Allocate(unsigned int size);
  // Puts an entry whose edge is not indexed into the table as it stands.
  void Place(int first, int second, uint32_t record);

  Slot* m_slots = nullptr;
  CContractionCost* m_records = nullptr;
  unsigned int m_size = 0;
  unsigned int m_count = 0;
};
