// CXTString: storage and growth, editing, search, extraction, comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorltools/runtime/xstring.h"
#include "tests/qorltools/test_strings_support.h"

TEST(StringStorage, NewStringIsEmptyTerminatedWithCapacity16) {
  WStr w;
  AStr a;
  EXPECT_EQ(w.GetLength(), 0);
  EXPECT_TRUE(w.IsEmpty());
  // Even an empty string gives a valid, terminated pointer, so callers need no null check.
  ASSERT_NE(static_cast<const wchar_t*>(w), nullptr);
  EXPECT_EQ(static_cast<const wchar_t*>(w)[0], L'\0');
  EXPECT_EQ(w.GetAt(0), L'\0');
  EXPECT_EQ(Capacity(w), 16);
  EXPECT_EQ(Capacity(a), 16);
  EXPECT_EQ(WStr::GetDefaultEncoding(), 3);
  EXPECT_EQ(AStr::GetDefaultEncoding(), 1);
}

TEST(StringStorage, GrowthRuleByOneCharacterAppends) {
  WStr s;
  AStr a;
  // Capacity after each length: 16 up to 15 characters, then 64, 129, 259, 519.
  for (int n = 1; n <= 300; ++n) {
    s += L'x';
    a += 'x';
    // A block grows to twice the new length plus one, but at least to 64. Length 16 would give 33
    // and gets 64, length 64 gives 129, 129 gives 259 and 259 gives 519. The terminator needs a
    // place too, so growth comes when the length reaches the capacity.
    const int64_t expected = n <= 15 ? 16 : n <= 63 ? 64 : n <= 128 ? 129 : n <= 258 ? 259 : 519;
    ASSERT_EQ(Capacity(s), expected) << n;
    ASSERT_EQ(Capacity(a), expected) << n;
    ASSERT_EQ(static_cast<const wchar_t*>(s)[n], L'\0');
  }
}

TEST(StringStorage, FirstBuiltLengthGivesTwiceNPlusOne) {
  const std::wstring forty(40, L'q');
  // 2 * 40 + 1 = 81.
  WStr s(forty.c_str());
  EXPECT_EQ(Capacity(s), 81);
  WStr small(L"abc");
  EXPECT_EQ(Capacity(small), 16);
  // 2 * 20 + 1 = 41 is below the minimum, so the block gets 64.
  WStr mid(std::wstring(20, L'z').c_str());
  EXPECT_EQ(Capacity(mid), 64);
}

