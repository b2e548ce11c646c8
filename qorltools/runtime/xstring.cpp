// CXTString<T>: storage, growth, assignment, search, editing, comparison.
#include "qorltools/runtime/xstring.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "qorltools/runtime/xstring_chars.h"

using namespace qorl_detail;

// --- storage -------------------------------------------------------------------

void* qorl_detail::StringRealloc(void* p, size_t bytes) {
  // With a null p, realloc acts as malloc, so first allocation, growth and regrowth after
  // DetachBuffer share one path, and the block is released with free.
  void* q = std::realloc(p, bytes);
  if (q == nullptr) {
    // String operations never fail: without memory the process cannot go on.
    std::fprintf(stderr, "CXTString: out of memory (%zu bytes)\n", bytes);
    // abort does not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
  }
  // Callers use the result without a null test, because the failing branch never returns.
  return q;
}

namespace {
// SetLength's smallest growth step is also 16, so a new string and a regrown short one have the
// same capacity.
constexpr int64_t kInitialCapacity = 16;

// Only the first character is set. The rest of the block is uninitialised, so a method that raises
// the length must fill the new characters itself.
template <class T>
T* NewBuffer(int64_t capacity) {
  T* p = static_cast<T*>(StringRealloc(nullptr, size_t(capacity) * sizeof(T)));
  p[0] = 0;
  return p;
}

// True when p points into the block [b, b + cap).
template <class T>
bool Inside(const T* p, const T* b, int64_t cap) {
  // p may belong to an unrelated block, where the built-in < has no defined order; std::less gives
  // a total one. The test covers the capacity, not just the length, so a pointer to the terminator
  // also counts as inside.
  return p != nullptr && b != nullptr && std::less_equal<const T*>()(b, p) &&
         std::less<const T*>()(p, b + cap);
}
}  // namespace

template <class T>
CXTString<T>::CXTString()
    : m_pBuffer(NewBuffer<T>(kInitialCapacity)), m_nLength(0), m_nCapacity(kInitialCapacity) {}

// Delegating to the default constructor gives AssignChars a valid buffer to work on. The stored
// length is used, so embedded NULs are copied too.
template <class T>
CXTString<T>::CXTString(const CXTString& s) : CXTString() {
  AssignChars(s.m_pBuffer, s.m_nLength);
}

template <class T>
CXTString<T>::CXTString(const T* p) : CXTString() {
  if (p != nullptr) AssignChars(p, int64_t(CharLen(p)));
}

// n = -1 measures p up to its NUL and any other negative n gives an empty string. Otherwise
// exactly n characters are read, NULs included, so p must hold that many.
template <class T>
CXTString<T>::CXTString(const T* p, int n) : CXTString() {
  if (p == nullptr) return;
  const int64_t count = n == -1 ? int64_t(CharLen(p)) : (n < 0 ? 0 : n);
  AssignChars(p, count);
}

template <class T>
CXTString<T>::CXTString(T c, int n) : CXTString() {
  if (n <= 0) return;
  SetLength(n);
  for (int i = 0; i < n; ++i) m_pBuffer[i] = c;
}

template <class T>
CXTString<T>::CXTString(const YCHAR* p) : CXTString() {
  *this = p;
}

template <class T>
CXTString<T>::~CXTString() {
  std::free(m_pBuffer);
}

// Capacity counts characters including the terminator. Growth takes 2n + 1, raised to 16 or 64
// when smaller: from capacity 16, n = 15 still fits, n = 16 gives 33 and so 64, n = 40 gives 81.
// Shrinking keeps the buffer. Characters between the old and new length are not initialised, and
// growth may move the block, so pointers into the old buffer must not be used afterwards.
template <class T>
void CXTString<T>::SetLength(int64_t n) {
  if (n < 0) n = 0;
  if (m_pBuffer == nullptr || n + 1 > m_nCapacity) {
    int64_t cap = 2 * n + 1;
    if (cap < 16)
      cap = 16;
    else if (cap < 64)
      cap = 64;
    m_pBuffer = static_cast<T*>(StringRealloc(m_pBuffer, size_t(cap) * sizeof(T)));
    m_nCapacity = cap;
  }
  m_nLength = n;
  m_pBuffer[n] = 0;
}

