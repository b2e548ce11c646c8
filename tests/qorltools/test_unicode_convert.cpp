#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/unicode_units.h"
#include "qorltools/runtime/unicode_convert.h"
#include "qorltools/runtime/xstring.h"

namespace {

std::vector<unsigned int> ToUtf32(std::vector<unsigned short> units) {
  std::vector<unsigned int> out(units.size() + 1, 0xAAAAAAAAu);
  const unsigned long long n = xUTF16ToUTF32(units.data(), units.size(), out.data());
  out.resize(size_t(n));
  return out;
}

TEST(UnicodeUtf16ToUtf32, PairsLoneSurrogatesAndTheLastUnit) {
  struct Case {
    std::vector<unsigned short> in;
    std::vector<unsigned int> out;
  };
  const Case cases[] = {
      {{0xD83D, 0xDE00}, {0x1F600}},
      {{0x0041, 0xDC00}, {0x41, 0xDC00}},
      {{0xD800}, {}},
      {{0x41, 0xD800}, {0x41}},
      // A high surrogate without its partner stands as it is and the unit
      // after it is still converted.
      {{0xD800, 0x0042, 0x0043}, {0xD800, 0x42, 0x43}},
      {{0xD800, 0xD83D, 0xDE00}, {0xD800, 0x1F600}},
      {{0xDBFF, 0xDFFF}, {0x10FFFF}},
      {{0x00E9, 0xFFFF, 0}, {0xE9, 0xFFFF, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf32(c.in), c.out);
}

TEST(UnicodeUtf16ToUtf32, EmptyAndNullInputWriteNothing) {
  unsigned int out[2] = {7, 7};
  const unsigned short unit = 0x41;
  EXPECT_EQ(xUTF16ToUTF32(&unit, 0, out), 0u);
  EXPECT_EQ(xUTF16ToUTF32(nullptr, 4, out), 0u);
  EXPECT_EQ(xUTF16ToUTF32(&unit, 1, nullptr), 0u);
  EXPECT_EQ(out[0], 7u);
}

TEST(UnicodeUtf16ToUtf32, PairAcrossTheInternalBlockBoundaryStaysWhole) {
  // More units than one block of the conversion, with a pair straddling
  // the block boundary.
  const size_t block = size_t(1) << 20;
  std::vector<unsigned short> units(block + 3, 0x61);
  units[block - 1] = 0xD83D;
  units[block] = 0xDE00;
  std::vector<unsigned int> out(units.size());
  const unsigned long long n = xUTF16ToUTF32(units.data(), units.size(), out.data());
  ASSERT_EQ(n, units.size() - 1);
  EXPECT_EQ(out[block - 2], 0x61u);
  EXPECT_EQ(out[block - 1], 0x1F600u);
  EXPECT_EQ(out[block], 0x61u);
}

struct Utf8Case {
  std::vector<unsigned char> in;  // without the terminator
  unsigned long long measured;    // result without an output
  std::vector<unsigned short> out;  // units with the terminator; empty for a result of 0
};

TEST(UnicodeUtf8ToUtf16, FormsAndResults) {
  const Utf8Case cases[] = {
      {{0xC3, 0xA9}, 2, {0xE9, 0}},
      {{'a', 'b'}, 2, {'a', 'b', 0}},
      {{}, 0, {0}},
      {{0xE2, 0x82, 0xAC}, 3, {0x20AC, 0}},
      // Four-byte forms give a surrogate pair.
      {{0xF0, 0x9F, 0x98, 0x80}, 4, {0xD83D, 0xDE00, 0}},
      {{'x', 0xF4, 0x8F, 0xBF, 0xBF}, 5, {'x', 0xDBFF, 0xDFFF, 0}},
      // A continuation byte where a character starts, or a missing
      // continuation byte, makes the whole result 0.
      {{0x80}, 0, {}},
      {{'a', 0xC3}, 0, {}},
      {{0xE2, 0x82, 'a'}, 0, {}},
      {{0xF0, 0x9F, 0x98}, 0, {}},
      {{0xF8, 0x80, 0x80, 0x80, 0x80}, 0, {}},
      // Complete forms that name no character read as U+FFFD.
      {{0xC0, 0x80}, 2, {0xFFFD, 0xFFFD, 0}},
      {{0xED, 0xA0, 0x80}, 3, {0xFFFD, 0xFFFD, 0xFFFD, 0}},
  };
  for (const Utf8Case& c : cases) {
    std::vector<unsigned char> in = c.in;
    in.push_back(0);
    EXPECT_EQ(xUTF8ToUTF16(in.data(), nullptr), c.measured);
    std::vector<unsigned short> out(in.size() + 1, 0xAAAA);
    const unsigned long long n = xUTF8ToUTF16(in.data(), out.data());
    ASSERT_EQ(n, c.out.size());
    // The measured size is an upper bound of the units (terminator apart).
    if (n > 0) {
      EXPECT_LE(n - 1, c.measured);
    }
    out.resize(size_t(n));
    EXPECT_EQ(out, c.out);
  }
}

TEST(UnicodeUtf8ToUtf16, NullInputGivesZero) {
  unsigned short out[1] = {9};
  EXPECT_EQ(xUTF8ToUTF16(nullptr, out), 0u);
  EXPECT_EQ(out[0], 9u);
}

}  // namespace

// The string layer and the platform layer below it each encode a character
// in one place; they give the same bytes for every value.
TEST(UnicodeUtf8Encoder, AgreesWithThePlatformLayer) {
  const uint32_t edges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFF,
                            0x10000, 0x10FFFF, 0x110000, 0xFFFFFFFF};
  std::vector<uint32_t> values(std::begin(edges), std::end(edges));
  for (uint32_t c = 0; c < 0x12000; c += 7) values.push_back(c);
  for (uint32_t c : values) {
    char layer[4], platform[4];
    const int n = xEncodeUtf8(c, layer);
    ASSERT_EQ(n, win32_text::EncodeUtf8(c, platform)) << std::hex << c;
    EXPECT_EQ(std::string(layer, size_t(n)), std::string(platform, size_t(n))) << std::hex << c;
  }
}
