#include "qorltools/services/custom_thread.h"

#include <unordered_set>
#include <vector>

#include "qorltools/runtime/xarray.h"
#include "qorltools/services/thread_tree.h"

namespace {

// Process-wide stop request, written by the closing thread and read by the
// bodies of every managed thread.
std::atomic<bool> stopThreads{false};

// The registry of live managed threads and its own lock. Both live until the
// process ends, so threads that end late can still unregister.
struct ThreadRegistry {
  CXCriticalSection lock;
  std::unordered_set<CCustomThread*> threads;
};

ThreadRegistry& Registry() {
  static ThreadRegistry* registry = new ThreadRegistry();
  return *registry;
}

// Copy of the registered objects, taken under the registry lock.
std::vector<CCustomThread*> RegisteredThreads() {
  ThreadRegistry& registry = Registry();
  return std::vector<CCustomThread*>(registry.threads.begin(), registry.threads.end());
}

constexpr unsigned waitPollMilliseconds = 10;
constexpr unsigned killPauseMilliseconds = 100;

}  // namespace

XIMPLEMENT_RUNTIME_CLASS(CCustomThread, CXThread, CXRuntimeClass::notSerializable)

CCustomThread::CCustomThread() : CXThread(true) { Register(); }

CCustomThread::CCustomThread(XTHREAD_FUNCTION function, void* data) : CXThread(function, data) {
  Register();
}

CCustomThread::~CCustomThread() {
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  registry.threads.erase(this);
}

void CCustomThread::Register() {
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  registry.threads.insert(this);
}

void CCustomThread::StopThread() {
  CXSingleLock lock(&Registry().lock, true);
  m_mustTerminate = true;
}

bool CCustomThread::MustTerminate() const { return stopThreads || m_mustTerminate; }

bool CCustomThread::ThreadsMustTerminate() { return stopThreads; }

unsigned CCustomThread::GetRunningThreadCount() {
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  return static_cast<unsigned>(registry.threads.size());
}

void CCustomThread::AskForThreadsEnd(bool resume) {
  stopThreads = true;
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  for (CCustomThread* thread : registry.threads) {
    // An object whose thread has not started has id 0, which would mark the
    // calling thread.
    const unsigned long long id = thread->GetThreadID();
    if (id != 0) SetCancelThread(true, id);
    thread->m_mustTerminate = true;
    if (resume) thread->ResumeThread();
  }
}

void CCustomThread::WaitEndOfThreads(bool keepStopped) {
  // Set already: a wait is under way or was kept.
  if (stopThreads) return;
  stopThreads = true;
  AskForThreadsEnd(true);
  // Poll instead of holding the lock, so that ending threads can unregister.
  while (GetRunningThreadCount() != 0) SleepCurrentThread(waitPollMilliseconds);
  if (!keepStopped) stopThreads = false;
}

bool CCustomThread::HardThreadsTermination(bool onlyMarked) {
  bool killed = false;
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  for (CCustomThread* thread : RegisteredThreads()) {
    // The host can only hold back a thread that has not started running.
    const bool suspended = thread->SuspendThread();
    if (!onlyMarked || thread->IsFlagSet(flagCustom)) {
      registry.threads.erase(thread);
      CXArray<unsigned long long, unsigned long long> children;
      GetChildThreads(thread->GetThreadID(), children);
      if (xTerminateThread(thread->GetThreadHandle())) killed = true;
      thread->SetFlag(flagTerminated, true);
      for (int i = 0; i < children.GetSize(); ++i) {
        xTerminateThreadFromID(static_cast<unsigned int>(children[i]));
        DetachThread(children[i]);
      }
    } else if (suspended) {
      thread->ResumeThread();
    }
    SleepCurrentThread(killPauseMilliseconds);
  }
  return killed;
}
