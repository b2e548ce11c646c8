// The thread tree of the application services: each child thread knows its
// parent, and the cancel and silent marks of a thread also hold for every
// thread below it. Thread ids are system ids (CXThread::GetCurrentThreadID);
// where said, 0 stands for the calling thread. Every operation holds the
// services lock.
#pragma once

#include "qorltools/runtime/xarray.h"

extern "C" {

// Records parent as the parent of child (replacing an earlier one); nothing
// when both are equal or when the link would make child its own ancestor.
void AttachThread(unsigned long long child, unsigned long long parent);
// Removes the child's link to its parent; nothing when it has none.
void DetachThread(unsigned long long child);

// Marks or unmarks the thread (0: the calling thread).
void SetCancelThread(bool cancel, unsigned long long thread);
void SetSilentThread(bool silent, unsigned long long thread);

// True when the thread (0: the calling thread) or one of its ancestors is
// marked; false when no thread was ever marked.
bool ShouldCancelThread(unsigned long long thread);
bool IsSilentThread(unsigned long long thread);

}  // extern "C"

// Empties children and appends every direct child of parent, in the tree's
// slot order; returns their number (0 when there is no tree).
int GetChildThreads(unsigned long long parent, CXArray<unsigned long long, unsigned long long>& children);

// Not exported: deletes the tree and both mark sets (application close).
void FreeThreadTree();
