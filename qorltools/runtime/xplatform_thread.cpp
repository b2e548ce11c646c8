// The x primitives for critical sections and threads, over pthreads.
//
// A host thread cannot be created suspended, nor suspended from outside
// while it runs. Every thread therefore starts at a gate: it publishes its
// id, then waits while its suspend count is above 0. xBeginThread creates
// it with a count of 1 and opens the gate unless the thread is to stay
// suspended; a thread that has not passed the gate can be suspended again.
//
// The handle of a thread is its control block, shared by the record and the
// thread and freed by whichever lets go of it last. The block keeps the exit
// code; the host thread is joined when the handle is closed after the end,
// and detached when it is closed before.
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xplatform.h"

// ---------------------------------------------------------------------------
// Critical sections

bool xInitCriticalSection(XCRITICAL_SECTION* section) {
  if (section == nullptr) return false;
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  const int result = pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (result != 0) SetLastErrorFromErrno(result);
  return result == 0;
}

bool xEnterCriticalSection(XCRITICAL_SECTION* section) {
  pthread_mutex_lock(&section->mutex);
  return true;
}

bool xLeaveCriticalSection(XCRITICAL_SECTION* section) {
  pthread_mutex_unlock(&section->mutex);
  return true;
}

bool xDeleteCriticalSection(XCRITICAL_SECTION* section) {
  pthread_mutex_destroy(&section->mutex);
  return true;
}

// ---------------------------------------------------------------------------
// Threads

namespace {

struct ThreadControl {
  pthread_t thread{};
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  // Guarded by lock.
  unsigned int tid = 0;   // published by the thread before it waits
  int suspendCount = 1;   // the thread waits at its gate while above 0
  bool started = false;   // the thread has passed its gate
  bool ended = false;     // the thread function has returned or was ended
  bool released = false;  // the host thread was joined or detached
  bool endRequested = false;
  DWORD exitCode = XTHREAD_STILL_ACTIVE;
  // The start block: what the thread runs.
  XTHREAD_FUNCTION function = nullptr;
  void* argument = nullptr;
  std::atomic<int> references{2};  // the handle and the thread
};

void Release(ThreadControl* control) {
  if (control->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    pthread_mutex_destroy(&control->lock);
    pthread_cond_destroy(&control->changed);
    delete control;
  }
}

// Threads started here, by id, for xTerminateThreadFromID.
std::mutex g_threadsLock;
// Never destroyed: threads still running while the process exits leave it
// after the static destructors have run.
std::unordered_map<unsigned int, ThreadControl*>& Threads() {
  static auto* threads = new std::unordered_map<unsigned int, ThreadControl*>;
  return *threads;
}

// Runs when the thread leaves its start routine, also when it is ended by
// force and its stack unwinds: records the exit code and lets go.
struct ThreadEnd {
  ThreadControl* control;
  ~ThreadEnd() {
    {
      std::lock_guard<std::mutex> guard(g_threadsLock);
      const auto found = Threads().find(control->tid);
      if (found != Threads().end() && found->second == control) Threads().erase(found);
    }
    pthread_mutex_lock(&control->lock);
    if (control->exitCode == XTHREAD_STILL_ACTIVE) control->exitCode = 1;
    control->ended = true;
    pthread_cond_broadcast(&control->changed);
    pthread_mutex_unlock(&control->lock);
    Release(control);
  }
};

void* ThreadEntry(void* argument) {
  ThreadControl* control = static_cast<ThreadControl*>(argument);
  ThreadEnd end{control};
  // The gate: no cancellation while waiting there, an end asked for before
  // the start is seen as endRequested.
  int oldState = 0;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
  pthread_mutex_lock(&control->lock);
  control->tid = static_cast<unsigned int>(syscall(SYS_gettid));
  pthread_cond_broadcast(&control->changed);
  while (control->suspendCount > 0 && !control->endRequested)
    pthread_cond_wait(&control->changed, &control->lock);
  const bool run = !control->endRequested;
  control->started = true;
  pthread_mutex_unlock(&control->lock);
  pthread_setcancelstate(oldState, nullptr);
  if (!run) return reinterpret_cast<void*>(static_cast<uintptr_t>(1));

  const bool result = control->function(control->argument);
  const DWORD code = result ? 0u : 0xFFFFFFFFu;
  pthread_mutex_lock(&control->lock);
  control->exitCode = code;
  pthread_mutex_unlock(&control->lock);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(code));
}

ThreadControl* Control(void* handle) { return static_cast<ThreadControl*>(handle); }

// Host nice values for the priorities, relative to the process's own: the
// host has no per-thread priority classes but a per-thread nice value.
int NiceOffset(xThreadPriority priority) {
  switch (priority) {
    case 1:
      return 10;
    case 2:
      return 5;
    case 4:
      return -5;
    case 5:
      return -10;
    default:
      return 0;
  }
}

bool SetPriority(ThreadControl* control, xThreadPriority priority) {
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (base == -1 && errno != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  int nice = base + NiceOffset(priority);
  nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(control->tid), nice) == 0) return true;
  SetLastErrorFromErrno(errno);
  return false;
}

