// The places of the window layer's file dialog, and the patterns the
// desktop's file chooser is given for the dialog's filters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mfc/file_dialog.h"
#include "platform/win32/desktop_file_chooser.h"
#include "tests/support/scoped_variable.h"

namespace {

namespace fs = std::filesystem;

class FileDialogPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes running side by side apart. Tests within one process
    // reuse the path, which TearDown empties each time.
    m_root = fs::temp_directory_path() / ("places_" + std::to_string(::getpid()));
    fs::create_directories(m_root / "home");
  }
  void TearDown() override { fs::remove_all(m_root); }
  std::vector<FileDialogPlace> Places(const std::string& table) {
    const fs::path file = m_root / "mounts";
    // The temporary stream closes at the end of the statement, so the table is completely written
    // before it is read back.
    std::ofstream(file) << table;
    return FileDialogPlaces(file.c_str());
  }
  std::wstring Home() const { return (m_root / "home").wstring(); }
  fs::path m_root;
};

TEST_F(FileDialogPlacesTest, HomeTheDesktopTheRootThenTheVolumesAUserOpens) {
  fs::create_directories(m_root / "home/Desktop");
  // The config folder is never created in this test, so no user-dirs.dirs names a desktop and
  // home/Desktop is used.
  testsupport::ScopedVariable home("HOME", (m_root / "home").string()),
      config("XDG_CONFIG_HOME", (m_root / "config").string());
  const std::string home8 = (m_root / "home").string();
  // Kernel and service mounts (proc, tmpfs, autofs, the gvfs one) and the broken line give no
  // place. The octal escape \040 becomes a space, and a volume is named by the last part of its
  // path.
  const std::vector<FileDialogPlace> places = Places(
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sdb1 /media/user/USB\\040Stick vfat rw 0 0\n"
      "/dev/sdb1 /media/user/USB\\040Stick vfat rw 0 0\n"  // mounted twice: listed once
      "/dev/sdc1 /run/media/user/Backup ext4 rw 0 0\n"
      "server:/share /mnt/share nfs4 rw 0 0\n"
      "systemd-1 /mnt/auto autofs rw 0 0\n"
      "/dev/sdd1 " + home8 + "/Disk ext4 rw 0 0\n"
      "gvfsd-fuse " + home8 + "/.gvfs fuse.gvfsd-fuse rw 0 0\n"
      "broken line\n");
  std::vector<std::wstring> names, paths;
  for (const FileDialogPlace& p : places) names.push_back(p.name), paths.push_back(p.path);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Home", L"Desktop", L"File System", L"USB Stick", L"Backup", L"share",
                                              L"Disk"}));
  // Asserted, because the indexing below needs the entries to exist.
  ASSERT_EQ(paths.size(), 7u);
  EXPECT_EQ(paths[0], Home());
  EXPECT_EQ(paths[1], Home() + L"/Desktop");
  EXPECT_EQ(paths[2], L"/");
  EXPECT_EQ(paths[3], L"/media/user/USB Stick");
}

// The desktop folder the user named in user-dirs.dirs; none listed when
// it does not exist; a table that cannot be read lists no volume.
TEST_F(FileDialogPlacesTest, TheDesktopIsTheUsersOwnFolderWhenItExists) {
  testsupport::ScopedVariable home("HOME", (m_root / "home").string()),
      config("XDG_CONFIG_HOME", (m_root / "config").string());
  fs::create_directories(m_root / "config");
  std::ofstream(m_root / "config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                     "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
  // The table "none" does not exist, which leaves only the places that do not come from mounts.
  std::vector<FileDialogPlace> places = FileDialogPlaces((m_root / "none").c_str());
  ASSERT_EQ(places.size(), 2u);  // no Bureau yet
  EXPECT_EQ(places[1].path, L"/");
  fs::create_directories(m_root / "home/Bureau");
  places = FileDialogPlaces((m_root / "none").c_str());
  ASSERT_EQ(places.size(), 3u);
  // The label stays "Desktop" whatever the folder itself is called.
  EXPECT_EQ(places[1].name, L"Desktop");
  EXPECT_EQ(places[1].path, Home() + L"/Bureau");
}

// Each letter becomes a pair of both cases, while digits, * and ? pass unchanged. A bracket is
// wrapped in brackets to stand for itself: "a?[1].t" gives [aA], ?, [[], 1, []], a dot and [tT].
// "*.*" becomes "*", since as a glob it would miss names without a dot.
TEST(DesktopChooserPattern, MatchesEitherCaseAndEveryNameForStarDotStar) {
  const struct {
    const wchar_t* pattern;
    const char* glob;
  } cases[] = {
      {L"*.bmp", "*.[bB][mM][pP]"},
      {L"*.3dif", "*.3[dD][iI][fF]"},
      {L"*.*", "*"},
      {L"*", "*"},
      {L"a?[1].t", "[aA]?[[]1[]].[tT]"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopChooserPattern(c.pattern), c.glob);
}

// The dialog's filter list, in the class library's form, is read name by
// name up to its end, whether or not the caller closed it with "||".
TEST(FileDialogFilters, AreReadToTheirEndWithOrWithoutTheirClosingBars) {
  const struct {
    const wchar_t* filter;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"Scenes (*.txt)|*.txt|All files (*.*)|*.*||", {L"Scenes (*.txt)", L"All files (*.*)"}},
      {L"Scenes (*.txt)|*.txt|All files (*.*)|*.*", {L"Scenes (*.txt)", L"All files (*.*)"}},
      {L"Scenes (*.txt)|*.txt", {L"Scenes (*.txt)"}},
      {L"Scenes (*.txt)", {L"Scenes (*.txt)"}},
  };
  for (const auto& c : cases) {
    // The dialog is only constructed, never shown; the constructor already turns the bars into the
    // form walked below.
    CFileDialog dialog(TRUE, nullptr, nullptr, 0, c.filter, nullptr);
    std::vector<std::wstring> names;
    // The list is a run of zero-terminated strings, name and patterns in turn, closed by an empty
    // string. Each step jumps over one pair.
    for (const wchar_t* p = dialog.m_ofn.lpstrFilter; p != nullptr && *p != 0;) {
      names.emplace_back(p);
      const wchar_t* patterns = p + std::wcslen(p) + 1;
      // A name without patterns is followed directly by the end of the list. Stepping over that
      // empty string would read past it.
      if (*patterns == 0) break;
      p = patterns + std::wcslen(patterns) + 1;
    }
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
