/*
 * Formats, cleans, compares, sorts and parses wide text, taking many of its formats and labels
 * from string resources. Resource texts holding several fields are split at '|' and picked by
 * index, and searches without case lower both sides first. Functions that take a text or array by
 * non-const reference change the caller's object. The shared state is the diacritics map, built on
 * first use and freed by an exit callback, the file number parser, and the C locale that
 * CSwitchLocale changes for the length of a scope.
 */
#include "qorltools/runtime/string_utils.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/runtime/exit_callbacks.h"

namespace {

using String = CXTString<wchar_t>;

// String resources of this family.
constexpr unsigned int kBytesId = 5175;       // "Bytes"
constexpr unsigned int kKiloBytesId = 5236;   // "%.2f Kb"
constexpr unsigned int kMegaBytesId = 5270;   // "%.2f Mb"
constexpr unsigned int kGigaBytesId = 5229;   // "%.2f Gb"
constexpr unsigned int kYesId = 5389;         // "Yes"
constexpr unsigned int kNoId = 5291;          // "No"
constexpr unsigned int kLabelSeparatorId = 5213;  // ": "
constexpr unsigned int kCentimetersId = 5356;     // "Centimeters|cm"

constexpr wchar_t kFieldSeparator = L'|';

String FormatArgs(const wchar_t* format, va_list args) {
  String s;
  // A null format gives an empty text instead of reaching FormatV.
  if (format != nullptr) s.FormatV(format, args);
  return s;
}

String Lowered(const String& s) {
  String r(s);
  r.MakeLower();
  return r;
}

// --- the diacritics map ----------------------------------------------------

using DiacriticsMap = CHashMap<wchar_t, wchar_t, wchar_t>;

std::atomic<DiacriticsMap*> g_diacritics{nullptr};

CXCriticalSection& DiacriticsLock() {
  static CXCriticalSection section;
  return section;
}

void FreeDiacritics() {
  CXSingleLock lock(&DiacriticsLock(), true);
  // The pointer is cleared before the map is deleted, so a later call to Diacritics builds a new
  // map. References handed out earlier end here, which is why this belongs at application exit.
  delete g_diacritics.exchange(nullptr);
}

const DiacriticsMap& Diacritics() {
  // The usual path takes no lock. The acquire load pairs with the release store below, so a thread
  // that sees the pointer also sees the filled map.
  if (DiacriticsMap* map = g_diacritics.load(std::memory_order_acquire)) return *map;
  DiacriticsMap* built;
  {
    CXSingleLock lock(&DiacriticsLock(), true);
    // Another thread may have built the map while this one waited for the lock; without this
    // second look it would be built twice and one copy lost.
    if (DiacriticsMap* map = g_diacritics.load(std::memory_order_acquire)) return *map;
    struct Run {
      wchar_t first, last, plain;
    };
    // Inclusive ranges of characters that share one plain letter: 0xE8 to 0xEB all become 'e'. A
    // character outside the ranges is not in the map and stays as it is.
    static constexpr Run kRuns[] = {
        {0xC1, 0xC5, L'A'}, {0xC7, 0xC7, L'C'}, {0xC8, 0xC9, L'E'}, {0xE0, 0xE5, L'a'},
        {0xE7, 0xE7, L'c'}, {0xE8, 0xEB, L'e'}, {0xEC, 0xEF, L'i'}, {0xF1, 0xF1, L'n'},
        {0xF2, 0xF5, L'o'}, {0xF8, 0xF8, L'o'}, {0xF9, 0xFC, L'u'}, {0x161, 0x161, L's'},
    };
    built = new DiacriticsMap(23);
    for (const Run& run : kRuns)
      for (wchar_t c = run.first; c <= run.last; ++c) built->Insert(c, run.plain);
    // Stored only once the map is complete, since readers on the lock-free path use it at once.
    g_diacritics.store(built, std::memory_order_release);
  }
  // Registered outside the map's lock: exit callbacks run under the
  // services' lock, and FreeDiacritics then takes the map's.
  AddApplicationExitCallback(FreeDiacritics, 0);
  return *built;
}

// --- key names -------------------------------------------------------------

// The name the keyboard gives a Windows virtual-key code, as on the
// standard English layout; empty for keys without a name.
String KeyName(unsigned int key) {
  // The function keys are consecutive: 0x70 - 0x6F gives F1 and 0x87 gives F24.
  if (key >= 0x70 && key <= 0x87) return FormatString(L"F%d", int(key - 0x6F));
  // For digits and capital letters the key code is the character code.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(wchar_t(key), 1);
  if (key >= 0x60 && key <= 0x69) return FormatString(L"Num %d", int(key - 0x60));
  struct Name {
    unsigned int key;
    const wchar_t* name;
  };
  static constexpr Name kNames[] = {
      {0x08, L"Backspace"}, {0x09, L"Tab"},        {0x0D, L"Enter"},       {0x10, L"Shift"},
      {0x11, L"Ctrl"},      {0x12, L"Alt"},        {0x13, L"Pause"},       {0x14, L"Caps Lock"},
      {0x1B, L"Esc"},       {0x20, L"Space"},      {0x21, L"Page Up"},     {0x22, L"Page Down"},
      {0x23, L"End"},       {0x24, L"Home"},       {0x25, L"Left"},        {0x26, L"Up"},
      {0x27, L"Right"},     {0x28, L"Down"},       {0x2C, L"Prnt Scrn"},   {0x2D, L"Insert"},
      {0x2E, L"Delete"},    {0x6A, L"Num *"},      {0x6B, L"Num +"},       {0x6D, L"Num -"},
      {0x6E, L"Num Del"},   {0x6F, L"Num /"},      {0x90, L"Num Lock"},    {0x91, L"Scroll Lock"},
      {0xBA, L";"},         {0xBB, L"="},          {0xBC, L","},           {0xBD, L"-"},
      {0xBE, L"."},         {0xBF, L"/"},          {0xC0, L"`"},           {0xDB, L"["},
      {0xDC, L"\\"},        {0xDD, L"]"},          {0xDE, L"'"},
  };
  for (const Name& n : kNames)
    if (n.key == key) return String(n.name);
  // The empty result tells Key2String to fall back on the code itself.
  return String();
}

// --- comparisons of the sort modes -------------------------------------------

bool HasSupplementary(const wchar_t* p) {
  for (; *p; ++p)
    if (uint32_t(*p) > 0xFFFF) return true;
  return false;
}

int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Texts up to their NUL, by UTF-16 code units as unsigned numbers.
int CompareUtf16(const wchar_t* a, const wchar_t* b) {
  // A character above 0xFFFF becomes a surrogate pair in UTF-16, and surrogates sort below 0xE000
  // to 0xFFFF. U+10000 therefore comes before U+FFFD here, although its code point is larger.
  if (HasSupplementary(a) || HasSupplementary(b)) {
    const std::u16string ua = xToUtf16(a), ub = xToUtf16(b);
    return Sign(ua.compare(ub));
  }
  while (*a && *a == *b) ++a, ++b;
  // The widening to long long keeps the difference of two unsigned 32-bit values from wrapping, so
  // the sign is right.
  return Sign((long long)uint32_t(*a) - (long long)uint32_t(*b));
}

// The sort passes pointers to the array elements, which are the strings themselves.
const String& Element(const void* p) { return *static_cast<const String*>(p); }

int CompareNoCase(const void* a, const void* b) { return Element(a).CompareNoCase(Element(b)); }
int CompareOrdinal(const void* a, const void* b) { return CompareUtf16(Element(a), Element(b)); }
int CompareCollateNoCase(const void* a, const void* b) { return Element(a).CollateNoCase(Element(b)); }
int CompareCollate(const void* a, const void* b) { return Element(a).Collate(Element(b)); }

// --- the scramble ------------------------------------------------------------

constexpr unsigned char kScrambleAddends[] = {7, 3, 11, 5, 2, 13, 1};

unsigned char Addend(int i) { return kScrambleAddends[i % int(sizeof(kScrambleAddends))]; }

String Scramble(const String& text, int direction) {
  String r;
  const int n = text.GetLength();
  wchar_t* out = r.GetBufferSetLength(n);
  // Each character is shifted by an addend that repeats every seven positions, and only the low
  // byte is kept. With direction 1 "Hi" becomes 72 + 7 and 105 + 3, which is "Ol". The unsigned
  // arithmetic lets a subtraction below zero wrap around within the byte.
  for (int i = 0; i < n; ++i) out[i] = wchar_t((unsigned(text[i]) + unsigned(direction * Addend(i))) & 0xFF);
  return r;
}

}  // namespace

