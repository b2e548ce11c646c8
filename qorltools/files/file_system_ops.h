// File system operations of the file family beside the existence tests:
// folder tests, folders created with their parents and removed with their
// content, temporary folders and names, unique names, network names, access
// tests, the stack of current folders, file counts, dates and sizes, and the
// thin copy, delete and rename calls.
//
// Every function reports failure by its result (false, 0, "" or an all-ones
// size) and never throws for a missing or unreachable path. Folders handed
// out end with '/'.
#pragma once

#include <cstdint>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xtime.h"

// --- tests --------------------------------------------------------------------

// The path exists and is a folder, under the I/O time-out guard
// (file_timeout.h).
bool fileDirectoryExists(const CXTString<wchar_t>& path, unsigned int* timeOut = nullptr);
// A UNC name, or a path on a network file system.
bool fileIsOnNetworkDrive(const CXTString<wchar_t>& path);
// An existing regular file the process may execute.
bool fileIsExecutable(const CXTString<wchar_t>& path);

// Drive types of fileGetDriveType.
enum : unsigned int {
  FILE_DRIVE_UNKNOWN = 0,
  FILE_DRIVE_NO_ROOT = 1,
  FILE_DRIVE_REMOVABLE = 2,
  FILE_DRIVE_FIXED = 3,
  FILE_DRIVE_REMOTE = 4,
  FILE_DRIVE_CDROM = 5,
  FILE_DRIVE_RAMDISK = 6,
};
// The type of the storage that holds the path: its file system for a host
// path (the nearest existing folder above a missing one), remote for UNC
// names and network file systems, no root for a drive letter ("C:\\"),
// which names nothing on this host.
unsigned int fileGetDriveType(const CXTString<wchar_t>& path);

// The size in bytes, 0xFFFFFFFFFFFFFFFF for an unknown path (unguarded).
unsigned long long fileGetSize(const CXTString<wchar_t>& path);
// The entries of a folder, files and folders alike; with recurse each
// subfolder adds its own count. Entries on a network path and links to
// folders count one and are not entered. 0 for a path that is not a folder.
int fileGetFileCount(const CXTString<wchar_t>& folder, bool recurse);

// --- dates (local time) -----------------------------------------------------

bool fileGetCreationDate(const CXTString<wchar_t>& path, CXTime& time);
bool fileGetLastWriteDate(const CXTString<wchar_t>& path, CXTime& time);
// The host keeps no settable creation time: fileSetCreationDate fails.
bool fileSetCreationDate(const CXTString<wchar_t>& path, const CXTime& time);
bool fileSetLastWriteDate(const CXTString<wchar_t>& path, const CXTime& time);

// --- current folder -----------------------------------------------------------

// The current folder with a trailing '/' (the program's folder when the
// system cannot tell).
CXTString<wchar_t> fileGetCurrentDirectory();
// Pushes the current folder on the process-wide stack, then makes folder
// current; the folder is first tested under the time-out guard. The old
// folder is pushed even when the change fails, so every push is matched by
// one pop. True when the change succeeded.
bool filePushCurrentDirectory(const CXTString<wchar_t>& folder, unsigned int* timeOut = nullptr);
// Makes the top folder of the stack current again and removes it (also
// when the change fails); false for an empty stack or a failed change.
bool filePopCurrentDirectory();

// --- folders ----------------------------------------------------------------

// Creates the folder; withParents creates the missing folders above it as
// well and, when one level fails, removes again what this call created.
bool fileCreateDirectory(const CXTString<wchar_t>& path, bool withParents);
// Removes the folder: without content only an empty one. With content its
// files are deleted first, except those whose extension (with its dot, any
// case) is in keep, and with recurse its subfolders are cleaned and removed
// too. The cleaning never leaves the folder's tree: links are deleted as
// links, and folders of another file system mounted inside are left alone
// (a failure). A kept file leaves its folder in place, which makes the
// result false. The walk goes to the end after a failure.
bool fileRemoveDirectory(const CXTString<wchar_t>& path, bool recurse, bool withContent,
                         const CXArray<CXTString<wchar_t>>* keep);

