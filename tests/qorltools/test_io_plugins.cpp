// The I/O plug-in loader, over the test plug-ins built beside the tests:
// which libraries are loaded, how their uses are counted, which file types
// they register and what is refused before any of their code runs.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/io_plugins.h"
#include "tests/qorltools/test_in_child.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kImageClass = FCC("TPIM");
constexpr unsigned k3DClass = FCC("TP3D");
constexpr unsigned kFilteredClass = FCC("TPFL");
constexpr unsigned kOnly3DClass = FCC("TPO3");

CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(XCA2W(s.c_str(), xEncodingUtf8)); }

std::string Built(const char* variant) {
  return std::string(TESSARIN_TEST_PLUGIN_DIR) + "/libtest_plugin_" + variant + ".so";
}

// The library at path is loaded in the process.
bool IsLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

bool IsRegistered(unsigned classId) {
  CFileExt record;
  return fileGetExtensionInfo(classId, record) && record.initIo != nullptr;
}

// Each test has a plug-ins folder of its own, so that what failed in one
// test (remembered for the whole process) stays out of the others.
class IoPlugins : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/io_plugins_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = std::string(pattern) + "/";
    for (unsigned id : {kImageClass, k3DClass, kFilteredClass, kOnly3DClass}) fileUnregisterFile(id, 3);
    SetPluginsDirectory(Wide(m_folder), false);
  }
  void TearDown() override {
    FreeIOPlugins(FILE_KIND_IMAGE);
    FreeIOPlugins(FILE_KIND_3D);
    ResetPluginsDirectory();
    fs::remove_all(m_folder);
  }

  // Copies a built plug-in into the folder under name, mode 0755.
  std::string Install(const char* variant, const std::string& name) {
    const std::string path = m_folder + name;
    fs::copy_file(Built(variant), path, fs::copy_options::overwrite_existing);
    chmod(path.c_str(), 0755);
    return path;
  }

  std::string m_folder;
};

TEST_F(IoPlugins, RegistersTheTypesOfItsKind) {
  const std::string path = Install("mixed", "mixed.so");
  Install("mixed", "mixed.txt");  // another extension: not searched
  RegisterIOPlugins(FILE_KIND_3D, L"");
  EXPECT_TRUE(IsRegistered(k3DClass));
  EXPECT_TRUE(IsRegistered(kFilteredClass));
  EXPECT_FALSE(IsRegistered(kImageClass));
  EXPECT_TRUE(IsLoaded(path));
  EXPECT_FALSE(IsLoaded(m_folder + "mixed.txt"));
  CFileExt record;
  ASSERT_TRUE(fileGetExtensionInfo(k3DClass, record));
  EXPECT_EQ(record.loader, FCC("PLGP"));
  FreeIOPlugins(FILE_KIND_3D);
  EXPECT_FALSE(IsLoaded(path));

  RegisterIOPlugins(FILE_KIND_IMAGE, L"");
  EXPECT_TRUE(IsRegistered(kImageClass));
  EXPECT_TRUE(IsLoaded(path));
  RegisterIOPlugins(0x2000, L"");  // no entry for that kind: nothing
}

TEST_F(IoPlugins, FilteredClassIsSkipped) {
  Install("mixed", "filtered.so");
  const int before = FilterPlugins(kFilteredClass);
  EXPECT_EQ(FilterPlugins(kFilteredClass), before);  // a set
  RegisterIOPlugins(FILE_KIND_3D, L"");
  EXPECT_TRUE(IsRegistered(k3DClass));
  EXPECT_FALSE(IsRegistered(kFilteredClass));
}

TEST_F(IoPlugins, SearchPathForms) {
  const std::string upper = Install("mixed", "UPPER.SO");  // the extension compares without case
  RegisterIOPlugins(FILE_KIND_3D, L"");
  EXPECT_TRUE(IsLoaded(upper));
  FreeIOPlugins(FILE_KIND_3D);

  const std::string other = Install("mixed", "other.plugin");
  RegisterIOPlugins(FILE_KIND_3D, Wide(m_folder + "*.plugin"));
  EXPECT_TRUE(IsLoaded(other));
  EXPECT_FALSE(IsLoaded(upper));
  FreeIOPlugins(FILE_KIND_3D);

  RegisterIOPlugins(FILE_KIND_3D, Wide(m_folder));  // a folder: every file
  EXPECT_TRUE(IsLoaded(other));
  EXPECT_TRUE(IsLoaded(upper));
  FreeIOPlugins(FILE_KIND_3D);

  RegisterIOPlugins(FILE_KIND_3D, Wide(upper));  // one file
  EXPECT_TRUE(IsLoaded(upper));
  EXPECT_FALSE(IsLoaded(other));
}

TEST_F(IoPlugins, WrongVersionIsRejectedOnce) {
  const std::string path = Install("old", "old.so");
  RegisterIOPlugins(FILE_KIND_3D, L"");
  EXPECT_FALSE(IsRegistered(k3DClass));
  EXPECT_FALSE(IsLoaded(path));
  // Replaced by a good plug-in, it is still not tried in this process.
  Install("mixed", "old.so");
  RegisterIOPlugins(FILE_KIND_3D, L"");
  EXPECT_FALSE(IsRegistered(k3DClass));
  _PluginInfo info;
  EXPECT_FALSE(LoadPlugin(Wide(path), "Init3DParser", info));
  EXPECT_EQ(info.module, nullptr);
  EXPECT_EQ(info.entry, nullptr);
  // Another entry name is another pair.
  EXPECT_TRUE(LoadPlugin(Wide(path), "InitBitmapParser", info));
  FreePlugin(info.module, "InitBitmapParser", false);
}