// --- CExLCString and CSwitchLocale ---------------------------------------------

CExLCString::CExLCString(const CXTString<wchar_t>& s) : CXTString<wchar_t>(s) { MakeLower(); }

CExLCString& CExLCString::operator=(const CXTString<wchar_t>& s) {
  CXTString<wchar_t>::operator=(s);
  // The base assignment copies the text as given, so lowering has to follow it.
  MakeLower();
  return *this;
}

namespace {

// The C run time's category of a Windows locale category number.
int LocaleCategory(int category) {
  // Numbers outside 1 to 5, 0 among them, select all categories at once.
  switch (category) {
    case 1: return LC_COLLATE;
    case 2: return LC_CTYPE;
    case 3: return LC_MONETARY;
    case 4: return LC_NUMERIC;
    case 5: return LC_TIME;
    default: return LC_ALL;
  }
}

// Sets the locale of a category; "English" is the "C" locale. Gives the name
// in force afterwards (the current one for a null name), or null.
const char* SetLocale(int category, const wchar_t* name) {
  // A null name only asks for the current locale and changes nothing.
  if (name == nullptr) return std::setlocale(LocaleCategory(category), nullptr);
  const String wide(name);
  if (wide.CompareNoCase(L"English") == 0) return std::setlocale(LocaleCategory(category), "C");
  XCW2A narrow(name, xEncodingUtf8);
  const char* p = narrow;
  return p != nullptr ? std::setlocale(LocaleCategory(category), p) : nullptr;
}

}  // namespace

