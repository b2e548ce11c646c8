#include "tessarincore/decimation/cost_heap.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cassert>
#include <cstring>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/services/worker_count.h"

namespace {

// Slots per block of the parallel builds, and the fewest slots for which a
// team is worth starting.
constexpr unsigned int kSlotBlock = 4096;
constexpr unsigned int kParallelSlots = 2 * kSlotBlock;

template <class F>
void ForSlotBlocks(unsigned int count, F body) {
  OMPForBlocks(int(count), int(kSlotBlock), int(kParallelSlots),
               [&](int from, int to) { body(unsigned(from), unsigned(to)); });
}

}  // namespace

CostHeap::~CostHeap() { Free(); }

CCostIndex::~CCostIndex() {
  xFreeBlock(m_words);
  xFreeBlock(m_wide);
  FreeLists();
  FreeBands();
}

void CostHeap::Allocate(Tier& tier, unsigned int capacity, bool keep) {
  // The children of position p start at slot 4 p - 2: 32 p - 16 bytes into
  // the keys, 16 p - 8 into the record numbers. The keys start 16 bytes
  // past a line's start and the record numbers 40, so that both groups of
  // children lie within a line and the sixteen grandchildren (from slot
  // 16 p - 10) start a line.
  constexpr size_t kLine = 64;
  static_assert(kArity * sizeof(uint64_t) == kLine / 2 && kArity * kArity * sizeof(uint32_t) == kLine);
  const size_t slots = size_t(capacity) + 1;
  constexpr size_t kKeysAt = 16, kRecordsAt = 40;
  const size_t keyBytes = (kKeysAt + slots * sizeof(uint64_t) + kLine - 1) / kLine * kLine;
  void* block = xAllocateBlock(kLine + keyBytes + kRecordsAt + slots * sizeof(uint32_t));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kLine - 1) / kLine * kLine;
  uint64_t* keys = reinterpret_cast<uint64_t*>(start + kKeysAt);
  uint32_t* records = reinterpret_cast<uint32_t*>(start + keyBytes + kRecordsAt);
  const unsigned int count = keep ? tier.count : 0;
  if (keep && tier.keys != nullptr) {
    std::memcpy(keys, tier.keys, (size_t(count) + 1) * sizeof(uint64_t));
    std::memcpy(records, tier.records, (size_t(count) + 1) * sizeof(uint32_t));
  }
  Release(tier);
  tier.block = block, tier.keys = keys, tier.records = records, tier.room = capacity, tier.count = count;
}

void CostHeap::Release(Tier& tier) {
  xFreeBlock(tier.block);
  tier.block = nullptr;
  tier.keys = nullptr;
  tier.records = nullptr;
  tier.count = tier.room = 0;
}

void CostHeap::Free() {
  Release(m_main);
  Release(m_aside);
  m_capacity = 0;
}

void CostHeap::Init(const CContractionCost& sentinel, unsigned int capacity) {
  Free();
  Allocate(m_main, capacity);
  m_capacity = capacity;
  m_sentinel = sentinel;
  m_sentinel.heapSlot = 0;
  // Slot 0 is never compared (a move up stops at position 1); it carries
  // the sentinel's keys and no record number.
  m_main.keys[0] = KeyOf(m_sentinel);
  m_main.records[0] = 0xFFFFFFFFu;
}

void CostHeap::Build(unsigned int count) {
  assert(Count() == 0 && count <= m_capacity);
  uint64_t* keys = m_main.keys;
  uint32_t* records = m_main.records;
  ForSlotBlocks(count, [&](unsigned int from, unsigned int to) {
    for (unsigned int i = from; i < to; ++i) {
      keys[i + 1] = KeyOf(m_records[i]);
      records[i + 1] = i;
      m_records[i].heapSlot = i + 1;
    }
  });
  m_main.count = count;
  if (count < 2) return;
  // Level by level from the deepest parent up: the slots of one level head
  // subtrees apart, so moving them down in any order (on the team) leaves
  // the heap that moving them down one after the other from the last does.
  const unsigned int last = Parent(count);
  unsigned int starts[32];
  int levels = 0;
  for (uint64_t start = 1; start <= last; start = FirstChild(start)) starts[levels++] = unsigned(start);
  for (int level = levels; level-- > 0;) {
    const unsigned int from = starts[level];
    const unsigned int to = level + 1 < levels ? starts[level + 1] - 1 : last;
    ForSlotBlocks(to - from + 1, [&](unsigned int begin, unsigned int end) {
      for (unsigned int i = end; i-- > begin;) SiftDown(m_main, from + i, m_main.At(from + i));
    });
  }
}

