// CXTString<T>: the string type of every interface of the system, for wide
// (wchar_t) and 8-bit (char) text, with the conversion helpers between the
// two widths, the UTF-16 code-unit forms used by every stored or exchanged
// text, and the string-resource loaders.
//
// A string always owns a terminated buffer from the C run-time heap
// (realloc/free), so a string made in one library may be freed by another.
// Copies duplicate the characters; nothing is shared. No operation throws:
// bad arguments give neutral results and memory exhaustion ends the process.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/win32/oleauto.h"

// The encoding of 8-bit text. Any value not listed is a Windows code-page
// number (1251, 932, ...).
enum xStringEncoding : int32_t {
  xEncodingDefault = -1,   // the ANSI code page (Windows-1252)
  xEncodingAnsi = 1,       // the ANSI code page (Windows-1252)
  xEncodingUtf8 = 2,       // UTF-8
  xEncodingUtf16 = 3,      // UTF-16 (the wide default)
  xEncodingUtf16Alt = 4,   // a further 16-bit text form, handled like 3
};

namespace qorl_detail {
template <class T>
struct OtherWidth;
template <>
struct OtherWidth<char> {
  using type = wchar_t;
};
template <>
struct OtherWidth<wchar_t> {
  using type = char;
};

// A string object of the application framework: anything with GetString()
// giving a narrow or wide character pointer.
template <class S>
concept FrameworkString = requires(const S& s) {
  { s.GetString() };
} && (std::is_convertible_v<decltype(std::declval<const S&>().GetString()), const char*> ||
      std::is_convertible_v<decltype(std::declval<const S&>().GetString()), const wchar_t*>);
}  // namespace qorl_detail

