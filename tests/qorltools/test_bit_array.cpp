// Bit arrays: filling, counting with spare bits, word access and the
// hand-over of the word buffer.
#include <gtest/gtest.h>

#include "qorltools/runtime/bit_array.h"

TEST(BitArray, FillCountAndSpareBits) {
  CBitArray a;
  EXPECT_FALSE(a.IsOneSet(true));
  EXPECT_FALSE(a.IsOneSet(false));
  EXPECT_EQ(a.GetCount(true), 0u);

  a.SetSize(33, true);
  unsigned int words = 0;
  const unsigned int* buffer = a.GetBuffer(words);
  ASSERT_EQ(words, 2u);
  EXPECT_EQ(buffer[0], 0xFFFFFFFFu);
  EXPECT_EQ(buffer[1], 0xFFFFFFFFu);
  EXPECT_EQ(a.GetCount(true), 33u);
  EXPECT_EQ(a.GetCount(false), 0u);
  EXPECT_FALSE(a.IsOneSet(false));  // the spare bits do not count

  a.SetAt(32, false);
  EXPECT_TRUE(a.IsOneSet(false));
  EXPECT_EQ(a.GetCount(false), 1u);
  EXPECT_FALSE(a.GetAt(32));
  EXPECT_TRUE(a[31]);
  EXPECT_FALSE(a.GetAt(33));
  a.SetAt(40, false);  // out of range: nothing

  // The same count refills in place.
  a.SetSize(33, false);
  EXPECT_EQ(a.GetBuffer(words), buffer);
  EXPECT_EQ(a.GetCount(false), 33u);
  EXPECT_FALSE(a.IsOneSet(true));

  a.SetAt(5, true);
  EXPECT_TRUE(a.GetAt(5));
  EXPECT_EQ(buffer[0], 1u << 5);
  a.EraseByte(7, true);
  EXPECT_EQ(buffer[0], 0xFFFFFFFFu);
  a.EraseByte(32, true);
  EXPECT_EQ(a.GetCount(true), 33u);
  a.EraseByte(64, false);  // out of range: nothing
  a.EraseByte(3, false);
  EXPECT_EQ(a.GetCount(true), 1u);

  a.SetSize(64, false);
  a.GetBuffer(words);
  EXPECT_EQ(words, 2u);
  a.SetSize(0, true);
  EXPECT_EQ(a.GetBuffer(words), nullptr);
  EXPECT_EQ(words, 0u);
}

TEST(BitArray, DetachAndAdoptBuffer) {
  CBitArray a;
  a.SetSize(70, false);
  a.SetAt(69, true);
  unsigned int words = 0;
  unsigned int* buffer = a.DetachBuffer(words);
  EXPECT_EQ(words, 3u);
  EXPECT_EQ(a.GetSize(), 0u);
  EXPECT_FALSE(a.GetAt(69));

  EXPECT_TRUE(a.SetBuffer(buffer, 70, 3));
  EXPECT_EQ(a.GetSize(), 70u);
  EXPECT_TRUE(a.GetAt(69));
  EXPECT_EQ(a.GetCount(true), 1u);
  // Adopting the buffer the array already holds keeps it.
  EXPECT_TRUE(a.SetBuffer(buffer, 70, 3));
  EXPECT_TRUE(a.GetAt(69));

  // A word count that does not fit the bit count: the buffer is released and
  // the array left empty.
  CBitArray b;
  b.SetSize(10, true);
  EXPECT_FALSE(b.SetBuffer(new unsigned int[1], 33, 1));
  EXPECT_EQ(b.GetSize(), 0u);
  EXPECT_FALSE(b.IsOneSet(true));
  EXPECT_FALSE(b.SetBuffer(nullptr, 5, 1));
  EXPECT_TRUE(b.SetBuffer(nullptr, 0, 0));
}
