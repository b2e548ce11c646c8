// Conversion between the two text widths, the UTF-16 code-unit forms of
// wide text, and the conversion helpers.
//
// The ANSI code page is Windows-1252 whatever the host locale, so text from
// Windows files reads the same here; UTF-8 is decoded and encoded directly
// with the Windows rules (each invalid sequence becomes U+FFFD); every other
// code page goes to iconv as "CP<n>".
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xstring_chars.h"

namespace {

constexpr int kCodePageAnsi = 1252;
constexpr int kCodePageUtf8 = 65001;
constexpr wchar_t kReplacement = 0xFFFD;
// The longest text a string holds: lengths cross its interface as int.
constexpr int64_t kMaxChars = INT32_MAX - 1;

// The code page an encoding stands for.
int CodePageOf(xStringEncoding e) {
  switch (int(e)) {
    case xEncodingDefault:
    case xEncodingAnsi:
    case xEncodingUtf16:  // not 8-bit forms: the ANSI page, as the thread's page
    case xEncodingUtf16Alt:
      return kCodePageAnsi;
    case xEncodingUtf8:
      return kCodePageUtf8;
    default:
      return int(e);
  }
}

// iconv's name for a Windows code page.
std::string IconvName(int cp) {
  struct Alias {
    int cp;
    const char* name;
  };
  static const Alias kAliases[] = {
      {20127, "ASCII"},       {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
      {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},
      {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
      {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
      {20866, "KOI8-R"},      {21866, "KOI8-U"},      {10000, "MACINTOSH"},
      {20932, "EUC-JP"},      {51932, "EUC-JP"},      {51949, "EUC-KR"},
      {54936, "GB18030"},     {50220, "ISO-2022-JP"},
  };
  for (const Alias& a : kAliases)
    if (a.cp == cp) return a.name;
  return "CP" + std::to_string(cp);
}

// Per-thread cache of open converters, one per code page and direction.
class IconvCache {
 public:
  ~IconvCache() {
    for (Entry& e : m_entries) iconv_close(e.cd);
  }
  // A converter reset to its initial state, or null when iconv lacks the page.
  iconv_t Get(int cp, bool toWide) {
    for (Entry& e : m_entries)
      if (e.cp == cp && e.toWide == toWide) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    const std::string name = IconvName(cp);
    iconv_t cd = toWide ? iconv_open("WCHAR_T", name.c_str()) : iconv_open(name.c_str(), "WCHAR_T");
    if (cd == iconv_t(-1)) return nullptr;
    m_entries.push_back({cp, toWide, cd});
    return cd;
  }

 private:
  struct Entry {
    int cp;
    bool toWide;
    iconv_t cd;
  };
  std::vector<Entry> m_entries;
};

IconvCache& Converters() {
  thread_local IconvCache cache;
  return cache;
}

// The five bytes Windows-1252 leaves undefined map to the C1 controls of the
// same value, as on Windows; iconv rejects them.
bool IsAnsiHole(unsigned v) { return v == 0x81 || v == 0x8D || v == 0x8F || v == 0x90 || v == 0x9D; }

bool IsAscii(const char* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  return true;
}

bool IsAscii(const wchar_t* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (uint32_t(p[i]) >= 0x80) return false;
  return true;
}

// The wide characters that stand for the bytes of a host name that are not
// valid UTF-8: U+DC80 .. U+DCFF, which no valid UTF-8 gives.
constexpr uint32_t kEscapedByteBase = 0xDC00;
bool IsEscapedByte(uint32_t c) { return c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF; }

// UTF-8 to wide text; out holds at least n characters. Returns the count.
// A broken sequence becomes one replacement character, or with escapeBytes
// one escaped character per byte.
int64_t DecodeUtf8(const unsigned char* s, int64_t n, wchar_t* out, bool escapeBytes = false) {
  int64_t w = 0;
  int64_t i = 0;
  while (i < n) {
    const unsigned b = s[i];
    if (b < 0x80) {
      out[w++] = wchar_t(b);
      ++i;
      continue;
    }
    int need;
    uint32_t cp;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
      out[w++] = escapeBytes ? wchar_t(kEscapedByteBase + b) : kReplacement;
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a broken sequence becomes one
    // replacement character and the next byte starts afresh.
    int64_t j = i + 1;
    int got = 0;
    while (got < need && j < n) {
      const unsigned c = s[j];
      const unsigned l = got == 0 ? lo : 0x80, h = got == 0 ? hi : 0xBF;
      if (c < l || c > h) break;
      cp = (cp << 6) | (c & 0x3F);
      ++got;
      ++j;
    }
    if (got == need)
      out[w++] = wchar_t(cp);
    else if (!escapeBytes)
      out[w++] = kReplacement;
    else
      for (int64_t k = i; k < j; ++k) out[w++] = wchar_t(kEscapedByteBase + s[k]);
    i = j;
  }
  return w;
}

// Bytes that one wide character takes in UTF-8 (invalid values take the 3
// bytes of U+FFFD; with escapeBytes an escaped byte takes its one byte).
int Utf8Size(uint32_t c, bool escapeBytes = false) {
  if (c < 0x80 || (escapeBytes && IsEscapedByte(c))) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000 || c > 0x10FFFF) return 3;
  return 4;
}

int64_t EncodeUtf8(const wchar_t* p, int64_t n, char* out, bool escapeBytes = false) {
  int64_t w = 0;
  for (int64_t i = 0; i < n; ++i) {
    uint32_t c = uint32_t(p[i]);
    if (escapeBytes && IsEscapedByte(c)) {
      out[w++] = char(c - kEscapedByteBase);
      continue;
    }
    w += xEncodeUtf8(c, out + w);
  }
  return w;
}

}  // namespace

int xEncodeUtf8(uint32_t c, char* out) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (c >> 18));
  out[1] = char(0x80 | ((c >> 12) & 0x3F));
  out[2] = char(0x80 | ((c >> 6) & 0x3F));
  out[3] = char(0x80 | (c & 0x3F));
  return 4;
}

