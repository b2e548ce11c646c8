// The resident memory of the test process, now and at its peak.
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

// Brings the process's peak resident memory back to what is resident now;
// false when the kernel keeps no such peak.
inline bool ResetPeakResident() {
  FILE* clear = std::fopen("/proc/self/clear_refs", "w");
  if (clear == nullptr) return false;
  const bool reset = std::fputs("5", clear) >= 0;
  return std::fclose(clear) == 0 && reset;
}

// The process's peak resident memory in bytes, -1 when it cannot be read.
inline long long PeakResident() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
  std::fclose(status);
  return kib < 0 ? -1 : kib * 1024;
}
