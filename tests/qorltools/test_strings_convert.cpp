// Width conversion helpers, UTF-16 code-unit forms, automation strings and
// string resources.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/oleauto.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/xstring.h"
#include "tests/qorltools/test_strings_support.h"

// Malformed UTF-8 does not fail the conversion. In these rows each rejected byte becomes one
// U+FFFD, so ED A0 80 gives three and C0 AF gives two. In the "a\xC3(b" row only C3 is consumed,
// so the parenthesis after it survives.
TEST(StringConvert, NarrowToWideByEncoding) {
  struct Case {
    const char* text;
    xStringEncoding e;
    const wchar_t* want;
  };
  // A number cast to xStringEncoding selects that Windows code page: 65001 must behave like
  // xEncodingUtf8, and 1251 turns C0 C1 into two Cyrillic letters. Page 932 is double-byte, so 82
  // A0 is one character, not two.
  const Case cases[] = {
      {"\xE9", xEncodingDefault, L"\u00e9"},
      {"\xE9", xEncodingAnsi, L"\u00e9"},
      {"\x80\x9C", xEncodingAnsi, L"\u20ac\u0153"},
      {"\x81\x8D", xEncodingAnsi, L"\u0081\u008d"},  // the page's holes map to C1
      {"\xC3\xA9", xEncodingUtf8, L"\u00e9"},
      {"\xF0\x9F\x98\x80", xEncodingUtf8, L"\U0001F600"},
      {"a\xC3(b", xEncodingUtf8, L"a\ufffd(b"},          // broken sequence
      {"\xED\xA0\x80", xEncodingUtf8, L"\ufffd\ufffd\ufffd"},  // encoded surrogate
      {"\xC0\xAF", xEncodingUtf8, L"\ufffd\ufffd"},       // overlong
      {"\xC3\xA9", xStringEncoding(65001), L"\u00e9"},
      {"\xC0\xC1", xStringEncoding(1251), L"\u0410\u0411"},
      {"\x82\xA0", xStringEncoding(932), L"\u3042"},
      {"", xEncodingUtf8, L""},
      {"plain", xStringEncoding(1250), L"plain"},
  };
  for (const Case& c : cases) {
    XCA2W w(c.text, c.e);
    // Null means the conversion was refused, which is distinct from the empty result that the ""
    // row wants. ASSERT leaves the test body, so rows after a null one do not run.
    ASSERT_NE(static_cast<const wchar_t*>(w), nullptr) << c.text;
    EXPECT_STREQ(static_cast<const wchar_t*>(w), c.want) << c.text << " / " << int(c.e);
  }
}

// A character the target page lacks costs one '?' and the call still succeeds, so U+0141 followed
// by x gives "?x". UTF-8 can encode every character, so only the lone surrogate is replaced there,
// by the three bytes of U+FFFD.
TEST(StringConvert, WideToNarrowByEncoding) {
  struct Case {
    const wchar_t* text;
    xStringEncoding e;
    const char* want;
  };
  const Case cases[] = {
      {L"\u00e9\u20ac", xEncodingDefault, "\xE9\x80"},
      {L"\u0141x", xEncodingAnsi, "?x"},  // missing characters become '?'
      {L"\u0081", xEncodingAnsi, "\x81"},
      {L"\u00e9", xEncodingUtf8, "\xC3\xA9"},
      {L"\U0001F600", xEncodingUtf8, "\xF0\x9F\x98\x80"},
      {L"\xD800", xEncodingUtf8, "\xEF\xBF\xBD"},  // a lone surrogate
      {L"\u0410", xStringEncoding(1251), "\xC0"},
      {L"\u3042", xStringEncoding(932), "\x82\xA0"},
      {L"\u3042", xStringEncoding(1252), "?"},
      {L"", xEncodingAnsi, ""},
  };
  for (const Case& c : cases) {
    XCW2A a(c.text, c.e);
    ASSERT_NE(static_cast<const char*>(a), nullptr);
    EXPECT_STREQ(static_cast<const char*>(a), c.want) << int(c.e);
  }
}

