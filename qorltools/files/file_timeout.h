// The I/O time-out guard of the file family: tests that touch the disk must
// not hang on a slow or unreachable network path.
//
// A time-out is a limit in milliseconds passed by pointer. Bit 0x80000000
// asks for the guard whatever the path (it is cleared in the caller's
// variable when the call starts); without it only network paths are
// guarded: UNC names ("\\\\server\\share\\...") and paths on a network file
// system (NFS, CIFS/SMB, AFS, Ceph, GlusterFS, 9p, WebDAV, sshfs), as the
// mount table tells without touching the path. 0 and 0xFFFFFFFF mean no
// guard. When the limit expires the caller's variable becomes 0xFFFFFFFF.
#pragma once

#include "qorltools/runtime/xstring.h"

// The value left in the caller's variable by an expired limit.
inline constexpr unsigned int kFileTimeOutExpired = 0xFFFFFFFFu;
// The bit that guards any path.
inline constexpr unsigned int kFileTimeOutAnyPath = 0x80000000u;

// A system query on one path. It gets its own copy of the path, so it may
// go on running after its caller stopped waiting for it.
using FileQuery = bool (*)(const CXTString<wchar_t>& path);

// Runs query(path) under the caller's time-out. Unguarded, it runs on the
// calling thread. Guarded, it runs on a worker thread that owns a copy of
// the path and its own result, and the caller waits at most the limit: on
// expiry the result is false and *timeOut becomes 0xFFFFFFFF, while the
// blocked worker finishes on its own and its result is dropped. A host
// cannot interrupt a system call blocked on a network file system, so this
// is how the caller gets its answer in time. The query must not change
// state the caller relies on: a late worker would change it after the
// caller gave up.
bool fileGuardedQuery(const CXTString<wchar_t>& path, unsigned int* timeOut, FileQuery query);

// Operations of fileTimeOut.
enum IoTimeOut : int {
  ioTimeOutCreateForNetwork = 0,  // a guard that arms only for network paths
  ioTimeOutCreate = 1,            // a guard that arms for any path
  ioTimeOutStart = 2,             // start watching the calling thread
  ioTimeOutStop = 3,              // stop watching; true when the limit expired
  ioTimeOutDelete = 4,            // delete the guard (guard becomes null)
};

// A guard around the caller's own call: create it (operations 0 and 1,
// always true; operation 0 needs the path, and 0 or 0xFFFFFFFF leave it
// unarmed), start watching, make the call, stop watching, delete it. The
// watchdog notes when the limit passes; the host gives no way to cancel
// another thread's blocked system call, so the caller's call runs to its
// end and learns from operation 3 that it was too slow. Operations 2 to 4
// return false for a null guard, unknown operations false.
bool fileTimeOut(IoTimeOut operation, void*& guard, const CXTString<wchar_t>* path, unsigned int timeOut);

// --- for tests --------------------------------------------------------------

// Called with the path by every query of fileGuardedQuery before the query
// itself, on the thread that runs it; a test makes it block to stand for a
// slow primitive. Null removes it.
using FileTimeOutHook = void (*)(const CXTString<wchar_t>& path);
void fileSetTimeOutTestHook(FileTimeOutHook hook);
// The number of guarded queries whose worker has not finished yet.
int fileGetRunningGuardedQueries();
