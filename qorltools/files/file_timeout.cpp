/*
 * Puts a time limit on blocking disk calls in two ways that share one arming rule, ArmedLimit. The
 * first hands the query to a worker thread and waits on a shared state block, so the caller can
 * leave before the query ends. The second leaves the call on the caller's thread and only measures
 * it: a watchdog thread sleeps until the deadline or the stop, and the stop reports lateness. The
 * test hook and the count of running workers are process-wide atomics.
 */
#include "qorltools/files/file_timeout.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xthread.h"

namespace {

constexpr xThreadPriority kNormalPriority = 3;

std::atomic<FileTimeOutHook> g_hook{nullptr};
std::atomic<int> g_runningQueries{0};

// The limit in milliseconds when the guard arms for path, else 0. A limit
// with the any-path bit loses the bit in the caller's variable.
unsigned int ArmedLimit(const CXTString<wchar_t>* path, unsigned int* timeOut, bool anyPath) {
  // Example: 0x800003E8 arms for any path, leaves 0x3E8 in the variable and yields 1000 ms. A bare
  // 0x80000000 leaves 0, which means unarmed.
  if (timeOut == nullptr || *timeOut == 0 || *timeOut == kFileTimeOutExpired) return 0;
  if ((*timeOut & kFileTimeOutAnyPath) != 0) {
    anyPath = true;
    *timeOut &= ~kFileTimeOutAnyPath;
  }
  if (!anyPath && (path == nullptr || !xPathCheck(*path, XPATH_TEST_NETWORK))) return 0;
  return *timeOut;
}

// What a guarded query and its caller share; the worker keeps it alive for
// as long as it runs, whether the caller still waits or not.
struct QueryState {
  CXTString<wchar_t> path;
  FileQuery query = nullptr;
  FileTimeOutHook hook = nullptr;
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  bool result = false;
};

bool RunQuery(const CXTString<wchar_t>& path, FileQuery query, FileTimeOutHook hook) {
  if (hook != nullptr) hook(path);
  return query(path);
}

bool QueryWorker(void* data) {
  // Takes over the heap-allocated shared_ptr from fileGuardedQuery. Its reference keeps state
  // valid to the end of this function, even when the caller has timed out and dropped its own.
  const std::unique_ptr<std::shared_ptr<QueryState>> holder(static_cast<std::shared_ptr<QueryState>*>(data));
  QueryState& state = **holder;
  bool result = false;
  // A query that throws CXException counts as a false result; done is still set below, so the
  // caller does not wait out the whole limit.
  try {
    result = RunQuery(state.path, state.query, state.hook);
  } catch (CXException*) {
    XDeleteThreadException();
  }
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.result = result;
    state.done = true;
  }
  state.finished.notify_all();
  // Runs after the notify, so the count can still include this worker when its caller has already
  // returned.
  g_runningQueries.fetch_sub(1);
  return true;
}

// The guard of fileTimeOut.
struct WatchGuard {
  unsigned int limit = 0;  // 0: not armed
  std::mutex lock;
  std::condition_variable stopped;
  bool watching = false;
  bool expired = false;
  // When the watch began; the limit counts from here, however late the
  // watchdog thread gets to run.
  std::chrono::steady_clock::time_point start;
  std::thread watchdog;
};

std::chrono::steady_clock::time_point Deadline(const WatchGuard* guard) {
  return guard->start + std::chrono::milliseconds(guard->limit);
}

void Watch(WatchGuard* guard) {
  std::unique_lock<std::mutex> lock(guard->lock);
  // The wait releases the lock, which lets StopWatching clear watching. The predicate is false
  // only if the deadline passed while still watching.
  if (!guard->stopped.wait_until(lock, Deadline(guard), [guard] { return !guard->watching; }))
    guard->expired = true;
}

bool StopWatching(WatchGuard* guard) {
  {
    std::lock_guard<std::mutex> lock(guard->lock);
    if (!guard->watching) return false;
    guard->watching = false;
  }
  // Taken before the join, so the join's own time is not counted. It also catches a watchdog that
  // woke late and found watching already cleared, which leaves expired false.
  const bool late = std::chrono::steady_clock::now() >= Deadline(guard);
  guard->stopped.notify_all();
  // After the join no other thread writes expired, so it is read without the lock.
  if (guard->watchdog.joinable()) guard->watchdog.join();
  return guard->expired || late;
}

}  // namespace

bool fileGuardedQuery(const CXTString<wchar_t>& path, unsigned int* timeOut, FileQuery query) {
  if (query == nullptr) return false;
  const unsigned int limit = ArmedLimit(&path, timeOut, false);
  const FileTimeOutHook hook = g_hook.load();
  if (limit == 0) return RunQuery(path, query, hook);

  auto state = std::make_shared<QueryState>();
  state->path = path;
  state->query = query;
  state->hook = hook;
  auto* holder = new std::shared_ptr<QueryState>(state);
  // Counted before the thread starts, so the worker's decrement cannot come first.
  g_runningQueries.fetch_add(1);
  if (CXThread::BeginThread(&QueryWorker, holder, kNormalPriority, 0, 0) == nullptr) {
    // No worker: the query runs unguarded.
    g_runningQueries.fetch_sub(1);
    delete holder;
    return RunQuery(path, query, hook);
  }
  std::unique_lock<std::mutex> lock(state->lock);
  // The predicate covers a worker that finished before this wait began: done is already true and
  // no notification is needed.
  if (state->finished.wait_for(lock, std::chrono::milliseconds(limit), [&state] { return state->done; }))
    return state->result;
  *timeOut = kFileTimeOutExpired;
  return false;
}

bool fileTimeOut(IoTimeOut operation, void*& guard, const CXTString<wchar_t>* path, unsigned int timeOut) {
  WatchGuard* watch = static_cast<WatchGuard*>(guard);
  switch (operation) {
    case ioTimeOutCreateForNetwork:
    case ioTimeOutCreate: {
      WatchGuard* created = new WatchGuard;
      unsigned int limit = timeOut;
      created->limit = ArmedLimit(path, &limit, operation == ioTimeOutCreate);
      guard = created;
      return true;
    }
    case ioTimeOutStart: {
      if (watch == nullptr) return false;
      if (watch->limit == 0) return true;
      std::lock_guard<std::mutex> lock(watch->lock);
      // A repeated start keeps the first start time and the running watchdog.
      if (watch->watching) return true;
      watch->watching = true;
      watch->expired = false;
      watch->start = std::chrono::steady_clock::now();
      watch->watchdog = std::thread(Watch, watch);
      return true;
    }
    case ioTimeOutStop:
      return watch != nullptr && StopWatching(watch);
    case ioTimeOutDelete:
      if (watch == nullptr) return false;
      // Must precede the delete: the watchdog uses the guard, and destroying a joinable
      // std::thread terminates the program.
      StopWatching(watch);
      delete watch;
      guard = nullptr;
      return true;
    default:
      return false;
  }
}

void fileSetTimeOutTestHook(FileTimeOutHook hook) { g_hook.store(hook); }

int fileGetRunningGuardedQueries() { return g_runningQueries.load(); }
