// Application and preference paths: the program file, the data and
// preference folders of the product, its ".prefs" file and the plug-ins
// folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/system_version.h"
#include "qorltools/services/app_paths.h"

namespace fs = std::filesystem;

namespace {

// A null conversion result becomes an empty string, because building a std::string from a null
// pointer is undefined.
std::string Utf8(const CXTString<wchar_t>& s) {
  const XCW2A text(s, xEncodingUtf8);
  return static_cast<const char*>(text) != nullptr ? std::string(text) : std::string();
}

CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(XCA2W(s.c_str(), xEncodingUtf8)); }

// ---------------------------------------------------------------------------
// Application and data folders

TEST(AppPaths, ApplicationPathIsTheRunningProgram) {
  const std::string path = Utf8(GetApplicationPath(false));
  // The system keeps this link pointing at the running binary, which gives the test an answer that
  // does not come from the library.
  EXPECT_EQ(path, fs::read_symlink("/proc/self/exe").string());
  // The folder form ends in a slash, so folder and name join to the full path with no separator
  // between them.
  EXPECT_EQ(Utf8(GetApplicationPath(true)) + Utf8(GetApplicationName(false)), path);
}

// A scratch tree for the XDG folders; the environment and the product name
// are put back afterwards.
class AppFolders : public testing::Test {
 protected:
  // Runs before a test calls Use, so the values remembered here are those from outside the
  // fixture.
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X characters, so the pattern has to be a
    // writable array and not a string literal.
    char pattern[] = "/tmp/app_folders_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_product = GetInternalProductName();
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // The flag keeps an unset variable apart from one set to an empty value. The text is copied
      // because a later setenv may invalidate the pointer from getenv.
      m_saved.emplace_back(value != nullptr, value != nullptr ? value : "");
    }
  }
  void TearDown() override {
    // Entry i of m_saved belongs to kVariables[i], as SetUp stored them in that order.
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
    // The caller chooses the common folder, so that a test can also name one that cannot be
    // created.
    setenv("TESSARIN_COMMON_DIR", common.c_str(), 1);
    CXTString<wchar_t> name(XCA2W(product, xEncodingUtf8));
    SetInternalProductName(name, true);
  }

  static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TESSARIN_COMMON_DIR"};
  std::string m_root;
  CXTString<wchar_t> m_product;
  std::vector<std::pair<bool, std::string>> m_saved;
};

// Only the last run of digits goes, and a space left at the end goes with it: "Tessarin 13" gives
// "Tessarin", while "Ab 12 cd" keeps both inner spaces and "v2 Tool 10 x" keeps its first 2. The
// folder still carries the full product name.
TEST_F(AppFolders, PreferencesFileDropsTheLastRunOfDigits) {
  struct {
    const char* product;
    const char* file;
  } cases[] = {
      {"Tessarin 13", "Tessarin.prefs"},
      {"Ab 12 cd", "Ab  cd.prefs"},
      {"Viewer", "Viewer.prefs"},
      {"v2 Tool 10 x", "v2 Tool  x.prefs"},
  };
  for (const auto& c : cases) {
    Use(m_root + "/common", c.product);
    const std::string folder = m_root + "/config/Kelvane/" + c.product + "/Preferences/";
    EXPECT_EQ(Utf8(GetUserPreferencesPath(false)), folder);
    EXPECT_EQ(Utf8(GetPreferencesFile()), folder + c.file);
    // The test itself never makes this folder, so it exists only because the lookups above created
    // it.
    EXPECT_TRUE(fs::is_directory(folder));
  }
}

TEST_F(AppFolders, CommonDataFolderAfterAWritabilityProbe) {
  Use(m_root + "/common", "Tessarin 13");
  const std::string common = m_root + "/common/Tessarin 13/";
  // Folders named temp and temp1 stand there beforehand. The lookup must leave both in place and
  // no temp2 behind.
  fs::create_directories(common + "temp");
  fs::create_directories(common + "temp1");
  EXPECT_EQ(Utf8(GetCommonApplicationDataPath(nullptr)), common);
  EXPECT_TRUE(fs::is_directory(common + "temp"));
  EXPECT_TRUE(fs::is_directory(common + "temp1"));
  EXPECT_FALSE(fs::exists(common + "temp2"));
  // A name given here takes the place of the current product; nullptr stands for the product set
  // by Use.
  EXPECT_EQ(Utf8(GetCommonApplicationDataPath(L"Other")), m_root + "/common/Other/");
  EXPECT_EQ(Utf8(GetUserApplicationDataPath(nullptr)), m_root + "/data/Kelvane/Tessarin 13/");
  EXPECT_TRUE(fs::is_directory(m_root + "/data/Kelvane/Tessarin 13"));
}