// Unlike SetLength(0), this gives a large buffer back. free accepts null, so it also revives a
// string whose buffer was detached.
template <class T>
void CXTString<T>::Reset() {
  std::free(m_pBuffer);
  m_pBuffer = NewBuffer<T>(kInitialCapacity);
  m_nLength = 0;
  m_nCapacity = kInitialCapacity;
}

template <class T>
void CXTString<T>::AssignChars(const T* p, int64_t n) {
  if (Inside(p, m_pBuffer, m_nCapacity)) {
    // The source is part of this string: it never needs a larger buffer.
    const int64_t off = p - m_pBuffer;
    // memmove is needed because source and destination can overlap, as when a string is assigned
    // its own tail.
    std::memmove(m_pBuffer, m_pBuffer + off, size_t(n) * sizeof(T));
    m_nLength = n;
    m_pBuffer[n] = 0;
    return;
  }
  SetLength(n);
  if (n > 0) std::memcpy(m_pBuffer, p, size_t(n) * sizeof(T));
}

// The old length is saved first because SetLength overwrites it, and the new text starts there.
template <class T>
void CXTString<T>::AppendChars(const T* p, int64_t n) {
  if (n <= 0) return;
  const int64_t old = m_nLength;
  if (Inside(p, m_pBuffer, m_nCapacity)) {
    // An offset survives the reallocation in SetLength; the pointer p might not.
    const int64_t off = p - m_pBuffer;
    SetLength(old + n);
    std::memmove(m_pBuffer + old, m_pBuffer + off, size_t(n) * sizeof(T));
    return;
  }
  SetLength(old + n);
  std::memcpy(m_pBuffer + old, p, size_t(n) * sizeof(T));
}

// A position outside the text or a count of zero or less changes nothing, so the trim methods can
// call this without checking whether they found anything. An excessive count is cut to the end of
// the text.
template <class T>
void CXTString<T>::RemoveAt(int64_t pos, int64_t count) {
  if (pos < 0 || pos >= m_nLength || count <= 0) return;
  if (count > m_nLength - pos) count = m_nLength - pos;
  std::memmove(m_pBuffer + pos, m_pBuffer + pos + count,
               size_t(m_nLength - pos - count) * sizeof(T));
  SetLength(m_nLength - count);
}

// The caller must ensure 0 <= pos <= length; nothing is checked here.
template <class T>
void CXTString<T>::InsertAt(int64_t pos, const T* p, int64_t n) {
  if (n <= 0) return;
  // A source inside this string is copied out first, since growing may move the buffer and opening
  // the gap shifts its characters.
  CXTString copy;
  if (Inside(p, m_pBuffer, m_nCapacity)) {
    copy.AssignChars(p, n);
    p = copy.m_pBuffer;
  }
  const int64_t old = m_nLength;
  SetLength(old + n);
  // The tail moves up before the gap is filled, or the new text would overwrite it. Inserting 2
  // characters at 1 in "abc" moves "bc" from 1 to 3.
  std::memmove(m_pBuffer + pos + n, m_pBuffer + pos, size_t(old - pos) * sizeof(T));
  std::memcpy(m_pBuffer + pos, p, size_t(n) * sizeof(T));
}

// --- assignment and appending --------------------------------------------------

template <class T>
CXTString<T>& CXTString<T>::operator=(const CXTString& s) {
  if (this != &s) AssignChars(s.m_pBuffer, s.m_nLength);
  return *this;
}

template <class T>
CXTString<T>& CXTString<T>::operator=(const T* p) {
  if (p == nullptr)
    Reset();
  else
    AssignChars(p, int64_t(CharLen(p)));
  return *this;
}

// Null resets the string, while a failed conversion leaves it empty with its capacity kept.
// Converted text is taken up to its first NUL.
template <class T>
CXTString<T>& CXTString<T>::operator=(const YCHAR* p) {
  if (p == nullptr) {
    Reset();
    return *this;
  }
  CXTString tmp;
  if (ConvertWidth(p, -1, xEncodingDefault, tmp))
    AssignChars(tmp.m_pBuffer, int64_t(CharLen(tmp.m_pBuffer)));
  else
    SetLength(0);
  return *this;
}