CSwitchLocale::CSwitchLocale(int category, const wchar_t* locale) : m_category(category) {
  // The name belongs to the C run time, and a later setlocale call may overwrite it. It is
  // therefore copied into m_saved before the locale is switched.
  if (const char* saved = SetLocale(category, nullptr)) {
    XCA2W wide(saved, xEncodingUtf8);
    m_saved = static_cast<const wchar_t*>(wide);
  }
  // The result is ignored: an unknown name leaves the current locale in force. The C locale
  // normally applies to the whole process, so other threads see the change until the destructor
  // runs.
  SetLocale(category, locale);
}

CSwitchLocale::~CSwitchLocale() {
  // An empty name means that the constructor could not read the old locale, so there is nothing to
  // restore.
  if (!m_saved.IsEmpty()) SetLocale(m_category, m_saved);
}

// --- text from resources ---------------------------------------------------------

String FormatString(unsigned int id, ...) {
  // The resource text serves as the format, so the arguments must agree with its conversions in
  // number and type.
  const String format = xLoadString(id);
  va_list args;
  va_start(args, id);
  String r = FormatArgs(format, args);
  va_end(args);
  return r;
}

String FormatString(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  String r = FormatArgs(format, args);
  va_end(args);
  return r;
}

String FormatStringEx(unsigned int id, const wchar_t* text, int newline, ...) {
  // A null text gives an empty result, without even the line end.
  if (text == nullptr) return String();
  String format = xLoadString(id);
  if (text[0] != L' ') format += L' ';
  // The text joins the format before the arguments are applied. Conversions inside it take
  // arguments too, after those of the resource, and a literal percent sign in it must be doubled.
  format += text;
  va_list args;
  // The newline flag is an int because va_start needs a last named parameter whose type is not
  // changed by default promotion, as bool would be.
  va_start(args, newline);
  String r = FormatArgs(format, args);
  va_end(args);
  if (newline) r += L'\n';
  return r;
}

