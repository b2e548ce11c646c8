// Managed threads: the registry of live CCustomThread objects and the wait
// for their end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "qorltools/services/custom_thread.h"
#include "qorltools/services/thread_tree.h"

namespace {

using namespace std::chrono_literals;

template <class Condition>
bool WaitFor(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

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

// A marked thread is ended by force: it leaves the registry, is flagged as
// terminated and its host thread ends with exit code 1; the object stays.
TEST(ThreadCustom, HardTerminationEndsMarkedThreads) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // Both sanitizers misread a thread cancelled inside a blocking call: the
  // thread sanitizer loses track of its locks, the address sanitizer finds
  // the unwound frames still poisoned.
  GTEST_SKIP() << "forced thread ends are not supported by the sanitizers";
#endif
  LoopThread* thread = new LoopThread(true);
  ASSERT_EQ(CXThread::BeginThread(thread, 3, 0x2, 0), thread);
  ASSERT_TRUE(WaitFor([&] { return thread->running.load(); }));
  const unsigned before = CCustomThread::GetRunningThreadCount();
  EXPECT_TRUE(CCustomThread::HardThreadsTermination(true));
  EXPECT_TRUE(thread->IsTerminated());
  EXPECT_EQ(CCustomThread::GetRunningThreadCount(), before - 1);
  DWORD exitCode = 0;
  ASSERT_TRUE(WaitFor([&] {
    return xGetThreadExitCode(thread->GetThreadHandle(), &exitCode) &&
           exitCode != XTHREAD_STILL_ACTIVE;
  }));
  EXPECT_EQ(exitCode, 1u);
  delete thread;
}

}  // namespace
