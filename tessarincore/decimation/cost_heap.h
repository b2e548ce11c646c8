// The order of candidate contractions: CostHeap, a four-way min-heap of
// cost record numbers, in which every record knows the position of the
// slot that holds it; and CCostIndex, the hash index that finds a record by
// its edge. Each heap slot also carries its record's ordering keys packed
// into one 64-bit number, so that sifting compares slots without reaching
// the records (but for two keys alike, which only the second points of the
// records tell apart, and for point indices too large for the key). The
// keys and the record numbers lie in two arrays (12 bytes a slot), each
// placed so that the four children of a slot share one cache line and the
// sixteen grandchildren fill whole lines: a move down touches half as many
// levels as in a binary heap, and a level's keys half a line.
//
// Records are ordered by priority class, cost, generation, placement kind,
// first and second point index: a strict total order over distinct edges,
// so the order of contractions never depends on the order of insertion nor
// on the heap's arrangement. -0 and +0 are the same cost; a NaN cost comes
// after every other cost of its priority class (NaN costs are equal to one
// another, the later keys decide).
//
// The records may be held in two heaps of the same kind: the main one and
// a small one set aside for records that move often (the edges of a point
// of very many faces, costed again each time they come out). The first
// record is the earlier of the two heaps' first ones; as the order is
// strict, which heap holds a record never changes the order of the records
// that come out. A record of the small heap is held at a position with
// kAside set.
#pragma once

#include <cstdint>
#include <cstring>

#include "tessarincore/decimation/contraction_cost.h"

class CostHeap {
 public:
  CostHeap() {}
  virtual ~CostHeap();
  CostHeap(const CostHeap&) = delete;
  CostHeap& operator=(const CostHeap&) = delete;

  // x comes before y.
  static bool Before(const CContractionCost& x, const CContractionCost& y) {
    const uint64_t kx = KeyOf(x), ky = KeyOf(y);
    if (kx != ky) return kx < ky;
    return PointsBefore(x, y);
  }

  // The array that holds the records; set before any record is pushed and
  // kept while any is in the heap.
  void SetRecords(CContractionCost* records) { m_records = records; }
  // A fresh slot array for capacity records; the sentinel is kept beside
  // the heap (position 0 stands for it and is never compared). The count
  // becomes 0.
  void Init(const CContractionCost& sentinel, unsigned int capacity);
  // Puts the count records from the start of the records' array into the
  // empty heap at once (bottom up), each record's slot stored in it. count
  // must not pass the capacity.
  void Build(unsigned int count);
  // Adds the record and answers the position where it ended up (also
  // stored in the record). Both heaps together hold no more records than
  // the capacity (not tested).
  unsigned int Push(CContractionCost* record);
  // The same into the small heap (made on its first use).
  unsigned int PushAside(CContractionCost* record);
  // Takes the first record out (count must be at least 1); its heap slot
  // becomes 0.
  void Pop(CContractionCost*& out);
  // Takes out the record held at position; its heap slot becomes 0.
  void Remove(unsigned int position);
  // Moves the record at position down to its place.
  void SiftDown(unsigned int position);
  // Asks the cache for the slot at position and for its parent's, which a
  // move up compares first.
  void Prefetch(unsigned int position) const {
    const Tier& t = TierOf(position);
    const unsigned int at = position & ~kAside;
    __builtin_prefetch(&t.keys[at]);
    __builtin_prefetch(&t.records[at]);
    __builtin_prefetch(&t.keys[Parent(at)]);
  }
  // The record held at position has a new cost or new flags or points:
  // its slot takes the new keys and the record moves up or down to its
  // place, in one walk, in the heap that holds it. The order is strict
  // over distinct edges, so the order of contractions is that of a removal
  // followed by a push.
  void Update(unsigned int position);

