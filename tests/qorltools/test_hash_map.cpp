#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

namespace {

using UIntMap = CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>>;
using WideMap = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, int>;

constexpr unsigned int kEnd = 0xFFFFFFFFu;

// Home slot of an integer key: key * 16 modulo the table size.
unsigned int Home(unsigned int key, unsigned int size) { return (key << 4) % size; }

// (slot, key) of every entry, in walk order.
std::vector<std::pair<unsigned int, unsigned int>> Walk(const UIntMap& map) {
  std::vector<std::pair<unsigned int, unsigned int>> out;
  for (unsigned int pos = map.GetFirst(); pos != kEnd;) {
    const unsigned int slot = pos;
    unsigned int* value;
    out.emplace_back(slot, *map.GetNext(pos, value));
  }
  return out;
}

std::vector<std::pair<unsigned int, unsigned int>> WalkSet(const CHashTable<unsigned int>& set) {
  std::vector<std::pair<unsigned int, unsigned int>> out;
  for (unsigned int pos = set.GetFirst(); pos != kEnd;) {
    const unsigned int slot = pos;
    out.emplace_back(slot, set.GetNext(pos));
  }
  return out;
}

// Reverse FNV-1a computed here independently over a list of 32-bit units.
uint32_t ReverseFnv(const std::vector<uint32_t>& units) {
  uint32_t h = 2166136261u;
  for (auto it = units.rbegin(); it != units.rend(); ++it) h = (h ^ *it) * 16777619u;
  return h;
}

}  // namespace

