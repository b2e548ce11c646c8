// The Maya bridge's path in the 3D preferences: what is stored, what is
// found again and what the preferences file holds once saved.
#include "3dqorl/viewer3d/preferences_3d.h"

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

// Each test gets its own preferences folder and a small program to serve as the bridge. The folder
// name carries the process number, so test processes running side by side do not share files. The
// preferences singleton outlives the tests, so whatever a test changes in it has to be put back.
class Preferences3D : public testing::Test {
 protected:
  void SetUp() override {
    // Taken before the path is redirected, because TearDown needs the name to have the usual
    // folders found again.
    product_ = GetInternalProductName();
    dir_ = fs::temp_directory_path() / ("preferences_3d_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "prefs");
    SetUserPreferencesPath(Path(dir_ / "prefs/"));
    program_ = dir_ / "Maya2Kelvane";
    // The stream is a temporary that closes at the end of the statement, so the script is written
    // out before its mode is changed. The execute permission set next is what makes it count as a
    // program.
    std::ofstream(program_) << "#!/bin/sh\n";
    chmod(program_.c_str(), 0755);
  }
  void TearDown() override {
    C3DPreferences::Get3DPreferences()->SetMayaPath(String(), true, true);
    // The preference folders are found again: later tests and the end of
    // the process must not write into the removed folder (and make it anew).
    SetInternalProductName(product_, true);
    // Removed last, once the singleton holds no path into the folder and the preference paths lead
    // elsewhere.
    fs::remove_all(dir_);
  }
  static String Path(const fs::path& p) { return String(p.c_str()); }

  fs::path dir_, program_;
  String product_;
};

}  // namespace

TEST_F(Preferences3D, AStoredBridgePathIsSavedAsTheRecordAndFoundAgain) {
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  preferences->SetMayaPath(Path(program_), true, false);
  bool found = false;
  EXPECT_EQ(preferences->GetMayaPath(found, true), Path(program_));
  EXPECT_TRUE(found);
  ASSERT_TRUE(preferences->Save());

  CCustomData record;
  // The file is read through a separate bag and not through the singleton, so the check covers
  // what is on disk and not what is in memory.
  ASSERT_TRUE(record.LoadFromPrefs(Path(dir_ / "prefs/3dprefs.prefs"), FCC("3DVW"), FCC("PREF")));
  String path, date;
  EXPECT_TRUE(record.GetString(FCC("MAYP"), path));
  EXPECT_EQ(path, Path(program_));
  EXPECT_TRUE(record.GetString(FCC("MAYD"), date));
  // The one-digit day is padded with a second space, as the __DATE__ macro does. This text is
  // stored with the path and decides later whether the path is accepted: see the bridge test at
  // the end, which empties it.
  EXPECT_EQ(date, String(L"May  4 2022"));
}

TEST_F(Preferences3D, APathThatNamesNoProgramIsNotFound) {
  std::ofstream(dir_ / "notes.txt") << "text";
  // Three different failures: nothing there, a file without execute permission, and a folder. A
  // folder normally has its execute bits set, so looking at the permission alone would let it
  // pass.
  const fs::path paths[] = {dir_ / "missing", dir_ / "notes.txt", dir_ / "prefs"};
  for (const fs::path& p : paths) {
    SCOPED_TRACE(p.string());
    C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
    preferences->SetMayaPath(Path(p), true, true);
    // Starts as true so that the check below proves the call wrote false.
    bool found = true;
    EXPECT_TRUE(preferences->GetMayaPath(found, false).IsEmpty());
    EXPECT_FALSE(found);
  }
}

#include "qorltools/services/app_profile.h"
#include "tests/3dqorl/render/bag_record_support.h"

namespace {

using namespace bagtest;

// Preferences read anew from the preferences file, as the singleton is.
class FreshPreferences : public C3DPreferences {
 public:
  // The singleton keeps its values from test to test, so defaults and saved values can only be
  // seen on a new object. Init reads from the preferences folder in force at that moment, so an
  // object must be made after SetUp has redirected it.
  FreshPreferences() { Init(); }
};

// The camera's bytes come from its own Save, which keeps the entry fixture below independent of
// how a camera is laid out.
Bytes CameraRecord(const C3DCameraManager& camera) {
  CCustomData bag;
  camera.Save(bag, true);
  return BufferOf(bag);
}

}  // namespace

