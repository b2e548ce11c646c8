// Where a batch takes its files and writes its log: the job from the
// settings, the log path, the folder walk and the log's pending line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/batch_files.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// Checks how batch settings become a job, where the log file goes, in which order folders are
// handed over, and when log lines reach the disk. The tests fill a settings bag, turn it into a
// BatchInfo with BatchInfoFromSettings, then pass that job to BatchLogFilePath or BatchWalkFolder.
// The files are one-byte stubs, because here a file counts by its registered type and not by its
// content. The .tobj type is registered before each test and removed after it.
class BatchFileWork : public ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    RegisterTestType(L".tobj", FCC("TOBJ"), 0x4000 | 0x1);
  }
  void TearDown() override {
    // The type registry is not part of the scratch folder, so the base class would not undo this
    // registration.
    fileUnregisterFile(FCC("TOBJ"), 3);
    ScratchProduct::TearDown();
  }
  void Touch(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    WriteBytes(Path(name), "x");
  }
  std::string LogText(const std::string& name) const { return LogFileText(Path(name)); }
};

TEST_F(BatchFileWork, TheJobComesFromTheSettings) {
  CCustomData bag;
  bag.SetUInt(FCC("SRMD"), 2);
  bag.SetUInt(FCC("DSMD"), 0);
  bag.SetBool(FCC("SRSD"), false);
  BatchInfo sheetJob;
  BatchInfoFromSettings(sheetJob, bag, 0);
  // Without flag 8 the sheet's own choices stay; an empty folder is the
  // current one.
  EXPECT_EQ(sheetJob.m_srcMode, BatchInfo::SRC_FOLDER_OR_ALBUM);
  // The bag asked for mode 0, which the second job below reads as DST_SOURCE_FOLDER; without the
  // flag the job keeps its own value.
  EXPECT_EQ(sheetJob.m_dstMode, BatchInfo::DST_OUTPUT_FOLDER);
  EXPECT_EQ(Narrow(sheetJob.m_srcFolder), Narrow(fileGetCurrentDirectory()));

  bag.SetString(FCC("SRDI"), Wide(Path("in")));
  CXStringArrayW files;
  files.Add(Wide(Path("in/a.tobj")));
  bag.SetStringArray(FCC("SRFI"), files);
  BatchInfo lineJob;
  BatchInfoFromSettings(lineJob, bag, 8 | 0x800);
  EXPECT_EQ(Narrow(lineJob.m_srcFolder), Path("in"));
  EXPECT_EQ(lineJob.m_srcMode, BatchInfo::SRC_FOLDER);
  EXPECT_EQ(lineJob.m_dstMode, BatchInfo::DST_SOURCE_FOLDER);
  EXPECT_EQ(lineJob.m_recurse, 0);
  EXPECT_EQ(lineJob.m_recreateTree, 1);
  // DSND was never set, so this is the default destination path.
  EXPECT_EQ(Narrow(lineJob.m_dstPath), ".\\Results");
  EXPECT_EQ(lineJob.GetSelFiles().GetSize(), 1);
  EXPECT_EQ(lineJob.IsAlbum(), 1);
}

TEST_F(BatchFileWork, ARelativeLogGoesUnderTheDestination) {
  std::filesystem::create_directories(Path("in"));
  CCustomData bag;
  bag.SetString(FCC("SRDI"), Wide(Path("in")));
  bag.SetUInt(FCC("DSMD"), 2);
  bag.SetString(FCC("DSND"), Wide(Path("out")));
  bag.SetString(FCC("DSLG"), L"logs/batch.log");
  BatchInfo job;
  BatchInfoFromSettings(job, bag, 8);
  EXPECT_EQ(Narrow(BatchLogFilePath(bag, job)), Path("out/logs/batch.log"));
  // Asking for the path also creates its folder: until this call the test had made just in/.
  EXPECT_TRUE(std::filesystem::is_directory(Path("out/logs")));
  // A free name without a space.
  WriteBytes(Path("out/logs/batch.log"), "old");
  bag.SetBool(FCC("LGRN"), true);
  // batch.log now exists and LGRN asks for a new file, so the number 1 goes straight after the
  // name.
  EXPECT_EQ(Narrow(BatchLogFilePath(bag, job)), Path("out/logs/batch1.log"));
  // Selection mode without a selected file: the source folder places it.
  bag.SetUInt(FCC("SRMD"), 0);
  bag.SetBool(FCC("LGRN"), false);
  BatchInfo empty;
  BatchInfoFromSettings(empty, bag, 8);
  // With LGRN off the existing batch.log is named again, although it is still on disk.
  EXPECT_EQ(Narrow(BatchLogFilePath(bag, empty)), Path("out/logs/batch.log"));
  bag.SetString(FCC("DSLG"), L"");
  // An empty log name gives an empty path, whatever the destination is.
  EXPECT_TRUE(BatchLogFilePath(bag, job).IsEmpty());
}