// SiftUp and Settle are inlined into their callers here: most moves stop
// at the first comparison.
[[gnu::always_inline]] inline unsigned int CostHeap::SiftUp(Tier& tier, unsigned int position, const Slot& slot) {
  while (position > 1) {
    const unsigned int parent = Parent(position);
    const Slot above = tier.At(parent);
    if (!Before(slot, above)) break;
    Place(tier, position, above);
    position = parent;
  }
  return position;
}

unsigned int CostHeap::PushInto(Tier& tier, CContractionCost* record) {
  assert(Count() < m_capacity);
  assert(record >= m_records);
  const Slot slot = SlotOf(record);
  const unsigned int position = SiftUp(tier, ++tier.count, slot);
  Place(tier, position, slot);
  return tier.mark | position;
}

unsigned int CostHeap::Push(CContractionCost* record) { return PushInto(m_main, record); }

unsigned int CostHeap::PushAside(CContractionCost* record) {
  // The small heap grows as it fills, by doubling, up to the capacity;
  // positions stay where they are.
  if (m_aside.count == m_aside.room) {
    constexpr unsigned int kFirstRoom = 1024;
    const unsigned int room = m_aside.room < kFirstRoom / 2 ? kFirstRoom : 2 * m_aside.room;
    Allocate(m_aside, room < m_capacity ? room : m_capacity, true);
  }
  return PushInto(m_aside, record);
}

void CostHeap::Pop(CContractionCost*& out) {
  assert(Count() >= 1);
  Tier& tier = const_cast<Tier&>(*First());
  out = m_records + tier.records[1];
  const Slot last = tier.At(tier.count--);
  if (tier.count != 0) SiftDown(tier, 1, last);
  out->heapSlot = 0;
}

void CostHeap::Remove(unsigned int position) {
  Tier& tier = TierOf(position);
  position &= ~kAside;
  assert(position >= 1 && position <= tier.count);
  CContractionCost* removed = m_records + tier.records[position];
  const Slot last = tier.At(tier.count--);
  if (position <= tier.count) Settle(tier, position, last);
  removed->heapSlot = 0;
}

void CostHeap::Update(unsigned int from) {
  Tier& tier = TierOf(from);
  from &= ~kAside;
  assert(from >= 1 && from <= tier.count);
  Settle(tier, from, SlotOf(m_records + tier.records[from]));
}

[[gnu::always_inline]] inline void CostHeap::Settle(Tier& tier, unsigned int position, const Slot& slot) {
  const unsigned int up = SiftUp(tier, position, slot);
  if (up != position)
    Place(tier, up, slot);
  else
    SiftDown(tier, position, slot);
}

void CostHeap::SiftDown(unsigned int position) {
  Tier& tier = TierOf(position);
  position &= ~kAside;
  if (position >= 1 && position <= tier.count) SiftDown(tier, position, tier.At(position));
}

