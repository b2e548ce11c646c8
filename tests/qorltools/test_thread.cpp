// Locks and threads: CXCriticalSection, CXSingleLock and CXThread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/services/app_services.h"
#include "qorltools/runtime/thread_tree.h"
#include "tests/support/wait_support.h"

namespace {

using namespace std::chrono_literals;


// ---------------------------------------------------------------------------
// CXCriticalSection

TEST(ThreadCriticalSection, NestedEntriesAreCounted) {
  // The owner may enter again, and each Lock needs its own Unlock: after three entries and two
  // exits the section is still locked.
  CXCriticalSection section;
  EXPECT_FALSE(section.IsLocked());
  EXPECT_TRUE(section.Lock());
  EXPECT_TRUE(section.Lock());
  EXPECT_TRUE(section.Lock());
  EXPECT_TRUE(section.IsLocked());
  EXPECT_TRUE(section.Unlock());
  EXPECT_TRUE(section.Unlock());
  EXPECT_TRUE(section.IsLocked());
  EXPECT_TRUE(section.Unlock());
  EXPECT_FALSE(section.IsLocked());
}

TEST(ThreadCriticalSection, ExcludesOtherThreads) {
  CXCriticalSection section;
  std::atomic<bool> entered{false};
  section.Lock();
  std::thread other([&] {
    section.Lock();
    entered = true;
    section.Unlock();
  });
  // The pause gives the other thread time to reach its Lock. A thread that starts late cannot make
  // a working lock fail here, since entered then simply stays false.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(entered);
  section.Unlock();
  // The join guarantees that the other thread has been through the section before entered is read
  // again.
  other.join();
  EXPECT_TRUE(entered);
}

TEST(ThreadCriticalSection, SerialisesCounting) {
  CXCriticalSection section;
  // A plain long on purpose: the lock is the sole protection for the increments, so lost updates
  // would show as a total below 3 * 20000 = 60000.
  long counter = 0;
  auto body = [&] {
    for (int i = 0; i < 20000; ++i) {
      CXSingleLock lock(&section, true);
      ++counter;
    }
  };
  std::thread a(body), b(body), c(body);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

// ---------------------------------------------------------------------------
// CXSingleLock

TEST(ThreadSingleLock, LockNowAndDestruction) {
  CXCriticalSection section;
  {
    CXSingleLock lock(&section, false);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_FALSE(section.IsLocked());
  }
  EXPECT_FALSE(section.IsLocked());
  {
    CXSingleLock lock(&section, true);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(section.IsLocked());
  }
  EXPECT_FALSE(section.IsLocked());
}

TEST(ThreadSingleLock, LockAndUnlock) {
  // With no section to refer to, Lock fails but Unlock still succeeds, because true from Unlock
  // means that nothing is held afterwards.
  CXSingleLock empty;
  EXPECT_FALSE(empty.Lock());
  EXPECT_TRUE(empty.Unlock());

  CXCriticalSection section;
  CXSingleLock lock(&section, false);
  EXPECT_TRUE(lock.Unlock());  // holds nothing
  EXPECT_TRUE(lock.Lock());
  // The single Unlock below frees the section, which shows that this call did not raise its entry
  // count to two.
  EXPECT_TRUE(lock.Lock());  // already held: no second entry
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(section.IsLocked());
}

TEST(ThreadSingleLock, Attach) {
  CXCriticalSection first, second;
  CXSingleLock lock(&first, true);

  // A null section is ignored: the lock keeps both its reference to first and its hold on it.
  lock.Attach(nullptr);
  EXPECT_TRUE(first.IsLocked());

  // Attaching another section moves the hold: first is released and second is locked in the same
  // call.
  lock.Attach(&second);
  EXPECT_FALSE(first.IsLocked());
  EXPECT_TRUE(second.IsLocked());

  // The section it holds: released and taken again, held once.
  lock.Attach(&second);
  EXPECT_TRUE(lock.IsLocked());
  // Unlocking behind the lock's back measures the depth: one exit frees the section, so it was
  // entered once. The Lock that follows restores the entry that the lock object still believes it
  // holds.
  second.Unlock();
  EXPECT_FALSE(second.IsLocked());
  second.Lock();

  // The section it refers to without holding it: held on return.
  EXPECT_TRUE(lock.Unlock());
  lock.Attach(&second);
  EXPECT_TRUE(lock.IsLocked());
  EXPECT_TRUE(second.IsLocked());
  lock.Unlock();
  EXPECT_FALSE(second.IsLocked());
}

// ---------------------------------------------------------------------------
// CXThread

// A thread class that reports which steps ran and when it is destroyed.
struct StepLog {
  // The flags are atomic because the started thread writes them while the test's thread reads
  // them.
  std::atomic<bool> started{false};
  std::atomic<bool> ran{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> exceptionDeleted{false};
  // A promise can be fulfilled only once, so one log serves exactly one StepThread.
  std::promise<void> destroyed;
};

// An exception that tells the log when it is deleted.
class LoggedException : public CXException {
 public:
  explicit LoggedException(StepLog* log) : m_log(log) {}
  ~LoggedException() override { m_log->exceptionDeleted = true; }

 private:
  StepLog* m_log;
};

// Throwing a pointer does not free the object it points to. Registering it before the throw is
// what lets the thread find and delete it, which then sets exceptionDeleted.
[[noreturn]] void ThrowLogged(StepLog* log) {
  LoggedException* e = new LoggedException(log);
  XSetThreadException(e);
  throw e;
}

enum class Step { none, failStart, throwInStart, throwInRun, throwInFinish };

class StepThread : public CXThread {
 public:
  StepThread(StepLog* log, Step fault) : CXThread(false), m_log(log), m_fault(fault) {}
  // This runs before the CXThread destructor, so a test woken by the future knows that the steps
  // are over, not that the base part is already gone.
  ~StepThread() override { m_log->destroyed.set_value(); }

  bool Start() override {
    m_log->started = true;
    // In each step the flag is set before the fault, so the log records that a step was entered
    // even when it throws.
    if (m_fault == Step::throwInStart) ThrowLogged(m_log);
    return m_fault != Step::failStart;
  }
  bool Run() override {
    m_log->ran = true;
    if (m_fault == Step::throwInRun) ThrowLogged(m_log);
    return true;
  }
  void Finish() override {
    m_log->finished = true;
    if (m_fault == Step::throwInFinish) ThrowLogged(m_log);
  }

 private:
  StepLog* m_log;
  Step m_fault;
};

TEST(ThreadSteps, StartRunFinishByCase) {
  // Finish follows a Start that returned false, although Run is skipped, but it does not follow an
  // exception from Start or Run. For throwInFinish, finished is still true because the flag is set
  // before the throw.
  struct Case {
    Step fault;
    bool ran, finished, exception;
  };
  const Case cases[] = {
      {Step::none, true, true, false},
      {Step::failStart, false, true, false},
      {Step::throwInStart, false, false, true},
      {Step::throwInRun, true, false, true},
      {Step::throwInFinish, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    StepLog log;
    std::future<void> destroyed = log.destroyed.get_future();
    // Flags 0: auto-delete, so the object is gone once the thread ends.
    ASSERT_NE(CXThread::BeginThread(new StepThread(&log, c.fault), 3, 0, 0), nullptr);
    ASSERT_EQ(destroyed.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(log.started);
    EXPECT_EQ(log.ran, c.ran);
    EXPECT_EQ(log.finished, c.finished);
    // A thrown exception is registered by the thrower and released by the
    // thread before it ends.
    EXPECT_EQ(log.exceptionDeleted, c.exception);
  }
}

// Started suspended without the keep bit: the object deletes itself once
// resumed and ended.
TEST(ThreadSteps, SuspendedSelfDeletingThread) {
  StepLog log;
  std::future<void> destroyed = log.destroyed.get_future();
  // Bit 0x1 starts the thread suspended, so the object can still be used here: it cannot end, and
  // so cannot delete itself, before it is resumed.
  CXThread* thread = CXThread::BeginThread(new StepThread(&log, Step::none), 3, 0x1, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->IsSuspended());
  EXPECT_FALSE(log.started);
  // From this call on the thread may delete the object at any moment, so the pointer must not be
  // used again. The future in the log takes its place.
  EXPECT_TRUE(thread->ResumeThread());
  ASSERT_EQ(destroyed.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(log.finished);
}

struct WorkerData {
  std::atomic<int> calls{0};
  std::atomic<unsigned long long> threadId{0};
  std::atomic<bool> release{false};
  // Not atomic, since nothing changes it once the thread has been started.
  bool result = true;
};

// The count goes up last: once a test sees it, the worker no longer touches
// the test's data.
bool CountingWorker(void* data) {
  WorkerData* d = static_cast<WorkerData*>(data);
  d->threadId = CXThread::GetCurrentThreadID();
  const bool result = d->result;
  ++d->calls;
  return result;
}

bool WaitingWorker(void* data) {
  WorkerData* d = static_cast<WorkerData*>(data);
  d->threadId = CXThread::GetCurrentThreadID();
  while (!d->release) std::this_thread::sleep_for(1ms);
  // Copied before the count goes up, for the same reason as in CountingWorker: the data may be
  // gone right after.
  const bool result = d->result;
  ++d->calls;
  return result;
}

TEST(ThreadWorker, RunsOnItsDataAndDeletesItself) {
  WorkerData data;
  CXThread* thread = CXThread::BeginThread(&CountingWorker, &data, 3, 0, 0);
  ASSERT_NE(thread, nullptr);
  // The wait looks at the data, not at the thread, because with flags 0 the object may already
  // have deleted itself.
  ASSERT_TRUE(WaitFor([&] { return data.calls == 1; }));
  EXPECT_NE(data.threadId, 0u);
  EXPECT_NE(data.threadId, CXThread::GetCurrentThreadID());
}

TEST(ThreadWorker, SuspendedKeptThread) {
  WorkerData data;
  // Bit 0x2 keeps the object after its thread ends, so the test can query it afterwards and must
  // delete it.
  CXThread* thread = CXThread::BeginThread(&CountingWorker, &data, 3, 0x1 | 0x2, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->IsValidThread());
  EXPECT_TRUE(thread->IsSuspended());
  EXPECT_NE(thread->GetThreadHandle(), nullptr);
  EXPECT_NE(thread->GetThreadID(), 0u);
  EXPECT_EQ(thread->GetUserThreadData(), &data);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(data.calls, 0);
  EXPECT_FALSE(thread->IsTerminated());

  EXPECT_TRUE(thread->ResumeThread());
  EXPECT_FALSE(thread->IsSuspended());
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  EXPECT_EQ(data.calls, 1);
  // The system id the thread saw is the one the object records.
  EXPECT_EQ(data.threadId, thread->GetThreadID());
  // Kept: the object and its handle outlive the thread.
  EXPECT_TRUE(thread->IsValidThread());
  delete thread;
}

TEST(ThreadWorker, OwnerLockHoldsBackTheEndMark) {
  WorkerData data;
  CXThread* thread = CXThread::BeginThread(&WaitingWorker, &data, 3, 0x2, 0);
  ASSERT_NE(thread, nullptr);
  // The thread needs this lock to mark itself as ended. Taking it before release is set ensures
  // that the worker cannot finish first.
  thread->Lock(true);
  data.release = true;
  ASSERT_TRUE(WaitFor([&] { return data.calls == 1; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(thread->IsTerminated());  // the thread waits for the lock
  thread->Lock(false);
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  delete thread;
}

TEST(ThreadWorker, SecondStartIsRefusedAndLeavesTheObject) {
  WorkerData data;
  CXThread* thread = CXThread::BeginThread(&CountingWorker, &data, 3, 0x1 | 0x2, 0);
  ASSERT_NE(thread, nullptr);
  // The refused call neither deletes the object nor disturbs its first thread, which still runs
  // the worker exactly once after ResumeThread.
  EXPECT_EQ(CXThread::BeginThread(thread, 3, 0x2, 0), nullptr);
  EXPECT_TRUE(thread->IsValidThread());
  EXPECT_TRUE(thread->ResumeThread());
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  EXPECT_EQ(data.calls, 1);
  delete thread;
}

TEST(ThreadWorker, NullObjectOrClass) {
  EXPECT_EQ(CXThread::BeginThread(static_cast<CXThread*>(nullptr), 3, 0, 0), nullptr);
  // A bare nullptr would fit the worker function overload as well as this one, so the cast selects
  // the run-time class.
  EXPECT_EQ(CXThread::BeginThread(static_cast<const CXRuntimeClass*>(nullptr), nullptr, 3, 0, 0),
            nullptr);
  // Classes that cannot be created by name, and classes that are no threads.
  EXPECT_EQ(CXThread::BeginThread(CXThread::GetThisRuntimeClassDescriptor(), nullptr, 3, 0, 0),
            nullptr);
  EXPECT_EQ(CXThread::BeginThread(CXObject::GetThisRuntimeClassDescriptor(), nullptr, 3, 0, 0),
            nullptr);
}

bool CancelWorker(void* data) {
  // The data is the address of the test's pointer variable, not the object itself, which does not
  // exist yet when the argument is passed.
  CXThread* self = *static_cast<CXThread* const*>(data);
  while (!self->ShouldCancel()) std::this_thread::sleep_for(1ms);
  return true;
}

TEST(ThreadWorker, CancelIsCooperative) {
  CXThread* thread = nullptr;
  // Starting suspended matters here: the worker reads thread through its address, so BeginThread
  // must have returned and the assignment must be done before it runs. Otherwise it could read
  // null.
  thread = CXThread::BeginThread(&CancelWorker, &thread, 3, 0x1 | 0x2, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(thread->ShouldCancel());
  thread->ResumeThread();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(thread->IsTerminated());
  // This only raises a mark. The thread ends because CancelWorker polls ShouldCancel and returns.
  thread->SetCancel();
  EXPECT_TRUE(thread->ShouldCancel());
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  delete thread;
}

TEST(ThreadWorker, PriorityRecordsTheValuePassed) {
  WorkerData data;
  CXThread* thread = CXThread::BeginThread(&CountingWorker, &data, 3, 0x1 | 0x2, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetThreadPriority(), 3);
  for (xThreadPriority priority : {0, 3}) {
    EXPECT_TRUE(thread->SetThreadPriority(priority));
    EXPECT_EQ(thread->GetThreadPriority(), priority);
  }
  thread->ResumeThread();
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  delete thread;
}

TEST(ThreadWorker, NeverStartedObject) {
  // Without BeginThread there is no handle and the id is 0, so the thread operations answer false.
  // The worker is never called, which makes its null data harmless.
  CXThread thread(&CountingWorker, nullptr);
  EXPECT_FALSE(thread.IsValidThread());
  EXPECT_FALSE(thread.SuspendThread());
  EXPECT_FALSE(thread.ResumeThread());
  EXPECT_FALSE(thread.IsSuspended());
  EXPECT_FALSE(thread.SetThreadPriority(3));
  EXPECT_EQ(thread.GetThreadID(), 0u);
  EXPECT_EQ(thread.GetThreadHandle(), nullptr);
  EXPECT_FALSE(thread.IsTerminated());
}

TEST(ThreadWorker, NeverStartedObjectLeavesTheCallersMarks) {
  // Id 0 stands for the calling thread, and a never started object also reports id 0. If its
  // destructor cleared marks under that id, it would wipe the ones set here.
  SetSilentThread(true, 0);
  SetCancelThread(true, 0);
  delete new CXThread(&CountingWorker, nullptr);
  EXPECT_TRUE(IsSilentThread(0));
  EXPECT_TRUE(ShouldCancelThread(0));
  // The marks belong to the thread that runs the tests, so they are taken back before later tests
  // can see them.
  SetSilentThread(false, 0);
  SetCancelThread(false, 0);
}

bool SilentWorker(void*) {
  SetSilentThread(true, 0);
  SetCancelThread(true, 0);
  return true;
}

TEST(ThreadWorker, DestructorClearsTheThreadsMarks) {
  CXThread* thread = CXThread::BeginThread(&SilentWorker, nullptr, 3, 0x2, 0);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  // The id is copied because the marks are looked up again after the object is deleted. They
  // outlast the thread itself and go only with the object.
  const unsigned long long id = thread->GetThreadID();
  EXPECT_TRUE(IsSilentThread(id));
  EXPECT_TRUE(ShouldCancelThread(id));
  delete thread;
  EXPECT_FALSE(IsSilentThread(id));
  EXPECT_FALSE(ShouldCancelThread(id));
}

// A creatable thread class, started by its run-time class.
class NamedThread : public CXThread {
  XDECLARE_CREATABLE_CLASS(NamedThread)

 public:
  // Creation through the run-time class passes no arguments, so the class needs a default
  // constructor. Its data arrives separately, through GetUserThreadData.
  NamedThread() : CXThread(false) {}
  bool Run() override {
    static_cast<WorkerData*>(GetUserThreadData())->calls++;
    return true;
  }
};
XIMPLEMENT_CREATABLE_CLASS(NamedThread, CXThread, CXRuntimeClass::notSerializable)

// A creatable class that is no thread.
class NotAThread : public CXObject {
  XDECLARE_CREATABLE_CLASS(NotAThread)
};
XIMPLEMENT_CREATABLE_CLASS(NotAThread, CXObject, CXRuntimeClass::notSerializable)

TEST(ThreadWorker, StartByRuntimeClass) {
  WorkerData data;
  CXThread* thread =
      CXThread::BeginThread(NamedThread::GetThisRuntimeClassDescriptor(), &data, 3, 0x2, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->IsKindOf(NamedThread::GetThisRuntimeClassDescriptor()));
  EXPECT_EQ(thread->GetUserThreadData(), &data);
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  EXPECT_EQ(data.calls, 1);
  delete thread;

  // This class can be created, so the refusal comes from it not being derived from CXThread.
  EXPECT_EQ(CXThread::BeginThread(NotAThread::GetThisRuntimeClassDescriptor(), &data, 3, 0, 0),
            nullptr);
}

TEST(ThreadWorker, RuntimeClassRecord) {
  const CXRuntimeClass* record = CXThread::GetThisRuntimeClassDescriptor();
  EXPECT_STREQ(record->m_pszClassName, "CXThread");
  EXPECT_EQ(record->m_nSchema, 0x10000000u);
  EXPECT_EQ(record->m_pBaseClass, CXObject::GetThisRuntimeClassDescriptor());
  // With no create function, BeginThread cannot make an object from this record, which is why
  // NullObjectOrClass gets null for it.
  EXPECT_EQ(record->m_pfnCreateObject, nullptr);
  // The lookup by name yields the very same record, so records can be compared by address.
  EXPECT_EQ(CXRuntimeClass::FromName("CXThread"), record);
}

TEST(ThreadWorker, StaticHelpers) {
  EXPECT_EQ(CXThread::GetMainThreadID(), GetApplicationMainThreadID());
  EXPECT_NE(CXThread::GetCurrentThreadID(), 0u);
  // A steady clock cannot be set back, so the measured time is never shorter than the real pause.
  const auto before = std::chrono::steady_clock::now();
  CXThread::SleepCurrentThread(20);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);
}

}  // namespace
