/*
 * Starts real host threads through the xBeginThread layer and checks what the layer reports about
 * them, then does the same for its critical sections. Each thread test hands a Probe to a thread
 * function, which writes to it from the new thread while the test reads it. The usual order is
 * begin, resume if the start was suspended, wait in ExitCode, then close. The wait matters because
 * most probes live on the test's stack and the thread must be done with them before the scope
 * ends.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xplatform.h"

namespace {

// Shared between the test and the started thread, hence the atomics. The plain result is set
// before the thread begins and only read afterwards.
struct Probe {
  std::atomic<int> runs{0};
  std::atomic<unsigned int> tid{0};
  std::atomic<bool> release{false};
  bool result = true;
};

// The returned bool becomes the exit code: true gives 0, false gives 0xFFFFFFFF.
bool RecordAndReturn(void* argument) {
  Probe* probe = static_cast<Probe*>(argument);
  probe->tid = GetCurrentThreadId();
  ++probe->runs;
  return probe->result;
}

// Counts itself before it waits, so a test that sees runs leave 0 knows the function is really
// executing.
bool WaitForRelease(void* argument) {
  Probe* probe = static_cast<Probe*>(argument);
  ++probe->runs;
  while (!probe->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// Sleeps (a cancellation point) until ended from outside.
bool SleepForever(void* argument) {
  // Counted before the loop; without it a test could end the thread before its function began and
  // check the wrong case.
  ++static_cast<Probe*>(argument)->runs;
  for (;;) usleep(1000);
}

// Waits until the thread has ended and returns its exit code.
DWORD ExitCode(const XTHREAD_RECORD& record) {
  DWORD code = XTHREAD_STILL_ACTIVE;
  // Up to 10000 polls of at least 1 ms each, so a thread that never ends gives
  // XTHREAD_STILL_ACTIVE after ten seconds or more instead of hanging the test.
  for (int i = 0; i < 10000 && code == XTHREAD_STILL_ACTIVE; ++i) {
    xGetThreadExitCode(record.handle, &code);
    if (code == XTHREAD_STILL_ACTIVE) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return code;
}

}  // namespace

TEST(PlatformThread, SuspendedStartUntilResumed) {
  Probe probe;
  XTHREAD_RECORD record;
  ASSERT_TRUE(xBeginThread(&record, RecordAndReturn, &probe, 3, 0x1, 0));
  EXPECT_TRUE(xIsThreadCreated(&record));
  EXPECT_TRUE(xIsThreadSuspended(&record));
  // The running bit 0x100 together with the suspended bit 0x1.
  EXPECT_EQ(record.state, 0x101u);
  EXPECT_NE(record.threadId, 0u);
  EXPECT_EQ(record.priority, 3);
  // Gives a thread that was wrongly let go the time to show itself in runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(probe.runs, 0);
  DWORD code = 0;
  EXPECT_TRUE(xGetThreadExitCode(record.handle, &code));
  EXPECT_EQ(code, XTHREAD_STILL_ACTIVE);

  EXPECT_TRUE(xResumeThread(&record));
  EXPECT_FALSE(xIsThreadSuspended(&record));
  EXPECT_EQ(ExitCode(record), 0u);
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.tid, record.threadId);
  EXPECT_TRUE(xCloseThread(&record));
  EXPECT_EQ(record.handle, nullptr);
  EXPECT_EQ(record.threadId, 0u);
  EXPECT_EQ(record.state, 0u);
  // Closing clears the handle, id and state, but the priority stays.
  EXPECT_EQ(record.priority, 3);
}

TEST(PlatformThread, ExitCodeFollowsTheResult) {
  for (const bool result : {true, false}) {
    Probe probe;
    probe.result = result;
    XTHREAD_RECORD record;
    ASSERT_TRUE(xBeginThread(&record, RecordAndReturn, &probe, 3, 0, 0));
    EXPECT_EQ(record.state & 0x1, 0u);
    EXPECT_EQ(ExitCode(record), result ? 0u : 0xFFFFFFFFu);
    // The running bit is the thread function's to clear, not the layer's.
    EXPECT_EQ(record.state & 0x100, 0x100u);
    EXPECT_TRUE(xCloseThread(&record));
  }
}

TEST(PlatformThread, RefusalsWithoutAThread) {
  XTHREAD_RECORD record;
  Probe probe;
  EXPECT_FALSE(xSuspendThread(&record));
  EXPECT_FALSE(xResumeThread(&record));
  EXPECT_FALSE(xCloseThread(&record));
  EXPECT_FALSE(xSetThreadPriority(&record, 3));
  EXPECT_FALSE(xIsThreadCreated(&record));
  EXPECT_FALSE(xBeginThread(&record, nullptr, &probe, 3, 0, 0));
  EXPECT_EQ(record.handle, nullptr);

  ASSERT_TRUE(xBeginThread(&record, RecordAndReturn, &probe, 3, 0x1, 0));
  void* first = record.handle;
  // A record that already holds a thread refuses a second one and keeps its handle; the single run
  // counted at the end confirms it.
  EXPECT_FALSE(xBeginThread(&record, RecordAndReturn, &probe, 3, 0, 0));
  EXPECT_EQ(record.handle, first);
  xResumeThread(&record);
  ExitCode(record);
  xCloseThread(&record);
  EXPECT_EQ(probe.runs, 1);
}

TEST(PlatformThread, OnlyAThreadNotYetRunningCanBeSuspended) {
  Probe probe;
  XTHREAD_RECORD record;
  ASSERT_TRUE(xBeginThread(&record, RecordAndReturn, &probe, 3, 0x1, 0));
  // Suspended twice: it takes two resumes to start.
  EXPECT_TRUE(xSuspendThread(&record));
  // The suspend count goes from 2 to 1 here, so the thread still waits.
  EXPECT_TRUE(xResumeThread(&record));
  EXPECT_TRUE(xIsThreadSuspended(&record));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(probe.runs, 0);
  EXPECT_TRUE(xResumeThread(&record));
  EXPECT_EQ(ExitCode(record), 0u);
  xCloseThread(&record);

  Probe running;
  ASSERT_TRUE(xBeginThread(&record, WaitForRelease, &running, 3, 0, 0));
  while (running.runs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A running host thread cannot be stopped: the answer says so.
  EXPECT_FALSE(xSuspendThread(&record));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(xIsThreadSuspended(&record));
  running.release = true;
  EXPECT_EQ(ExitCode(record), 0u);
  xCloseThread(&record);
}

TEST(PlatformThread, Priorities) {
  Probe probe;
  XTHREAD_RECORD record;
  ASSERT_TRUE(xBeginThread(&record, RecordAndReturn, &probe, 0, 0x1, 0));
  for (const int priority : {3, 0, 6}) {
    EXPECT_TRUE(xSetThreadPriority(&record, priority));
    EXPECT_EQ(record.priority, priority);
  }
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  // The last priority set, 6, leaves the thread at the nice value of the process. The thread is
  // still suspended, so its id stays valid for the query.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(record.threadId)), base);
  // Lowering is always allowed.
  EXPECT_TRUE(xSetThreadPriority(&record, 1));
  EXPECT_EQ(record.priority, 1);
  // A base of 0 gives 10 and a base of 12 gives 19, the highest nice value.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(record.threadId)), std::min(base + 10, 19));
  xResumeThread(&record);
  ExitCode(record);
  xCloseThread(&record);
}

TEST(PlatformThread, SmallStackSizeIsRaisedToTheMinimum) {
  Probe probe;
  XTHREAD_RECORD record;
  ASSERT_TRUE(xBeginThread(&record, RecordAndReturn, &probe, 3, 0, 1));
  EXPECT_EQ(ExitCode(record), 0u);
  xCloseThread(&record);
  EXPECT_EQ(probe.runs, 1);
}

TEST(PlatformThread, Termination) {
  // A thread still at its start never runs its function.
  Probe gated;
  XTHREAD_RECORD record;
  ASSERT_TRUE(xBeginThread(&record, RecordAndReturn, &gated, 3, 0x1, 0));
  // Takes the bare handle, so the record still has to be closed afterwards.
  EXPECT_TRUE(xTerminateThread(record.handle));
  EXPECT_EQ(ExitCode(record), 1u);
  EXPECT_EQ(gated.runs, 0);
  xCloseThread(&record);

  // A running thread ends at its next cancellation point.
  Probe sleeper;
  ASSERT_TRUE(xBeginThread(&record, SleepForever, &sleeper, 3, 0, 0));
  while (sleeper.runs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(xTerminateThreadFromID(static_cast<unsigned int>(record.threadId)));
  EXPECT_EQ(ExitCode(record), 1u);
  xCloseThread(&record);

  EXPECT_FALSE(xTerminateThreadFromID(0));
  EXPECT_FALSE(xTerminateThread(nullptr));
}

TEST(PlatformThread, CloseBeforeTheEndDetaches) {
  // Outlives the detached thread.
  static Probe probe;
  XTHREAD_RECORD record;
  ASSERT_TRUE(xBeginThread(&record, WaitForRelease, &probe, 3, 0, 0));
  EXPECT_TRUE(xCloseThread(&record));
  // Set only after the close, so the thread was certainly still running when its handle was given
  // up.
  probe.release = true;
  while (probe.runs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(PlatformCriticalSection, RecursiveAndExclusive) {
  XCRITICAL_SECTION section;
  ASSERT_TRUE(xInitCriticalSection(&section));
  EXPECT_TRUE(xEnterCriticalSection(&section));
  EXPECT_TRUE(xEnterCriticalSection(&section));
  EXPECT_TRUE(xLeaveCriticalSection(&section));
  int other = 0;
  // Tried from another thread because the owner of a recursive mutex would get in again. The join
  // also makes the plain int readable here.
  std::thread([&] { other = pthread_mutex_trylock(&section.mutex); }).join();
  EXPECT_NE(other, 0);  // still held once
  EXPECT_TRUE(xLeaveCriticalSection(&section));
  std::thread([&] {
    other = pthread_mutex_trylock(&section.mutex);
    // Ownership belongs to the locking thread, so it must leave the section itself before the
    // section is deleted.
    if (other == 0) xLeaveCriticalSection(&section);
  }).join();
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(xDeleteCriticalSection(&section));
}
