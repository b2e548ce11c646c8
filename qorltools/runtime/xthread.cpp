#include "qorltools/runtime/xthread.h"

#include <cxxabi.h>

#include <chrono>
#include <climits>
#include <thread>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/thread_tree.h"

// ---------------------------------------------------------------------------
// CXCriticalSection

CXCriticalSection::CXCriticalSection() {
  if (!xInitCriticalSection(&m_section)) XThrowException<CXMemoryException>();
}

CXCriticalSection::~CXCriticalSection() { xDeleteCriticalSection(&m_section); }

bool CXCriticalSection::Lock() {
  xEnterCriticalSection(&m_section);
  m_lockCount.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool CXCriticalSection::Unlock() {
  m_lockCount.fetch_sub(1, std::memory_order_relaxed);
  xLeaveCriticalSection(&m_section);
  return true;
}

// ---------------------------------------------------------------------------
// CXSingleLock

CXSingleLock::CXSingleLock(CXCriticalSection* section, bool lockNow) : m_section(section) {
  if (m_section != nullptr && lockNow) m_held = m_section->Lock();
}

CXSingleLock::~CXSingleLock() { Unlock(); }

bool CXSingleLock::Lock() {
  if (m_section == nullptr) return false;
  // One held flag stands for one entry: entering twice would leave the
  // section held after this object is gone.
  if (m_held) return true;
  m_held = m_section->Lock();
  return m_held;
}

bool CXSingleLock::Unlock() {
  if (m_section != nullptr && m_held) {
    m_section->Unlock();
    m_held = false;
  }
  return !m_held;
}

void CXSingleLock::Attach(CXCriticalSection* section) {
  if (section == nullptr) return;
  Unlock();
  m_section = section;
  Lock();
}

// ---------------------------------------------------------------------------
// CXThread

XIMPLEMENT_RUNTIME_CLASS(CXThread, CXObject, CXRuntimeClass::notSerializable)


CXThread::CXThread(XTHREAD_FUNCTION function, void* userData)
    : m_function(function), m_userData(userData) {}

CXThread::CXThread(bool keep) : m_flags(keep ? 0u : flagAutoDelete) {}

CXThread::~CXThread() {
  // A thread that never started has id 0, which the thread-tree services
  // read as the calling thread: clear nothing then.
  const unsigned long long id = m_record.threadId;
  if (id != 0) {
    SetSilentThread(false, id);
    SetCancelThread(false, id);
    DetachThread(id);
  }
  xCloseThread(&m_record);
}

CXThread* CXThread::BeginThread(XTHREAD_FUNCTION function, void* userData, xThreadPriority priority,
                                unsigned int flags, unsigned long long stackSize) {
  CXThread* thread = nullptr;
  try {
    thread = new CXThread(function, userData);
  } catch (...) {
    thread = nullptr;
  }
  XDeleteThreadException();
  if (thread == nullptr) return nullptr;
  return BeginThread(thread, priority, flags, stackSize);
}

CXThread* CXThread::BeginThread(const CXRuntimeClass* threadClass, void* userData,
                                xThreadPriority priority, unsigned int flags,
                                unsigned long long stackSize) {
  // Only a class derived from CXThread can be started as a thread.
  if (threadClass == nullptr || !threadClass->IsDerivedFrom(GetThisRuntimeClassDescriptor()))
    return nullptr;
  CXObject* object = threadClass->CreateObject();
  if (object == nullptr) return nullptr;
  CXThread* thread = static_cast<CXThread*>(object);
  thread->m_userData = userData;
  return BeginThread(thread, priority, flags, stackSize);
}

CXThread* CXThread::BeginThread(CXThread* thread, xThreadPriority priority, unsigned int flags,
                                unsigned long long stackSize) {
  if (thread == nullptr) return nullptr;
  // An object whose thread exists belongs to that thread: refuse a second
  // start without deleting what the thread still uses.
  if (thread->IsValidThread()) return nullptr;

  bool started = false;
  try {
    // The lock is held until the primitive has finished with the record, so
    // that the new thread cannot end (and delete itself) while it is written.
    CXSingleLock lock(&thread->m_lock, true);
    thread->SetFlag(flagAutoDelete, (flags & createKeepObject) == 0);
    const unsigned int stack =
        stackSize > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(stackSize);
    started = xBeginThread(&thread->m_record, &CXThread::ThreadProc, thread, priority, flags, stack);
  } catch (...) {
    started = false;
  }
  XDeleteThreadException();
  if (!started) {
    delete thread;
    return nullptr;
  }
  return thread;
}

// A thread ended by force unwinds its stack through here: its handler is let
// through to rethrow, and binds no object, which the null-reference check of
// the undefined-behaviour sanitizer would take for a fault.
__attribute__((no_sanitize("null"))) bool CXThread::ThreadProc(void* argument) {
  CXThread* self = static_cast<CXThread*>(argument);
  bool result = false;
  bool callFinish = false;
  try {
    if (self->m_function != nullptr) {
      result = self->m_function(self->m_userData);
    } else {
      if (self->Start()) result = self->Run();
      callFinish = true;
    }
  } catch (abi::__forced_unwind&) {
    throw;  // the thread is being ended by force: let the unwinding go on
  } catch (...) {
    result = false;
    callFinish = false;
  }
  if (callFinish) {
    try {
      self->Finish();
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
    }
  }
  XDeleteThreadException();

  // A kept object is held locked across the end mark and the running bit, so
  // that an owner taking the lock sees both or neither.
  const bool autoDelete = self->IsFlagSet(flagAutoDelete);
  if (!autoDelete) self->Lock(true);
  self->SetFlag(flagTerminated, true);
  self->m_record.state &= ~XTHREAD_STATE_RUNNING;
  if (autoDelete)
    delete self;
  else
    self->Lock(false);
  return result;
}

bool CXThread::SuspendThread() {
  // A thread that suspends itself waits inside the primitive until it is
  // resumed: it must not hold its own lock meanwhile, which ResumeThread takes.
  if (GetThreadID() == GetCurrentThreadID()) return xSuspendThread(&m_record);
  // The record is written under the thread's own lock, as the thread writes
  // it when it ends.
  CXSingleLock lock(&m_lock, true);
  return xSuspendThread(&m_record);
}

bool CXThread::ResumeThread() {
  // The lock keeps a resumed thread from ending (and deleting itself) while
  // the primitive still writes the record.
  CXSingleLock lock(&m_lock, true);
  return xResumeThread(&m_record);
}

bool CXThread::IsSuspended() const {
  CXSingleLock lock(&m_lock, true);
  return xIsThreadSuspended(&m_record);
}

bool CXThread::IsValidThread() const { return xIsThreadCreated(&m_record); }

bool CXThread::SetThreadPriority(xThreadPriority priority) {
  return xSetThreadPriority(&m_record, priority);
}

xThreadPriority CXThread::GetThreadPriority() const { return m_record.priority; }

void* CXThread::GetThreadHandle() const { return m_record.handle; }

unsigned long long CXThread::GetThreadID() const { return m_record.threadId; }

bool CXThread::Lock(bool lock) const { return lock ? m_lock.Lock() : m_lock.Unlock(); }

void CXThread::SetFlag(ThreadFlags flag, bool set) {
  CXSingleLock lock(&m_lock, true);
  if (set)
    m_flags |= flag;
  else
    m_flags &= ~static_cast<uint32_t>(flag);
}

bool CXThread::IsFlagSet(ThreadFlags flag) const {
  CXSingleLock lock(&m_lock, true);
  return (m_flags & flag) != 0;
}

bool CXThread::AutoDelete() {
  if (!IsFlagSet(flagAutoDelete)) return false;
  delete this;
  return true;
}

unsigned long long CXThread::GetCurrentThreadID() { return ::GetCurrentThreadId(); }

void CXThread::SleepCurrentThread(unsigned int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

unsigned long long CXThread::GetMainThreadID() { return GetApplicationMainThreadID(); }