bool xConvertToWide(const char* p, int64_t n, xStringEncoding e, CXTString<wchar_t>& out) {
  out.GetBufferSetLength(0);
  if (p == nullptr) return false;
  if (n < 0) n = int64_t(std::strlen(p));
  if (n > kMaxChars) return false;
  const int cp = CodePageOf(e);
  // Every byte gives at most one wide character in every code page.
  if (cp == kCodePageUtf8) {
    wchar_t* w = out.GetBufferSetLength(int(n));
    out.GetBufferSetLength(int(DecodeUtf8(reinterpret_cast<const unsigned char*>(p), n, w)));
    return true;
  }
  if (cp == kCodePageAnsi && IsAscii(p, n)) {
    wchar_t* w = out.GetBufferSetLength(int(n));
    for (int64_t i = 0; i < n; ++i) w[i] = wchar_t(static_cast<unsigned char>(p[i]));
    return true;
  }
  iconv_t cd = Converters().Get(cp, true);
  if (cd == nullptr) return false;
  wchar_t* w = out.GetBufferSetLength(int(n));
  char* in = const_cast<char*>(p);
  size_t inLeft = size_t(n);
  char* dst = reinterpret_cast<char*>(w);
  size_t dstLeft = size_t(n) * sizeof(wchar_t);
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != size_t(-1)) break;
    if (errno == E2BIG || dstLeft < sizeof(wchar_t)) break;  // cannot happen: one unit per byte
    // An undefined or cut byte: the C1 value for Windows-1252 holes,
    // otherwise the replacement character; then go on after it.
    const unsigned b = static_cast<unsigned char>(*in);
    const wchar_t c = cp == kCodePageAnsi && IsAnsiHole(b) ? wchar_t(b) : kReplacement;
    std::memcpy(dst, &c, sizeof c);
    dst += sizeof c;
    dstLeft -= sizeof c;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.GetBufferSetLength(int((reinterpret_cast<wchar_t*>(dst) - w)));
  return true;
}

