// The files mapped into the test process whose path holds a given piece, to
// tell whether a library or module has been loaded yet.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

inline size_t MappedFilesContaining(const char* piece) {
  std::set<std::string> files;
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return 0;
  for (char line[4096]; std::fgets(line, sizeof line, maps) != nullptr;) {
    const char* path = std::strchr(line, '/');
    if (path != nullptr && std::strstr(path, piece) != nullptr) files.insert(path);
  }
  std::fclose(maps);
  return files.size();
}