// The cast picks the overload by width: a char string copies the bytes as they are, a wchar_t
// string converts them from the default encoding.
template <class T>
CXTString<T>& CXTString<T>::operator=(const unsigned char* p) {
  return *this = reinterpret_cast<const char*>(p);
}

template <class T>
CXTString<T>& CXTString<T>::operator=(T c) {
  SetLength(1);
  m_pBuffer[0] = c;
  return *this;
}

// Appends only up to the first NUL of s, whereas assignment copies its full length. With s holding
// "ab", a NUL and "cd", assigning gives 5 characters and appending adds 2. Appending a string to
// itself is handled in AppendChars.
template <class T>
CXTString<T>& CXTString<T>::operator+=(const CXTString& s) {
  AppendChars(s.m_pBuffer, int64_t(CharLen(s.m_pBuffer)));
  return *this;
}

template <class T>
CXTString<T>& CXTString<T>::operator+=(const T* p) {
  if (p != nullptr) AppendChars(p, int64_t(CharLen(p)));
  return *this;
}

template <class T>
CXTString<T>& CXTString<T>::operator+=(const YCHAR* p) {
  if (p == nullptr) return *this;
  CXTString tmp;
  if (ConvertWidth(p, -1, xEncodingDefault, tmp))
    AppendChars(tmp.m_pBuffer, int64_t(CharLen(tmp.m_pBuffer)));
  return *this;
}

// The inline operator+= comes here when the character and terminator do not both fit: at length 15
// and capacity 16 it needs 17, and SetLength(16) grows the buffer to 64.
template <class T>
CXTString<T>& CXTString<T>::AppendSlow(T c) {
  const int64_t old = m_nLength;
  SetLength(old + 1);
  m_pBuffer[old] = c;
  return *this;
}

CXTString<wchar_t> operator+(char c, const CXTString<wchar_t>& s) {
  const char one[2] = {c, 0};
  CXTString<wchar_t> r;
  // A NUL is assigned as a single character, giving length 1; going through the text in one would
  // give an empty string and lose it.
  if (c == 0)
    r = L'\0';
  else
    r = one;
  r += s;
  return r;
}

// --- direct buffer use ----------------------------------------------------------

template <class T>
T* CXTString<T>::GetBuffer(int n) {
  if (n > m_nLength) SetLength(n);
  return m_pBuffer;
}

template <class T>
T* CXTString<T>::GetBufferSetLength(int n) {
  SetLength(n < 0 ? 0 : n);
  return m_pBuffer;
}

template <class T>
void CXTString<T>::ReleaseBuffer(int n) {
  // Measuring needs a NUL within the buffer, so a caller that overwrote the terminator must pass
  // the length instead.
  if (n == -1) {
    SetLength(int64_t(CharLen(m_pBuffer)));
    return;
  }
  if (n < 0) n = 0;
  // A caller that wrote fewer characters than it announced shortens the
  // text; it can never lengthen it past what GetBuffer set up.
  SetLength(n < m_nLength ? n : m_nLength);
}

// Null pointer and zero capacity make the destructor's free harmless and force SetLength to
// allocate again.
template <class T>
T* CXTString<T>::DetachBuffer() {
  T* p = m_pBuffer;
  m_pBuffer = nullptr;
  m_nLength = 0;
  m_nCapacity = 0;
  return p;
}

template <class T>
void CXTString<T>::Empty() {
  Reset();
}

// --- search -----------------------------------------------------------------------

template <class T>
int CXTString<T>::Find(T c, int start) const {
  if (start < 0) start = 0;
  for (int64_t i = start; i < m_nLength; ++i)
    if (m_pBuffer[i] == c) return int(i);
  return -1;
}