namespace {

// Field index of the '|'-separated text; false when there are fewer fields.
bool Field(const String& text, unsigned int index, String& field) {
  CXStringArrayW fields;
  ExtractString(text, fields);
  // Leaves field untouched, so callers see whatever they initialised it with.
  if (index >= unsigned(fields.GetSize())) return false;
  field = fields[int(index)];
  return true;
}

}  // namespace

String ExtractString(unsigned int id, unsigned int index, bool newline) {
  String r;
  // A missing field gives an empty text and no line end either.
  if (Field(xLoadString(id), index, r) && newline) r += L'\n';
  return r;
}

String ExtractString(unsigned int formatId, unsigned int id, unsigned int index, bool newline) {
  String field;
  // The result of Field is not tested: a missing field is formatted as an empty text, and the line
  // end is still added on request.
  Field(xLoadString(id), index, field);
  // A class object must not go through the variable arguments as it is, hence the explicit
  // pointer.
  String r = FormatString(formatId, static_cast<const wchar_t*>(field));
  if (newline) r += L'\n';
  return r;
}

String YesNoString(bool value) { return LoadResourceString(value ? kYesId : kNoId, value ? L"Yes" : L"No"); }

String YesNoString(unsigned int id, bool value, bool newline) {
  const String label = xLoadString(id);
  const String answer = YesNoString(value);
  // A label with its own "%s" is the complete format and decides alone what follows the answer;
  // the newline flag applies only to the form built below.
  if (!label.IsEmpty() && label.Find(L"%s") >= 0) return FormatString(label, static_cast<const wchar_t*>(answer));
  // Joins label, separator and answer, so "Visible" with true reads "Visible: Yes".
  String format = label + LoadResourceString(kLabelSeparatorId, L":");
  format += newline ? L"%s \n" : L"%s";
  return FormatString(format, static_cast<const wchar_t*>(answer));
}

String GetUnitText(_UNIT_MODE unit, bool shortForm) {
  unsigned int id;
  // Unit values without a case of their own fall back to centimetres.
  switch (int(unit)) {
    case 0: id = 5367; break;
    case 2: id = 5363; break;
    case 3: id = 5365; break;
    case 5: id = 5362; break;
    case 6: id = 5361; break;
    case 7: id = 5360; break;
    case 8: id = 5359; break;
    case 9: id = 5368; break;
    case 10: id = 5364; break;
    case 11: id = 5366; break;
    default: id = kCentimetersId; break;
  }
  // Field 0 is the long name and field 1 the short one: "Centimeters|cm" gives "cm" for the short
  // form.
  return ExtractString(id, shortForm ? 1 : 0, false);
}

String Key2String(unsigned int key, unsigned int modifiers) {
  String r;
  if (key == 0) return r;
  // The prefixes have a fixed order, whatever the bit order: key 'S' with modifiers 3 gives
  // "Ctrl+Shift+S".
  if (modifiers & 2) r += L"Ctrl+";
  if (modifiers & 4) r += L"Alt+";
  if (modifiers & 1) r += L"Shift+";
  String name = KeyName(key);
  if (!name.IsEmpty()) {
    // Only the first letter stays upper case, so "Page Up" appears as "Page up".
    CapitalizeText(name);
    r += name;
  } else {
    // The low byte as a signed 8-bit value widened to 16 bits.
    r += wchar_t(uint16_t(int16_t(int8_t(key & 0xFF))));
  }
  return r;
}

String GetFileSizeString(uint64_t size) {
  const float bytes = float(size);
  // The limits are exclusive, so a size of exactly one unit is still shown in the next smaller
  // one: 1024 is printed in bytes, while 1536 gives 1.50 Kb.
  if (size > 0x40000000ull) return FormatString(kGigaBytesId, double(bytes * (1.0f / 1073741824.0f)));
  if (size > 0x100000ull) return FormatString(kMegaBytesId, double(bytes * (1.0f / 1048576.0f)));
  if (size > 1024ull) return FormatString(kKiloBytesId, double(bytes * (1.0f / 1024.0f)));
  String r = FormatString(L"%I64d ", (long long)size);
  r += xLoadString(kBytesId);
  return r;
}