  // The records held by both heaps.
  unsigned int Count() const { return m_main.count + m_aside.count; }
  bool IsEmpty() const { return Count() == 0; }
  // The records held by the small heap.
  unsigned int AsideCount() const { return m_aside.count; }
  unsigned int GetCapacity() const { return m_capacity; }
  // The first record, null when empty.
  CContractionCost* Top() const {
    const Tier* t = First();
    return t != nullptr ? m_records + t->records[1] : nullptr;
  }
  // The record held at position: 1 .. the main heap's count, or kAside
  // with 1 .. AsideCount.
  CContractionCost* At(unsigned int position) const { return m_records + TierOf(position).records[position & ~kAside]; }
  // The position of the n-th held record, n from 0 to Count - 1: the main
  // heap's, then the small heap's.
  unsigned int PositionAt(unsigned int n) const {
    return n < m_main.count ? n + 1 : kAside | (n - m_main.count + 1);
  }
  // Whether position is one that holds a record now.
  bool IsHeld(unsigned int position) const {
    const unsigned int at = position & ~kAside;
    return at >= 1 && at <= TierOf(position).count;
  }
  // The mark of a position in the small heap.
  static constexpr unsigned int kAside = 0x80000000u;
  // The number of children of a slot.
  static constexpr unsigned int kArity = 4;
  // The position of the first child of position; the others follow it.
  static uint64_t FirstChild(uint64_t position) { return kArity * position - (kArity - 2); }
  // The position whose children are at position (2 .. count).
  static unsigned int Parent(unsigned int position) { return (position + kArity - 2) / kArity; }
  // Every slot's record knows its position and its slot's keys, and no
  // record comes before its parent's, in both heaps.
  bool IsConsistent() const;
  // Count 0; the slots stay.
  void Clear() { m_main.count = m_aside.count = 0; }
  // Slots released, count 0.
  void Free();

 private:
  // One place of the heap as sifting carries it: the record's ordering
  // keys and its number (held in the tier's two arrays).
  struct Slot {
    uint64_t key;
    uint32_t record;
  };

  // The keys in one number: priority class (2 bits), the cost's bits made
  // to order as integers (32), generation (3), placement kind (3) and the
  // first point index, clamped to 0 .. 2^24 - 1 (24). Equal numbers leave
  // the order to the point indices of the records.
  static uint64_t KeyOf(const CContractionCost& r) {
    uint32_t bits;
    std::memcpy(&bits, &r.cost, sizeof bits);
    if (r.cost == 0.0f) bits = 0;
    if (r.cost != r.cost) bits = 0x7FC00000u;
    bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    const uint64_t f = r.flags;
    const uint32_t first = r.first < 0 ? 0u : r.first > 0xFFFFFF ? 0xFFFFFFu : uint32_t(r.first);
    return (f & 0x3u) << 62 | uint64_t(bits) << 30 | (f >> 5 & 0x7u) << 27 | (f >> 2 & 0x7u) << 24 | first;
  }
  static bool PointsBefore(const CContractionCost& x, const CContractionCost& y) {
    if (x.first != y.first) return x.first < y.first;
    return x.second < y.second;
  }
  // One heap: keys and record numbers from position 1, the count held, and
  // the mark its positions carry.
  struct Tier {
    uint64_t* keys = nullptr;
    uint32_t* records = nullptr;
    unsigned int count = 0;
    uint32_t mark = 0;
    void* block = nullptr;  // the allocation both arrays lie in
    unsigned int room = 0;  // the records the slots can hold
    Slot At(unsigned int position) const { return Slot{keys[position], records[position]}; }
  };
  // Slots for capacity records in the tier, placed so that the children of
  // each slot share one line; the previous ones released, their records
  // (and the sentinel's slot) copied over when keep is set.
  static void Allocate(Tier& tier, unsigned int capacity, bool keep = false);
  static void Release(Tier& tier);
  const Tier& TierOf(unsigned int position) const { return (position & kAside) != 0 ? m_aside : m_main; }
  Tier& TierOf(unsigned int position) { return (position & kAside) != 0 ? m_aside : m_main; }
  // The heap whose first record comes first; null when both are empty.
  const Tier* First() const {
    if (m_aside.count == 0) return m_main.count != 0 ? &m_main : nullptr;
    if (m_main.count == 0) return &m_aside;
    return Before(m_aside.At(1), m_main.At(1)) ? &m_aside : &m_main;
  }
  // The order of two slots of equal keys: their records' points. The key
  // holds the first point itself unless it was clamped (0 or 2^24 - 1),
  // so mostly the second points tell.
  bool TieBefore(const Slot& x, const Slot& y) const {
    const uint32_t first = uint32_t(x.key) & 0xFFFFFFu;
    const CContractionCost& rx = m_records[x.record];
    const CContractionCost& ry = m_records[y.record];
    if (__builtin_expect(first != 0 && first != 0xFFFFFFu, 1)) return rx.second < ry.second;
    return PointsBefore(rx, ry);
  }
  // The same order over slots.
  bool Before(const Slot& x, const Slot& y) const {
    if (x.key != y.key) return x.key < y.key;
    return TieBefore(x, y);
  }
  Slot SlotOf(const CContractionCost* record) const { return Slot{KeyOf(*record), uint32_t(record - m_records)}; }
  void Place(Tier& tier, unsigned int position, const Slot& slot) {
    tier.keys[position] = slot.key;
    tier.records[position] = slot.record;
    m_records[slot.record].heapSlot = tier.mark | position;
  }
  // Adds the record to the heap.
  unsigned int PushInto(Tier& tier, CContractionCost* record);
  // Moves slot up from position while it comes before its parent; the
  // position it stops at.
  unsigned int SiftUp(Tier& tier, unsigned int position, const Slot& slot);
  // Puts slot, whose place position has become free, where it belongs:
  // up when it comes before the parent, else down.
  void Settle(Tier& tier, unsigned int position, const Slot& slot);
  // Moves slot down from position while a child comes before it, and
  // places it.
  void SiftDown(Tier& tier, unsigned int position, Slot slot);
  bool IsConsistent(const Tier& tier) const;