TEST_F(AppFolders, UnwritableCommonFolderFallsBackToTheUserFolder) {
  // A plain file in the middle of the path stops folder creation even for root, whom permission
  // bits would not stop.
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
  // The switch is process-wide, so it is turned on again for the tests that follow.
  EnablePreferencesSaving(true);
  EXPECT_TRUE(IsPreferencesSavingEnabled());
}

TEST_F(AppFolders, PreferenceFoldersAndTheirSetters) {
  Use(m_root + "/common", "Tessarin 13");
  // With false the call only names the common folder; with true it also creates it.
  EXPECT_EQ(Utf8(GetCommonPreferencesPath(false)), m_root + "/common/Tessarin 13/Preferences/");
  EXPECT_FALSE(fs::exists(m_root + "/common/Tessarin 13/Preferences"));
  GetCommonPreferencesPath(true);
  EXPECT_TRUE(fs::is_directory(m_root + "/common/Tessarin 13/Preferences"));
  // One path is given without a closing slash and one with it; both come back with exactly one.
  SetUserPreferencesPath(Wide(m_root + "/mine"));
  SetCommonPreferencesPath(Wide(m_root + "/ours/"));
  EXPECT_EQ(Utf8(GetUserPreferencesPath(false)), m_root + "/mine/");
  EXPECT_EQ(Utf8(GetCommonPreferencesPath(false)), m_root + "/ours/");
  // The folder now comes from the setter, but the file name is still derived from the product.
  EXPECT_EQ(Utf8(GetPreferencesFile()), m_root + "/mine/Tessarin.prefs");
}

TEST_F(AppFolders, FirstLaunchOncePerBuild) {
  Use(m_root + "/common", "Tessarin 13");
  constexpr unsigned kKey1 = FCC("SE64");
  constexpr unsigned kKey2 = FCC("1STL");
  int major = 13;
  int minor = 2;
  // The two integers go in as the running version and, on a first launch, come back as the version
  // stored before, or -1 when there was none.
  EXPECT_TRUE(IsFirstLaunch(nullptr, false, true, &major, &minor));
  EXPECT_EQ(major, -1);  // nothing was stored
  EXPECT_EQ(minor, -1);
  major = 14;
  minor = 0;
  // The stamp is already on record, so 14.0 is neither overwritten nor stored: the record read
  // below still says 13.2.
  EXPECT_FALSE(IsFirstLaunch(nullptr, false, true, &major, &minor));
  EXPECT_EQ(major, 14);  // untouched
  EXPECT_FALSE(IsFirstLaunch(nullptr, false, false, nullptr, nullptr));

  // The record holds the build's stamp as the compiler writes it.
  CCustomData record;
  ASSERT_TRUE(LoadCustomDataFromPrefs(record, GetPreferencesFile(), kKey1, kKey2));
  CXTString<wchar_t> date;
  CXTString<wchar_t> time;
  int storedMajor = 0;
  int storedMinor = 0;
  EXPECT_TRUE(record.GetString(FCC("DATE"), date));
  EXPECT_TRUE(record.GetString(FCC("TIME"), time));
  EXPECT_TRUE(record.GetInt(FCC("VERM"), storedMajor));
  EXPECT_TRUE(record.GetInt(FCC("VERN"), storedMinor));
  // The compiler pads a one-digit day with a space, so the date has 11 characters on every day of
  // the month.
  EXPECT_EQ(date.GetLength(), 11);  // "May  4 2022"
  EXPECT_EQ(time.GetLength(), 8);   // "09:54:57"
  EXPECT_EQ(time[2], L':');
  EXPECT_EQ(storedMajor, 13);
  EXPECT_EQ(storedMinor, 2);

  // Another build's stamp: a first launch again, with the previous version.
  record.SetString(FCC("TIME"), L"00:00:00");
  // Only the time differs from this build's stamp, and that alone must count as another build.
  ASSERT_TRUE(SaveCustomDataToPrefs(record, GetPreferencesFile(), kKey1, kKey2));
  major = 15;
  minor = 1;
  EXPECT_TRUE(IsFirstLaunch(nullptr, false, true, &major, &minor));
  EXPECT_EQ(major, 13);
  EXPECT_EQ(minor, 2);
}

