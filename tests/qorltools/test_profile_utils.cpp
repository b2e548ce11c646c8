// Typed profile values in the registry and in initialisation files, and the
// program and process helpers.
#include "qorltools/services/profile_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../platform/win32/registry_test_support.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_profile.h"

namespace {

// Makes comparisons with literals go by content.
std::wstring W(const CXTString<wchar_t>& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// Takes ownership of the array GetProfileBinary hands out: the bytes are copied, then the array is
// freed. With no data the pointer stays null, the vector is empty and the delete does nothing.
std::vector<unsigned char> Read(const wchar_t* section, const wchar_t* entry, int* result = nullptr) {
  void* data = nullptr;
  unsigned size = 0;
  const int ok = GetProfileBinary(section, entry, &data, &size);
  if (result != nullptr) *result = ok;
  std::vector<unsigned char> bytes;
  if (data != nullptr) bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  delete[] static_cast<unsigned char*>(data);
  return bytes;
}

// The free profile functions work on whichever profile SetApplicationProfile was last given, so
// each test installs its own.
class ProfileTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    SetApplicationProfile(&m_profile);
  }
  void TearDown() override {
    // Withdrawn before the fixture goes away, so no pointer to the destroyed m_profile stays
    // behind.
    SetApplicationProfile(nullptr);
    RegistryFolderTest::TearDown();
  }
  CXTString<wchar_t> IniPath() const { return xFromHostName(m_dir + "/app.ini"); }

  CApplicationProfile m_profile;
};

TEST_F(ProfileTest, BinaryValuesInTheRegistry) {
  m_profile.SetRegistryKey(L"Kelvane", L"Tessarin 13");
  unsigned char bytes[] = {0x3C, 0x00, 0xFF};
  EXPECT_EQ(WriteProfileBinary(L"settings", L"blob", bytes, 3), 1);
  EXPECT_EQ(Read(L"settings", L"blob"), (std::vector<unsigned char>{0x3C, 0x00, 0xFF}));

  HKEY key = nullptr;
  // Reads the value past the profile layer: three raw bytes of type REG_BINARY, not the letters
  // used in initialisation files.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Kelvane\\Tessarin 13\\settings", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, L"blob", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 3u);
  RegCloseKey(key);

  // Starts at 1, so the 0 below must come from the call.
  int result = 1;
  EXPECT_TRUE(Read(L"settings", L"missing", &result).empty());
  EXPECT_EQ(result, 0);
}

TEST_F(ProfileTest, BinaryValuesInAnInitialisationFile) {
  m_profile.SetProfileFile(IniPath());
  unsigned char bytes[] = {0x3C, 0x00, 0xFF};
  EXPECT_EQ(WriteProfileBinary(L"settings", L"blob", bytes, 3), 1);
  // Two letters per byte, low nibble first: 3C -> "MD", 00 -> "AA", FF -> "PP".
  EXPECT_EQ(ReadFile(m_dir + "/app.ini"), Utf16File(u"[settings]\r\nblob=MDAAPP\r\n"));
  EXPECT_EQ(Read(L"settings", L"blob"), (std::vector<unsigned char>{0x3C, 0x00, 0xFF}));

  // A file written elsewhere in the ANSI code page; the odd letter is left.
  WriteFile(m_dir + "/app.ini", "; comment\r\n[Other]\r\nx=1\r\n[SETTINGS]\r\n Blob = MDP\r\n\r\n");
  // Section and entry match whatever their case, and the blanks around the name are ignored. MD
  // gives 3C; the lone P makes no byte.
  EXPECT_EQ(Read(L"settings", L"blob"), (std::vector<unsigned char>{0x3C}));
  int result = 1;
  EXPECT_TRUE(Read(L"settings", L"none", &result).empty());
  EXPECT_EQ(result, 0);
  // Writing keeps the other lines and the file's encoding.
  unsigned char one[] = {0x01};
  // The new entry goes to the end of its own section, before the next header. 01 becomes BA: low
  // nibble 1 is B, high nibble 0 is A.
  EXPECT_EQ(WriteProfileBinary(L"Other", L"y", one, 1), 1);
  EXPECT_EQ(ReadFile(m_dir + "/app.ini"),
            "; comment\r\n[Other]\r\nx=1\r\ny=BA\r\n[SETTINGS]\r\n Blob = MDP\r\n\r\n");
}