// The folder for temporary files of this user: $TMPDIR, else
// $XDG_RUNTIME_DIR, else the system's (/tmp), else the common application
// data folder; with a trailing '/'.
CXTString<wchar_t> fileGetTmpRoot();
// A new folder name + n ("Render", "Render1", "Render2"...) in the
// temporary folder, with a trailing '/'. With create the folder is made
// atomically, private to this user (mode 0700): a name that is taken in any
// way, a link included, moves on to the next number, and folders named on
// the way in name are made private too (an existing one must be this user's
// and not a link). Once name to name + 99 are all taken, the folder made is
// name + "." + six random characters (as mkdtemp makes it). "" when it
// cannot be made. Without create the name is only a hint: another process
// may take it before the caller does.
CXTString<wchar_t> fileCreateTmpFolder(const CXTString<wchar_t>& name, bool create);
// A file name in the temporary folder after the last component of name,
// made unique as fileCreateUniqueName does. A hint only: create the file
// exclusively (O_CREAT | O_EXCL) and ask again when that fails.
CXTString<wchar_t> fileCreateTmpName(const CXTString<wchar_t>& name);
// path (cut to maxNameLength by fileCutName when that is above 0) when no
// entry of that name exists, else the first of name + n + extension that
// does not exist, n = 1, 2, 3..., as "model (1).obj" with spaced, else
// "model1.obj". A hint only, as for fileCreateTmpName. "" when no number
// is free.
CXTString<wchar_t> fileCreateUniqueName(const CXTString<wchar_t>& path, bool spaced, int maxNameLength);

// result = path. The host has no mapped drives and no disk shares: true
// only for a path that is a UNC name already.
bool fileConvertToUNCPath(const CXTString<wchar_t>& path, CXTString<wchar_t>& result);

// Access flags of fileCheckAccess.
enum : unsigned int {
  FILE_ACCESS_READ = 0x1,
  FILE_ACCESS_WRITE = 0x2,
  FILE_ACCESS_SHARE_READ = 0x4,   // sharing is not enforced on this host
  FILE_ACCESS_SHARE_WRITE = 0x8,
  FILE_ACCESS_CREATE = 0x10,      // could the file be created (or opened read-write)
};
// Opens the file with the access asked and closes it at once; nothing is
// read or written. With FILE_ACCESS_CREATE a missing file is created and
// removed again. False for folders.
bool fileCheckAccess(const CXTString<wchar_t>& path, unsigned int flags);

// --- files ------------------------------------------------------------------

bool fileCopy(const CXTString<wchar_t>& source, const CXTString<wchar_t>& target, bool failIfExists);
bool fileDelete(const CXTString<wchar_t>& path);
// An existing target is never replaced.
bool fileRename(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath);
// Asks the user whether the existing file may be replaced (Yes/No); false
// on a thread marked silent.
bool fileAskForReplace(const CXTString<wchar_t>& path);

// --- remembered folders ---------------------------------------------------------

// A kind of folder that a caller remembers (the values are the callers').
enum DirectoryType : int32_t {};

// Folders remembered by kind.
class CCurrentDir {
 public:
  CCurrentDir() = default;
  CCurrentDir(const CCurrentDir& other) = default;
  CCurrentDir& operator=(const CCurrentDir& other) = default;
  virtual ~CCurrentDir() = default;

  // The folder stored for the kind, "" when none; the first argument is
  // not read.
  CXTString<wchar_t> GetDirectory(CXTString<wchar_t>& unused, DirectoryType type) const;
  // Stores the folder for the kind and returns the one stored before.
  CXTString<wchar_t> SetDirectory(CXTString<wchar_t>& folder, DirectoryType type);

 private:
  CHashMap<DirectoryType, DirectoryType, CXTString<wchar_t>> m_folders;
};
