#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/clipboard.h"

// A block grown keeps its bytes and its handle, the new bytes zero; shrunk
// it keeps what fits; a stale handle or an oversized request changes nothing.
TEST(GlobalMemory, ReallocatedBlocksKeepTheirHandleAndBytes) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), "abcd", 4);
  EXPECT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE), block);
  EXPECT_EQ(GlobalSize(block), 8u);
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  EXPECT_EQ(std::memcmp(bytes, "abcd\0\0\0\0", 8), 0);
  EXPECT_EQ(GlobalReAlloc(block, 2, GMEM_MOVEABLE), block);
  EXPECT_EQ(GlobalSize(block), 2u);
  EXPECT_EQ(std::memcmp(GlobalLock(block), "ab", 2), 0);
  EXPECT_EQ(GlobalReAlloc(block, SIZE_T(1) << 40, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(block), 2u);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE), nullptr);
}