TEST_F(ProfileTest, FloatsAndLongNumbersNeedTheirExactSize) {
  // Both stores must behave alike; setting a profile file after a registry key switches the same
  // profile over.
  for (bool registry : {true, false}) {
    if (registry) {
      m_profile.SetRegistryKey(L"Kelvane", L"Tessarin 13");
    } else {
      m_profile.SetProfileFile(IniPath());
    }
    EXPECT_EQ(WriteProfileFloat(L"s", L"f", 2.5f), 1);
    EXPECT_EQ(WriteProfileLongUInt(L"s", L"l", 0x0102030405060708ull), 1);
    float f = 0;
    EXPECT_EQ(GetProfileFloat(L"s", L"f", f, -1.0f), 1);
    EXPECT_EQ(f, 2.5f);
    unsigned long long l = 0;
    EXPECT_EQ(GetProfileLongUInt(L"s", L"l", l, 7), 1);
    EXPECT_EQ(l, 0x0102030405060708ull);
    // Eight bytes are no float, four no 64-bit number.
    EXPECT_EQ(GetProfileFloat(L"s", L"l", f, -1.0f), 0);
    // A size mismatch returns 0 and fills in the default instead of leaving the earlier 2.5.
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(GetProfileLongUInt(L"s", L"f", l, 7), 0);
    EXPECT_EQ(l, 7u);
  }
}

TEST_F(ProfileTest, DeletingProfileKeys) {
  m_profile.SetProfileFile(IniPath());
  EXPECT_FALSE(DeleteProfileKey(L"s", L"k"));  // no registry profile
  m_profile.SetRegistryKey(L"Kelvane", L"Tessarin 13");
  HKEY key = nullptr;
  // Creates the missing keys along the path as well, so s and k exist from here on.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Kelvane\\Tessarin 13\\s\\k\\deep", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(DeleteProfileKey(L"s", L"k"));  // has a sub-key
  // Keys have to go from the innermost outwards.
  EXPECT_TRUE(DeleteProfileKey(L"s", L"k\\deep"));
  EXPECT_TRUE(DeleteProfileKey(L"s", L"k"));
  EXPECT_FALSE(DeleteProfileKey(L"s", L"k"));
}

TEST_F(ProfileTest, ProfileStringsAndNumbers) {
  for (bool registry : {true, false}) {
    if (registry) {
      m_profile.SetRegistryKey(L"Kelvane", L"Tessarin 13");
    } else {
      m_profile.SetProfileFile(IniPath());
    }
    EXPECT_TRUE(m_profile.WriteProfileString(L"settings", L"name", L"T\u00e9ss"));
    EXPECT_TRUE(m_profile.WriteProfileInt(L"settings", L"count", -3));
    EXPECT_EQ(W(m_profile.GetProfileString(L"Settings", L"NAME", L"x")), L"T\u00e9ss");
    EXPECT_EQ(static_cast<int>(m_profile.GetProfileInt(L"settings", L"count", 0)), -3);
    EXPECT_EQ(static_cast<int>(m_profile.GetProfileInt(L"settings", L"none", 12)), 12);
    // A null value deletes the entry, so the next read falls back to its default.
    EXPECT_TRUE(m_profile.WriteProfileString(L"settings", L"name", nullptr));
    EXPECT_EQ(W(m_profile.GetProfileString(L"settings", L"name", L"gone")), L"gone");
    // A null entry deletes the whole section, which takes count with it.
    EXPECT_TRUE(m_profile.WriteProfileString(L"settings", nullptr, nullptr));
    EXPECT_EQ(static_cast<int>(m_profile.GetProfileInt(L"settings", L"count", 5)), 5);
  }
}

// Without a profile the writers return 0 and the readers still hand back the default.
TEST(ProfileWithoutApplication, EverythingFails) {
  SetApplicationProfile(nullptr);
  unsigned char byte = 1;
  EXPECT_EQ(WriteProfileBinary(L"s", L"e", &byte, 1), 0);
  EXPECT_TRUE(Read(L"s", L"e").empty());
  float f = 0;
  EXPECT_EQ(GetProfileFloat(L"s", L"e", f, 3.0f), 0);
  EXPECT_EQ(f, 3.0f);
  EXPECT_FALSE(DeleteProfileKey(L"s", L"k"));
}

TEST(ProgramHelpers, Descriptions) {
  EXPECT_EQ(W(GetApplicationDescription(CXTString<wchar_t>(), true)), L"");
  const CXTString<wchar_t> unc(L"\\\\server\\share\\programs\\kelvane\\tool.exe");
  ASSERT_EQ(unc.GetLength(), 40);
  // Of the 40 characters the first 15, server and share with their separators, give way to three
  // dots and the last 25 stay. The short path below gets the dots too but loses nothing.
  EXPECT_EQ(W(GetApplicationDescription(unc, true)), L"...programs\\kelvane\\tool.exe");
  EXPECT_EQ(W(GetApplicationDescription(CXTString<wchar_t>(L"/bin/sh"), false)), L".../bin/sh");
}

