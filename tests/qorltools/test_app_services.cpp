// Application services: start-up and shut-down, exit callbacks, fatal
// signals, the thread tree, worker counts and message boxes.
#include <gtest/gtest.h>

#include <omp.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/dialog_manager.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_tree.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/services/app_services.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/services/worker_count.h"
#include "tests/qorltools/test_in_child.h"
#include "tests/support/scoped_variable.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const CXTString<wchar_t>& s) {
  const XCW2A text(s, xEncodingUtf8);
  return static_cast<const char*>(text) != nullptr ? std::string(text) : std::string();
}

template <class Body>
void OnFreshThread(Body body) {
  std::thread worker(body);
  worker.join();
}

// A scratch folder, removed with everything in it. A child that a test
// starts afresh makes its own and ends by exit, where no destructor runs:
// it removes the folders still alive first (RemoveLive).
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/app_services_XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_path = pattern;
    Live().push_back(m_path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
    std::erase(Live(), m_path);
  }
  const std::string& Path() const { return m_path; }
  static void RemoveLive() {
    std::error_code ec;
    for (const std::string& path : Live()) fs::remove_all(path, ec);
  }

 private:
  static std::vector<std::string>& Live() {
    static std::vector<std::string> live;
    return live;
  }
  std::string m_path;
};

// Start-up and shut-down change process-wide state: each such test runs in
// a child process of its own and reports through its exit code; the scratch
// folders it made go before it ends.
#define EXPECT_IN_CHILD(body) EXPECT_IN_CHILD_THEN(body, ScratchFolder::RemoveLive())

std::vector<int> g_calls;
void Callback1() { g_calls.push_back(1); }
void Callback2() { g_calls.push_back(2); }
void Callback3() { g_calls.push_back(3); }
void Callback4() { g_calls.push_back(4); }
void Callback5() { g_calls.push_back(5); }
void Callback6() { g_calls.push_back(6); }
void Callback7() { g_calls.push_back(7); }

// ---------------------------------------------------------------------------
// Start-up and shut-down

bool ExitCallbacksRunInOrderOnce() {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  AddApplicationExitCallback(&Callback3, 3);
  AddApplicationExitCallback(&Callback1, 1);
  AddApplicationExitCallback(&Callback2, 2);
  AddApplicationExitCallback(&Callback5, 5);
  AddApplicationExitCallback(&Callback5, 0);  // already registered: keeps 5
  AddApplicationExitCallback(&Callback4, 4);
  AddApplicationExitCallback(&Callback1, 1);
  AddApplicationExitCallback(nullptr, 0);
  AddApplicationExitCallback(&Callback6, 6);
  RemoveApplicationExitCallback(&Callback6, 99);
  RemoveApplicationExitCallback(&Callback7, 0);  // never added: nothing
  CloseKelvaneApplication(0);
  CloseKelvaneApplication(0);  // not started any more: runs nothing
  return g_calls == std::vector<int>{1, 2, 3, 4, 5};
}

TEST(AppServicesDeathTest, ExitCallbacksRunInAscendingOrderOnce) { EXPECT_IN_CHILD(ExitCallbacksRunInOrderOnce()); }

// The library level counts: only the last close stops the application and
// runs the callbacks; an unmatched close does nothing; a new start-up
// starts again.
bool LibraryStartIsCounted() {
  InitQorlTools(0);
  InitQorlTools(0);
  AddApplicationExitCallback(&Callback1, 0);
  CloseQorlTools(0);
  if (!g_calls.empty()) return false;
  CloseQorlTools(0);
  if (g_calls != std::vector<int>{1}) return false;
  CloseQorlTools(0);
  // The close deleted the callback set (flag 0x10): a new start-up and
  // close run only what is registered again.
  InitQorlTools(0);
  AddApplicationExitCallback(&Callback2, 0);
  CloseQorlTools(0);
  return g_calls == std::vector<int>{1, 2};
}

TEST(AppServicesDeathTest, LibraryStartIsReferenceCounted) { EXPECT_IN_CHILD(LibraryStartIsCounted()); }

