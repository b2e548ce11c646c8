/*
 * Checks the UTF-8 conversions in both directions against tables of exact bytes. Encoding turns a
 * value that is no character into U+FFFD, while decoding is run twice on each input, once
 * leniently and once strictly, with one table column serving both.
 */
#include "platform/win32/unicode_units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Encoder, CharactersAndValuesThatAreNone) {
  struct Case {
    uint32_t value;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},     // a lone high surrogate
      {0xDFFF, "\xEF\xBF\xBD"},     // a lone low surrogate
      {0x110000, "\xEF\xBF\xBD"},   // beyond the last character
      {0x7FFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    char bytes[4];
    const int n = win32_text::EncodeUtf8(c.value, bytes);
    // The length comes from the returned count, since four bytes leave no room for a terminator
    // after the longest sequences.
    EXPECT_EQ(std::string(bytes, size_t(n)), c.bytes) << std::hex << c.value;
    // One wchar_t must hold the whole value; at 16 bits, 0x1F600 would be cut to 0xF600.
    EXPECT_EQ(win32_text::ToUtf8(std::wstring(1, wchar_t(c.value))), c.bytes) << std::hex << c.value;
  }
}

TEST(Utf8Decoders, LenientReplacesEachBadByteStrictRefuses) {
  struct Case {
    std::string bytes;
    std::wstring lenient;
  };
  const Case cases[] = {
      {"abc", L"abc"},
      {"\xC3\xA9\xF0\x9F\x98\x80", L"\u00E9\U0001F600"},
      {"a\xFFz", L"a\uFFFDz"},
      {"\xC0\x80", L"\uFFFD\uFFFD"},          // an overlong NUL
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82", L"\uFFFD\uFFFD"},           // cut short at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32_text::FromUtf8Lenient(c.bytes.data(), c.bytes.size()), c.lenient) << c.bytes;
    std::wstring strict;
    // A U+FFFD in the expected text marks the input as malformed, so a row that validly encodes
    // U+FFFD itself would be misjudged here.
    const bool wellFormed = c.lenient.find(L'\uFFFD') == std::wstring::npos;
    EXPECT_EQ(win32_text::FromUtf8(c.bytes.data(), c.bytes.size(), strict), wellFormed) << c.bytes;
    if (wellFormed) {
      EXPECT_EQ(strict, c.lenient);
    }
  }
}

}  // namespace