TEST(ProgramHelpers, NamesFromRegistryCommandLines) {
  SavedVariable saved("PROFILE_TEST_ROOT");
  setenv("PROFILE_TEST_ROOT", "/opt/Mail", 1);
  struct Case {
    const wchar_t* value;
    unsigned long type;
    int result;
    const wchar_t* name;
  };
  // A quoted program ends at its closing quote, so its blanks survive; an unquoted one ends after
  // .exe. REG_EXPAND_SZ has its variable filled in first, and the whole result is lower-cased,
  // including the part from the variable. Another extension, an empty value or a number type gives
  // 0 and leaves the name as it was.
  const Case cases[] = {
      {L"\"C:\\Program Files\\Mail\\MAIL.EXE\" /compose \"%1\"", REG_SZ, 1, L"c:\\program files\\mail\\mail.exe"},
      {L"C:\\Mail\\mail.exe -x", REG_MULTI_SZ, 1, L"c:\\mail\\mail.exe"},
      {L"%PROFILE_TEST_ROOT%/Client.Exe", REG_EXPAND_SZ, 1, L"/opt/mail/client.exe"},
      {L"C:\\Mail\\mail.com", REG_SZ, 0, L"unchanged"},
      {L"", REG_SZ, 0, L"unchanged"},
      {L"mail.exe", REG_DWORD, 0, L"unchanged"},
  };
  for (const Case& c : cases) {
    CXTString<wchar_t> name(L"unchanged");
    EXPECT_EQ(GetNameFromRegistry(CXTString<wchar_t>(c.value), c.type, name), c.result) << c.value;
    EXPECT_EQ(W(name), c.name) << c.value;
  }
}

TEST(ProgramHelpers, RunningProcessesByName) {
  char self[4096] = {};
  // readlink adds no terminator; the zeroed buffer with one byte held back supplies it. The test's
  // own program is a process sure to be running.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  CXTString<wchar_t> name = xFromHostName(std::string(self));
  const int slash = name.ReverseFind(L'/');
  CXTString<wchar_t> file = name.Mid(slash + 1);
  file.MakeUpper();
  // Wrong folder, upper case and an added extension still match, so it is the file name that
  // counts.
  EXPECT_TRUE(IsProcessExists(CXTString<wchar_t>(L"C:\\elsewhere\\") + file + L".EXE"));
  EXPECT_TRUE(IsProcessExists(name));
  EXPECT_FALSE(IsProcessExists(L"no-such-program-running-here"));
  EXPECT_FALSE(IsProcessExists(L""));
}

TEST(ProgramHelpers, LibraryVersions) {
  CXTString<wchar_t> missing(L"libnot-loaded-anywhere.so");
  EXPECT_EQ(GetDllVersion(missing), 0xFFFFFFFFul);
  EXPECT_EQ(IsXPCommonControls(), 1);  // no version to report counts as new
}

// A global because the hook is a plain function without a user argument.
int g_boxes = 0;
int CountingBox(const wchar_t* text, unsigned, unsigned) {
  ++g_boxes;
  // The title line is 8 + 1 + 3 + 1 + 8 characters and a line break, 22 in all; what follows is
  // not compared.
  EXPECT_EQ(std::wcsncmp(text, L"******** run ********\n", 22), 0);
  return 1;
}

TEST(Scopes, TimerResourceModuleAndWaitCursor) {
  g_boxes = 0;
  xSetMessageBoxHook(CountingBox);
  CProfileTimer timer(0);
  timer.Start();
  // An empty title measures without showing a box.
  EXPECT_LT(timer.End(CXTString<wchar_t>()), 10000u);
  EXPECT_EQ(g_boxes, 0);
  timer.Start();
  timer.End(CXTString<wchar_t>(L"run"));
  EXPECT_EQ(g_boxes, 1);
  // Taken out again so that later boxes do not reach the counter.
  xSetMessageBoxHook(nullptr);

  int a = 0;
  int b = 0;
  HINSTANCE before = GetCurrentResourceHandle();
  {
    // The handles are only two distinct addresses. Each scope restores what it found: the inner
    // one &a, the outer one the handle from before.
    CUseResourceHandle outer(&a);
    EXPECT_EQ(GetCurrentResourceHandle(), &a);
    {
      CUseResourceHandle inner(&b);
      EXPECT_EQ(GetCurrentResourceHandle(), &b);
    }
    EXPECT_EQ(GetCurrentResourceHandle(), &a);
  }
  EXPECT_EQ(GetCurrentResourceHandle(), before);

  // Compared against the starting depth, so the test does not rely on it being 0.
  const int depth = GetWaitCursorDepth();
  {
    CXWaitCursor idle(false);
    // Hiding a cursor this object never showed must not lower the shared depth.
    idle.ShowWaitCursor(false);
    EXPECT_EQ(GetWaitCursorDepth(), depth);
    CXWaitCursor busy(true);
    EXPECT_EQ(GetWaitCursorDepth(), depth + 1);
    // One object counts at most once, so a second show changes nothing.
    busy.ShowWaitCursor(true);
    EXPECT_EQ(GetWaitCursorDepth(), depth + 1);
    busy.ShowWaitCursor(false);
    EXPECT_EQ(GetWaitCursorDepth(), depth);
    // Left showing on purpose: the destructor has to give the count back.
    busy.ShowWaitCursor(true);
  }
  EXPECT_EQ(GetWaitCursorDepth(), depth);
}

}  // namespace