// The library's close deletes the file-type registry: a type registered
// while it ran is gone, the built-in types come back with the next use.
bool CloseDeletesTheFileRegistry() {
  InitQorlTools(0);
  unsigned int count = 0;
  CFileExt* builtIn = fileGetRegisteredFiles(count, 0);
  fileFreeRegisteredFiles(builtIn, count);
  CFileExt type;
  type.extensions = L".tsvc";
  type.classId = FCC("TSVC");
  type.properties = FILE_KIND_3D | FILE_PROP_READ;
  fileRegisterFile(type);
  CFileExt found;
  if (!fileGetExtensionInfo(FCC("TSVC"), found)) return false;
  CloseQorlTools(0);
  unsigned int after = 0;
  CFileExt* fresh = fileGetRegisteredFiles(after, 0);
  fileFreeRegisteredFiles(fresh, after);
  return !fileGetExtensionInfo(FCC("TSVC"), found) && after == count && count > 0;
}

TEST(AppServicesDeathTest, CloseDeletesTheFileRegistry) { EXPECT_IN_CHILD(CloseDeletesTheFileRegistry()); }

// Without flag 0x10 the set stays and its callbacks run at every close.
bool CallbacksStayWithoutFlag0x10() {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  AddApplicationExitCallback(&Callback1, 0);
  CloseKelvaneApplication(0);
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  CloseKelvaneApplication(0x10);
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  CloseKelvaneApplication(0x10);
  return g_calls == std::vector<int>{1, 1};
}

TEST(AppServicesDeathTest, CallbackSetIsDeletedByFlag0x10) { EXPECT_IN_CHILD(CallbacksStayWithoutFlag0x10()); }

// A callback runs with the services lock held and may use what it guards.
void CallbackUsingTheServices() {
  SetCancelThread(true, 4242);
  g_calls.push_back(ShouldCancelThread(4242) ? 8 : 0);
}

bool CallbackMayUseTheServices() {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  AddApplicationExitCallback(&CallbackUsingTheServices, 0);
  CloseKelvaneApplication(0);
  return g_calls == std::vector<int>{8};
}

TEST(AppServicesDeathTest, CallbackMayUseTheServices) { EXPECT_IN_CHILD(CallbackMayUseTheServices()); }

bool StartRecordsTheMainThread() {
  if (GetApplicationMainThreadID() != 0) return false;
  unsigned long long id = 0;
  std::thread starter([&] {
    InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
    id = CXThread::GetCurrentThreadID();
  });
  starter.join();
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);  // already started: nothing changes
  return id != 0 && GetApplicationMainThreadID() == id && CXThread::GetMainThreadID() == id;
}

TEST(AppServicesDeathTest, StartRecordsTheMainThreadOnce) { EXPECT_IN_CHILD(StartRecordsTheMainThread()); }

// Classes register once, from static initialisation: the registry outlives
// every close, so that a later start-up still reads archives.
bool CloseKeepsTheClassRegistry(unsigned flags) {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  CloseKelvaneApplication(flags);
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  return CXRuntimeClass::FromName("CXObject") == CXObject::GetThisRuntimeClassDescriptor();
}

TEST(AppServicesDeathTest, CloseKeepsTheClassRegistry) {
  EXPECT_IN_CHILD(CloseKeepsTheClassRegistry(0));
  EXPECT_IN_CHILD(CloseKeepsTheClassRegistry(0x10));
  EXPECT_IN_CHILD(CloseKeepsTheClassRegistry(0xFFFFFFFF));
}

bool CloseFreesTheThreadTree() {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  SetCancelThread(true, 901);
  AttachThread(902, 901);
  CloseKelvaneApplication(0x10);
  return !ShouldCancelThread(902) && !ShouldCancelThread(901);
}

TEST(AppServicesDeathTest, CloseWithFlag0x10FreesTheThreadTree) { EXPECT_IN_CHILD(CloseFreesTheThreadTree()); }


CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(XCA2W(s.c_str(), xEncodingUtf8)); }

// The log's text, read from its UTF-16LE bytes after the byte-order mark.
CXTString<wchar_t> ReadLog(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return CXTString<wchar_t>();
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return CXTString<wchar_t>();
  return xFromUtf16LE(bytes.data() + 2, static_cast<int64_t>(bytes.size() - 2) / 2);
}

