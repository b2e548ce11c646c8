// The text/uri-list reader.
#include "platform/win32/uri_list.h"

#include "platform/win32/shell_internal.h"

#include <strings.h>

#include <algorithm>

namespace {

// Both letter cases are taken; -1 marks a character that is no hex digit, which LocalPath turns
// into a refusal of the whole URI.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded path of one URI; false when it names no local file.
bool LocalPath(const std::string& uri, const std::string& host, std::string* path) {
  constexpr size_t kScheme = 7;  // "file://"
  if (uri.size() <= kScheme || strncasecmp(uri.c_str(), "file://", kScheme) != 0) return false;
  const size_t slash = uri.find('/', kScheme);
  if (slash == std::string::npos) return false;
  const std::string authority = uri.substr(kScheme, slash - kScheme);
  // An empty host matches no authority, which leaves only the empty one and "localhost".
  if (!authority.empty() && strcasecmp(authority.c_str(), "localhost") != 0 &&
      (host.empty() || strcasecmp(authority.c_str(), host.c_str()) != 0))
    return false;
  std::string out;
  for (size_t i = slash; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == '?' || c == '#') break;  // a query or fragment names no part of a file
    if (c == '%') {
      if (i + 2 >= uri.size()) return false;
      // The '?' and '#' test ran on the raw character, so "%3F" stays in the path as a literal
      // question mark; "%41" gives 4 * 16 + 1, 'A'.
      const int hi = HexValue(uri[i + 1]), lo = HexValue(uri[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = char(hi * 16 + lo);
      i += 2;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    out.push_back(c);
  }
  if (out.empty() || out[0] != '/') return false;
  // No element may climb: the list names files, not ways around them.
  for (size_t at = 0; at < out.size();) {
    // This walks the decoded text, so "%2e%2e" is caught as well, while a name such as "..x"
    // passes. At the last element find gives npos and min cuts it to the size.
    const size_t end = std::min(out.find('/', at + 1), out.size());
    if (out.compare(at, end - at, "/..") == 0) return false;
    at = end;
  }
  *path = std::move(out);
  return true;
}

}  // namespace

std::vector<std::string> LocalPathsOfUriList(const char* text, size_t size, const std::string& host) {
  std::vector<std::string> paths;
  if (text == nullptr) return paths;
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    // A last line without LF is still read; at then lands past size and ends the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string path;
    if (LocalPath(line, host, &path)) paths.push_back(std::move(path));
  }
  return paths;
}

std::string FileUriList(const std::vector<std::wstring>& paths) {
  std::string uris;
  for (const std::wstring& path : paths)
    uris += "file://" + shell_internal::EncodePath(shell_internal::Narrow(path.c_str())) + "\r\n";
  return uris;
}
