// The crash reporter: a helper process forked when the crash handler is
// installed, while the process is sound, that waits on a pipe. A report
// only writes its request to the pipe and waits for the answer, which is
// safe in a signal handler; the helper, outside the crash, stops every
// thread of the reporting process (ptrace), writes the stack of each with
// its symbols and source lines and, for a fatal crash, bundles the report
// and leaves the marker through which the next start offers it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"

// What a report asks of the helper.
struct CrashReporterRequest {
  pid_t thread = 0;             // the reporting thread, listed first
  unsigned flags = 0;           // the handler's flags word
  bool bundle = false;          // bundle the report and leave the marker
  const char* stackPath = "";   // where the stacks are written
  const char* folder = "";      // the folder of bundles and marker
  const char* markerPath = "";  // the marker of a report left for the next start
  // The files of the bundle, NUL-separated (the stacks first), and their count.
  const char* files = "";
  size_t filesBytes = 0;
};

// Forks the helper for the calling process; true when it runs (also when it
// already ran). The helper ends with the process or at CrashReporterStop.
bool CrashReporterStart();
void CrashReporterStop();
// Whether the helper of this process runs.
bool CrashReporterRunning();

// Hands the request to the helper and waits until it is done; false when
// there is no helper or it did not answer. Only async-signal-safe calls.
bool CrashReporterRun(const CrashReporterRequest& request);

// Writes the stack of every thread of process to out, the given thread
// first: one "Thread <id> (<name>)" heading per thread and one line per
// frame with its address, module, function and source line where known.
// The caller may not be one of the process's threads. False when the
// process could not be stopped.
bool CrashWriteThreadStacks(pid_t process, pid_t first, FILE* out);

// The marker of a report left for the next start: the flags word in
// decimal, the bundle's path and the path of each file bundled, one a line.
std::string CrashFormatReportMarker(unsigned flags, const std::string& bundle, const std::vector<std::string>& files);
// Reads a marker's bytes; false unless they hold a flags word and a path.
bool CrashParseReportMarker(const char* bytes, size_t size, unsigned& flags, CXTString<wchar_t>& bundle,
                            CXStringArrayW& files);
