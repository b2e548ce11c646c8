/*
 * Keeps a process-wide set of exit functions keyed by function address, and runs them on request
 * in ascending priority. The set is created by the first registration, and each access to it takes
 * the services lock. Running leaves the entries in place; freeing them is a separate call. The
 * main thread id is independent of that lock, being atomic.
 */
#include "qorltools/runtime/exit_callbacks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/services_lock.h"

namespace {

struct ExitCallbackInfo {
  void (*callback)() = nullptr;
  unsigned int priority = 0;
};

// Entries are the same when their callbacks are; the priority is no part of
// the key.
struct ExitCallbackMethods {
  static unsigned int HashKey(const ExitCallbackInfo& info) {
    return CHashMethods<unsigned long long>::HashKey(reinterpret_cast<uintptr_t>(info.callback));
  }
  static bool CompareKeys(const ExitCallbackInfo& a, const ExitCallbackInfo& b) { return a.callback == b.callback; }
};

using ExitCallbackSet = CHashTable<ExitCallbackInfo, ExitCallbackMethods>;

// Guarded by the services lock.
ExitCallbackSet* g_exitCallbacks = nullptr;
// Written by the start-up, read by any thread.
std::atomic<unsigned long long> g_mainThreadId{0};

}  // namespace

void AddApplicationExitCallback(void (*callback)(), unsigned int priority) {
  if (callback == nullptr) return;
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_exitCallbacks == nullptr) g_exitCallbacks = new ExitCallbackSet(23);
  g_exitCallbacks->Insert(ExitCallbackInfo{callback, priority});
}

void RemoveApplicationExitCallback(void (*callback)(), unsigned int) {
  CXSingleLock lock(&GetServicesLock(), true);
  // The priority of 0 is a filler: hashing and comparison use the callback alone, so an entry
  // stored with priority 7 is still found.
  if (g_exitCallbacks != nullptr) g_exitCallbacks->Remove(ExitCallbackInfo{callback, 0});
}

void RunApplicationExitCallbacks() {
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_exitCallbacks == nullptr) return;
  // The calls run from this copy, so a callback that adds or removes entries cannot disturb the
  // loop, nor change which functions this pass calls.
  std::vector<ExitCallbackInfo> ordered;
  ordered.reserve(g_exitCallbacks->GetCount());
  for (unsigned int pos = g_exitCallbacks->GetFirst(); pos != kHashEndPosition;) {
    ordered.push_back(g_exitCallbacks->GetNext(pos));
  }
  // Priorities 5, 1, 5 run as 1, 5, 5; equal ones keep the table's walk order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const ExitCallbackInfo& a, const ExitCallbackInfo& b) { return a.priority < b.priority; });
  // The lock stays held: a callback may use any function it guards.
  for (const ExitCallbackInfo& info : ordered) info.callback();
}

void FreeApplicationExitCallbacks() {
  CXSingleLock lock(&GetServicesLock(), true);
  delete g_exitCallbacks;
  // Null lets a later registration start a new set and makes a repeated free harmless.
  g_exitCallbacks = nullptr;
}

unsigned long long GetApplicationMainThreadID() { return g_mainThreadId.load(); }

void SetApplicationMainThreadID(unsigned long long id) { g_mainThreadId = id; }