bool StartOpensTheLogAndSetsThePluginsFolder(const std::string& log) {
  InitKelvaneApplication(nullptr, nullptr, 0, Wide(log));
  const CXTString<wchar_t> application = GetApplicationPath(false);
  InitKelvaneApplication(nullptr, L"/tmp", 0, nullptr);  // started already: nothing changes
  if (GetApplicationPath(false) != application) return false;
  if (GetPluginsDirectory() != GetApplicationPath(true) + L"Plugins/") return false;
  if (!IsLogFileEnabled()) return false;
  CloseKelvaneApplication(0);
  if (IsLogFileEnabled()) return false;
  CXTString<wchar_t> line;
  line.Format(
      L"InitKelvaneApplication\n%d core will be used by default (use OMPSetMaxThreadCount, or define "
      L"OMP_NUM_THREADS under linux, to change the behavior)\n",
      OMPGetMaxThreadCount());
  const CXTString<wchar_t> text = ReadLog(log);
  return text.GetLength() > line.GetLength() && text.Right(line.GetLength()) == line;
}

TEST(AppServicesDeathTest, StartOpensTheLogAndSetsThePluginsFolder) {
  ScratchFolder scratch;
  EXPECT_IN_CHILD(StartOpensTheLogAndSetsThePluginsFolder(scratch.Path() + "/start.log"));
}

// A fatal signal is reported on the error stream and in the log, then ends
// the process through the system's default action.
void FaultAfterStart(const std::string& log, int signal) {
  InitKelvaneApplication(nullptr, nullptr, 0x2, Wide(log));
  if (signal == SIGSEGV) {
    // A real fault: a write to a page that may not be written.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  }
  std::thread([signal] { std::raise(signal); }).join();
}

TEST(AppServicesDeathTest, FatalSignalsEndTheProcessWithAReport) {
  // Forked without a new start, so that the child writes into this test's
  // scratch folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const struct {
    int signal;
    const char* name;
  } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}};
  for (const auto& c : cases) {
    ScratchFolder scratch;
    const std::string log = scratch.Path() + "/fault.log";
    EXPECT_EXIT(FaultAfterStart(log, c.signal), testing::KilledBySignal(c.signal),
                std::string("Fatal signal ") + c.name);
    const CXTString<wchar_t> text = ReadLog(log);
    EXPECT_GE(text.Find(Wide(std::string("Fatal signal ") + c.name + "\n")), 0) << c.name;
  }
}

bool CloseRestoresTheSignalHandlers() {
  struct sigaction before {};
  sigaction(SIGSEGV, nullptr, &before);
  InitKelvaneApplication(nullptr, nullptr, 0x2, nullptr);
  struct sigaction during {};
  sigaction(SIGSEGV, nullptr, &during);
  CloseKelvaneApplication(0x2);
  struct sigaction after {};
  sigaction(SIGSEGV, nullptr, &after);
  return during.sa_handler != before.sa_handler && after.sa_handler == before.sa_handler;
}

TEST(AppServicesDeathTest, CloseRestoresTheSignalHandlers) { EXPECT_IN_CHILD(CloseRestoresTheSignalHandlers()); }

// ---------------------------------------------------------------------------
// Thread tree (ids from 1000 on stand for threads of no real process)

TEST(ThreadTree, CancelMarkHoldsForDescendants) {
  SetCancelThread(true, 1001);
  AttachThread(1002, 1001);
  AttachThread(1003, 1002);
  EXPECT_TRUE(ShouldCancelThread(1003));
  EXPECT_FALSE(IsSilentThread(1003));
  DetachThread(1002);
  EXPECT_FALSE(ShouldCancelThread(1003));
  EXPECT_FALSE(ShouldCancelThread(1002));
  SetCancelThread(false, 1001);
  EXPECT_FALSE(ShouldCancelThread(1001));
  DetachThread(1003);
  DetachThread(1003);  // no entry any more: nothing
}

TEST(ThreadTree, SilentMarkOfTheCallingThread) {
  bool onA = false;
  bool onOther = true;
  unsigned long long a = 0;
  OnFreshThread([&] {
    a = CXThread::GetCurrentThreadID();
    SetSilentThread(true, 0);
    onA = IsSilentThread(0);
    OnFreshThread([&] { onOther = IsSilentThread(0); });
  });
  EXPECT_TRUE(onA);
  EXPECT_FALSE(onOther);
  EXPECT_TRUE(IsSilentThread(a));
  SetSilentThread(false, a);
  EXPECT_FALSE(IsSilentThread(a));
}