String GetFileDateString(const CXTime& time, bool withDate, bool withTime, bool longDate) {
  String r;
  struct tm fields = {};
  // With neither part wanted, or when the time has no local form, the result is empty.
  if ((!withDate && !withTime) || !time.GetLocalTm(&fields)) return r;
  // wcsftime returns 0 when a text does not fit, and the buffer content is then unspecified; such
  // a part is left out. The names and the short date follow the LC_TIME locale in force.
  wchar_t buffer[255];
  if (withDate) {
    // The locale's own date form, or weekday, day, month and year in full.
    if (std::wcsftime(buffer, 255, longDate ? L"%A %d %B %Y" : L"%x", &fields) > 0) r = buffer;
  }
  if (withTime) {
    r += L' ';
    if (std::wcsftime(buffer, 255, L"%H:%M", &fields) > 0) r += buffer;
  }
  return r;
}

// --- cleaning and case --------------------------------------------------------------

String LowerCaseString(const String& text) { return Lowered(text); }

void CapitalizeText(String& text) {
  if (text.IsEmpty()) return;
  // The whole text is lowered first, so "num LOCK" becomes "Num lock".
  text.MakeLower();
  text.SetAt(0, wchar_t(std::towupper(wint_t(text[0]))));
}

String CleanText(const String& text) {
  String r(text);
  // Takes out the ampersands that mark menu mnemonics: "&Open" becomes "Open".
  r.Remove(L'&');
  return r;
}

String CleanEnhancedText(const String& text) {
  String out;
  bool removed = false;
  int p = 0;
  while (p < text.GetLength()) {
    // Each round copies the text before a tag and continues after its closing bracket.
    const int open = text.Find(L'<', p);
    if (open < 0) break;
    const int close = text.Find(L'>', open + 1);
    // An opening bracket that is never closed is no tag; it is kept together with all that
    // follows.
    if (close < 0) {
      out += text.Mid(p);
      return out;
    }
    out += text.Mid(p, open - p);
    p = close + 1;
    removed = true;
  }
  // Without a single tag nothing has been copied to out yet, so the input itself is the answer.
  if (!removed) return text;
  // The text that follows the last tag belongs to it too.
  if (p < text.GetLength()) out += text.Mid(p);
  return out;
}

void RemoveDiacritics(String& text) {
  const DiacriticsMap& map = Diacritics();
  text.ReleaseBuffer(-1);
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    wchar_t plain;
    // One character replaces one, so the length and the remaining positions stay valid.
    if (map.Find(text[i], plain)) text.SetAt(i, plain);
  }
}

void RemoveDiacritics(CXTString<char>& text) {
  const DiacriticsMap& map = Diacritics();
  text.ReleaseBuffer(-1);
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    wchar_t plain;
    // The byte is read as unsigned, because a negative char would not find its entry among 0xC1 to
    // 0xFC. The entry for 0x161 cannot be reached from a single byte.
    if (map.Find(wchar_t(static_cast<unsigned char>(text[i])), plain)) text.SetAt(i, char(plain & 0xFF));
  }
}

String CText(const String& text) { return Scramble(text, 1); }

// Undoes CText for texts whose characters all lie in 0 to 255; higher bits were dropped when
// scrambling.
String DText(const String& text) { return Scramble(text, -1); }

// --- comparing and finding -------------------------------------------------------------

int StringCompare(const String& a, const String& b, bool caseSensitive) {
  return caseSensitive ? CompareUtf16(a, b) : a.CompareNoCase(b);
}

