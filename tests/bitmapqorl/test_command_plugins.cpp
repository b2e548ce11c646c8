// The command plug-in loader with plug-ins built as shared libraries: the
// commands of the wanted group kept and registered, plug-ins of another
// group released, plug-ins without commands not tried again, names sorted,
// the frame's plug-ins released with it, and folders that load nothing.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bitmapqorl/commands/command_plugins.h"
#include "command_test_support.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/app_paths.h"

namespace fs = std::filesystem;

namespace {

using namespace command_test;

std::string Built(const char* variant) {
  return std::string(TESSARIN_TEST_COMMAND_PLUGIN_DIR) + "/libtest_commands_" + variant + ".so";
}

bool IsLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// The commands a loaded plug-in still has alive.
int Living(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return -1;
  auto living = reinterpret_cast<int (*)()>(dlsym(handle, "TestCommandPluginLiving"));
  const int n = living != nullptr ? living() : -1;
  dlclose(handle);
  return n;
}

// Each test copies the plug-ins it wants into a folder of its own: what
// failed in one test stays out of the others.
class CommandPlugins : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/command_plugins_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(m_folder, error);
  }
  std::string Copy(const char* variant) {
    const std::string to = m_folder + "/" + variant + ".so";
    fs::copy_file(Built(variant), to);
    return to;
  }
  String Folder() const { return String(m_folder.c_str()); }
  std::string m_folder;
};

TEST_F(CommandPlugins, KeepsTheCommandsOfTheGroupAndReleasesPluginsOfOthers) {
  const std::string mixed = Copy("mixed");
  const std::string other = Copy("other");
  TestFrame frame;
  CCommandPluginLoader loader;
  EXPECT_EQ(loader.LoadPlugins(Folder(), FCC("TEST"), &frame.manager), 1);
  EXPECT_FALSE(IsLoaded(other));  // all its commands were of another group
  ASSERT_EQ(loader.GetCommandNbr(0), 2);
  EXPECT_EQ(Text(loader.GetCommand(0, 0)->GetName()), L"&zoom");
  EXPECT_EQ(Text(loader.GetCommand(0, 1)->GetName()), L"Apply");
  EXPECT_EQ(Living(mixed), 2);  // the other group's command was deleted
  EXPECT_EQ(frame.manager.GetCommandById(FCC("PZOO"), false), loader.GetCommand(0, 0));
  EXPECT_EQ(frame.manager.GetCommandById(FCC("POTH"), false), nullptr);
  EXPECT_NE(loader.GetInstance(0), nullptr);
  for (int plugin : {0, 1}) {
    bool raised = false;
    try {
      plugin == 0 ? (void)loader.GetCommand(0, 2) : (void)loader.GetCommandNbr(1);
    } catch (CXInvalidArgException*) {
      raised = true;
    }
    XDeleteThreadException();
    EXPECT_TRUE(raised);
  }

  int count = 0;
  CQorlCommand** sorted = loader.GetSortedCommand(count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Text(sorted[0]->GetName()), L"Apply");  // "&zoom" sorts as "zoom", without case
  EXPECT_EQ(Text(sorted[1]->GetName()), L"&zoom");
  CCommandPluginLoader::FreeSortedCommand(sorted);

  frame.manager.RemoveCommands();
  loader.ReleasePlugins();
  EXPECT_EQ(loader.GetPluginNumber(), 0);
  EXPECT_FALSE(IsLoaded(mixed));
}

TEST_F(CommandPlugins, APluginWithoutCommandsIsFreedAndNotTriedAgain) {
  const std::string empty = Copy("empty");
  const std::string failing = Copy("fail");
  CCommandPluginLoader loader;
  EXPECT_EQ(loader.LoadPlugins(Folder(), 0, nullptr), 0);
  EXPECT_FALSE(IsLoaded(empty));
  EXPECT_FALSE(IsLoaded(failing));
  // Marked as failed: a second search loads neither again.
  EXPECT_EQ(loader.LoadPlugins(Folder(), 0, nullptr), 0);
  int count = 7;
  EXPECT_EQ(loader.GetSortedCommand(count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(CommandPlugins, EmptyRelativeAndWritableFoldersLoadNothing) {
  Copy("mixed");
  CCommandPluginLoader loader;
  EXPECT_EQ(loader.LoadPlugins(String(), 0, nullptr), 0);
  // A relative folder would be the working directory's.
  const fs::path previous = fs::current_path();
  fs::current_path(m_folder);
  EXPECT_EQ(loader.LoadPlugins(String(L"."), 0, nullptr), 0);
  fs::current_path(previous);
  // A folder others may write is refused by the application services.
  ::chmod(m_folder.c_str(), 0777);
  EXPECT_EQ(loader.LoadPlugins(Folder(), 0, nullptr), 0);
  ::chmod(m_folder.c_str(), 0700);
}

TEST_F(CommandPlugins, TheFrameLoadsFromThePluginsFolderAndReleasesOnDestruction) {
  const std::string mixed = Copy("mixed");
  SetPluginsDirectory(Folder(), false);
  // A frame that adds the plug-in commands of group 'TEST' when it is made.
  class PluginFrame : public CCommandFrameWnd {
   public:
    PluginFrame() {
      UseTestPreferences();
      Create(nullptr, L"Plug-ins", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100));
    }
    void AddCommands() override {
      CCommandFrameWnd::AddCommands();
      AddPluginCommands(FCC("TEST"));
    }
    void PostNcDestroy() override {}
  };
  {
    PluginFrame frame;
    EXPECT_EQ(frame.GetPluginLoader().GetPluginNumber(), 1);
    CQorlCommand* zoom = frame.FindCommand(FCC("PZOO"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetInstance(), frame.GetPluginLoader().GetInstance(0));
    EXPECT_EQ(frame.RunCommand(FCC("PAPP"), 0, nullptr), 1);
    frame.DestroyWindow();
    EXPECT_EQ(frame.GetPluginLoader().GetPluginNumber(), 0);
  }
  EXPECT_FALSE(IsLoaded(mixed));
  SetPluginsDirectory(String(L"/nonexistent-plugins"), false);
}

}  // namespace
