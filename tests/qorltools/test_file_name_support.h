// Helpers shared by the tests of file names, file information and the
// file-type registry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/xstring.h"

namespace file_test {

using String = CXTString<wchar_t>;

inline std::wstring W(const String& s) { return std::wstring(static_cast<const wchar_t*>(s), size_t(s.GetLength())); }

inline String S(const std::string& utf8) { return String(std::filesystem::path(utf8).wstring().c_str()); }

// A fresh temporary folder for one test, removed with its content after it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qorl_files_XXXXXX").string();
    m_path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder without a trailing separator.
  String Path() const { return S(m_path); }
  // A file or folder inside it.
  String Child(const std::string& name) const { return S(m_path + "/" + name); }
  void MakeFile(const std::string& name) const { std::ofstream(m_path + "/" + name) << "x"; }
  void MakeFolder(const std::string& name) const { std::filesystem::create_directories(m_path + "/" + name); }

 private:
  std::string m_path;
};

// Each test starts and ends with the registry of the built-in types only.
class FreshRegistry : public ::testing::Test {
 protected:
  void SetUp() override { fileCloseRegisteredFiles(); }
  void TearDown() override { fileCloseRegisteredFiles(); }
};

}  // namespace file_test