TEST_F(Preferences3D, DefaultsAndRejectedValues) {
  FreshPreferences fresh;  // no preferences file yet
  C3DPreferences* p = &fresh;
  EXPECT_EQ(p->GetPatchLevel(), 1u);
  // 31 degrees in radians: 31 * 3.14159 / 180 = 0.54105.
  EXPECT_EQ(p->GetSmoothAngle(), 0.54105204f);
  EXPECT_EQ(p->GetSmoothMode(), 2u);
  EXPECT_EQ(p->GetTexturePaths().GetSize(), 0);
  GlViewSettings settings;
  EXPECT_FALSE(p->HasDefaultGLViewSettings(settings, 0));
  // With no path stored, the application's own path is the answer; a path that does not exist
  // gives the same answer further down.
  EXPECT_EQ(p->GetSketchupPath(), GetApplicationPath(true));

  p->SetSmoothAngle(3.2f);  // 183 degrees: ignored
  p->SetSmoothAngle(-0.1f);
  // The upper limit lies a little above pi, so a half turn rounded up to 3.1416 is still taken
  // while 3.2 is not.
  p->SetSmoothAngle(3.1416f);  // 180.0004 degrees: stored
  EXPECT_EQ(p->GetSmoothAngle(), 3.1416f);
  p->SetSmoothMode(0);
  p->SetSmoothMode(3);
  EXPECT_EQ(p->GetSmoothMode(), 3u);
  // Zero is ignored and does not reset the mode, so the 3 stays.
  p->SetSmoothMode(0);
  EXPECT_EQ(p->GetSmoothMode(), 3u);
  p->SetSketchupPath(Path(dir_ / "missing"));
  EXPECT_EQ(p->GetSketchupPath(), GetApplicationPath(true));
  p->SetSketchupPath(Path(program_));
  EXPECT_EQ(p->GetSketchupPath(), Path(program_));

  C3DPreferences::UserDefaultRotateMode mode{7, 2};
  EXPECT_FALSE(p->GetDefaultRotationSettings(mode, FCC("MAYA")));
  // A failed lookup still writes to its argument: the 7 it came in with is now 0.
  EXPECT_EQ(mode.mode, 0u);
  p->SetDefaultRotationSettings(C3DPreferences::UserDefaultRotateMode{5, 3}, FCC("MAYA"));
  ASSERT_TRUE(p->GetDefaultRotationSettings(mode, FCC("MAYA")));
  EXPECT_EQ(mode.mode, 5u);
  EXPECT_EQ(mode.axis, 3u);

  C3DPreferences::StringArray paths;
  paths.Add(L"/maps");
  p->SetTexturePaths(paths);
  ASSERT_EQ(p->GetTexturePaths().GetSize(), 1);
  EXPECT_EQ(p->GetTexturePaths()[0], String(L"/maps"));

  // Saved and read anew, the values and the cached paths come back.
  ASSERT_TRUE(p->Save());
  // Made after Save, because the file is read during construction.
  FreshPreferences again;
  EXPECT_EQ(again.GetSmoothMode(), 3u);
  ASSERT_EQ(again.GetTexturePaths().GetSize(), 1);
  EXPECT_EQ(again.GetTexturePaths()[0], String(L"/maps"));
}

TEST(Preferences3DViewSettings, EntryBytesFallbackAndBags) {
  GlViewSettings settings;
  settings.viewFlags = 0x7001021E1003ull;
  settings.camera.SetFov(60);
  CCustomData bag;
  ASSERT_TRUE(C3DPreferences::SetGLViewSettings(bag, settings, 0));
  const Bytes entry = Concat({Record(FCC("VERS"), CCustomData::typeUInt, U32(6)),
                              Record(FCC("VFGS"), CCustomData::typeULongInt, U64(0x7001021E1003ull)),
                              Record(FCC("CAMG"), CCustomData::typeCustomData, CameraRecord(settings.camera))});
  // Class 0 is stored under the same key as the group around it, so the entry sits at 'GLFG'
  // inside 'GLFG'.
  const Bytes fixture = Record(FCC("GLFG"), CCustomData::typeCustomData,
                               Record(FCC("GLFG"), CCustomData::typeCustomData, entry));
  EXPECT_EQ(BufferOf(bag), fixture);

  // Another class falls back to the general entry; 'GLSG' does not.
  GlViewSettings read;
  // Cleared so that the bits checked afterwards are those the read itself has set.
  read.changeMask = 0;
  ASSERT_TRUE(C3DPreferences::GetGLViewSettings(bag, read, FCC("MAYA")));
  EXPECT_EQ(read.viewFlags, 0x7001021E1003ull);
  EXPECT_EQ(read.camera.GetFov(), 60.0f);
  EXPECT_EQ(unsigned(read.direction), 7u);
  EXPECT_EQ(read.changeMask, 0x2000Du);
  // Unlike the read above, this query does not fall back to the general entry: it answers only for
  // the class it is asked about.
  EXPECT_FALSE(C3DPreferences::HasGLViewSettings(bag, read, FCC("MAYA")));
  GlViewSettings special;
  EXPECT_FALSE(C3DPreferences::GetGLViewSettings(bag, special, C3DPreferences::kSpecialClassKey));
  // A read that finds nothing reports false but still leaves usable default flags in the settings.
  EXPECT_EQ(special.viewFlags, GLVIEW_DEFAULT_FLAGS);
  EXPECT_EQ(special.changeMask, 0xCu);

  // A Y-up orbiting camera keeps its own bag, which a free camera never sees.
  GlViewSettings yUp;
  yUp.camera.ResetOrbitAxis(C3DCameraManager::UP_AXIS_Y, true);
  yUp.viewFlags = 0x1;
  ASSERT_TRUE(C3DPreferences::SetGLViewSettings(bag, yUp, FCC("OBJ ")));
  EXPECT_TRUE(bag.HasData(FCC("GLFY")));
  EXPECT_TRUE(C3DPreferences::HasGLViewSettings(bag, yUp, FCC("OBJ ")));
  GlViewSettings free;
  free.camera.ResetOrbitAxis(C3DCameraManager::UP_AXIS_Y, true);
  // With free rotation the Y-up axis no longer matters: the lookup goes to the 'GLFG' group, where
  // no 'OBJ ' entry exists, and not to the 'GLFY' one written above.
  free.camera.SetRotationMode(C3DCameraManager::ROTATION_FREE);
  EXPECT_FALSE(C3DPreferences::HasGLViewSettings(bag, free, FCC("OBJ ")));
  ASSERT_TRUE(C3DPreferences::GetGLViewSettings(bag, free, FCC("OBJ ")));  // the 'GLFG' general one
  EXPECT_EQ(free.viewFlags, 0x7001021E1003ull);

  // Version 1 is no entry; version 2 converts as 5.
  CCustomData old, group, item;
  item.SetUInt(FCC("VERS"), 1);
  group.SetCustomData(FCC("GLFG"), item);
  old.SetCustomData(FCC("GLFG"), group);
  GlViewSettings none;
  EXPECT_FALSE(C3DPreferences::HasGLViewSettings(old, none, 0));
  EXPECT_FALSE(C3DPreferences::GetGLViewSettings(old, none, 0));
  item.SetUInt(FCC("VERS"), 2);
  item.SetULongInt(FCC("VFGS"), 0x6);
  group.SetCustomData(FCC("GLFG"), item);
  old.SetCustomData(FCC("GLFG"), group);
  ASSERT_TRUE(C3DPreferences::GetGLViewSettings(old, none, 0));
  // The old 0x6 is 0x4 + 0x2. Converting keeps 0x2, drops 0x4 and adds 0x100000.
  EXPECT_EQ(none.viewFlags, 0x100002ull);
  EXPECT_EQ(unsigned(none.direction), 5u);  // no camera stored

  EXPECT_TRUE(C3DPreferences::RemoveGLViewSettings(bag, settings, 0));
  // The second call finds the entry gone and says so.
  EXPECT_FALSE(C3DPreferences::RemoveGLViewSettings(bag, settings, 0));
}