int StringFind(const String& text, const String& sub, bool caseSensitive) {
  if (caseSensitive) return text.Find(static_cast<const wchar_t*>(sub), 0);
  // The position comes from the lowered copies but is meant for the original text, so lowering has
  // to keep every character in its place.
  return Lowered(text).Find(static_cast<const wchar_t*>(Lowered(sub)), 0);
}

int StringFindNoCase(const String& text, const String& sub, bool atStart) {
  // An empty text or an empty search text counts as not found.
  if (text.IsEmpty() || sub.IsEmpty()) return -1;
  const int pos = Lowered(text).Find(static_cast<const wchar_t*>(Lowered(sub)), 0);
  // Find reports the first occurrence, so a position other than 0 means that the text does not
  // begin with sub.
  return atStart && pos != 0 ? -1 : pos;
}

bool StringRemoveNoCase(String& text, const String& sub, bool atStart) {
  const int pos = StringFindNoCase(text, sub, atStart);
  if (pos < 0) return false;
  // Only the first occurrence goes. The length of sub fits the original text because lowering is
  // expected to keep lengths.
  text.Delete(pos, sub.GetLength());
  return true;
}

// --- string arrays and sets ------------------------------------------------------------

int ExtractString(const String& text, CXStringArrayW& out) {
  // The previous content of out is dropped even when text is empty, in which case 0 is returned.
  out.RemoveAll(false);
  int added = 0, p = 0;
  const int n = text.GetLength();
  while (p < n) {
    const int q = text.Find(kFieldSeparator, p);
    if (q < 0) break;
    out.Add(text.Mid(p, q - p));
    ++added;
    p = q + 1;
  }
  // The rest after the last separator counts only when it is not empty: "a|" gives one field,
  // while "a||b" gives three, the middle one empty.
  if (p < n) {
    out.Add(text.Mid(p));
    ++added;
  }
  return added;
}

int FindInStringArray(const CXStringArrayW& array, const String& text, bool caseSensitive) {
  // The search text is lowered once, before the loop, and each element as it is compared.
  const String key = caseSensitive ? text : Lowered(text);
  for (int i = 0; i < array.GetSize(); ++i) {
    const bool equal = caseSensitive ? array[i] == key : Lowered(array[i]) == key;
    if (equal) return i;
  }
  return -1;
}

void CopyStringArray(CXStringArrayW& dst, const CXStringArrayW& src, bool removeAll, bool lowerCase) {
  if (removeAll) dst.RemoveAll(false);
  const int n = src.GetSize();  // src may be dst
  for (int i = 0; i < n; ++i) {
    // Copied into a local first: when both arrays are the same, Add may move the storage that
    // src[i] refers to.
    const String element = lowerCase ? Lowered(src[i]) : src[i];
    dst.Add(element);
  }
}

namespace {

// Orders file names by their number (the digits of the name, -1 for none):
// two numbers that differ and are both known decide, the texts without
// case otherwise. Each name is parsed once; the merge sort stays within
// bounds although the rule mixes two orders.
std::atomic<FileNumberParser> g_fileNumberParser{nullptr};

void SortByFileNumber(CXStringArrayW& array) {
  const int count = array.GetSize();
  if (count < 2) return;
  std::vector<int> numbers(size_t(count), -1);
  // The parser is read once, so replacing it during a sort has no effect on that sort. Without one
  // every number stays -1 and the texts alone decide.
  if (const FileNumberParser parse = g_fileNumberParser.load())
    for (int i = 0; i < count; ++i) numbers[size_t(i)] = parse(array[i]);
  std::vector<int> order(static_cast<size_t>(count));
  // Positions are sorted instead of strings, which keeps each parsed number attached to its name.
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int na = numbers[size_t(a)], nb = numbers[size_t(b)];
    // Names numbered 2 and 10 come out in that order, although as text "img10" precedes "img2".
    if (na != nb && na != -1 && nb != -1) return na < nb;
    return std::wcscmp(Lowered(array[a]), Lowered(array[b])) < 0;
  });
  // The result is built in a second array, since writing in place would overwrite names that are
  // still to be read.
  CXStringArrayW sorted;
  sorted.SetSize(count);
  for (int i = 0; i < count; ++i) sorted[i] = array[order[size_t(i)]];
  for (int i = 0; i < count; ++i) array[i] = sorted[i];
}

}  // namespace

