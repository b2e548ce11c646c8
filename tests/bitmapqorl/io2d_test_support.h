// Test helpers for the 2D I/O: a temporary folder and whole-file access.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "qorltools/runtime/xplatform.h"

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/io2d_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    m_made = made != nullptr;
    m_path = m_made ? made : "/tmp";
  }
  // Only the folder it made goes, never the temporary folder itself.
  ~TempFolder() {
    std::error_code ignored;
    if (m_made) std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  CXTString<wchar_t> Path(const char* name) const { return xFromHostName(m_path + "/" + name); }
  std::string Host(const char* name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
  bool m_made = false;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(f);
  return bytes;
}

// A file of tests/bitmapqorl/fixtures.
inline std::vector<uint8_t> FixtureBytes(const char* name) {
  return ReadBytes(std::string(TESSARIN_SOURCE_DIR) + "/tests/bitmapqorl/fixtures/" + name);
}

#include "bitmapqorl/io2d/two_d_io.h"

// Writes the bytes as the named file of the folder and reads its first
// frame through the driver, silently; code receives the driver's result.
inline CLayerBitmap* ReadThroughDriver(const TempFolder& folder, const char* name, const std::vector<uint8_t>& file,
                                       int& code) {
  WriteBytes(folder.Host(name), file);
  C2DIo io(CFileNameSpec(folder.Path(name), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CLayerBitmap* image = io.PrepareReading() == IO_BITMAP_READY ? io.Read(0) : nullptr;
  code = io.GetIoError();
  return image;
}