void CostHeap::SiftDown(Tier& tier, unsigned int position, Slot slot) {
  const uint64_t* const keys = tier.keys;
  const uint32_t* const records = tier.records;
  const unsigned int count = tier.count;
  const uint64_t key = slot.key;
  for (;;) {
    const uint64_t child = FirstChild(position);
    if (child > count) break;
    // The sixteen grandchildren's keys (two lines) and record numbers (one)
    // are asked for while the children are compared.
    const uint64_t grand = FirstChild(child);
    if (grand <= count) {
      const char* g = reinterpret_cast<const char*>(&keys[grand]);
      __builtin_prefetch(g);
      __builtin_prefetch(g + 64);
      __builtin_prefetch(&records[grand]);
    }
    unsigned int best = unsigned(child);
    uint64_t bestKey = keys[child];
    const unsigned int end = child + kArity - 1 <= count ? unsigned(child) + kArity - 1 : count;
    for (unsigned int c = best + 1; c <= end; ++c) {
      // The smaller key is chosen without a branch; equal keys compare
      // the records' points.
      const uint64_t k = keys[c];
      bool before = k < bestKey;
      if (__builtin_expect(k == bestKey, 0)) before = TieBefore(tier.At(c), tier.At(best));
      best = before ? c : best;
      bestKey = before ? k : bestKey;
    }
    if (bestKey > key || (bestKey == key && !TieBefore(tier.At(best), slot))) break;
    Place(tier, position, Slot{bestKey, records[best]});
    position = best;
  }
  Place(tier, position, slot);
}

bool CostHeap::IsConsistent(const Tier& tier) const {
  for (unsigned int i = 1; i <= tier.count; ++i) {
    const Slot s = tier.At(i);
    const CContractionCost& r = m_records[s.record];
    if (r.heapSlot != (tier.mark | i) || s.key != KeyOf(r)) return false;
    if (i > 1 && Before(s, tier.At(Parent(i)))) return false;
  }
  return true;
}

bool CostHeap::IsConsistent() const { return IsConsistent(m_main) && IsConsistent(m_aside); }

// ---------------------------------------------------------------------------
// CCostIndex

void CCostIndex::Allocate(unsigned int size, bool wide) {
  unsigned int pointBits = 32, recordBits = 0;
  if (!wide) LayoutFor(m_layoutPoints, m_layoutRecords, pointBits, recordBits);
  uint64_t* words = static_cast<uint64_t*>(xAllocateBlock(size_t(size) * sizeof(uint64_t)));
  uint32_t* wideRecords =
      recordBits == 0 ? static_cast<uint32_t*>(xAllocateBlock(size_t(size) * sizeof(uint32_t))) : nullptr;
  ForSlotBlocks(size, [&](unsigned int from, unsigned int to) {
    for (unsigned int i = from; i < to; ++i) words[i] = kEmptyWord;
  });
  xFreeBlock(m_words);
  xFreeBlock(m_wide);
  m_words = words, m_wide = wideRecords, m_size = size, m_count = 0;
  m_pointBits = pointBits, m_recordBits = recordBits;
  m_sizeInverse = CCostIndexMethods::Inverse(size);
  m_byBand = m_tablePoints != 0 && !m_longRun;
}

void CCostIndex::MakeWide() {
  if (m_wide != nullptr) return;
  uint32_t* wideRecords = static_cast<uint32_t*>(xAllocateBlock(size_t(m_size) * sizeof(uint32_t)));
  for (unsigned int pos = 0; pos < m_size; ++pos) {
    if (m_words[pos] == kEmptyWord) continue;
    const int first = FirstAt(pos), second = SecondAt(pos);
    wideRecords[pos] = RecordAt(pos);
    m_words[pos] = uint64_t(static_cast<uint32_t>(first)) << 32 | static_cast<uint32_t>(second);
  }
  m_wide = wideRecords;
  m_pointBits = 32, m_recordBits = 0;
}

void CCostIndex::FreeBands() {
  xFreeBlock(m_bands);
  m_bands = nullptr;
  m_bandCount = 0;
  m_tablePoints = 0;
  m_byBand = false;
}

void CCostIndex::SpreadBandsEvenly() {
  const unsigned int bands = unsigned((uint64_t(m_tablePoints) + kBandPoints - 1) >> kBandShift);
  if (m_bands == nullptr || bands != m_bandCount) {
    xFreeBlock(m_bands);
    m_bands = static_cast<uint32_t*>(xAllocateBlock((size_t(bands) + 1) * sizeof(uint32_t)));
    m_bandCount = bands;
  }
  for (unsigned int b = 0; b < bands; ++b) {
    const unsigned __int128 at = (static_cast<unsigned __int128>(b) << (32 + kBandShift)) / m_tablePoints;
    m_bands[b] = at < 0xFFFFFFFFu ? uint32_t(at) : 0xFFFFFFFFu;
  }
  m_bands[bands] = 0xFFFFFFFFu;
}

