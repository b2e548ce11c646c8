// The formatter and scanner of the string layer. They follow the Windows C
// run time's conversions for both widths: in a wide format %s and %c take
// wide text and %S, %hs, %hc narrow; in a narrow format the reverse, with
// %S, %ls, %ws, %lc wide. Integer sizes h, hh, l (32-bit), ll, I32, I64, I
// (pointer-sized), z, j, t are understood; %n is refused as an invalid
// format. Floating-point digits come from the C library's narrow snprintf,
// which agrees with the Windows run time on them.
#include "qorltools/runtime/xformat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <type_traits>

#include "qorltools/runtime/xstring_chars.h"

namespace qorl_detail {
namespace {

// Growable output with room for typical results on the stack.
template <class T>
class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink() {
    if (m_data != m_inline) std::free(m_data);
  }
  void Put(T c) {
    if (m_len == m_cap) Grow(m_len + 1);
    m_data[m_len++] = c;
  }
  void Put(const T* p, size_t n) {
    if (m_len + n > m_cap) Grow(m_len + n);
    std::memcpy(m_data + m_len, p, n * sizeof(T));
    m_len += n;
  }
  void Fill(T c, int64_t n) {
    for (int64_t i = 0; i < n; ++i) Put(c);
  }
  const T* Data() const { return m_data; }
  size_t Size() const { return m_len; }

 private:
  void Grow(size_t need) {
    size_t cap = m_cap * 2;
    if (cap < need) cap = need;
    T* p = static_cast<T*>(StringRealloc(m_data == m_inline ? nullptr : m_data, cap * sizeof(T)));
    if (m_data == m_inline) std::memcpy(p, m_inline, m_len * sizeof(T));
    m_data = p;
    m_cap = cap;
  }
  T m_inline[256];
  T* m_data = m_inline;
  size_t m_len = 0;
  size_t m_cap = 256;
};

// The argument list, kept in a struct so helpers can take it by reference.
struct Args {
  va_list ap;
};

enum class Size { Default, HH, H, L, LL, I64, I32, Ptr, LongDouble, Wide };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  Size size = Size::Default;
  char type = 0;
};

template <class T>
bool IsDigit(T c) {
  return c >= T('0') && c <= T('9');
}

// Parses the size prefix at p; returns the position after it.
template <class T>
const T* ParseSize(const T* p, Size& size) {
  switch (*p) {
    case T('h'):
    case T('l'): {
      // One letter or the same letter twice: h, hh, l, ll.
      const bool h = *p == T('h');
      const bool twice = p[1] == *p;
      size = h ? (twice ? Size::HH : Size::H) : (twice ? Size::LL : Size::L);
      return p + (twice ? 2 : 1);
    }
    case T('L'):
      size = Size::LongDouble;
      return p + 1;
    case T('w'):
      size = Size::Wide;
      return p + 1;
    case T('z'):
    case T('j'):
    case T('t'):
      size = Size::Ptr;
      return p + 1;
    case T('I'):
      if (p[1] == T('6') && p[2] == T('4')) {
        size = Size::I64;
        return p + 3;
      }
      if (p[1] == T('3') && p[2] == T('2')) {
        size = Size::I32;
        return p + 3;
      }
      size = Size::Ptr;
      return p + 1;
    default:
      return p;
  }
}

// Whether a %s or %c conversion reads wide text, by the rules of the
// format's own width.
template <class T>
bool TakesWide(char type, Size size) {
  if (size == Size::H) return false;
  if (size == Size::L || size == Size::Wide) return true;
  const bool upper = type == 'S' || type == 'C';
  return std::is_same_v<T, wchar_t> ? !upper : upper;
}

// Text of the other width converted to the format's width.
inline void ToWidth(const char* p, int64_t n, CXTString<wchar_t>& out) {
  xConvertToWide(p, n, xEncodingDefault, out);
}
inline void ToWidth(const wchar_t* p, int64_t n, CXTString<char>& out) {
  xConvertToNarrow(p, n, xEncodingDefault, out);
}

