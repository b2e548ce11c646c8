// The Maya bridge's path in the 3D preferences: what is stored, what is
// found again and what the preferences file holds once saved.
#include "3dqorl/scene/preferences_3d.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qorltools/services/app_paths.h"

namespace fs = std::filesystem;

namespace {

using String = CXTString<wchar_t>;

class Preferences3D : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("preferences_3d_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "prefs");
    // The trailing slash is part of the path handed over.
    SetUserPreferencesPath(Path(dir_ / "prefs/"));
    program_ = dir_ / "Maya2Kelvane";
    std::ofstream(program_) << "#!/bin/sh\n";
    // The execute permission makes the script count as a program; the text file in the other test
    // is written without it.
    chmod(program_.c_str(), 0755);
  }
  void TearDown() override {
    // The preferences come from a static getter, so the path is cleared here and does not carry
    // over into the next test.
    C3DPreferences::Get3DPreferences()->SetMayaPath(String(), true, true);
    fs::remove_all(dir_);
  }
  static String Path(const fs::path& p) { return String(p.c_str()); }

  fs::path dir_, program_;
};

}  // namespace

TEST_F(Preferences3D, AStoredBridgePathIsSavedAsTheRecordAndFoundAgain) {
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  preferences->SetMayaPath(Path(program_), true, false);
  // The flag starts at the opposite of the expected answer, so the call itself has to set it.
  bool found = false;
  EXPECT_EQ(preferences->GetMayaPath(found, true), Path(program_));
  EXPECT_TRUE(found);
  ASSERT_TRUE(preferences->Save());

  CCustomData record;
  // A fresh record is filled from the file, so these checks do not depend on what the preferences
  // hold in memory.
  ASSERT_TRUE(record.LoadFromPrefs(Path(dir_ / "prefs/3dprefs.prefs"), FCC("3DVW"), FCC("PREF")));
  String path, date;
  EXPECT_TRUE(record.GetString(FCC("MAYP"), path));
  EXPECT_EQ(path, Path(program_));
  EXPECT_TRUE(record.GetString(FCC("MAYD"), date));
  // The day is padded with a space to two characters, and the comparison is exact.
  EXPECT_EQ(date, String(L"May  4 2022"));
}

TEST_F(Preferences3D, APathThatNamesNoProgramIsNotFound) {
  std::ofstream(dir_ / "notes.txt") << "text";
  // Nothing there, a file that cannot be run, and a folder. Folders normally carry execute
  // permission, so testing that bit alone would accept the last one.
  const fs::path paths[] = {dir_ / "missing", dir_ / "notes.txt", dir_ / "prefs"};
  for (const fs::path& p : paths) {
    SCOPED_TRACE(p.string());
    C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
    preferences->SetMayaPath(Path(p), true, true);
    bool found = true;
    EXPECT_TRUE(preferences->GetMayaPath(found, false).IsEmpty());
    EXPECT_FALSE(found);
  }
}
