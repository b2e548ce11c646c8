// Managed library threads: every live CCustomThread is listed in a
// process-wide registry with its own lock, so that a program can ask all of
// them to end and wait for them before it closes the libraries.
// CWinCustomThread adds the OLE state of threads that use COM.
#pragma once

#include <atomic>

#include "qorltools/runtime/xthread.h"

class CCustomThread : public CXThread {
  XDECLARE_RUNTIME_CLASS(CCustomThread)

 public:
  // For a subclass that overrides the virtual steps; the object is kept.
  CCustomThread();
  CCustomThread(XTHREAD_FUNCTION function, void* data);
  // Leaves the registry, then the base removes the thread from the thread
  // tree and its marks.
  ~CCustomThread() override;

  // Asks this thread to end; its body sees it through MustTerminate.
  void StopThread();
  // This thread, or every thread, is asked to end.
  bool MustTerminate() const;

  static bool ThreadsMustTerminate();
  static unsigned GetRunningThreadCount();

  // Asks every registered thread to end: the process-wide request, each
  // thread's cancel mark and its own request; with resume each is resumed
  // once, so that a suspended thread sees the request.
  static void AskForThreadsEnd(bool resume);
  // Asks every registered thread to end and returns once every object is
  // destroyed (at once when none is registered). With keepStopped the
  // request stays for threads started later, for good; otherwise it is
  // lifted and new threads run normally.
  static void WaitEndOfThreads(bool keepStopped);
  // The last resort for threads that do not end: the threads chosen (with
  // onlyMarked, those with flag 0x10 only) are asked to end, resumed, and
  // given a short time to do so. Threads are never killed: a thread killed
  // in the middle of its work leaves locks held and memory in use for the
  // rest of the process. Returns whether a thread was killed: false.
  static bool HardThreadsTermination(bool onlyMarked);

  // Names this thread, the thread of that id (0: the calling thread) or the
  // calling thread, as the system lists it (its first 15 bytes); a thread
  // not started yet keeps no name.
  void SetThreadName(const char* name);
  static void SetThreadName(unsigned long long id, const char* name);
  static void SetCurrentThreadName(const char* name);

 private:
  void Register();

  std::atomic<bool> m_mustTerminate{false};
};

class CWinCustomThread : public CCustomThread {
  XDECLARE_RUNTIME_CLASS(CWinCustomThread)

 public:
  CWinCustomThread() = default;

  // Starts (true) or ends (false) the thread's OLE use; true when the state
  // asked for is the one in force afterwards. The host has no OLE library,
  // so only the state is kept.
  bool InitOle(bool initialise) const;

 protected:
  void ExitInstance() {}

 private:
  mutable bool m_oleInitialised = false;
};
