// Managed library thread: every live object is listed in a process-wide
// registry, so that a program can ask all of them to end and wait for them
// before it closes the libraries.
#pragma once

#include <atomic>

#include "qorltools/runtime/xthread.h"

class CCustomThread : public CXThread {
  XDECLARE_RUNTIME_CLASS(CCustomThread)

 public:
  // For a subclass that overrides the virtual steps; the object is kept.
  CCustomThread();
  CCustomThread(XTHREAD_FUNCTION function, void* data);
  ~CCustomThread() override;

  // Asks this thread to end; its body sees it through MustTerminate.
  void StopThread();
  bool MustTerminate() const;

  static bool ThreadsMustTerminate();
  static unsigned GetRunningThreadCount();

  // Asks every registered thread to end (and resumes each once on request).
  static void AskForThreadsEnd(bool resume);
  // Asks every registered thread to end and waits until all objects are gone.
  static void WaitEndOfThreads(bool keepStopped);
  // Kills registered threads (with onlyMarked, those with flag 0x10 only);
  // true when at least one was killed. The objects are not deleted.
  static bool HardThreadsTermination(bool onlyMarked);

 private:
  void Register();

  std::atomic<bool> m_mustTerminate{false};
};
