#include "tessarincore/decimation/cost_heap.h"

#include <cassert>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/large_block.h"

CostHeap::~CostHeap() { Free(); }

CCostIndex::~CCostIndex() { xFreeBlock(m_slots); }

void CostHeap::Free() {
  xFreeBlock(m_slots);
  m_slots = nullptr;
  m_capacity = m_count = 0;
}

void CostHeap::Init(const CContractionCost& sentinel, unsigned int capacity) {
  Free();
  m_slots = static_cast<Slot*>(xAllocateBlock((size_t(capacity) + 1) * sizeof(Slot)));
  m_capacity = capacity;
  m_sentinel = sentinel;
  m_sentinel.heapSlot = 0;
  // Slot 0 is never compared (a move up stops at position 1); it carries
  // the sentinel's keys and no record number.
  m_slots[0] = Slot{0xFFFFFFFFu, m_sentinel.cost, m_sentinel.flags};
}

unsigned int CostHeap::SiftUp(unsigned int position, const Slot& slot) {
  while (position > 1 && Before(slot, m_slots[position / 2])) {
    Place(position, m_slots[position / 2]);
    position /= 2;
  }
  return position;
}

unsigned int CostHeap::Push(CContractionCost* record) {
  assert(m_count < m_capacity);
  assert(record >= m_records);
  const Slot slot = SlotOf(record);
  const unsigned int position = SiftUp(++m_count, slot);
  Place(position, slot);
  return position;
}

void CostHeap::Pop(CContractionCost*& out) {
  assert(m_count >= 1);
  out = At(1);
  const Slot last = m_slots[m_count--];
  if (m_count != 0) {
    Place(1, last);
    SiftDown(1);
  }
  out->heapSlot = 0;
}

void CostHeap::Remove(unsigned int position) {
  assert(position >= 1 && position <= m_count);
  CContractionCost* removed = At(position);
  const Slot last = m_slots[m_count];
  position = SiftUp(position, last);
  Place(position, last);
  --m_count;
  SiftDown(position);
  removed->heapSlot = 0;
}

void CostHeap::Update(unsigned int from) {
  assert(from >= 1 && from <= m_count);
  const Slot moved = SlotOf(At(from));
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
  Slot* slots = static_cast<Slot*>(xAllocateBlock(size_t(size) * sizeof(Slot)));
  for (unsigned int i = 0; i < size; ++i) slots[i] = Slot{0, 0, kEmpty};
  xFreeBlock(m_slots);
  m_slots = slots, m_size = size, m_count = 0;
}

void CCostIndex::InitHashTable(unsigned int count) {
  unsigned int size = NextPrime(2 * count + 2);
  if (size < 5) size = 5;
  if (size == m_size) return;
  Allocate(size);
}

void CCostIndex::Clear() {
  for (unsigned int i = 0; i < m_size; ++i) m_slots[i].record = kEmpty;
  m_count = 0;
}

void CCostIndex::Place(int first, int second, uint32_t record) {
  unsigned int pos = Home(first, second);
  while (m_slots[pos].record != kEmpty)
    if (++pos == m_size) pos = 0;
  m_slots[pos] = Slot{first, second, record};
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
      if (old[i].record != kEmpty) Place(old[i].first, old[i].second, old[i].record);
    xFreeBlock(old);
  }
  assert(record >= m_records);
  Place(record->first, record->second, uint32_t(record - m_records));
}

CContractionCost* CCostIndex::Take(int first, int second) {
  Slot* s = const_cast<Slot*>(Find(first, second));
  if (s == nullptr) return nullptr;
  CContractionCost* record = m_records + s->record;
  // The entries after the hole that would no longer be reached from their
  // home slot move back into it, until an empty slot.
  unsigned int hole = unsigned(s - m_slots);
  for (unsigned int pos = hole;;) {
    if (++pos == m_size) pos = 0;
    Slot& next = m_slots[pos];
    if (next.record == kEmpty) break;
    const unsigned int home = Home(next.first, next.second);
    // next stays when its home lies cyclically in (hole, pos].
    const bool stays = hole <= pos ? (home > hole && home <= pos) : (home > hole || home <= pos);
    if (stays) continue;
    m_slots[hole] = next;
    hole = pos;
  }
  m_slots[hole].record = kEmpty;
  --m_count;
  return record;
}
