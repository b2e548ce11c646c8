/*
 * Checks how CMRZip opens an archive, extracts entries to disk and removes them again on Close.
 * Before each test the fixture builds a small archive through CZip in a temporary folder, and
 * afterwards it deletes that folder with everything in it. The tests then follow a CMRZip object
 * through its states: closed, open, extracting, closed again and reopened, along with refused
 * names and failed opens.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/zip_archive.h"
#include "tessarincore/multiresolution/mr_zip.h"

namespace fs = std::filesystem;

namespace {

fs::path P(const CXTString<wchar_t>& s) { return fs::path(std::wstring(static_cast<const wchar_t*>(s))); }

// A folder of its own with an archive holding scene.mr and scene.mr.0.
class MRZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names below are appended directly to this path, so it has to end in a separator.
    folder = fileCreateTmpFolder(L"mrziptest", true);
    ASSERT_FALSE(folder.IsEmpty());
    archive = folder + L"scene.mrz";
    for (const char* name : {"scene.mr", "scene.mr.0"}) {
      // The temporary stream is destroyed at the end of the statement, which flushes and closes
      // the file before AddNewFile reads it.
      std::ofstream(P(folder) / name) << "content of " << name;
    }
    CZip zip;
    ASSERT_TRUE(zip.Open(archive, CZipArchive::zipCreate, 0));
    ASSERT_TRUE(zip.AddNewFile(folder + L"scene.mr", L"scene.mr", 9));
    ASSERT_TRUE(zip.AddNewFile(folder + L"scene.mr.0", L"scene.mr.0", 9));
    // This entry really exists, so refusing "sub/inner.mr" later tests the folder part of the name
    // and not a missing entry.
    ASSERT_TRUE(zip.AddNewFile(folder + L"scene.mr", L"sub/inner.mr", 9));
    zip.Close(0, false);
    fs::remove(P(folder) / "scene.mr");
    fs::remove(P(folder) / "scene.mr.0");
  }
  void TearDown() override { fs::remove_all(P(folder)); }

  CXTString<wchar_t> folder, archive;
};

}  // namespace

TEST_F(MRZipTest, ExtractedFilesAreRemovedOnClose) {
  CMRZip zip;
  const CXTString<wchar_t> out = folder + L"out/";
  fs::create_directory(P(out));
  zip.SetExtractPath(out);
  ASSERT_TRUE(zip.Open(archive));
  CXTString<wchar_t> path;
  ASSERT_TRUE(zip.ExtractFile(L"scene.mr", path));
  EXPECT_EQ(P(path), P(out) / "scene.mr");
  std::ifstream in(P(path));
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "content of scene.mr");
  // Twice: extracted and listed twice.
  ASSERT_TRUE(zip.ExtractFile(L"scene.mr", path));
  ASSERT_TRUE(zip.ExtractFile(L"scene.mr.0", path));
  // Two distinct files but three list entries, so Close meets scene.mr a second time after it is
  // already gone and must still return true.
  EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 3u);
  EXPECT_TRUE(zip.Close());
  EXPECT_FALSE(fs::exists(P(out) / "scene.mr"));
  EXPECT_FALSE(fs::exists(P(out) / "scene.mr.0"));
  EXPECT_TRUE(fs::exists(P(out)));  // the caller's folder stays
  EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 0u);
  EXPECT_TRUE(zip.Close());
  // The same object opens again.
  ASSERT_TRUE(zip.Open(archive));
  EXPECT_TRUE(zip.ExtractFile(L"scene.mr.0", path));
}

TEST_F(MRZipTest, EntryNamesWithFolderPartsAreRefused) {
  CMRZip zip;
  CXTString<wchar_t> path = L"x";
  EXPECT_FALSE(zip.ExtractFile(L"scene.mr", path));  // closed
  EXPECT_TRUE(path.IsEmpty());
  ASSERT_TRUE(zip.Open(archive));
  for (const wchar_t* name : {L"sub/inner.mr", L"../scene.mr", L"..", L".", L"", L"a\\b", L"/etc/passwd", L"missing.mr"}) {
    // Refilled on each pass, so an empty path afterwards proves that the failed call cleared it.
    path = L"x";
    EXPECT_FALSE(zip.ExtractFile(name, path)) << static_cast<int>(name[0]);
    EXPECT_TRUE(path.IsEmpty());
  }
  EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 0u);
}

TEST_F(MRZipTest, WithoutAFolderEntriesGoToAPrivateOneThatCloseRemoves) {
  CMRZip zip;
  ASSERT_TRUE(zip.Open(archive));
  CXTString<wchar_t> path;
  ASSERT_TRUE(zip.ExtractFile(L"scene.mr", path));
  const fs::path own = P(zip.GetExtractPath());
  EXPECT_EQ(P(path), own / "scene.mr");
  // With a trailing separator the first parent_path only strips that separator: "/tmp/x/" gives
  // "/tmp/x", then "/tmp", which matches "/tmp/" stripped once.
  EXPECT_EQ(own.parent_path().parent_path(), P(fileGetTmpRoot()).parent_path());
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
  struct stat before {};
  // Device and inode are recorded while the folder exists, because its name alone can't identify
  // it after Close.
  ASSERT_EQ(stat(own.c_str(), &before), 0);
  zip.Close();
  // The folder is gone; another process may have made a new one of the
  // same name since, which is not this one.
  struct stat after {};
  EXPECT_TRUE(stat(own.c_str(), &after) != 0 || after.st_ino != before.st_ino || after.st_dev != before.st_dev);
}

TEST_F(MRZipTest, OpenFailures) {
  CMRZip zip;
  EXPECT_FALSE(zip.Open(folder + L"missing.mrz"));
  EXPECT_FALSE(zip.IsOpen());
  std::ofstream(P(folder) / "not.mrz") << "not a zip archive";
  EXPECT_FALSE(zip.Open(folder + L"not.mrz"));
  EXPECT_FALSE(zip.IsOpen());
  // Close also succeeds when no archive was ever opened.
  EXPECT_TRUE(zip.Close());
}