template <class T>
void PutPadded(Sink<T>& out, const Spec& s, const T* p, int64_t n) {
  const int64_t pad = s.width > n ? s.width - n : 0;
  if (!s.left) out.Fill(s.zero ? T('0') : T(' '), pad);
  out.Put(p, size_t(n));
  if (s.left) out.Fill(T(' '), pad);
}

template <class T, class S>
void PutText(Sink<T>& out, const Spec& s, const S* p) {
  static const S kNull[] = {S('('), S('n'), S('u'), S('l'), S('l'), S(')'), S(0)};
  if (p == nullptr) p = kNull;
  int64_t n = 0;
  while ((s.precision < 0 || n < s.precision) && p[n] != 0) ++n;
  if constexpr (std::is_same_v<T, S>) {
    PutPadded(out, s, p, n);
  } else {
    CXTString<T> conv;
    ToWidth(p, n, conv);
    PutPadded(out, s, static_cast<const T*>(conv), conv.GetLength());
  }
}

template <class T, class S>
void PutChar(Sink<T>& out, const Spec& s, S c) {
  if constexpr (std::is_same_v<T, S>) {
    PutPadded(out, s, &c, 1);
  } else {
    CXTString<T> conv;
    ToWidth(&c, 1, conv);
    PutPadded(out, s, static_cast<const T*>(conv), conv.GetLength());
  }
}

template <class T>
void PutInteger(Sink<T>& out, const Spec& s, bool negative, unsigned long long v) {
  char digits[32];
  int nd = 0;
  const unsigned base = s.type == 'o' ? 8 : (s.type == 'x' || s.type == 'X') ? 16 : 10;
  const char* set = s.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  for (unsigned long long x = v; x != 0; x /= base) digits[nd++] = set[x % base];
  int minDigits = s.precision < 0 ? 1 : s.precision;
  if (s.alt && base == 8 && minDigits <= nd) minDigits = nd + 1;  // a leading 0
  if (s.alt && base == 8 && v == 0 && minDigits < 1) minDigits = 1;
  const int zeros = minDigits > nd ? minDigits - nd : 0;

  char prefix[3];
  int np = 0;
  if (negative)
    prefix[np++] = '-';
  else if (s.plus && (s.type == 'd' || s.type == 'i'))
    prefix[np++] = '+';
  else if (s.space && (s.type == 'd' || s.type == 'i'))
    prefix[np++] = ' ';
  if (s.alt && base == 16 && v != 0) {
    prefix[np++] = '0';
    prefix[np++] = s.type == 'X' ? 'X' : 'x';
  }
  const int64_t body = np + zeros + nd;
  const int64_t pad = s.width > body ? s.width - body : 0;
  const bool zeroPad = s.zero && !s.left && s.precision < 0;
  if (!s.left && !zeroPad) out.Fill(T(' '), pad);
  for (int i = 0; i < np; ++i) out.Put(T(prefix[i]));
  if (zeroPad) out.Fill(T('0'), pad);
  out.Fill(T('0'), zeros);
  for (int i = nd - 1; i >= 0; --i) out.Put(T(digits[i]));
  if (s.left) out.Fill(T(' '), pad);
}

template <class T>
void PutFloat(Sink<T>& out, const Spec& s, double v) {
  char fmt[32];
  int k = 0;
  fmt[k++] = '%';
  if (s.left) fmt[k++] = '-';
  if (s.plus) fmt[k++] = '+';
  if (s.space) fmt[k++] = ' ';
  if (s.alt) fmt[k++] = '#';
  if (s.zero) fmt[k++] = '0';
  fmt[k++] = '*';
  fmt[k++] = '.';
  fmt[k++] = '*';
  fmt[k++] = s.type;
  fmt[k] = 0;
  const int prec = s.precision < 0 ? (s.type == 'a' || s.type == 'A' ? -1 : 6) : s.precision;
  char small[128];
  int n = std::snprintf(small, sizeof small, fmt, s.width, prec, v);
  if (n < 0) return;
  if (size_t(n) < sizeof small) {
    for (int i = 0; i < n; ++i) out.Put(T(small[i]));
    return;
  }
  char* big = static_cast<char*>(StringRealloc(nullptr, size_t(n) + 1));
  std::snprintf(big, size_t(n) + 1, fmt, s.width, prec, v);
  for (int i = 0; i < n; ++i) out.Put(T(big[i]));
  std::free(big);
}

