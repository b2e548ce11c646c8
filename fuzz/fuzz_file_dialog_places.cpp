// Reads arbitrary bytes as the mount table and as the user's folder list
// (user-dirs.dirs) behind the file dialog's places: every place read is a
// named absolute folder, whatever the lines hold.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mfc/file_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string f = std::filesystem::temp_directory_path() / ("fuzz_places_" + std::to_string(::getpid()));
    std::filesystem::create_directories(f + "/config");
    setenv("HOME", f.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (f + "/config").c_str(), 1);
    return f;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(folder + "/mounts", std::ios::binary) << bytes;
  std::ofstream(folder + "/config/user-dirs.dirs", std::ios::binary) << bytes;
  for (const FileDialogPlace& place : FileDialogPlaces((folder + "/mounts").c_str()))
    if (place.path.empty() || place.path[0] != L'/') std::abort();
  return 0;
}