void CCostIndex::SpreadBandsAs(unsigned int count) {
  // The edges of each band counted (a block's records mostly share a band
  // with the one before: a run is added at once), then each band's count
  // replaced by the share of the edges before it.
  std::memset(m_bands, 0, (size_t(m_bandCount) + 1) * sizeof(uint32_t));
  ForSlotBlocks(count, [&](unsigned int from, unsigned int to) {
    uint32_t band = 0, run = 0;
    for (unsigned int i = from; i < to; ++i) {
      const uint32_t b = static_cast<uint32_t>(m_records[i].first) >> kBandShift;
      if (b >= m_bandCount) continue;
      if (b != band && run != 0) {
        std::atomic_ref<uint32_t>(m_bands[band]).fetch_add(run, std::memory_order_relaxed);
        run = 0;
      }
      band = b, ++run;
    }
    if (run != 0) std::atomic_ref<uint32_t>(m_bands[band]).fetch_add(run, std::memory_order_relaxed);
  });
  uint64_t total = 0;
  for (unsigned int b = 0; b < m_bandCount; ++b) total += m_bands[b];
  if (total == 0) {
    SpreadBandsEvenly();
    return;
  }
  uint64_t before = 0;
  for (unsigned int b = 0; b < m_bandCount; ++b) {
    const uint32_t edges = m_bands[b];
    const uint64_t at = (before << 32) / total;
    m_bands[b] = at < 0xFFFFFFFFu ? uint32_t(at) : 0xFFFFFFFFu;
    before += edges;
  }
  m_bands[m_bandCount] = 0xFFFFFFFFu;
}

void CCostIndex::FreeLists() {
  xFreeBlock(m_heads);
  xFreeBlock(m_links);
  m_heads = nullptr, m_links = nullptr;
  m_points = 0, m_linkCount = 0;
}

void CCostIndex::ReserveLinks(unsigned int count) {
  if (count <= m_linkCount) return;
  const unsigned int grown = std::max(count, m_linkCount + m_linkCount / 2);
  Link* links = static_cast<Link*>(xAllocateBlock(size_t(grown) * sizeof(Link)));
  if (m_linkCount != 0) std::memcpy(links, m_links, size_t(m_linkCount) * sizeof(Link));
  xFreeBlock(m_links);
  m_links = links, m_linkCount = grown;
}

void CCostIndex::InitHashTable(unsigned int count, unsigned int points) {
  m_layoutPoints = points, m_layoutRecords = count;
  unsigned int size = NextPrime(points > kListPoints ? count + count / 4 + 2 : 2 * count + 2);
  if (size < 5) size = 5;
  if (points == 0 || points > kListPoints) {
    // A table of that size that holds entries keeps them as filed.
    if (m_heads == nullptr && size == m_size && m_count != 0) return;
    FreeBands();
    m_tablePoints = points;
    m_longRun = false;
    if (points != 0) SpreadBandsEvenly();
    if (m_heads != nullptr) {
      FreeLists();
      Allocate(size);
      return;
    }
    if (size == m_size && m_count == 0 && IsLaidOutFor()) {
      m_byBand = m_tablePoints != 0;
      return;
    }
    Allocate(size);
    return;
  }
  FreeBands();
  // Filed by point: the hash table is released, its size kept for the
  // filing by the hash should a list grow long.
  // Fresh heads are set empty; kept ones are empty when nothing is indexed.
  const bool fresh = m_heads == nullptr || points != m_points;
  if (fresh) {
    xFreeBlock(m_heads);
    m_heads = static_cast<Head*>(xAllocateBlock(size_t(points) * sizeof(Head)));
    m_points = points;
  }
  xFreeBlock(m_words);
  xFreeBlock(m_wide);
  m_words = nullptr, m_wide = nullptr;
  m_size = size;
  m_sizeInverse = CCostIndexMethods::Inverse(size);
  ReserveLinks(count);
  if (fresh || m_count != 0) {
    ForSlotBlocks(m_points, [&](unsigned int from, unsigned int to) {
      for (unsigned int i = from; i < to; ++i) m_heads[i] = Head{kEmpty, 0};
    });
    m_count = 0;
  }
}