long long SignedArg(Args& a, Size size) {
  switch (size) {
    case Size::HH:
      return static_cast<signed char>(va_arg(a.ap, int));
    case Size::H:
      return static_cast<short>(va_arg(a.ap, int));
    case Size::LL:
    case Size::I64:
    case Size::Ptr:
      return va_arg(a.ap, long long);
    default:  // l is 32-bit, as on Windows
      return va_arg(a.ap, int);
  }
}

unsigned long long UnsignedArg(Args& a, Size size) {
  switch (size) {
    case Size::HH:
      return static_cast<unsigned char>(va_arg(a.ap, unsigned int));
    case Size::H:
      return static_cast<unsigned short>(va_arg(a.ap, unsigned int));
    case Size::LL:
    case Size::I64:
    case Size::Ptr:
      return va_arg(a.ap, unsigned long long);
    default:
      return va_arg(a.ap, unsigned int);
  }
}

template <class T>
bool FormatAll(Sink<T>& out, const T* f, Args& a) {
  while (*f) {
    if (*f != T('%')) {
      const T* run = f;
      while (*f && *f != T('%')) ++f;
      out.Put(run, size_t(f - run));
      continue;
    }
    ++f;
    Spec s;
    for (;; ++f) {
      if (*f == T('-'))
        s.left = true;
      else if (*f == T('+'))
        s.plus = true;
      else if (*f == T(' '))
        s.space = true;
      else if (*f == T('#'))
        s.alt = true;
      else if (*f == T('0'))
        s.zero = true;
      else
        break;
    }
    if (*f == T('*')) {
      s.width = va_arg(a.ap, int);
      if (s.width < 0) {
        s.left = true;
        s.width = s.width == std::numeric_limits<int>::min() ? 0 : -s.width;
      }
      ++f;
    } else {
      while (IsDigit(*f)) {
        if (s.width > 100000000) return false;
        s.width = s.width * 10 + int(*f++ - T('0'));
      }
    }
    if (*f == T('.')) {
      ++f;
      s.precision = 0;
      if (*f == T('*')) {
        s.precision = va_arg(a.ap, int);
        if (s.precision < 0) s.precision = -1;
        ++f;
      } else {
        while (IsDigit(*f)) {
          if (s.precision > 100000000) return false;
          s.precision = s.precision * 10 + int(*f++ - T('0'));
        }
      }
    }
    f = ParseSize(f, s.size);
    const T t = *f;
    if (t == 0 || uint32_t(t) > 0x7F) return false;
    s.type = char(t);
    ++f;
    switch (s.type) {
      case '%':
        out.Put(T('%'));
        break;
      case 'd':
      case 'i': {
        const long long v = SignedArg(a, s.size);
        const unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                             : static_cast<unsigned long long>(v);
        PutInteger(out, s, v < 0, mag);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        PutInteger(out, s, false, UnsignedArg(a, s.size));
        break;
      case 'p': {
        // Pointers print as all their hex digits in upper case.
        Spec ps = s;
        ps.type = 'X';
        ps.precision = int(2 * sizeof(void*));
        ps.alt = false;
        ps.plus = ps.space = false;
        PutInteger(out, ps, false, reinterpret_cast<uintptr_t>(va_arg(a.ap, void*)));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        PutFloat(out, s, va_arg(a.ap, double));  // long double is double on Windows
        break;
      case 'c':
      case 'C':
        if (TakesWide<T>(s.type, s.size))
          PutChar(out, s, wchar_t(va_arg(a.ap, int)));
        else
          PutChar(out, s, char(va_arg(a.ap, int)));
        break;
      case 's':
      case 'S':
        if (TakesWide<T>(s.type, s.size))
          PutText(out, s, va_arg(a.ap, const wchar_t*));
        else
          PutText(out, s, va_arg(a.ap, const char*));
        break;
      default:  // %n and unknown conversions
        return false;
    }
  }
  return true;
}

template <class T>
bool FormatIntoT(CXTString<T>& out, const T* format, va_list args) {
  Sink<T> sink;
  Args a;
  va_copy(a.ap, args);
  const bool ok = FormatAll(sink, format, a);
  va_end(a.ap);
  if (!ok) return false;
  T* p = out.GetBufferSetLength(int(sink.Size()));
  std::memcpy(p, sink.Data(), sink.Size() * sizeof(T));
  return true;
}

}  // namespace

bool FormatInto(CXTString<char>& out, const char* format, va_list args) {
  return FormatIntoT(out, format, args);
}
bool FormatInto(CXTString<wchar_t>& out, const wchar_t* format, va_list args) {
  return FormatIntoT(out, format, args);
}

// --- scanning ---------------------------------------------------------------------

namespace {

template <class T>
bool IsSpaceT(T c) {
  return CharIsSpace(c);
}

template <class T>
int DigitValue(T c) {
  if (c >= T('0') && c <= T('9')) return int(c - T('0'));
  if (c >= T('a') && c <= T('f')) return int(c - T('a')) + 10;
  if (c >= T('A') && c <= T('F')) return int(c - T('A')) + 10;
  return 99;
}

// A scan set "[...]": membership test over the format text between the
// brackets (ranges a-z allowed, ']' first is literal, '^' negates).
template <class T>
struct ScanSet {
  const T* begin = nullptr;
  const T* end = nullptr;
  bool negate = false;
  bool Contains(T c) const {
    bool in = false;
    for (const T* p = begin; p < end; ++p) {
      if (p + 2 < end && p[1] == T('-')) {
        const T lo = p[0] < p[2] ? p[0] : p[2], hi = p[0] < p[2] ? p[2] : p[0];
        if (c >= lo && c <= hi) in = true;
        p += 2;
      } else if (*p == c) {
        in = true;
      }
    }
    return in != negate;
  }
};

template <class T>
class Scanner {
 public:
  Scanner(const T* text, int64_t n, Args& a) : m_s(text), m_n(n), m_a(a) {}

  int Run(const T* f) {
    while (*f) {
      if (IsSpaceT(*f)) {
        while (IsSpaceT(*f)) ++f;
        SkipSpace();
        continue;
      }
      if (*f != T('%')) {
        if (AtEnd()) return Finish(true);
        if (m_s[m_i] != *f) return Finish(false);
        ++m_i;
        ++f;
        continue;
      }
      ++f;
      if (*f == T('%')) {
        SkipSpace();
        if (AtEnd()) return Finish(true);
        if (m_s[m_i] != T('%')) return Finish(false);
        ++m_i;
        ++f;
        continue;
      }
      bool suppress = false;
      if (*f == T('*')) {
        suppress = true;
        ++f;
      }
      int64_t width = 0;
      while (IsDigit(*f)) width = width * 10 + int64_t(*f++ - T('0'));
      Size size = Size::Default;
      f = ParseSize(f, size);
      const T t = *f;
      if (t == 0) return Finish(false);
      ++f;
      ScanSet<T> set;
      if (t == T('[')) {
        if (*f == T('^')) {
          set.negate = true;
          ++f;
        }
        set.begin = f;
        if (*f == T(']')) ++f;
        while (*f && *f != T(']')) ++f;
        if (*f == 0) return Finish(false);
        set.end = f++;
      }
      const int r = One(char(uint32_t(t) < 0x80 ? t : 0), suppress, width, size, set);
      if (r < 0) return Finish(true);
      if (r == 0) return Finish(false);
    }
    return m_count;
  }

 private:
  bool AtEnd() const { return m_i >= m_n || m_s[m_i] == 0; }
  void SkipSpace() {
    while (!AtEnd() && IsSpaceT(m_s[m_i])) ++m_i;
  }
  // End of scanning: at the end of the text before any conversion the run
  // time answers EOF.
  int Finish(bool inputEnded) const { return inputEnded && m_count == 0 && !m_converted ? -1 : m_count; }

  // One conversion: 1 done, 0 matching failure, -1 the text ended.
  int One(char type, bool suppress, int64_t width, Size size, const ScanSet<T>& set) {
    switch (type) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p':
        return Integer(type, suppress, width, size);
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        return Float(suppress, width, size);
      case 'c':
      case 'C':
      case 's':
      case 'S':
      case '[':
        return Text(type, suppress, width, size, set);
      case 'n':
        if (!suppress) *va_arg(m_a.ap, int*) = int(m_i);
        return 1;
      default:
        return 0;
    }
  }

  int Integer(char type, bool suppress, int64_t width, Size size) {
    SkipSpace();
    if (AtEnd()) return -1;
    const int64_t limit = width > 0 ? width : std::numeric_limits<int64_t>::max();
    int64_t used = 0;
    auto peek = [&](int64_t k) -> T {
      return (used + k < limit && m_i + k < m_n) ? m_s[m_i + k] : T(0);
    };
    bool negative = false;
    if (peek(0) == T('-') || peek(0) == T('+')) {
      negative = peek(0) == T('-');
      ++m_i;
      ++used;
    }
    int base = type == 'o' ? 8 : (type == 'x' || type == 'X' || type == 'p') ? 16 : type == 'i' ? 0 : 10;
    if ((base == 16 || base == 0) && peek(0) == T('0') && (peek(1) == T('x') || peek(1) == T('X')) &&
        DigitValue(peek(2)) < 16) {
      m_i += 2;
      used += 2;
      base = 16;
    } else if (base == 0) {
      base = peek(0) == T('0') ? 8 : 10;
    }
    unsigned long long v = 0;
    int digits = 0;
    while (DigitValue(peek(0)) < base) {
      v = v * unsigned(base) + unsigned(DigitValue(peek(0)));
      ++m_i;
      ++used;
      ++digits;
    }
    if (digits == 0) return 0;
    m_converted = true;
    if (negative) v = 0ull - v;
    if (suppress) return 1;
    if (type == 'p') {
      *va_arg(m_a.ap, void**) = reinterpret_cast<void*>(uintptr_t(v));
    } else {
      switch (size) {
        case Size::HH:
          *va_arg(m_a.ap, char*) = char(v);
          break;
        case Size::H:
          *va_arg(m_a.ap, short*) = short(v);
          break;
        case Size::LL:
        case Size::I64:
        case Size::Ptr:
          *va_arg(m_a.ap, long long*) = static_cast<long long>(v);
          break;
        default:
          *va_arg(m_a.ap, int*) = int(v);
          break;
      }
    }
    ++m_count;
    return 1;
  }

  int Float(bool suppress, int64_t width, Size size) {
    SkipSpace();
    if (AtEnd()) return -1;
    const int64_t limit = width > 0 ? width : std::numeric_limits<int64_t>::max();
    char buf[128];
    int k = 0;
    auto take = [&](auto accept) {
      if (k < int(sizeof buf) - 1 && k < limit && m_i < m_n && accept(m_s[m_i])) {
        buf[k++] = char(m_s[m_i++]);
        return true;
      }
      return false;
    };
    auto isDigit = [](T c) { return IsDigit(c); };
    take([](T c) { return c == T('-') || c == T('+'); });
    int digits = 0;
    while (take(isDigit)) ++digits;
    if (take([](T c) { return c == T('.'); }))
      while (take(isDigit)) ++digits;
    if (digits == 0) return 0;
    if (take([](T c) { return c == T('e') || c == T('E'); })) {
      take([](T c) { return c == T('-') || c == T('+'); });
      while (take(isDigit)) {
      }
    }
    buf[k] = 0;
    m_converted = true;
    const double v = std::strtod(buf, nullptr);
    if (suppress) return 1;
    if (size == Size::L || size == Size::LL || size == Size::LongDouble)
      *va_arg(m_a.ap, double*) = v;
    else
      *va_arg(m_a.ap, float*) = float(v);
    ++m_count;
    return 1;
  }

  int Text(char type, bool suppress, int64_t width, Size size, const ScanSet<T>& set) {
    const bool isChar = type == 'c' || type == 'C';
    if (type == 's' || type == 'S') SkipSpace();
    if (AtEnd()) return -1;
    const int64_t limit = width > 0 ? width : (isChar ? 1 : std::numeric_limits<int64_t>::max());
    const int64_t start = m_i;
    if (isChar) {
      while (m_i - start < limit && !AtEnd()) ++m_i;
      if (m_i - start < limit) return -1;
    } else {
      while (m_i - start < limit && !AtEnd() &&
             (type == '[' ? set.Contains(m_s[m_i]) : !IsSpaceT(m_s[m_i])))
        ++m_i;
      if (m_i == start) return 0;
    }
    m_converted = true;
    if (suppress) return 1;
    const bool wide = type == '[' ? (size == Size::L || size == Size::Wide ||
                                     (size != Size::H && std::is_same_v<T, wchar_t>))
                                  : TakesWide<T>(type, size);
    void* target = va_arg(m_a.ap, void*);
    const size_t room = va_arg(m_a.ap, unsigned int);
    const int64_t n = m_i - start;
    if (wide)
      return Store(static_cast<wchar_t*>(target), room, m_s + start, n, !isChar);
    return Store(static_cast<char*>(target), room, m_s + start, n, !isChar);
  }

  // Copies the scanned characters to the caller's buffer of room elements,
  // converting width when needed. A buffer too small fails the field.
  template <class D>
  int Store(D* target, size_t room, const T* p, int64_t n, bool terminate) {
    const D* src;
    int64_t len;
    CXTString<D> conv;
    if constexpr (std::is_same_v<D, T>) {
      src = p;
      len = n;
    } else {
      ToWidth(p, n, conv);
      src = conv;
      len = conv.GetLength();
    }
    const size_t need = size_t(len) + (terminate ? 1 : 0);
    if (target == nullptr || room < need) {
      if (target != nullptr && room > 0) target[0] = 0;
      return 0;
    }
    std::memcpy(target, src, size_t(len) * sizeof(D));
    if (terminate) target[len] = 0;
    ++m_count;
    return 1;
  }

  const T* m_s;
  int64_t m_n;
  int64_t m_i = 0;
  Args& m_a;
  int m_count = 0;
  bool m_converted = false;
};

template <class T>
int ScanTextT(const T* text, int64_t n, const T* format, va_list args) {
  Args a;
  va_copy(a.ap, args);
  Scanner<T> sc(text, n, a);
  const int r = sc.Run(format);
  va_end(a.ap);
  return r;
}

}  // namespace