// An unknown page must be refused even for "abc", so a shortcut for plain ASCII text may not skip
// the page check.
TEST(StringConvert, NullAndUnknownPagesYieldNull) {
  EXPECT_EQ(static_cast<const wchar_t*>(XCA2W(nullptr, xEncodingUtf8)), nullptr);
  EXPECT_EQ(static_cast<const char*>(XCW2A(nullptr, xEncodingUtf8)), nullptr);
  EXPECT_EQ(static_cast<const wchar_t*>(XCA2W("abc", xStringEncoding(424242))), nullptr);
  EXPECT_EQ(static_cast<const wchar_t*>(XCA2W("\xE9", xStringEncoding(424242))), nullptr);
  EXPECT_EQ(static_cast<const char*>(XCW2A(L"abc", xStringEncoding(424242))), nullptr);

  // With equal widths nothing is converted: EXPECT_EQ on these pointers compares addresses, so the
  // caller's own pointer must come back. The result is therefore valid only as long as the source
  // text is.
  const char* p = "x";
  EXPECT_EQ(static_cast<const char*>(XCA2A(p, xEncodingDefault)), p);
  EXPECT_EQ(static_cast<const char*>(XCA2A(p, xEncodingAnsi)), p);
  EXPECT_EQ(static_cast<const char*>(XCA2A(p, xEncodingUtf8)), p);
  // Only the narrow pass-through with a numbered page is refused, although "x" reads the same in
  // page 1251.
  EXPECT_EQ(static_cast<const char*>(XCA2A(p, xStringEncoding(1251))), nullptr);
  const wchar_t* q = L"y";
  EXPECT_EQ(static_cast<const wchar_t*>(XCW2W(q, xEncodingUtf8)), q);
}

TEST(StringConvert, ConvertersTakeCountsAndReportFailure) {
  // The target starts with text so that leftovers would show after a refused conversion.
  WStr w(L"junk");
  // The explicit count of 3 carries the embedded NUL across; a conversion that stopped at the
  // terminator would give only "a".
  EXPECT_TRUE(xConvertToWide("a\0b", 3, xEncodingAnsi, w));
  EXPECT_EQ(W(w), std::wstring(L"a\0b", 3));
  // A failed call also clears the target, so the result of the previous call cannot be mistaken
  // for a new one.
  EXPECT_FALSE(xConvertToWide(nullptr, 3, xEncodingAnsi, w));
  EXPECT_TRUE(w.IsEmpty());
  // A count beyond what a string can hold (say, read from a damaged file)
  // is refused before anything is read.
  EXPECT_FALSE(xConvertToWide("a", int64_t(1) << 40, xEncodingUtf8, w));
  AStr big;
  EXPECT_FALSE(xConvertToNarrow(L"a", int64_t(1) << 40, xEncodingAnsi, big));
  // xFromUtf16 returns the string itself and has no status, so its refusal can only be seen as an
  // empty result.
  EXPECT_TRUE(xFromUtf16(u"a", int64_t(1) << 40).IsEmpty());
  AStr a("junk");
  // A count of -1 means the text runs up to its terminator.
  EXPECT_FALSE(xConvertToNarrow(L"abc", -1, xStringEncoding(424242), a));
  EXPECT_TRUE(a.IsEmpty());
  // Each of the 5000 characters takes two bytes in page 932, hence a length of 10000. GetLength of
  // a narrow string counts bytes, and that is the count the way back needs.
  std::wstring many(5000, L'\u3042');
  EXPECT_TRUE(xConvertToNarrow(many.c_str(), -1, xStringEncoding(932), a));
  EXPECT_EQ(a.GetLength(), 10000);
  WStr back;
  EXPECT_TRUE(xConvertToWide(a, a.GetLength(), xStringEncoding(932), back));
  EXPECT_EQ(W(back), many);
}