TEST(StringStorage, NullAssignmentReleasesWhileShrinkingKeeps) {
  WStr a;
  a.GetBufferSetLength(99);  // 2 * 99 + 1 = 199 < 200; grow once more
  a.GetBufferSetLength(0);
  WStr s;
  s.GetBuffer(100);  // capacity 201
  ASSERT_GE(Capacity(s), 200);
  const int64_t big = Capacity(s);
  // Length 0 keeps the large block, and so does the short assignment after it. Code that refills a
  // string relies on this to avoid new allocations.
  s.GetBufferSetLength(0);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(Capacity(s), big);
  s = L"abc";
  EXPECT_EQ(Capacity(s), big);
  // Assigning null gives the large block up, as Empty does. The string is grown again before each
  // variant, or a capacity of 16 would prove nothing.
  s = static_cast<const wchar_t*>(nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(Capacity(s), 16);
  s.GetBuffer(100);
  s = nullptr;
  EXPECT_EQ(Capacity(s), 16);
  s.GetBuffer(100);
  s.Empty();
  EXPECT_EQ(Capacity(s), 16);
}

TEST(StringStorage, ConstructorsAndNulCharacters) {
  EXPECT_EQ(W(WStr(static_cast<const wchar_t*>(nullptr))), L"");
  EXPECT_EQ(W(WStr(L"abcdef", 3)), L"abc");
  // A negative length means up to the terminator.
  EXPECT_EQ(W(WStr(L"abc", -1)), L"abc");
  // A null pointer wins over the length: nothing is read from it.
  EXPECT_EQ(W(WStr(static_cast<const wchar_t*>(nullptr), 4)), L"");
  EXPECT_EQ(W(WStr(L'z', 3)), L"zzz");
  EXPECT_EQ(WStr(L'z', 0).GetLength(), 0);
  // With an explicit length the text may hold a NUL, which counts like any other character.
  EXPECT_EQ(A(AStr("a\0b", 3)), std::string("a\0b", 3));

  // 'a', NUL, 'b': appending it adds only 'a'; copying keeps all three.
  WStr nul(L"a\0b", 3);
  ASSERT_EQ(nul.GetLength(), 3);
  WStr target(L"x");
  target += nul;
  EXPECT_EQ(W(target), L"xa");
  WStr copy(nul);
  EXPECT_EQ(W(copy), std::wstring(L"a\0b", 3));
  WStr assigned;
  assigned = nul;
  EXPECT_EQ(assigned.GetLength(), 3);
  EXPECT_EQ(W(nul + L"c"), std::wstring(L"a\0bc", 4));  // left operand by length

  WStr c;
  // A single NUL is stored as a character when assigned or appended, unlike a NUL inside appended
  // text, which ends that text.
  c = L'\0';
  EXPECT_EQ(c.GetLength(), 1);
  c += L'\0';
  EXPECT_EQ(c.GetLength(), 2);
}

TEST(StringStorage, SelfReferencesSurviveGrowth) {
  WStr s(L"abcdefghij");
  // Twenty characters no longer fit in 16, so the source sits in the block being replaced. The old
  // block has to live until its text is copied.
  s += s;
  EXPECT_EQ(W(s), L"abcdefghijabcdefghij");
  s += static_cast<const wchar_t*>(s) + 15;  // a tail of itself, across a reallocation
  EXPECT_EQ(W(s), L"abcdefghijabcdefghijfghij");
  // Source and target overlap in one buffer: the last five characters move to the front.
  s = static_cast<const wchar_t*>(s) + 20;
  EXPECT_EQ(W(s), L"fghij");
  // The inserted text must be the string as it was before the tail moved: fg, then fghij, then
  // hij.
  s.Insert(2, s);
  EXPECT_EQ(W(s), L"fgfghijhij");
  s = s;
  EXPECT_EQ(W(s), L"fgfghijhij");
  WStr r(L"aXa");
  // The replacement is the string being edited, so its old content has to be used throughout: a,
  // then aXa, then a.
  r.Replace(L"X", static_cast<const wchar_t*>(r));
  EXPECT_EQ(W(r), L"aaXaa");
}

TEST(StringBuffer, GetBufferAndRelease) {
  WStr s(L"abc");
  // The length becomes 10 at once, before anything is written to the added part.
  wchar_t* p = s.GetBuffer(10);
  EXPECT_EQ(s.GetLength(), 10);
  p[0] = L'x';
  p[1] = L'y';
  p[2] = L'\0';
  // -1 takes the length from the first NUL, here the one written at index 2. Without this call the
  // length would stay 10.
  s.ReleaseBuffer(-1);
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_EQ(W(s), L"xy");

  WStr longer(L"abcdef");
  longer.GetBuffer(2);  // never shortens
  EXPECT_EQ(longer.GetLength(), 6);
  longer.ReleaseBuffer(4);
  EXPECT_EQ(W(longer), L"abcd");

  // A length beyond the current one keeps the text whole.
  WStr three(L"abc");
  three.ReleaseBuffer(5);
  EXPECT_EQ(W(three), L"abc");
  three.ReleaseBuffer(3);
  EXPECT_EQ(W(three), L"abc");

  WStr set(L"abcdef");
  // Unlike GetBuffer this also shortens, and it puts the terminator at the new end.
  set.GetBufferSetLength(2);
  EXPECT_EQ(W(set), L"ab");
  EXPECT_EQ(static_cast<const wchar_t*>(set)[2], L'\0');
  // Despite its name this call changes the length too: the two characters become four.
  const wchar_t* cp = set.GetConstBuffer(4);
  EXPECT_EQ(set.GetLength(), 4);
  EXPECT_EQ(cp, static_cast<const wchar_t*>(set));
}

TEST(StringBuffer, DetachHandsOverTheHeapBlock) {
  WStr s(L"hello");
  // The caller now owns the block and must release it with free. Even a text this short has to
  // come as a heap block.
  wchar_t* p = s.DetachBuffer();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, L"hello");
  std::free(p);
  // The string must stay usable after giving its block away, both for Empty and for a new
  // assignment.
  s.Empty();
  EXPECT_EQ(Capacity(s), 16);
  s = L"again";
  EXPECT_EQ(W(s), L"again");
  WStr t(L"x");
  std::free(t.DetachBuffer());
  // The block was already freed by its new owner, so releasing it once more here would be a double
  // free.
  t = static_cast<const wchar_t*>(nullptr);
  EXPECT_TRUE(t.IsEmpty());
}

