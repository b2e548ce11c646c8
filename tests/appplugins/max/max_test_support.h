// Support of the 3ds Max plug-in tests: a temporary setup (machine hive with
// the product folder, user folders), the utility's application object
// started on it, notices recorded and answered as a test says, and scene
// lookups.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/max/max_notices.h"
#include "appplugins/max/max_shell.h"

namespace maxtest {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed at the end.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "maxtest-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

inline void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The machine hive with "DIR" set to folder (no key with an empty folder).
inline std::string MachineHive(const std::string& folder) {
  std::string hive = "Windows Registry Editor Version 5.00\r\n\r\n";
  if (!folder.empty()) hive += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvane\\Tessarin 13]\r\n\"DIR\"=\"" + folder + "\"\r\n";
  return hive;
}

// Points the registry and the user and common folders at root.
inline void UseSetup(const fs::path& root, const std::string& productFolder) {
  WriteFile(root / "machine.reg", MachineHive(productFolder));
  ::setenv("TESSARIN_MACHINE_REGISTRY", (root / "machine.reg").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("TESSARIN_COMMON_DIR", (root / "common").c_str(), 1);
}

class RecordingNotices : public maxplugin::CNoticeHandler {
 public:
  struct Notice {
    unsigned int id, style;
    std::wstring title, text;
  };
  int Show(unsigned int id, unsigned int style, const std::wstring& title, const std::wstring& text) override {
    shown.push_back({id, style, title, text});
    return answer;
  }
  void ForgetAnswer(unsigned int id) override { forgotten.push_back(id); }
  std::vector<Notice> shown;
  std::vector<unsigned int> forgotten;
  int answer = maxplugin::kNoticeYes;
};

// The utility (or the modifier) started on a temporary setup for a whole
// test suite.
class StartedUtility {
 public:
  explicit StartedUtility(maxplugin::PluginKind kind = maxplugin::PluginKind::Utility) {
    fs::create_directories(root_.path / "product");
    fs::permissions(root_.path / "product", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
    UseSetup(root_.path, (root_.path / "product").string());
    app_ = std::make_unique<maxplugin::C3dsMaxDll>(kind);
    started_ = app_->InitInstance() != FALSE;
  }
  ~StartedUtility() {
    if (app_) app_->ExitInstance();
  }
  bool Started() const { return started_; }
  const fs::path& Root() const { return root_.path; }
  maxplugin::C3dsMaxDll& App() { return *app_; }

 private:
  TempFolder root_;
  std::unique_ptr<maxplugin::C3dsMaxDll> app_;
  bool started_ = false;
};

// A test suite that runs with the utility started; a failed start fails
// every test.
class UtilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_utility = new StartedUtility; }
  static void TearDownTestSuite() {
    delete s_utility;
    s_utility = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_utility->Started()); }
  static inline StartedUtility* s_utility = nullptr;
};

// The scene nodes in pre-order, each with its depth below the root.
struct Visited {
  C3DSceneNode* node;
  int depth;
};
inline void Walk(C3DSceneNode* node, int depth, std::vector<Visited>& out) {
  for (C3DSceneNode* c = node->GetFirstChildNode(); c != nullptr; c = c->GetNextSiblingNode()) {
    out.push_back({c, depth});
    Walk(c, depth + 1, out);
  }
}
inline std::vector<Visited> Nodes(C3DScene* scene) {
  std::vector<Visited> out;
  if (scene != nullptr && scene->GetRoot() != nullptr) Walk(scene->GetRoot(), 0, out);
  return out;
}
inline C3DSceneNode* FindNode(C3DScene* scene, const wchar_t* name) {
  for (const Visited& v : Nodes(scene))
    if (v.node->GetName() == CXTString<wchar_t>(name)) return v.node;
  return nullptr;
}
// "name@depth" for every node, in pre-order.
inline std::vector<std::string> Outline(C3DScene* scene) {
  std::vector<std::string> out;
  for (const Visited& v : Nodes(scene)) {
    std::string name;
    for (wchar_t c : std::wstring(static_cast<const wchar_t*>(v.node->GetName()))) name += static_cast<char>(c);
    out.push_back(name + "@" + std::to_string(v.depth));
  }
  return out;
}

// "parent/name" for every node (the root's children with an empty parent),
// sorted: the tree whatever the order of siblings.
inline std::vector<std::string> Tree(C3DScene* scene) {
  auto narrow = [](const CXTString<wchar_t>& s) {
    std::string out;
    for (wchar_t c : std::wstring(static_cast<const wchar_t*>(s))) out += static_cast<char>(c);
    return out;
  };
  std::vector<std::string> out;
  for (const Visited& v : Nodes(scene)) {
    C3DSceneNode* parent = v.node->GetParentNode();
    const bool top = parent == nullptr || parent == scene->GetRoot();
    out.push_back((top ? std::string() : narrow(parent->GetName())) + "/" + narrow(v.node->GetName()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace maxtest
