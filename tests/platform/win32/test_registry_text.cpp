// The stored form of registry hives: fixtures written out by hand from the
// registry editor's export layout, read and written back identical.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/registry_text.h"
#include "registry_test_support.h"

using win32_registry::FormatHiveText;
using win32_registry::ParseHiveText;
using win32_registry::RegKey;
using win32_registry::RegValue;

namespace {

const std::wstring kUser = L"HKEY_CURRENT_USER";

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

bool Parse(const std::string& file, RegKey& root, size_t* line = nullptr) {
  return ParseHiveText(reinterpret_cast<const uint8_t*>(file.data()), file.size(), kUser, root, line);
}

// One key of every value form, sub-keys created out of order.
const char16_t kFixture[] =
    u"Windows Registry Editor Version 5.00\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER]\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software]\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Kelvane]\r\n"
    u"@=\"default\"\r\n"
    u"\"Name\"=\"Tessarin 13\"\r\n"
    u"\"Path\"=\"C:\\\\Program Files\\\\\\\"Kelvane\\\"\"\r\n"
    u"\"Count\"=dword:0000002a\r\n"
    u"\"Blob\"=hex:00,ff,3c\r\n"
    u"\"Empty\"=hex:\r\n"
    u"\"Nothing\"=hex(0):\r\n"
    u"\"Home\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n"
    u"\"Big\"=hex(b):01,02,03,04,05,06,07,08\r\n"
    u"\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Kelvane\\alpha]\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Kelvane\\Beta]\r\n"
    u"\r\n";

RegKey FixtureTree() {
  RegKey root;
  RegKey* kelvane = root.AddSubKey(L"Software", nullptr)->AddSubKey(L"Kelvane", nullptr);
  kelvane->AddSubKey(L"Beta", nullptr);
  kelvane->AddSubKey(L"alpha", nullptr);
  auto text = [](const char16_t* s) {
    std::vector<uint8_t> d;
    for (; *s != 0; ++s) d.insert(d.end(), {static_cast<uint8_t>(*s & 0xFF), static_cast<uint8_t>(*s >> 8)});
    d.insert(d.end(), {0, 0});
    return d;
  };
  kelvane->SetValue({L"", 1, text(u"default")});
  kelvane->SetValue({L"Name", 1, text(u"Tessarin 13")});
  kelvane->SetValue({L"Path", 1, text(u"C:\\Program Files\\\"Kelvane\"")});
  kelvane->SetValue({L"Count", 4, Bytes({0x2a, 0, 0, 0})});
  kelvane->SetValue({L"Blob", 3, Bytes({0x00, 0xff, 0x3c})});
  kelvane->SetValue({L"Empty", 3, {}});
  kelvane->SetValue({L"Nothing", 0, {}});
  kelvane->SetValue({L"Home", 2, text(u"%HOME%")});
  kelvane->SetValue({L"Big", 11, Bytes({1, 2, 3, 4, 5, 6, 7, 8})});
  kelvane->SetValue({L"Lines", 1, text(u"a\nb")});
  return root;
}

void ExpectSameTree(const RegKey& a, const RegKey& b) {
  ASSERT_EQ(a.values.size(), b.values.size()) << "key " << std::string(a.name.begin(), a.name.end());
  for (size_t i = 0; i < a.values.size(); ++i) {
    EXPECT_EQ(a.values[i].name, b.values[i].name);
    EXPECT_EQ(a.values[i].type, b.values[i].type);
    EXPECT_EQ(a.values[i].data, b.values[i].data);
  }
  ASSERT_EQ(a.subKeys.size(), b.subKeys.size());
  for (size_t i = 0; i < a.subKeys.size(); ++i) {
    EXPECT_EQ(a.subKeys[i]->name, b.subKeys[i]->name);
    ExpectSameTree(*a.subKeys[i], *b.subKeys[i]);
  }
}

TEST(RegistryText, WritesTheFixtureByteForByte) {
  const std::string bytes = FormatHiveText(FixtureTree(), kUser);
  EXPECT_EQ(bytes, Utf16File(kFixture));
  // The first units, spelt out: byte-order mark, "Wi".
  EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFEW\0i\0", 6));
}

TEST(RegistryText, ReadsTheFixtureAndWritesItBackIdentical) {
  RegKey root;
  ASSERT_TRUE(Parse(Utf16File(kFixture), root));
  ExpectSameTree(root, FixtureTree());
  EXPECT_EQ(FormatHiveText(root, kUser), Utf16File(kFixture));
}

TEST(RegistryText, LongByteListsWrapAfterColumn76) {
  RegKey root;
  std::vector<uint8_t> data(30);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  root.SetValue({L"B", 3, data});
  // "B"=hex: takes 8 columns; each byte 3 more; the comma ending column 77
  // ends the line.
  const char16_t expected[] =
      u"Windows Registry Editor Version 5.00\r\n"
      u"\r\n"
      u"[HKEY_CURRENT_USER]\r\n"
      u"\"B\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
      u"  17,18,19,1a,1b,1c,1d\r\n"
      u"\r\n";
  const std::string bytes = FormatHiveText(root, kUser);
  EXPECT_EQ(bytes, Utf16File(expected));
  RegKey back;
  ASSERT_TRUE(Parse(bytes, back));
  ExpectSameTree(back, root);
}

TEST(RegistryText, CharactersBeyondTheBasicPlaneAreSurrogatePairs) {
  RegKey root;
  root.AddSubKey(L"K\U0001F600", nullptr)->SetValue({L"v\U0001F600", 1, Bytes({0x3D, 0xD8, 0x00, 0xDE, 0, 0})});
  const char16_t expected[] =
      u"Windows Registry Editor Version 5.00\r\n"
      u"\r\n"
      u"[HKEY_CURRENT_USER]\r\n"
      u"\r\n"
      u"[HKEY_CURRENT_USER\\K\xD83D\xDE00]\r\n"
      u"\"v\xD83D\xDE00\"=\"\xD83D\xDE00\"\r\n"
      u"\r\n";
  EXPECT_EQ(FormatHiveText(root, kUser), Utf16File(expected));
  RegKey back;
  ASSERT_TRUE(Parse(Utf16File(expected), back));
  ExpectSameTree(back, root);
}

TEST(RegistryText, ReadsWhatHandsAndOtherEditorsWrite) {
  // UTF-8 with its mark, "\n" ends, comments, blanks, short and upper-case
  // numbers, a continued list with a final comma, a section given twice,
  // a value given twice (the last wins), root name in other case.
  const std::string file =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n"
      "; settings\n"
      "  [hkey_current_user\\Software\\K\xC3\xA9lvane]  \n"
      "\"N\" = dword:2A\n"
      "\"B\"=hex:01,\\\n"
      "    FF,\n"
      "\"S\"=\"old\"\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\KÉLVANE]\n"
      "\"S\"=\"new\"\n";
  RegKey root;
  ASSERT_TRUE(Parse(file, root));
  ASSERT_EQ(root.subKeys.size(), 1u);
  const RegKey* key = root.FindSubKey(L"software")->FindSubKey(L"k\u00e9lvane");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->name, L"K\u00e9lvane");  // the spelling first met
  ASSERT_EQ(key->values.size(), 3u);
  EXPECT_EQ(key->FindValue(L"n")->data, Bytes({0x2a, 0, 0, 0}));
  EXPECT_EQ(key->FindValue(L"B")->data, Bytes({0x01, 0xff}));
  EXPECT_EQ(key->FindValue(L"S")->data, Bytes({'n', 0, 'e', 0, 'w', 0, 0, 0}));
}