void CCostIndex::FileByHash() {
  m_longRun = true;
  unsigned int size = m_size;
  while (m_count > size / 2) size = GrownSize(size);
  Refile(size);
}

void CCostIndex::Refile(unsigned int size) {
  const uint64_t* const words = m_words;
  const uint32_t* const wideRecords = m_wide;
  const unsigned int oldSize = m_size, pointBits = m_pointBits, recordBits = m_recordBits;
  m_words = nullptr, m_wide = nullptr;
  Allocate(size);
  const uint32_t pointMask = uint32_t((uint64_t(1) << pointBits) - 1);
  const uint64_t recordMask = (uint64_t(1) << recordBits) - 1;
  for (unsigned int i = 0; i < oldSize; ++i) {
    const uint64_t w = words[i];
    if (w == kEmptyWord) continue;
    Place(int(uint32_t(w >> (pointBits + recordBits))), int(uint32_t(w >> recordBits) & pointMask),
          wideRecords != nullptr ? wideRecords[i] : uint32_t(w & recordMask));
  }
  xFreeBlock(const_cast<uint64_t*>(words));
  xFreeBlock(const_cast<uint32_t*>(wideRecords));
}

void CCostIndex::LayoutFor(unsigned int points, unsigned int records, unsigned int& pointBits,
                           unsigned int& recordBits) {
  // The fewest bits that hold every point index, the rest of the word for
  // the record numbers (their largest value marks an empty slot); wide
  // when either count is unknown or the record numbers do not fit.
  pointBits = 32, recordBits = 0;
  if (points == 0 || records == 0) return;
  const unsigned int bits = std::max(1u, unsigned(std::bit_width(points - 1u)));
  const unsigned int room = bits < 32 ? std::min(32u, 64 - 2 * bits) : 0;
  if (room != 0 && uint64_t(records) < (uint64_t(1) << room) - 1) pointBits = bits, recordBits = room;
}

bool CCostIndex::IsLaidOutFor() const {
  unsigned int pointBits, recordBits;
  LayoutFor(m_layoutPoints, m_layoutRecords, pointBits, recordBits);
  return pointBits == m_pointBits && recordBits == m_recordBits;
}

unsigned int CCostIndex::GrownSize(unsigned int size) { return NextPrime(size < 251 ? size * 4 : size * 2); }

void CCostIndex::ListsToHash() {
  const Head* heads = m_heads;
  const Link* links = m_links;
  const unsigned int points = m_points;
  const unsigned int count = m_count;
  m_heads = nullptr, m_links = nullptr;
  m_points = 0, m_linkCount = 0;
  unsigned int size = m_size;
  while (count > size / 2) size = GrownSize(size);
  Allocate(size);
  for (unsigned int p = 0; p < points; ++p)
    for (uint32_t r = heads[p].first; r != kEmpty; r = links[r].next) Place(int(p), links[r].second, r);
  assert(m_count == count);
  xFreeBlock(const_cast<Head*>(heads));
  xFreeBlock(const_cast<Link*>(links));
}

void CCostIndex::Clear() {
  if (m_heads != nullptr) {
    ForSlotBlocks(m_points, [&](unsigned int from, unsigned int to) {
      for (unsigned int i = from; i < to; ++i) m_heads[i] = Head{kEmpty, 0};
    });
  } else {
    ForSlotBlocks(m_size, [&](unsigned int from, unsigned int to) {
      for (unsigned int i = from; i < to; ++i) m_words[i] = kEmptyWord;
    });
  }
  m_count = 0;
}

