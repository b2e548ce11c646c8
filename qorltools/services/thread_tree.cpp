/*
 * Keeps a child-to-parent map of threads and two sets of marked threads, one for cancelling and
 * one for silence. A mark also counts for the descendants of the marked thread, because a query
 * walks up the parent links until it meets a marked thread or one without a parent. FreeThreadTree
 * drops all three containers; later calls create them again as needed.
 */
#include "qorltools/services/thread_tree.h"

#include <unordered_map>
#include <unordered_set>

#include "qorltools/services/services_lock.h"

namespace {

using ThreadTree = std::unordered_map<unsigned long long, unsigned long long>;  // child -> parent
using ThreadSet = std::unordered_set<unsigned long long>;

// All three are created on first use and guarded by the services lock.
ThreadTree* g_tree = nullptr;
ThreadSet* g_cancelled = nullptr;
ThreadSet* g_silent = nullptr;

// Marks and their queries take 0 as the calling thread; the attach, detach and child functions use
// the number as given.
unsigned long long ResolveThread(unsigned long long thread) {
  return thread != 0 ? thread : CXThread::GetCurrentThreadID();
}

// The pointer comes by reference, so that the set created here is stored in the global the caller
// named.
void SetMark(ThreadSet*& set, bool mark, unsigned long long thread) {
  CXSingleLock lock(&GetServicesLock(), true);
  if (set == nullptr) {
    set = new ThreadSet;
    set->reserve(23);
  }
  if (mark) {
    set->insert(ResolveThread(thread));
  } else {
    set->erase(ResolveThread(thread));
  }
}

// The thread or one of its ancestors is in the set. AttachThread keeps the
// tree free of cycles, so the walk up ends.
bool IsMarked(ThreadSet* const& set, unsigned long long thread) {
  CXSingleLock lock(&GetServicesLock(), true);
  if (set == nullptr) return false;
  for (unsigned long long t = ResolveThread(thread);;) {
    if (set->count(t) != 0) return true;
    if (g_tree == nullptr) return false;
    auto parent = g_tree->find(t);
    if (parent == g_tree->end()) return false;
    t = parent->second;
  }
}

}  // namespace

void AttachThread(unsigned long long child, unsigned long long parent) {
  if (child == parent) return;
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_tree == nullptr) {
    g_tree = new ThreadTree;
    g_tree->reserve(23);
  }
  // A child that is already an ancestor of parent would close a cycle.
  for (auto up = g_tree->find(parent); up != g_tree->end(); up = g_tree->find(up->second)) {
    // With 2 under 1 and 3 under 2, attaching 1 under 3 finds parent 2, then parent 1, which is
    // the child, and changes nothing.
    if (up->second == child) return;
  }
  (*g_tree)[child] = parent;
}

// Only the link upwards goes: the thread's own children stay under it, and its marks stay in the
// sets.
void DetachThread(unsigned long long child) {
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_tree != nullptr) g_tree->erase(child);
}

void SetCancelThread(bool cancel, unsigned long long thread) { SetMark(g_cancelled, cancel, thread); }

void SetSilentThread(bool silent, unsigned long long thread) { SetMark(g_silent, silent, thread); }

bool ShouldCancelThread(unsigned long long thread) { return IsMarked(g_cancelled, thread); }

bool IsSilentThread(unsigned long long thread) { return IsMarked(g_silent, thread); }

int GetChildThreads(unsigned long long parent, CXArray<unsigned long long, unsigned long long>& children) {
  children.RemoveAll(true);
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_tree == nullptr) return 0;
  // Direct children only, in the map's unspecified order.
  for (const auto& [child, itsParent] : *g_tree) {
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
