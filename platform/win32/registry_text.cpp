/*
 * Turns the registry editor's export text into a tree of RegKey and back, and supplies the lookup
 * and edit operations on that tree. Reading decodes the bytes to wide text, lets a Parser build
 * keys and values line by line, then sorts the sub-keys; a rejected text leaves the root empty.
 * Writing walks the tree from the root and emits UTF-16 units, which are split into bytes at the
 * end. Both directions and the tree operations share one caseless name comparison, and the sub-key
 * lookups are binary searches that work only while sub-keys stay in that order.
 */
#include "platform/win32/registry_text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/win32/unicode_units.h"

namespace win32_registry {

namespace {

constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;

constexpr wchar_t kHeader[] = L"Windows Registry Editor Version 5.00";
constexpr size_t kWrapColumn = 76;

// Upper-casing independent of the process locale: the Unicode tables of
// C.UTF-8, or ASCII where that locale is missing.
wchar_t Upper(wchar_t c) {
  // Made once, on the first call, and kept for the life of the process; initialising a
  // function-level static is thread-safe.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // ASCII is answered without the locale, so these letters fold the same way even where newlocale
  // failed.
  if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
  return unicode != static_cast<locale_t>(nullptr) ? static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), unicode))
                                                   : c;
}

bool HasControl(const std::wstring& name) {
  return std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// A binary search, so keys must already be in CompareNames order. It yields the first key not less
// than name, which is also the place to insert it; callers still have to test for equality. Keys
// is a template parameter so that const and non-const lists both work.
template <class Keys>
auto LowerBound(Keys& keys, const std::wstring& name) {
  return std::lower_bound(keys.begin(), keys.end(), name,
                          [](const std::unique_ptr<RegKey>& k, const std::wstring& n) { return CompareNames(k->name, n) < 0; });
}

// --- reading -----------------------------------------------------------------

bool DecodeFile(const uint8_t* bytes, size_t size, std::wstring& text) {
  // The byte-order mark picks the encoding. After FF FE an odd size would leave half a unit and is
  // refused; the mark alone gives an empty text.
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    if (size % 2 != 0) return false;
    std::u16string units((size - 2) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    text = win32_text::FromUtf16(units.data(), units.size());
    return true;
  }
  size_t skip = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  return win32_text::FromUtf8(reinterpret_cast<const char*>(bytes) + skip, size - skip, text);
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring Trim(const std::wstring& s) {
  size_t a = 0;
  size_t b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// 1 to maxDigits hex digits, the whole of text.
bool ParseHex(const std::wstring& text, size_t maxDigits, uint32_t& value) {
  // The length check also guards the shift below: at most 8 digits fit in 32 bits, so no digit is
  // pushed out. "1f" gives 1, then 1 * 16 + 15 = 31.
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (wchar_t c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return true;
}

// A quoted text from position pos (at the opening quote) of line; pos ends
// past the closing quote. Only "\\" and "\"" are escapes; any other "\" is
// kept as it stands.
bool ParseQuoted(const std::wstring& line, size_t& pos, std::wstring& out) {
  out.clear();
  for (size_t i = pos + 1; i < line.size(); ++i) {
    const wchar_t c = line[i];
    if (c == L'"') {
      pos = i + 1;
      return true;
    }
    // Stepping i here makes the push below take the escaped character instead of the backslash.
    // The text a\\b yields a\b, while a\nb keeps both the backslash and the n.
    if (c == L'\\' && i + 1 < line.size() && (line[i + 1] == L'\\' || line[i + 1] == L'"')) ++i;
    out.push_back(line[i]);
  }
  // The line ended without a closing quote; pos is left where it was.
  return false;
}

// Low byte first. "Hi" with a terminator becomes 48 00 69 00 00 00.
std::vector<uint8_t> Utf16Bytes(const std::wstring& text, bool terminated) {
  const std::u16string units = win32_text::ToUtf16(text.data(), text.size());
  std::vector<uint8_t> data;
  data.reserve(2 * units.size() + 2);
  for (char16_t u : units) {
    data.push_back(static_cast<uint8_t>(u & 0xFF));
    data.push_back(static_cast<uint8_t>(u >> 8));
  }
  if (terminated) data.insert(data.end(), {0, 0});
  return data;
}

bool ParseBytes(const std::wstring& list, std::vector<uint8_t>& data) {
  data.clear();
  const std::wstring all = Trim(list);
  if (all.empty()) return true;
  size_t start = 0;
  // The bound is <= so that a list ending in a comma gets one more round with an empty token. For
  // "01,02," that round has start = 6 = size and leaves through the break. Without a final comma,
  // start ends at size + 1 and the loop stops.
  while (start <= all.size()) {
    size_t comma = all.find(L',', start);
    if (comma == std::wstring::npos) comma = all.size();
    const std::wstring token = Trim(all.substr(start, comma - start));
    uint32_t byte = 0;
    // Just one trailing comma after at least one byte is forgiven. A lone "," or the gap in
    // "01,,02" reaches ParseHex as an empty token and fails.
    if (token.empty() && comma == all.size() && !data.empty()) break;  // a final comma
    if (!ParseHex(token, 2, byte)) return false;
    if (data.size() >= kMaxValueSize) return false;
    data.push_back(static_cast<uint8_t>(byte));
    start = comma + 1;
  }
  return true;
}

// Reads the text in one pass. It keeps references to the text, the root name and the root, so
// these must outlive it. Run comes first, then SortSubKeys once Run has succeeded; until then
// sub-keys stand in file order and the lookups of RegKey must not be used on them.
class Parser {
 public:
  Parser(const std::wstring& text, const std::wstring& rootName, RegKey& root)
      : m_text(text), m_rootName(rootName), m_root(root) {}

  bool Run() {
    bool header = false;
    while (NextLine()) {
      const std::wstring line = Trim(m_line);
      // Blank lines may precede the header, but a comment may not, since the first line with
      // content must equal the header.
      if (!header) {
        if (line.empty()) continue;
        if (line != kHeader) return false;
        header = true;
        continue;
      }
      if (line.empty() || line[0] == L';') continue;
      if (line[0] == L'[') {
        if (!Section(line)) return false;
      } else if (line[0] == L'"' || line[0] == L'@') {
        if (!Value(line)) return false;
      } else {
        return false;
      }
    }
    // Still false when the text held nothing but blank lines.
    return header;
  }

  size_t LineNumber() const { return m_lineNumber; }

 private:
  bool NextLine() {
    if (m_pos >= m_text.size()) return false;
    size_t end = m_text.find(L'\n', m_pos);
    if (end == std::wstring::npos) end = m_text.size();
    m_line = m_text.substr(m_pos, end - m_pos);
    if (!m_line.empty() && m_line.back() == L'\r') m_line.pop_back();
    // May end up one past the size of the text, which the test at the top accepts. A text ending
    // in a line feed therefore yields no extra empty line.
    m_pos = end + 1;
    ++m_lineNumber;
    return true;
  }

  bool Section(const std::wstring& line) {
    // The last bracket closes the section and must end the line, so a key name may itself contain
    // "]".
    const size_t close = line.rfind(L']');
    if (close == std::wstring::npos || close + 1 != line.size()) return false;
    const std::wstring path = line.substr(1, close - 1);
    if (path.empty() || path[0] == L'-') return false;
    size_t part = path.find(L'\\');
    // Without a backslash part is npos, and the whole path is compared as the root name. The loop
    // below is then skipped and the section means the root itself.
    if (CompareNames(path.substr(0, part), m_rootName) != 0) return false;
    RegKey* key = &m_root;
    size_t depth = 0;
    while (part != std::wstring::npos) {
      const size_t next = path.find(L'\\', part + 1);
      const std::wstring name = path.substr(part + 1, next == std::wstring::npos ? std::wstring::npos : next - part - 1);
      // An empty name, from a doubled or trailing backslash, fails the name check. Depth counts
      // the levels below the root, so 512 pass and the 513th is refused.
      if (!IsValidKeyName(name) || ++depth > kMaxKeyDepth) return false;
      key = Child(*key, name);
      part = next;
    }
    // Set after the whole path is accepted; the values that follow go to this key until the next
    // section.
    m_key = key;
    return true;
  }

  bool Value(const std::wstring& first) {
    if (m_key == nullptr) return false;
    RegValue value;
    // Right for the "@" form, which leaves the name empty. A quoted empty name also ends up as the
    // default value.
    size_t pos = 1;
    if (first[0] == L'"') {
      pos = 0;
      if (!ParseQuoted(first, pos, value.name) || !IsValidValueName(value.name)) return false;
    }
    while (pos < first.size() && IsBlank(first[pos])) ++pos;
    if (pos >= first.size() || first[pos] != L'=') return false;
    ++pos;
    while (pos < first.size() && IsBlank(first[pos])) ++pos;
    std::wstring data = first.substr(pos);

    if (!data.empty() && data[0] == L'"') {
      size_t end = 0;
      std::wstring text;
      if (!ParseQuoted(data, end, text) || !Trim(data.substr(end)).empty()) return false;
      value.type = kRegSz;
      value.data = Utf16Bytes(text, true);
      // The size counts the two terminator bytes as well.
      if (value.data.size() > kMaxValueSize) return false;
    } else if (data.compare(0, 6, L"dword:") == 0) {
      uint32_t number = 0;
      if (!ParseHex(Trim(data.substr(6)), 8, number)) return false;
      value.type = kRegDword;
      // Stored little-endian: dword:2a becomes 2a 00 00 00.
      value.data = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
                    static_cast<uint8_t>(number >> 24)};
    } else if (data.compare(0, 3, L"hex") == 0) {
      size_t colon = data.find(L':');
      if (colon == std::wstring::npos) return false;
      const std::wstring kind = data.substr(3, colon - 3);
      uint32_t type = kRegBinary;
      // "hex:" has no kind and stays REG_BINARY, "hex(2):" has the kind "(2)" and gives type 2.
      // The minimum of 3 characters refuses "()".
      if (!kind.empty() && (kind.size() < 3 || kind.front() != L'(' || kind.back() != L')' ||
                            !ParseHex(kind.substr(1, kind.size() - 2), 8, type)))
        return false;
      std::wstring list = data.substr(colon + 1);
      // Continued lines: a final "\" joins the next line, its leading blanks dropped.
      for (;;) {
        while (!list.empty() && IsBlank(list.back())) list.pop_back();
        if (list.empty() || list.back() != L'\\') break;
        list.pop_back();
        // The length is tested before each join, so endless continuations can't grow the list
        // without bound. A backslash on the last line of the text fails, as nothing follows it.
        // NextLine overwrites m_line, but first refers to the trimmed copy in Run and stays
        // intact.
        if (list.size() > 4 * kMaxValueSize || !NextLine()) return false;
        list += Trim(m_line);
      }
      value.type = type;
      if (!ParseBytes(list, value.data)) return false;
    } else {
      return false;
    }
    Store(*m_key, std::move(value));
    return true;
  }

  const std::wstring& m_text;
  const std::wstring& m_rootName;
  RegKey& m_root;
  // Keys and values are found through indexes by upper-cased name while
  // the file is read, and sub-keys put in name order at the end, so that a
  // key with very many entries in any order reads in n log n.
  RegKey* Child(RegKey& parent, const std::wstring& name) {
    // The address of a key serves as its identity. It holds while siblings are added, because
    // subKeys stores pointers and not the keys themselves.
    auto& children = m_children[&parent];
    // For a name already present emplace changes nothing and returns the old entry, which is how
    // repeated sections merge. The spelling met first is kept.
    auto [at, added] = children.emplace(UpperName(name), nullptr);
    if (added) {
      parent.subKeys.push_back(std::make_unique<RegKey>());
      parent.subKeys.back()->name = name;
      at->second = parent.subKeys.back().get();
    }
    return at->second;
  }

  void Store(RegKey& key, RegValue value) {
    auto& values = m_values[&key];
    // The index the value would get if new. An index is stored, not a pointer, because the vector
    // moves its values as it grows.
    auto [at, added] = values.emplace(UpperName(value.name), key.values.size());
    if (added) {
      key.values.push_back(std::move(value));
    } else {
      // A repeated name replaces type and data but keeps its place and first spelling.
      key.values[at->second].type = value.type;
      key.values[at->second].data = std::move(value.data);
    }
  }

 public:
  void SortSubKeys() {
    // A key gets an entry here when its first sub-key is made, so this reaches each list that
    // needs sorting. Names in a list differ even without case, so no two compare equal.
    for (auto& entry : m_children)
      std::sort(entry.first->subKeys.begin(), entry.first->subKeys.end(),
                [](const std::unique_ptr<RegKey>& a, const std::unique_ptr<RegKey>& b) {
                  return CompareNames(a->name, b->name) < 0;
                });
  }

 private:
  // Folds character by character exactly as CompareNames does, so two names share an index entry
  // just when CompareNames returns 0.
  static std::wstring UpperName(const std::wstring& name) {
    std::wstring upper(name);
    for (wchar_t& c : upper) c = Upper(c);
    return upper;
  }

  std::unordered_map<RegKey*, std::unordered_map<std::wstring, RegKey*>> m_children;
  std::unordered_map<RegKey*, std::unordered_map<std::wstring, size_t>> m_values;
  // Null until the first section; a value line before that is refused.
  RegKey* m_key = nullptr;
  size_t m_pos = 0;
  size_t m_lineNumber = 0;
  std::wstring m_line;
};

// --- writing -----------------------------------------------------------------

void Append(std::u16string& out, const std::wstring& text) { out += win32_text::ToUtf16(text.data(), text.size()); }

void AppendAscii(std::u16string& out, const char* text) {
  while (*text != '\0') out.push_back(static_cast<char16_t>(*text++));
}

void AppendQuoted(std::u16string& out, const std::wstring& text) {
  out.push_back(u'"');
  for (char16_t u : win32_text::ToUtf16(text.data(), text.size())) {
    // Each backslash is doubled here, though ParseQuoted would also accept a single one. That
    // keeps a name or text ending in a backslash from escaping its closing quote.
    if (u == u'\\' || u == u'"') out.push_back(u'\\');
    out.push_back(u);
  }
  out.push_back(u'"');
}

// A REG_SZ that the quoted form carries exactly: whole UTF-16 units ending
// in the one terminator, no control character.
bool IsPlainText(const RegValue& value, std::wstring& text) {
  const std::vector<uint8_t>& d = value.data;
  if (value.type != kRegSz || d.size() < 2 || d.size() % 2 != 0) return false;
  // The terminator is left out of the units, so a value of two zero bytes is the empty text.
  std::u16string units(d.size() / 2 - 1, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(d[2 * i] | (d[2 * i + 1] << 8));
  if (d[d.size() - 2] != 0 || d[d.size() - 1] != 0) return false;
  // An embedded zero unit is caught here too. Such a value, or one with a line break, is written
  // as hex(1) instead.
  for (char16_t u : units)
    if (u < 0x20 || u == 0x7F) return false;
  text = win32_text::FromUtf16(units.data(), units.size());
  return true;
}

void AppendData(std::u16string& out, const RegValue& value) {
  static const char kDigits[] = "0123456789abcdef";
  std::wstring text;
  if (IsPlainText(value, text)) {
    AppendQuoted(out, text);
    return;
  }
  const std::vector<uint8_t>& d = value.data;
  char prefix[24];
  // A REG_DWORD of another size can't use this form and falls through to hex(4).
  if (value.type == kRegDword && d.size() == 4) {
    // The top byte is widened to unsigned first, since shifting a promoted int by 24 could reach
    // the sign bit.
    const uint32_t n = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
    snprintf(prefix, sizeof prefix, "dword:%08x", n);
    AppendAscii(out, prefix);
    return;
  }
  if (value.type == kRegBinary) {
    snprintf(prefix, sizeof prefix, "hex:");
  } else {
    snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
  }
  AppendAscii(out, prefix);
  // Counts the units after the last line feed, so the value name and the prefix use up part of the
  // first line.
  size_t column = out.size() - out.rfind(u'\n') - 1;
  for (size_t i = 0; i < d.size(); ++i) {
    out.push_back(static_cast<char16_t>(kDigits[d[i] >> 4]));
    out.push_back(static_cast<char16_t>(kDigits[d[i] & 0xF]));
    column += 2;
    if (i + 1 == d.size()) break;
    out.push_back(u',');
    // The comma just written is counted. A continued line starts at 2 and gains 3 per byte, so it
    // breaks after 25 bytes, at column 77.
    if (++column >= kWrapColumn) {
      AppendAscii(out, "\\\r\n  ");
      column = 2;
    }
  }
}

// Recursive, one level per level of nesting. A key without values or sub-keys still gets its
// section line and so survives a round trip.
void AppendKey(std::u16string& out, const RegKey& key, const std::wstring& path) {
  out.push_back(u'[');
  Append(out, path);
  AppendAscii(out, "]\r\n");
  for (const RegValue& value : key.values) {
    if (value.name.empty()) {
      out.push_back(u'@');
    } else {
      AppendQuoted(out, value.name);
    }
    out.push_back(u'=');
    AppendData(out, value);
    AppendAscii(out, "\r\n");
  }
  AppendAscii(out, "\r\n");
  for (const auto& sub : key.subKeys) AppendKey(out, *sub, path + L"\\" + sub->name);
}

}  // namespace

int CompareNames(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wchar_t x = Upper(a[i]);
    const wchar_t y = Upper(b[i]);
    // The order is that of the upper-cased characters, so "a" (0x41 once folded) comes before "_"
    // (0x5F).
    if (x != y) return x < y ? -1 : 1;
  }
  // With a common beginning the shorter name comes first: "Soft" before "Software".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsValidKeyName(const std::wstring& name) {
  return !name.empty() && name.size() <= kMaxKeyNameLength && name.find(L'\\') == std::wstring::npos &&
         !HasControl(name);
}

bool IsValidValueName(const std::wstring& name) { return name.size() <= kMaxValueNameLength && !HasControl(name); }

RegKey* RegKey::FindSubKey(const std::wstring& keyName) const {
  auto it = LowerBound(subKeys, keyName);
  return it != subKeys.end() && CompareNames((*it)->name, keyName) == 0 ? it->get() : nullptr;
}

RegKey* RegKey::AddSubKey(const std::wstring& keyName, bool* created) {
  auto it = LowerBound(subKeys, keyName);
  // The search yields a neighbour when the name is missing, hence the comparison.
  const bool exists = it != subKeys.end() && CompareNames((*it)->name, keyName) == 0;
  if (created != nullptr) *created = !exists;
  if (exists) return it->get();
  auto key = std::make_unique<RegKey>();
  key->name = keyName;
  // Inserting at the place found keeps the list sorted. The returned pointer stays valid when
  // siblings are added later, as just the owning pointers move.
  return subKeys.insert(it, std::move(key))->get();
}

bool RegKey::RemoveSubKey(const std::wstring& keyName) {
  auto it = LowerBound(subKeys, keyName);
  if (it == subKeys.end() || CompareNames((*it)->name, keyName) != 0) return false;
  // Destroys the key with its whole subtree, so pointers to anything in it become invalid.
  subKeys.erase(it);
  return true;
}

// A linear search, since values stand in order of creation. The result points into the vector and
// may dangle once a value is added or removed.
RegValue* RegKey::FindValue(const std::wstring& valueName) {
  for (RegValue& v : values)
    if (CompareNames(v.name, valueName) == 0) return &v;
  return nullptr;
}

const RegValue* RegKey::FindValue(const std::wstring& valueName) const {
  // The other overload changes nothing itself, and the result is handed out as const again.
  return const_cast<RegKey*>(this)->FindValue(valueName);
}

void RegKey::SetValue(RegValue value) {
  // An existing value keeps its place and the spelling of its name.
  if (RegValue* old = FindValue(value.name)) {
    old->type = value.type;
    old->data = std::move(value.data);
  } else {
    values.push_back(std::move(value));
  }
}

bool RegKey::RemoveValue(const std::wstring& valueName) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (CompareNames(it->name, valueName) == 0) {
      values.erase(it);
      return true;
    }
  return false;
}

bool ParseHiveText(const uint8_t* bytes, size_t size, const std::wstring& rootName, RegKey& root, size_t* errorLine) {
  root = RegKey();
  if (errorLine != nullptr) *errorLine = 0;
  std::wstring text;
  if (size > kMaxHiveFileSize || !DecodeFile(bytes, size, text)) {
    if (errorLine != nullptr) *errorLine = 1;
    return false;
  }
  if (text.empty()) return true;
  Parser parser(text, rootName, root);
  if (parser.Run()) {
    // Needed before the tree is handed out, because the parser appends sub-keys in file order.
    parser.SortSubKeys();
    return true;
  }
  // Drops the keys and values read before the fault.
  root = RegKey();
  if (errorLine != nullptr) *errorLine = parser.LineNumber() > 0 ? parser.LineNumber() : 1;
  return false;
}

std::string FormatHiveText(const RegKey& root, const std::wstring& rootName) {
  std::u16string text;
  AppendAscii(text, "Windows Registry Editor Version 5.00\r\n\r\n");
  AppendKey(text, root, rootName);
  std::string bytes;
  // Two bytes for the mark and two per unit, so the string doesn't reallocate while it is filled.
  bytes.reserve(2 + 2 * text.size());
  bytes.push_back('\xFF');
  bytes.push_back('\xFE');
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace win32_registry
