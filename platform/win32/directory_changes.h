// Change reading on folders, over inotify: a watch is opened on a folder
// (and, with subtree, on every folder below it, including those made
// later), and ReadDirectoryChangesW gives what changed since the last read
// as FILE_NOTIFY_INFORMATION records, without waiting. Nothing needs a
// privilege.
#pragma once

#include "platform/win32/windows_types.h"

inline constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x1;
inline constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x2;
inline constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x4;
inline constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x8;
inline constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x10;

inline constexpr DWORD FILE_ACTION_ADDED = 1;
inline constexpr DWORD FILE_ACTION_REMOVED = 2;
inline constexpr DWORD FILE_ACTION_MODIFIED = 3;
inline constexpr DWORD FILE_ACTION_RENAMED_OLD_NAME = 4;
inline constexpr DWORD FILE_ACTION_RENAMED_NEW_NAME = 5;

struct FILE_NOTIFY_INFORMATION {
  DWORD NextEntryOffset;  // 0 for the last record
  DWORD Action;
  DWORD FileNameLength;   // in bytes, without a terminator
  wchar_t FileName[1];    // relative to the watched folder
};

struct DirectoryWatch;

// Null when the folder cannot be watched (missing, not a folder, no
// descriptor left).
DirectoryWatch* OpenDirectoryWatch(const wchar_t* folder, BOOL subtree, DWORD filter);
// Fills buffer with the records of the changes read so far and sets
// returned to their bytes (0 with nothing new). When changes were lost (the
// kernel's queue overflowed, or they do not fit the buffer) it returns TRUE
// with returned 0 and the lost flag set: the caller must look at the whole
// folder again. FALSE for a closed or bad watch.
BOOL ReadDirectoryChangesW(DirectoryWatch* watch, void* buffer, DWORD length, DWORD* returned, BOOL* lost);
// Stops the watch and frees its descriptor.
void CloseDirectoryWatch(DirectoryWatch* watch);
// How many watches are open in the process.
int OpenDirectoryWatchCount();
