// Change reading on folders: the records of what changed, the folders made
// below a subtree watch, and the descriptors given back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/directory_changes.h"
#include <stdlib.h>

namespace {

// Walks the chain of variable-length records. NextEntryOffset counts bytes from the start of the
// current record, and 0 marks the last. A size of 0 yields an empty list without touching the
// buffer, which may hold older records.
std::vector<std::pair<DWORD, std::wstring>> Records(const unsigned char* buffer, DWORD size) {
  std::vector<std::pair<DWORD, std::wstring>> out;
  for (DWORD at = 0; size != 0;) {
    const auto* r = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
    // FileNameLength is in bytes and the name has no terminator, so the length must be converted
    // to characters and passed explicitly.
    out.emplace_back(r->Action, std::wstring(r->FileName, r->FileNameLength / sizeof(wchar_t)));
    if (r->NextEntryOffset == 0) break;
    at += r->NextEntryOffset;
  }
  return out;
}

class DirectoryChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place.
    char name[] = "/tmp/xdirchangesXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    m_dir = name;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the clean-up.
    std::filesystem::remove_all(m_dir, ignored);
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const { std::ofstream(Path(name)) << bytes; }
  std::string m_dir;
  // Widens byte by byte, which is right only for ASCII paths such as those used here.
  std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
};

TEST_F(DirectoryChangesTest, ChangesAreReadAsRecordsBelowTheFolder) {
  // Compared with a starting count, so watches opened elsewhere in the process do not matter.
  const int before = OpenDirectoryWatchCount();
  DirectoryWatch* watch = OpenDirectoryWatch(Wide(m_dir).c_str(), TRUE, FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(OpenDirectoryWatchCount(), before + 1);
  alignas(8) unsigned char buffer[4096];
  // Preset to values the call must overwrite, so outputs left untouched would fail the checks.
  DWORD got = 99;
  BOOL lost = TRUE;
  ASSERT_TRUE(ReadDirectoryChangesW(watch, buffer, sizeof buffer, &got, &lost));
  EXPECT_EQ(got, 0u);  // nothing yet, and no waiting
  EXPECT_FALSE(lost);
  std::filesystem::create_directory(Path("sub"));
  // Consumes the record for "sub" itself, which is why the expected list starts with the file.
  ASSERT_TRUE(ReadDirectoryChangesW(watch, buffer, sizeof buffer, &got, &lost));
  // The new folder is watched as well.
  Write("sub/f.txt", "x");
  std::filesystem::rename(Path("sub/f.txt"), Path("sub/g.txt"));
  std::filesystem::remove(Path("sub/g.txt"));
  DWORD more = 0;
  ASSERT_TRUE(ReadDirectoryChangesW(watch, buffer + 0, sizeof buffer, &more, &lost));
  const auto records = Records(buffer, more);
  // Names are relative to the watched folder. The filter asks for name changes only, so writing
  // the file's contents adds no record, and one rename gives two, old name first.
  const std::vector<std::pair<DWORD, std::wstring>> expected = {{FILE_ACTION_ADDED, L"sub/f.txt"},
                                                                {FILE_ACTION_RENAMED_OLD_NAME, L"sub/f.txt"},
                                                                {FILE_ACTION_RENAMED_NEW_NAME, L"sub/g.txt"},
                                                                {FILE_ACTION_REMOVED, L"sub/g.txt"}};
  EXPECT_EQ(records, expected);
  CloseDirectoryWatch(watch);
  EXPECT_EQ(OpenDirectoryWatchCount(), before);
}

TEST_F(DirectoryChangesTest, WhatDoesNotFitIsReportedLostNotDropped) {
  DirectoryWatch* watch = OpenDirectoryWatch(Wide(m_dir).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(watch, nullptr);
  for (int i = 0; i < 10; ++i) Write("file" + std::to_string(i), "x");
  // Too small on purpose: each record has a 12-byte header before its name, so ten need over 120
  // bytes. The call still succeeds, but returns no partial list, only the lost flag.
  alignas(8) unsigned char buffer[64];
  DWORD got = 1;
  BOOL lost = FALSE;
  ASSERT_TRUE(ReadDirectoryChangesW(watch, buffer, sizeof buffer, &got, &lost));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(lost);
  CloseDirectoryWatch(watch);
}

TEST_F(DirectoryChangesTest, OnlyExistingFoldersCanBeWatched) {
  Write("plain", "x");
  EXPECT_EQ(OpenDirectoryWatch(Wide(Path("plain")).c_str(), FALSE, 1), nullptr);
  EXPECT_EQ(OpenDirectoryWatch(Wide(Path("none")).c_str(), FALSE, 1), nullptr);
  EXPECT_EQ(OpenDirectoryWatch(L"", FALSE, 1), nullptr);
  DWORD got = 0;
  // A null watch makes the call itself fail, unlike the overflow above, which succeeds and sets
  // the flag.
  EXPECT_FALSE(ReadDirectoryChangesW(nullptr, &got, sizeof got, &got, nullptr));
}

}  // namespace