// With endPos the result is the index just past the match. For "aab" in "aaab", start 0 fails at
// the third character and start 1 matches, giving 1, or 4 with endPos.
template <class T>
int CXTString<T>::FindInternal(const T* sub, int start, bool endPos) const {
  if (sub == nullptr || sub[0] == 0 || start >= m_nLength) return -1;
  if (start < 0) start = 0;
  const int64_t n = int64_t(CharLen(sub));
  // A candidate start that failed is left for the next one, so an
  // occurrence beginning inside a failed partial match is still found.
  for (int64_t i = start; i + n <= m_nLength; ++i) {
    if (m_pBuffer[i] != sub[0]) continue;
    int64_t k = 1;
    while (k < n && m_pBuffer[i + k] == sub[k]) ++k;
    if (k == n) return int(endPos ? i + n : i);
  }
  return -1;
}

template <class T>
int CXTString<T>::Find(const T* sub, int start) const {
  return FindInternal(sub, start, false);
}

template <class T>
int CXTString<T>::FindEndPos(const T* sub, int start) const {
  return FindInternal(sub, start, true);
}

template <class T>
int CXTString<T>::FindOneOf(const T* set) const {
  if (set == nullptr || set[0] == 0 || m_nLength == 0) return -1;
  // The order of the set decides, not the position in the string.
  for (const T* s = set; *s; ++s) {
    // In "xba" the set "ab" gives 2, the place of 'a', although 'b' stands earlier at 1.
    const int i = Find(*s, 0);
    if (i >= 0) return i;
  }
  return -1;
}

template <class T>
int CXTString<T>::ReverseFind(T c, int start) const {
  if (m_nLength == 0) return -1;
  // -1 or a start past the end means the last character; a start below -1 leaves the loop
  // unentered and gives -1.
  int64_t i = (start == -1 || start >= m_nLength) ? m_nLength - 1 : start;
  for (; i >= 0; --i)
    if (m_pBuffer[i] == c) return int(i);
  return -1;
}

template <class T>
int CXTString<T>::ReverseFind(const T* sub, int start) const {
  if (sub == nullptr || sub[0] == 0 || m_nLength == 0) return -1;
  const int64_t n = int64_t(CharLen(sub));
  // start limits where the match ends, not where it begins. Searching "abcabc" for "abc" gives 3
  // by default, but 0 with start 4, since the second occurrence ends at 5.
  int64_t last = (start == -1 || start >= m_nLength) ? m_nLength - 1 : start;
  // last is where the occurrence's last character may sit; each failed
  // candidate moves one place back, so overlapping occurrences are found.
  for (; last >= n - 1; --last) {
    const int64_t first = last - n + 1;
    int64_t k = n - 1;
    while (k >= 0 && m_pBuffer[first + k] == sub[k]) --k;
    if (k < 0) return int(first);
  }
  return -1;
}

// --- editing ------------------------------------------------------------------------

template <class T>
int CXTString<T>::Insert(int pos, const CXTString& s) {
  const int64_t n = int64_t(CharLen(s.m_pBuffer));
  if (pos >= 0 && pos <= m_nLength && n > 0) InsertAt(pos, s.m_pBuffer, n);
  return GetLength();
}

template <class T>
int CXTString<T>::Insert(int pos, T c) {
  if (pos >= 0 && pos <= m_nLength) InsertAt(pos, &c, 1);
  return GetLength();
}

template <class T>
int CXTString<T>::Delete(int pos, int count) {
  RemoveAt(pos, count);
  return GetLength();
}

template <class T>
int CXTString<T>::Remove(T c) {
  // r reads and w writes in the same buffer; w never passes r, so no unread character is
  // overwritten.
  int64_t w = 0;
  for (int64_t r = 0; r < m_nLength; ++r)
    if (m_pBuffer[r] != c) m_pBuffer[w++] = m_pBuffer[r];
  // Counted before SetLength replaces the old length.
  const int removed = int(m_nLength - w);
  SetLength(w);
  return removed;
}

template <class T>
int CXTString<T>::Remove(const T* sub) {
  static const T kEmpty[1] = {0};
  return Replace(sub, kEmpty);
}

template <class T>
int CXTString<T>::Replace(T oldChar, T newChar) {
  int count = 0;
  for (int64_t i = 0; i < m_nLength; ++i)
    if (m_pBuffer[i] == oldChar) {
      m_pBuffer[i] = newChar;
      ++count;
    }
  return count;
}