void CCostIndex::Place(int first, int second, uint32_t record) {
  if (!Fits(first, second, record)) MakeWide();
  unsigned int pos = Home(first, second);
  unsigned int steps = 0;
  while (m_words[pos] != kEmptyWord) {
    if (++pos == m_size) pos = 0;
    ++steps;
  }
  Put(pos, first, second, record);
  ++m_count;
  if (steps > kLongPlacedRun && m_byBand) m_longRun = true;
}

void CCostIndex::PlaceGrowing(int first, int second, uint32_t record) {
  if (m_count + 1 > Room()) Refile(GrownSize(m_size));
  Place(first, second, record);
}

void CCostIndex::InsertAllAbsent(unsigned int count) {
  assert(m_count == 0);
  m_fillProbes = 0;
  if (m_heads == nullptr) {
    assert(count <= Room());
    if (m_byBand) {
      // The bands take shares of the table as large as their shares of
      // the edges; should one point own too many edges all the same, the
      // fill stops at the first long run and the edges are filed by the
      // hash in a table of the hash's room.
      SpreadBandsAs(count);
      if (!FillTable(count, true)) {
        m_longRun = true;
        unsigned int size = m_size;
        while (count > size / 2) size = GrownSize(size);
        Allocate(size);
        FillTable(count, false);
      }
    } else {
      FillTable(count, false);
    }
    m_count = count;
    return;
  }
  ReserveLinks(count);
  // Records in the order of their first points make each list a run of
  // neighbouring records, linked on the team without a conflict: a record
  // heads its list when the one before has another first point (and
  // counts the run), and links to the next when that has the same. Any
  // other order is linked one record at a time, from the last, so that
  // each list keeps the records' order. A point past the heads or a list
  // longer than kLongRun files the index by the hash.
  std::atomic<bool> inOrder{true}, byHash{false};
  ForSlotBlocks(count, [&](unsigned int from, unsigned int to) {
    bool ordered = true, hash = false;
    for (unsigned int i = from; i < to; ++i) {
      const int first = m_records[i].first;
      if (static_cast<uint32_t>(first) >= m_points) {
        hash = true;
        continue;
      }
      if (i > 0 && m_records[i - 1].first > first) ordered = false;
      m_links[i].second = m_records[i].second;
      m_links[i].next = i + 1 < count && m_records[i + 1].first == first ? i + 1 : kEmpty;
      if (i == 0 || m_records[i - 1].first != first) {
        unsigned int end = i + 1;
        while (end < count && m_records[end].first == first) ++end;
        m_heads[first] = Head{i, end - i};
        hash = hash || end - i > kLongRun;
      }
    }
    if (!ordered) inOrder.store(false, std::memory_order_relaxed);
    if (hash) byHash.store(true, std::memory_order_relaxed);
  });
  if (!byHash.load() && !inOrder.load()) {
    for (unsigned int i = 0; i < m_points; ++i) m_heads[i] = Head{kEmpty, 0};
    for (unsigned int i = count; i-- > 0;) {
      Head& head = m_heads[m_records[i].first];
      m_links[i].next = head.first;
      head = Head{i, head.length + 1};
      if (head.length > kLongRun) byHash.store(true, std::memory_order_relaxed);
    }
  }
  if (byHash.load()) {
    FreeLists();
    Allocate(m_size);
    for (unsigned int i = 0; i < count; ++i) PlaceGrowing(m_records[i].first, m_records[i].second, i);
    return;
  }
  m_count = count;
}