bool NoHandle() {
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

bool xBeginThread(XTHREAD_RECORD* record, XTHREAD_FUNCTION function, void* argument,
                  xThreadPriority priority, unsigned int flags, unsigned int stackSize) {
  if (record == nullptr || record->handle != nullptr || function == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  record->priority = 0;
  record->threadId = 0;
  record->state = flags;

  ThreadControl* control = new ThreadControl;
  control->function = function;
  control->argument = argument;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stackSize != 0) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attributes, size);
  }
  record->state |= XTHREAD_STATE_RUNNING;
  const int created = pthread_create(&control->thread, &attributes, ThreadEntry, control);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    record->state = 0;
    pthread_mutex_destroy(&control->lock);
    pthread_cond_destroy(&control->changed);
    delete control;
    SetLastErrorFromErrno(created);
    return false;
  }

  // The thread publishes its id before it waits at its gate.
  pthread_mutex_lock(&control->lock);
  while (control->tid == 0) pthread_cond_wait(&control->changed, &control->lock);
  const unsigned int tid = control->tid;
  pthread_mutex_unlock(&control->lock);
  {
    std::lock_guard<std::mutex> guard(g_threadsLock);
    Threads()[tid] = control;
  }
  record->handle = control;
  record->threadId = tid;
  record->priority = SetPriority(control, priority) ? priority : 0;

  if ((flags & XTHREAD_STATE_SUSPENDED) == 0 && xResumeThread(record))
    record->state &= ~XTHREAD_STATE_SUSPENDED;
  return true;
}

bool xCloseThread(XTHREAD_RECORD* record) {
  if (record == nullptr || record->handle == nullptr) return NoHandle();
  ThreadControl* control = Control(record->handle);
  pthread_mutex_lock(&control->lock);
  const bool ended = control->ended;
  const bool release = !control->released;
  control->released = true;
  pthread_mutex_unlock(&control->lock);
  if (release) {
    // A thread closing its own handle (a thread object deleting itself) can
    // only detach itself.
    if (ended && !pthread_equal(control->thread, pthread_self()))
      pthread_join(control->thread, nullptr);
    else
      pthread_detach(control->thread);
  }
  record->handle = nullptr;
  record->threadId = 0;
  record->state = 0;
  Release(control);
  return true;
}

bool xIsThreadCreated(const XTHREAD_RECORD* record) { return record != nullptr && record->handle != nullptr; }

bool xIsThreadSuspended(const XTHREAD_RECORD* record) {
  return record != nullptr && (record->state & XTHREAD_STATE_SUSPENDED) != 0;
}

bool xSuspendThread(XTHREAD_RECORD* record) {
  if (record == nullptr || record->handle == nullptr) return NoHandle();
  ThreadControl* control = Control(record->handle);
  pthread_mutex_lock(&control->lock);
  const bool self = pthread_equal(control->thread, pthread_self()) != 0;
  if (self) {
    // A thread may suspend itself: it waits until another thread resumes it.
    ++control->suspendCount;
    record->state |= XTHREAD_STATE_SUSPENDED;
    while (control->suspendCount > 0 && !control->endRequested)
      pthread_cond_wait(&control->changed, &control->lock);
    pthread_mutex_unlock(&control->lock);
    return true;
  }
  if (control->started || control->ended) {
    pthread_mutex_unlock(&control->lock);
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  ++control->suspendCount;
  record->state |= XTHREAD_STATE_SUSPENDED;
  pthread_mutex_unlock(&control->lock);
  return true;
}

bool xResumeThread(XTHREAD_RECORD* record) {
  if (record == nullptr || record->handle == nullptr) return NoHandle();
  ThreadControl* control = Control(record->handle);
  pthread_mutex_lock(&control->lock);
  if (control->suspendCount > 0 && --control->suspendCount == 0)
    pthread_cond_broadcast(&control->changed);
  const bool running = control->suspendCount == 0;
  pthread_mutex_unlock(&control->lock);
  if (running) record->state &= ~XTHREAD_STATE_SUSPENDED;
  return true;
}

bool xSetThreadPriority(XTHREAD_RECORD* record, xThreadPriority priority) {
  if (record == nullptr || record->handle == nullptr) return NoHandle();
  const bool accepted = SetPriority(Control(record->handle), priority);
  record->priority = accepted ? priority : 0;
  return accepted;
}

bool xGetThreadExitCode(void* threadHandle, DWORD* exitCode) {
  if (threadHandle == nullptr || exitCode == nullptr) return NoHandle();
  ThreadControl* control = Control(threadHandle);
  pthread_mutex_lock(&control->lock);
  *exitCode = control->exitCode;
  pthread_mutex_unlock(&control->lock);
  return true;
}

bool xTerminateThread(void* threadHandle) {
  if (threadHandle == nullptr) return NoHandle();
  ThreadControl* control = Control(threadHandle);
  pthread_mutex_lock(&control->lock);
  if (control->ended) {
    pthread_mutex_unlock(&control->lock);
    return true;
  }
  if (!control->started) {
    // Still at its gate: it leaves without running its function.
    control->endRequested = true;
    pthread_cond_broadcast(&control->changed);
    pthread_mutex_unlock(&control->lock);
    return true;
  }
  const bool self = pthread_equal(control->thread, pthread_self()) != 0;
  control->exitCode = 1;
  pthread_mutex_unlock(&control->lock);
  if (self) pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
  const int result = pthread_cancel(control->thread);
  if (result != 0) SetLastErrorFromErrno(result);
  return result == 0;
}

bool xTerminateThreadFromID(unsigned int threadId) {
  ThreadControl* control = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_threadsLock);
    const auto found = Threads().find(threadId);
    if (found != Threads().end()) {
      control = found->second;
      control->references.fetch_add(1, std::memory_order_acq_rel);
    }
  }
  if (control == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const bool ended = xTerminateThread(control);
  Release(control);
  return ended;
}