TEST_F(IoPlugins, EveryLoadNeedsItsFree) {
  const std::string path = Install("mixed", "counted.so");
  _PluginInfo first;
  _PluginInfo second;
  ASSERT_TRUE(LoadPlugin(Wide(path), "Init3DParser", first));
  ASSERT_TRUE(LoadPlugin(Wide(path), "Init3DParser", second));
  EXPECT_EQ(first.module, second.module);
  EXPECT_EQ(first.entry, dlsym(first.module, "Init3DParser"));
  FreePlugin(first.module, "InitBitmapParser", false);  // not loaded under that entry: nothing
  FreePlugin(nullptr, "Init3DParser", false);
  FreePlugin(first.module, "Init3DParser", false);
  EXPECT_TRUE(IsLoaded(path));
  FreePlugin(first.module, "Init3DParser", false);
  EXPECT_FALSE(IsLoaded(path));
  FreePlugin(first.module, "Init3DParser", true);  // unknown by now: not marked failed
  EXPECT_TRUE(LoadPlugin(Wide(path), "Init3DParser", first));
  FreePlugin(first.module, "Init3DParser", true);  // marked failed
  EXPECT_FALSE(LoadPlugin(Wide(path), "Init3DParser", first));
}

TEST_F(IoPlugins, PluginOfAnotherKindFailsForThatEntryOnly) {
  const std::string path = Install("only3d", "only3d.so");
  RegisterIOPlugins(FILE_KIND_IMAGE, L"");
  EXPECT_FALSE(IsRegistered(kOnly3DClass));
  EXPECT_FALSE(IsLoaded(path));
  _PluginInfo info;
  EXPECT_FALSE(LoadPlugin(Wide(path), "InitBitmapParser", info));
  RegisterIOPlugins(FILE_KIND_3D, L"");
  EXPECT_TRUE(IsRegistered(kOnly3DClass));
}

// A library without the version function is refused from its file: its
// initialisation, which would create the marker, never runs.
TEST_F(IoPlugins, NoCodeRunsBeforeTheSymbolsAreChecked) {
  const std::string path = Install("noversion", "noversion.so");
  const std::string marker = m_folder + "marker";
  setenv("TESSARIN_TEST_PLUGIN_MARKER", marker.c_str(), 1);
  RegisterIOPlugins(FILE_KIND_3D, L"");
  _PluginInfo info;
  EXPECT_FALSE(LoadPlugin(Wide(m_folder + "noversion.so"), "InitBitmapParser", info));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(IsLoaded(path));
  // The same library loaded directly runs it: the marker test is sound.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  dlclose(handle);
  EXPECT_TRUE(fs::exists(marker));
  unsetenv("TESSARIN_TEST_PLUGIN_MARKER");
}

TEST_F(IoPlugins, UntrustedOrDamagedFilesAreRefused) {
  const std::string good = Install("mixed", "good.so");
  const std::string writable = Install("mixed", "writable.so");
  chmod(writable.c_str(), 0775);  // others of the group may change it
  std::ofstream(m_folder + "text.so") << "not a library";
  {
    std::ifstream source(Built("mixed"), std::ios::binary);
    std::string head(200, '\0');
    source.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(m_folder + "cut.so", std::ios::binary) << head;  // header, no sections
  }
  std::ofstream(m_folder + "empty.so") << "";
  fs::create_directory(m_folder + "folder.so");

  const char* refused[] = {"writable.so", "text.so", "cut.so", "empty.so", "folder.so", "missing.so"};
  for (const char* name : refused) {
    _PluginInfo info;
    EXPECT_FALSE(LoadPlugin(Wide(m_folder + name), "Init3DParser", info)) << name;
    EXPECT_EQ(info.module, nullptr) << name;
  }
  _PluginInfo info;
  EXPECT_FALSE(LoadPlugin(L"relative/good.so", "Init3DParser", info));
  EXPECT_FALSE(LoadPlugin(Wide(good), nullptr, info));
  EXPECT_FALSE(LoadPlugin(Wide(good), "NoSuchEntry", info));
  EXPECT_FALSE(IsLoaded(writable));

  // A folder that others may change makes every library in it untrusted.
  const std::string open = m_folder + "open/";
  fs::create_directory(open);
  chmod(open.c_str(), 0777);
  fs::copy_file(good, open + "good.so");
  chmod((open + "good.so").c_str(), 0755);
  EXPECT_FALSE(LoadPlugin(Wide(open + "good.so"), "Init3DParser", info));
  EXPECT_TRUE(LoadPlugin(Wide(good), "Init3DParser", info));
  FreePlugin(info.module, "Init3DParser", false);
}

// The loader's exit callback forgets the failed pairs and the plug-ins
// folder.
bool CloseForgetsTheFailures(const std::string& folder) {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  const std::string path = folder + "retry.so";
  fs::copy_file(Built("old"), path);
  chmod(path.c_str(), 0755);
  _PluginInfo info;
  if (LoadPlugin(Wide(path), "Init3DParser", info)) return false;
  fs::copy_file(Built("mixed"), path, fs::copy_options::overwrite_existing);
  SetPluginsDirectory(Wide(folder), false);
  CloseKelvaneApplication(0);
  if (GetPluginsDirectory() != GetApplicationPath(true)) return false;
  if (!LoadPlugin(Wide(path), "Init3DParser", info)) return false;
  FreePlugin(info.module, "Init3DParser", false);
  return true;
}

TEST_F(IoPlugins, CloseForgetsTheFailures) {
  EXPECT_IN_CHILD_THEN(CloseForgetsTheFailures(m_folder), fs::remove_all(m_folder));
}

}  // namespace
