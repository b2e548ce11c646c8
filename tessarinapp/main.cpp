// The stand-alone program.  Until the engine is in place it checks its
// libraries and environment and says what it found.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "qorltools/runtime/version.h"

namespace {

bool isFolder(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("Tessarin 13 (Linux)\n");
  std::printf("QorlTools %s\n", QorlToolsVersion());
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string dataDir = data && *data ? data : (home ? std::string(home) + "/.local/share" : "");
  std::printf("user data folder: %s%s\n", dataDir.c_str(), isFolder(dataDir) ? "" : " (missing)");
  for (int i = 1; i < argc; ++i) std::printf("argument: %s\n", argv[i]);
  return 0;
}
