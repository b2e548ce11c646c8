// The x primitives: the one layer through which the foundation library
// calls the host's file, folder, path, stream and thread services.
//
// Each primitive does one system call or a short fixed sequence of them,
// converts between the host's forms and the library's (wide strings, CXTime
// values, XFILE_ATTRIBUTE bits, file error causes), and reports failure by
// its result, never by an exception. A failure leaves the thread's last
// error (GetLastError, in Windows error codes) as the failing call set it,
// for xOsErrorToFileError and xGetLastErrorMessage.
//
// Paths are host paths: both '/' and '\\' separate when parsing, '/' is
// produced; drive roots ("C:\\") and UNC names ("\\\\server\\share") are
// recognised in text but never produced. Names are handed to the host in
// UTF-8 with every '\\' read as '/', and compare case-sensitively. Paths of
// MAX_PATH (260) characters and more are refused where the limit applies.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

class CXTime;

// The library's attribute bits of a file.
enum XFILE_ATTRIBUTE : uint32_t {
  XFILE_ATTRIBUTE_NORMAL = 0x1,
  XFILE_ATTRIBUTE_READONLY = 0x2,
  XFILE_ATTRIBUTE_HIDDEN = 0x4,
  XFILE_ATTRIBUTE_FOLDER = 0x8,
};

// One entry found by a folder search.
struct XFIND_RECORD {
  CXTString<wchar_t> name;  // without its folder
  uint32_t attributes = 0;  // XFILE_ATTRIBUTE bits
  uint64_t size = 0;        // bytes
};

// What xGetFileInfo knows of a path.
struct XFILE_STATUS {
  uint32_t attributes = 0;  // XFILE_ATTRIBUTE bits
  int64_t size = -1;        // bytes; -1 when unknown
};

// 1 lowest, 2 below normal, 3 normal, 4 above normal, 5 highest; any other
// value sets normal priority.
using xThreadPriority = int;

// A thread function: its result gives the exit code (true 0, false
// 0xFFFFFFFF).
using XTHREAD_FUNCTION = bool (*)(void*);

// Bits of the thread record's state word; the other bits are the creation
// flags given at the start.
inline constexpr uint32_t XTHREAD_STATE_SUSPENDED = 0x1;
inline constexpr uint32_t XTHREAD_STATE_RUNNING = 0x100;

// The system thread record embedded in a thread object.
struct XTHREAD_RECORD {
  void* handle = nullptr;     // null before the start and after xCloseThread
  uint32_t state = 0;         // XTHREAD_STATE_* and the creation flags
  xThreadPriority priority = 0;  // last set; 0 when the system refused it
  uint64_t threadId = 0;      // the system thread id; 0 before the start
};

// The exit code of a thread that has not ended yet.
inline constexpr DWORD XTHREAD_STILL_ACTIVE = 259;

// A recursive in-process lock.
struct XCRITICAL_SECTION {
  pthread_mutex_t mutex;
};

// --- files and folders by path ----------------------------------------------

// Host names, the one conversion every host call uses: a wide path as the
// host's name, every '\\' read as '/' (false, or empty, when the text
// cannot be converted), and a host name as wide text. Names keep their
// bytes both ways, UTF-8 or not.
bool xHostPath(const wchar_t* path, std::string& host);
std::string xHostPath(const CXTString<wchar_t>& path);
CXTString<wchar_t> xFromHostName(const char* name);
CXTString<wchar_t> xFromHostName(const std::string& name);

// The encoding of text written for a person (the terminal, logs, reports):
// the user's locale's. UTF-8 for a UTF-8 locale and for the plain C locale,
// whose host names are UTF-8 too; the ANSI code page for a Latin single-byte
// locale. Stored forms keep the encodings of their layouts.
xStringEncoding xUserTextEncoding();

