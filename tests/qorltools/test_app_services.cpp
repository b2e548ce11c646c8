// Application services: start-up and shut-down, exit callbacks, the thread
// tree, message boxes and the application folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/thread_tree.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const CXTString<wchar_t>& s) {
  const XCW2A text(s, xEncodingUtf8);
  return static_cast<const char*>(text) != nullptr ? std::string(text) : std::string();
}

template <class Body>
void OnFreshThread(Body body) {
  std::thread worker(body);
  worker.join();
}

// Start-up and shut-down change process-wide state: each such test runs in
// a child process of its own and reports through its exit code.
#define EXPECT_IN_CHILD(body)                                     \
  do {                                                            \
    GTEST_FLAG_SET(death_test_style, "threadsafe");               \
    EXPECT_EXIT({ std::exit((body) ? 0 : 1); }, testing::ExitedWithCode(0), ""); \
  } while (0)

std::vector<int> g_calls;
void Callback1() { g_calls.push_back(1); }
void Callback2() { g_calls.push_back(2); }
void Callback3() { g_calls.push_back(3); }

// ---------------------------------------------------------------------------
// Start-up and shut-down

bool ExitCallbacksRunInOrderOnce() {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  AddApplicationExitCallback(&Callback3, 3);
  AddApplicationExitCallback(&Callback1, 1);
  AddApplicationExitCallback(&Callback2, 2);
  AddApplicationExitCallback(&Callback3, 0);  // already registered: keeps 3
  AddApplicationExitCallback(&Callback1, 1);
  AddApplicationExitCallback(nullptr, 0);
  CloseKelvaneApplication(0);
  CloseKelvaneApplication(0);  // not started any more: runs nothing
  return g_calls == std::vector<int>{1, 2, 3};
}

TEST(AppServicesDeathTest, ExitCallbacksRunInAscendingOrderOnce) { EXPECT_IN_CHILD(ExitCallbacksRunInOrderOnce()); }

bool StartRecordsTheMainThread() {
  if (GetApplicationMainThreadID() != 0) return false;
  unsigned long long id = 0;
  std::thread starter([&] {
    InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
    id = CXThread::GetCurrentThreadID();
  });
  starter.join();
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);  // already started: nothing changes
  return id != 0 && GetApplicationMainThreadID() == id && CXThread::GetMainThreadID() == id;
}

TEST(AppServicesDeathTest, StartRecordsTheMainThreadOnce) { EXPECT_IN_CHILD(StartRecordsTheMainThread()); }

bool CloseKeepsOrFreesTheClassRegistry(unsigned flags) {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  CloseKelvaneApplication(flags);
  const bool found = CXRuntimeClass::FromName("CXObject") == CXObject::GetThisRuntimeClassDescriptor();
  return (flags & 0x10) ? !found : found;
}

TEST(AppServicesDeathTest, CloseFreesTheClassRegistryOnlyWithFlag0x10) {
  EXPECT_IN_CHILD(CloseKeepsOrFreesTheClassRegistry(0));
  EXPECT_IN_CHILD(CloseKeepsOrFreesTheClassRegistry(0xFFFFFFEF));
  EXPECT_IN_CHILD(CloseKeepsOrFreesTheClassRegistry(0x10));
}

bool CloseFreesTheThreadTree() {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  SetCancelThread(true, 901);
  AttachThread(902, 901);
  CloseKelvaneApplication(0x10);
  return !ShouldCancelThread(902) && !ShouldCancelThread(901);
}

TEST(AppServicesDeathTest, CloseWithFlag0x10FreesTheThreadTree) { EXPECT_IN_CHILD(CloseFreesTheThreadTree()); }

// ---------------------------------------------------------------------------
// Thread tree (ids from 1000 on stand for threads of no real process)

