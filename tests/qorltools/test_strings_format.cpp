// CXTString formatting and scanning with the Windows conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/xstring.h"
#include "tests/qorltools/test_strings_support.h"

namespace {

// Arguments are taken by value so that literals reach Format as pointers. The result is copied by
// its length, so an embedded NUL would show up in a comparison.
template <class... Args>
std::wstring FW(const wchar_t* f, Args... args) {
  WStr s;
  s.Format(f, args...);
  return W(s);
}

template <class... Args>
std::string FA(const char* f, Args... args) {
  AStr s;
  s.Format(f, args...);
  return A(s);
}

}  // namespace

// In a wide format s and c mean wide text, and S and C narrow. The h prefix forces narrow and l or
// w forces wide, whatever the width of the format.
TEST(StringFormat, WideFormatTakesWideTextAndNarrowWithS) {
  EXPECT_EQ(FW(L"%s %S %I64d %hs", L"w", "n", 1LL << 40, "h"), L"w n 1099511627776 h");
  EXPECT_EQ(FW(L"%ls|%ws|%hS", L"a", L"b", "c"), L"a|b|c");
  EXPECT_EQ(FW(L"%c%C%hc%lc", L'x', 'y', 'z', L'\u00e9'), L"xyz\u00e9");
  EXPECT_EQ(FW(L"%S", "caf\xe9"), L"caf\u00e9");  // narrow text in the ANSI page
  EXPECT_EQ(FW(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
  EXPECT_EQ(FW(L"[%5s][%-5s][%.2s]", L"ab", L"ab", L"abcdef"), L"[   ab][ab   ][ab]");
  // Each star takes an int argument ahead of the value it applies to: 4 pads "a" to "   a", 3 pads
  // "b" on the right, and 1 cuts "xyz" to "x".
  EXPECT_EQ(FW(L"%*s|%-*s|%.*s", 4, L"a", 3, L"b", 1, L"xyz"), L"   a|b  |x");
  EXPECT_EQ(FW(L"%*d", -4, 7), L"7   ");  // a negative width left-justifies
  EXPECT_EQ(FW(L"%s", L"\U0001F600"), L"\U0001F600");
}

// The meanings of s and S swap with the format's width, while the h, l and w prefixes keep theirs.
// Wide arguments are converted to the ANSI page on the way.
TEST(StringFormat, NarrowFormatTakesNarrowTextAndWideWithS) {
  EXPECT_EQ(FA("%s %S %ls %ws %hs", "n", L"w", L"l", L"x", "h"), "n w l x h");
  EXPECT_EQ(FA("%c%C%lc", 'a', L'b', L'\u00e9'), "ab\xe9");
  EXPECT_EQ(FA("%S", L"\u0141"), "?");  // not in the ANSI page
  EXPECT_EQ(FA("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(StringFormat, IntegerConversionsAndSizes) {
  struct Case {
    std::wstring got;
    const wchar_t* want;
  };
  // The h sizes keep only the low bits: 70000 - 65536 = 4464 and 300 - 256 = 44. A precision
  // switches off zero padding, so %08.3d pads with spaces, and %.0d prints nothing for zero.
  const Case cases[] = {
      {FW(L"%d %i %u", -5, 42, 4000000000u), L"-5 42 4000000000"},
      {FW(L"%x %X %o", 255, 255, 8), L"ff FF 10"},
      {FW(L"%#x %#X %#o %#x", 255, 255, 8, 0), L"0xff 0XFF 010 0"},
      {FW(L"%+d % d %+d", 5, 5, -5), L"+5  5 -5"},
      {FW(L"%05d|%-5d|%5d", -42, 42, 42), L"-0042|42   |   42"},
      {FW(L"%.3d|%8.3d|%08.3d", 7, 7, 7), L"007|     007|     007"},
      {FW(L"%.0d|%.0x", 0, 0), L"|"},
      {FW(L"%I64u %I64x", 18446744073709551615ull, 0xABCDEF0123ull), L"18446744073709551615 abcdef0123"},
      {FW(L"%I32d %Id %lld %zd", -1, -2LL, -3LL, size_t(4)), L"-1 -2 -3 4"},
      {FW(L"%ld %lu", 0x7FFFFFFF, 0xFFFFFFFFu), L"2147483647 4294967295"},  // l is 32-bit
      {FW(L"%hd %hu %hhd", 70000, 70000, 300), L"4464 4464 44"},
      {FW(L"%I64d", -9223372036854775807LL - 1), L"-9223372036854775808"},
      {FW(L"%d%%", 50), L"50%"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // Pointers print as 16 uppercase hex digits without a 0x prefix.
  EXPECT_EQ(FW(L"%p", reinterpret_cast<void*>(uintptr_t(0xABCDEF))), L"0000000000ABCDEF");
  EXPECT_EQ(FA("%I64d/%d", 1LL << 40, 3), "1099511627776/3");
}

TEST(StringFormat, FloatingPoint) {
  EXPECT_EQ(FW(L"%f %.2f %e %g", 1.5, 2.345, 12345.678, 0.0001), L"1.500000 2.35 1.234568e+04 0.0001");
  EXPECT_EQ(FW(L"%8.3f|%-8.1f|%+.1f|%08.2f", 3.14159, 2.0, 1.0, -1.5), L"   3.142|2.0     |+1.0|-0001.50");
  EXPECT_EQ(FW(L"%E %G %.3g", 1.0, 1e20, 1234567.0), L"1.000000E+00 1E+20 1.23e+06");
  EXPECT_EQ(FW(L"%.2f Kb", double(float(1025) * (1.0f / 1024.0f))), L"1.00 Kb");
  // The value has 301 digits before the point, then the point and six decimals: 308 characters.
  EXPECT_EQ(FW(L"%f", 1e300).size(), 308u);  // long results leave the stack buffer
  // 0.25 is exact in binary and so a true tie, which goes to the even digit, 0.2. The 2.345 above
  // is stored slightly high and rounds up to 2.35.
  EXPECT_EQ(FA("%.1f", 0.25), "0.2");
}

TEST(StringFormat, InvalidFormatEmptiesAndReleases) {
  const wchar_t* invalid[] = {L"abc %", L"%y", L"%n", L"%5", L"%I6d"};
  for (const wchar_t* f : invalid) {
    WStr s;
    // The buffer is enlarged first so that the capacity check tells a released buffer from one
    // that was merely emptied.
    s.GetBuffer(200);
    s.Format(f, 1);
    EXPECT_TRUE(s.IsEmpty()) << f;
    EXPECT_EQ(Capacity(s), 16) << f;
  }
  AStr a("keep");
  a.Format("%k");
  EXPECT_TRUE(a.IsEmpty());

  WStr keep(L"keep");
  // A null format leaves the text alone, whereas an invalid one empties it. AppendFormat keeps the
  // existing text in both cases.
  keep.Format(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(W(keep), L"keep");
  keep.AppendFormat(L"%q");
  keep.AppendFormat(L"");
  keep.AppendFormat(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(W(keep), L"keep");
}

TEST(StringFormat, AppendFormatAndOwnText) {
  WStr s(L"n=");
  s.AppendFormat(L"%d,%s", 3, L"x");
  EXPECT_EQ(W(s), L"n=3,x");
  s.AppendFormat(L"%c|", L'\0');  // the temporary is appended up to its NUL
  EXPECT_EQ(W(s), L"n=3,x");
  // The string's own text as an argument.
  s.Format(L"[%s][%s]", static_cast<const wchar_t*>(s), static_cast<const wchar_t*>(s));
  // Both arguments point into the buffer of s itself, so the result must be complete before that
  // buffer is overwritten or freed.
  EXPECT_EQ(W(s), L"[n=3,x][n=3,x]");
  WStr nul;
  // Format itself keeps a NUL produced by %c, so the length is 3; only AppendFormat stops at it.
  nul.Format(L"a%cb", L'\0');
  EXPECT_EQ(nul.GetLength(), 3);
  WStr big;
  big.Format(L"%600d", 1);
  EXPECT_EQ(big.GetLength(), 600);
}

TEST(StringFormat, FormatFromStringResource) {
  // There is no fixture here, so the language is restored by hand on the last line. The checks
  // must stay EXPECT, since a failing ASSERT would return before that.
  const unsigned short saved = xGetThreadResourceLanguage();
  xSetThreadResourceLanguage(XLANG_ENGLISH_US);
  WStr s(L"old");
  // The unsigned argument is a string id, and the text loaded for it serves as the format.
  s.Format(5304u, 1, 2, 3);
  EXPECT_EQ(W(s), L"RGB: 1 2 3");
  AStr a;
  a.Format(5236u, 1.0);
  EXPECT_EQ(A(a), "1.00 Kb");
  s = L"keep";
  s.Format(4000000000u, 1);  // missing resource: unchanged
  EXPECT_EQ(W(s), L"keep");
  s.AppendFormat(5229u, 2.5);
  EXPECT_EQ(W(s), L"keep2.50 Gb");
  s.AppendFormat(4000000000u);
  EXPECT_EQ(W(s), L"keep2.50 Gb");
  xSetThreadResourceLanguage(XLANG_FRENCH);
  s.Format(5304u, 4, 5, 6);
  EXPECT_EQ(W(s), L"RVB : 4 5 6");
  xSetThreadResourceLanguage(saved);
}

// The result is the number of fields stored. Each %s, %S, %c and %[ target is followed by its size
// as an unsigned, counted in elements of the target and not in bytes.
TEST(StringScan, SecureScanning) {
  WStr w(L"  42 -7 0x1F 3.5 word tail");
  int a = 0, b = 0, c = 0;
  double d = 0;
  wchar_t buf[8] = {};
  EXPECT_EQ(w.ScanS(L"%d %i %x %lf %s", &a, &b, &c, &d, buf, 8u), 5);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(c, 0x1F);
  EXPECT_DOUBLE_EQ(d, 3.5);
  EXPECT_STREQ(buf, L"word");

  // A buffer too small fails that field and ends the scan.
  wchar_t small[3] = {L'z', L'z', L'z'};
  // The word needs eight elements and gets three, so the target is cleared. This variable keeps
  // its -1, which shows that the later field was never reached.
  int after = -1;
  EXPECT_EQ(WStr(L"toolong 5").ScanS(L"%s %d", small, 3u, &after), 0);
  EXPECT_EQ(small[0], L'\0');
  EXPECT_EQ(after, -1);

  // Narrow targets in a wide format, and a set.
  char narrow[8] = {};
  wchar_t digits[8] = {};
  EXPECT_EQ(WStr(L"caf\u00e9 123x").ScanS(L"%S %[0-9]", narrow, 8u, digits, 8u), 2);
  EXPECT_STREQ(narrow, "caf\xe9");
  EXPECT_STREQ(digits, L"123");

  long long big = 0;
  float f = 0;
  wchar_t ch[2] = {};
  // A size of 1 is enough for %c, which stores one character and needs no room for a terminator.
  EXPECT_EQ(WStr(L"1099511627776,2.25,Q").ScanS(L"%I64d,%f,%c", &big, &f, ch, 1u), 3);
  EXPECT_EQ(big, 1LL << 40);
  EXPECT_FLOAT_EQ(f, 2.25f);
  EXPECT_EQ(ch[0], L'Q');

  AStr n("7 x");
  int seven = 0;
  char x[2] = {};
  wchar_t wide[4] = {};
  EXPECT_EQ(n.ScanS("%d %c", &seven, x, 2u), 2);
  EXPECT_EQ(seven, 7);
  EXPECT_EQ(x[0], 'x');
  EXPECT_EQ(AStr("ab").ScanS("%S", wide, 4u), 1);
  EXPECT_STREQ(wide, L"ab");

  int m = 0;
  EXPECT_EQ(WStr(L"abc").ScanS(L"%d", &m), 0);        // matching failure
  // Running out of text before the first field gives -1, but a string that is empty from the start
  // gives 0, so callers cannot use -1 alone to detect missing text.
  EXPECT_EQ(WStr(L"   ").ScanS(L"%d", &m), -1);       // the text ends first
  EXPECT_EQ(WStr().ScanS(L"%d", &m), 0);              // empty string
  EXPECT_EQ(w.ScanS(static_cast<const wchar_t*>(nullptr)), 0);
  int skipped = 0;
  // The star reads the 1 without storing it, so it takes no argument and does not add to the
  // result.
  EXPECT_EQ(WStr(L"1 2").ScanS(L"%*d %d", &skipped), 1);
  EXPECT_EQ(skipped, 2);
}

namespace {
// ScanVS takes a va_list, which only a variadic function can build. The result is kept in r so
// that va_end runs before the return.
int ScanFrom(const WStr& s, int start, const wchar_t* f, ...) {
  va_list ap;
  va_start(ap, f);
  const int r = s.ScanVS(start, f, ap);
  va_end(ap);
  return r;
}
}  // namespace

TEST(StringScan, FromAStartPosition) {
  WStr s(L"id=77");
  int v = 0;
  EXPECT_EQ(ScanFrom(s, 3, L"%d", &v), 1);
  EXPECT_EQ(v, 77);
  // Position 5 is the end of "id=77"; nothing is left to scan, and the result is 0, as for an
  // empty string.
  EXPECT_EQ(ScanFrom(s, 5, L"%d", &v), 0);
  EXPECT_EQ(ScanFrom(s, 0, static_cast<const wchar_t*>(nullptr)), 0);
}
