// Locks and threads of the foundation library: a recursive in-process lock
// that counts its entries, a scope object that holds one, and the thread
// object that runs either a worker function or its own Start/Run/Finish steps.
#pragma once

#include <atomic>
#include <cstdint>

#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xplatform.h"

// Recursive lock: the thread that holds it may enter it again and must leave
// it as often. The entry count is kept for IsLocked, a hint for other threads.
class CXCriticalSection {
 public:
  // Throws CXMemoryException when the system cannot set up the section.
  CXCriticalSection();
  virtual ~CXCriticalSection();

  CXCriticalSection(const CXCriticalSection&) = delete;
  CXCriticalSection& operator=(const CXCriticalSection&) = delete;

  bool Lock();
  bool Unlock();
  bool IsLocked() const { return m_lockCount.load(std::memory_order_relaxed) > 0; }

 private:
  XCRITICAL_SECTION m_section;
  // Changed only while the section is held; atomic so that the unlocked read
  // of IsLocked from another thread is well defined.
  std::atomic<int32_t> m_lockCount{0};
};

// Holds one critical section for the lifetime of the scope (or between
// Lock and Unlock) and releases it when destroyed. Used by one thread at a time.
class CXSingleLock {
 public:
  CXSingleLock() = default;
  CXSingleLock(CXCriticalSection* section, bool lockNow);
  virtual ~CXSingleLock();

  CXSingleLock(const CXSingleLock&) = delete;
  CXSingleLock& operator=(const CXSingleLock&) = delete;

  // Enters the section; a lock that already holds it does not enter again.
  bool Lock();
  // True when the lock holds nothing afterwards.
  bool Unlock();
  // Releases the section held so far, then takes and locks the new one.
  void Attach(CXCriticalSection* section);

  bool IsLocked() const { return m_held; }

 private:
  CXCriticalSection* m_section = nullptr;
  bool m_held = false;
};

// A system thread that runs a worker function on its user data, or the
// virtual steps Start, Run and Finish of a subclass. Cancellation is
// cooperative: the worker polls ShouldCancel.
class CXThread : public CXObject {
  XDECLARE_RUNTIME_CLASS(CXThread)

 public:
  // Bits of the flags word, read and written only under the thread's own lock.
  enum ThreadFlags : uint32_t {
    flagAutoDelete = 0x1,  // the object deletes itself when its thread ends
    flagCancel = 0x2,      // cancel requested
    flagTerminated = 0x8,  // the thread has left its start routine
    flagCustom = 0x10,     // managed threads: may be ended by force
  };

  // Creation flags of BeginThread.
  static constexpr unsigned int createSuspended = 0x1;
  static constexpr unsigned int createKeepObject = 0x2;

  CXThread(XTHREAD_FUNCTION function, void* userData);
  // For subclasses that override the virtual steps: keep clears auto-delete.
  explicit CXThread(bool keep);
  ~CXThread() override;

  CXThread(const CXThread&) = delete;
  CXThread& operator=(const CXThread&) = delete;

  virtual bool Start() { return true; }
  virtual void Finish() {}
  virtual bool Run() { return false; }

  // Start a thread. On refusal the object is deleted and null returned; with
  // auto-delete the returned pointer may be gone as soon as the thread ends.
  static CXThread* BeginThread(XTHREAD_FUNCTION function, void* userData, xThreadPriority priority,
                               unsigned int flags, unsigned long long stackSize);
  static CXThread* BeginThread(CXThread* thread, xThreadPriority priority, unsigned int flags,
                               unsigned long long stackSize);
  static CXThread* BeginThread(const CXRuntimeClass* threadClass, void* userData,
                               xThreadPriority priority, unsigned int flags,
                               unsigned long long stackSize);

  bool SuspendThread();
  bool ResumeThread();
  bool IsSuspended() const;
  bool IsValidThread() const;
  bool IsTerminated() const { return IsFlagSet(flagTerminated); }

  void SetCancel() { SetFlag(flagCancel, true); }
  bool ShouldCancel() const { return IsFlagSet(flagCancel); }
  void SetAutoDelete(bool autoDelete) { SetFlag(flagAutoDelete, autoDelete); }

  bool SetThreadPriority(xThreadPriority priority);
  xThreadPriority GetThreadPriority() const;

  void* GetThreadHandle() const;
  unsigned long long GetThreadID() const;
  void* GetUserThreadData() { return m_userData; }

  // Takes (true) or releases (false) the thread's own lock.
  bool Lock(bool lock) const;

  static unsigned long long GetCurrentThreadID();
  static void SleepCurrentThread(unsigned int milliseconds);
  static unsigned long long GetMainThreadID();

 protected:
  void SetFlag(ThreadFlags flag, bool set);
  bool IsFlagSet(ThreadFlags flag) const;
  // Deletes the object when auto-delete is set; true when it did.
  bool AutoDelete();

 private:
  static bool ThreadProc(void* thread);

  XTHREAD_FUNCTION m_function = nullptr;
  void* m_userData = nullptr;
  XTHREAD_RECORD m_record{};
  mutable CXCriticalSection m_lock;
  uint32_t m_flags = 0;
};
