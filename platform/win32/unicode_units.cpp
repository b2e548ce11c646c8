#include "platform/win32/unicode_units.h"

#include <cstdint>

namespace win32_text {

namespace {

bool IsHigh(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string ToUtf16(const wchar_t* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      out.push_back(static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c));
    }
  }
  return out;
}

std::wstring FromUtf16(const char16_t* units, size_t count) {
  std::wstring out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t u = units[i];
    if (IsHigh(u) && i + 1 < count && IsLow(units[i + 1])) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u)));
      ++i;
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}

int EncodeUtf8(uint32_t c, char* out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

std::string ToUtf8(const wchar_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  char bytes[4];
  for (size_t i = 0; i < length; ++i) out.append(bytes, size_t(EncodeUtf8(static_cast<uint32_t>(text[i]), bytes)));
  return out;
}

std::string ToUtf8(const std::wstring& text) { return ToUtf8(text.data(), text.size()); }

namespace {

// One character of UTF-8 at p (size bytes left, at least 1): its value and
// length, or false when no well-formed sequence of a character starts there.
bool DecodeOne(const unsigned char* p, size_t size, uint32_t& c, size_t& length) {
  const uint32_t lead = p[0];
  if (lead < 0x80) {
    c = lead, length = 1;
    return true;
  }
  size_t extra = 0;
  uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (size <= extra) return false;
  for (size_t k = 1; k <= extra; ++k) {
    const uint32_t next = p[k];
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  length = extra + 1;
  return true;
}

}  // namespace

bool FromUtf8(const char* bytes, size_t size, std::wstring& text) {
  text.clear();
  text.reserve(size);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size;) {
    uint32_t c = 0;
    size_t length = 0;
    if (!DecodeOne(p + i, size - i, c, length)) return false;
    text.push_back(static_cast<wchar_t>(c));
    i += length;
  }
  return true;
}

std::wstring FromUtf8Lenient(const char* bytes, size_t size) {
  std::wstring text;
  text.reserve(size);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size;) {
    uint32_t c = 0;
    size_t length = 0;
    if (DecodeOne(p + i, size - i, c, length)) {
      text.push_back(static_cast<wchar_t>(c));
      i += length;
    } else {
      text.push_back(static_cast<wchar_t>(0xFFFD));
      ++i;
    }
  }
  return text;
}

}  // namespace win32_text
