/*
 * Pins the exact results of the string helpers, from size, date and key texts to cleaning,
 * comparing, sorting, unique names and time parsing. Label tests read from a small string table
 * that is registered during static initialisation, before any test runs. The thread language and
 * the process locale outlive a single test, so both are changed through scope objects whose
 * destructors set them back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <thread>
#include <vector>

#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xtime.h"

namespace {

using String = CXTString<wchar_t>;

// Labels of the tests' own string table, a module of its own in the chain.
constexpr unsigned int kSmoothId = 64001;
// The placeholder makes the answer go inside the label, where a label without one gets it
// appended.
constexpr unsigned int kPlacedId = 64002;
constexpr unsigned int kFieldsId = 64003;
constexpr unsigned int kFormatId = 64004;
constexpr unsigned int kValueId = 64005;

// Only the address is used, as a module key that no other table can share.
char g_testModule;

// The initialiser exists for its side effect: the table must be in place before the tests ask for
// labels. The rows are static so that they stay valid after the lambda returns.
const bool g_registered = [] {
  static const XStringResource rows[] = {
      {kSmoothId, L"Smooth", L"Lisse"},
      {kPlacedId, L"[%s] placed", nullptr},
      {kFieldsId, L"a|b", nullptr},
      {kFormatId, L"<%s>", nullptr},
      {kValueId, L"value %d", nullptr},
  };
  xRegisterStringTable(&g_testModule, rows, sizeof rows / sizeof rows[0]);
  return true;
}();

// Runs the calling thread in French for the life of the object.
struct FrenchScope {
  FrenchScope() { xSetThreadResourceLanguage(XLANG_FRENCH); }
  // Sets 0 rather than the language found on entry, so a nested scope would also end the French of
  // the outer one.
  ~FrenchScope() { xSetThreadResourceLanguage(0); }
};

CXStringArrayW Array(std::initializer_list<const wchar_t*> items) {
  CXStringArrayW a;
  for (const wchar_t* s : items) a.Add(String(s));
  return a;
}

// Copies into a vector so that whole arrays can be compared with ==.
std::vector<String> Items(const CXStringArrayW& a) {
  std::vector<String> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

TEST(StringUtilsTest, FileSizeString) {
  // A unit changes only above its limit: 1024 is still in bytes, while 1025 / 1024 prints as 1.00
  // Kb. There is nothing above Gb, so 5 << 40 gives 5 * 1024 = 5120.00 Gb.
  const struct {
    unsigned long long size;
    const wchar_t* text;
  } cases[] = {
      {0, L"0 Bytes"},
      {1024, L"1024 Bytes"},
      {1025, L"1.00 Kb"},
      {1048576, L"1024.00 Kb"},
      {1048577, L"1.00 Mb"},
      {1073741824, L"1024.00 Mb"},
      {1073741825, L"1.00 Gb"},
      {5ull << 40, L"5120.00 Gb"},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetFileSizeString(c.size), c.text) << c.size;
  FrenchScope french;
  EXPECT_STREQ(GetFileSizeString(2048), L"2.00 Ko");
  EXPECT_STREQ(GetFileSizeString(10), L"10 Octets");
}

TEST(StringUtilsTest, YesNoAndLabels) {
  EXPECT_STREQ(YesNoString(true), L"Yes");
  EXPECT_STREQ(YesNoString(false), L"No");
  EXPECT_STREQ(YesNoString(kSmoothId, true, false), L"Smooth: Yes");
  // The last argument adds a blank and a line end after the answer.
  EXPECT_STREQ(YesNoString(kSmoothId, false, true), L"Smooth: No \n");
  // With a placeholder in the label, the line end is not added even when asked for.
  EXPECT_STREQ(YesNoString(kPlacedId, true, true), L"[Yes] placed");
  {
    FrenchScope french;
    // The separator is translated too: French puts a blank before the colon.
    EXPECT_STREQ(YesNoString(kSmoothId, true, false), L"Lisse : Oui");
  }
  EXPECT_STREQ(FormatString(kValueId, 7), L"value 7");
  EXPECT_STREQ(FormatString(L"%s-%d", L"x", 3), L"x-3");
  EXPECT_STREQ(FormatString(static_cast<const wchar_t*>(nullptr)), L"");
  // The arguments run on across both formats: 2 fills the %d of the resource and the word fills
  // the %s of the second text.
  EXPECT_STREQ(FormatStringEx(kValueId, L"and %s", true, 2, L"more"), L"value 2 and more\n");
  EXPECT_STREQ(FormatStringEx(kValueId, L" kept", false, 1), L"value 1 kept");
  // A null second text empties the whole result, the resource part included.
  EXPECT_STREQ(FormatStringEx(kValueId, nullptr, false), L"");
}

TEST(StringUtilsTest, ResourceFieldsAndUnits) {
  // Fields are split at the bar and counted from 0; an index past the last one gives an empty
  // string.
  EXPECT_STREQ(ExtractString(kFieldsId, 0, false), L"a");
  EXPECT_STREQ(ExtractString(kFieldsId, 1, true), L"b\n");
  EXPECT_STREQ(ExtractString(kFieldsId, 2, false), L"");
  // Field 1 of the second resource, b, is put into the format of the first.
  EXPECT_STREQ(ExtractString(kFormatId, kFieldsId, 1, false), L"<b>");
  EXPECT_STREQ(GetUnitText(_UNIT_MODE(4), false), L"Centimeters");
  EXPECT_STREQ(GetUnitText(_UNIT_MODE(1), true), L"cm");
  // An unknown unit falls back to centimeters, while UNIT_UNDEFINED has a text of its own.
  EXPECT_STREQ(GetUnitText(_UNIT_MODE(42), false), L"Centimeters");
  EXPECT_STREQ(GetUnitText(UNIT_UNDEFINED, true), L"none");
  EXPECT_STREQ(GetUnitText(UNIT_INCH, true), L"in");
  EXPECT_STREQ(GetUnitText(UNIT_PIXEL, false), L"Pixels");
  FrenchScope french;
  EXPECT_STREQ(GetUnitText(UNIT_METER, false), L"Mètre");
}

TEST(StringUtilsTest, KeyNames) {
  // Without a key the modifiers are not named either.
  EXPECT_STREQ(Key2String(0, 7), L"");
  EXPECT_STREQ(Key2String(0x74, 6), L"Ctrl+Alt+F5");
  EXPECT_STREQ(Key2String(0x21, 1), L"Shift+Page up");
  EXPECT_STREQ(Key2String('A', 0), L"A");
  // A key without a name: its low byte, sign-extended to 16 bits.
  EXPECT_EQ(Key2String(0xE8, 0), String(wchar_t(0xFFE8), 1));
}

TEST(StringUtilsTest, FileDateString) {
  const CXTime t(2023, 7, 14, 10, 30, 0, -1);
  const String both = GetFileDateString(t, true, true, false);
  // The time is a blank and five characters at the end. The date before it depends on the locale,
  // so only its presence is checked, by the length.
  EXPECT_STREQ(both.Right(6), L" 10:30");
  EXPECT_GT(both.GetLength(), 6);
  // The blank in front of the time stays even when no date precedes it.
  EXPECT_STREQ(GetFileDateString(t, false, true, false), L" 10:30");
  EXPECT_NE(GetFileDateString(t, true, false, true).Find(L"2023"), -1);
  EXPECT_STREQ(GetFileDateString(t, false, false, false), L"");
}

TEST(StringUtilsTest, CaseAndCleaning) {
  String s(L"hELLO wORLD");
  CapitalizeText(s);
  EXPECT_STREQ(s, L"Hello world");
  String empty;
  CapitalizeText(empty);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(LowerCaseString(L"MiXeD"), L"mixed");
  // Every ampersand goes, doubled ones too, so two blanks are left in the middle.
  EXPECT_STREQ(CleanText(L"&File && Edit"), L"File  Edit");

  // Only a complete pair of angle brackets is cut, whatever stands between them. An opening
  // bracket that is never closed stays with the text after it.
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } tags[] = {
      {L"<bold", L"<bold"},
      {L"<b>bold", L"bold"},
      {L"no tags", L"no tags"},
      {L"<b>x</b>", L"x"},
      {L"<k>Esc</k>: ", L"Esc: "},
      {L"Press <b>OK</b> to go on", L"Press OK to go on"},
      {L"a <b>b</b> c <i", L"a b c <i"},
      {L"", L""},
  };
  for (const auto& c : tags) EXPECT_STREQ(CleanEnhancedText(c.in), c.out);
}

TEST(StringUtilsTest, RemoveDiacritics) {
  String s(L"Élève à Noël");
  RemoveDiacritics(s);
  EXPECT_STREQ(s, L"Eleve a Noel");
  // These two letters have no replacement and pass through; the long list below leaves them out
  // for that reason.
  String kept(L"Àö");
  RemoveDiacritics(kept);
  EXPECT_STREQ(kept, L"Àö");
  String all(L"ÁÂÃÄÅÇÈÉàáâãäåçèéêëìíîïñòóôõøùúûüš");
  RemoveDiacritics(all);
  EXPECT_STREQ(all, L"AAAAACEEaaaaaaceeeeiiiinooooouuuus");

  // Up to the first NUL; the length follows it.
  String withNul(L"éa");
  withNul += L'\0';
  withNul += L'é';
  RemoveDiacritics(withNul);
  // Four characters went in; the NUL and the accented letter after it are cut off.
  EXPECT_EQ(withNul.GetLength(), 2);
  EXPECT_STREQ(withNul, L"ea");

  // Narrow text: each byte as the code point of the same number.
  CXTString<char> narrow("\xC9l\xE8ve \xF6");
  RemoveDiacritics(narrow);
  EXPECT_STREQ(static_cast<const char*>(narrow), "Eleve \xF6");
}

TEST(StringUtilsTest, DiacriticsMapIsBuiltOnceAcrossThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes to its own element and no lock is needed.
  // The elements are read only after all threads are joined.
  std::vector<String> results(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&results, i] {
      String s(L"ç");
      RemoveDiacritics(s);
      results[size_t(i)] = s;
    });
  for (auto& t : threads) t.join();
  for (const String& r : results) EXPECT_STREQ(r, L"c");
}

TEST(StringUtilsTest, ScrambleRoundTrips) {
  String all;
  // 0 is replaced by 1 because the comparisons below take a plain pointer and would stop at a NUL.
  for (int c = 0; c < 256; ++c) all += wchar_t(c == 0 ? 1 : c);
  const String scrambled = CText(all);
  EXPECT_EQ(scrambled.GetLength(), all.GetLength());
  EXPECT_NE(scrambled, static_cast<const wchar_t*>(all));
  EXPECT_EQ(DText(scrambled), static_cast<const wchar_t*>(all));
}

TEST(StringUtilsTest, CompareAndFind) {
  // The result is exactly -1, 0 or 1, not just a sign.
  EXPECT_EQ(StringCompare(L"abc", L"abd", true), -1);
  EXPECT_EQ(StringCompare(L"ab", L"abc", true), -1);
  EXPECT_EQ(StringCompare(L"b", L"B", true), 1);
  EXPECT_EQ(StringCompare(L"b", L"B", false), 0);
  // By UTF-16 code units: a character beyond U+FFFF (a surrogate pair)
  // sorts below U+FFFD.
  EXPECT_EQ(StringCompare(String(wchar_t(0x1F600), 1), String(wchar_t(0xFFFD), 1), true), -1);

  EXPECT_EQ(StringFind(L"Hello", L"LL", true), -1);
  EXPECT_EQ(StringFind(L"Hello", L"LL", false), 2);
  // The third argument differs between the two functions: in StringFind it makes case matter, here
  // it accepts a match only at the start of the text.
  EXPECT_EQ(StringFindNoCase(L"Hello", L"LL", false), 2);
  EXPECT_EQ(StringFindNoCase(L"Hello", L"LL", true), -1);
  EXPECT_EQ(StringFindNoCase(L"Hello", L"he", true), 0);
  EXPECT_EQ(StringFindNoCase(L"Hello", L"", false), -1);
  EXPECT_EQ(StringFindNoCase(L"", L"a", false), -1);

  String name(L"MyFile.TMP");
  EXPECT_TRUE(StringRemoveNoCase(name, L".tmp", false));
  EXPECT_STREQ(name, L"MyFile");
  // The text does contain the word at index 2, but with the last argument set only the start
  // counts.
  EXPECT_FALSE(StringRemoveNoCase(name, L"file", true));
  EXPECT_STREQ(name, L"MyFile");
}

TEST(StringUtilsTest, SplitFindCopy) {
  CXStringArrayW out;
  // An empty field between two bars is kept, but one after a final bar is dropped. Each call
  // replaces what the array held.
  EXPECT_EQ(ExtractString(L"a||b", out), 3);
  EXPECT_EQ(Items(out), (std::vector<String>{L"a", L"", L"b"}));
  EXPECT_EQ(ExtractString(L"a|", out), 1);
  EXPECT_EQ(Items(out), (std::vector<String>{L"a"}));
  EXPECT_EQ(ExtractString(L"", out), 0);
  EXPECT_EQ(out.GetSize(), 0);

  const CXStringArrayW a = Array({L"One", L"two", L"Three"});
  EXPECT_EQ(FindInStringArray(a, L"three", false), 2);
  EXPECT_EQ(FindInStringArray(a, L"three", true), -1);
  EXPECT_EQ(FindInStringArray(a, L"two", true), 1);
  EXPECT_EQ(FindInStringArray(CXStringArrayW(), L"x", false), -1);

  CXStringArrayW dst = Array({L"keep"});
  // The third argument clears the target first and the fourth lowers the copies. Here the old
  // entry stays in front; in the next call it goes.
  CopyStringArray(dst, a, false, true);
  EXPECT_EQ(Items(dst), (std::vector<String>{L"keep", L"one", L"two", L"three"}));
  CopyStringArray(dst, a, true, false);
  EXPECT_EQ(Items(dst), Items(a));
}

TEST(StringUtilsTest, SortModes) {
  CXStringArrayW a = Array({L"b", L"A", L"c", L"B2", L"a1"});
  SortStringArray(a, COMPARE_ORDINAL);
  EXPECT_EQ(Items(a), (std::vector<String>{L"A", L"B2", L"a1", L"b", L"c"}));
  SortStringArray(a, COMPARE_NO_CASE);
  EXPECT_EQ(Items(a), (std::vector<String>{L"A", L"a1", L"b", L"B2", L"c"}));
  // This switch selects the "C" locale, where collation follows character codes. Without it the
  // expected order would depend on the locale the tests run in.
  CSwitchLocale c(0, L"English");
  SortStringArray(a, COMPARE_COLLATE);
  EXPECT_EQ(Items(a), (std::vector<String>{L"A", L"B2", L"a1", L"b", L"c"}));
  // Digits compare as a number, so 9 comes before 10, and a name without a number comes first.
  CXStringArrayW files = Array({L"f10", L"f9", L"f"});
  SortStringArray(files, COMPARE_FILE_NUMBER);
  EXPECT_EQ(Items(files), (std::vector<String>{L"f", L"f9", L"f10"}));
  CXStringArrayW shots = Array({L"/r/Shot10.tga", L"/r/shot9.tga", L"/r/shot9.TGA", L"/r/a.tga"});
  SortStringArray(shots, COMPARE_FILE_NUMBER);
  EXPECT_EQ(Items(shots), (std::vector<String>{L"/r/a.tga", L"/r/shot9.tga", L"/r/shot9.TGA", L"/r/Shot10.tga"}));
  CXStringArrayW unchanged = Array({L"z", L"y"});
  // An unknown mode leaves the order as it is.
  SortStringArray(unchanged, _CompareStringsEnum(99));
  EXPECT_EQ(Items(unchanged), (std::vector<String>{L"z", L"y"}));
}

TEST(StringUtilsTest, HashSetsAndUniqueNames) {
  CXStringSetW set;
  set.Insert(String(L"old"));
  // The third argument keeps the old content and the fourth lowers the names, so A and a fall
  // together. The result is the size of the whole set, not the number added.
  EXPECT_EQ(StringToHash(Array({L"A", L"a", L"b"}), set, true, true), 3);  // old, a, b
  EXPECT_TRUE(set.IsFound(String(L"old")));
  EXPECT_EQ(StringToHash(Array({L"A", L"a", L"b"}), set, false, false), 3);  // A, a, b
  EXPECT_FALSE(set.IsFound(String(L"old")));

  CXStringSetW names;
  // Every name given out is also put into the set, so the same request gives a new name each time.
  // The limit of 5 covers the suffix: -0 takes two characters and leaves three for Sph.
  EXPECT_STREQ(GetUniqueName(names, L"Sphere", 5, false), L"Spher");
  EXPECT_STREQ(GetUniqueName(names, L"Sphere", 5, false), L"Sph-0");
  EXPECT_STREQ(GetUniqueName(names, L"Sphere", 5, false), L"Sph-1");
  CXStringSetW boxes;
  boxes.Insert(String(L"Box"));
  boxes.Insert(String(L"Box-0"));
  EXPECT_STREQ(GetUniqueName(boxes, L"Box", 0, false), L"Box-1");
  // The last argument drops the dash; a limit of 0 means no limit.
  EXPECT_STREQ(GetUniqueName(boxes, L"Box", 0, true), L"Box0");
  EXPECT_TRUE(boxes.IsFound(String(L"Box0")));
  CXStringSetW none;
  EXPECT_STREQ(GetUniqueName(none, L"", 0, true), L"0");  // an empty name is never given
}

TEST(StringUtilsTest, LowerCaseKey) {
  const CExLCString key(String(L"C:/Maps/Wood.JPG"));
  EXPECT_STREQ(key, L"c:/maps/wood.jpg");
  CExLCString copy(key);
  EXPECT_STREQ(copy, L"c:/maps/wood.jpg");
  CExLCString moved(std::move(copy));
  EXPECT_STREQ(copy, L"c:/maps/wood.jpg");  // a move copies
  CExLCString assigned;
  assigned = String(L"ABC");
  EXPECT_STREQ(assigned, L"abc");
  CHashTable<CExLCString> set;
  set.Insert(key);
  // Lowering happens on construction, so a lookup needs no case rule of its own.
  EXPECT_TRUE(set.IsFound(CExLCString(String(L"c:/MAPS/wood.jpg"))));
  EXPECT_EQ(CHashMethods<CExLCString>::HashKey(assigned), CHashMethods<String>::HashKey(String(L"abc")));
}

TEST(StringUtilsTest, SwitchLocaleRestores) {
  // Copied into a string because later setlocale calls may overwrite the buffer behind the
  // returned pointer.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  {
    CSwitchLocale english(0, L"English");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    // Changes one category on top of the first switch. The objects are destroyed in reverse order,
    // so this one is undone first.
    CSwitchLocale numeric(4, L"C.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(StringUtilsTest, ConvertText2Time) {
  CXTime t;
  EXPECT_TRUE(ConvertText2Time(L"2023:7:14 10:30:00", t));
  EXPECT_EQ(t.GetYear(), 2023);
  EXPECT_EQ(t.GetMonth(), 7);
  EXPECT_EQ(t.GetDay(), 14);
  EXPECT_EQ(t.GetHour(), 10);
  EXPECT_EQ(t.GetMinute(), 30);
  EXPECT_EQ(t.GetSecond(), 0);

  // A date alone keeps the current time of day.
  EXPECT_TRUE(ConvertText2Time(L"2020:2:29", t));
  EXPECT_EQ(t.GetDay(), 29);

  // Out of range or unreadable: the current time, and a failure.
  for (const wchar_t* bad : {L"1850:1:1 0:0:0", L"2023:13:1 0:0:0", L"2040:1:1 0:0:0", L"abc", L""}) {
    // The fallback is the current time, so it is bracketed by one clock reading before and one
    // after. A value left over from the 2020 date would fail the lower bound.
    CXTime before = CXTime::GetTickCount();
    EXPECT_FALSE(ConvertText2Time(bad, t)) << bad;
    EXPECT_GE(t.GetTime(), before.GetTime());
    EXPECT_LE(t.GetTime(), CXTime::GetTickCount().GetTime());
  }
}

}  // namespace
