// Offset arrays: the 32-bit head and 64-bit tail, growth steps, removal and
// the stored form.
#include <gtest/gtest.h>

#include <vector>

#include "qorltools/runtime/grow_step.h"
#include "qorltools/runtime/offset_array.h"
#include "test_element_array_support.h"

using namespace elements_test;

namespace {

// Exposes the split index and the allocation.
class CTestOffsets : public COffsetArray {
 public:
  // The number of entries held in 32 bits, which is also the index of the first 64-bit one. With
  // 10, 20, kLarge, 30 the size is 4 and the tail 2, so the split is 2.
  unsigned int Split() const { return GetSize() - GetSizetSize(); }
  unsigned int Allocated() const { return GetAllocatedSize(); }
  using COffsetArray::SplitArray;
};

// Reads through the index operator, so callers see one sequence whichever part an entry lies in.
std::vector<uint64_t> Entries(const COffsetArray& a) {
  std::vector<uint64_t> v;
  for (unsigned int i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

// Writes from index 0 upwards and doesn't empty the array first, so entries beyond the list would
// remain.
void Fill(COffsetArray& a, std::initializer_list<uint64_t> values) {
  unsigned int i = 0;
  for (uint64_t v : values) a.SetAtGrow(i++, v);
}

// Above 4294967295, the largest 32-bit value, so it can only be held in the tail.
constexpr uint64_t kLarge = 5000000000ull;

}  // namespace

TEST(OffsetArray, LargeOffsetMovesOnlyTheTail) {
  CTestOffsets a;
  Fill(a, {10, 20, kLarge, 30});
  EXPECT_EQ(a.GetSize(), 4u);
  EXPECT_EQ(a.Split(), 2u);
  // 30 would fit in 32 bits, but everything behind the first large value belongs to the tail.
  EXPECT_EQ(a.GetAt(3), 30u);
  EXPECT_EQ(Entries(a), (std::vector<uint64_t>{10, 20, kLarge, 30}));
  // Reading one past the end gives 0 and doesn't grow the array.
  EXPECT_EQ(a.GetAt(4), 0u);

  // A large value below the split moves it down.
  a.SetAt(1, kLarge + 1);
  // The entry at index 1 was the last of the head, so the head shrinks to one entry while the
  // order stays the same.
  EXPECT_EQ(a.Split(), 1u);
  EXPECT_EQ(Entries(a), (std::vector<uint64_t>{10, kLarge + 1, kLarge, 30}));
  a.SetAt(9, kLarge);  // out of range: nothing
  EXPECT_EQ(a.GetSize(), 4u);

  // Shrinking to the split releases the 64-bit part.
  a.SetSize(1);
  EXPECT_EQ(a.Split(), 1u);
  EXPECT_EQ(a.GetSize(), 1u);
  EXPECT_EQ(a.GetAt(0), 10u);
  EXPECT_EQ(a.Allocated(), 1u);
}

TEST(OffsetArray, SplitAtZeroAndRemoval) {
  CTestOffsets a;
  Fill(a, {kLarge, 1, 2});
  EXPECT_EQ(a.Split(), 0u);
  EXPECT_EQ(Entries(a), (std::vector<uint64_t>{kLarge, 1, 2}));

  // Removing the last large value leaves a pure 32-bit array, so the next small value extends the
  // head and the split becomes 3.
  CTestOffsets b;
  Fill(b, {1, 2, kLarge});
  b.RemoveAt(2);  // the only 64-bit entry
  EXPECT_EQ(b.Split(), 2u);
  EXPECT_EQ(Entries(b), (std::vector<uint64_t>{1, 2}));
  b.SetAtGrow(2, 3);  // 32-bit again
  EXPECT_EQ(b.Split(), 3u);

  CTestOffsets c;
  Fill(c, {1, 2, kLarge, 4});
  // Removal from the head lowers the split by one, from 2 to 1 and then to 0, and leaves the
  // tail's values alone.
  c.RemoveAt(0);
  EXPECT_EQ(c.Split(), 1u);
  EXPECT_EQ(Entries(c), (std::vector<uint64_t>{2, kLarge, 4}));
  c.RemoveAt(0);
  EXPECT_EQ(c.Split(), 0u);
  EXPECT_EQ(Entries(c), (std::vector<uint64_t>{kLarge, 4}));
  // An index past the end removes nothing.
  c.RemoveAt(7);
  EXPECT_EQ(c.GetSize(), 2u);
  c.FreeExtra();
  EXPECT_EQ(c.Allocated(), 2u);
  EXPECT_EQ(Entries(c), (std::vector<uint64_t>{kLarge, 4}));
  c.RemoveAll();
  EXPECT_EQ(c.GetSize(), 0u);
  EXPECT_EQ(c.Allocated(), 0u);
}

TEST(OffsetArray, AutomaticGrowthSteps) {
  struct Case {
    unsigned int size;
    unsigned int step;
  };
  // The steps fit an eighth of the size, kept between 4 and 1024: 10 gives 1, raised to 4; 100
  // gives 12; 10000 gives 1250, lowered to 1024.
  for (const Case c : {Case{10, 4}, Case{100, 12}, Case{10000, 1024}}) {
    CTestOffsets a;
    // A grow-by of 0 selects the automatic step. The first allocation is exact, so the step shows
    // only at the next entry.
    a.SetSize(c.size, 0);
    ASSERT_EQ(a.Allocated(), c.size);
    a.SetSize(c.size + 1);
    EXPECT_EQ(a.Allocated(), c.size + c.step) << c.size;
  }
  // A fixed step, and a new size beyond it.
  CTestOffsets a;
  // The first allocation is already rounded up to the step, 50. Size 51 adds one step to make 100,
  // while 500 lies beyond 150 and is allocated exactly.
  a.SetSize(10, 50);
  EXPECT_EQ(a.Allocated(), 50u);
  a.SetSize(51);
  EXPECT_EQ(a.Allocated(), 100u);
  a.SetSize(500);
  EXPECT_EQ(a.Allocated(), 500u);
  // New storage is zero-filled.
  EXPECT_EQ(a.GetAt(499), 0u);

  // With a 64-bit part only that part grows.
  CTestOffsets b;
  Fill(b, {1, kLarge});
  b.SetSize(40, 0);
  EXPECT_EQ(b.Split(), 1u);
  EXPECT_EQ(b.GetAt(1), kLarge);
  EXPECT_EQ(b.GetAt(39), 0u);
}

TEST(OffsetArray, PreAllocateLeavesAnEmptyArray) {
  CTestOffsets a;
  Fill(a, {1, kLarge});
  // The old entries are dropped, both parts of them, and room for 16 is kept. Setting index 15
  // then fills that room without a new allocation, and the skipped entries read as 0.
  a.PreAllocate(16);
  EXPECT_EQ(a.GetSize(), 0u);
  EXPECT_EQ(a.Allocated(), 16u);
  a.SetAtGrow(15, 7);
  EXPECT_EQ(a.Allocated(), 16u);
  EXPECT_EQ(a.GetAt(15), 7u);
  EXPECT_EQ(a.GetAt(3), 0u);
}

// The stored form is three 32-bit numbers, size, split and grow-by, followed by the head in 32-bit
// and the tail in 64-bit entries. So 10, 20, kLarge with grow-by 8 begins 3, 2, 8.
TEST(OffsetArray, SerializeMatchesFixtures) {
  struct Case {
    std::initializer_list<uint64_t> values;
    int growBy;
    Bytes expected;
  };
  Bytes small;
  Put32s(small, {3, 3, 0, 10, 20, 30});
  Bytes withLarge;
  Put32s(withLarge, {3, 2, 8, 10, 20});
  Put64(withLarge, kLarge);
  Bytes empty;
  Put32s(empty, {0, 0, 4});
  Bytes allLarge;
  Put32s(allLarge, {1, 0, 0});
  Put64(allLarge, kLarge);

  const Case cases[] = {
      {{10, 20, 30}, 0, small},
      {{10, 20, kLarge}, 8, withLarge},
      {{}, 4, empty},
      {{kLarge}, 0, allLarge},
  };
  for (const Case& c : cases) {
    CTestOffsets a;
    // Sets the grow-by while the array is still empty, so that it reaches the stored header.
    a.SetSize(0, c.growBy);
    Fill(a, c.values);
    const Bytes stored = Store([&](CXArchive& ar) { a.Serialize(ar); });
    EXPECT_EQ(stored, c.expected);

    CTestOffsets b;
    // The target starts with entries in both parts, which loading must replace completely. Storing
    // it again then also compares the grow-by, which the entries alone wouldn't show.
    Fill(b, {99, kLarge});
    Load(c.expected, [&](CXArchive& ar) { b.Serialize(ar); });
    EXPECT_EQ(Entries(b), std::vector<uint64_t>(c.values));
    EXPECT_EQ(Store([&](CXArchive& ar) { b.Serialize(ar); }), c.expected);
  }
}

// A refused stream leaves the grow-by as it was; the largest one a stream
// may carry grows the array by one block, not by the whole step.
TEST(OffsetArray, StoredGrowByIsBounded) {
  Bytes truncated;
  // The header promises three entries but only one follows, so the load fails after the grow-by
  // has been read.
  Put32s(truncated, {3, 3, uint32_t(kMaxStoredGrowBy), 10});
  CTestOffsets a;
  EXPECT_EQ(CauseOf([&] { Load(truncated, [&](CXArchive& ar) { a.Serialize(ar); }); }), CXArchiveException::endOfFile);
  // An allocation of exactly 2 shows that the large grow-by from the refused stream was not taken
  // over.
  a.SetSize(2);
  EXPECT_EQ(a.Allocated(), 2u);

  Bytes large;
  Put32s(large, {1, 1, uint32_t(kMaxStoredGrowBy), 5});
  CTestOffsets b;
  Load(large, [&](CXArchive& ar) { b.Serialize(ar); });
  b.SetSize(2);
  // One entry was loaded and the second forces growth, so the allocation is that one plus as many
  // 32-bit entries as fit in a block.
  EXPECT_EQ(b.Allocated(), 1u + unsigned(kGrowStepBlockBytes / sizeof(uint32_t)));
  EXPECT_EQ(Entries(b), (std::vector<uint64_t>{5, 0}));
}

TEST(OffsetArray, SerializeRefusesBadHeaders) {
  Bytes splitBeyondSize;
  Put32s(splitBeyondSize, {2, 3, 0, 1, 2, 3});
  Bytes truncated;
  Put32s(truncated, {3, 3, 0, 10, 20});
  Bytes shortHeader;
  Put32s(shortHeader, {3, 3});
  Bytes hugeSize;
  // The size is the largest an int can hold, so the header itself is accepted and the load fails
  // for want of data. One more, as in the next case, is refused as a bad index.
  Put32s(hugeSize, {0x7FFFFFFF, 0x7FFFFFFF, 0, 1, 2});
  Bytes overInt;
  Put32s(overInt, {0x80000000u, 0, 0});
  // The next SetSize(2) would ask for 8 GB.
  Bytes absurdGrowBy;
  Put32s(absurdGrowBy, {1, 1, 0x7FFFFFFF, 5});

  ExpectLoadCauses(
      {
          {"split beyond size", splitBeyondSize, CXArchiveException::badIndex},
          {"truncated entries", truncated, CXArchiveException::endOfFile},
          {"short header", shortHeader, CXArchiveException::endOfFile},
          {"size beyond the stream", hugeSize, CXArchiveException::endOfFile},
          {"size above INT_MAX", overInt, CXArchiveException::badIndex},
          {"absurd grow-by", absurdGrowBy, CXArchiveException::badIndex},
      },
      [](const Bytes& bytes) {
        CTestOffsets a;
        try {
          Load(bytes, [&](CXArchive& ar) { a.Serialize(ar); });
        } catch (...) {
          EXPECT_EQ(a.GetSize(), 0u);  // nothing half-read is kept
          // Thrown on so that ExpectLoadCauses can compare the cause; swallowing it here would
          // make the load look successful.
          throw;
        }
      });
}
