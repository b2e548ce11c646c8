// Managed threads: the registry of live CCustomThread objects, the end
// request and the wait for their end, the last resort that never kills, and
// the OLE state of CWinCustomThread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "qorltools/services/custom_thread.h"
#include "qorltools/runtime/thread_tree.h"
#include "tests/support/wait_support.h"

namespace {

using namespace std::chrono_literals;


// Runs until it is asked to end; records what it saw of the request.
class LoopThread : public CCustomThread {
 public:
  explicit LoopThread(bool marked = false) {
    if (marked) SetFlag(flagCustom, true);
  }
  bool Run() override {
    running = true;
    while (!MustTerminate()) std::this_thread::sleep_for(1ms);
    // The process-wide stop is raised before the threads' cancel marks.
    if (ThreadsMustTerminate()) sawCancel = WaitFor([] { return ShouldCancelThread(0); });
    return true;
  }
  bool HasCustomFlag() const { return IsFlagSet(flagCustom); }
  bool IsAutoDelete() const { return IsFlagSet(flagAutoDelete); }

  std::atomic<bool> running{false};
  std::atomic<bool> sawCancel{false};
};

TEST(ThreadCustom, RegistersForItsLifetime) {
  const unsigned before = CCustomThread::GetRunningThreadCount();
  {
    LoopThread thread;
    EXPECT_EQ(CCustomThread::GetRunningThreadCount(), before + 1);
    // Kept by construction; flag 0x10 is the caller's choice.
    EXPECT_FALSE(thread.IsAutoDelete());
    EXPECT_FALSE(thread.HasCustomFlag());
    EXPECT_TRUE(LoopThread(true).HasCustomFlag());
    EXPECT_TRUE(thread.IsKindOf(CXThread::GetThisRuntimeClassDescriptor()));
    EXPECT_STREQ(thread.GetRuntimeClassDescriptor()->m_pszClassName, "CCustomThread");
  }
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), before);
}

TEST(ThreadCustom, StopThreadEndsOneThread) {
  LoopThread* thread = new LoopThread();
  ASSERT_EQ(CXThread::BeginThread(thread, 3, 0x2, 0), thread);
  ASSERT_TRUE(WaitFor([&] { return thread->running.load(); }));
  EXPECT_FALSE(thread->MustTerminate());
  EXPECT_FALSE(CCustomThread::ThreadsMustTerminate());
  thread->StopThread();
  EXPECT_TRUE(thread->MustTerminate());
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  EXPECT_FALSE(thread->sawCancel);
  delete thread;
}

TEST(ThreadCustom, WaitEndOfThreadsWithoutThreads) {
  CCustomThread::WaitEndOfThreads(false);
  EXPECT_FALSE(CCustomThread::ThreadsMustTerminate());
}

// Ends every running managed thread: each sees the stop request and its
// cancel mark, and the wait returns once every object is gone.
TEST(ThreadCustom, WaitEndOfThreadsWaitsForEveryObject) {
  std::atomic<bool> seen[3];
  struct SelfDeleting : LoopThread {
    explicit SelfDeleting(std::atomic<bool>* out) : m_out(out) {}
    ~SelfDeleting() override { *m_out = sawCancel.load(); }
    std::atomic<bool>* m_out;
  };
  for (auto& flag : seen) {
    flag = false;
    // Flags 0: the objects delete themselves when their threads end.
    ASSERT_NE(CXThread::BeginThread(new SelfDeleting(&flag), 3, 0, 0), nullptr);
  }
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), 3u);
  CCustomThread::WaitEndOfThreads(false);
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), 0u);
  for (auto& flag : seen) EXPECT_TRUE(flag);
  EXPECT_FALSE(CCustomThread::ThreadsMustTerminate());
}

// An object that was never started has thread id 0, which must not mark the
// waiting thread for cancellation.
TEST(ThreadCustom, WaitEndOfThreadsLeavesTheCallerUncancelled) {
  LoopThread* idle = new LoopThread();
  std::thread owner([idle] {
    std::this_thread::sleep_for(50ms);
    delete idle;
  });
  CCustomThread::WaitEndOfThreads(false);
  owner.join();
  EXPECT_FALSE(ShouldCancelThread(0));
}

TEST(ThreadCustom, HardTerminationSparesUnmarkedThreads) {
  LoopThread* thread = new LoopThread();
  ASSERT_EQ(CXThread::BeginThread(thread, 3, 0x2, 0), thread);
  ASSERT_TRUE(WaitFor([&] { return thread->running.load(); }));
  EXPECT_FALSE(CCustomThread::HardThreadsTermination(true));
  EXPECT_FALSE(thread->IsSuspended());
  EXPECT_FALSE(thread->IsTerminated());
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), 1u);
  thread->StopThread();
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  delete thread;
}

// A marked thread is asked to end, never killed: it ends by itself within
// the wait, normally, and stays registered until its object goes.
TEST(ThreadCustom, HardTerminationEndsMarkedThreads) {
  LoopThread* thread = new LoopThread(true);
  ASSERT_EQ(CXThread::BeginThread(thread, 3, 0x2, 0), thread);
  ASSERT_TRUE(WaitFor([&] { return thread->running.load(); }));
  const unsigned before = CCustomThread::GetRunningThreadCount();
  EXPECT_FALSE(CCustomThread::HardThreadsTermination(true));
  EXPECT_TRUE(thread->IsTerminated());
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), before);
  DWORD exitCode = 1;
  ASSERT_TRUE(WaitFor([&] {
    return xGetThreadExitCode(thread->GetThreadHandle(), &exitCode) &&
           exitCode != XTHREAD_STILL_ACTIVE;
  }));
  EXPECT_EQ(exitCode, 0u);
  delete thread;
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), before - 1);
}