TEST(HashNextPrime, Values) {
  const std::pair<unsigned int, unsigned int> cases[] = {
      {0, 1},     {1, 2},     {2, 3},       {3, 3},         {4, 5},
      {7, 7},     {8, 11},    {9, 11},      {24, 29},       {25, 29},
      {92, 97},   {95, 97},   {202, 211},   {1574, 1579},   {1000000, 1000003},
      {4294967291u, 4294967291u}, {4294967292u, 4294967291u}, {0xFFFFFFFFu, 4294967291u}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(NextPrime(n), expected) << "n = " << n;
}

TEST(HashMethods, Integers) {
  EXPECT_EQ(CHashMethods<int>::HashKey(1), 16u);
  EXPECT_EQ(CHashMethods<int>::HashKey(-1), 0xFFFFFFF0u);
  EXPECT_EQ(CHashMethods<unsigned int>::HashKey(0x12345678u), 0x23456780u);
  EXPECT_EQ(CHashMethods<wchar_t>::HashKey(L'a'), 0x610u);

  const std::pair<uint64_t, unsigned int> wang[] = {
      {0, 720020139u}, {1, 357654460u}, {uint64_t(1) << 32, 3244942266u}};
  for (const auto& [k, expected] : wang) {
    EXPECT_EQ(CHashMethods<unsigned long long>::HashKey(k), expected) << k;
    EXPECT_EQ(CHashMethods<long long>::HashKey(static_cast<long long>(k)), expected) << k;
    EXPECT_EQ(CHashMethods<void*>::HashKey(reinterpret_cast<void*>(static_cast<uintptr_t>(k))), expected);
  }
  // long is 64 bits here and hashes as a 64-bit integer.
  EXPECT_EQ(CHashMethods<unsigned long>::HashKey(1ul), sizeof(long) == 8 ? 357654460u : 16u);
  EXPECT_TRUE(CHashMethods<int>::CompareKeys(5, 5));
  EXPECT_FALSE(CHashMethods<int>::CompareKeys(5, 6));
}

TEST(HashMethods, Strings) {
  using W = CHashMethods<CXTString<wchar_t>>;
  using A = CHashMethods<CXTString<char>>;
  EXPECT_EQ(W::HashKey(CXTString<wchar_t>()), 2166136261u);
  EXPECT_EQ(A::HashKey(CXTString<char>()), 2166136261u);
  EXPECT_EQ(W::HashKey(CXTString<wchar_t>(L"abc")), 0x016D9863u);
  EXPECT_EQ(A::HashKey(CXTString<char>("abc")), 0x016D9863u);
  EXPECT_EQ(W::HashKey(CXTString<wchar_t>(L"abc")), ReverseFnv({'a', 'b', 'c'}));
  // Wide units enter whole, not byte by byte.
  EXPECT_EQ(W::HashKey(CXTString<wchar_t>(L"\u00E9\u4E2D")), ReverseFnv({0xE9, 0x4E2D}));
  // Narrow bytes enter as signed values.
  EXPECT_EQ(A::HashKey(CXTString<char>("x\x80")), ReverseFnv({'x', 0xFFFFFF80u}));
  EXPECT_EQ(A::HashKey(CXTString<char>("\xFF")), ReverseFnv({0xFFFFFFFFu}));
  // A character beyond U+FFFF hashes as its UTF-16 pair D83D DE00.
  EXPECT_EQ(W::HashKey(CXTString<wchar_t>(L"a\U0001F600")), ReverseFnv({'a', 0xD83D, 0xDE00}));
  // Every character counts, NULs included; case matters.
  const CXTString<wchar_t> ab0c(L"ab\0c", 4), ab0d(L"ab\0d", 4);
  EXPECT_NE(W::HashKey(ab0c), W::HashKey(ab0d));
  EXPECT_FALSE(W::CompareKeys(ab0c, ab0d));
  EXPECT_TRUE(W::CompareKeys(ab0c, CXTString<wchar_t>(L"ab\0c", 4)));
  EXPECT_FALSE(W::CompareKeys(CXTString<wchar_t>(L"ab"), CXTString<wchar_t>(L"AB")));
  EXPECT_FALSE(A::CompareKeys(CXTString<char>("ab"), CXTString<char>("abc")));
}

TEST(HashMap, ConstructionSizes) {
  EXPECT_EQ(UIntMap().GetHashTableSize(), 23u);
  const std::pair<unsigned int, unsigned int> cases[] = {{0, 5}, {1, 5}, {10, 11}, {23, 23}, {100, 101}};
  for (const auto& [n, expected] : cases) {
    EXPECT_EQ(UIntMap(n).GetHashTableSize(), expected) << n;
    EXPECT_EQ(CHashTable<int>(n).GetHashTableSize(), expected) << n;
  }
  const UIntMap empty;
  EXPECT_EQ(empty.GetFirst(), kEnd);
  EXPECT_EQ(empty.GetCount(), 0u);
  EXPECT_EQ(empty.IsEmpty(), 1);
  EXPECT_EQ(empty.Find(3u), nullptr);
}

TEST(HashMap, GrowthSequence) {
  UIntMap map;
  std::vector<unsigned int> sizes{map.GetHashTableSize()};
  for (unsigned int k = 0; k < 3100; ++k) {
    ASSERT_EQ(map.Insert(k, k * 3), 1);
    if (k == 10) {
      EXPECT_EQ(map.GetHashTableSize(), 97u);
      EXPECT_EQ(map.GetCount(), 11u);
    }
    if (map.GetHashTableSize() != sizes.back()) sizes.push_back(map.GetHashTableSize());
  }
  EXPECT_EQ(sizes, (std::vector<unsigned int>{23, 97, 389, 787, 1579, 3163, 6329}));
  EXPECT_EQ(map.GetCount(), 3100u);
  for (unsigned int k = 0; k < 3100; ++k) ASSERT_EQ(*map.Find(k), k * 3);
  EXPECT_EQ(map.IsFound(3100u), 0);
}

TEST(HashMap, InsertExistingReplacesValue) {
  UIntMap map;
  EXPECT_EQ(map.Insert(7u, 1u), 1);
  EXPECT_EQ(map.Insert(7u, 2u), 0);
  EXPECT_EQ(map.Insert2(7u, 3u), 0);
  EXPECT_EQ(map.GetCount(), 1u);
  unsigned int v = 0;
  EXPECT_EQ(map.Find(7u, v), 1);
  EXPECT_EQ(v, 3u);
  unsigned int* pv = nullptr;
  EXPECT_EQ(map.Find(7u, pv), 1);
  *pv = 9;
  EXPECT_EQ(*map.Find(7u), 9u);
  EXPECT_EQ(map.Find(8u, pv), 0);
  EXPECT_EQ(pv, nullptr);
  EXPECT_EQ(map.Find(8u, v), 0);
  EXPECT_EQ(v, 3u);  // untouched by a miss
}

TEST(HashMap, SlotOrderAndProbing) {
  // Keys 1, 24 and 47 share home slot 16 in 23 slots; the probe places them
  // at 16, 17 and 20 (steps 1, 3).
  UIntMap map;
  for (unsigned int k : {1u, 24u, 47u, 2u}) map.Insert(k, k);
  using P = std::pair<unsigned int, unsigned int>;
  ASSERT_EQ(Home(2, 23), 9u);
  EXPECT_EQ(Walk(map), (std::vector<P>{{9, 2}, {16, 1}, {17, 24}, {20, 47}}));

  // Removing 1 keeps 24 and 47 reachable past the deleted slot; a present
  // key behind it is found, not duplicated.
  EXPECT_EQ(map.Remove(1u), 1);
  EXPECT_EQ(map.Remove(1u), 0);
  EXPECT_EQ(map.IsFound(47u), 1);
  EXPECT_EQ(map.Insert(47u, 100u), 0);
  EXPECT_EQ(map.GetCount(), 3u);

  // A new colliding key takes the first deleted slot met.
  EXPECT_EQ(map.Insert(70u, 70u), 1);
  EXPECT_EQ(Walk(map), (std::vector<P>{{9, 2}, {16, 70}, {17, 24}, {20, 47}}));
}

TEST(HashMap, RebuildKeepsOldSlotOrder) {
  // Keys 1 and 98 share home slot 16 in 97 slots. In 23 slots 98 sits at
  // slot 4, before 1 at slot 16, so the rebuild gives 98 the home slot
  // although 1 was inserted first.
  UIntMap map;
  map.Insert(1u, 0u);
  map.Insert(98u, 0u);
  for (unsigned int k = 2; k <= 10; ++k) map.Insert(k, 0u);
  ASSERT_EQ(map.GetHashTableSize(), 97u);
  const auto walk = Walk(map);
  using P = std::pair<unsigned int, unsigned int>;
  EXPECT_NE(std::find(walk.begin(), walk.end(), P{16, 98}), walk.end());
  EXPECT_NE(std::find(walk.begin(), walk.end(), P{17, 1}), walk.end());
}

TEST(HashMap, RemoveAndReinsertReusesDeletedSlot) {
  UIntMap map;
  for (unsigned int k = 0; k < 10; ++k) map.Insert(k, k);
  const auto order = Walk(map);
  for (int round = 0; round < 50; ++round) {
    ASSERT_EQ(map.Remove(4u), 1);
    ASSERT_EQ(map.Insert(4u, 4u), 1);
  }
  // The occupied count never grew: no rebuild, same slots.
  EXPECT_EQ(map.GetHashTableSize(), 23u);
  EXPECT_EQ(Walk(map), order);
}

TEST(HashMap, DeletedSlotsTriggerRebuildToFit) {
  // 23 slots: 10 occupied, 5 of them deleted; one new key makes 11 occupied
  // with ratio 6/11 <= 0.65: rebuilt at NextPrime(max(23, 14/0.65)) = 23.
  UIntMap map;
  for (unsigned int k = 0; k < 10; ++k) map.Insert(k, k);
  for (unsigned int k = 0; k < 5; ++k) map.Remove(k);
  map.Insert(10u, 10u);
  EXPECT_EQ(map.GetHashTableSize(), 23u);
  EXPECT_EQ(map.GetCount(), 6u);
  // The deleted slots are gone: four more keys fit before the next growth.
  for (unsigned int k = 11; k < 15; ++k) map.Insert(k, k);
  EXPECT_EQ(map.GetHashTableSize(), 23u);
  map.Insert(15u, 15u);
  EXPECT_EQ(map.GetHashTableSize(), 97u);

  // 97 slots, 48 occupied of which 30 hold entries: rebuilt at
  // NextPrime(trunc(62 / 0.65)) = NextPrime(95) = 97.
  UIntMap big(97);
  for (unsigned int k = 0; k < 47; ++k) big.Insert(k, k);
  for (unsigned int k = 0; k < 18; ++k) big.Remove(k);
  ASSERT_EQ(Home(47, 97), 73u);  // not the home of any key below 47
  big.Insert(47u, 47u);
  EXPECT_EQ(big.GetHashTableSize(), 97u);
  EXPECT_EQ(big.GetCount(), 30u);
  for (unsigned int k = 100; k < 117; ++k) big.Insert(k, k);
  EXPECT_EQ(big.GetHashTableSize(), 97u);  // 47 occupied after the rebuild
  big.Insert(117u, 0u);
  EXPECT_EQ(big.GetHashTableSize(), 389u);
}

TEST(HashMap, RemoveNeverResizes) {
  UIntMap map;
  for (unsigned int k = 0; k < 40; ++k) map.Insert(k, k);
  const unsigned int size = map.GetHashTableSize();
  for (unsigned int k = 0; k < 39; ++k) ASSERT_EQ(map.Remove(k, true), 1);
  EXPECT_EQ(map.GetHashTableSize(), size);
  EXPECT_EQ(map.GetCount(), 1u);
}

TEST(HashMap, InitClearFreeMinimize) {
  UIntMap map;
  for (unsigned int k = 0; k < 5; ++k) map.Insert(k, k);
  map.InitHashTable(10);  // NextPrime(22) = 23 = nominal size: nothing happens
  EXPECT_EQ(map.GetCount(), 5u);
  map.InitHashTable(100);
  EXPECT_EQ(map.GetHashTableSize(), 211u);
  EXPECT_EQ(map.GetCount(), 0u);
  map.Insert(1u, 1u);
  map.InitHashTable(100);  // same nominal size again: entries stay
  EXPECT_EQ(map.GetCount(), 1u);
  map.InitHashTable(0);
  EXPECT_EQ(map.GetHashTableSize(), 5u);

  // Growth keeps the nominal size: a table created at 23 and grown to 97
  // still takes InitHashTable(10) as a no-op.
  UIntMap grown;
  for (unsigned int k = 0; k < 11; ++k) grown.Insert(k, k);
  ASSERT_EQ(grown.GetHashTableSize(), 97u);
  grown.InitHashTable(10);
  EXPECT_EQ(grown.GetHashTableSize(), 97u);
  EXPECT_EQ(grown.GetCount(), 11u);

  grown.Remove(0u);
  EXPECT_TRUE(grown.Minimize());  // NextPrime(22) = 23
  EXPECT_EQ(grown.GetHashTableSize(), 23u);
  EXPECT_FALSE(grown.Minimize());
  for (unsigned int k = 1; k < 11; ++k) EXPECT_EQ(*grown.Find(k), k);

  grown.Clear();
  EXPECT_EQ(grown.GetCount(), 0u);
  EXPECT_EQ(grown.GetHashTableSize(), 23u);
  EXPECT_EQ(grown.GetFirst(), kEnd);
  EXPECT_EQ(grown.IsFound(3u), 0);

  UIntMap empty;
  EXPECT_TRUE(empty.Minimize());
  EXPECT_EQ(empty.GetHashTableSize(), 5u);

  UIntMap freed(500);
  freed.Insert(1u, 1u);
  freed.Free();
  EXPECT_EQ(freed.GetHashTableSize(), 23u);
  EXPECT_EQ(freed.GetCount(), 0u);
  freed.Insert(1u, 1u);
  freed.InitHashTable(10);  // nominal size is 23 again
  EXPECT_EQ(freed.GetCount(), 1u);
}

TEST(HashMap, GetNextVariants) {
  UIntMap map;
  map.Insert(1u, 10u);
  map.Insert(2u, 20u);
  // Home slots 16 and 9: slot order is 2, then 1.
  unsigned int pos = map.GetFirst();
  EXPECT_EQ(pos, 9u);
  unsigned int value = 0;
  unsigned int& key = map.GetNext(pos, value);
  EXPECT_EQ(key, 2u);
  EXPECT_EQ(value, 20u);
  EXPECT_EQ(pos, 16u);
  unsigned int* pvalue = nullptr;
  unsigned int* pkey = map.GetNext(pos, pvalue);
  EXPECT_EQ(*pkey, 1u);
  *pvalue = 11u;
  EXPECT_EQ(pos, kEnd);
  EXPECT_EQ(*map.Find(1u), 11u);

  unsigned int k = 0;
  pos = map.GetFirst();
  map.GetNext(pos, k, value);
  EXPECT_EQ(k, 2u);
  EXPECT_EQ(value, 20u);
  map.GetNext(pos, k, pvalue);
  EXPECT_EQ(k, 1u);
  EXPECT_EQ(*pvalue, 11u);

  pos = map.GetFirst();
  map.GetNext(pos, static_cast<unsigned int*>(nullptr), static_cast<unsigned int*>(nullptr));
  EXPECT_EQ(pos, 16u);
}

TEST(HashMap, RemoveDuringWalk) {
  UIntMap map;
  for (unsigned int k = 0; k < 10; ++k) map.Insert(k, k);
  unsigned int seen = 0;
  for (unsigned int pos = map.GetFirst(); pos != kEnd;) {
    unsigned int v;
    const unsigned int key = map.GetNext(pos, v);
    ++seen;
    if (key % 2 == 0) map.Remove(key);
    if (key == 3) map.Remove(7u);  // slot 20, ahead of key 3 at slot 2
  }
  EXPECT_EQ(seen, 9u);  // 7 was skipped
  EXPECT_EQ(map.GetCount(), 4u);
  for (unsigned int k : {1u, 3u, 5u, 9u}) EXPECT_EQ(map.IsFound(k), 1) << k;
}

TEST(HashMap, CopyAndAssign) {
  UIntMap map;
  for (unsigned int k = 0; k < 15; ++k) map.Insert(k, k + 1);
  map.Remove(3u);
  UIntMap copy(map);
  EXPECT_EQ(Walk(copy), Walk(map));
  EXPECT_EQ(copy.GetHashTableSize(), map.GetHashTableSize());
  copy.Insert(3u, 0u);
  EXPECT_EQ(map.IsFound(3u), 0);

  UIntMap small(5);
  small.Insert(1u, 1u);
  small = map;  // sizes differ: the slot array is re-created
  EXPECT_EQ(small.GetHashTableSize(), 97u);
  EXPECT_EQ(Walk(small), Walk(map));
  EXPECT_EQ(small.IsFound(3u), 0);
  // The nominal size is copied too.
  small.InitHashTable(10);
  EXPECT_EQ(small.GetCount(), 14u);

  UIntMap same;
  same.Insert(1000u, 1u);
  UIntMap other;
  other.Insert(5u, 5u);
  same = other;  // same table size: every slot's state is replaced
  EXPECT_EQ(same.IsFound(1000u), 0);
  EXPECT_EQ(same.GetCount(), 1u);

  UIntMap& self = map;
  map = self;
  EXPECT_EQ(map.GetCount(), 14u);
}

TEST(HashMap, MergeAndRemoveOther) {
  UIntMap a, b;
  for (unsigned int k = 0; k < 6; ++k) a.Insert(k, 1u);
  for (unsigned int k = 4; k < 12; ++k) b.Insert(k, 2u);
  UIntMap merged(a);
  merged.Merge(b);
  EXPECT_EQ(merged.GetCount(), 12u);
  EXPECT_EQ(*merged.Find(0u), 1u);
  EXPECT_EQ(*merged.Find(4u), 2u);  // existing keys take other's value
  merged.Merge(merged);
  EXPECT_EQ(merged.GetCount(), 12u);

  const unsigned int size = a.GetHashTableSize();
  a.Remove(b);
  EXPECT_EQ(a.GetCount(), 4u);
  EXPECT_EQ(a.IsFound(4u), 0);
  EXPECT_EQ(a.GetHashTableSize(), size);
  a.Remove(a);
  EXPECT_EQ(a.GetCount(), 0u);
}

TEST(HashTable, SetOperations) {
  CHashTable<unsigned int> set;
  EXPECT_TRUE(set.Insert(1u));
  EXPECT_FALSE(set.Insert(1u));
  EXPECT_TRUE(set.Insert(24u));  // collides with 1
  using P = std::pair<unsigned int, unsigned int>;
  EXPECT_EQ(WalkSet(set), (std::vector<P>{{16, 1}, {17, 24}}));
  EXPECT_EQ(set.Remove(1u), 1);
  EXPECT_EQ(set.IsFound(24u), 1);
  EXPECT_EQ(set.IsFound(1u), 0);
  EXPECT_FALSE(set.Insert(24u));
  for (unsigned int k = 100; k < 110; ++k) set.Insert(k);
  EXPECT_EQ(set.GetHashTableSize(), 97u);
  EXPECT_EQ(set.GetCount(), 11u);

  CHashTable<unsigned int> other;
  other.Insert(24u);
  other.Insert(500u);
  CHashTable<unsigned int> copy(set);
  copy.Merge(other);
  EXPECT_EQ(copy.GetCount(), 12u);
  copy.Remove(other);
  EXPECT_EQ(copy.GetCount(), 10u);
  EXPECT_EQ(set.GetCount(), 11u);
  EXPECT_TRUE(copy.Minimize());
  EXPECT_EQ(copy.GetHashTableSize(), 23u);
  copy.InitHashTable(100);
  EXPECT_EQ(copy.GetHashTableSize(), 211u);
  EXPECT_EQ(copy.IsEmpty(), 1);
  set.Clear();
  EXPECT_EQ(set.GetFirst(), kEnd);
  set.Free();
  EXPECT_EQ(set.GetHashTableSize(), 23u);
}

TEST(HashTable, PointerKeys) {
  int cells[4] = {};
  CHashTable<int*> set;
  for (int& c : cells) EXPECT_TRUE(set.Insert(&c));
  EXPECT_FALSE(set.Insert(&cells[2]));
  EXPECT_EQ(set.IsFound(&cells[3]), 1);
  EXPECT_EQ(set.IsFound(nullptr), 0);
  // Each entry sits at or after its Wang-hash home slot.
  unsigned int count = 0;
  for (unsigned int pos = set.GetFirst(); pos != kEnd; ++count) set.GetNext(pos);
  EXPECT_EQ(count, 4u);
}

TEST(HashMap, EnumKeys) {
  enum class Kind { a = 1, b = 2 };
  EXPECT_EQ(CHashMethods<Kind>::HashKey(Kind::b), 32u);
  CHashMap<Kind, Kind, int> map;
  map.Insert(Kind::a, 1);
  EXPECT_EQ(*map.Find(Kind::a), 1);
  EXPECT_EQ(map.Find(Kind::b), nullptr);
}

TEST(HashMap, StringKeys) {
  WideMap map;
  EXPECT_EQ(map.Insert(CXTString<wchar_t>(L"Box"), 1), 1);
  EXPECT_EQ(map.Insert(CXTString<wchar_t>(L"box"), 2), 1);  // case matters
  EXPECT_EQ(map.Insert(CXTString<wchar_t>(L"Box"), 3), 0);
  EXPECT_EQ(map.GetCount(), 2u);
  EXPECT_EQ(*map.Find(CXTString<wchar_t>(L"Box")), 3);
  EXPECT_EQ(map.Find(CXTString<wchar_t>(L"BOX")), nullptr);

  // Enough names to grow twice; the walk follows the reverse-FNV home slots.
  std::vector<CXTString<wchar_t>> names;
  for (int i = 0; i < 60; ++i) {
    CXTString<wchar_t> name(L"Object");
    name += static_cast<wchar_t>(L'A' + i % 26);
    name += static_cast<wchar_t>(L'0' + i / 26);
    names.push_back(name);
    map.Insert(name, i);
  }
  EXPECT_EQ(map.GetHashTableSize(), 389u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(*map.Find(names[i]), i);
  unsigned int walked = 0;
  for (unsigned int pos = map.GetFirst(); pos != kEnd; ++walked) {
    const unsigned int slot = pos;
    int v;
    const CXTString<wchar_t>& name = map.GetNext(pos, v);
    const unsigned int home = CHashMethods<CXTString<wchar_t>>::HashKey(name) % 389u;
    // Slot home + i*i for some small i: no collision chain here is long.
    bool reachable = false;
    for (unsigned int i = 0; i < 10 && !reachable; ++i) reachable = (home + i * i) % 389u == slot;
    EXPECT_TRUE(reachable) << slot;
  }
  EXPECT_EQ(walked, 62u);

  CHashTable<CXTString<char>> set;
  EXPECT_TRUE(set.Insert(CXTString<char>("CXObject")));
  EXPECT_FALSE(set.Insert(CXTString<char>("CXObject")));
  EXPECT_TRUE(set.Insert(CXTString<char>("cxobject")));
  EXPECT_EQ(set.IsFound(CXTString<char>("CXObject")), 1);
  EXPECT_EQ(set.IsFound(CXTString<char>("CXObjec")), 0);
}

TEST(IntMap, CopyAndMoveAllCopy) {
  CIntMap map;
  EXPECT_EQ(map.GetHashTableSize(), 23u);
  map.Insert(-1, 5);
  map.Insert(7, -7);
  CIntMap moved(std::move(map));
  EXPECT_EQ(moved.GetCount(), 2u);
  EXPECT_EQ(map.GetCount(), 2u);  // the source keeps its entries
  CIntMap assigned;
  assigned = std::move(moved);
  EXPECT_EQ(*assigned.Find(-1), 5);
  EXPECT_EQ(moved.GetCount(), 2u);
  CIntMap copied;
  copied = assigned;
  EXPECT_EQ(*copied.Find(7), -7);
}
