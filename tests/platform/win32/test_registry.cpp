// The registry functions over hive files in a scratch folder.
#include "platform/win32/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "registry_test_support.h"

namespace {

class RegistryTest : public RegistryFolderTest {
 protected:
  // Creates subKey below key with every right; fails the test when it cannot.
  HKEY Create(HKEY key, const wchar_t* subKey, DWORD* disposition = nullptr) {
    HKEY result = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &result,
                             disposition),
              ERROR_SUCCESS);
    return result;
  }
  static LSTATUS SetText(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
    return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  static LSTATUS SetDword(HKEY key, const wchar_t* name, DWORD value) {
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  static std::wstring Text(HKEY key, const wchar_t* name) {
    wchar_t buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
      return L"<missing>";
    return std::wstring(buffer, size / sizeof(wchar_t)).c_str();
  }
};

const char16_t kHead[] = u"Windows Registry Editor Version 5.00\r\n\r\n";

TEST_F(RegistryTest, ValuesReachTheUserHiveFileAtOnce) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Kelvane", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetText(key, L"Name", L"T\u00e9"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, L"Count", 42), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(UserHive()), Utf16File(std::u16string(kHead) +
                                            u"[HKEY_CURRENT_USER]\r\n\r\n"
                                            u"[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                                            u"[HKEY_CURRENT_USER\\Software\\Kelvane]\r\n"
                                            u"\"Name\"=\"T\u00e9\"\r\n"
                                            u"\"Count\"=dword:0000002a\r\n\r\n"));
  struct stat st;
  ASSERT_EQ(stat(UserHive().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  HKEY again = Create(HKEY_CURRENT_USER, L"SOFTWARE\\kelvane\\", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(Text(again, L"name"), L"T\u00e9");
  RegCloseKey(again);
}

TEST_F(RegistryTest, QueriesGiveTypesSizesAndRoomErrors) {
  HKEY key = Create(HKEY_CURRENT_USER, L"A");
  const BYTE blob[] = {0, 0xFF, 0x3C};
  ASSERT_EQ(RegSetValueEx(key, L"Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, L"Path", L"%HOME%", REG_EXPAND_SZ), ERROR_SUCCESS);

  DWORD type = 99;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, L"Blob", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 3u);
  BYTE small[2] = {7, 7};
  size = 2;
  EXPECT_EQ(RegQueryValueEx(key, L"Blob", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(small[0], 7);
  BYTE room[8] = {};
  size = sizeof room;
  EXPECT_EQ(RegQueryValueEx(key, L"Blob", nullptr, &type, room, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(room, blob, 3), 0);

  EXPECT_EQ(RegQueryValueEx(key, L"", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_NONE);
  EXPECT_EQ(size, 0u);
  // Text crosses as wchar_t units, terminator included.
  EXPECT_EQ(RegQueryValueEx(key, L"Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(size, 7 * sizeof(wchar_t));
  EXPECT_EQ(Text(key, L"Path"), L"%HOME%");

  EXPECT_EQ(RegQueryValueEx(key, L"none", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key, L"BLOB"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, L"Blob"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationInNameAndCreationOrder) {
  HKEY key = Create(HKEY_CURRENT_USER, L"E");
  for (const wchar_t* name : {L"b", L"C", L"a"}) RegCloseKey(Create(key, name));
  SetDword(key, L"z", 1);
  SetDword(key, L"y", 2);

  std::vector<std::wstring> keys;
  wchar_t name[16];
  for (DWORD i = 0;; ++i) {
    DWORD size = 16;
    const LSTATUS status = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(size, 1u);
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"b", L"C"}));
  DWORD size = 1;  // no room for the terminator
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  DWORD type = 0;
  DWORD data = 0;
  DWORD dataSize = sizeof data;
  size = 16;
  ASSERT_EQ(RegEnumValue(key, 1, name, &size, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(name), L"y");
  EXPECT_EQ(data, 2u);
  size = 16;
  EXPECT_EQ(RegEnumValue(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  DWORD subKeys = 0;
  DWORD values = 0;
  DWORD longestValue = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                            &longestValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(longestValue, 4u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeys) {
  HKEY key = Create(HKEY_CURRENT_USER, L"D\\one\\two");
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"D", 0, KEY_READ, &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"D\\one"), ERROR_ACCESS_DENIED);  // has a sub-key
  EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, L"d\\ONE"), ERROR_SUCCESS);
  EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, L"D\\one"), ERROR_FILE_NOT_FOUND);
  // The handle below the deleted key now names nothing.
  EXPECT_EQ(SetDword(key, L"v", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, L""), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryInfoKey(parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_KEY_DELETED);
  RegCloseKey(parent);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);  // the hive's root
  EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);                  // closed twice
}

TEST_F(RegistryTest, HandlesKeepTheirRights) {
  RegCloseKey(Create(HKEY_CURRENT_USER, L"R"));
  HKEY reader = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"R", 0, KEY_READ, &reader), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(reader, L"v", 1), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyEx(reader, L"c", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(child, nullptr);
  HKEY writer = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"R", 0, KEY_SET_VALUE, &writer), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(writer, L"v", 1), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(writer, L"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  RegCloseKey(reader);
  RegCloseKey(writer);

  HKEY missing = reinterpret_cast<HKEY>(&size);
  EXPECT_EQ(RegQueryValueEx(missing, L"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(HKEY_USERS, L"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, BadNamesAndSizesAreRefused) {
  HKEY result = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"a\\\\b", 0, KEY_READ, &result), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"missing", 0, KEY_READ, &result), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(result, nullptr);
  const std::wstring longName(256, L'k');
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result,
                           nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, L"bad\nname", 0, REG_DWORD, nullptr, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, L"big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&result),
                          (1u << 20) + 1),
            ERROR_INVALID_PARAMETER);
  // Nothing was written for any of them.
  struct stat st;
  EXPECT_NE(stat(UserHive().c_str(), &st), 0);
}

TEST_F(RegistryTest, MachineHiveAndItsViews) {
  HKEY cls = Create(HKEY_CLASSES_ROOT, L".tsr");
  ASSERT_EQ(SetText(cls, nullptr, L"Tessarin.Scene"), ERROR_SUCCESS);
  RegCloseKey(cls);
  HKEY machine = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.TSR", 0, KEY_READ, &machine), ERROR_SUCCESS);
  EXPECT_EQ(Text(machine, L""), L"Tessarin.Scene");
  RegCloseKey(machine);
  EXPECT_EQ(ReadFile(MachineHive()), Utf16File(std::u16string(kHead) +
                                               u"[HKEY_LOCAL_MACHINE]\r\n\r\n"
                                               u"[HKEY_LOCAL_MACHINE\\Software]\r\n\r\n"
                                               u"[HKEY_LOCAL_MACHINE\\Software\\Classes]\r\n\r\n"
                                               u"[HKEY_LOCAL_MACHINE\\Software\\Classes\\.tsr]\r\n"
                                               u"@=\"Tessarin.Scene\"\r\n\r\n"));
  // The view's root cannot go, and reads as empty while missing.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, L""), ERROR_ACCESS_DENIED);
  DWORD subKeys = 9;
  EXPECT_EQ(RegQueryInfoKey(HKEY_CURRENT_CONFIG, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
}

TEST_F(RegistryTest, UnwritableMachineFolderFailsAndKeepsTheHive) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes any folder";
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, L"Software"));
  const std::string before = ReadFile(MachineHive());
  chmod((m_dir + "/machine").c_str(), 0500);
  HKEY result = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result,
                           nullptr),
            ERROR_ACCESS_DENIED);
  // Reading still works; the tree in memory went back to the file.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\New", 0, KEY_READ, &result), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(MachineHive()), before);
}

TEST_F(RegistryTest, ChangesByAnotherWriterAreSeenAndKept) {
  HKEY key = Create(HKEY_CURRENT_USER, L"Shared");
  ASSERT_EQ(SetDword(key, L"mine", 1), ERROR_SUCCESS);
  // Another process replaces the file (a new inode, as its rename gives).
  const std::string other = Utf16File(std::u16string(kHead) +
                                      u"[HKEY_CURRENT_USER\\Shared]\r\n"
                                      u"\"mine\"=dword:00000001\r\n"
                                      u"\"theirs\"=dword:00000002\r\n\r\n");
  WriteFile(UserHive() + ".new", other);
  ASSERT_EQ(rename((UserHive() + ".new").c_str(), UserHive().c_str()), 0);
  DWORD value = 0;
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueEx(key, L"theirs", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
  ASSERT_EQ(SetDword(key, L"third", 3), ERROR_SUCCESS);
  const std::string now = ReadFile(UserHive());
  EXPECT_NE(now.find(std::string("t\0h\0e\0i\0r\0s", 11)), std::string::npos);
  EXPECT_NE(now.find(std::string("t\0h\0i\0r\0d", 9)), std::string::npos);
  RegCloseKey(key);
}

TEST_F(RegistryTest, CorruptHiveIsLeftAloneAndRefused) {
  const std::string junk = "not a hive";
  WriteFile(UserHive(), junk);
  HKEY result = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"", 0, KEY_READ, &result), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(SetDword(HKEY_CURRENT_USER, L"v", 1), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(ReadFile(UserHive()), junk);
  // Removing the file mends it.
  ASSERT_EQ(unlink(UserHive().c_str()), 0);
  EXPECT_EQ(SetDword(HKEY_CURRENT_USER, L"v", 1), ERROR_SUCCESS);
}

TEST_F(RegistryTest, HivesFollowTheVariables) {
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, L"first", 1), ERROR_SUCCESS);
  setenv("XDG_CONFIG_HOME", (m_dir + "/other").c_str(), 1);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, L"first", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, L"second", 2), ERROR_SUCCESS);
  EXPECT_FALSE(ReadFile(m_dir + "/other/Kelvane/user.reg").empty());
}

TEST(ExpandEnvironment, NamesBetweenPercentSigns) {
  SavedVariable saved("REGISTRY_TEST_NAME");
  setenv("REGISTRY_TEST_NAME", "v\xC3\xA9", 1);
  struct Case {
    const wchar_t* source;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"a%REGISTRY_TEST_NAME%b", L"av\u00e9b"},
      {L"%REGISTRY_TEST_UNSET%", L"%REGISTRY_TEST_UNSET%"},
      {L"%REGISTRY_TEST_UNSET%REGISTRY_TEST_NAME%", L"%REGISTRY_TEST_UNSETv\u00e9"},
      {L"100%", L"100%"},
      {L"%%", L"%%"},
  };
  for (const Case& c : cases) {
    wchar_t out[64];
    const DWORD needed = ExpandEnvironmentStrings(c.source, out, 64);
    EXPECT_EQ(std::wstring(out), c.expected);
    EXPECT_EQ(needed, std::wcslen(c.expected) + 1);
  }
  wchar_t small[2] = {L'x', 0};
  EXPECT_EQ(ExpandEnvironmentStrings(L"%REGISTRY_TEST_NAME%", small, 2), 3u);
  EXPECT_EQ(small[0], L'x');
}

}  // namespace
