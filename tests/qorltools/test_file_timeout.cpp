#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/file_timeout.h"
#include "test_stdio_file_support.h"

namespace {

std::atomic<bool> g_release{false};
std::atomic<std::thread::id> g_queryThread{};

// Stands for a primitive blocked on a dead network path: waits until the
// test releases it (at most 10 s).
void BlockingHook(const CXTString<wchar_t>&) {
  g_queryThread = std::this_thread::get_id();
  for (int i = 0; i < 10000 && !g_release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void RecordingHook(const CXTString<wchar_t>&) { g_queryThread = std::this_thread::get_id(); }

bool Exists(const CXTString<wchar_t>& path) { return fileExists(path); }

void WaitForWorkers() {
  for (int i = 0; i < 10000 && fileGetRunningGuardedQueries() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class FileTimeOut : public TextFileScratch {
 protected:
  void TearDown() override {
    g_release = true;
    WaitForWorkers();
    fileSetTimeOutTestHook(nullptr);
    g_release = false;
    TextFileScratch::TearDown();
  }
};

TEST_F(FileTimeOut, LocalPathsAreNotGuardedWithoutTheAnyPathBit) {
  unsigned int timeOut = 750;
  EXPECT_FALSE(fileExists(Path("missing"), &timeOut));
  EXPECT_EQ(timeOut, 750u);
  fileSetTimeOutTestHook(RecordingHook);
  for (unsigned int value : {750u, 0u, 0xFFFFFFFFu}) {
    timeOut = value;
    g_queryThread = std::thread::id();
    EXPECT_TRUE(fileGuardedQuery(CXTString<wchar_t>(m_root.c_str()), &timeOut, Exists));
    EXPECT_EQ(g_queryThread.load(), std::this_thread::get_id());
    EXPECT_EQ(timeOut, value);
  }
  EXPECT_TRUE(fileGuardedQuery(CXTString<wchar_t>(m_root.c_str()), nullptr, Exists));
}

TEST_F(FileTimeOut, GuardedQueryRunsOnAWorkerAndKeepsItsResult) {
  fileSetTimeOutTestHook(RecordingHook);
  unsigned int timeOut = 0x80000000u | 5000u;
  EXPECT_TRUE(fileGuardedQuery(CXTString<wchar_t>(m_root.c_str()), &timeOut, Exists));
  EXPECT_NE(g_queryThread.load(), std::this_thread::get_id());
  // The bit is cleared when the call starts.
  EXPECT_EQ(timeOut, 5000u);
  timeOut = 0x80000000u | 5000u;
  EXPECT_FALSE(fileGuardedQuery(Path("missing"), &timeOut, Exists));
  EXPECT_EQ(timeOut, 5000u);
  // UNC names are guarded without the bit.
  timeOut = 5000u;
  g_queryThread = std::thread::id();
  EXPECT_FALSE(
      fileGuardedQuery(L"\\\\nohost\\share\\x.obj", &timeOut, [](const CXTString<wchar_t>&) { return false; }));
  EXPECT_NE(g_queryThread.load(), std::this_thread::get_id());
  EXPECT_EQ(timeOut, 5000u);
}

TEST_F(FileTimeOut, ExpiredGuardReturnsWhileTheBlockedWorkerFinishesAlone) {
  fileSetTimeOutTestHook(BlockingHook);
  unsigned int timeOut = 0x80000064u;  // 100 ms, any path
  EXPECT_FALSE(fileDirectoryExists(CXTString<wchar_t>(m_root.c_str()), &timeOut));
  EXPECT_EQ(timeOut, 0xFFFFFFFFu);
  // The caller has its answer; the worker is still blocked.
  EXPECT_EQ(fileGetRunningGuardedQueries(), 1);
  {
    // The worker owns its own copy of the path.
    CXTString<wchar_t> shortLived = Path("gone");
    timeOut = 0x80000064u;
    EXPECT_FALSE(fileGuardedQuery(shortLived, &timeOut, Exists));
    EXPECT_EQ(timeOut, 0xFFFFFFFFu);
  }
  g_release = true;
  WaitForWorkers();
  EXPECT_EQ(fileGetRunningGuardedQueries(), 0);
}

TEST_F(FileTimeOut, PushOfASlowFolderFailsButStillPushes) {
  fileSetTimeOutTestHook(BlockingHook);
  const CXTString<wchar_t> before = fileGetCurrentDirectory();
  unsigned int timeOut = 0x80000032u;
  EXPECT_FALSE(filePushCurrentDirectory(CXTString<wchar_t>(m_root.c_str()), &timeOut));
  EXPECT_EQ(timeOut, 0xFFFFFFFFu);
  g_release = true;
  WaitForWorkers();
  // The late worker changed nothing.
  EXPECT_EQ(WText(fileGetCurrentDirectory()), WText(before));
  EXPECT_TRUE(filePopCurrentDirectory());
}

TEST_F(FileTimeOut, ExplicitGuardReportsAnExpiredWatch) {
  void* guard = nullptr;
  const CXTString<wchar_t> local(m_root.c_str());
  // Operation 0 arms for network paths only.
  ASSERT_TRUE(fileTimeOut(ioTimeOutCreateForNetwork, guard, &local, 10));
  EXPECT_TRUE(fileTimeOut(ioTimeOutStart, guard, nullptr, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_FALSE(fileTimeOut(ioTimeOutStop, guard, nullptr, 0));
  EXPECT_TRUE(fileTimeOut(ioTimeOutDelete, guard, nullptr, 0));
  EXPECT_EQ(guard, nullptr);

  ASSERT_TRUE(fileTimeOut(ioTimeOutCreate, guard, nullptr, 10));
  EXPECT_TRUE(fileTimeOut(ioTimeOutStart, guard, nullptr, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(fileTimeOut(ioTimeOutStop, guard, nullptr, 0));
  EXPECT_TRUE(fileTimeOut(ioTimeOutDelete, guard, nullptr, 0));

  // A call within the limit.
  ASSERT_TRUE(fileTimeOut(ioTimeOutCreate, guard, nullptr, 60000));
  EXPECT_TRUE(fileTimeOut(ioTimeOutStart, guard, nullptr, 0));
  EXPECT_FALSE(fileTimeOut(ioTimeOutStop, guard, nullptr, 0));
  // Deleting a guard that still watches stops it first.
  EXPECT_TRUE(fileTimeOut(ioTimeOutStart, guard, nullptr, 0));
  EXPECT_TRUE(fileTimeOut(ioTimeOutDelete, guard, nullptr, 0));

  for (IoTimeOut op : {ioTimeOutStart, ioTimeOutStop, ioTimeOutDelete})
    EXPECT_FALSE(fileTimeOut(op, guard, nullptr, 0));
  EXPECT_FALSE(fileTimeOut(IoTimeOut(9), guard, nullptr, 0));
}

}  // namespace

TEST_F(FileTimeOut, ExistenceAndFolderTestsGiveUpOnABlockedPath) {
  fileSetTimeOutTestHook(BlockingHook);
  for (int folderTest = 0; folderTest < 2; ++folderTest) {
    unsigned int timeOut = 0x80000064u;  // 100 ms, any path
    const auto start = std::chrono::steady_clock::now();
    const bool found = folderTest ? fileIsDirectory(CXTString<wchar_t>(m_root.c_str()), true, &timeOut)
                                  : fileExists(CXTString<wchar_t>(m_root.c_str()), &timeOut);
    EXPECT_FALSE(found);
    EXPECT_EQ(timeOut, 0xFFFFFFFFu);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}