TEST(StringAccess, CheckedAndUncheckedAccess) {
  WStr s(L"abc");
  EXPECT_EQ(s.GetAt(1), L'b');
  // The index equal to the length reads as NUL, while GetAtPtr gives no pointer for it.
  EXPECT_EQ(s.GetAt(3), L'\0');
  EXPECT_EQ(s[2], L'c');
  EXPECT_EQ(s.GetAtPtr(3), nullptr);
  EXPECT_EQ(*s.GetAtPtr(1), L'b');
  s.SetAt(1, L'B');
  // Writing at the terminator's place is ignored; otherwise the text would lose its end.
  s.SetAt(3, L'X');
  EXPECT_EQ(W(s), L"aBc");
  // A NUL written into the text does not shorten it.
  s.SetAt(1, L'\0');
  EXPECT_EQ(s.GetLength(), 3);
}

TEST(StringEdit, InsertDeleteBounds) {
  struct Case {
    const wchar_t* before;
    int pos;
    int count;
    const wchar_t* after;
  };
  // A count past the end is cut to what is there, while a start at the end or below 0 removes
  // nothing.
  const Case deletes[] = {
      {L"abc", 1, 100, L"a"}, {L"abc", 3, 1, L"abc"}, {L"abc", 0, 0, L"abc"},
      {L"abc", -1, 1, L"abc"}, {L"abc", 0, 2, L"c"},
  };
  for (const Case& c : deletes) {
    WStr s(c.before);
    // Delete returns the new length, not the number of characters removed.
    EXPECT_EQ(s.Delete(c.pos, c.count), int(std::wcslen(c.after))) << c.pos << "," << c.count;
    EXPECT_EQ(W(s), c.after);
  }
  WStr s(L"abc");
  EXPECT_EQ(s.Insert(3, L'x'), 4);
  EXPECT_EQ(W(s), L"abcx");
  // Positions run from 0 to the length, which appends. Beyond that, or below 0, nothing is
  // inserted and the unchanged length 4 comes back.
  EXPECT_EQ(s.Insert(5, L'y'), 4);
  EXPECT_EQ(s.Insert(-1, L'y'), 4);
  EXPECT_EQ(s.Insert(0, WStr(L"12")), 6);
  EXPECT_EQ(W(s), L"12abcx");
  EXPECT_EQ(s.Insert(1, WStr()), 6);
  WStr nul(L"q\0r", 3);
  s.Insert(0, nul);  // up to its NUL
  EXPECT_EQ(W(s), L"q12abcx");
}

TEST(StringEdit, RemoveAndReplace) {
  WStr s(L"aab");
  EXPECT_EQ(s.Remove(L'a'), 2);
  EXPECT_EQ(W(s), L"b");

  WStr r(L"aaa");
  // Replaced text is not searched again, or this call would never end: three matches turn three
  // characters into six.
  EXPECT_EQ(r.Replace(L"a", L"aa"), 3);
  EXPECT_EQ(W(r), L"aaaaaa");
  // An empty or null search text and a null replacement all change nothing. An empty replacement
  // is different: it deletes the matches, as the next case shows.
  EXPECT_EQ(r.Replace(L"", L"x"), 0);
  EXPECT_EQ(r.Replace(static_cast<const wchar_t*>(nullptr), L"x"), 0);
  EXPECT_EQ(r.Replace(L"a", static_cast<const wchar_t*>(nullptr)), 0);
  EXPECT_EQ(W(r), L"aaaaaa");

  WStr e(L"xaxbx");
  EXPECT_EQ(e.Replace(L"x", L""), 3);
  EXPECT_EQ(W(e), L"ab");

  WStr sub(L"abcabcab");
  EXPECT_EQ(sub.Remove(L"ab"), 3);
  EXPECT_EQ(W(sub), L"cc");
  EXPECT_EQ(sub.Remove(L""), 0);

  WStr overlap(L"aaab");  // the occurrence starts inside a failed partial match
  EXPECT_EQ(overlap.Replace(L"aab", L"X"), 1);
  EXPECT_EQ(W(overlap), L"aX");

  WStr ch(L"a.b.c");
  // The NULs count as characters, so the length stays 5 although a C string function would stop
  // after the first letter.
  EXPECT_EQ(ch.Replace(L'.', L'\0'), 2);
  EXPECT_EQ(ch.GetLength(), 5);
}