template <class T>
class CXTString {
  static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>,
                "CXTString is instantiated for char and wchar_t only");

 public:
  using XCHAR = T;
  using YCHAR = typename qorl_detail::OtherWidth<T>::type;

  // --- construction -------------------------------------------------------
  CXTString();
  CXTString(const CXTString& s);
  CXTString(const T* p);
  CXTString(std::nullptr_t) : CXTString() {}
  CXTString(const T* p, int n);
  CXTString(T c, int n);
  CXTString(const YCHAR* p);
  template <qorl_detail::FrameworkString S>
  CXTString(const S& s) : CXTString() {
    *this = s.GetString();
  }
  ~CXTString();

  // --- assignment ---------------------------------------------------------
  CXTString& operator=(const CXTString& s);
  CXTString& operator=(const T* p);
  CXTString& operator=(std::nullptr_t) { return *this = static_cast<const T*>(nullptr); }
  CXTString& operator=(const YCHAR* p);
  CXTString& operator=(const unsigned char* p);
  CXTString& operator=(T c);
  template <qorl_detail::FrameworkString S>
  CXTString& operator=(const S& s) {
    return *this = s.GetString();
  }

  // --- appending ----------------------------------------------------------
  CXTString& operator+=(const CXTString& s);
  CXTString& operator+=(const T* p);
  CXTString& operator+=(std::nullptr_t) { return *this; }
  CXTString& operator+=(const YCHAR* p);
  CXTString& operator+=(T c) {
    if (m_nLength + 2 <= m_nCapacity) {  // room for the character and the terminator
      m_pBuffer[m_nLength++] = c;
      m_pBuffer[m_nLength] = 0;
      return *this;
    }
    return AppendSlow(c);
  }

  // --- access -------------------------------------------------------------
  int GetLength() const { return static_cast<int>(m_nLength); }
  bool IsEmpty() const { return m_nLength == 0; }
  operator const T*() const { return m_pBuffer; }
  T GetAt(int i) const { return i >= 0 && i < m_nLength ? m_pBuffer[i] : T(0); }
  // Any integer type indexes (taken as int), so no index type leaves a
  // choice between this and the pointer's built-in subscript.
  template <class I>
    requires std::is_integral_v<I>
  T operator[](I i) const {
    return m_pBuffer[static_cast<int>(i)];
  }
  const T* GetAtPtr(int i) const { return i >= 0 && i < m_nLength ? m_pBuffer + i : nullptr; }
  void SetAt(int i, T c) {
    if (i >= 0 && i < m_nLength) m_pBuffer[i] = c;
  }

  // --- direct buffer use --------------------------------------------------
  // The length becomes max(n, length); the buffer is returned for writing.
  T* GetBuffer(int n);
  const T* GetConstBuffer(int n) { return GetBuffer(n); }
  // The length becomes exactly n (shrinking keeps the capacity).
  T* GetBufferSetLength(int n);
  // The length becomes n, or the text up to its first NUL for n = -1; an n
  // beyond the current length keeps the current length.
  void ReleaseBuffer(int n = -1);
  // Hands the buffer (free() it) to the caller; the string may then only be
  // destroyed, emptied or given a null pointer.
  T* DetachBuffer();
  // Releases the buffer and starts again empty with capacity 16.
  void Empty();
  static xStringEncoding GetDefaultEncoding() {
    return std::is_same_v<T, char> ? xEncodingAnsi : xEncodingUtf16;
  }

  // --- search (-1 when nothing is found) ----------------------------------
  int Find(T c, int start = 0) const;
  int Find(const T* sub, int start = 0) const;
  int FindEndPos(const T* sub, int start = 0) const;
  int FindOneOf(const T* set) const;
  int ReverseFind(T c, int start = -1) const;
  int ReverseFind(const T* sub, int start = -1) const;

  // --- editing in place ---------------------------------------------------
  int Insert(int pos, const CXTString& s);
  int Insert(int pos, T c);
  int Delete(int pos, int count = 1);
  int Remove(T c);
  int Remove(const T* sub);
  int Replace(T oldChar, T newChar);
  int Replace(const T* oldText, const T* newText);
  void MakeUpper(int n = -1);
  void MakeLower(int n = -1);
  void MakeReverse();
  void Trim();
  void TrimLeft();
  void TrimRight();
  void TrimLeft(T c);
  void TrimRight(T c);
  void TrimLeft(const T* set);
  void TrimRight(const T* set);

  // --- extraction ---------------------------------------------------------
  CXTString Left(int n) const;
  CXTString Right(int n) const;
  CXTString Mid(int first, int count = -1) const;
  CXTString SpanIncluding(const T* set) const;
  CXTString SpanExcluding(const T* set) const;
  CXTString Tokenize(const T* delimiters, int& pos) const;

  // --- comparison (ordinal: unsigned code units, up to the first NUL) -----
  int Compare(const T* p) const;
  int CompareNoCase(const T* p) const;
  int Collate(const T* p) const;
  int CollateNoCase(const T* p) const;
  bool operator==(const T* p) const;
  bool operator!=(const T* p) const { return !(*this == p); }
  // The same comparison with another string's text (up to its first NUL),
  // so that string == string has one candidate.
  bool operator==(const CXTString& s) const { return *this == static_cast<const T*>(s); }
  bool operator!=(const CXTString& s) const { return !(*this == s); }

  // --- formatting, scanning, resources ------------------------------------
  // Windows conversions: in a wide format %s/%c take wide text and
  // %S/%hs/%hc narrow; in a narrow format the reverse. %I64d, %I32d, %Id...
  // An invalid format empties the string.
  void Format(const T* format, ...);
  void FormatV(const T* format, va_list args);
  void Format(unsigned int id, ...);
  void AppendFormat(const T* format, ...);
  void AppendFormat(unsigned int id, ...);
  // Secure scanning: a size (unsigned) follows each %s, %c and %[ target.
  int ScanS(const T* format, ...) const;
  int ScanVS(const T* format, va_list args) const;
  int ScanVS(int start, const T* format, va_list args) const;
  bool LoadStringW(unsigned int id);

  // --- concatenation ------------------------------------------------------
  friend CXTString operator+(const CXTString& a, const CXTString& b) {
    CXTString r(a);
    r += b;
    return r;
  }
  friend CXTString operator+(const CXTString& a, const T* b) {
    CXTString r(a);
    r += b;
    return r;
  }
  friend CXTString operator+(const T* a, const CXTString& b) {
    CXTString r(a);
    r += b;
    return r;
  }
  friend CXTString operator+(const CXTString& a, T c) {
    CXTString r(a);
    r += c;
    return r;
  }
  friend CXTString operator+(T c, const CXTString& b) {
    CXTString r(c, 1);
    r += b;
    return r;
  }

  // --- ordering -----------------------------------------------------------
  friend bool operator<(const CXTString& a, const CXTString& b) { return a.Compare(b) < 0; }
  friend bool operator<=(const CXTString& a, const CXTString& b) { return a.Compare(b) <= 0; }
  friend bool operator>(const CXTString& a, const CXTString& b) { return a.Compare(b) > 0; }
  friend bool operator>=(const CXTString& a, const CXTString& b) { return a.Compare(b) >= 0; }
  friend bool operator<(const CXTString& a, const T* b) { return a.Compare(b) < 0; }
  friend bool operator<=(const CXTString& a, const T* b) { return a.Compare(b) <= 0; }
  friend bool operator>(const CXTString& a, const T* b) { return a.Compare(b) > 0; }
  friend bool operator>=(const CXTString& a, const T* b) { return a.Compare(b) >= 0; }

 private:
  // Sets the length to n, growing the buffer by the one growth rule.
  void SetLength(int64_t n);
  // Replaces the text by n characters of p (p may point into this string).
  void AssignChars(const T* p, int64_t n);
  void AppendChars(const T* p, int64_t n);
  void RemoveAt(int64_t pos, int64_t count);
  void InsertAt(int64_t pos, const T* p, int64_t n);
  void Reset();
  CXTString& AppendSlow(T c);
  int FindInternal(const T* sub, int start, bool endPos) const;

  T* m_pBuffer;
  int64_t m_nLength;
  int64_t m_nCapacity;
};