// Creates one folder (no parents); true when created or already there.
bool xCreateDirectory(const CXTString<wchar_t>& path);
// Removes one empty folder.
bool xRemoveDirectory(const CXTString<wchar_t>& path);
// Copies a file with its permissions and last write time; with failIfExists
// an existing target makes it fail. A file is never copied onto itself.
bool xCopyFile(const CXTString<wchar_t>& source, const CXTString<wchar_t>& target, bool failIfExists);
bool xDeleteFile(const CXTString<wchar_t>& path);
// Renames or moves a file or folder; an existing target is never replaced.
// A file moves across file systems by copy and delete, a folder does not.
bool xMoveFile(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath);
// Attributes 0 and size -1 first; filled and true when the path exists.
bool xGetFileInfo(const CXTString<wchar_t>& path, XFILE_STATUS& status);
// which: 1 creation, 2 last write, 3 last access; as a local time value.
// Creation is the file system's birth time where it records one, else the
// last write time.
bool xGetFileTime(CXTime& time, const CXTString<wchar_t>& path, int which);
// which: 2 last write, 3 last access. The host keeps no settable creation
// time: which = 1 fails with ERROR_NOT_SUPPORTED.
bool xSetFileTime(const CXTime& time, const CXTString<wchar_t>& path, int which);
// The current folder with a trailing '/'; when the host cannot tell, the
// program's folder (without one) and false.
bool xGetCurrentDirectory(CXTString<wchar_t>& path);
bool xSetCurrentDirectory(const CXTString<wchar_t>& path);
// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'.
bool xGetTempPath(CXTString<wchar_t>& path);
// The full file name of the running program.
CXTString<wchar_t> xGetModuleFileName();
// The host has no shell namespace: the path comes back unchanged.
CXTString<wchar_t> xResolveShellPath(const CXTString<wchar_t>& path);
// target relative to the folder base ("../c/d.txt", "./name"); target
// unchanged when the roots differ.
CXTString<wchar_t> xMakeRelativePath(const CXTString<wchar_t>& base, const CXTString<wchar_t>& target,
                                     bool targetIsFolder);
// A relative path joined to base and canonicalised; an absolute path, or a
// failed canonicalisation, unchanged.
CXTString<wchar_t> xMakeAbsolutePath(const CXTString<wchar_t>& base, const CXTString<wchar_t>& path);

// The operation codes of xPathGetPart (1 and 4 are the same operation).
enum XPathPart : int {
  XPATH_PART_ROOT = 0,
  XPATH_PART_FOLDER = 1,
  XPATH_PART_LAST_COMPONENT = 2,
  XPATH_PART_FILE_NAME = 3,
  XPATH_PART_EXTENSION = 5,
  XPATH_PART_WITHOUT_EXTENSION = 6,
  XPATH_PART_CANONICAL = 7,
  XPATH_PART_QUERY = 8,
};
// The test codes of xPathCheck.
enum XPathTest : int {
  XPATH_TEST_USABLE = 1,
  XPATH_TEST_RELATIVE = 2,
  XPATH_TEST_ROOT = 3,
  XPATH_TEST_EXISTING_FOLDER = 4,
  XPATH_TEST_URL = 5,
  XPATH_TEST_UNC = 6,
  XPATH_TEST_NETWORK = 7,
  XPATH_TEST_EXECUTABLE = 8,
};

// Parts of a path, by operation code:
// 0 root; 1 and 4 folder part (without its trailing separator, a root keeps
// its own); 2 last component (without a trailing separator); 3 text after
// the last separator; 5 extension with its dot; 6 path without extension;
// 7 canonical form; 8 a URL's query (without '?'); any other code "" and
// false. success (may be null) as each operation defines it.
CXTString<wchar_t> xPathGetPart(const CXTString<wchar_t>& path, int operation, bool* success);
// Tests by code: 1 usable (not empty, below MAX_PATH); 2 relative; 3 a root;
// 4 an existing folder; 5 a URL; 6 a UNC name; 7 a network path (UNC or on
// a network file system); 8 an executable file; any other code false.
bool xPathCheck(const CXTString<wchar_t>& path, int test);
// 0 no URL, 1 a URL naming a folder (ending with '/'), 2 another URL.
int xPathGetURLKind(const CXTString<wchar_t>& path);

// The library's attribute bits of a system attribute word (all bits set,
// "unknown", gives 0).
uint32_t xAttributesFromSystem(DWORD systemAttributes);

// --- folder search ------------------------------------------------------------

// '*' and '?' wildcards in the last component ("*.*" also matches names
// without a dot). Null when nothing matches, or with ERROR_BAD_ARGUMENTS for
// a pattern of MAX_PATH characters or more; the record is cleared first.
void* xFindFirstFile(const CXTString<wchar_t>& pattern, XFIND_RECORD& record);
// The next match; at the end (or for null) the record is cleared and false.
bool xFindNextFile(void* search, XFIND_RECORD& record);
bool xFindClose(void* search);

// --- open files by handle -------------------------------------------------

