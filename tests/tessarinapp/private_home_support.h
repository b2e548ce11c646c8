// A user of the program with a folder of their own: HOME, the XDG folders,
// the runtime folder the bridge's exchange listens in and the common
// folder all inside one temporary folder, set for the test's scope (the
// programs the test runs inherit them), and the Maya bridge of the build
// set as that user's bridge.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scoped_variable.h"

namespace apptest {

inline const std::string kTessarinApp = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";
inline const std::string kMayaBridge = std::string(TESSARIN_BIN_DIR) + "/Maya2Kelvane";

class PrivateHome {
 public:
  PrivateHome() {
    char pattern[] = "/tmp/tessarin_home_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    m_root = pattern;
    const std::filesystem::path runtime = m_root / "run";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TESSARIN_COMMON_DIR"})
      m_variables.push_back(std::make_unique<testsupport::ScopedVariable>(name, (m_root / "home").string()));
    m_variables.push_back(std::make_unique<testsupport::ScopedVariable>("XDG_RUNTIME_DIR", runtime.string()));
    std::filesystem::create_directories(m_root / "home");
  }
  ~PrivateHome() {
    m_variables.clear();
    if (!m_root.empty()) std::filesystem::remove_all(m_root);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  bool Made() const { return !m_root.empty(); }

  // Sets the build's bridge as the user's Maya bridge (a run without a
  // display may end with a status of its own once the path is stored).
  void UseBuildBridge() const { testsupport::RunProgram(kTessarinApp, {"-conf-maya", kMayaBridge}); }

 private:
  std::filesystem::path m_root;
  std::vector<std::unique_ptr<testsupport::ScopedVariable>> m_variables;
};

// A batch of the program without its progress window.
inline testsupport::ProgramRun Batch(std::vector<std::string> args) {
  args.push_back("-noui");
  return testsupport::RunProgram(kTessarinApp, args);
}

// The triangles the batch printed for the first file it read; -1 for none.
inline long TrianglesRead(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex(R"(: (\d+) triangles\n)")) ? std::stol(m[1]) : -1;
}

}  // namespace apptest
