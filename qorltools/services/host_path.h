// Host names of the application services: wide paths as the host's UTF-8
// names and back (not exported).
#pragma once

#include <string>

#include "qorltools/runtime/xstring.h"

namespace qorl_services {

// The host's name of path, every '\\' read as '/'; empty when the text
// cannot be converted.
inline std::string HostPath(const CXTString<wchar_t>& path) {
  CXTString<wchar_t> text = path;
  text.Replace(L'\\', L'/');
  const XCW2A utf8(text, xEncodingUtf8);
  return static_cast<const char*>(utf8) != nullptr ? std::string(utf8) : std::string();
}

inline CXTString<wchar_t> FromHost(const std::string& name) {
  const XCA2W wide(name.c_str(), xEncodingUtf8);
  return CXTString<wchar_t>(static_cast<const wchar_t*>(wide));
}

}  // namespace qorl_services
