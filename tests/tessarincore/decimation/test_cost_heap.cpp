// The cost heap and the edge index: the total order, push, pop, removal
// and moves against a sorted oracle with the slot back-pointers checked
// after every step, the heap built at once, and lookups by edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "qorltools/runtime/hash_map.h"
#include "tessarincore/decimation/cost_heap.h"

namespace {

CContractionCost Record(int a, int b, float cost, uint8_t flags) {
  CContractionCost r;
  r.first = a, r.second = b, r.cost = cost, r.flags = flags;
  return r;
}

CContractionCost Sentinel() { return Record(0, 0, -FLT_MAX, 0); }

struct ByOrder {
  bool operator()(const CContractionCost* x, const CContractionCost* y) const { return CostHeap::Before(*x, *y); }
};

// Heap order and back-pointers of every slot in use, in both heaps, from
// outside and as the heap checks itself.
::testing::AssertionResult Consistent(const CostHeap& heap) {
  for (unsigned int n = 0; n < heap.Count(); ++n) {
    const unsigned int i = heap.PositionAt(n);
    const CContractionCost* r = heap.At(i);
    if (r->heapSlot != i || heap.At(r->heapSlot) != r) return ::testing::AssertionFailure() << "slot " << i;
    const unsigned int at = i & ~CostHeap::kAside;
    if (at > 1 && CostHeap::Before(*r, *heap.At((i & CostHeap::kAside) | CostHeap::Parent(at))))
      return ::testing::AssertionFailure() << "order at " << i;
  }
  if (!heap.IsConsistent()) return ::testing::AssertionFailure() << "IsConsistent";
  return ::testing::AssertionSuccess();
}

// Pops every record, which must come out in the sorted order of records
// (the heap holding them all); with each, the heap is checked after every
// pop.
::testing::AssertionResult DrainsInOrder(CostHeap& heap, std::vector<CContractionCost>& records, bool each) {
  std::vector<CContractionCost*> expected;
  for (auto& r : records) expected.push_back(&r);
  std::sort(expected.begin(), expected.end(), ByOrder());
  for (CContractionCost* e : expected) {
    CContractionCost* r = nullptr;
    heap.Pop(r);
    if (r != e) return ::testing::AssertionFailure() << "record " << (r - records.data());
    if (each && !Consistent(heap)) return ::testing::AssertionFailure() << "heap after " << (r - records.data());
  }
  if (!heap.IsEmpty()) return ::testing::AssertionFailure() << "records left";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(CostHeap, TotalOrder) {
  // Each record comes before the next: class, cost, generation, placement
  // kind, first index, second index.
  const CContractionCost ordered[] = {
      Record(9, 9, 5.0f, 0x01),         Record(9, 9, 6.0f, 0x01),        Record(1, 2, 6.0f, 0x01 | 0x20),
      Record(1, 2, 6.0f, 0x05 | 0x40),  Record(1, 2, 6.0f, 0x09 | 0x40), Record(2, 3, 6.0f, 0x09 | 0x40),
      Record(2, 4, 6.0f, 0x09 | 0x40),  Record(0, 1, -1.0f, 0x02),       Record(0, 1, -2.0f, 0x03),
  };
  const int n = int(std::size(ordered));
  for (int i = 0; i < n; ++i) {
    EXPECT_FALSE(CostHeap::Before(ordered[i], ordered[i])) << i;
    for (int j = i + 1; j < n; ++j) {
      EXPECT_TRUE(CostHeap::Before(ordered[i], ordered[j])) << i << " " << j;
      EXPECT_FALSE(CostHeap::Before(ordered[j], ordered[i])) << i << " " << j;
    }
  }
  // Signed and large indices (past the 24 bits the slots carry).
  EXPECT_TRUE(CostHeap::Before(Record(-1, 0, 1, 1), Record(0, 0, 1, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(-7, 0, 1, 1), Record(-1, 0, 1, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(1 << 24, 5, 1, 1), Record((1 << 24) + 1, 0, 1, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(1 << 25, 5, 1, 1), Record(1 << 25, 6, 1, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(0xFFFFFE, 5, 1, 1), Record(0xFFFFFF, 0, 1, 1)));
  // -0 and +0 are one cost; negative costs come first.
  EXPECT_TRUE(CostHeap::Before(Record(0, 1, -0.0f, 1), Record(0, 2, 0.0f, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(0, 1, 0.0f, 1), Record(0, 2, -0.0f, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(5, 6, -FLT_MIN, 1), Record(0, 1, -0.0f, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(5, 6, -2.0f, 1), Record(0, 1, -1.0f, 1)));
  // A NaN cost (of either sign) comes after every other cost of its class,
  // infinity included, and before the next class; NaNs are one cost.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(CostHeap::Before(Record(0, 2, INFINITY, 1), Record(0, 1, nan, 1)));
  EXPECT_FALSE(CostHeap::Before(Record(0, 1, nan, 1), Record(0, 2, 1, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(0, 2, 1, 1), Record(0, 1, -nan, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(0, 1, nan, 1), Record(0, 2, -nan, 1)));
  EXPECT_TRUE(CostHeap::Before(Record(0, 2, nan, 1), Record(0, 1, -1, 2)));
  // The sentinel comes before any record, whatever its cost.
  EXPECT_TRUE(CostHeap::Before(Sentinel(), Record(0, 1, -INFINITY, 1)));
}

namespace {

// Random pushes (into the small heap one time in asideEvery when that is not
// 0), pops, removals and moves against a sorted oracle; the first points
// of the records from first(i). With fewKeys the records take two costs
// and two flags bytes, so that most equal keys meet.
template <class First>
void AgainstSortedOracle(unsigned int seed, unsigned int asideEvery, First first, bool fewKeys = false) {
  std::mt19937 rng(seed);
  constexpr int kRecords = 600;
  std::vector<CContractionCost> records(kRecords);
  // Few distinct costs so that ties reach the later keys; -0 beside +0,
  // NaNs of both signs.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float costs[] = {0.0f, -0.0f, 0.5f, 1.0f, 1.5f, -1.0f, INFINITY, nan, -nan, 2.0f};
  auto randomCost = [&] { return fewKeys ? costs[2 + rng() % 2] : costs[rng() % std::size(costs)]; };
  auto randomFlags = [&] {
    if (fewKeys) return uint8_t(rng() % 2 == 0 ? 5 : 9);
    return uint8_t(uint8_t(1 + rng() % 3) | uint8_t((rng() % 5) << 2) | uint8_t((rng() % 8) << 5));
  };
  for (int i = 0; i < kRecords; ++i) records[i] = Record(first(i), i, randomCost(), randomFlags());
  CostHeap heap;
  heap.SetRecords(records.data());
  heap.Init(Sentinel(), kRecords);
  std::set<CContractionCost*, ByOrder> oracle;
  std::vector<int> out;
  for (int i = 0; i < kRecords; ++i) out.push_back(i);
  auto anyHeld = [&] { return heap.At(heap.PositionAt(unsigned(rng() % heap.Count()))); };

  for (int step = 0; step < 20000; ++step) {
    const unsigned int op = rng() % 12;
    if (op < 5 && !out.empty()) {
      const size_t k = rng() % out.size();
      CContractionCost* r = &records[out[k]];
      out.erase(out.begin() + long(k));
      const bool aside = asideEvery != 0 && rng() % asideEvery == 0;
      const unsigned int slot = aside ? heap.PushAside(r) : heap.Push(r);
      ASSERT_EQ(heap.At(slot), r);
      ASSERT_EQ(r->heapSlot, slot);
      ASSERT_EQ((slot & CostHeap::kAside) != 0, aside);
      oracle.insert(r);
    } else if (op < 7 && !oracle.empty()) {
      CContractionCost* r = nullptr;
      heap.Pop(r);
      ASSERT_EQ(r, *oracle.begin()) << step;
      EXPECT_EQ(r->heapSlot, 0u);
      oracle.erase(oracle.begin());
      out.push_back(int(r - records.data()));
    } else if (op >= 10 && !oracle.empty()) {
      // New keys for a record in the heap, moved in place.
      CContractionCost* r = anyHeld();
      oracle.erase(r);
      r->cost = randomCost(), r->flags = randomFlags();
      heap.Update(r->heapSlot);
      oracle.insert(r);
      ASSERT_EQ(heap.At(r->heapSlot), r);
    } else if (!oracle.empty()) {
      // Any record in the heap, the one in the last slot included.
      CContractionCost* r = (rng() % 4 == 0) ? heap.At(heap.PositionAt(heap.Count() - 1)) : anyHeld();
      heap.Remove(r->heapSlot);
      EXPECT_EQ(r->heapSlot, 0u);
      oracle.erase(r);
      out.push_back(int(r - records.data()));
    }
    ASSERT_EQ(heap.Count(), oracle.size());
    ASSERT_TRUE(Consistent(heap)) << step;
    if (!oracle.empty()) {
      ASSERT_EQ(heap.Top(), *oracle.begin());
    }
  }
  // Drained in order.
  CContractionCost* previous = nullptr;
  while (!heap.IsEmpty()) {
    CContractionCost* r = nullptr;
    heap.Pop(r);
    if (previous != nullptr) {
      EXPECT_TRUE(CostHeap::Before(*previous, *r));
    }
    previous = r;
  }
}

}  // namespace

TEST(CostHeap, RandomisedAgainstSortedOracle) { AgainstSortedOracle(12345, 0, [](int i) { return i % 37; }); }

TEST(CostHeap, TheSmallHeapKeepsTheOneOrder) {
  // A third of the records set aside, then all, then half; first points
  // among them past the key's 24 bits and at 0 (the keys' ties then go to
  // the records), and many of one first point (the ties go to the second
  // points).
  AgainstSortedOracle(777, 3, [](int i) { return i % 5 == 0 ? (1 << 24) + i % 3 : i % 7 == 0 ? 0 : 1 + i % 4; });
  AgainstSortedOracle(778, 1, [](int i) { return i % 3; });
  AgainstSortedOracle(779, 2, [](int i) { return i % 5 == 0 ? (1 << 24) + i % 2 : i % 3; }, true);
}

TEST(CostHeap, TheSmallHeapGrowsWithItsRecordsInPlace) {
  // Past its first room of 1,024 records, twice: every record keeps its
  // position and the two heaps still give the one order.
  constexpr unsigned int kRecords = 5000;
  std::mt19937 rng(4242);
  std::vector<CContractionCost> records(kRecords);
  for (unsigned int i = 0; i < kRecords; ++i)
    records[i] = Record(int(rng() % 300), int(i), float(int(rng() % 7)), uint8_t(1 + rng() % 3));
  CostHeap heap;
  heap.SetRecords(records.data());
  heap.Init(Sentinel(), kRecords);
  for (unsigned int i = 0; i < kRecords; ++i) {
    const unsigned int slot = i % 5 == 0 ? heap.Push(&records[i]) : heap.PushAside(&records[i]);
    ASSERT_EQ(heap.At(slot), &records[i]);
    if (i % 997 == 0 || i == 1024 || i == 1025) {
      ASSERT_TRUE(Consistent(heap)) << i;
    }
  }
  EXPECT_EQ(heap.AsideCount(), kRecords - kRecords / 5);
  ASSERT_TRUE(Consistent(heap));
  EXPECT_TRUE(DrainsInOrder(heap, records, false));
}

TEST(CostHeap, BuiltAtOnceDrainsInOrder) {
  // Counts around the first levels of four children (1, 5, 21, 85 slots).
  for (const unsigned int n : {0u, 1u, 2u, 5u, 6u, 21u, 22u, 86u, 1000u}) {
    std::mt19937 rng(n);
    std::vector<CContractionCost> records(n + 3);
    for (unsigned int i = 0; i < n + 3; ++i)
      records[i] = Record(int(rng() % 50), int(i), float(int(rng() % 6)), uint8_t(1 + rng() % 3));
    CostHeap heap;
    heap.SetRecords(records.data());
    heap.Init(Sentinel(), n + 3);
    heap.Build(n);
    ASSERT_EQ(heap.Count(), n);
    ASSERT_TRUE(Consistent(heap)) << n;
    // Pushes after the build find a sound heap.
    for (unsigned int i = n; i < n + 3; ++i) heap.Push(&records[i]);
    EXPECT_TRUE(DrainsInOrder(heap, records, true)) << n;
  }
}

TEST(CostHeap, RemovingTheLastSlotAndTheOnlyRecord) {
  std::vector<CContractionCost> r = {Record(0, 1, 1, 1), Record(0, 2, 2, 1), Record(0, 3, 3, 1)};
  CostHeap heap;
  heap.SetRecords(r.data());
  heap.Init(Sentinel(), 3);
  for (auto& x : r) heap.Push(&x);
  heap.Remove(heap.At(3)->heapSlot);
  EXPECT_EQ(heap.Count(), 2u);
  EXPECT_TRUE(Consistent(heap));
  CContractionCost* top = nullptr;
  heap.Pop(top);
  EXPECT_EQ(top, &r[0]);
  heap.Remove(r[1].heapSlot);
  EXPECT_TRUE(heap.IsEmpty());
  EXPECT_EQ(heap.Top(), nullptr);
  // Clear keeps the slots; Init anew releases them.
  heap.Push(&r[2]);
  heap.Clear();
  EXPECT_EQ(heap.Count(), 0u);
  EXPECT_EQ(heap.GetCapacity(), 3u);
  heap.Free();
  EXPECT_EQ(heap.GetCapacity(), 0u);
}

TEST(CostIndex, LookupByEdge) {
  std::vector<CContractionCost> r;
  for (int i = 0; i < 200; ++i) r.push_back(Record(i, i + 1 + i % 3, 0, 1));
  CCostIndex index;
  index.SetRecords(r.data());
  EXPECT_EQ(index.GetHashTableSize(), 23u);
  for (auto& x : r) EXPECT_TRUE(index.Insert(&x));
  EXPECT_EQ(index.GetCount(), 200u);
  for (auto& x : r) EXPECT_EQ(index.Lookup(x.first, x.second), &x);
  EXPECT_EQ(index.Lookup(5, 5), nullptr);
  // A second record of the same edge is the same key.
  CContractionCost same = r[7];
  EXPECT_FALSE(index.Insert(&same));
  EXPECT_EQ(index.Lookup(r[7].first, r[7].second), &r[7]);
  // The hash is (16 second + 4 first) modulo the size.
  EXPECT_EQ(CCostIndexMethods::HashKey(&r[3]), 16u * r[3].second + 12u);
  // The modulo by multiplication is the remainder, at the ends of the
  // 32-bit range and on the table sizes the index takes.
  std::mt19937 rng(7);
  for (const unsigned int size : {1u, 5u, 23u, 97u, 3000017u, 0x7FFFFFFFu, 0xFFFFFFFBu, 0xFFFFFFFFu}) {
    const uint64_t inverse = CCostIndexMethods::Inverse(size);
    for (const uint32_t h : {0u, 1u, size - 1, size, size + 1, 0xFFFFFFFEu, 0xFFFFFFFFu})
      EXPECT_EQ(CCostIndexMethods::Modulo(h, size, inverse), h % size) << h << " " << size;
    for (int i = 0; i < 2000; ++i) {
      const uint32_t h = uint32_t(rng());
      ASSERT_EQ(CCostIndexMethods::Modulo(h, size, inverse), h % size) << h << " " << size;
    }
  }
  for (int i = 0; i < 150; ++i) EXPECT_TRUE(index.RemoveEdge(r[i].first, r[i].second));
  EXPECT_FALSE(index.RemoveEdge(r[0].first, r[0].second));
  EXPECT_EQ(index.GetCount(), 50u);
  for (int i = 150; i < 200; ++i) EXPECT_EQ(index.Lookup(r[i].first, r[i].second), &r[i]);
}

TEST(CostIndex, FiledByPointAndBackToTheHashAfterALongRun) {
  // The edges of a 60 x 60 grid of points filed by their smaller point,
  // then a fan of 300 edges at point 0 (one long run), both through the
  // team's filling and through single insertions: every lookup, removal
  // and reinsertion finds its record in either filing, growth included.
  constexpr int kSide = 60, kPoints = kSide * kSide;
  std::vector<CContractionCost> grid;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int p = y * kSide + x;
      if (x + 1 < kSide) grid.push_back(Record(p, p + 1, 0, 1));
      if (y + 1 < kSide) grid.push_back(Record(p, p + kSide, 0, 1));
      if (x + 1 < kSide && y + 1 < kSide) grid.push_back(Record(p, p + kSide + 1, 0, 1));
    }
  const size_t gridCount = grid.size();
  std::vector<CContractionCost> all = grid;
  for (int i = 0; i < 300; ++i) all.push_back(Record(0, kPoints + i, 0, 1));
  auto holdsAll = [](const CCostIndex& index, std::vector<CContractionCost>& records, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (index.Lookup(records[i].first, records[i].second) != &records[i]) return false;
    return index.GetCount() == count && index.Lookup(1, 0) == nullptr;
  };
  struct Case {
    const char* name;
    bool fan;
  } cases[] = {{"grid", false}, {"grid and fan", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CContractionCost> records = c.fan ? all : grid;
    CCostIndex index;
    index.SetRecords(records.data());
    index.InitHashTable(unsigned(records.size()), kPoints);
    EXPECT_TRUE(index.IsByPoint());
    index.InsertAllAbsent(unsigned(records.size()));
    EXPECT_EQ(index.IsByPoint(), !c.fan);
    EXPECT_TRUE(holdsAll(index, records, records.size()));
    // Removals shift the runs back; what is left is still found.
    for (size_t i = 0; i < records.size(); i += 2) ASSERT_TRUE(index.RemoveEdge(records[i].first, records[i].second));
    for (size_t i = 1; i < records.size(); i += 2) ASSERT_EQ(index.Lookup(records[i].first, records[i].second), &records[i]);
    for (size_t i = 0; i < records.size(); i += 2) ASSERT_EQ(index.Lookup(records[i].first, records[i].second), nullptr);
  }
  // One at a time into a table sized for the grid, which the fan makes
  // grow: the fan turns the filing back to the hash when it comes.
  std::vector<CContractionCost> records = all;
  CCostIndex index;
  index.SetRecords(records.data());
  index.InitHashTable(unsigned(gridCount), kPoints);
  const unsigned int gridSize = index.GetHashTableSize();
  for (size_t i = 0; i < gridCount; ++i) index.InsertAbsent(&records[i]);
  EXPECT_TRUE(index.IsByPoint());
  EXPECT_TRUE(holdsAll(index, records, gridCount));
  for (size_t i = gridCount; i < records.size(); ++i) index.InsertAbsent(&records[i]);
  EXPECT_FALSE(index.IsByPoint());
  EXPECT_GT(index.GetHashTableSize(), gridSize);
  EXPECT_TRUE(holdsAll(index, records, records.size()));
  // Released, the table files by the hash.
  index.Free();
  EXPECT_FALSE(index.IsByPoint());
}

TEST(CostIndex, SlotsOfOneWordWhereTheCountsFitTheWideFormElsewhere) {
  // Point bits, record bits: the fewest bits for the points, the rest of
  // the word (at most 32) for the record numbers below their largest value.
  struct Layout {
    unsigned int points, records, pointBits, recordBits;
  } layouts[] = {
      {1, 1, 1, 32},
      {2, 10, 1, 32},
      {1u << 16, 100, 16, 32},
      {(1u << 16) + 1, 100, 17, 30},
      {2000000, 4000000, 21, 22},
      {2000000, 6000000, 32, 0},
      {1u << 21, (1u << 22) - 2, 21, 22},
      {1u << 21, (1u << 22) - 1, 32, 0},
      {(1u << 21) + 1, 100, 22, 20},
      {1u << 31, 1, 31, 2},
      {0x80000001u, 1, 32, 0},
      {0, 10, 32, 0},
      {10, 0, 32, 0},
  };
  for (const Layout& l : layouts) {
    unsigned int pointBits = 0, recordBits = 0;
    CCostIndex::LayoutFor(l.points, l.records, pointBits, recordBits);
    EXPECT_EQ(pointBits, l.pointBits) << l.points << " " << l.records;
    EXPECT_EQ(recordBits, l.recordBits) << l.points << " " << l.records;
  }
  // A table filed by point for kListPoints + 1 points takes one word a
  // slot; an edge to a point past the 19 bits of the word turns it wide,
  // every entry where it was, whether it comes in the team's fill or on
  // its own.
  constexpr int kPoints = int(CCostIndex::kListPoints) + 1;
  std::vector<CContractionCost> records;
  for (int p = 0; p + 2 < kPoints; p += 97) records.push_back(Record(p, p + 2, 0, 1));
  const CContractionCost far = Record(5, 1 << 19, 0, 1);
  for (const bool inFill : {false, true}) {
    SCOPED_TRACE(inFill);
    std::vector<CContractionCost> r = records;
    if (inFill) r.insert(r.begin() + 10, far);
    r.push_back(far);
    if (inFill) r.pop_back();
    CCostIndex index;
    index.SetRecords(r.data());
    index.InitHashTable(unsigned(r.size()), kPoints);
    EXPECT_EQ(index.GetSlotBytes(), 8u);
    const unsigned int filled = inFill ? unsigned(r.size()) : unsigned(r.size()) - 1;
    index.InsertAllAbsent(filled);
    EXPECT_EQ(index.GetSlotBytes(), inFill ? 12u : 8u);
    if (!inFill) index.InsertAbsent(&r.back());
    EXPECT_EQ(index.GetSlotBytes(), 12u);
    EXPECT_TRUE(index.IsByPoint());
    for (auto& x : r) ASSERT_EQ(index.Lookup(x.first, x.second), &x);
    EXPECT_EQ(index.Lookup(5, (1 << 19) + 1), nullptr);
    for (size_t i = 0; i < r.size(); i += 2) ASSERT_TRUE(index.RemoveEdge(r[i].first, r[i].second));
    for (size_t i = 1; i < r.size(); i += 2) ASSERT_EQ(index.Lookup(r[i].first, r[i].second), &r[i]);
    // Sized again for the same counts, the table takes words again.
    index.Clear();
    index.InitHashTable(unsigned(records.size()), kPoints);
    EXPECT_EQ(index.GetSlotBytes(), 8u);
  }
  // Points beyond the word's fields are absent from a table of words.
  CCostIndex index;
  index.SetRecords(records.data());
  index.InitHashTable(unsigned(records.size()), kPoints);
  index.InsertAllAbsent(unsigned(records.size()));
  EXPECT_EQ(index.GetSlotBytes(), 8u);
  for (const auto& [a, b] : {std::pair{-1, 2}, std::pair{0, -1}, std::pair{1 << 19, 2}, std::pair{0, 1 << 30}})
    EXPECT_EQ(index.Lookup(a, b), nullptr) << a << " " << b;
  // Unsized, the table is wide.
  CCostIndex unsized;
  EXPECT_EQ(unsized.GetSlotBytes(), 12u);
}

TEST(CostIndex, AgreesWithAMapThroughRecycling) {
  // Records taken out and filed again under new edges, as a reduction
  // recycles them, beside a map of the edges: in every filing, filled at
  // once in the records' edge order or out of it or one at a time, and
  // with an edge whose smaller point lies past the points the index was
  // sized for. Every look-up, removal and insertion must answer as the
  // map does, after a clear too.
  constexpr int kPoints = 400, kRecords = 1500;
  enum Fill { kOrdered, kShuffled, kSingle };
  struct Case {
    const char* name;
    unsigned int points;
    Fill fill;
    bool pastThePoints;
    bool byPointAfter;
  } cases[] = {
      {"by point, in edge order", kPoints, kOrdered, false, true},
      {"by point, out of order", kPoints, kShuffled, false, true},
      {"by point, one at a time", kPoints, kSingle, false, true},
      {"by point, a point past the heads at once", kPoints, kOrdered, true, false},
      {"by point, a point past the heads later", kPoints, kSingle, true, false},
      {"by the hash", 0, kOrdered, false, false},
      // Past the points filed in lists, the table files by point. Filled at
      // once, these edges of the first 400 points are spread over the whole
      // table; one at a time, they crowd its first slots, which turns it
      // back to the hash.
      {"by point in the table, at once", CCostIndex::kListPoints + 1, kOrdered, false, true},
      {"by point in the table, one at a time", CCostIndex::kListPoints + 1, kSingle, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(99);
    using Edge = std::pair<int, int>;
    std::set<Edge> edges;
    while (edges.size() < size_t(kRecords)) {
      const int a = int(rng() % kPoints), b = a + 1 + int(rng() % 40);
      edges.insert({a, b});
    }
    if (c.pastThePoints) {
      edges.erase(edges.begin());
      edges.insert({kPoints + 5, kPoints + 9});
    }
    std::vector<Edge> order(edges.begin(), edges.end());
    if (c.fill == kShuffled) std::shuffle(order.begin(), order.end(), rng);
    std::vector<CContractionCost> records;
    for (const Edge& e : order) records.push_back(Record(e.first, e.second, 0, 1));
    CCostIndex index;
    index.SetRecords(records.data());
    std::map<Edge, CContractionCost*> map;
    auto fill = [&] {
      index.InitHashTable(unsigned(records.size()), c.points);
      if (c.fill == kSingle) {
        for (auto& r : records) index.InsertAbsent(&r);
      } else {
        index.InsertAllAbsent(unsigned(records.size()));
      }
      map.clear();
      for (auto& r : records) map[{r.first, r.second}] = &r;
    };
    auto agrees = [&] {
      if (index.GetCount() != map.size()) return false;
      for (const auto& [e, r] : map)
        if (index.Lookup(e.first, e.second) != r) return false;
      return true;
    };
    fill();
    ASSERT_TRUE(agrees());
    for (int step = 0; step < 4000; ++step) {
      CContractionCost& r = records[rng() % records.size()];
      const Edge e{r.first, r.second};
      const auto at = map.find(e);
      if (at == map.end() || at->second != &r) {
        // Out of the index: filed under a new edge, unless that one is
        // held; a held edge keeps its record.
        const int a = int(rng() % kPoints), b = a + 1 + int(rng() % 40);
        r.first = a, r.second = b;
        const auto held = map.find({a, b});
        EXPECT_EQ(index.Insert(&r), held == map.end());
        if (held == map.end()) map[{a, b}] = &r;
      } else {
        ASSERT_EQ(index.Take(e.first, e.second), &r);
        EXPECT_EQ(index.Take(e.first, e.second), nullptr);
        EXPECT_EQ(index.Lookup(e.first, e.second), nullptr);
        map.erase(e);
      }
    }
    EXPECT_TRUE(agrees());
    EXPECT_EQ(index.Lookup(-1, 3), nullptr);
    EXPECT_EQ(index.Take(kPoints + 100, kPoints + 101), nullptr);
    EXPECT_EQ(index.IsByPoint(), c.byPointAfter);
    // Cleared, the index holds nothing and takes the records again.
    index.Clear();
    EXPECT_EQ(index.GetCount(), 0u);
    EXPECT_EQ(index.Lookup(records[0].first, records[0].second), nullptr);
    std::vector<Edge> again;
    for (const auto& r : records) again.push_back({r.first, r.second});
    std::sort(again.begin(), again.end());
    if (std::adjacent_find(again.begin(), again.end()) == again.end()) {
      fill();
      EXPECT_TRUE(agrees());
    }
  }
}

TEST(CostIndex, TheTableFiledByPointIsFilledToFourFifths) {
  // Past the points filed in lists, each point's edges to its next two
  // points: the table takes NextPrime(5 n / 4 + 2) slots for n records,
  // keeps its size and its filing while removals and reinsertions leave
  // the count at n or under, and grows only once fuller than four fifths,
  // every record found throughout.
  const int points = int(CCostIndex::kListPoints) + 4096;
  std::vector<CContractionCost> records;
  for (int p = 0; p + 2 < points; ++p) {
    records.push_back(Record(p, p + 1, 0, 1));
    records.push_back(Record(p, p + 2, 0, 1));
  }
  const unsigned int n = unsigned(records.size());
  // Spare records for the growth, edges to the third point on.
  for (int p = 0; p + 3 < points; p += 2) records.push_back(Record(p, p + 3, 0, 1));
  CCostIndex index;
  index.SetRecords(records.data());
  index.InitHashTable(n, unsigned(points));
  const unsigned int size = index.GetHashTableSize();
  EXPECT_EQ(size, NextPrime(n + n / 4 + 2));
  index.InsertAllAbsent(n);
  EXPECT_TRUE(index.IsByPoint());
  auto holds = [&](unsigned int count) {
    for (unsigned int i = 0; i < count; ++i)
      if (index.Lookup(records[i].first, records[i].second) != &records[i]) return false;
    return index.GetCount() == count;
  };
  EXPECT_TRUE(holds(n));
  for (unsigned int i = 0; i < n; i += 3) ASSERT_EQ(index.Take(records[i].first, records[i].second), &records[i]);
  for (unsigned int i = 0; i < n; i += 3) ASSERT_EQ(index.Lookup(records[i].first, records[i].second), nullptr);
  for (unsigned int i = 0; i < n; i += 3) index.InsertAbsent(&records[i]);
  EXPECT_EQ(index.GetHashTableSize(), size);
  EXPECT_TRUE(holds(n));
  const unsigned int room = size - size / 5;
  ASSERT_LT(room, unsigned(records.size()));
  for (unsigned int i = n; i < room; ++i) index.InsertAbsent(&records[i]);
  EXPECT_EQ(index.GetHashTableSize(), size);
  index.InsertAbsent(&records[room]);
  EXPECT_GT(index.GetHashTableSize(), size);
  EXPECT_TRUE(index.IsByPoint());
  EXPECT_TRUE(holds(room + 1));
}

TEST(CostIndex, AFillOfCrowdedLowPointsWalksNoLongRuns) {
  // At the largest fill of the table filed by point (four fifths), edges
  // whose smaller points crowd the low numbers: the edges of a few points,
  // and a grid whose faces come in a shuffled order, its points numbered
  // by first use (the early points own all their edges, the late ones
  // few), and the same grid with its points numbered at random. The fill
  // takes a few steps per record past its home, whatever the numbering,
  // keeps the filing by point and finds every record.
  constexpr int kSide = 520;  // 270,400 points, past those filed in lists
  static_assert(kSide * kSide > int(CCostIndex::kListPoints));
  enum Numbering { kFirstUse, kRandom };
  auto grid = [&](Numbering numbering) {
    std::mt19937 rng(5);
    std::vector<std::array<int, 3>> faces;
    for (int y = 0; y + 1 < kSide; ++y)
      for (int x = 0; x + 1 < kSide; ++x) {
        const int p = y * kSide + x;
        faces.push_back({p, p + 1, p + kSide + 1});
        faces.push_back({p, p + kSide + 1, p + kSide});
      }
    std::shuffle(faces.begin(), faces.end(), rng);
    std::vector<int> number(size_t(kSide) * kSide, -1);
    if (numbering == kRandom) {
      for (size_t i = 0; i < number.size(); ++i) number[i] = int(i);
      std::shuffle(number.begin(), number.end(), rng);
    }
    int next = 0;
    std::set<std::pair<int, int>> edges;
    for (auto& f : faces) {
      for (int& c : f)
        if (number[size_t(c)] < 0) number[size_t(c)] = next++;
      for (int k = 0; k < 3; ++k) {
        const int a = number[size_t(f[k])], b = number[size_t(f[(k + 1) % 3])];
        edges.insert({std::min(a, b), std::max(a, b)});
      }
    }
    std::vector<CContractionCost> records;
    for (const auto& [a, b] : edges) records.push_back(Record(a, b, 0, 1));
    return records;
  };
  std::vector<CContractionCost> few;
  for (int i = 0; i < 30000; ++i) few.push_back(Record(i / 3, 10000 + i, 0, 1));
  struct Case {
    const char* name;
    std::vector<CContractionCost> records;
    unsigned int points;
  } cases[] = {
      {"the edges of the first ten thousand points", few, CCostIndex::kListPoints + 1},
      {"a shuffled grid, points by first use", grid(kFirstUse), unsigned(kSide * kSide)},
      {"a shuffled grid, points at random", grid(kRandom), unsigned(kSide * kSide)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned int n = unsigned(c.records.size());
    CCostIndex index;
    index.SetRecords(c.records.data());
    index.InitHashTable(n, c.points);
    ASSERT_EQ(index.GetHashTableSize(), NextPrime(n + n / 4 + 2));
    index.InsertAllAbsent(n);
    EXPECT_LE(index.GetFillProbes(), 4ull * n);
    EXPECT_TRUE(index.IsByPoint());
    EXPECT_EQ(index.GetHashTableSize(), NextPrime(n + n / 4 + 2));
    for (unsigned int i = 0; i < n; ++i) ASSERT_EQ(index.Lookup(c.records[i].first, c.records[i].second), &c.records[i]);
  }
}

TEST(CostIndex, AFillThatMeetsALongRunFilesByTheHash) {
  // One point owns most of the edges: its run would be long wherever its
  // home lay, so the fill stops at it and files every edge by the hash, in
  // a table of the hash's room, without walking the run to its end.
  std::vector<CContractionCost> records;
  for (int i = 0; i < 200000; ++i) records.push_back(Record(7, 8 + i, 0, 1));
  for (int p = 10; p < 100000; ++p) records.push_back(Record(p, p + 1, 0, 1));
  const unsigned int n = unsigned(records.size());
  CCostIndex index;
  index.SetRecords(records.data());
  index.InitHashTable(n, CCostIndex::kListPoints + 1);
  index.InsertAllAbsent(n);
  EXPECT_FALSE(index.IsByPoint());
  EXPECT_GE(index.GetHashTableSize(), 2 * n);
  EXPECT_LE(index.GetFillProbes(), 16ull * n);
  for (unsigned int i = 0; i < n; ++i) ASSERT_EQ(index.Lookup(records[i].first, records[i].second), &records[i]);
}

TEST(CostIndex, ARunOfTheTablesLoadKeepsTheFilingByPointAVeryLongOneEndsIt) {
  // Filed by point, the first point of every band of sixteen owns 63
  // edges and the others none: the band's share of the table is as large,
  // and its entries lie in one run from the first point's home, which the
  // fill walks no farther than 63 slots. An edge of that point placed
  // later walks the whole run, about as far as a table four fifths full
  // holds by chance: the filing stays. Edges of one point by the hundred
  // end it, and the edges are filed by the hash.
  constexpr int kPoints = (1 << 18) + 4096;
  constexpr int kOwned = 63;
  std::vector<CContractionCost> records;
  for (int p = 0; p < kPoints; p += 16)
    for (int k = 1; k <= kOwned; ++k) records.push_back(Record(p, p + k, 0, 1));
  const unsigned int n = unsigned(records.size());
  const int later = 1200;
  records.reserve(records.size() + later);
  CCostIndex index;
  index.SetRecords(records.data());
  index.InitHashTable(n + later, kPoints);
  index.InsertAllAbsent(n);
  ASSERT_TRUE(index.IsByPoint());
  EXPECT_LE(index.GetFillProbes(), 64ull * n);
  // A few more edges of one point.
  for (int k = 0; k < 3; ++k) records.push_back(Record(16 * 100, 16 * 100 + kOwned + 1 + k, 0, 1));
  for (unsigned int i = n; i < records.size(); ++i) ASSERT_TRUE(index.Insert(&records[i]));
  EXPECT_TRUE(index.IsByPoint());
  // Hundreds more.
  const size_t before = records.size();
  for (int k = 0; k < later - 3; ++k) records.push_back(Record(16 * 200, 16 * 200 + kOwned + 1 + k, 0, 1));
  for (size_t i = before; i < records.size(); ++i) ASSERT_TRUE(index.Insert(&records[i]));
  EXPECT_FALSE(index.IsByPoint());
  for (unsigned int i = 0; i < records.size(); ++i)
    ASSERT_EQ(index.Lookup(records[i].first, records[i].second), &records[i]) << i;
}