TEST(ThreadTree, LinksThatWouldCloseACycleAreRefused) {
  SetSilentThread(true, 1101);
  AttachThread(1101, 1101);
  AttachThread(1102, 1101);
  AttachThread(1103, 1102);
  AttachThread(1101, 1103);  // 1101 is an ancestor of 1103
  CXArray<unsigned long long, unsigned long long> children;
  EXPECT_EQ(GetChildThreads(1103, children), 0);
  EXPECT_TRUE(IsSilentThread(1103));
  EXPECT_FALSE(IsSilentThread(1104));  // never attached, never marked
  SetSilentThread(false, 1101);
  EXPECT_FALSE(IsSilentThread(1103));
  DetachThread(1102);
  DetachThread(1103);
}

TEST(ThreadTree, ChildThreadsAreTheDirectOnes) {
  AttachThread(1202, 1201);
  AttachThread(1203, 1201);
  AttachThread(1204, 1202);
  CXArray<unsigned long long, unsigned long long> children;
  children.Add(77);
  ASSERT_EQ(GetChildThreads(1201, children), 2);
  EXPECT_EQ(children[0] + children[1], 1202u + 1203u);
  AttachThread(1203, 1204);  // a new parent replaces the earlier one
  EXPECT_EQ(GetChildThreads(1201, children), 1);
  for (unsigned long long id : {1202, 1203, 1204}) DetachThread(id);
}

// ---------------------------------------------------------------------------
// Worker counts

TEST(WorkerCount, SetAndChunkSize) {
  const int saved = OMPGetMaxThreadCount();
  const int maximum = omp_get_max_threads();
  OMPSetMaxThreadCount(0);
  EXPECT_EQ(OMPGetMaxThreadCount(), 1);
  OMPSetMaxThreadCount(static_cast<unsigned>(maximum) + 5);
  EXPECT_EQ(OMPGetMaxThreadCount(), maximum);
  if (maximum >= 4) {
    OMPSetMaxThreadCount(4);
    EXPECT_EQ(OMPGetScheduleChunkSize(100), 1);
    EXPECT_EQ(OMPGetScheduleChunkSize(1000), 10);
    EXPECT_EQ(OMPGetScheduleChunkSize(0), 1);
    EXPECT_EQ(OMPGetScheduleChunkSize(0xFFFFFFFFu), static_cast<int>(0xFFFFFFFFu / 96));
  }
  OMPSetMaxThreadCount(static_cast<unsigned>(saved));
}

TEST(WorkerCount, ForEachVisitsEveryItemOnceAndRethrows) {
  const int saved = OMPGetMaxThreadCount();
  for (unsigned int threads : {1u, 4u}) {
    OMPSetMaxThreadCount(threads);
    std::vector<std::atomic<int>> visits(500);
    OMPForEach(500, [&visits](int i) { visits[size_t(i)].fetch_add(1); });
    for (const std::atomic<int>& v : visits) EXPECT_EQ(v.load(), 1) << threads;
    std::atomic<int> ran{0};
    EXPECT_THROW(OMPForEach(500, [&ran](int i) {
                   if (i == 3) throw i;
                   ran.fetch_add(1);
                 }),
                 int);
    EXPECT_LT(ran.load(), 500);
  }
  OMPForEach(0, [](int) { FAIL(); });
  OMPSetMaxThreadCount(static_cast<unsigned>(saved));
}

TEST(WorkerCount, ForEachInOrderConsumesOnTheCallerInOrderWithinItsLookAhead) {
  const int saved = OMPGetMaxThreadCount();
  const std::thread::id caller = std::this_thread::get_id();
  for (unsigned int threads : {1u, 4u}) {
    OMPSetMaxThreadCount(threads);
    const int count = 2000, ahead = 6;
    std::vector<std::atomic<int>> ran(count);
    std::vector<int> consumed;
    std::atomic<int> consumedCount{0}, beyond{0}, elsewhere{0};
    OMPForEachInOrder(
        count, ahead,
        [&](int i) {
          // Never further ahead of the consuming than allowed.
          if (i >= consumedCount.load() + ahead) beyond.fetch_add(1);
          ran[size_t(i)].fetch_add(1);
        },
        [&](int i) {
          if (std::this_thread::get_id() != caller || ran[size_t(i)].load() != 1) elsewhere.fetch_add(1);
          consumed.push_back(i);
          consumedCount.store(i + 1);
        });
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[size_t(i)] = i;
    EXPECT_EQ(consumed, order) << threads;
    EXPECT_EQ(beyond.load(), 0) << threads;
    EXPECT_EQ(elsewhere.load(), 0) << threads;
    // A throw from a body or from the consuming ends the loop and comes back.
    int last = -1;
    EXPECT_THROW(OMPForEachInOrder(
                     count, ahead, [](int i) { if (i == 700) throw i; }, [&last](int i) { last = i; }),
                 int);
    EXPECT_LT(last, 700);
    EXPECT_THROW(OMPForEachInOrder(
                     count, ahead, [](int) {}, [](int i) { if (i == 5) throw i; }),
                 int);
  }
  OMPForEachInOrder(0, 1, [](int) { FAIL(); }, [](int) { FAIL(); });
  OMPSetMaxThreadCount(static_cast<unsigned>(saved));
}