// A wide string preceded by a narrow character: the byte is converted with
// the ANSI code page.
CXTString<wchar_t> operator+(char c, const CXTString<wchar_t>& s);

extern template class CXTString<char>;
extern template class CXTString<wchar_t>;

// --- conversion helpers (scoped objects; not copied) ------------------------

class XCA2A {
 public:
  XCA2A(const char* p, xStringEncoding e = xEncodingDefault)
      : m_p(e == xEncodingDefault || e == xEncodingAnsi || e == xEncodingUtf8 ? p : nullptr) {}
  XCA2A(const XCA2A&) = delete;
  XCA2A& operator=(const XCA2A&) = delete;
  operator const char*() const { return m_p; }

 private:
  const char* m_p;
};

class XCW2W {
 public:
  XCW2W(const wchar_t* p, xStringEncoding = xEncodingDefault) : m_p(p) {}
  XCW2W(const XCW2W&) = delete;
  XCW2W& operator=(const XCW2W&) = delete;
  operator const wchar_t*() const { return m_p; }

 private:
  const wchar_t* m_p;
};

class XCA2W {
 public:
  XCA2W(const char* p, xStringEncoding e = xEncodingDefault);
  XCA2W(const XCA2W&) = delete;
  XCA2W& operator=(const XCA2W&) = delete;
  operator const wchar_t*() const { return m_bOk ? static_cast<const wchar_t*>(m_text) : nullptr; }

 private:
  CXTString<wchar_t> m_text;
  bool m_bOk = false;
};

class XCW2A {
 public:
  XCW2A(const wchar_t* p, xStringEncoding e = xEncodingDefault);
  XCW2A(const XCW2A&) = delete;
  XCW2A& operator=(const XCW2A&) = delete;
  operator const char*() const { return m_bOk ? static_cast<const char*>(m_text) : nullptr; }

 private:
  CXTString<char> m_text;
  bool m_bOk = false;
};

class XCA2BSTR {
 public:
  explicit XCA2BSTR(const char* p);
  XCA2BSTR(const XCA2BSTR&) = delete;
  XCA2BSTR& operator=(const XCA2BSTR&) = delete;
  ~XCA2BSTR();
  operator wchar_t*() const { return m_bstr; }

 private:
  BSTR m_bstr;
};