// flags: access 0 read / 1 write / 2 read and write (3 reads as 0); 0x1000
// create (0x2000 with it keeps an existing file, without it truncates);
// without 0x1000 the file must exist. Sharing bits are not enforced: the
// host has no mandatory sharing. The handle is not inherited by children.
HANDLE xOpenFile(const CXTString<wchar_t>& path, unsigned int flags);
bool xCloseHandle(HANDLE handle);
// -1 for a null handle or buffer or on failure; 0 for a count of 0 or at
// the end. One call moves at most 0xFFFFFFFF bytes.
long long xReadFile(HANDLE handle, void* buffer, unsigned long long count);
long long xWriteFile(HANDLE handle, const void* buffer, unsigned long long count);
// origin 0 start, 1 current, 2 end; the new position or -1.
long long xSeekFile(HANDLE handle, long long distance, int origin);
long long xGetFilePosition(HANDLE handle);
long long xGetFileLength(HANDLE handle);
// Moves the position to length and ends the file there.
bool xSetFileLength(HANDLE handle, unsigned long long length);
bool xFlushFile(HANDLE handle);

// --- C run-time streams ---------------------------------------------------

// Wraps an open handle in a stream (which then owns it). Text streams
// (without 0x8000) translate as a Windows text stream does: "\n" is written
// as "\r\n", "\r\n" reads as "\n" and Ctrl-Z ends the text. With 0x400 the
// file holds UTF-16LE text (see xStreamPutWs); with 0x8000 as well, the
// stream is binary.
FILE* xOpenStream(HANDLE handle, unsigned int flags);
// The mode text xOpenStream builds ("w+b", "wt", "r+t", "at", ...).
const char* xStreamModeText(unsigned int flags);
// The handle under a stream; null when there is none.
HANDLE xGetStreamHandle(FILE* stream);

// Wide text on a stream from xOpenStream, as fputws and fgetws do on
// Windows: a text stream holds the ANSI code page (Windows-1252; a character
// without a form there fails with EILSEQ), a wide text stream UTF-16LE, a
// binary stream the UTF-16LE units untranslated. The host's own wide stream
// functions do not work on text streams.
// Non-negative on success, -1 on failure.
int xStreamPutWs(const wchar_t* text, FILE* stream);
// At most size - 1 characters, up to and including a line feed, then a
// terminator; null at the end of the file or on an error.
wchar_t* xStreamGetWs(wchar_t* buffer, int size, FILE* stream);
// fgets for a stream from xOpenStream, faster on text streams.
char* xStreamGetS(char* buffer, int size, FILE* stream);

// --- errors ---------------------------------------------------------------

// The calling thread's last error as a CXFileException cause (0 to 14).
int xOsErrorToFileError();
// The same mapping for a given Windows error code.
int xErrorCodeToFileError(DWORD code);
// The text of the calling thread's last error; always true.
bool xGetLastErrorMessage(CXTString<wchar_t>& message);

// --- critical sections ----------------------------------------------------

bool xInitCriticalSection(XCRITICAL_SECTION* section);
bool xEnterCriticalSection(XCRITICAL_SECTION* section);
bool xLeaveCriticalSection(XCRITICAL_SECTION* section);
bool xDeleteCriticalSection(XCRITICAL_SECTION* section);

// --- threads --------------------------------------------------------------

// Starts function(argument) on a new thread; creation flag 0x1 leaves it
// suspended until xResumeThread. stackSize 0 is the system default. False
// when the record holds a thread already or function is null.
bool xBeginThread(XTHREAD_RECORD* record, XTHREAD_FUNCTION function, void* argument,
                  xThreadPriority priority, unsigned int flags, unsigned int stackSize);
// Releases the handle and zeroes handle, id and state (not the priority).
bool xCloseThread(XTHREAD_RECORD* record);
bool xIsThreadCreated(const XTHREAD_RECORD* record);
bool xIsThreadSuspended(const XTHREAD_RECORD* record);
// A host thread that runs cannot be stopped from outside: only a thread
// that has not started running yet can be suspended (again). False,
// with ERROR_NOT_SUPPORTED and the state unchanged, for a running thread.
bool xSuspendThread(XTHREAD_RECORD* record);
bool xResumeThread(XTHREAD_RECORD* record);
bool xSetThreadPriority(XTHREAD_RECORD* record, xThreadPriority priority);
// The exit code of the thread behind a handle: XTHREAD_STILL_ACTIVE while it
// runs, 0 or 0xFFFFFFFF by its function's result, 1 when terminated.
bool xGetThreadExitCode(void* threadHandle, DWORD* exitCode);
// Ends a thread with exit code 1. The host can only ask a thread to end:
// it stops at its next cancellation point (a wait, a sleep, a read...),
// unwinding its stack.
bool xTerminateThread(void* threadHandle);
// The same for a thread started by xBeginThread, found by its id.
bool xTerminateThreadFromID(unsigned int threadId);