TEST(StringConvert, ConvertersWorkOnEveryThread) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so the elements stay in place, and each thread writes only its
  // own one; no lock is needed.
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ok, t] {
      for (int i = 0; i < 200; ++i) {
        // Each round uses two different pages in turn, so page state mixed up between calls or
        // threads would give wrong letters and leave the counter below 200.
        XCA2W w("\xC0\xE9", xStringEncoding(1251));
        XCW2A a(L"\u00e9", xEncodingAnsi);
        if (std::wcscmp(w, L"\u0410\u0439") == 0 && std::strcmp(a, "\xE9") == 0) ++ok[t];
      }
    });
  // The counters may be read only after every join, and a std::thread destroyed while still
  // joinable would end the process.
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 200);
}

// Four wide characters make five units because U+1F600 needs a pair. Less 0x10000 it is 0xF600:
// the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give DE00.
TEST(StringUtf16, SurrogatePairsBeyondTheBasicPlane) {
  const wchar_t text[] = L"a\u00e9\U0001F600z";
  EXPECT_EQ(xUtf16Count(text), 5);
  const std::u16string u = xToUtf16(text);
  EXPECT_EQ(u, std::u16string(u"a\u00e9\U0001F600z"));
  ASSERT_EQ(u.size(), 5u);
  EXPECT_EQ(uint16_t(u[2]), 0xD83D);
  EXPECT_EQ(uint16_t(u[3]), 0xDE00);
  EXPECT_EQ(W(xFromUtf16(u)), text);

  // Little-endian bytes, written out by hand.
  uint8_t bytes[10];
  // The return value counts bytes, ten for five units, while xFromUtf16LE below takes its count in
  // units.
  ASSERT_EQ(xToUtf16LE(text, -1, bytes), 10);
  const uint8_t want[10] = {0x61, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x7A, 0x00};
  EXPECT_EQ(std::memcmp(bytes, want, 10), 0);
  EXPECT_EQ(W(xFromUtf16LE(want, 5)), text);

  uint16_t units[5];
  // The count of 3 is in wide characters, yet four units are written because the third one splits
  // into a pair. The output array must allow for that growth.
  EXPECT_EQ(xToUtf16(text, 3, units), 4);
  EXPECT_EQ(units[3], 0xDE00);
  EXPECT_EQ(W(xFromUtf16(units, 4)), L"a\u00e9\U0001F600");
}

// Unpaired surrogates pass through both ways unchanged, unlike in the UTF-8 conversions, which
// replace them. D800 is followed by 0000 here, so it forms no pair, and with a count the zero unit
// is plain data.
TEST(StringUtf16, LoneSurrogatesAndNulsRoundTrip) {
  const uint16_t odd[] = {0xDC00, 0x0041, 0xD800, 0x0000, 0x0042};
  const WStr w = xFromUtf16(odd, 5);
  ASSERT_EQ(w.GetLength(), 5);
  EXPECT_EQ(uint32_t(w[0]), 0xDC00u);
  EXPECT_EQ(uint32_t(w[2]), 0xD800u);
  const std::u16string back = xToUtf16(w);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(std::memcmp(back.data(), odd, sizeof odd), 0);
  EXPECT_EQ(xFromUtf16(odd + 1).GetLength(), 2);  // up to the 0 unit
  EXPECT_TRUE(xFromUtf16(static_cast<const char16_t*>(nullptr)).IsEmpty());
  EXPECT_EQ(xUtf16Count(nullptr), 0);
}

