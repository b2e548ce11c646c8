// The log file: one per process, shared by every library and program. Each
// text is formatted printf-style (Windows conversions), prefixed by the
// writing thread's indentation, filtered by the process-wide level against
// that indentation and written at once, so that the log is complete when the
// process crashes. The file is UTF-16LE text opened by a byte-order mark;
// the caller supplies the line ends ("\n", no carriage return is added).
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

enum LogFileMode : int32_t {
  LOGFILE_NEW = 0,     // create a new file (an existing one is emptied)
  LOGFILE_APPEND = 1,  // append to the file, creating it when missing
  LOGFILE_UNIQUE = 2,  // create a file under a free name: "name (1).ext", ...
};

// Log levels: every line, no line; any other value n writes the lines of
// threads indented by at most n tabs.
inline constexpr unsigned int LOGLEVEL_ALL = 0xFFFFFFFFu;
inline constexpr unsigned int LOGLEVEL_NONE = 0xFFFFFFFEu;

// Opens the log (a path without folder goes to the user data folder) and
// writes its banner; false when a log is open already or the file cannot
// be opened.
bool SetLogFile(const CXTString<wchar_t>& path, LogFileMode mode, unsigned int level);
// Closes the log; false when none was open. The indentations stay.
bool CloseLogFile();
// A log is open and a line of the calling thread would be written.
bool IsLogFileEnabled();
// Sets the level; returns the previous one.
unsigned int SetLogLevel(unsigned int level);

void WriteToLogFile(const wchar_t* format, ...);
void WriteToLogFile(const char* format, ...);

// Deepens or reduces the calling thread's indentation by one tab; returns
// the new depth (0 when no log was ever opened).
unsigned int LogFileAddTab(bool add);
// Takes or releases the services lock, so that several texts of one thread
// stay together. Every LogLock(true) needs one LogLock(false).
void LogLock(bool lock);

// The events log, a debugging aid: the window messages of one thread, one
// line each, in "eventsLog<n>.txt" of the user data folder (readable by
// the user alone). It starts only when the environment variable
// TESSARIN_EVENTS_LOG is "1"; LogEvents hooks the calling thread.
void LogEvents();
void UnlogEvents();
// The hook: the window layer calls it for every message it delivers. Only
// messages of the hooked thread are written; the text of a password field
// is never written, only its class.
void LogEventsMessage(UINT message, WPARAM wParam, LPARAM lParam, const wchar_t* windowText,
                      const wchar_t* className, bool passwordField);

// Not exported: application close closes the log and deletes the
// indentations; a fatal signal writes its line through WriteLogFromSignal,
// which takes no lock and allocates nothing (ASCII text only).
void FreeLogFile();
void WriteLogFromSignal(const char* text);
