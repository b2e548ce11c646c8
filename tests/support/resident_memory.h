// The resident memory of the test process.
#pragma once

#include <cstdio>

#include <unistd.h>

// The resident set in bytes, from the kernel's page counts; -1 when they
// cannot be read.
inline long ResidentBytes() {
  long pages = 0, rss = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1L;
  const int read = std::fscanf(f, "%ld %ld", &pages, &rss);
  std::fclose(f);
  return read == 2 ? rss * sysconf(_SC_PAGESIZE) : -1L;
}