template <class T>
int CXTString<T>::Replace(const T* oldText, const T* newText) {
  if (oldText == nullptr || newText == nullptr || oldText[0] == 0) return 0;
  const int64_t nOld = int64_t(CharLen(oldText));
  const int64_t nNew = int64_t(CharLen(newText));
  // The replacement may come from this string's own buffer.
  CXTString newCopy;
  if (Inside(newText, m_pBuffer, m_nCapacity)) {
    newCopy.AssignChars(newText, nNew);
    newText = newCopy.m_pBuffer;
  }
  // The search text needs the same care, as each replacement shifts the buffer it might lie in.
  CXTString oldCopy;
  if (Inside(oldText, m_pBuffer, m_nCapacity)) {
    oldCopy.AssignChars(oldText, nOld);
    oldText = oldCopy.m_pBuffer;
  }
  int count = 0;
  int q = Find(oldText, 0);
  while (q >= 0) {
    RemoveAt(q, nOld);
    if (nNew > 0) InsertAt(q, newText, nNew);
    ++count;
    // The search resumes behind the inserted text, so replacing "a" by "aa" ends. It also means a
    // match formed by joining the two sides is left: removing "ab" from "aabb" gives "ab" and a
    // count of 1.
    q = Find(oldText, int(q + nNew));
  }
  return count;
}

template <class T>
void CXTString<T>::MakeUpper(int n) {
  // -1 or an n beyond the length takes the whole text, other values of zero or less take nothing.
  const int64_t end = (n == -1 || n > m_nLength) ? m_nLength : (n <= 0 ? 0 : n);
  for (int64_t i = 0; i < end; ++i) m_pBuffer[i] = CharUpper(m_pBuffer[i]);
}

template <class T>
void CXTString<T>::MakeLower(int n) {
  const int64_t end = (n == -1 || n > m_nLength) ? m_nLength : (n <= 0 ? 0 : n);
  for (int64_t i = 0; i < end; ++i) m_pBuffer[i] = CharLower(m_pBuffer[i]);
}

template <class T>
void CXTString<T>::MakeReverse() {
  for (int64_t i = 0, j = m_nLength - 1; i < j; ++i, --j) {
    const T t = m_pBuffer[i];
    m_pBuffer[i] = m_pBuffer[j];
    m_pBuffer[j] = t;
  }
}

template <class T>
void CXTString<T>::Trim() {
  TrimLeft();
  TrimRight();
}

template <class T>
void CXTString<T>::TrimLeft() {
  int64_t i = 0;
  while (i < m_nLength && CharIsSpace(m_pBuffer[i])) ++i;
  RemoveAt(0, i);
}

template <class T>
void CXTString<T>::TrimRight() {
  int64_t i = m_nLength;
  while (i > 0 && CharIsSpace(m_pBuffer[i - 1])) --i;
  RemoveAt(i, m_nLength - i);
}

template <class T>
void CXTString<T>::TrimLeft(T c) {
  int64_t i = 0;
  while (i < m_nLength && m_pBuffer[i] == c) ++i;
  RemoveAt(0, i);
}

template <class T>
void CXTString<T>::TrimRight(T c) {
  int64_t i = m_nLength;
  while (i > 0 && m_pBuffer[i - 1] == c) --i;
  RemoveAt(i, m_nLength - i);
}

template <class T>
void CXTString<T>::TrimLeft(const T* set) {
  if (set == nullptr || set[0] == 0) return;
  int64_t i = 0;
  while (i < m_nLength && CharInSet(m_pBuffer[i], set)) ++i;
  RemoveAt(0, i);
}

template <class T>
void CXTString<T>::TrimRight(const T* set) {
  if (set == nullptr || set[0] == 0) return;
  int64_t i = m_nLength;
  while (i > 0 && CharInSet(m_pBuffer[i - 1], set)) --i;
  RemoveAt(i, m_nLength - i);
}

// --- extraction -----------------------------------------------------------------------

template <class T>
CXTString<T> CXTString<T>::Left(int n) const {
  CXTString r;
  if (n > 0) r.AssignChars(m_pBuffer, n < m_nLength ? n : m_nLength);
  return r;
}

