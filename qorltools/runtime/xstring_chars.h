// Character primitives shared by the string sources, one overload per width.
// Internal to the string layer.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "qorltools/runtime/xstring.h"

namespace qorl_detail {

// realloc that ends the process when memory cannot be had.
void* StringRealloc(void* p, size_t bytes);

inline size_t CharLen(const char* p) { return std::strlen(p); }
inline size_t CharLen(const wchar_t* p) { return std::wcslen(p); }

// Ordinal comparison of unsigned code units: -1, 0 or 1.
template <class T>
int CharCompare(const T* a, const T* b) {
  using U = std::make_unsigned_t<T>;
  for (;; ++a, ++b) {
    const U x = U(*a), y = U(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

inline char CharUpper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }
inline char CharLower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
inline wchar_t CharUpper(wchar_t c) { return wchar_t(std::towupper(wint_t(c))); }
inline wchar_t CharLower(wchar_t c) { return wchar_t(std::towlower(wint_t(c))); }

inline bool CharIsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool CharIsSpace(wchar_t c) { return std::iswspace(wint_t(c)) != 0; }

// Case-insensitive comparison through the lower-case forms: <0, 0 or >0.
template <class T>
int CharCompareNoCase(const T* a, const T* b) {
  using U = std::make_unsigned_t<T>;
  for (;; ++a, ++b) {
    const U x = U(CharLower(*a)), y = U(CharLower(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

inline int CharCollate(const char* a, const char* b) { return std::strcoll(a, b); }
inline int CharCollate(const wchar_t* a, const wchar_t* b) { return std::wcscoll(a, b); }

template <class T>
bool CharInSet(T c, const T* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// Conversion of the other width into this one with the given encoding.
inline bool ConvertWidth(const wchar_t* p, int64_t n, xStringEncoding e, CXTString<char>& out) {
  return xConvertToNarrow(p, n, e, out);
}
inline bool ConvertWidth(const char* p, int64_t n, xStringEncoding e, CXTString<wchar_t>& out) {
  return xConvertToWide(p, n, e, out);
}

}  // namespace qorl_detail