bool CCostIndex::FillTable(unsigned int count, bool stopAtLongRun) {
  // Members claim free slots one at a time; where a record lands depends
  // on who came first, but a probe from its home finds it wherever it
  // landed, so lookups, removals and the order of contractions do not.
  // A slot is claimed with its whole word; in the wide form the record's
  // number follows into the claimed place. A record that does not fit the
  // word refills the table in the wide form.
  std::atomic<bool> stopped{false}, misfit{false};
  std::atomic<uint64_t> probes{0};
  ForSlotBlocks(count, [&](unsigned int from, unsigned int to) {
    constexpr unsigned int kAhead = 16;
    uint64_t walked = 0;
    for (unsigned int i = from; i < to; ++i) {
      if (stopAtLongRun && stopped.load(std::memory_order_relaxed)) break;
      if (i + kAhead < to) Prefetch(m_records[i + kAhead].first, m_records[i + kAhead].second);
      const CContractionCost& r = m_records[i];
      if (!Fits(r.first, r.second, i)) {
        misfit.store(true, std::memory_order_relaxed);
        break;
      }
      const uint64_t word =
          m_wide != nullptr ? EdgeKey(r.first, r.second) : EdgeKey(r.first, r.second) << m_recordBits | i;
      unsigned int steps = 0;
      for (unsigned int pos = Home(r.first, r.second);; pos = pos + 1 == m_size ? 0 : pos + 1, ++steps) {
        if (stopAtLongRun && steps > kLongRun) {
          stopped.store(true, std::memory_order_relaxed);
          break;
        }
        std::atomic_ref<uint64_t> claim(m_words[pos]);
        uint64_t expected = kEmptyWord;
        if (claim.load(std::memory_order_relaxed) != kEmptyWord ||
            !claim.compare_exchange_strong(expected, word, std::memory_order_relaxed))
          continue;
        if (m_wide != nullptr) m_wide[pos] = i;
        break;
      }
      walked += steps;
    }
    probes.fetch_add(walked, std::memory_order_relaxed);
  });
  if (misfit.load()) {
    Allocate(m_size, true);
    return FillTable(count, stopAtLongRun);
  }
  m_fillProbes += probes.load();
  return !stopped.load();
}

bool CCostIndex::Insert(CContractionCost* record) {
  if (Lookup(record->first, record->second) != nullptr) return false;
  InsertAbsent(record);
  return true;
}

void CCostIndex::InsertAbsent(CContractionCost* record) {
  assert(Lookup(record->first, record->second) == nullptr);
  assert(record >= m_records);
  const uint32_t r = uint32_t(record - m_records);
  if (m_heads != nullptr &&
      (static_cast<uint32_t>(record->first) >= m_points || m_heads[record->first].length >= kLongRun))
    ListsToHash();
  if (m_heads == nullptr) {
    PlaceGrowing(record->first, record->second, r);
    if (m_longRun && m_byBand) FileByHash();
    return;
  }
  if (r >= m_linkCount) ReserveLinks(r + 1);
  Head& head = m_heads[record->first];
  m_links[r] = Link{record->second, head.first};
  head = Head{r, head.length + 1};
  ++m_count;
}

CContractionCost* CCostIndex::Take(int first, int second) {
  if (m_heads != nullptr) {
    if (static_cast<uint32_t>(first) >= m_points) return nullptr;
    Head& head = m_heads[first];
    for (uint32_t* at = &head.first; *at != kEmpty; at = &m_links[*at].next) {
      const uint32_t r = *at;
      if (m_links[r].second != second) continue;
      *at = m_links[r].next;
      --head.length;
      --m_count;
      return m_records + r;
    }
    return nullptr;
  }
  unsigned int hole = Find(first, second);
  if (hole == kEmpty) return nullptr;
  CContractionCost* record = m_records + RecordAt(hole);
  // The entries after the hole that would no longer be reached from their
  // home slot move back into it, until an empty slot.
  for (unsigned int pos = hole;;) {
    if (++pos == m_size) pos = 0;
    const uint64_t next = m_words[pos];
    if (next == kEmptyWord) break;
    const unsigned int home = Home(FirstAt(pos), SecondAt(pos));
    // next stays when its home lies cyclically in (hole, pos].
    const bool stays = hole <= pos ? (home > hole && home <= pos) : (home > hole || home <= pos);
    if (stays) continue;
    m_words[hole] = next;
    if (m_wide != nullptr) m_wide[hole] = m_wide[pos];
    hole = pos;
  }
  m_words[hole] = kEmptyWord;
  --m_count;
  return record;
}