TEST_F(Preferences3D, TheRecordKeepsTheFileOtherRecords) {
  const String file = Path(dir_ / "prefs/3dprefs.prefs");
  CCustomData other;
  other.SetInt(FCC("KEEP"), 42);
  ASSERT_TRUE(other.SaveToPrefs(file, FCC("OTHR"), FCC("RECD")));
  C3DPreferences* p = C3DPreferences::Get3DPreferences();
  // Differs from the default of 1, so the level read back must come from this save. The last line
  // puts the 1 back, since the singleton is shared.
  p->SetPatchLevel(4);
  ASSERT_TRUE(p->Save());
  CCustomData kept, mine;
  ASSERT_TRUE(kept.LoadFromPrefs(file, FCC("OTHR"), FCC("RECD")));
  int v = 0;
  EXPECT_TRUE(kept.GetInt(FCC("KEEP"), v));
  EXPECT_EQ(v, 42);
  ASSERT_TRUE(mine.LoadFromPrefs(file, FCC("3DVW"), FCC("PREF")));
  unsigned int level = 0;
  EXPECT_TRUE(mine.GetUInt(FCC("PHLV"), level));
  EXPECT_EQ(level, 4u);
  p->SetPatchLevel(1);
}

TEST_F(Preferences3D, TheBridgeIsAnAbsoluteProgramPathOrTheMachineOne) {
  C3DPreferences* p = C3DPreferences::Get3DPreferences();
  // A relative name would be looked up wherever the program runs: refused.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  // The working folder is the one that holds the program, so the name would resolve from here. It
  // is refused for being relative, not for being missing.
  p->SetMayaPath(L"Maya2Kelvane", true, true);
  bool found = true;
  EXPECT_TRUE(p->GetMayaPath(found, false).IsEmpty());
  EXPECT_FALSE(found);
  // Left again before TearDown removes the folder.
  fs::current_path(cwd);

  // A stored path of another build is passed over for the machine's.
  setenv("TESSARIN_MACHINE_REGISTRY", (dir_ / "machine.reg").c_str(), 1);
  p->SetMayaPath(Path(program_), true, true);
  // Emptying the date that goes with the path makes the stored path count as another build's.
  p->SetBinaryData(FCC("MAYD"), nullptr, 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, C3DPreferences::kMachineKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  const String machine = Path(program_);
  const std::wstring text(static_cast<const wchar_t*>(machine));
  // The size of a REG_SZ value is given in bytes and includes the closing null, hence the + 1
  // before the multiplication.
  RegSetValueEx(key, L"MAYA", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                DWORD((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  EXPECT_EQ(p->GetMayaPath(found, true), machine);
  EXPECT_TRUE(found);
  // An environment variable holds for the whole process, so it must not reach later tests.
  unsetenv("TESSARIN_MACHINE_REGISTRY");
}
