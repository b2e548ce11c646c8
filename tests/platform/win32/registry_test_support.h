// Helpers of the registry tests: hive files written out by hand as UTF-16
// text, and a scratch folder that the hive variables point to.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of a hive file: FF FE, then each unit of text little-endian.
inline std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// Keeps the variables a test changes and puts them back afterwards.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : m_name(name) {
    const char* value = getenv(name);
    m_set = value != nullptr;
    if (m_set) m_value = value;
  }
  ~SavedVariable() {
    if (m_set) {
      setenv(m_name, m_value.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* m_name;
  bool m_set = false;
  std::string m_value;
};

// A fresh folder per test: the user hive is <dir>/config/Kelvane/user.reg,
// the machine hive <dir>/machine/machine.reg.
class RegistryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/registryXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    m_dir = name;
    setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    setenv("TESSARIN_MACHINE_REGISTRY", MachineHive().c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(m_dir + "/machine", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_dir, ignored);
  }

  std::string UserHive() const { return m_dir + "/config/Kelvane/user.reg"; }
  std::string MachineHive() const { return m_dir + "/machine/machine.reg"; }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  std::string m_dir;

 private:
  SavedVariable m_config{"XDG_CONFIG_HOME"};
  SavedVariable m_machine{"TESSARIN_MACHINE_REGISTRY"};
};