// The caller owns each BSTR from the Sys functions and releases it with SysFreeString, which
// accepts null. A null source gives a null BSTR, not an empty one.
TEST(StringBstr, AllocationAndHelpers) {
  BSTR b = SysAllocString(L"abc");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_STREQ(b, L"abc");
  SysFreeString(b);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  // With no source text the requested length still holds, and the terminator sits just past it, at
  // index 2.
  BSTR z = SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(SysStringLen(z), 2u);
  EXPECT_EQ(z[2], L'\0');
  SysFreeString(z);

  // The narrow text is read in the ANSI page, so byte E9 becomes one character and the length is
  // 4.
  XCA2BSTR fromNarrow("caf\xe9");
  EXPECT_STREQ(static_cast<wchar_t*>(fromNarrow), L"caf\u00e9");
  EXPECT_EQ(SysStringLen(fromNarrow), 4u);
  XCW2BSTR fromWide(L"w");
  EXPECT_STREQ(static_cast<wchar_t*>(fromWide), L"w");
  EXPECT_EQ(static_cast<wchar_t*>(XCA2BSTR(nullptr)), nullptr);
  EXPECT_EQ(static_cast<wchar_t*>(XCW2BSTR(nullptr)), nullptr);
}

// The language belongs to the thread, so it is saved and put back around each test. TearDown runs
// even after a failed ASSERT, which keeps a switch to French from reaching later tests.
class StringResources : public ::testing::Test {
 protected:
  void SetUp() override { m_saved = xGetThreadResourceLanguage(); }
  void TearDown() override { xSetThreadResourceLanguage(m_saved); }
  unsigned short m_saved = 0;
};

TEST_F(StringResources, EnglishFrenchAndFallback) {
  xSetThreadResourceLanguage(XLANG_ENGLISH_US);
  EXPECT_EQ(W(xLoadString(5389)), L"Yes");
  EXPECT_EQ(W(xLoadString(5213)), L": ");
  xSetThreadResourceLanguage(XLANG_FRENCH);
  EXPECT_EQ(W(xLoadString(5389)), L"Oui");
  EXPECT_EQ(W(xLoadString(5213)), L" : ");
  xSetThreadResourceLanguage(0x080C);  // another French variant
  EXPECT_EQ(W(xLoadString(5291)), L"Non");
  EXPECT_EQ(W(LoadResourceString(5389, L"X")), L"Oui");
  // The second argument is used only when the id is not found; a null one then gives an empty
  // string.
  EXPECT_EQ(W(LoadResourceString(1, L"X")), L"X");
  EXPECT_TRUE(LoadResourceString(1, nullptr).IsEmpty());
  EXPECT_TRUE(xLoadString(1).IsEmpty());
}

TEST_F(StringResources, ThreadLanguageIsPerThread) {
  xSetThreadResourceLanguage(XLANG_FRENCH);
  std::wstring other;
  // A new thread does not inherit French from the one that starts it. Joining at once makes it
  // safe to read the captured string afterwards.
  std::thread([&] { other = W(xLoadString(5389)); }).join();
  EXPECT_EQ(other, L"Yes");  // the process default
  EXPECT_EQ(W(xLoadString(5389)), L"Oui");
}

TEST_F(StringResources, LoadStringWBothWidths) {
  xSetThreadResourceLanguage(XLANG_FRENCH);
  WStr w(L"old");
  EXPECT_TRUE(w.LoadStringW(5175));
  EXPECT_EQ(W(w), L"Octets");
  // A missing id empties the string here, whereas Format with a missing id leaves the old text
  // alone.
  EXPECT_FALSE(w.LoadStringW(1));
  EXPECT_TRUE(w.IsEmpty());
  AStr a;
  EXPECT_TRUE(a.LoadStringW(5363));
  EXPECT_STREQ(a, "Microm\xe8tre|\xb5m");  // converted to the ANSI page
}