TEST_F(BatchFileWork, SubFoldersComeFirstAndTheDestinationIsNotSearched) {
  // notes.txt has no matching type, and in/Results becomes the destination below, so neither may
  // turn up in the lists.
  for (const char* name : {"in/a.tobj", "in/notes.txt", "in/sub/b.tobj", "in/sub/deeper/c.tobj", "in/Results/r.tobj"})
    Touch(name);
  CCustomData bag;
  bag.SetUInt(FCC("SRMD"), 2);
  bag.SetString(FCC("SRDI"), Wide(Path("in")));
  bag.SetUInt(FCC("DSMD"), 1);
  bag.SetString(FCC("DSND"), L"Results");
  BatchInfo job;
  BatchInfoFromSettings(job, bag, 8);
  const auto match = [](const CXTString<wchar_t>& path) { return fileGetKindOf(path) == 0x4000; };
  std::vector<std::vector<std::string>> lists;
  // The walk calls this once per folder. Keeping one inner list per call lets the comparison check
  // the grouping as well as the order.
  const auto process = [&lists](const CXStringArrayW& files) {
    lists.emplace_back();
    for (int i = 0; i < files.GetSize(); ++i)
      lists.back().push_back(std::filesystem::path(Narrow(files[i])).filename().string());
    return true;
  };
  EXPECT_TRUE(BatchWalkFolder(Wide(Path("in")), job, match, process));
  EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{"c.tobj"}, {"b.tobj"}, {"a.tobj"}}));

  // A failed sub-folder ends the walk before the folder's own files.
  lists.clear();
  EXPECT_FALSE(BatchWalkFolder(Wide(Path("in")), job, match, [&lists](const CXStringArrayW& files) {
    lists.emplace_back();
    // The deepest folder is handed over first, so the very first list holds c.tobj and the answer
    // is false; b.tobj and a.tobj are then never offered.
    return files.GetSize() == 0 || Narrow(files[0]).find("c.tobj") == std::string::npos;
  }));
  EXPECT_EQ(lists.size(), 1u);

  // Without recursion only the folder's own files.
  bag.SetBool(FCC("SRSD"), false);
  // A job holds the values read when it was filled, so the changed SRSD needs a new one.
  BatchInfo flat;
  BatchInfoFromSettings(flat, bag, 8);
  lists.clear();
  EXPECT_TRUE(BatchWalkFolder(Wide(Path("in")), flat, match, process));
  EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{"a.tobj"}}));
}

TEST_F(BatchFileWork, TheLogWritesARepeatedLineOnceAndThePendingOneAtClose) {
  CBatchLogFile log;
  ASSERT_TRUE(log.Open(Wide(Path("batch.log"))));
  log.Log(L"A");
  log.Log(L"A");
  log.Log(L"");
  log.Log(L"B");
  EXPECT_EQ(Narrow(log.GetPendingLine()), "B");
  log.GetFile()->Flush();
  // The second A is dropped and the empty text leaves no line. B pushes A out to the file and
  // waits in its place, so flushing the file does not write B.
  EXPECT_EQ(LogText("batch.log"), "A\r\n");
  log.Close();
  EXPECT_EQ(LogText("batch.log"), "A\r\nB\r\n");
  EXPECT_FALSE(log.IsOpen());

  CBatchLogFile nowhere;
  // Open does not create missing folders, and logging to a file that is not open is accepted
  // without effect.
  EXPECT_FALSE(nowhere.Open(Wide(Path("missing/folder/batch.log"))));
  nowhere.Log(L"kept nowhere");
  EXPECT_FALSE(nowhere.IsOpen());
}

}  // namespace