int ScanText(const char* text, int64_t n, const char* format, va_list args) {
  return ScanTextT(text, n, format, args);
}
int ScanText(const wchar_t* text, int64_t n, const wchar_t* format, va_list args) {
  return ScanTextT(text, n, format, args);
}

}  // namespace qorl_detail

// --- CXTString members that format, scan and load ---------------------------------

using qorl_detail::FormatInto;
using qorl_detail::ScanText;

template <class T>
void CXTString<T>::FormatV(const T* format, va_list args) {
  if (format == nullptr) return;
  if (!FormatInto(*this, format, args)) Empty();
}

template <class T>
void CXTString<T>::Format(const T* format, ...) {
  va_list ap;
  va_start(ap, format);
  FormatV(format, ap);
  va_end(ap);
}

namespace {
// The format text of a string resource in the width of T.
template <class T>
CXTString<T> ResourceFormat(unsigned int id) {
  return CXTString<T>(static_cast<const wchar_t*>(xLoadString(id)));
}
template <>
CXTString<wchar_t> ResourceFormat<wchar_t>(unsigned int id) {
  return xLoadString(id);
}
}  // namespace

template <class T>
void CXTString<T>::Format(unsigned int id, ...) {
  const CXTString fmt = ResourceFormat<T>(id);
  if (fmt.IsEmpty()) return;
  va_list ap;
  va_start(ap, id);
  FormatV(fmt, ap);
  va_end(ap);
}