TEST(RegistryText, ManyEntriesInAnyOrder) {
  // Sub-keys given in reverse order come out in name order; a value given
  // again keeps its first place and takes the last data.
  std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n";
  const int count = 3000;
  for (int i = count - 1; i >= 0; --i) {
    const std::string name = "k" + std::to_string(100000 + i);
    text += u"[HKEY_CURRENT_USER\\" + std::u16string(name.begin(), name.end()) + u"]\r\n";
  }
  text += u"[HKEY_CURRENT_USER]\r\n";
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < count; ++i) {
      const std::string line = "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(round) + "\r\n";
      text += std::u16string(line.begin(), line.end());
    }
  RegKey root;
  ASSERT_TRUE(Parse(Utf16File(text), root));
  ASSERT_EQ(root.subKeys.size(), static_cast<size_t>(count));
  for (int i = 1; i < count; ++i) ASSERT_LT(win32_registry::CompareNames(root.subKeys[i - 1]->name, root.subKeys[i]->name), 0);
  ASSERT_EQ(root.values.size(), static_cast<size_t>(count));
  EXPECT_EQ(root.values[5].name, L"v5");
  EXPECT_EQ(root.values[5].data, Bytes({1, 0, 0, 0}));
}

TEST(RegistryText, EmptyFileIsAnEmptyHive) {
  RegKey root;
  root.AddSubKey(L"stale", nullptr);
  ASSERT_TRUE(Parse("", root));
  EXPECT_TRUE(root.subKeys.empty());
  ASSERT_TRUE(Parse(Utf16File(u""), root));
}

