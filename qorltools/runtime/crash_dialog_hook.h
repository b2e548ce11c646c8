// How the crash handler reaches the user: the crash dialog is a hook that
// the window framework installs when the library loads. Without a hook, a
// display or a user (a silent thread), nothing is shown and the caller
// keeps the report on disk.
#pragma once

#include <vector>

#include "qorltools/runtime/xstring.h"

// One file of a report: its full path and what it holds.
struct CrashReportFile {
  CXTString<wchar_t> path;
  CXTString<wchar_t> description;
};
// The files of a report, in the order they are listed to the user.
using CrashReportFiles = std::vector<CrashReportFile>;

// What the crash dialog shows.
struct CrashDialogRequest {
  unsigned flags = 0;                 // the handler's flags word (CRASH_FLAG_EXIT...)
  CXTString<wchar_t> bundle;          // the zip bundle of the report
  CrashReportFiles files;             // the report's files
  CXTString<wchar_t> supportAddress;  // where the report would be mailed
};

// What the user answered: IDOK (1) to send, with the address and the
// description typed; IDCANCEL (2) to continue or exit.
struct CrashDialogAnswer {
  int result = -1;
  CXTString<wchar_t> address;
  CXTString<wchar_t> description;
};

// Shows the crash dialog modally and answers; result -1 when it could not
// be shown.
using CrashDialogHook = CrashDialogAnswer (*)(const CrashDialogRequest& request);

// Both setters give back what was installed before.
CrashDialogHook xSetCrashDialogHook(CrashDialogHook hook);
// The dialog through the installed hook; result -1 without a hook, on a
// silent thread, or when the hook has no display.
CrashDialogAnswer xShowCrashDialog(const CrashDialogRequest& request);

// The rest of a report's user interface, installed with the dialog: the
// notification that says where an unsent report is, the save dialog that
// chooses where a report goes (false on cancel), and the technical-support
// address.
struct CrashReportHooks {
  void (*notify)(const CXTString<wchar_t>& title, const CXTString<wchar_t>& text) = nullptr;
  bool (*chooseSaveTarget)(const CXTString<wchar_t>& proposed, CXTString<wchar_t>& chosen) = nullptr;
  CXTString<wchar_t> (*supportAddress)() = nullptr;
};

CrashReportHooks xSetCrashReportHooks(const CrashReportHooks& hooks);
// Each through its hook; nothing is shown on a silent thread or without a
// hook, the save dialog then answers false and the address is empty.
void xShowCrashNotification(const CXTString<wchar_t>& title, const CXTString<wchar_t>& text);
bool xChooseCrashSaveTarget(const CXTString<wchar_t>& proposed, CXTString<wchar_t>& chosen);
CXTString<wchar_t> xCrashSupportAddress();
