#include "tessarincore/decimation/cost_heap.h"

#include <cassert>

CostHeap::~CostHeap() { Free(); }

void CostHeap::Free() {
  delete[] m_slots;
  m_slots = nullptr;
  m_capacity = m_count = 0;
}

void CostHeap::Init(const CContractionCost& sentinel, unsigned int capacity) {
  Free();
  m_slots = new Slot[uint64_t(capacity) + 1];
  m_capacity = capacity;
  m_sentinel = sentinel;
  m_slots[0] = SlotOf(&m_sentinel);
  m_sentinel.heapSlot = &m_slots[0].record;
}

unsigned int CostHeap::SiftUp(unsigned int position, const Slot& slot) {
  // The sentinel in slot 0 comes before every record; the position test
  // guards against a record that would not stop there.
  while (position > 1 && Before(slot, m_slots[position / 2])) {
    Place(position, m_slots[position / 2]);
    position /= 2;
  }
  return position;
}

CContractionCost** CostHeap::Push(CContractionCost* record) {
  assert(m_count < m_capacity);
  const Slot slot = SlotOf(record);
  const unsigned int position = SiftUp(++m_count, slot);
  Place(position, slot);
  return &m_slots[position].record;
}

void CostHeap::Pop(CContractionCost*& out) {
  assert(m_count >= 1);
  out = m_slots[1].record;
  const Slot last = m_slots[m_count--];
  if (m_count != 0) {
    Place(1, last);
    SiftDown(1);
  }
  out->heapSlot = nullptr;
}

void CostHeap::Remove(CContractionCost** slot) {
  // The record member leads its slot, so the back-pointer is the slot's
  // address.
  Slot* const at = reinterpret_cast<Slot*>(slot);
  assert(at > m_slots && at <= m_slots + m_count);
  CContractionCost* removed = at->record;
  const Slot last = m_slots[m_count];
  const unsigned int position = SiftUp(unsigned(at - m_slots), last);
  Place(position, last);
  --m_count;
  SiftDown(position);
  removed->heapSlot = nullptr;
}

void CostHeap::SiftDown(unsigned int position) {
  if (position > m_count) return;
  const Slot slot = m_slots[position];
  for (;;) {
    unsigned int child = 2 * position;
    if (child > m_count) break;
    if (child + 1 <= m_count && Before(m_slots[child + 1], m_slots[child])) ++child;
    if (!Before(m_slots[child], slot)) break;
    Place(position, m_slots[child]);
    position = child;
  }
  Place(position, slot);
}