TEST(WorkerCount, ForBlocksCoversEveryItemOnceInWholeBlocks) {
  const int saved = OMPGetMaxThreadCount();
  struct Case {
    unsigned int threads;
    int count, block, minimum;
    bool split;  // in blocks, rather than one call for everything
  };
  const Case cases[] = {
      {4, 1000, 64, 256, true},    // large enough: whole blocks, the last one short
      {4, 200, 64, 256, false},    // below the minimum
      {1, 1000, 64, 256, false},   // one worker
      {4, 64, 64, 0, false},       // one block only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    OMPSetMaxThreadCount(c.threads);
    std::vector<std::atomic<int>> visits(size_t(c.count));
    std::atomic<int> calls{0}, badBlocks{0};
    OMPForBlocks(c.count, c.block, c.minimum, [&](int begin, int end) {
      calls.fetch_add(1);
      if (c.split && (begin % c.block != 0 || (end - begin != c.block && end != c.count))) badBlocks.fetch_add(1);
      for (int i = begin; i < end; ++i) visits[size_t(i)].fetch_add(1);
    });
    for (const std::atomic<int>& v : visits) ASSERT_EQ(v.load(), 1);
    EXPECT_EQ(badBlocks.load(), 0);
    EXPECT_EQ(calls.load(), c.split ? (c.count + c.block - 1) / c.block : 1);
  }
#ifndef TESSARIN_STD_TEAM
  // Inside a running team: one call on the member.
  OMPSetMaxThreadCount(4);
  std::atomic<int> insideCalls{0};
#pragma omp parallel num_threads(2)
  {
#pragma omp single
    OMPForBlocks(1000, 64, 256, [&](int, int) { insideCalls.fetch_add(1); });
  }
  EXPECT_EQ(insideCalls.load(), 1);
#endif
  OMPSetMaxThreadCount(static_cast<unsigned>(saved));
}

TEST(WorkerCount, RunsArePlacedEndToEndOnATeamAsOnOneThread) {
  const int saved = OMPGetMaxThreadCount();
  // Counts below, at and across the block boundaries, on one thread and on
  // a team; each item's length is read before its place overwrites it.
  for (const int threads : {1, 4})
    for (const int count : {0, 1, 63, 64, 65, 1000, 4096}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
      OMPSetMaxThreadCount(unsigned(threads));
      std::vector<uint32_t> n(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) n[size_t(i)] = uint32_t((i * 7) % 5);
      std::vector<uint32_t> expected(static_cast<size_t>(count));
      uint32_t sum = 0;
      for (int i = 0; i < count; ++i) expected[size_t(i)] = sum, sum += n[size_t(i)];
      const uint32_t total = OMPPlaceRuns(count, 64, 128, [&](int i) { return n[size_t(i)]; },
                                          [&](int i, uint32_t at) { n[size_t(i)] = at; });
      EXPECT_EQ(total, sum);
      EXPECT_EQ(n, expected);
    }
  OMPSetMaxThreadCount(static_cast<unsigned>(saved));
}

