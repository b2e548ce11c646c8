#include "qorltools/services/custom_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

// The process-wide request to end, written by the closing thread and read
// by the bodies of every managed thread, and the mark that a wait asked to
// keep it.
std::atomic<bool> g_stopThreads{false};
std::atomic<bool> g_keepStopped{false};

// The registry of live managed threads and its own lock. Both live until the
// process ends, so threads that end late can still unregister.
struct ThreadRegistry {
  CXCriticalSection lock;
  CHashTable<CCustomThread*> threads{23};
};

ThreadRegistry& Registry() {
  static ThreadRegistry* registry = new ThreadRegistry();
  return *registry;
}

// The registered objects, read under the registry lock by the caller.
std::vector<CCustomThread*> RegisteredThreads() {
  const CHashTable<CCustomThread*>& threads = Registry().threads;
  std::vector<CCustomThread*> list;
  list.reserve(threads.GetCount());
  for (unsigned int pos = threads.GetFirst(); pos != kHashEndPosition;) list.push_back(threads.GetNext(pos));
  return list;
}

constexpr unsigned kWaitPollMilliseconds = 10;
// How long HardThreadsTermination gives the chosen threads to end.
constexpr long long kHardEndMilliseconds = 2000;

}  // namespace

XIMPLEMENT_RUNTIME_CLASS(CCustomThread, CXThread, CXRuntimeClass::notSerializable)
XIMPLEMENT_RUNTIME_CLASS(CWinCustomThread, CCustomThread, CXRuntimeClass::notSerializable)

CCustomThread::CCustomThread() : CXThread(true) { Register(); }

CCustomThread::CCustomThread(XTHREAD_FUNCTION function, void* data) : CXThread(function, data) { Register(); }

CCustomThread::~CCustomThread() {
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  registry.threads.Remove(this);
}

void CCustomThread::Register() {
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  registry.threads.Insert(this);
}

void CCustomThread::StopThread() {
  CXSingleLock lock(&Registry().lock, true);
  m_mustTerminate = true;
}

bool CCustomThread::MustTerminate() const { return g_stopThreads || m_mustTerminate; }

bool CCustomThread::ThreadsMustTerminate() { return g_stopThreads; }

unsigned CCustomThread::GetRunningThreadCount() {
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  return registry.threads.GetCount();
}

void CCustomThread::AskForThreadsEnd(bool resume) {
  g_stopThreads = true;
  ThreadRegistry& registry = Registry();
  CXSingleLock lock(&registry.lock, true);
  for (CCustomThread* thread : RegisteredThreads()) {
    // An object whose thread has not started has id 0, which would mark the
    // calling thread.
    const unsigned long long id = thread->GetThreadID();
    if (id != 0) SetCancelThread(true, id);
    thread->m_mustTerminate = true;
    if (resume) thread->ResumeThread();
  }
}

void CCustomThread::WaitEndOfThreads(bool keepStopped) {
  // The wait does not depend on the request being new: a request raised
  // before (AskForThreadsEnd, or a wait that kept it) still leaves threads
  // to wait for.
  if (keepStopped) g_keepStopped = true;
  AskForThreadsEnd(true);
  // Poll instead of holding the lock, so that ending threads can unregister.
  while (GetRunningThreadCount() != 0) SleepCurrentThread(kWaitPollMilliseconds);
  if (!g_keepStopped) g_stopThreads = false;
}

bool CCustomThread::HardThreadsTermination(bool onlyMarked) {
  ThreadRegistry& registry = Registry();
  std::vector<CCustomThread*> chosen;
  {
    CXSingleLock lock(&registry.lock, true);
    for (CCustomThread* thread : RegisteredThreads()) {
      if (onlyMarked && !thread->IsFlagSet(flagCustom)) continue;
      const unsigned long long id = thread->GetThreadID();
      if (id != 0) SetCancelThread(true, id);
      thread->m_mustTerminate = true;
      thread->SetCancel();
      if (thread->IsSuspended()) thread->ResumeThread();
      chosen.push_back(thread);
    }
  }
  // A chosen object is looked at only while it is registered, so never
  // after its destruction.
  const long long deadline = timeGetTick() + kHardEndMilliseconds;
  while (!chosen.empty() && timeGetTick() < deadline) {
    {
      CXSingleLock lock(&registry.lock, true);
      std::erase_if(chosen, [&](CCustomThread* thread) {
        return !registry.threads.IsFound(thread) || thread->IsTerminated();
      });
    }
    if (!chosen.empty()) SleepCurrentThread(kWaitPollMilliseconds);
  }
  return false;
}

bool CWinCustomThread::InitOle(bool initialise) const {
  m_oleInitialised = initialise;
  return true;
}

void CCustomThread::SetThreadName(const char* name) {
  if (GetThreadID() != 0) SetThreadName(GetThreadID(), name);
}

void CCustomThread::SetThreadName(unsigned long long id, const char* name) {
  if (name == nullptr) return;
  if (id == 0) id = GetCurrentThreadID();
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%llu/comm", id);
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  const size_t length = std::min<size_t>(std::strlen(name), 15);
  [[maybe_unused]] const ssize_t written = ::write(fd, name, length);
  ::close(fd);
}

void CCustomThread::SetCurrentThreadName(const char* name) { SetThreadName(0, name); }