// The application path is a file path: a folder gets the program's name.
TEST_F(AppFolders, SetApplicationPath) {
  // The path is process-wide and TearDown does not restore it, so the test keeps it and puts it
  // back at the end.
  const CXTString<wchar_t> saved = GetApplicationPath(false);
  const std::string program = Utf8(GetApplicationName(false));
  // Taken before the cases change the path: the relative case resolves against this folder, not
  // against the scratch folder set just before it.
  const std::string programFolder = Utf8(GetApplicationPath(true));
  fs::create_directories(m_root + "/app");
  const struct {
    std::string given;
    std::string stored;
  } cases[] = {
      {m_root + "/app", m_root + "/app/" + program},
      {m_root + "/app/", m_root + "/app/" + program},
      {m_root + "\\app\\tool", m_root + "/app/tool"},
      {m_root + "/missing/tool", m_root + "/app/tool"},  // folder missing: unchanged
      {"", m_root + "/app/tool"},
      {"relative", programFolder + "relative"},
  };
  // The cases build on each other: the missing folder and the empty path must leave the result of
  // the third case, so their order matters.
  for (const auto& c : cases) {
    SetApplicationPath(Wide(c.given));
    EXPECT_EQ(Utf8(GetApplicationPath(false)), c.stored) << c.given;
  }
  EXPECT_EQ(Utf8(GetApplicationName(true)), "relative");
  SetApplicationPath(saved);
  EXPECT_EQ(GetApplicationPath(false), saved);
}

TEST_F(AppFolders, SetPluginsDirectory) {
  const std::string application = Utf8(GetApplicationPath(true));
  EXPECT_EQ(Utf8(GetPluginsDirectory()), application);  // none set
  // Only "Plugins" with a capital exists. The name is compared with case, so "plugins/" gets a
  // further "Plugins/" appended, whereas a path already ending in "Plugins" does not.
  fs::create_directories(m_root + "/product/Plugins");
  const struct {
    std::string given;
    bool append;
    std::string stored;
  } cases[] = {
      {m_root + "/product", true, m_root + "/product/Plugins/"},
      {m_root + "/product/", false, m_root + "/product/"},
      {m_root + "/product/Plugins/", true, m_root + "/product/Plugins/"},
      {m_root + "/product/Plugins", true, m_root + "/product/Plugins/"},
      {m_root + "/product/tool", true, m_root + "/product/Plugins/"},  // a file name is dropped
      {m_root + "/product/plugins/", true, m_root + "/product/plugins/Plugins/"},
      {"extra/", true, application + "extra/Plugins/"},
      {"", true, application + "extra/Plugins/"},  // empty: unchanged
  };
  // Order matters here too: the empty path expects what the "extra/" case stored.
  for (const auto& c : cases) {
    SetPluginsDirectory(Wide(c.given), c.append);
    EXPECT_EQ(Utf8(GetPluginsDirectory()), c.stored) << c.given;
  }
  ResetPluginsDirectory();
  EXPECT_EQ(Utf8(GetPluginsDirectory()), application);
}

TEST(AppPaths, ProductInformation) {
  int code = 0;
  CXTString<wchar_t> system;
  // Name and code are asked from the system at run time, so the expected text fits whichever
  // machine runs the test.
  GetWinVer(&code, &system);
  CXTString<wchar_t> expected;
  const CXTString<wchar_t> rule(L'-', 42);
  // The casts are needed because Format takes variable arguments, where a string object cannot
  // portably stand in for a pointer.
  expected.Format(L"%s\r\nProduct information\r\n%s\r\n%s (%d)\r\nTessarin 13.0\r\n64-bit version\r\n%s\r\n",
                  static_cast<const wchar_t*>(rule), static_cast<const wchar_t*>(rule),
                  static_cast<const wchar_t*>(system), code, static_cast<const wchar_t*>(rule));
  EXPECT_EQ(GetProductInformation(L"Tessarin 13.0"), expected);
}

}  // namespace