TEST(WorkerCount, TheDefaultTeamIsSizedByTheItemsAndAnAskedCountIsKept) {
  // The count of start-up: one member per 65,536 items at most, and no team
  // below three such shares, so a loop over a 100k-face object's faces or
  // records (about 150,000) stays on the calling thread.
  OMPInitMaxThreadCount();
  if (OMPGetMaxThreadCount() < 2) GTEST_SKIP() << "one worker only";
  const struct {
    int items;
    bool split;
  } cases[] = {{100000, false}, {140000, false}, {150000, false}, {196607, false},
               {196608, true}, {400000, true}};
  for (const auto& c : cases) EXPECT_EQ(OMPSplitsBlocks(c.items, 4096, 16384), c.split) << c.items;
  std::atomic<int> calls{0};
  OMPForBlocks(100000, 4096, 16384, [&](int, int) { calls.fetch_add(1); });
  EXPECT_EQ(calls.load(), 1);
  // A count asked for is the team every split loop takes.
  OMPSetMaxThreadCount(2);
  EXPECT_TRUE(OMPSplitsBlocks(100000, 4096, 16384));
  calls = 0;
  OMPForBlocks(100000, 4096, 16384, [&](int, int) { calls.fetch_add(1); });
  EXPECT_EQ(calls.load(), 25);
  OMPInitMaxThreadCount();
}

TEST(WorkerCount, ATeamOfOneRunsOnTheCallerSoTheLoopsInsideSplitAtTheTopLevel) {
  const int saved = OMPGetMaxThreadCount();
  OMPSetMaxThreadCount(4);
  // One item: the body runs on the calling thread, outside any parallel
  // region, and the blocks inside it go to a team of their own at the top
  // level (a nested region would start new threads at every call).
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> blocks{0}, nested{0}, elsewhere{0};
  OMPForEach(1, [&](int) {
    if (std::this_thread::get_id() != caller || omp_get_level() != 0) elsewhere.fetch_add(1);
    OMPForBlocks(4096, 256, 512, [&](int, int) {
      blocks.fetch_add(1);
      if (omp_get_level() > 1) nested.fetch_add(1);
    });
  });
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_EQ(blocks.load(), 16);
  EXPECT_EQ(nested.load(), 0);
  OMPSetMaxThreadCount(static_cast<unsigned>(saved));
}

// ---------------------------------------------------------------------------
// Message boxes

struct BoxCase {
  unsigned style;
  int silentAnswer;
  int defaultAnswer;
};

TEST(MessageBox, AnswersByStyle) {
  const BoxCase cases[] = {
      {0x0, 1, 1},    // OK
      {0x1, 1, 1},    // OK, Cancel
      {0x101, 2, 2},  // OK, Cancel with the second button as default
      {0x201, 1, 1},  // OK, Cancel: a third default button is the first
      {0x2, 3, 3},    // Abort, Retry, Ignore
      {0x102, 4, 4},  // Abort, Retry, Ignore with Retry as default
      {0x202, 5, 5},  // Abort, Retry, Ignore with Ignore as default
      {0x203, 2, 2},  // Yes, No, Cancel with the third button as default
      {0x4, 6, 6},    // Yes, No
      {0x104, 7, 7},  // Yes, No with No as default
      {0x204, 6, 6},  // Yes, No: a third default button is the first
      {0x5, 4, 4},    // Retry, Cancel
      {0x105, 2, 2},  // Retry, Cancel with Cancel as default
      {0x6, 2, 2},    // Cancel, Try again, Continue
      {0x34, 6, 6},   // icon bits do not change the buttons
      // Silent: the second-button bit is tested first; the box itself takes
      // a default past its last button as the first.
      {0x304, 7, 6},
  };
  for (const BoxCase& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMessageBox(L"Proceed?", c.style, 0), c.defaultAnswer) << std::hex << c.style;
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Proceed?"), std::string::npos);
  }
  OnFreshThread([&] {
    SetSilentThread(true, 0);
    for (const BoxCase& c : cases) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(CMessageBox(L"Proceed?", c.style, 0), c.silentAnswer) << std::hex << c.style;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    SetSilentThread(false, 0);
  });
}

// The box is a dialog of the window layer: a hook that sees it appear can
// answer it with a button other than the default one.
TEST(MessageBox, IsADialogOfTheWindowLayer) {
  static int boxes = 0;
  HHOOK hook = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code == HCBT_ACTIVATE) {
          wchar_t name[16] = {};
          GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
          if (std::wstring(name) == L"#32770") {
            ++boxes;
            PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDNO, 0);
          }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CMessageBox(L"Proceed?", 0x4, 0), 7);  // Yes, No: answered No
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
}

TEST(MessageBox, WarningBoxCaption) {
  testing::internal::CaptureStderr();
  WarningBox(L"", L"Look out");
  WarningBox(L"Saving", L"Disk almost full");
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find(Utf8(GetApplicationName(true)) + ": Look out"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Saving: Disk almost full"), std::string::npos) << shown;

  OnFreshThread([] {
    SetSilentThread(true, 0);
    testing::internal::CaptureStderr();
    WarningBox(L"Saving", L"Disk almost full");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    SetSilentThread(false, 0);
  });
}

}  // namespace

