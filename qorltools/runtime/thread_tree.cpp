#include "qorltools/runtime/thread_tree.h"

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/services_lock.h"

namespace {

using ThreadId = unsigned long long;
using ThreadTree = CHashMap<ThreadId, ThreadId, ThreadId>;  // child -> parent
using ThreadSet = CHashTable<ThreadId>;

// All three are created on first use and guarded by the services lock.
ThreadTree* g_tree = nullptr;
ThreadSet* g_cancelled = nullptr;
ThreadSet* g_silent = nullptr;

ThreadId ResolveThread(ThreadId thread) { return thread != 0 ? thread : CXThread::GetCurrentThreadID(); }

void SetMark(ThreadSet*& set, bool mark, ThreadId thread) {
  CXSingleLock lock(&GetServicesLock(), true);
  if (set == nullptr) set = new ThreadSet(23);
  if (mark) {
    set->Insert(ResolveThread(thread));
  } else {
    set->Remove(ResolveThread(thread));
  }
}

// The thread or one of its ancestors is in the set. AttachThread keeps the
// tree free of cycles, so the walk up ends.
bool IsMarked(ThreadSet* const& set, ThreadId thread) {
  CXSingleLock lock(&GetServicesLock(), true);
  if (set == nullptr) return false;
  for (ThreadId t = ResolveThread(thread);;) {
    if (set->IsFound(t)) return true;
    if (g_tree == nullptr || !g_tree->Find(t, t)) return false;
  }
}

}  // namespace

void AttachThread(unsigned long long child, unsigned long long parent) {
  if (child == parent) return;
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_tree == nullptr) g_tree = new ThreadTree(23);
  // A child that is already an ancestor of parent would close a cycle.
  for (ThreadId up = parent; g_tree->Find(up, up);) {
    if (up == child) return;
  }
  g_tree->Insert(child, parent);
}

void DetachThread(unsigned long long child) {
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_tree != nullptr) g_tree->Remove(child);
}

void SetCancelThread(bool cancel, unsigned long long thread) { SetMark(g_cancelled, cancel, thread); }

void SetSilentThread(bool silent, unsigned long long thread) { SetMark(g_silent, silent, thread); }

bool ShouldCancelThread(unsigned long long thread) { return IsMarked(g_cancelled, thread); }

bool IsSilentThread(unsigned long long thread) { return IsMarked(g_silent, thread); }

int GetChildThreads(unsigned long long parent, CXArray<unsigned long long, unsigned long long>& children) {
  children.RemoveAll(true);
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_tree == nullptr) return 0;
  for (unsigned int pos = g_tree->GetFirst(); pos != kHashEndPosition;) {
    ThreadId child = 0;
    ThreadId itsParent = 0;
    g_tree->GetNext(pos, child, itsParent);
    if (itsParent == parent) children.Add(child);
  }
  return children.GetSize();
}

void FreeThreadTree() {
  CXSingleLock lock(&GetServicesLock(), true);
  delete g_tree;
  delete g_cancelled;
  delete g_silent;
  g_tree = nullptr;
  g_cancelled = nullptr;
  g_silent = nullptr;
}