// A null parser is allowed and turns the ordering by number off.
void SetFileNumberParser(FileNumberParser parser) { g_fileNumberParser = parser; }

void SortStringArray(CXStringArrayW& array, _CompareStringsEnum mode) {
  // An unknown mode leaves the array unchanged. qsort promises no order among equal elements,
  // whereas the sort by file number keeps their sequence.
  int (*compare)(const void*, const void*) = nullptr;
  switch (mode) {
    case COMPARE_NO_CASE: compare = CompareNoCase; break;
    case COMPARE_ORDINAL: compare = CompareOrdinal; break;
    case COMPARE_COLLATE_NO_CASE: compare = CompareCollateNoCase; break;
    case COMPARE_COLLATE: compare = CompareCollate; break;
    case COMPARE_FILE_NUMBER: SortByFileNumber(array); return;
    default: return;
  }
  // Strings move by their bytes, so the C run time's sort may swap them.
  if (array.GetSize() > 1) std::qsort(array.GetData(), size_t(array.GetSize()), sizeof(String), compare);
}

int StringToHash(const CXStringArrayW& array, CXStringSetW& set, bool lowerCase, bool keep) {
  // The set is emptied and sized for the array only when its content is not to be kept.
  if (!keep) {
    set.Clear();
    set.InitHashTable(unsigned(array.GetSize()));
  }
  for (int i = 0; i < array.GetSize(); ++i) set.Insert(lowerCase ? Lowered(array[i]) : array[i]);
  // Counts the whole set: duplicates count once, and with keep the earlier entries are included.
  return int(set.GetCount());
}

String GetUniqueName(CXStringSetW& names, const String& base, int maxLength, bool noDash) {
  // Shortens the base, not the suffix: "Layer" with "-0" and a limit of 6 becomes "Laye-0". Since
  // the suffix is never cut, successive numbers stay distinct, but a limit shorter than the suffix
  // is exceeded. A limit of 0 or less means none.
  auto candidate = [&](const String& suffix) {
    if (maxLength <= 0) return base + suffix;
    const int keep = maxLength - suffix.GetLength();
    return (keep > 0 ? base.Left(keep) : String()) + suffix;
  };
  // The plain base is tried first. An empty name is never accepted, so an empty base leads to
  // "-0", or to "0" with noDash.
  String name = candidate(String());
  for (int n = 0; name.IsEmpty() || names.IsFound(name); ++n)
    name = candidate(FormatString(noDash ? L"%d" : L"-%d", n));
  // Recording the name makes the next call with the same set choose a different one.
  names.Insert(name);
  return name;
}

// --- parsing ---------------------------------------------------------------------------

bool ConvertText2Time(const String& text, CXTime& out) {
  const CXTime now = CXTime::GetTickCount();
  struct tm fields = {};
  now.GetLocalTm(&fields);
  // struct tm counts years from 1900 and months from 0.
  int year = fields.tm_year + 1900, month = fields.tm_mon + 1, day = fields.tm_mday;
  int hour = fields.tm_hour, minute = fields.tm_min, second = fields.tm_sec;
  // Fields that the text does not supply keep the current local values: "2020:5:17" sets the date
  // and leaves the time of day as it is now.
  const int read = text.ScanS(L"%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  // On each failure below, out holds the current time.
  out = now;
  // Nothing readable, or a date out of range, is a failure.
  if (read <= 0 || day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 2037) return false;
  bool ok = false;
  {
    CXThreadExceptionScope scope;
    try {
      // The check above allows day 31 in every month, so an impossible date such as 30 February
      // gets as far as this constructor. A CXException thrown here becomes a plain false.
      out = CXTime(year, month, day, hour, minute, second, -1);
      ok = true;
    } catch (CXException*) {
      out = now;
    }
  }
  return ok;
}