namespace {
// Formats into a temporary and appends it up to its first NUL; an invalid
// format appends nothing.
template <class T>
void AppendFormatted(CXTString<T>& s, const T* format, va_list args) {
  CXTString<T> tmp;
  if (FormatInto(tmp, format, args)) s += tmp;
}
}  // namespace

template <class T>
void CXTString<T>::AppendFormat(const T* format, ...) {
  if (format == nullptr || format[0] == 0) return;
  va_list ap;
  va_start(ap, format);
  AppendFormatted(*this, format, ap);
  va_end(ap);
}

template <class T>
void CXTString<T>::AppendFormat(unsigned int id, ...) {
  const CXTString fmt = ResourceFormat<T>(id);
  if (fmt.IsEmpty()) return;
  va_list ap;
  va_start(ap, id);
  AppendFormatted(*this, static_cast<const T*>(fmt), ap);
  va_end(ap);
}

template <class T>
int CXTString<T>::ScanVS(const T* format, va_list args) const {
  return ScanVS(0, format, args);
}

template <class T>
int CXTString<T>::ScanVS(int start, const T* format, va_list args) const {
  if (format == nullptr || start >= m_nLength || m_pBuffer == nullptr) return 0;
  if (start < 0) start = 0;
  return ScanText(m_pBuffer + start, m_nLength - start, format, args);
}

