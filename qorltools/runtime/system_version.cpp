/*
 * Works out a display name and a Windows version code for the running system from uname and the
 * os-release files. GetWinVer takes the cache lock, has WorkOut fill the cache while its code is
 * still 0, and hands out what is stored. WorkOut joins the distribution's name with the kernel's
 * name and release. The lock is held while the files are read, so other callers wait until that is
 * done.
 */
#include "qorltools/runtime/system_version.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace {

// The value of an os-release line, its quotes and escapes removed.
std::string Unquote(const std::string& v) {
  if (v.size() < 2 || (v.front() != '"' && v.front() != '\'') || v.back() != v.front()) return v;
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    // Within double quotes a backslash gives way to the character after it, so "a\"b" yields a"b.
    // The bound keeps the closing quote from being taken as the escaped character.
    if (v[i] == '\\' && v.front() == '"' && i + 2 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

// The distribution's display name from os-release; empty when there is none.
std::string DistributionName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    // The first file that opens decides, even when it yields no name.
    if (!in) continue;
    std::string line, pretty, name, version;
    while (std::getline(in, line)) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos || line[0] == '#') continue;
      const std::string key = line.substr(0, eq), value = Unquote(line.substr(eq + 1));
      if (key == "PRETTY_NAME") pretty = value;
      if (key == "NAME") name = value;
      if (key == "VERSION") version = value;
    }
    if (!pretty.empty()) return pretty;
    if (!version.empty()) name += " " + version;
    return name;
  }
  return std::string();
}

// The Windows version code contemporary with a kernel release.
int CodeOfKernel(int major, int minor) {
  if (major >= 4) return 112;                   // 2015 on: Windows 10
  if (major == 3) return 110;                   // 2011 to 2015: Windows 8
  if (major == 2 && minor >= 6) return 104;     // 2003 to 2011: Windows XP
  return 103;                                   // earlier: Windows 2000
}

struct VersionCache {
  std::mutex lock;
  int code = 0;
  CXTString<wchar_t> name;
};

VersionCache& Cache() {
  static VersionCache cache;
  return cache;
}

void WorkOut(VersionCache& cache) {
  struct utsname u;
  if (uname(&u) != 0) return;
  int major = 0, minor = 0;
  // A release with a major number alone passes, with minor 0.
  if (std::sscanf(u.release, "%d.%d", &major, &minor) < 1) return;
  std::string text = DistributionName();
  if (!text.empty()) text += ", ";
  text += std::string(u.sysname) + " " + u.release;
  XCA2W wide(text.c_str(), xEncodingUtf8);
  cache.name = static_cast<const wchar_t*>(wide);
  // A nonzero code marks the cache as filled, so it is set last.
  cache.code = CodeOfKernel(major, minor);
}

}  // namespace

int GetWinVer(int* code, CXTString<wchar_t>* name) {
  VersionCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  if (cache.code == 0) WorkOut(cache);
  if (code != nullptr) *code = cache.code;
  if (name != nullptr) *name = cache.name;
  return 1;
}
