// Fixtures of the engine front end's tests: a scratch folder for the user
// and common folders of the product, an application profile in it, and
// argument lists built from wide texts.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_profile.h"

namespace frontendtest {

inline CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(XCA2W(s.c_str(), xEncodingUtf8)); }

inline std::string Narrow(const CXTString<wchar_t>& s) {
  const XCW2A text(s, xEncodingUtf8);
  return static_cast<const char*>(text) != nullptr ? std::string(text) : std::string();
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Registers a file type for the tests ("Test files").
inline void RegisterTestType(const wchar_t* extension, unsigned int classId, unsigned int properties) {
  CFileExt record;
  record.description = L"Test files";
  record.extensions = extension;
  record.classId = classId;
  record.properties = properties;
  fileRegisterFile(record);
}

// The text of a batch log file, whatever its encoding (ASCII texts).
inline std::string LogFileText(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
    return text;
  }
  return bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
}

// The product's folders and its application profile in a fresh temporary
// tree; everything is put back afterwards.
class ScratchProduct : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/frontend_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(value != nullptr, value != nullptr ? value : "");
    }
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    setenv("TESSARIN_COMMON_DIR", (m_root + "/common").c_str(), 1);
    m_product = GetInternalProductName();
    SetInternalProductName(L"Tessarin 13", true);
    m_previousProfile = GetApplicationProfile();
    m_profile.SetProfileFile(Wide(m_root + "/profile.ini"));
    SetApplicationProfile(&m_profile);
  }
  void TearDown() override {
    SetApplicationProfile(m_previousProfile);
    for (size_t i = 0; i < m_saved.size(); ++i) {
      if (m_saved[i].first) {
        setenv(kVariables[i], m_saved[i].second.c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    SetInternalProductName(m_product, true);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  std::string Path(const std::string& name) const { return m_root + "/" + name; }

  static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TESSARIN_COMMON_DIR"};
  std::string m_root;
  CXTString<wchar_t> m_product;
  CApplicationProfile m_profile;
  CApplicationProfile* m_previousProfile = nullptr;
  std::vector<std::pair<bool, std::string>> m_saved;
};

// argv for a command line: the program name, then the arguments.
class Arguments {
 public:
  explicit Arguments(std::vector<std::wstring> args) : m_args(std::move(args)) {
    m_args.insert(m_args.begin(), L"TessarinApp");
    for (std::wstring& a : m_args) m_pointers.push_back(a.data());
  }
  int argc() const { return static_cast<int>(m_pointers.size()); }
  wchar_t** argv() { return m_pointers.data(); }

 private:
  std::vector<std::wstring> m_args;
  std::vector<wchar_t*> m_pointers;
};

}  // namespace frontendtest
