// Helpers shared by the string tests: the string's fields in their fixed
// order (buffer, length, capacity), and the text of a string by its length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "qorltools/runtime/xstring.h"

using WStr = CXTString<wchar_t>;
using AStr = CXTString<char>;

struct StringFields {
  void* buffer;
  int64_t length;
  int64_t capacity;
};
static_assert(sizeof(WStr) == sizeof(StringFields));
static_assert(sizeof(AStr) == sizeof(StringFields));

template <class T>
int64_t Capacity(const CXTString<T>& s) {
  StringFields f;
  std::memcpy(&f, static_cast<const void*>(&s), sizeof f);
  return f.capacity;
}

inline std::wstring W(const WStr& s) {
  return std::wstring(static_cast<const wchar_t*>(s), size_t(s.GetLength()));
}
inline std::string A(const AStr& s) {
  return std::string(static_cast<const char*>(s), size_t(s.GetLength()));
}