TEST(ThreadTree, CancelMarkHoldsForDescendants) {
  SetCancelThread(true, 1001);
  AttachThread(1002, 1001);
  AttachThread(1003, 1002);
  EXPECT_TRUE(ShouldCancelThread(1003));
  EXPECT_FALSE(IsSilentThread(1003));
  DetachThread(1002);
  EXPECT_FALSE(ShouldCancelThread(1003));
  EXPECT_FALSE(ShouldCancelThread(1002));
  SetCancelThread(false, 1001);
  EXPECT_FALSE(ShouldCancelThread(1001));
  DetachThread(1003);
  DetachThread(1003);  // no entry any more: nothing
}

TEST(ThreadTree, SilentMarkOfTheCallingThread) {
  bool onA = false;
  bool onOther = true;
  unsigned long long a = 0;
  OnFreshThread([&] {
    a = CXThread::GetCurrentThreadID();
    SetSilentThread(true, 0);
    onA = IsSilentThread(0);
    OnFreshThread([&] { onOther = IsSilentThread(0); });
  });
  EXPECT_TRUE(onA);
  EXPECT_FALSE(onOther);
  EXPECT_TRUE(IsSilentThread(a));
  SetSilentThread(false, a);
  EXPECT_FALSE(IsSilentThread(a));
}

TEST(ThreadTree, LinksThatWouldCloseACycleAreRefused) {
  SetSilentThread(true, 1101);
  AttachThread(1101, 1101);
  AttachThread(1102, 1101);
  AttachThread(1103, 1102);
  AttachThread(1101, 1103);  // 1101 is an ancestor of 1103
  CXArray<unsigned long long, unsigned long long> children;
  EXPECT_EQ(GetChildThreads(1103, children), 0);
  EXPECT_TRUE(IsSilentThread(1103));
  EXPECT_FALSE(IsSilentThread(1104));  // never attached, never marked
  SetSilentThread(false, 1101);
  EXPECT_FALSE(IsSilentThread(1103));
  DetachThread(1102);
  DetachThread(1103);
}

TEST(ThreadTree, ChildThreadsAreTheDirectOnes) {
  AttachThread(1202, 1201);
  AttachThread(1203, 1201);
  AttachThread(1204, 1202);
  CXArray<unsigned long long, unsigned long long> children;
  children.Add(77);
  ASSERT_EQ(GetChildThreads(1201, children), 2);
  EXPECT_EQ(children[0] + children[1], 1202u + 1203u);
  AttachThread(1203, 1204);  // a new parent replaces the earlier one
  EXPECT_EQ(GetChildThreads(1201, children), 1);
  for (unsigned long long id : {1202, 1203, 1204}) DetachThread(id);
}

// ---------------------------------------------------------------------------
// Message boxes

struct BoxCase {
  unsigned style;
  int silentAnswer;
  int defaultAnswer;
};

TEST(MessageBox, AnswersByStyle) {
  const BoxCase cases[] = {
      {0x0, 1, 1},    // OK
      {0x1, 2, 1},    // OK, Cancel
      {0x101, 2, 2},  // OK, Cancel with the second button as default
      {0x2, 3, 3},    // Abort, Retry, Ignore
      {0x203, 2, 2},  // Yes, No, Cancel with the third button as default
      {0x4, 7, 6},    // Yes, No
      {0x104, 7, 7},  // Yes, No with No as default
      {0x5, 2, 4},    // Retry, Cancel
      {0x6, 2, 2},    // Cancel, Try again, Continue
      {0x34, 7, 6},   // icon bits do not change the buttons
      {0x304, 7, 6},  // a default button past the last one is the first
  };
  for (const BoxCase& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMessageBox(L"Proceed?", c.style, 0), c.defaultAnswer) << std::hex << c.style;
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Proceed?"), std::string::npos);
  }
  OnFreshThread([&] {
    SetSilentThread(true, 0);
    for (const BoxCase& c : cases) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(CMessageBox(L"Proceed?", c.style, 0), c.silentAnswer) << std::hex << c.style;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    SetSilentThread(false, 0);
  });
}

