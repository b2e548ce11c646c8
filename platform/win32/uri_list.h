// Reading a text/uri-list (RFC 2483) that another program hands over in a
// drag or on the clipboard, as a list of local files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The local paths the list names, in order. Lines end with CR LF (a bare
// LF is taken too); empty lines and lines starting with '#' are skipped.
// Only file URIs of this machine count: "file:///path",
// "file://localhost/path" or "file://<host>/path" with host the given
// name. An entry is skipped when it names another machine or scheme, when
// a percent escape is malformed, or when the decoded path is not
// absolute, holds a NUL or control character, or has a ".." element.
std::vector<std::string> LocalPathsOfUriList(const char* text, size_t size, const std::string& host);
// The list of the local paths as file:// URIs, CR LF after each.
std::string FileUriList(const std::vector<std::wstring>& paths);