template <class T>
int CXTString<T>::ScanS(const T* format, ...) const {
  va_list ap;
  va_start(ap, format);
  const int r = ScanVS(0, format, ap);
  va_end(ap);
  return r;
}

template <class T>
bool CXTString<T>::LoadStringW(unsigned int id) {
  *this = ResourceFormat<T>(id);
  return !IsEmpty();
}

template void CXTString<char>::FormatV(const char*, va_list);
template void CXTString<wchar_t>::FormatV(const wchar_t*, va_list);
template void CXTString<char>::Format(const char*, ...);
template void CXTString<wchar_t>::Format(const wchar_t*, ...);
template void CXTString<char>::Format(unsigned int, ...);
template void CXTString<wchar_t>::Format(unsigned int, ...);
template void CXTString<char>::AppendFormat(const char*, ...);
template void CXTString<wchar_t>::AppendFormat(const wchar_t*, ...);
template void CXTString<char>::AppendFormat(unsigned int, ...);
template void CXTString<wchar_t>::AppendFormat(unsigned int, ...);
template int CXTString<char>::ScanVS(const char*, va_list) const;
template int CXTString<wchar_t>::ScanVS(const wchar_t*, va_list) const;
template int CXTString<char>::ScanVS(int, const char*, va_list) const;
template int CXTString<wchar_t>::ScanVS(int, const wchar_t*, va_list) const;
template int CXTString<char>::ScanS(const char*, ...) const;
template int CXTString<wchar_t>::ScanS(const wchar_t*, ...) const;
template bool CXTString<char>::LoadStringW(unsigned int);
template bool CXTString<wchar_t>::LoadStringW(unsigned int);
