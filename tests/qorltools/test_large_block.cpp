// Blocks for large arrays on either side of the page-backed threshold, and
// the allocator of standard containers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qorltools/runtime/large_block.h"
#include "tests/support/resident_memory.h"

namespace {

void Fill(void* p, size_t n) {
  auto* b = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 131 + 7);
}

bool Holds(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != uint8_t(i * 131 + 7)) return false;
  return true;
}

}  // namespace

TEST(LargeBlock, BlocksOnEitherSideOfTheThresholdHoldTheirBytes) {
  // Heap blocks and page-backed blocks, several alive at once: each keeps
  // what was written to it and is aligned to 16 bytes.
  const size_t sizes[] = {0, 16, 4000, 65520, 65536, 300000, 1048560, 1048576, 2000000, 4194288, 4194304, 9000000};
  std::vector<void*> blocks;
  for (size_t n : sizes) {
    void* p = xAllocateBlock(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    Fill(p, n);
    blocks.push_back(p);
  }
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(Holds(blocks[i], sizes[i])) << sizes[i];
  for (void* p : blocks) xFreeBlock(p);
  xFreeBlock(nullptr);
}

TEST(LargeBlock, AReleasedBlockLeavesTheResidentSet) {
  // Blocks laid on huge-page boundaries are unmapped whole when released
  // (the mapping starts before the block's header), so a touched block's
  // memory leaves the process.
  const size_t n = size_t(64) << 20;
  void* p = xAllocateBlock(n);
  std::memset(p, 1, n);
  const long before = ResidentBytes();
  xFreeBlock(p);
  const long after = ResidentBytes();
  ASSERT_GE(before, 0);
  EXPECT_GE(before - after, long(n) - (long(4) << 20));
  // The addresses around it are still usable: a block allocated next holds
  // its bytes.
  void* q = xAllocateBlock(n / 2);
  Fill(q, n / 2);
  EXPECT_TRUE(Holds(q, n / 2));
  xFreeBlock(q);
}

TEST(LargeBlock, ContainersOnTheAllocator) {
  std::vector<int, CLargeAllocator<int>> v;
  for (int i = 0; i < 100000; ++i) v.push_back(i);
  long long sum = 0;
  for (int x : v) sum += x;
  EXPECT_EQ(sum, 99999LL * 100000 / 2);
  v.resize(10);
  v.shrink_to_fit();
  EXPECT_EQ(v.back(), 9);
}
