// Helpers shared by the text-file and file-system tests: a fresh folder per
// test, removed with its content afterwards, and raw file contents.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xstring.h"
#include "tests/support/exception_support.h"

namespace {

class TextFileScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/qorl-text-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  // The host path of name inside the folder.
  std::string Host(const std::string& name) const { return m_root + "/" + name; }
  // The same as a wide path.
  CXTString<wchar_t> Path(const std::string& name) const { return CXTString<wchar_t>(Host(name).c_str()); }

  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Host(name), std::ios::binary);
    out << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string m_root;
};

inline std::wstring WText(const CXTString<wchar_t>& s) {
  return std::wstring(static_cast<const wchar_t*>(s), size_t(s.GetLength()));
}

// The cause of the CXFileException that f throws, -1 when it throws none.
template <class F>
int ThrownFileCause(F f) {
  return ThrownCause<CXFileException>(f);
}

}  // namespace
