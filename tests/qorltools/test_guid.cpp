#include <gtest/gtest.h>

#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/guid_mgr.h"

namespace {

constexpr unsigned long long kNext = CGuidMgr::kNextGuid;

TEST(GuidMgrTest, ClassBasesAndCounters) {
  CGuidMgr m;
  EXPECT_EQ(m.GetNewGuid(kNext, 0), 100u);
  EXPECT_EQ(m.GetNewGuid(kNext, 0), 101u);
  EXPECT_EQ(m.GetGuid32(100), 100u);
  EXPECT_EQ(m.GetGuidClass(100), 0u);
  EXPECT_EQ(m.GetCount(), 2u);

  m.SetClassBaseValue(FCC("NODE"), 0x1000000);
  EXPECT_EQ(m.GetNewGuid(kNext, FCC("NODE")), 0x1000000u);
  EXPECT_EQ(m.GetGuid32(0x1000000), 0x1000000u);
  EXPECT_EQ(m.GetGuidClass(0x1000000), FCC("NODE"));
  EXPECT_EQ(m.GetClassBaseValue(FCC("NODE")), 0x1000000u);

  // By value: the value itself when free, else the next free one.
  EXPECT_EQ(m.GetNewGuid(500, 7), 500u);
  EXPECT_EQ(m.GetNewGuid(500, 7), 501u);
  EXPECT_EQ(m.GetNewGuid(0, 7), 0u);
  EXPECT_EQ(m.GetNewGuid32(0, 7), 0u);
  EXPECT_EQ(m.GetCount(), 5u);
}

TEST(GuidMgrTest, ShortIdentifiers) {
  CGuidMgr m;
  // A 64-bit identifier at or above 2^32 starts at its integer hash.
  const unsigned long long big = 1ull << 32;
  const unsigned int hash = CHashMethods<unsigned long long>::HashKey(big);
  EXPECT_EQ(hash, 3244942266u);
  EXPECT_EQ(m.GetNewGuid(big, 1), big);
  EXPECT_EQ(m.GetGuid32(big), hash);
  // The next free value above a taken one.
  EXPECT_EQ(m.GetNewGuid32(300, 1), 300u);
  EXPECT_EQ(m.GetNewGuid(300, 1), 300u);
  EXPECT_EQ(m.GetGuid32(300), 301u);
  // Free-standing 32-bit identifiers by class counter.
  m.SetClassBaseValue(2, 1000);
  EXPECT_EQ(m.GetNewGuid32(CGuidMgr::kNextGuid32, 2), 1000u);
  EXPECT_EQ(m.GetNewGuid32(CGuidMgr::kNextGuid32, 2), 1001u);
  EXPECT_TRUE(m.IsGuid32Exist(1001));
  EXPECT_TRUE(m.ReleaseGuid32(1001));
  EXPECT_FALSE(m.ReleaseGuid32(1001));
}

TEST(GuidMgrTest, ReleaseAndReuse) {
  CGuidMgr m;
  EXPECT_FALSE(m.ReleaseGuid(12345));
  EXPECT_EQ(m.GetGuid32(12345), CGuidMgr::kNotFound);
  EXPECT_EQ(m.GetGuidClass(12345), CGuidMgr::kNotFound);
  EXPECT_EQ(m.GetNewGuid(kNext, 0), 100u);
  EXPECT_TRUE(m.ReleaseGuid(100));
  EXPECT_FALSE(m.IsGuidExist(100));
  EXPECT_FALSE(m.IsGuid32Exist(100));
  // Asked by value it comes back; the class counter moves on.
  EXPECT_EQ(m.GetNewGuid(100, 0), 100u);
  EXPECT_EQ(m.GetNewGuid(kNext, 0), 101u);
}

TEST(GuidMgrTest, BaseZeroNeverGivesNone) {
  CGuidMgr m(0);
  EXPECT_EQ(m.GetNewGuid(kNext, 0), 1u);
  EXPECT_EQ(m.GetNewGuid(kNext, 0), 2u);
  EXPECT_EQ(m.GetNewGuid32(CGuidMgr::kNextGuid32, 0), 3u);  // 1 and 2 are short identifiers
  // Wrapping past the top skips 0 too.
  EXPECT_EQ(m.GetNewGuid(~0ull - 1, 5), ~0ull - 1);
  EXPECT_EQ(m.GetNewGuid(~0ull - 1, 5), ~0ull);
  EXPECT_EQ(m.GetNewGuid(~0ull - 1, 5), 3u);
}

TEST(GuidMgrTest, DefaultBaseIsSharedByManagers) {
  CGuidMgr a, b;
  const unsigned int matr = FCC("MATR");
  EXPECT_EQ(a.GetClassBaseValue(matr), b.GetClassBaseValue(matr));
  EXPECT_EQ(a.GetClassBaseValue(matr), CGuidMgr::DefaultBase(matr));
  EXPECT_NE(CGuidMgr::DefaultBase(matr), CGuidMgr::DefaultBase(FCC("OBJC")));
  // Values of the hash steps in 32-bit arithmetic, worked out separately.
  EXPECT_EQ(CGuidMgr::DefaultBase(1), 3079993582u);
  EXPECT_EQ(CGuidMgr::DefaultBase(matr), 1812786045u);
  const unsigned long long first = a.GetNewGuid(kNext, matr);
  EXPECT_EQ(first, a.GetClassBaseValue(matr));
}

TEST(GuidMgrTest, RemoveAllReleasesShortIdentifiers) {
  CGuidMgr m;
  m.SetClassBaseValue(9, 50);
  EXPECT_EQ(m.GetNewGuid(kNext, 9), 50u);
  EXPECT_EQ(m.GetNewGuid(kNext, 9), 51u);
  const unsigned int loose = m.GetNewGuid32(7000, 9);
  m.RemoveAll();
  EXPECT_EQ(m.GetCount(), 0u);
  EXPECT_FALSE(m.IsGuid32Exist(50));
  EXPECT_FALSE(m.IsGuid32Exist(51));
  EXPECT_TRUE(m.IsGuid32Exist(loose));
  // Counters are back at the base and short identifiers are given again.
  EXPECT_EQ(m.GetNewGuid(kNext, 9), 50u);
  EXPECT_EQ(m.GetGuid32(50), 50u);
  EXPECT_EQ(m.GetClassBaseValue(9), 50u);
}

TEST(GuidMgrTest, CopyAndFlags) {
  CGuidMgr m;
  m.GetNewGuid(kNext, 0);
  m.SetFlags(0x100000, true);
  EXPECT_TRUE(m.IsFlagSet(0x100000));
  CGuidMgr copy(m);
  EXPECT_TRUE(copy.IsGuidExist(100));
  EXPECT_TRUE(copy.IsFlagSet(0x100000));
  EXPECT_EQ(copy.GetNewGuid(kNext, 0), 101u);
  EXPECT_FALSE(m.IsGuidExist(101));
  m.SetFlags(0x100000, false);
  EXPECT_FALSE(m.IsFlagSet(0x100000));
  CGuidMgr assigned(5);
  assigned = copy;
  EXPECT_TRUE(assigned.IsGuidExist(101));
}

}  // namespace