bool xConvertToNarrow(const wchar_t* p, int64_t n, xStringEncoding e, CXTString<char>& out) {
  out.GetBufferSetLength(0);
  if (p == nullptr) return false;
  if (n < 0) n = int64_t(std::wcslen(p));
  if (n > kMaxChars) return false;
  const int cp = CodePageOf(e);
  if (cp == kCodePageUtf8) {
    int64_t size = 0;
    for (int64_t i = 0; i < n; ++i) size += Utf8Size(uint32_t(p[i]));
    if (size > kMaxChars) return false;
    EncodeUtf8(p, n, out.GetBufferSetLength(int(size)));
    return true;
  }
  if (cp == kCodePageAnsi && IsAscii(p, n)) {
    char* a = out.GetBufferSetLength(int(n));
    for (int64_t i = 0; i < n; ++i) a[i] = char(p[i]);
    return true;
  }
  iconv_t cd = Converters().Get(cp, false);
  if (cd == nullptr) return false;
  // Most pages take one or two bytes a character; the buffer grows when a
  // wider page needs more.
  int64_t room = std::min(n * 2 + 4, kMaxChars);
  int64_t used = 0;
  // Doubles the room; false when the text would outgrow a string.
  auto grow = [&room, &out] {
    if (room >= kMaxChars) {
      out.GetBufferSetLength(0);
      return false;
    }
    room = std::min(room * 2, kMaxChars);
    return true;
  };
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(p));
  size_t inLeft = size_t(n) * sizeof(wchar_t);
  while (inLeft > 0) {
    char* base = out.GetBufferSetLength(int(room));
    char* dst = base + used;
    size_t dstLeft = size_t(room - used);
    const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    used = dst - base;
    if (r != size_t(-1)) break;
    if (errno == E2BIG || dstLeft < 1) {
      if (!grow()) return false;
      continue;
    }
    // A character the page lacks becomes the default character.
    wchar_t c;
    std::memcpy(&c, in, sizeof c);
    base[used++] = cp == kCodePageAnsi && IsAnsiHole(uint32_t(c)) ? char(c) : '?';
    in += sizeof(wchar_t);
    inLeft -= sizeof(wchar_t);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Stateful pages end with a shift back to the initial state.
  for (;;) {
    char* base = out.GetBufferSetLength(int(room));
    char* dst = base + used;
    size_t dstLeft = size_t(room - used);
    const size_t r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    used = dst - base;
    if (r != size_t(-1) || errno != E2BIG) break;
    if (!grow()) return false;
  }
  out.GetBufferSetLength(int(used));
  return true;
}

// --- UTF-16 code units ----------------------------------------------------------

