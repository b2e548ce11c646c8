#include "tessarincore/decimation/cost_heap.h"

#include <cassert>

#include "qorltools/runtime/hash_map.h"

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

void CostHeap::Update(CContractionCost** slot) {
  Slot* const at = reinterpret_cast<Slot*>(slot);
  assert(at > m_slots && at <= m_slots + m_count);
  const unsigned int from = unsigned(at - m_slots);
  const Slot moved = SlotOf(at->record);
  const unsigned int position = SiftUp(from, moved);
  Place(position, moved);
  if (position == from) SiftDown(position);
}

void CostHeap::SiftDown(unsigned int position) {
  if (position > m_count) return;
  const Slot slot = m_slots[position];
  for (;;) {
    unsigned int child = 2 * position;
    if (child > m_count) break;
    // The grandchildren, four slots side by side, are asked for while the
    // children are compared.
    if (2 * child <= m_count) {
      __builtin_prefetch(&m_slots[2 * child]);
      if (2 * child + 3 <= m_count) __builtin_prefetch(&m_slots[2 * child + 3]);
    }
    if (child + 1 <= m_count && Before(m_slots[child + 1], m_slots[child])) ++child;
    if (!Before(m_slots[child], slot)) break;
    Place(position, m_slots[child]);
    position = child;
  }
  Place(position, slot);
}

// ---------------------------------------------------------------------------
// CCostIndex

void CCostIndex::Allocate(unsigned int size) {
  Slot* slots = new Slot[size];
  for (unsigned int i = 0; i < size; ++i) slots[i] = Slot{0, 0, nullptr};
  delete[] m_slots;
  m_slots = slots, m_size = size, m_count = 0;
}

void CCostIndex::InitHashTable(unsigned int count) {
  unsigned int size = NextPrime(2 * count + 2);
  if (size < 5) size = 5;
  if (size == m_size) return;
  Allocate(size);
}

void CCostIndex::Clear() {
  for (unsigned int i = 0; i < m_size; ++i) m_slots[i].record = nullptr;
  m_count = 0;
}

void CCostIndex::Place(CContractionCost* record) {
  unsigned int pos = Home(record->first, record->second);
  while (m_slots[pos].record != nullptr)
    if (++pos == m_size) pos = 0;
  m_slots[pos] = Slot{record->first, record->second, record};
  ++m_count;
}

bool CCostIndex::Insert(CContractionCost* record) {
  if (Find(record->first, record->second) != nullptr) return false;
  InsertAbsent(record);
  return true;
}

void CCostIndex::InsertAbsent(CContractionCost* record) {
  assert(Find(record->first, record->second) == nullptr);
  if (m_count + 1 > m_size / 2) {
    // Grown by the foundation's rule, the entries placed again.
    const unsigned int target = m_size < 251 ? m_size * 4 : m_size * 2;
    Slot* old = m_slots;
    const unsigned int oldSize = m_size;
    m_slots = nullptr;
    Allocate(NextPrime(target));
    for (unsigned int i = 0; i < oldSize; ++i)
      if (old[i].record != nullptr) Place(old[i].record);
    delete[] old;
  }
  Place(record);
}

CContractionCost* CCostIndex::Take(int first, int second) {
  Slot* s = const_cast<Slot*>(Find(first, second));
  if (s == nullptr) return nullptr;
  CContractionCost* record = s->record;
  // The entries after the hole that would no longer be reached from their
  // home slot move back into it, until an empty slot.
  unsigned int hole = unsigned(s - m_slots);
  for (unsigned int pos = hole;;) {
    if (++pos == m_size) pos = 0;
    Slot& next = m_slots[pos];
    if (next.record == nullptr) break;
    const unsigned int home = Home(next.first, next.second);
    // next stays when its home lies cyclically in (hole, pos].
    const bool stays = hole <= pos ? (home > hole && home <= pos) : (home > hole || home <= pos);
    if (stays) continue;
    m_slots[hole] = next;
    hole = pos;
  }
  m_slots[hole].record = nullptr;
  --m_count;
  return record;
}