class XCW2BSTR {
 public:
  explicit XCW2BSTR(const wchar_t* p);
  XCW2BSTR(const XCW2BSTR&) = delete;
  XCW2BSTR& operator=(const XCW2BSTR&) = delete;
  ~XCW2BSTR();
  operator wchar_t*() const { return m_bstr; }

 private:
  BSTR m_bstr;
};

// --- width conversion --------------------------------------------------------
// The converters behind the helpers. n = -1 measures the source up to its
// NUL; otherwise exactly n units are converted (NULs included). False when
// the encoding is unknown to the system or the source is null; the output
// is then empty. Characters the target lacks become '?'.
// The UTF-8 form of one character into out, which holds at least 4 bytes; a
// value that is no character (a surrogate, beyond U+10FFFF) gives U+FFFD.
// Returns the bytes written. It allocates nothing, so a signal handler may
// use it.
int xEncodeUtf8(uint32_t c, char* out);

bool xConvertToWide(const char* p, int64_t n, xStringEncoding e, CXTString<wchar_t>& out);
bool xConvertToNarrow(const wchar_t* p, int64_t n, xStringEncoding e, CXTString<char>& out);
// Host names, UTF-8 that keeps every byte: a byte that is no part of valid
// UTF-8 becomes U+DC80 .. U+DCFF and goes back to that same byte, so a name
// read from the host reaches the same file when given back.
bool xConvertHostToWide(const char* p, int64_t n, CXTString<wchar_t>& out);
bool xConvertWideToHost(const wchar_t* p, int64_t n, CXTString<char>& out);

// --- UTF-16 code units -------------------------------------------------------
// Every stored or exchanged wide text is UTF-16 (little-endian when written
// as bytes). In memory wchar_t holds whole code points, so characters beyond
// U+FFFF take two units (a surrogate pair) in these forms. Lone surrogates
// pass through unchanged both ways, so any unit sequence round-trips.

// Surrogate arithmetic, shared by every codec of the system.
constexpr bool xIsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool xIsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// A code point beyond U+FFFF (and at most U+10FFFF): it takes a pair.
constexpr bool xNeedsSurrogates(uint32_t c) { return c >= 0x10000 && c <= 0x10FFFF; }
constexpr uint16_t xHighSurrogate(uint32_t c) { return uint16_t(0xD800 | ((c - 0x10000) >> 10)); }
constexpr uint16_t xLowSurrogate(uint32_t c) { return uint16_t(0xDC00 | ((c - 0x10000) & 0x3FF)); }
constexpr uint32_t xCombineSurrogates(uint32_t high, uint32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The number of UTF-16 units that n characters of p take (n = -1: up to NUL).
int64_t xUtf16Count(const wchar_t* p, int64_t n = -1);
// n characters of p (n = -1: up to NUL) as UTF-16 units.
std::u16string xToUtf16(const wchar_t* p, int64_t n = -1);
std::u16string xToUtf16(const CXTString<wchar_t>& s);  // all length characters
// Writes the units into out, which must hold xUtf16Count(p, n) units;
// returns the number written.
int64_t xToUtf16(const wchar_t* p, int64_t n, uint16_t* out);
// Writes the units as little-endian bytes (2 per unit); returns the bytes
// written. out must hold 2 * xUtf16Count(p, n) bytes.
int64_t xToUtf16LE(const wchar_t* p, int64_t n, uint8_t* out);
// n UTF-16 units (n = -1: up to a 0 unit) as wide text.
CXTString<wchar_t> xFromUtf16(const char16_t* p, int64_t n = -1);
CXTString<wchar_t> xFromUtf16(const uint16_t* p, int64_t n = -1);
CXTString<wchar_t> xFromUtf16(const std::u16string& s);
// n units given as little-endian bytes (2 per unit), all n taken.
CXTString<wchar_t> xFromUtf16LE(const uint8_t* p, int64_t n);

// --- string resources --------------------------------------------------------
// String resource id from the first module of the resource chain that holds
// it, in the current thread's resource language; empty when none does.
CXTString<wchar_t> xLoadString(unsigned int id);
// xLoadString(id), or fallback's text when that is empty and fallback is set.
CXTString<wchar_t> LoadResourceString(unsigned int id, const wchar_t* fallback);