// The environment OMPRunTimeDefaults reads in the test below.
const std::map<std::string, std::string>* g_environment = nullptr;
const char* TestVariable(const char* name) {
  const auto found = g_environment->find(name);
  return found != g_environment->end() ? found->second.c_str() : nullptr;
}

// The settings the programs give the run time: their own short wait and the
// flat processor layout when the environment names neither, none of a kind
// the user's environment chooses (the wait by OMP_WAIT_POLICY or
// KMP_BLOCKTIME, the layout by any binding), and a GNU spin count as the
// milliseconds it spins.
// The run time files every process that starts it in the system's shared
// memory and removes the entry only at a normal exit; it starts again in
// the child of each fork, so a child that ends with _exit (or runs another
// program) would leave its entry behind for good.
TEST(WorkerCount, AForkedChildLeavesNoEntryOfTheRunTimeBehind) {
  int teams = 0;
#pragma omp parallel num_threads(2)
  {
#pragma omp atomic
    ++teams;
  }
  ASSERT_GE(teams, 1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string entry =
      "/dev/shm/__KMP_REGISTERED_LIB_" + std::to_string(child) + "_" + std::to_string(getuid());
  EXPECT_FALSE(std::filesystem::exists(entry)) << entry;
}

TEST(WorkerCount, TheRunTimesSettingsAreTheProgramsUnlessTheUserChoseThem) {
  const struct {
    std::map<std::string, std::string> environment;
    const char* settings;  // nullptr: none
  } cases[] = {
      {{}, "KMP_BLOCKTIME=1|KMP_TOPOLOGY_METHOD=flat"},
      {{{"OMP_NUM_THREADS", "4"}}, "KMP_BLOCKTIME=1|KMP_TOPOLOGY_METHOD=flat"},
      {{{"OMP_WAIT_POLICY", "passive"}}, "KMP_TOPOLOGY_METHOD=flat"},
      {{{"OMP_WAIT_POLICY", "active"}, {"GOMP_SPINCOUNT", "77"}}, "KMP_TOPOLOGY_METHOD=flat"},
      {{{"KMP_BLOCKTIME", "5"}}, "KMP_TOPOLOGY_METHOD=flat"},
      {{{"KMP_BLOCKTIME", "5"}, {"OMP_PROC_BIND", "close"}}, nullptr},
      {{{"KMP_AFFINITY", "compact"}}, "KMP_BLOCKTIME=1"},
      {{{"KMP_TOPOLOGY_METHOD", "cpuinfo"}}, "KMP_BLOCKTIME=1"},
      {{{"OMP_PLACES", "cores"}}, "KMP_BLOCKTIME=1"},
      {{{"GOMP_CPU_AFFINITY", "0-3"}}, "KMP_BLOCKTIME=1"},
      {{{"GOMP_SPINCOUNT", "0"}}, "KMP_BLOCKTIME=0|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "77"}}, "KMP_BLOCKTIME=0|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "300000"}}, "KMP_BLOCKTIME=7|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", " 300k "}}, "KMP_BLOCKTIME=7|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "2G"}}, "KMP_BLOCKTIME=46512|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "infinite"}}, "KMP_BLOCKTIME=infinite|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "Infinity"}}, "KMP_BLOCKTIME=infinite|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "99999T"}}, "KMP_BLOCKTIME=infinite|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "-3"}}, "KMP_BLOCKTIME=1|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", "12q"}}, "KMP_BLOCKTIME=1|KMP_TOPOLOGY_METHOD=flat"},
      {{{"GOMP_SPINCOUNT", ""}}, "KMP_BLOCKTIME=1|KMP_TOPOLOGY_METHOD=flat"},
  };
  for (const auto& c : cases) {
    testing::Message trace;
    for (const auto& [name, value] : c.environment) trace << name << "=" << value << " ";
    SCOPED_TRACE(trace);
    g_environment = &c.environment;
    const char* settings = OMPRunTimeDefaults(&TestVariable);
    if (c.settings == nullptr) EXPECT_EQ(settings, nullptr) << settings;
    else EXPECT_STREQ(settings, c.settings);
  }
  g_environment = nullptr;
}