TEST(MessageBox, WarningBoxCaption) {
  testing::internal::CaptureStderr();
  WarningBox(L"", L"Look out");
  WarningBox(L"Saving", L"Disk almost full");
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find(Utf8(GetApplicationName(true)) + ": Look out"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Saving: Disk almost full"), std::string::npos) << shown;

  OnFreshThread([] {
    SetSilentThread(true, 0);
    testing::internal::CaptureStderr();
    WarningBox(L"Saving", L"Disk almost full");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    SetSilentThread(false, 0);
  });
}

// ---------------------------------------------------------------------------
// Application and data folders

TEST(AppPaths, ApplicationPathIsTheRunningProgram) {
  const std::string path = Utf8(GetApplicationPath(false));
  EXPECT_EQ(path, fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(Utf8(GetApplicationPath(true)) + Utf8(GetApplicationName(false)), path);
}

// A scratch tree for the XDG folders; the environment and the product name
// are put back afterwards.
class AppFolders : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/app_folders_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_product = GetInternalProductName();
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(value != nullptr, value != nullptr ? value : "");
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < m_saved.size(); ++i) {
      if (m_saved[i].first) {
        setenv(kVariables[i], m_saved[i].second.c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    SetInternalProductName(m_product, true);
    fs::remove_all(m_root);
  }

  // Points the folders at the scratch tree and names the product.
  void Use(const std::string& common, const char* product) {
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    setenv("TESSARIN_COMMON_DIR", common.c_str(), 1);
    CXTString<wchar_t> name(XCA2W(product, xEncodingUtf8));
    SetInternalProductName(name, true);
  }

  static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TESSARIN_COMMON_DIR"};
  std::string m_root;
  CXTString<wchar_t> m_product;
  std::vector<std::pair<bool, std::string>> m_saved;
};

TEST_F(AppFolders, PreferencesFileDropsTheLastRunOfDigits) {
  struct {
    const char* product;
    const char* file;
  } cases[] = {
      {"Tessarin 13", "Tessarin.prefs"},
      {"My 2 App", "My  App.prefs"},
      {"Viewer", "Viewer.prefs"},
      {"v2 Tool 10 x", "v2 Tool  x.prefs"},
  };
  for (const auto& c : cases) {
    Use(m_root + "/common", c.product);
    const std::string folder = m_root + "/config/Kelvane/" + c.product + "/";
    EXPECT_EQ(Utf8(GetUserPreferencesPath(false)), folder);
    EXPECT_EQ(Utf8(GetPreferencesFile()), folder + c.file);
    EXPECT_TRUE(fs::is_directory(folder));
  }
}

TEST_F(AppFolders, CommonDataFolderAfterAWritabilityProbe) {
  Use(m_root + "/common", "Tessarin 13");
  const std::string common = m_root + "/common/Tessarin 13/";
  fs::create_directories(common + "temp");
  fs::create_directories(common + "temp1");
  EXPECT_EQ(Utf8(GetCommonApplicationDataPath(nullptr)), common);
  EXPECT_TRUE(fs::is_directory(common + "temp"));
  EXPECT_TRUE(fs::is_directory(common + "temp1"));
  EXPECT_FALSE(fs::exists(common + "temp2"));
  EXPECT_EQ(Utf8(GetCommonApplicationDataPath(L"Other")), m_root + "/common/Other/");
  EXPECT_EQ(Utf8(GetUserApplicationDataPath(nullptr)), m_root + "/data/Kelvane/Tessarin 13/");
  EXPECT_TRUE(fs::is_directory(m_root + "/data/Kelvane/Tessarin 13"));
}

TEST_F(AppFolders, UnwritableCommonFolderFallsBackToTheUserFolder) {
  std::FILE* blocker = std::fopen((m_root + "/file").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  Use(m_root + "/file/common", "Tessarin 13");  // below a plain file: cannot be created
  EXPECT_EQ(Utf8(GetCommonApplicationDataPath(nullptr)), m_root + "/data/Kelvane/Tessarin 13/");
}

TEST(AppPreferences, SavingSwitch) {
  EXPECT_TRUE(IsPreferencesSavingEnabled());
  EnablePreferencesSaving(false);
  EXPECT_FALSE(IsPreferencesSavingEnabled());
  EnablePreferencesSaving(true);
  EXPECT_TRUE(IsPreferencesSavingEnabled());
}

}  // namespace