TEST(RegistryText, RejectsWhatIsNoHiveOfThisRoot) {
  const std::u16string head = u"Windows Registry Editor Version 5.00\r\n\r\n";
  struct Case {
    const char* what;
    std::string file;
    size_t line;
  };
  const Case cases[] = {
      {"old header", Utf16File(u"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER]\r\n"), 1},
      {"other root", Utf16File(head + u"[HKEY_LOCAL_MACHINE\\Software]\r\n"), 3},
      {"deleting a key", Utf16File(head + u"[-HKEY_CURRENT_USER\\A]\r\n"), 3},
      {"deleting a value", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=-\r\n"), 4},
      {"value before any section", Utf16File(head + u"\"a\"=\"b\"\r\n"), 3},
      {"empty key name", Utf16File(head + u"[HKEY_CURRENT_USER\\\\A]\r\n"), 3},
      {"key name too long", Utf16File(head + u"[HKEY_CURRENT_USER\\" + std::u16string(256, u'k') + u"]\r\n"), 3},
      {"unclosed section", Utf16File(head + u"[HKEY_CURRENT_USER\r\n"), 3},
      {"unclosed text", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=\"b\r\n"), 4},
      {"text then more", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=\"b\" x\r\n"), 4},
      {"bad byte", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=hex:0g\r\n"), 4},
      {"three-digit byte", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=hex:100\r\n"), 4},
      {"empty byte", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=hex:01,,02\r\n"), 4},
      {"bad type", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=hex(x):01\r\n"), 4},
      {"long dword", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=dword:123456789\r\n"), 4},
      {"continued past the end", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=hex:01,\\\r\n"), 4},
      {"unknown form", Utf16File(head + u"[HKEY_CURRENT_USER]\r\n\"a\"=str:x\r\n"), 4},
      {"stray line", Utf16File(head + u"[HKEY_CURRENT_USER]\r\nname=1\r\n"), 4},
      {"odd UTF-16 size", Utf16File(head) + "x", 1},
      {"malformed UTF-8", "Windows Registry Editor Version 5.00\n\xC3(\n", 1},
  };
  for (const Case& c : cases) {
    RegKey root;
    size_t line = 0;
    EXPECT_FALSE(Parse(c.file, root, &line)) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_TRUE(root.subKeys.empty() && root.values.empty()) << c.what;
  }
}

TEST(RegistryText, NamesCompareWithoutCase) {
  EXPECT_EQ(win32_registry::CompareNames(L"Software", L"SOFTWARE"), 0);
  EXPECT_EQ(win32_registry::CompareNames(L"\u00e9t\u00e9", L"\u00c9T\u00c9"), 0);
  EXPECT_LT(win32_registry::CompareNames(L"alpha", L"Beta"), 0);
  EXPECT_LT(win32_registry::CompareNames(L"A", L"AB"), 0);
  EXPECT_FALSE(win32_registry::IsValidKeyName(L""));
  EXPECT_FALSE(win32_registry::IsValidKeyName(L"a\\b"));
  EXPECT_FALSE(win32_registry::IsValidKeyName(L"a\nb"));
  EXPECT_TRUE(win32_registry::IsValidKeyName(L"a/b:c"));
  EXPECT_TRUE(win32_registry::IsValidValueName(L""));
  EXPECT_FALSE(win32_registry::IsValidValueName(L"tab\there"));
}

}  // namespace
