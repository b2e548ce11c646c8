// Blocks for large arrays: contents kept across resizes on either side of
// the page-backed threshold, and the allocator of standard containers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qorltools/runtime/large_block.h"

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

TEST(LargeBlock, ResizesKeepTheContentsAcrossTheThreshold) {
  // Small to small, small to large, large to larger, large to smaller but
  // still large, large to small: each step keeps the common prefix.
  const size_t sizes[] = {100, 4000, 300000, 2000000, 70000, 1000, 0, 50};
  void* p = xAllocateBlock(16);
  Fill(p, 16);
  size_t have = 16;
  for (size_t n : sizes) {
    p = xReallocateBlock(p, n);
    ASSERT_TRUE(n == 0 || p != nullptr);
    EXPECT_TRUE(Holds(p, have < n ? have : n)) << n;
    Fill(p, n);
    have = n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  }
  xFreeBlock(p);
  xFreeBlock(nullptr);
  void* fresh = xReallocateBlock(nullptr, 200000);
  Fill(fresh, 200000);
  EXPECT_TRUE(Holds(fresh, 200000));
  xFreeBlock(fresh);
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