template <class T>
CXTString<T> CXTString<T>::Right(int n) const {
  CXTString r;
  if (n > 0) {
    const int64_t k = n < m_nLength ? n : m_nLength;
    r.AssignChars(m_pBuffer + m_nLength - k, k);
  }
  return r;
}

// A negative first counts as 0 and a negative count means the rest of the text. The sums are
// 64-bit, so a huge count cannot overflow and is cut to what remains.
template <class T>
CXTString<T> CXTString<T>::Mid(int first, int count) const {
  CXTString r;
  int64_t f = first < 0 ? 0 : first;
  if (f > m_nLength || count == 0) return r;
  int64_t c = count;
  if (c < 0 || f + c > m_nLength) c = m_nLength - f;
  r.AssignChars(m_pBuffer + f, c);
  return r;
}

// Collects matching characters from the whole text, not just a leading run: "a1b2" with "12" gives
// "12".
template <class T>
CXTString<T> CXTString<T>::SpanIncluding(const T* set) const {
  CXTString r;
  if (set == nullptr || set[0] == 0) return r;
  for (int64_t i = 0; i < m_nLength; ++i)
    if (CharInSet(m_pBuffer[i], set)) r += m_pBuffer[i];
  return r;
}

// Drops the set's characters wherever they stand. An empty set excludes nothing and gives a full
// copy, but a null set gives an empty string.
template <class T>
CXTString<T> CXTString<T>::SpanExcluding(const T* set) const {
  CXTString r;
  if (set == nullptr) return r;
  if (set[0] == 0) return *this;
  for (int64_t i = 0; i < m_nLength; ++i)
    if (!CharInSet(m_pBuffer[i], set)) r += m_pBuffer[i];
  return r;
}

// Start with pos = 0 and pass it back unchanged. Runs of delimiters are skipped, so no empty
// tokens appear between them: "a,,b" gives "a" with pos 2, then "b" with pos -1. The last token
// can thus arrive together with -1 and must be used before pos is tested. After "a," the first
// call leaves pos 2, and the next returns an empty string with -1.
template <class T>
CXTString<T> CXTString<T>::Tokenize(const T* delimiters, int& pos) const {
  CXTString r;
  if (pos < 0 || pos >= m_nLength || delimiters == nullptr || delimiters[0] == 0) {
    pos = -1;
    return r;
  }
  int64_t i = pos;
  while (i < m_nLength && CharInSet(m_pBuffer[i], delimiters)) ++i;
  if (i >= m_nLength) {
    pos = -1;
    return r;
  }
  int64_t d = i;
  while (d < m_nLength && !CharInSet(m_pBuffer[d], delimiters)) ++d;
  r.AssignChars(m_pBuffer + i, d - i);
  pos = d < m_nLength ? int(d + 1) : -1;
  return r;
}

// --- comparison -------------------------------------------------------------------------

template <class T>
int CXTString<T>::Compare(const T* p) const {
  if (p == nullptr) return m_nLength == 0 ? 0 : 1;
  return CharCompare(m_pBuffer, p);
}

template <class T>
int CXTString<T>::CompareNoCase(const T* p) const {
  if (p == nullptr) return m_nLength == 0 ? 0 : 1;
  return CharCompareNoCase(m_pBuffer, p);
}

template <class T>
int CXTString<T>::Collate(const T* p) const {
  if (p == nullptr) return m_nLength == 0 ? 0 : 1;
  return CharCollate(m_pBuffer, p);
}

template <class T>
int CXTString<T>::CollateNoCase(const T* p) const {
  if (p == nullptr) return m_nLength == 0 ? 0 : 1;
  // Lower-casing works on copies, so neither this string nor p is changed.
  CXTString a(m_pBuffer), b(p);
  a.MakeLower();
  b.MakeLower();
  return CharCollate(a.m_pBuffer, b.m_pBuffer);
}

template <class T>
bool CXTString<T>::operator==(const T* p) const {
  if (p == nullptr) return m_nLength == 0;
  return CharCompare(m_pBuffer, p) == 0;
}

// The header declares both widths as extern templates, so other sources link to the members
// instantiated here. A member defined below these lines would not be included.
template class CXTString<char>;
template class CXTString<wchar_t>;