namespace {

template <class Put>
int64_t EmitUtf16(const wchar_t* p, int64_t n, Put put) {
  int64_t w = 0;
  for (int64_t i = 0; i < n; ++i) {
    uint32_t c = uint32_t(p[i]);
    if (xNeedsSurrogates(c)) {
      put(w++, xHighSurrogate(c));
      put(w++, xLowSurrogate(c));
    } else {
      put(w++, uint16_t(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return w;
}

template <class Get>
CXTString<wchar_t> CollectUtf16(int64_t n, Get get) {
  CXTString<wchar_t> s;
  if (n > kMaxChars) return s;  // beyond what a string holds
  wchar_t* w = s.GetBufferSetLength(int(n));
  int64_t k = 0;
  for (int64_t i = 0; i < n; ++i) {
    const uint16_t u = get(i);
    if (xIsHighSurrogate(u) && i + 1 < n) {
      const uint16_t v = get(i + 1);
      if (xIsLowSurrogate(v)) {
        w[k++] = wchar_t(xCombineSurrogates(u, v));
        ++i;
        continue;
      }
    }
    w[k++] = wchar_t(u);  // lone surrogates pass through
  }
  s.GetBufferSetLength(int(k));
  return s;
}

template <class U>
int64_t UnitLen(const U* p) {
  int64_t n = 0;
  while (p[n] != 0) ++n;
  return n;
}

}  // namespace

int64_t xUtf16Count(const wchar_t* p, int64_t n) {
  if (p == nullptr) return 0;
  if (n < 0) n = int64_t(std::wcslen(p));
  int64_t units = n;
  for (int64_t i = 0; i < n; ++i)
    if (xNeedsSurrogates(uint32_t(p[i]))) ++units;
  return units;
}

std::u16string xToUtf16(const wchar_t* p, int64_t n) {
  std::u16string r;
  if (p == nullptr) return r;
  if (n < 0) n = int64_t(std::wcslen(p));
  r.resize(size_t(xUtf16Count(p, n)));
  EmitUtf16(p, n, [&](int64_t i, uint16_t u) { r[size_t(i)] = char16_t(u); });
  return r;
}

std::u16string xToUtf16(const CXTString<wchar_t>& s) { return xToUtf16(s, s.GetLength()); }

int64_t xToUtf16(const wchar_t* p, int64_t n, uint16_t* out) {
  if (p == nullptr) return 0;
  if (n < 0) n = int64_t(std::wcslen(p));
  return EmitUtf16(p, n, [&](int64_t i, uint16_t u) { out[i] = u; });
}

int64_t xToUtf16LE(const wchar_t* p, int64_t n, uint8_t* out) {
  if (p == nullptr) return 0;
  if (n < 0) n = int64_t(std::wcslen(p));
  return 2 * EmitUtf16(p, n, [&](int64_t i, uint16_t u) {
           out[2 * i] = uint8_t(u & 0xFF);
           out[2 * i + 1] = uint8_t(u >> 8);
         });
}

CXTString<wchar_t> xFromUtf16(const char16_t* p, int64_t n) {
  if (p == nullptr) return {};
  if (n < 0) n = UnitLen(p);
  return CollectUtf16(n, [&](int64_t i) { return uint16_t(p[i]); });
}

CXTString<wchar_t> xFromUtf16(const uint16_t* p, int64_t n) {
  if (p == nullptr) return {};
  if (n < 0) n = UnitLen(p);
  return CollectUtf16(n, [&](int64_t i) { return p[i]; });
}

CXTString<wchar_t> xFromUtf16(const std::u16string& s) {
  return xFromUtf16(s.data(), int64_t(s.size()));
}

CXTString<wchar_t> xFromUtf16LE(const uint8_t* p, int64_t n) {
  if (p == nullptr || n <= 0) return {};
  return CollectUtf16(n, [&](int64_t i) { return uint16_t(p[2 * i] | (p[2 * i + 1] << 8)); });
}

// --- helpers --------------------------------------------------------------------

XCA2W::XCA2W(const char* p, xStringEncoding e) {
  if (p != nullptr) m_bOk = xConvertToWide(p, -1, e, m_text);
}

XCW2A::XCW2A(const wchar_t* p, xStringEncoding e) {
  if (p != nullptr) m_bOk = xConvertToNarrow(p, -1, e, m_text);
}

XCA2BSTR::XCA2BSTR(const char* p) : m_bstr(nullptr) {
  if (p == nullptr) return;
  CXTString<wchar_t> w(p);
  m_bstr = SysAllocString(w);
}

XCA2BSTR::~XCA2BSTR() { SysFreeString(m_bstr); }

XCW2BSTR::XCW2BSTR(const wchar_t* p) : m_bstr(SysAllocString(p)) {}

XCW2BSTR::~XCW2BSTR() { SysFreeString(m_bstr); }

bool xConvertHostToWide(const char* p, int64_t n, CXTString<wchar_t>& out) {
  out.GetBufferSetLength(0);
  if (p == nullptr) return false;
  if (n < 0) n = int64_t(std::strlen(p));
  if (n > kMaxChars) return false;
  wchar_t* w = out.GetBufferSetLength(int(n));
  out.GetBufferSetLength(int(DecodeUtf8(reinterpret_cast<const unsigned char*>(p), n, w, true)));
  return true;
}

bool xConvertWideToHost(const wchar_t* p, int64_t n, CXTString<char>& out) {
  out.GetBufferSetLength(0);
  if (p == nullptr) return false;
  if (n < 0) n = int64_t(std::wcslen(p));
  if (n > kMaxChars) return false;
  int64_t size = 0;
  for (int64_t i = 0; i < n; ++i) size += Utf8Size(uint32_t(p[i]), true);
  if (size > kMaxChars) return false;
  EncodeUtf8(p, n, out.GetBufferSetLength(int(size)), true);
  return true;
}
