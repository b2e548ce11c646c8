// CRegUtil and the path texts it addresses keys by, over hive files in a
// scratch folder.
#include "qorltools/services/reg_util.h"

#include <gtest/gtest.h>

#include <string>

#include "../platform/win32/registry_test_support.h"
#include "qorltools/runtime/report_hooks.h"

namespace {

std::wstring W(const CXTString<wchar_t>& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

TEST(PathString, FileParts) {
  struct Case {
    const wchar_t* path;
    const wchar_t* drive;
    const wchar_t* name;
    const wchar_t* title;
    const wchar_t* extension;
  };
  const Case cases[] = {
      {L"C:\\maps\\wood.jpg", L"C:", L"wood.jpg", L"wood", L"jpg"},
      {L"/home/a.b/file", L"", L"file", L"file", L""},
      {L"dir/archive.tar.gz", L"", L"archive.tar.gz", L"archive.tar", L"gz"},
      {L".hidden", L"", L".hidden", L".hidden", L""},
      {L"/x/.rc", L"", L".rc", L"", L"rc"},
      {L"\\top", L"", L"\\top", L"\\top", L""},
  };
  for (const Case& c : cases) {
    const CPathString path(c.path);
    EXPECT_EQ(W(path.GetDrive()), c.drive) << W(path);
    EXPECT_EQ(W(path.GetFileName()), c.name) << W(path);
    EXPECT_EQ(W(path.GetFileTitle()), c.title) << W(path);
    EXPECT_EQ(W(path.GetExtension()), c.extension) << W(path);
  }
}

TEST(PathString, RegistryParts) {
  const CPathString path(L"hkey_local_machine/Software::Classes\\");
  EXPECT_EQ(path.CountParts(), 4);
  CXArray<CXTString<wchar_t>> parts;
  path.SplitParts(parts);
  ASSERT_EQ(parts.GetSize(), 4);
  EXPECT_EQ(W(parts[0]), L"hkey_local_machine");
  EXPECT_EQ(W(parts[1]), L"Software");
  EXPECT_EQ(W(parts[2]), L"Classes");
  EXPECT_EQ(W(parts[3]), L"");
  EXPECT_EQ(CPathString(L"HKEY_CURRENT_USER").CountParts(), 1);
}

TEST(PathString, JoiningRelativePaths) {
  struct Case {
    const wchar_t* base;
    const wchar_t* rel;
    const wchar_t* joined;
  };
  const Case cases[] = {
      {L"HKEY_CURRENT_USER\\Software\\A\\B", L"..\\C", L"HKEY_CURRENT_USER\\Software\\A\\C"},
      {L"HKEY_CURRENT_USER\\Software\\A\\B", L"...\\C", L"HKEY_CURRENT_USER\\Software\\C"},
      {L"HKEY_CURRENT_USER\\Software\\A\\B", L"C", L"HKEY_CURRENT_USER\\Software\\A\\B/C"},
      {L"HKEY_CURRENT_USER\\Software\\A\\B", L".\\C", L"HKEY_CURRENT_USER\\Software\\A\\B\\C"},
      {L"HKEY_CURRENT_USER\\Software\\A\\B", L"..", L"HKEY_CURRENT_USER\\Software\\A"},
      {L"A\\B\\", L"..\\C", L"A\\B\\C"},  // the final separator goes first
      {L"A\\B\\", L"C", L"A\\B\\C"},
      {L"A", L"\\C", L"A\\C"},
      {L"A", L"...\\C", L"\\C"},
      {L"A", L".x", L"A/.x"},
  };
  for (const Case& c : cases) {
    CPathString path(c.base);
    path.Combine(c.rel);
    EXPECT_EQ(W(path), c.joined) << c.base << L" + " << c.rel;
  }
}

TEST(PathString, StripArguments) {
  const wchar_t* cases[][2] = {
      {L"\"C:\\Program Files\\mail.exe\" \"%1\"", L"\"C:\\Program Files\\mail.exe\""},
      {L"C:\\mail.exe /compose -x", L"C:\\mail.exe"},
      {L"C:\\mail.exe -x", L"C:\\mail.exe"},
      {L" -x", L" -x"},  // a match in the first position is ignored
      {L"plain name", L"plain name"},
  };
  for (auto& c : cases) {
    CPathString path(c[0]);
    path.StripArguments();
    EXPECT_EQ(W(path), c[1]);
  }
}

int g_boxes = 0;
int CountingBox(const wchar_t*, unsigned, unsigned) {
  ++g_boxes;
  return 1;
}

class RegUtilTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    g_boxes = 0;
    xSetMessageBoxHook(CountingBox);
  }
  void TearDown() override {
    xSetMessageBoxHook(nullptr);
    RegistryFolderTest::TearDown();
  }
  static bool KeyOpens(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(RegUtilTest, PathsNameTheirRootAndParts) {
  CRegUtil reg(KEY_ALL_ACCESS);
  EXPECT_EQ(reg.GetExitCode(), 21);  // not ready before the first call
  // No root key yet: a path of parts alone fails.
  EXPECT_FALSE(reg.SetPath(CPathString(L"Software\\Kelvane"), true));
  EXPECT_EQ(reg.GetExitCode(), static_cast<long>(ERROR_INVALID_HANDLE));

  EXPECT_TRUE(reg.SetPath(CPathString(L"hkey_local_machine/Software:Classes"), true));
  EXPECT_TRUE(KeyOpens(HKEY_LOCAL_MACHINE, L"Software\\Classes"));
  // The root stays: the same parts now succeed.
  EXPECT_TRUE(reg.SetPath(CPathString(L"Software\\Kelvane"), true));
  EXPECT_TRUE(KeyOpens(HKEY_LOCAL_MACHINE, L"Software\\Kelvane"));
  EXPECT_FALSE(reg.SetPath(CPathString(L"Software\\Missing"), false));
  EXPECT_EQ(reg.GetExitCode(), static_cast<long>(ERROR_FILE_NOT_FOUND));

  // Depth 0: the root key itself, opened at once and never closed.
  EXPECT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER"), false));
  EXPECT_TRUE(reg.OpenBase(false));
  EXPECT_TRUE(reg.WriteKeyInt(L"AtRoot", 5));
  reg.CloseBase();
  unsigned long value = 0;
  EXPECT_TRUE(reg.GetKeyInt(L"AtRoot", value));
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(CRegUtil::StrToRootKey(L"Hkey_Users"), HKEY_USERS);
  EXPECT_EQ(CRegUtil::StrToRootKey(L"HKEY_NOWHERE"), nullptr);
}

TEST_F(RegUtilTest, DefaultAndRelativePaths) {
  CRegUtil nameless(KEY_ALL_ACCESS);
  EXPECT_FALSE(nameless.SetPath());
  EXPECT_EQ(g_boxes, 1);
  EXPECT_FALSE(nameless.SetRelPath(CPathString(L"A"), true));  // no path text yet

  CRegUtil named(CXTString<wchar_t>(L"Tessarin 13"), KEY_ALL_ACCESS);
  ASSERT_TRUE(named.SetPath(CPathString(L"HKEY_LOCAL_MACHINE"), false));
  EXPECT_TRUE(named.SetPath());
  EXPECT_TRUE(KeyOpens(HKEY_LOCAL_MACHINE, L"Software\\Test\\Tessarin 13"));

  CRegUtil rel(KEY_ALL_ACCESS);
  ASSERT_TRUE(rel.SetPath(CPathString(L"HKEY_CURRENT_USER\\Software\\A\\B"), true));
  EXPECT_TRUE(rel.SetRelPath(CPathString(L"..\\C"), true));
  EXPECT_TRUE(KeyOpens(HKEY_CURRENT_USER, L"Software\\A\\C"));
  EXPECT_TRUE(rel.SetRelPath(CPathString(L"D"), true));  // from ...\A\C
  EXPECT_TRUE(KeyOpens(HKEY_CURRENT_USER, L"Software\\A\\C\\D"));

  // A copy takes the path text; parts given alone are not carried over.
  CRegUtil copy(rel);
  EXPECT_TRUE(copy.WriteKeyInt(L"v", 1));
  EXPECT_EQ(copy.GetSubKeyInt(nullptr, L"v", 0), 1);
  CRegUtil byParts(KEY_ALL_ACCESS);
  const wchar_t* parts[] = {L"Software", L"A"};
  ASSERT_TRUE(byParts.SetPath(parts, 2, HKEY_CURRENT_USER, false));
  CRegUtil copyOfParts(byParts);
  EXPECT_TRUE(copyOfParts.KeyExists(L"AtRootOfUser") == false);
}

TEST_F(RegUtilTest, ValuesOfEveryType) {
  CRegUtil reg(KEY_ALL_ACCESS);
  ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER\\Software\\Kelvane"), true));
  EXPECT_TRUE(reg.WriteKeyString(L"Name", L"Tessarin 13"));
  EXPECT_TRUE(reg.WriteKeyString(nullptr, L"default"));
  EXPECT_TRUE(reg.WriteKeyInt(L"Count", 42));
  const unsigned char blob[] = {0, 0xFF, 0x3C};
  EXPECT_TRUE(reg.WriteKeyBin(L"Blob", blob, 3));
  EXPECT_TRUE(reg.WriteRegNoneKey(L"Marker"));

  EXPECT_EQ(W(reg.GetKeyString(L"name", false)), L"Tessarin 13");
  EXPECT_EQ(W(reg.GetKeyString(L"", false)), L"default");
  EXPECT_EQ(W(reg.GetKeyString(L"Count", false)), L"");  // not text
  unsigned long count = 0;
  EXPECT_TRUE(reg.GetKeyInt(L"Count", count));
  EXPECT_EQ(count, 42u);
  unsigned char back[8] = {};
  unsigned long size = sizeof back;
  EXPECT_TRUE(reg.GetKeyBin(L"Blob", back, size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(back[2], 0x3C);
  size = 2;
  EXPECT_FALSE(reg.GetKeyBin(L"Blob", back, size));
  EXPECT_EQ(reg.GetExitCode(), static_cast<long>(ERROR_MORE_DATA));
  EXPECT_TRUE(reg.KeyExists(L"Blob"));
  EXPECT_FALSE(reg.KeyExists(L"Marker"));  // exists, but holds nothing
  EXPECT_FALSE(reg.KeyExists(L"Missing"));
  unsigned long none = 9;
  EXPECT_FALSE(reg.GetKeyInt(L"Missing", none));
  EXPECT_EQ(none, 9u);

  // A text stored without its terminator gives what is there.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Kelvane", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const wchar_t raw[] = {L'a', L'b', L'c'};
  ASSERT_EQ(RegSetValueEx(key, L"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof raw), ERROR_SUCCESS);
  const wchar_t multi[] = L"one\0two\0";
  ASSERT_EQ(RegSetValueEx(key, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(W(reg.GetKeyString(L"Raw", false)), L"abc");
  EXPECT_EQ(W(reg.GetKeyString(L"Multi", false)), L"one");
}

TEST_F(RegUtilTest, ExpandableTexts) {
  SavedVariable saved("REGUTIL_TEST_DIR");
  setenv("REGUTIL_TEST_DIR", "/opt/kelvane", 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"E", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t text[] = L"%REGUTIL_TEST_DIR%/bin";
  ASSERT_EQ(RegSetValueEx(key, L"Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  RegCloseKey(key);
  CRegUtil reg(KEY_READ);
  ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER"), false));
  EXPECT_EQ(W(reg.GetSubKeyString(L"E", L"Path", L"none", true)), L"/opt/kelvane/bin");
  EXPECT_EQ(W(reg.GetSubKeyString(L"E", L"Path", L"none", false)), L"%REGUTIL_TEST_DIR%/bin");
  ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER\\E"), false));
  EXPECT_EQ(W(reg.GetKeyString(L"Path", true)), L"/opt/kelvane/bin");
}

TEST_F(RegUtilTest, SubKeysAndDeletion) {
  CRegUtil reg(KEY_ALL_ACCESS);
  ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER\\Software"), true));
  EXPECT_EQ(reg.GetSubKeyInt(L"Missing", L"v", -7), -7);
  EXPECT_EQ(reg.GetExitCode(), static_cast<long>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(W(reg.GetSubKeyString(L"Missing", L"v", nullptr, false)), L"");
  EXPECT_EQ(W(reg.GetSubKeyString(L"Missing", L"v", L"dflt", false)), L"dflt");

  EXPECT_TRUE(reg.WriteSubKeyInt(L"K\\Deep", L"n", 0xFFFFFFFFu));
  EXPECT_TRUE(reg.WriteSubKeyString(L"K", L"s", L"text"));
  EXPECT_EQ(reg.GetSubKeyInt(L"K\\Deep", L"n", 0), -1);
  EXPECT_EQ(W(reg.GetSubKeyString(L"K", L"s", L"", false)), L"text");
  EXPECT_TRUE(reg.DeleteValue(L"K", L"s"));
  EXPECT_FALSE(reg.DeleteValue(L"K", L"s"));

  EXPECT_FALSE(reg.DeleteKey(nullptr, true));
  EXPECT_FALSE(reg.DeleteKey(L"K", false));  // it has a sub-key
  EXPECT_TRUE(KeyOpens(HKEY_CURRENT_USER, L"Software\\K\\Deep"));
  EXPECT_TRUE(reg.DeleteKey(L"K", true));
  EXPECT_FALSE(KeyOpens(HKEY_CURRENT_USER, L"Software\\K"));
}

TEST_F(RegUtilTest, Enumerations) {
  CRegUtil reg(KEY_ALL_ACCESS);
  ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER\\Clients"), true));
  reg.WriteSubKeyString(L"Mail\\Beta", nullptr, L"b");
  reg.WriteSubKeyString(L"Mail\\alpha", nullptr, L"a");
  reg.WriteSubKeyInt(L"Mail", L"first", 1);
  reg.WriteSubKeyInt(L"Mail", L"second", 2);

  ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER\\Clients\\Mail"), false));
  ASSERT_TRUE(reg.StartSubKeyEnum());
  wchar_t name[32];
  std::wstring names;
  while (reg.GetNextSubKeyName(name, 32)) names += std::wstring(name) + L";";
  EXPECT_EQ(names, L"alpha;Beta;");
  EXPECT_EQ(reg.GetExitCode(), static_cast<long>(ERROR_NO_MORE_ITEMS));
  reg.EndSubKeyEnum();

  ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER\\Clients"), false));
  EXPECT_FALSE(reg.StartValueSection(L"None"));
  ASSERT_TRUE(reg.StartValueSection(L"Mail"));
  EXPECT_FALSE(reg.GetNextValueName(name, 0));
  names.clear();
  while (reg.GetNextValueName(name, 32)) names += std::wstring(name) + L";";
  EXPECT_EQ(names, L"first;second;");
  // Value operations act on the section's key.
  unsigned long second = 0;
  EXPECT_TRUE(reg.GetKeyInt(L"second", second));
  EXPECT_EQ(second, 2u);
  reg.EndValueSection();
}

TEST_F(RegUtilTest, SectionAtTheRootIsClosedWithTheObject) {
  // A section opened at depth 0 holds its own handle; ending the object
  // closes it even without EndValueSection.
  {
    CRegUtil reg(KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.SetPath(CPathString(L"HKEY_CURRENT_USER"), false));
    ASSERT_TRUE(reg.WriteSubKeyInt(L"S", L"v", 3));
    ASSERT_TRUE(reg.StartValueSection(L"S"));
    unsigned long v = 0;
    EXPECT_TRUE(reg.GetKeyInt(L"v", v));
    EXPECT_EQ(v, 3u);
  }
  // The predefined key itself is still usable.
  EXPECT_EQ(RegQueryInfoKey(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
}

}  // namespace