  unsigned int m_capacity = 0;
  Tier m_main;
  Tier m_aside{nullptr, nullptr, 0, kAside, nullptr, 0};
  CContractionCost* m_records = nullptr;
  CContractionCost m_sentinel;
};

// Records hash by their edge: (16 second + 4 first) modulo the table size.
struct CCostIndexMethods {
  static unsigned int HashKey(const CContractionCost* r) { return HashKey(r->first, r->second); }
  static unsigned int HashKey(int first, int second) {
    return 16u * static_cast<uint32_t>(second) + 4u * static_cast<uint32_t>(first);
  }
  // 2^64 / size rounded up, for Modulo (size at least 1).
  static uint64_t Inverse(unsigned int size) { return ~uint64_t(0) / size + 1; }
  // hash % size by two multiplications, exact for every 32-bit hash and
  // size.
  static unsigned int Modulo(uint32_t hash, unsigned int size, uint64_t inverse) {
    return unsigned((static_cast<unsigned __int128>(inverse * hash) * size) >> 64);
  }
};

// The index that finds a record by its edge (first the smaller point
// index), in one of two filings; where an entry lies never shows outside
// the index.
//
// Sized with the number of points, up to kListPoints of them, the index
// files each edge in a list of its smaller point: a head per point and a link per record, both flat
// arrays indexed by point and by record number, each link holding the
// record's second point beside the next record of the list (8 bytes). A
// look-up walks the few edges of one point and a removal unlinks the
// record, without a hash or a probe into a large table. A point with very
// many edges would make a long list; the first insertion that makes a list
// kLongRun long turns the index to the hash for the rest of the reduction.
//
// With more points, where a look-up waits on the cache rather than on its
// work, the table files an edge near a place that grows with its smaller
// point instead (five slots for every four records), so that the edges a
// contraction reaches around one point lie on a few neighbouring lines, one
// miss for a look-up where a list costs two (its head, then its link). The
// place follows the edges' own spread: the points are cut into bands of
// kBandPoints, and each band owns a share of the table as large as its
// share of the edges filled at once (InsertAllAbsent; an even share per
// point before), its points' places spread evenly over it. However the
// points are numbered, and however many of the edges the low numbers own,
// the table is then filled evenly and runs stay short. An entry placed
// farther from its home than a run of that load holds by chance (kLongRun
// slots in the fill, which places the entries in their homes' order;
// kLongPlacedRun for one placed later, which may walk a whole run: the
// edges of one point of very many) turns the table to the hash for the
// rest of the reduction; a fill stops at the first such entry and files
// everything by the hash instead.
//
// In either filing by the table, each slot holds the edge beside the
// record's number in the records' array, so a probe compares keys without
// reaching the record. Where the point count and the record count the
// index was sized with are small enough (the point indices in F bits each,
// the record numbers below 2^(64 - 2 F) - 1: up to about 2.8 million
// faces), a slot is one 64-bit word holding all three (8 bytes); otherwise
// the word holds the two points and the record's number lies in an array
// beside (12 bytes). An entry that does not fit the word turns the table
// to the wide form, its entries where they were.
//
// Filed by the hash (without points, when released, after a long run):
// probing is linear, and a removal shifts the entries behind it back, so
// no deleted marks pile up and a probe ends at the first empty slot. The
// table sizes follow the foundation's tables: max(5, NextPrime(2 n + 2))
// for n records, 23 when released, grown by the same rule when more than
// half full (a table turned from the filing by point grows to that room).
// Filed in the table by point, where the homes of the edges are spread as
// the edges are and a run ends soon, the table is denser: NextPrime(5 n /
// 4 + 2) slots (a load of 0.8), grown by the same rule when fuller than
// that. Every indexed record lies in the array given to SetRecords.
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
  // The hash table's size (filed by point: the size it would take).
  unsigned int GetHashTableSize() const { return m_size; }
  // An empty index sized for count records; points (when not 0) files the
  // edges by their smaller point, see above.
  void InitHashTable(unsigned int count, unsigned int points = 0);
  // Whether the edges are filed by their smaller point now.
  bool IsByPoint() const { return m_heads != nullptr || m_byBand; }
  // The bytes a slot of the table takes: 8 in one word, 12 in the wide
  // form, 0 while the edges are filed in lists.
  unsigned int GetSlotBytes() const { return m_words == nullptr ? 0 : m_wide != nullptr ? 12 : 8; }
  // The fields of a word for indices of points below points and record
  // numbers below records (32 and 0: the wide form).
  static void LayoutFor(unsigned int points, unsigned int records, unsigned int& pointBits, unsigned int& recordBits);
  // Every entry removed; the size and the filing kept.
  void Clear();
  // Back to the empty table of 23 slots, filed by the hash.
  void Free() {
    FreeLists();
    FreeBands();
    m_layoutPoints = m_layoutRecords = 0;
    Allocate(kDefaultSize);
  }

  // The indexed record of the edge, or null.
  CContractionCost* Lookup(int first, int second) const {
    if (m_heads != nullptr) {
      const uint32_t r = FindLinked(first, second);
      return r != kEmpty ? m_records + r : nullptr;
    }
    const unsigned int at = Find(first, second);
    return at != kEmpty ? m_records + RecordAt(at) : nullptr;
  }
  // Asks the cache for where a look-up of the edge starts.
  void Prefetch(int first, int second) const {
    if (m_heads != nullptr) {
      if (static_cast<uint32_t>(first) < m_points) __builtin_prefetch(&m_heads[first]);
    } else {
      const unsigned int home = Home(first, second);
      __builtin_prefetch(&m_words[home]);
      if (m_wide != nullptr) __builtin_prefetch(&m_wide[home]);
    }
  }
  // Indexes the record under its edge; an edge indexed already keeps its
  // record. True when the record was added.
  bool Insert(CContractionCost* record);
  // The same for a record whose edge is known not to be indexed: no probe
  // for it first.
  void InsertAbsent(CContractionCost* record);
  // Indexes records 0 .. count - 1 of the records' array, of distinct
  // edges none of which is indexed, into the empty index sized for them
  // (InitHashTable), on the team for many records.
  void InsertAllAbsent(unsigned int count);
  // The steps the last InsertAllAbsent took past the records' homes, in
  // all (0 when it filed lists).
  uint64_t GetFillProbes() const { return m_fillProbes; }
  // Takes the edge out of the index; its record (null when there was none).
  CContractionCost* Take(int first, int second);
  // The same, answering whether the edge was there.
  bool RemoveEdge(int first, int second) { return Take(first, second) != nullptr; }

 private:
  struct Head {
    uint32_t first;  // the first record of the list, kEmpty: none
    uint32_t length;
  };
  struct Link {
    int32_t second;
    uint32_t next;  // kEmpty: the end of the list
  };
  static_assert(sizeof(Link) == 8);
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr unsigned int kDefaultSize = 23;
  static constexpr unsigned int kLongRun = 64;
  // The same for an entry placed one at a time into a filled table. A
  // table four fifths full holds runs of a few dozen entries by chance
  // (an entry whose home is at a run's start walks all of it); only a run
  // far longer tells of a point of very many edges.
  static constexpr unsigned int kLongPlacedRun = 8 * kLongRun;
  // The points of one band of the filing by point.
  static constexpr unsigned int kBandShift = 4;
  static constexpr unsigned int kBandPoints = 1u << kBandShift;

 public:
  // The most points whose edges are filed in lists.
  static constexpr unsigned int kListPoints = 1u << 18;

 private:

  unsigned int Home(int first, int second) const {
    if (m_byBand) {
      // The point's place in its band's share of the table, in 0.32 fixed
      // point; points past the bands take the modulo of their number.
      const uint32_t p = static_cast<uint32_t>(first), band = p >> kBandShift;
      if (band >= m_bandCount) return CCostIndexMethods::Modulo(p, m_size, m_sizeInverse);
      const uint32_t from = m_bands[band], width = m_bands[band + 1] - from;
      const uint32_t at = from + uint32_t((uint64_t(width) * (p & (kBandPoints - 1))) >> kBandShift);
      return unsigned((uint64_t(at) * m_size) >> 32);
    }
    return CCostIndexMethods::Modulo(CCostIndexMethods::HashKey(first, second), m_size, m_sizeInverse);
  }
  // A slot's word: the first point above the second point (m_pointBits
  // each) above the record's number (m_recordBits; 0 in the wide form, the
  // number then in m_wide). kEmptyWord: an empty slot.
  static constexpr uint64_t kEmptyWord = ~uint64_t(0);
  uint64_t EdgeKey(int first, int second) const {
    return uint64_t(static_cast<uint32_t>(first)) << m_pointBits | static_cast<uint32_t>(second);
  }
  // Whether both points fit the word's fields.
  bool PointsFit(int first, int second) const {
    return ((uint64_t(static_cast<uint32_t>(first)) | static_cast<uint32_t>(second)) >> m_pointBits) == 0;
  }
  int FirstAt(unsigned int pos) const { return int(uint32_t(m_words[pos] >> (m_pointBits + m_recordBits))); }
  int SecondAt(unsigned int pos) const {
    return int(uint32_t(m_words[pos] >> m_recordBits) & uint32_t((uint64_t(1) << m_pointBits) - 1));
  }
  uint32_t RecordAt(unsigned int pos) const {
    return m_wide != nullptr ? m_wide[pos] : uint32_t(m_words[pos] & ((uint64_t(1) << m_recordBits) - 1));
  }
  // Whether the entry fits the slots as they are laid out.
  bool Fits(int first, int second, uint32_t record) const {
    return m_wide != nullptr || (PointsFit(first, second) && record < (uint64_t(1) << m_recordBits) - 1);
  }
  void Put(unsigned int pos, int first, int second, uint32_t record) {
    if (m_wide != nullptr) {
      m_words[pos] = EdgeKey(first, second);
      m_wide[pos] = record;
    } else {
      m_words[pos] = EdgeKey(first, second) << m_recordBits | record;
    }
  }
  // The slot of the edge, or kEmpty.
  unsigned int Find(int first, int second) const {
    if (!PointsFit(first, second)) return kEmpty;
    const uint64_t edge = EdgeKey(first, second);
    for (unsigned int pos = Home(first, second);;) {
      const uint64_t word = m_words[pos];
      if (word == kEmptyWord) return kEmpty;
      if ((word >> m_recordBits) == edge) return pos;
      if (++pos == m_size) pos = 0;
    }
  }
  // The record of the edge in its first point's list, or kEmpty.
  uint32_t FindLinked(int first, int second) const {
    if (static_cast<uint32_t>(first) >= m_points) return kEmpty;
    for (uint32_t r = m_heads[first].first; r != kEmpty; r = m_links[r].next)
      if (m_links[r].second == second) return r;
    return kEmpty;
  }
  // A fresh empty table of size slots, laid out for m_layoutPoints and
  // m_layoutRecords (wide when forced or when either is 0 or too large).
  void Allocate(unsigned int size, bool wide = false);
  // The slots turned to the wide form, their entries where they are.
  void MakeWide();
  // Whether the table is laid out as a fresh one would be now.
  bool IsLaidOutFor() const;
  // The most entries the table holds before it grows: half its slots,
  // four fifths filed by point.
  unsigned int Room() const { return m_byBand ? m_size - m_size / 5 : m_size / 2; }
  // Puts an entry whose edge is not indexed into the table as it stands;
  // an entry placed farther than kLongPlacedRun from its home sets
  // m_longRun.
  void Place(int first, int second, uint32_t record);
  // The hash's insertion, the table grown once fuller than its room.
  void PlaceGrowing(int first, int second, uint32_t record);
  // Links for records 0 .. count - 1 at least, those in use kept.
  void ReserveLinks(unsigned int count);
  void FreeLists();
  // After a long list (or a point past the heads): the entries filed by the
  // hash, the lists released.
  void ListsToHash();
  // After a long run: the table's entries filed by the hash, in a table
  // grown to the hash's room.
  void FileByHash();
  // The filing by point's bands for m_tablePoints points, each given an
  // even share of the table.
  void SpreadBandsEvenly();
  // The bands' shares made those of the edges of records 0 .. count - 1.
  void SpreadBandsAs(unsigned int count);
  void FreeBands();
  // Places records 0 .. count - 1 into the empty table, on the team; with
  // stopAtLongRun, stops at the first entry farther than kLongRun from its
  // home and answers false. The steps taken are added to m_fillProbes.
  bool FillTable(unsigned int count, bool stopAtLongRun);
  // The table made size slots long, its entries placed again.
  void Refile(unsigned int size);
  // The next size of a table that grows, by the foundation's rule.
  static unsigned int GrownSize(unsigned int size);

  uint64_t* m_words = nullptr;
  uint32_t* m_wide = nullptr;
  unsigned int m_pointBits = 32;
  unsigned int m_recordBits = 0;
  // The bounds the next table is laid out for: the point count and the
  // record count the index was sized with (0: unknown).
  unsigned int m_layoutPoints = 0;
  unsigned int m_layoutRecords = 0;
  CContractionCost* m_records = nullptr;
  unsigned int m_size = 0;
  unsigned int m_count = 0;
  // CCostIndexMethods::Inverse (m_size).
  uint64_t m_sizeInverse = 0;
  // Filed by point: a head per point and a link per record (null: by the
  // hash).
  Head* m_heads = nullptr;
  Link* m_links = nullptr;
  unsigned int m_points = 0;
  unsigned int m_linkCount = 0;
  // Filed in the table by point: the point count (0: by the hash); the
  // share of the table before each band, in 0.32 fixed point, the last of
  // the m_bandCount + 1 entries 2^32 - 1; whether the table is filed by
  // them now.
  unsigned int m_tablePoints = 0;
  uint32_t* m_bands = nullptr;
  unsigned int m_bandCount = 0;
  bool m_byBand = false;
  bool m_longRun = false;
  uint64_t m_fillProbes = 0;

};
