// The order of candidate contractions: CostHeap, a binary min-heap of cost
// record pointers with a sentinel in slot 0, in which every record knows
// the slot that holds it; and CCostIndex, the hash index that finds a
// record by its edge. Each heap slot also carries a copy of its record's
// cost and flags, so that sifting compares slots without reaching the
// records except on equal keys.
//
// Records are ordered by priority class, cost, generation, placement kind,
// first and second point index: a strict total order over distinct edges,
// so the order of contractions never depends on the order of insertion.
#pragma once

#include <cstdint>

#include "qorltools/runtime/hash_map.h"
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

  // One place of the heap: the record and the first of its ordering keys.
  // A record's back-pointer is the address of the record member.
  struct Slot {
    CContractionCost* record;
    float cost;
    uint32_t flags;
  };

  // The same order over slots.
  static bool Before(const Slot& x, const Slot& y) {
    return Before(x.flags, x.cost, *x.record, y.flags, y.cost, *y.record);
  }

  // A fresh slot array for capacity records; the sentinel is copied into
  // the heap and slot 0 points at the copy. The count becomes 0.
  void Init(const CContractionCost& sentinel, unsigned int capacity);
  // Adds the record and answers the slot where it ended up (also stored in
  // the record). The capacity is not tested.
  CContractionCost** Push(CContractionCost* record);
  // Takes the first record out (count must be at least 1); its heap slot
  // becomes null.
  void Pop(CContractionCost*& out);
  // Takes out the record held in slot (a slot of this heap in use); its
  // heap slot becomes null.
  void Remove(CContractionCost** slot);
  // Moves the record at position down to its place.
  void SiftDown(unsigned int position);

  unsigned int Count() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  unsigned int GetCapacity() const { return m_capacity; }
  // The first record, null when empty.
  CContractionCost* Top() const { return m_count != 0 ? m_slots[1].record : nullptr; }
  // The record at position 1 .. count.
  CContractionCost* At(unsigned int position) const { return m_slots[position].record; }
  // Count 0; the slots stay.
  void Clear() { m_count = 0; }
  // Slots released, count 0.
  void Free();

 private:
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
  static Slot SlotOf(CContractionCost* record) { return Slot{record, record->cost, record->flags}; }
  void Place(unsigned int position, const Slot& slot) {
    m_slots[position] = slot;
    slot.record->heapSlot = &m_slots[position].record;
  }
  // Moves slot up from position while it comes before its parent; the
  // position it stops at.
  unsigned int SiftUp(unsigned int position, const Slot& slot);

  unsigned int m_capacity = 0;
  unsigned int m_count = 0;
  Slot* m_slots = nullptr;
  CContractionCost m_sentinel;
};

// Records hash by their edge: (16 second + 4 first) modulo the table size.
struct CCostIndexMethods {
  static unsigned int HashKey(const CContractionCost* r) {
    return 16u * static_cast<uint32_t>(r->second) + 4u * static_cast<uint32_t>(r->first);
  }
  static bool CompareKeys(const CContractionCost* a, const CContractionCost* b) {
    return a->first == b->first && a->second == b->second;
  }
};

class CCostIndex : public CHashTable<CContractionCost*, CCostIndexMethods> {
 public:
  CCostIndex() = default;
  // The indexed record of the edge (first the smaller index), or null.
  CContractionCost* Lookup(int first, int second) const {
    CContractionCost key;
    key.first = first, key.second = second;
    const auto* slot = FindUsed(&key);
    return slot != nullptr ? slot->key : nullptr;
  }
  // Takes the edge's record out of the index (the table may be rebuilt by
  // the foundation's rule); true when it was there.
  bool RemoveEdge(int first, int second) {
    CContractionCost key;
    key.first = first, key.second = second;
    return Remove(&key, true) != 0;
  }
};