// Polls its end request; then lingers for linger before it returns.
class Worker : public CCustomThread {
 public:
  explicit Worker(std::chrono::milliseconds linger = 0ms, bool marked = false) : m_linger(linger) {
    if (marked) SetFlag(flagCustom, true);
  }
  bool Run() override {
    running = true;
    while (!MustTerminate() && !release) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(m_linger);
    return true;
  }
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};

 private:
  std::chrono::milliseconds m_linger;
};

Worker* StartKept(Worker* worker) {
  EXPECT_EQ(CXThread::BeginThread(worker, 3, CXThread::createKeepObject, 0), worker);
  EXPECT_TRUE(WaitFor([&] { return worker->running.load(); }));
  return worker;
}

TEST(ManagedThreads, AskForThreadsEndReachesEveryThread) {
  std::vector<Worker*> workers;
  for (int i = 0; i < 3; ++i) workers.push_back(StartKept(new Worker));
  CCustomThread::AskForThreadsEnd(false);
  EXPECT_TRUE(CCustomThread::ThreadsMustTerminate());
  for (Worker* worker : workers) {
    EXPECT_TRUE(worker->MustTerminate());
    EXPECT_TRUE(ShouldCancelThread(worker->GetThreadID()));
  }
  for (Worker* worker : workers) {
    EXPECT_TRUE(WaitFor([&] { return worker->IsTerminated(); }));
    delete worker;
  }
  // With nothing registered the wait returns at once and lifts the request.
  CCustomThread::WaitEndOfThreads(false);
  EXPECT_FALSE(CCustomThread::ThreadsMustTerminate());
}

// A request raised before the wait does not make the wait return early.
TEST(ManagedThreads, WaitAfterAnEarlierRequestStillWaits) {
  static std::atomic<int> destroyed{0};
  struct SelfDeleting : Worker {
    SelfDeleting() : Worker(100ms) {}
    ~SelfDeleting() override { ++destroyed; }
  };
  destroyed = 0;
  for (int i = 0; i < 2; ++i) ASSERT_NE(CXThread::BeginThread(new SelfDeleting, 3, 0, 0), nullptr);
  CCustomThread::AskForThreadsEnd(false);
  CCustomThread::WaitEndOfThreads(false);
  EXPECT_EQ(destroyed.load(), 2);
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), 0u);
  EXPECT_FALSE(CCustomThread::ThreadsMustTerminate());
}

// A kept request holds for threads started later; the process stays
// stopped, so this runs in a child.
bool KeptRequestHoldsForLaterThreads() {
  CCustomThread::WaitEndOfThreads(true);
  CCustomThread::WaitEndOfThreads(false);  // returns at once, the request stays
  if (!CCustomThread::ThreadsMustTerminate()) return false;
  Worker* late = new Worker;
  if (CXThread::BeginThread(late, 3, CXThread::createKeepObject, 0) != late) return false;
  const bool ended = WaitFor([&] { return late->IsTerminated(); });
  delete late;
  return ended && CCustomThread::ThreadsMustTerminate();
}

TEST(ManagedThreadsDeathTest, KeptRequestHoldsForLaterThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({ std::exit(KeptRequestHoldsForLaterThreads() ? 0 : 1); }, testing::ExitedWithCode(0), "");
}

// The last resort asks the chosen threads to end and waits a little; it
// never kills one, so it answers false, and a thread that does not listen
// keeps running.
TEST(ManagedThreads, HardTerminationAsksAndNeverKills) {
  struct Deaf : CCustomThread {
    Deaf() { SetFlag(flagCustom, true); }
    bool Run() override {
      running = true;
      while (!release) std::this_thread::sleep_for(1ms);
      return true;
    }
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
  };
  Worker* listening = StartKept(new Worker(0ms, true));
  Worker* unmarked = StartKept(new Worker);
  Deaf* deaf = new Deaf;
  ASSERT_EQ(CXThread::BeginThread(deaf, 3, CXThread::createKeepObject, 0), deaf);
  ASSERT_TRUE(WaitFor([&] { return deaf->running.load(); }));

  EXPECT_FALSE(CCustomThread::HardThreadsTermination(true));
  EXPECT_TRUE(listening->IsTerminated());  // ended by itself within the wait
  EXPECT_TRUE(ShouldCancelThread(listening->GetThreadID()));
  EXPECT_FALSE(deaf->IsTerminated());      // not killed
  EXPECT_TRUE(deaf->ShouldCancel());
  EXPECT_FALSE(unmarked->IsTerminated());  // not chosen
  EXPECT_FALSE(unmarked->MustTerminate());
  EXPECT_FALSE(CCustomThread::ThreadsMustTerminate());

  deaf->release = true;
  unmarked->release = true;
  for (CXThread* thread : std::vector<CXThread*>{listening, unmarked, deaf}) {
    EXPECT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
    delete thread;
  }
}

TEST(ManagedThreads, WinCustomThreadOleState) {
  CWinCustomThread thread;
  EXPECT_TRUE(thread.InitOle(false));  // already the state
  EXPECT_TRUE(thread.InitOle(true));
  EXPECT_TRUE(thread.InitOle(true));
  EXPECT_TRUE(thread.InitOle(false));
  EXPECT_TRUE(thread.IsKindOf(CCustomThread::GetThisRuntimeClassDescriptor()));
  EXPECT_STREQ(thread.GetRuntimeClassDescriptor()->m_pszClassName, "CWinCustomThread");
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), 1u);
  thread.SetThreadName("worker");
  CCustomThread::SetCurrentThreadName("main");
}

}  // namespace