TEST(StringEdit, CaseReverseAndTrim) {
  WStr u(L"abc");
  // The argument is how many characters to change from the start: 0 changes none, a negative
  // number all, and one past the end is cut to the length.
  u.MakeUpper(2);
  EXPECT_EQ(W(u), L"ABc");
  u.MakeUpper(0);
  EXPECT_EQ(W(u), L"ABc");
  u.MakeUpper(-1);
  EXPECT_EQ(W(u), L"ABC");
  u.MakeLower(100);
  EXPECT_EQ(W(u), L"abc");
  AStr au("abc");
  au.MakeUpper();
  EXPECT_EQ(A(au), "ABC");

  WStr r(L"abc");
  r.MakeReverse();
  EXPECT_EQ(W(r), L"cba");
  EXPECT_EQ(r.GetLength(), 3);
  EXPECT_EQ(static_cast<const wchar_t*>(r)[3], L'\0');

  WStr t(L" \t ab c \n");
  t.Trim();
  EXPECT_EQ(W(t), L"ab c");
  WStr tl(L"xxaxx");
  tl.TrimLeft(L'x');
  EXPECT_EQ(W(tl), L"axx");
  tl.TrimRight(L'x');
  EXPECT_EQ(W(tl), L"a");
  WStr ts(L"-+a+-");
  // The argument is a set of characters, so their order does not matter.
  ts.TrimLeft(L"+-");
  EXPECT_EQ(W(ts), L"a+-");
  // An empty or null set trims nothing; it does not fall back to blanks.
  ts.TrimRight(L"");
  ts.TrimRight(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(W(ts), L"a+-");
  ts.TrimRight(L"-+");
  EXPECT_EQ(W(ts), L"a");
  WStr all(L"   ");
  all.TrimLeft();
  EXPECT_TRUE(all.IsEmpty());
}

TEST(StringSearch, FindForwardAndBackward) {
  WStr s(L"abc");
  EXPECT_EQ(s.Find(L'a', 5), -1);
  EXPECT_EQ(s.Find(L'c'), 2);
  EXPECT_EQ(s.Find(L"bc"), 1);
  EXPECT_EQ(s.Find(L"bc", 2), -1);
  // An empty search text is never found, unlike in std::wstring, where it matches at the start.
  EXPECT_EQ(s.Find(L""), -1);
  EXPECT_EQ(s.Find(static_cast<const wchar_t*>(nullptr)), -1);
  EXPECT_EQ(s.Find(L"cd"), -1);  // the string ends inside the match
  // Gives the index just after the match: ab starts at 0 and ends before 2.
  EXPECT_EQ(s.FindEndPos(L"ab"), 2);
  EXPECT_EQ(s.FindEndPos(L"c"), 3);

  // An occurrence that begins inside a failed partial match is found.
  EXPECT_EQ(WStr(L"aaab").Find(L"aab"), 1);
  EXPECT_EQ(WStr(L"aaab").FindEndPos(L"aab"), 4);
  EXPECT_EQ(WStr(L"abababc").Find(L"ababc"), 2);

  WStr r(L"abca");
  // The search goes backwards from the given index; -1 or an index past the end means the last
  // character.
  EXPECT_EQ(r.ReverseFind(L'a', -1), 3);
  EXPECT_EQ(r.ReverseFind(L'a', 2), 0);
  EXPECT_EQ(r.ReverseFind(L'a', 100), 3);
  EXPECT_EQ(WStr().ReverseFind(L'a'), -1);
  // For text the start index limits where the match ends, not where it begins: ab at 0 ends at
  // index 1, so a start of 1 finds it and a start of 0 does not.
  EXPECT_EQ(r.ReverseFind(L"bc"), 1);
  EXPECT_EQ(r.ReverseFind(L"ab", 0), -1);  // would end past start
  EXPECT_EQ(r.ReverseFind(L"ab", 1), 0);
  EXPECT_EQ(WStr(L"baaa").ReverseFind(L"baa"), 0);
  EXPECT_EQ(WStr(L"abab").ReverseFind(L"ab"), 2);
  EXPECT_EQ(r.ReverseFind(L""), -1);

  EXPECT_EQ(s.FindOneOf(L"cb"), 2);  // order of the set decides
  EXPECT_EQ(s.FindOneOf(L"xb"), 1);
  EXPECT_EQ(s.FindOneOf(L""), -1);
  EXPECT_EQ(WStr().FindOneOf(L"a"), -1);
}

TEST(StringExtract, LeftRightMid) {
  WStr abc(L"abc"), abcdef(L"abcdef");
  EXPECT_EQ(W(abc.Left(-1)), L"");
  EXPECT_EQ(W(abc.Left(100)), L"abc");
  EXPECT_EQ(W(abc.Left(2)), L"ab");
  EXPECT_EQ(W(abc.Right(2)), L"bc");
  EXPECT_EQ(W(abc.Right(-1)), L"");
  EXPECT_EQ(W(abc.Right(9)), L"abc");
  // A negative start becomes 0 and the count stays as it is, so two characters come back.
  EXPECT_EQ(W(abcdef.Mid(-5, 2)), L"ab");
  // A negative count takes the rest of the string.
  EXPECT_EQ(W(abcdef.Mid(2, -1)), L"cdef");
  EXPECT_EQ(W(abcdef.Mid(2)), L"cdef");
  EXPECT_EQ(W(abcdef.Mid(4, 10)), L"ef");
  // A start at or past the end gives an empty string.
  EXPECT_EQ(W(abc.Mid(3, 1)), L"");
  EXPECT_EQ(W(abc.Mid(4, 1)), L"");
  EXPECT_EQ(W(abc.Mid(1, 0)), L"");
}

TEST(StringExtract, SpansAndTokens) {
  WStr s(L"xaybz");
  // Both functions filter the whole string rather than stop at the first character that does not
  // fit, so a and b are collected although x comes first.
  EXPECT_EQ(W(s.SpanIncluding(L"ab")), L"ab");
  EXPECT_EQ(W(s.SpanExcluding(L"ab")), L"xyz");
  EXPECT_EQ(W(s.SpanExcluding(L"")), L"xaybz");
  // A null set gives an empty result, where an empty set excludes nothing and keeps the whole
  // text.
  EXPECT_EQ(W(s.SpanExcluding(static_cast<const wchar_t*>(nullptr))), L"");
  EXPECT_EQ(W(s.SpanIncluding(L"")), L"");

  struct Step {
    const wchar_t* token;
    int pos;
  };
  struct Case {
    const wchar_t* text;
    Step steps[3];
  };
  // Leading separators are skipped, and the position moves just past the separator that ended the
  // token. In the first text a is at 2 and its comma at 3, so the position becomes 4. A token that
  // runs to the end of the text comes together with -1, so a loop must use the token before it
  // looks at the position.
  const Case cases[] = {
      {L",,a,,b,", {{L"a", 4}, {L"b", 7}, {L"", -1}}},
      {L"a,b", {{L"a", 2}, {L"b", -1}, {L"", -1}}},
      {L"a,", {{L"a", 2}, {L"", -1}, {L"", -1}}},
      {L",,,", {{L"", -1}, {L"", -1}, {L"", -1}}},
  };
  for (const Case& c : cases) {
    WStr text(c.text);
    int pos = 0;
    for (const Step& st : c.steps) {
      EXPECT_EQ(W(text.Tokenize(L",", pos)), st.token) << c.text;
      EXPECT_EQ(pos, st.pos) << c.text;
    }
  }
  int pos = 0;
  // Without separators there is no token at all, not the whole text.
  EXPECT_EQ(W(s.Tokenize(L"", pos)), L"");
  EXPECT_EQ(pos, -1);
}

TEST(StringCompare, OrdinalCaseAndNull) {
  WStr s(L"abc"), e;
  EXPECT_EQ(s.Compare(L"abc"), 0);
  // The result is -1 or 1, not the difference of the characters.
  EXPECT_EQ(s.Compare(L"abd"), -1);
  EXPECT_EQ(s.Compare(L"ab"), 1);
  EXPECT_EQ(WStr(L"\u00e9").Compare(L"z"), 1);  // unsigned units
  // As a signed char E9 would be negative and sort before z.
  EXPECT_EQ(AStr("\xe9").Compare("z"), 1);
  EXPECT_EQ(s.CompareNoCase(L"ABC"), 0);
  EXPECT_LT(s.CompareNoCase(L"ABD"), 0);
  EXPECT_EQ(AStr("Hello").CompareNoCase("hELLO"), 0);
  EXPECT_EQ(s.Collate(L"abc"), 0);
  EXPECT_EQ(s.CollateNoCase(L"ABC"), 0);

  // A null pointer compares like an empty string: equal to an empty one and less than any other.
  // The variable is typed so that the wide pointer overloads are chosen.
  const wchar_t* null = nullptr;
  EXPECT_EQ(e.Compare(null), 0);
  EXPECT_EQ(s.Compare(null), 1);
  EXPECT_EQ(s.CompareNoCase(null), 1);
  EXPECT_EQ(s.Collate(null), 1);
  EXPECT_EQ(e.CollateNoCase(null), 0);
  EXPECT_TRUE(e == null);
  EXPECT_FALSE(s == null);
  EXPECT_TRUE(s != null);
  EXPECT_FALSE(s < null);
  EXPECT_FALSE(e < null);
  EXPECT_TRUE(e <= null);
  EXPECT_FALSE(s <= null);
  EXPECT_TRUE(s > null);
  EXPECT_FALSE(e > null);
  EXPECT_TRUE(s >= null);

  EXPECT_TRUE(s == L"abc");
  EXPECT_TRUE(s != L"abd");
  EXPECT_TRUE(s == WStr(L"abc"));
  EXPECT_TRUE(WStr(L"a") < WStr(L"b"));
  EXPECT_TRUE(WStr(L"b") >= L"b");
  EXPECT_TRUE(AStr("a") <= "a");
}

TEST(StringConcat, AllOperatorForms) {
  WStr w(L"bc");
  EXPECT_EQ(W(w + w), L"bcbc");
  EXPECT_EQ(W(w + L"d"), L"bcd");
  EXPECT_EQ(W(L"a" + w), L"abc");
  EXPECT_EQ(W(w + L'd'), L"bcd");
  EXPECT_EQ(W('a' + w), L"abc");
  EXPECT_EQ(W('\xe9' + w), L"\u00e9bc");  // the byte in the ANSI page
  // A null left operand adds nothing.
  EXPECT_EQ(W(static_cast<const wchar_t*>(nullptr) + w), L"bc");
  AStr a("bc");
  EXPECT_EQ(A(a + a), "bcbc");
  EXPECT_EQ(A(a + 'd'), "bcd");
  EXPECT_EQ(A(a + "d"), "bcd");
  EXPECT_EQ(A('a' + a), "abc");
  EXPECT_EQ(A("a" + a), "abc");
}

TEST(StringWidths, ConstructAssignAppendOtherWidth) {
  WStr w("caf\xe9");  // ANSI page
  EXPECT_EQ(W(w), L"caf\u00e9");
  AStr a(L"caf\u00e9");
  EXPECT_EQ(A(a), "caf\xe9");
  w = "x";
  EXPECT_EQ(W(w), L"x");
  w += "yz";
  EXPECT_EQ(W(w), L"xyz");
  w += static_cast<const char*>(nullptr);
  EXPECT_EQ(W(w), L"xyz");
  // Unsigned bytes are read as text in the ANSI page, where 80 is the euro sign. The narrow string
  // below keeps the byte unchanged.
  const unsigned char bytes[] = {0x80, 0};
  w = bytes;
  EXPECT_EQ(W(w), L"\u20ac");
  a = bytes;
  EXPECT_EQ(A(a), "\x80");
  a = L"\u0141";  // not in the ANSI page
  EXPECT_EQ(A(a), "?");
  a += L"!";
  EXPECT_EQ(A(a), "?!");
  w = static_cast<const char*>(nullptr);
  EXPECT_EQ(Capacity(w), 16);
  EXPECT_TRUE(WStr(static_cast<const char*>(nullptr)).IsEmpty());
}

namespace {
// A framework string object of either width.
template <class C>
struct FrameworkStringStub {
  // Points at the caller's text without owning it.
  const C* text;
  // The conversions under test read the text through this call, so any class that offers it can be
  // passed.
  const C* GetString() const { return text; }
};
}  // namespace

TEST(StringWidths, FrameworkStringsOfBothWidths) {
  FrameworkStringStub<wchar_t> fw{L"w\u00e9"};
  FrameworkStringStub<char> fa{"a\xe9"};
  EXPECT_EQ(W(WStr(fw)), L"w\u00e9");
  EXPECT_EQ(W(WStr(fa)), L"a\u00e9");
  // Crossing widths converts through the ANSI page, so U+00E9 becomes the byte E9.
  AStr a(fw);
  EXPECT_EQ(A(a), "w\xe9");
  a = fa;
  EXPECT_EQ(A(a), "a\xe9");
}