TEST_F(StringResources, ChainOrderAndReplacement) {
  // Only the addresses matter: they are two distinct handles that name the tables.
  static char moduleA, moduleB;
  // The columns are id, English text and French text; 900001 is in both tables on purpose, to show
  // the search order.
  const XStringResource a[] = {{900001, L"from A", nullptr}, {900002, L"only A", L"seul A"}};
  const XStringResource b[] = {{900001, L"from B", nullptr}, {900003, L"only B", nullptr}};
  xRegisterStringTable(&moduleA, a, 2);
  xRegisterStringTable(&moduleB, b, 2);
  xSetThreadResourceLanguage(XLANG_FRENCH);
  EXPECT_EQ(W(xLoadString(900001)), L"from A");  // first module wins
  EXPECT_EQ(W(xLoadString(900002)), L"seul A");
  EXPECT_EQ(W(xLoadString(900003)), L"only B");  // no French text: English serves
  EXPECT_EQ(xFindStringResourceHandle(900003), &moduleB);
  EXPECT_EQ(xFindStringResourceHandle(5389), xGetQorlToolsResourceHandle());
  // Removing the first table uncovers the same id in the second, so a lookup must reflect the
  // tables registered at that moment.
  xUnregisterStringTable(&moduleA);
  EXPECT_EQ(W(xLoadString(900001)), L"from B");
  xUnregisterStringTable(&moduleB);
  EXPECT_TRUE(xLoadString(900001).IsEmpty());
  EXPECT_EQ(xFindStringResourceHandle(900003), nullptr);
}

TEST_F(StringResources, FrameworkPromptsForFileAndArchiveCauses) {
  xSetThreadResourceLanguage(XLANG_ENGLISH_US);
  EXPECT_FALSE(xLoadString(61446).IsEmpty());
  for (unsigned cause = 0; cause <= 14; ++cause) {
    WStr s;
    // The id selects a format text that must hold a place for the file name. A missing id would
    // leave s empty and Find would return -1, so this one check covers both the presence of the
    // text and its placeholder.
    s.Format(61856 + cause, L"f.txt");
    EXPECT_NE(s.Find(L"f.txt"), -1) << cause;
  }
  for (unsigned cause = 0; cause <= 8; ++cause) {
    WStr s;
    s.Format(61872 + cause, L"a.bin");
    EXPECT_NE(s.Find(L"a.bin"), -1) << cause;
  }
}

// Host names keep their bytes: a name that is not UTF-8 comes back to the
// same bytes, so a file listed from a folder is reached again by its name.
TEST(StringHostNames, BytesThatAreNotUtf8RoundTrip) {
  // A byte that is not part of valid UTF-8 becomes 0xDC00 plus its value, so E9 turns into DCE9.
  // Valid UTF-8 never yields a surrogate, so the way back can tell such bytes from real
  // characters. U+FFFD would lose the byte.
  const struct {
    std::string host;
    std::wstring wide;
  } cases[] = {
      {"plain.txt", L"plain.txt"},
      {"caf\xC3\xA9", L"caf\u00e9"},
      {"caf\xE9.obj", std::wstring(L"caf") + wchar_t(0xDCE9) + L".obj"},  // Latin-1 byte
      {"a\xC3(b", std::wstring(L"a") + wchar_t(0xDCC3) + L"(b"},          // broken sequence
      {"\xF0\x9F\x98", {wchar_t(0xDCF0), wchar_t(0xDC9F), wchar_t(0xDC98)}},  // cut short
  };
  for (const auto& c : cases) {
    CXTString<wchar_t> wide;
    ASSERT_TRUE(xConvertHostToWide(c.host.data(), int64_t(c.host.size()), wide)) << c.host;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(wide), size_t(wide.GetLength())), c.wide) << c.host;
    CXTString<char> back;
    ASSERT_TRUE(xConvertWideToHost(static_cast<const wchar_t*>(wide), -1, back));
    EXPECT_EQ(std::string(static_cast<const char*>(back), size_t(back.GetLength())), c.host);
  }
  CXTString<wchar_t> none;
  EXPECT_FALSE(xConvertHostToWide(nullptr, -1, none));
}
