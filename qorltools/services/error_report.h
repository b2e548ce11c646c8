// Error reports after a crash: the zip bundle of the report files, saving it
// elsewhere, and keeping it on disk (its path logged) when nobody is there
// to send it.
#pragma once

#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/crash_handler.h"

// The report files of the product in the user's data folder: the
// product's internal name followed by suffix (".xml" for the XML report).
CXTString<wchar_t> ErrorReportFilePath(const wchar_t* suffix);
// The suffixes of the stacks of every thread (what a developer reads in
// place of a minidump) and of the marker of a report left for the next
// start.
inline constexpr const wchar_t* kErrorReportStacks = L"-stacks.txt";
inline constexpr const wchar_t* kErrorReportMarker = L".report";

// folder + "DebugReport" (debug mode) or "FileReport" + ".zip", or the first
// free "DebugReport (1).zip", "DebugReport (2).zip"... "" when none is free.
CXTString<wchar_t> ErrorReportBundlePath(const CXTString<wchar_t>& folder, _HandlerCrashMode mode);

// Creates the bundle with every file below CCrashHandler::GetFileSizeLimit()
// under its bare name; missing or too large files are left out. A failure
// of the archive keeps what was added so far. The bundle is private to the
// user (mode 0600). Returns the number of files added.
int ErrorReportBundle(const CXTString<wchar_t>& bundle, const CXStringArrayW& files);

// Moves the bundle to target: the copy goes to a temporary name beside the
// target and is renamed into place, and the bundle is deleted only then.
// 1 on success (also when target is the bundle itself); 0 on failure, with
// the bundle and any existing target left as they were.
int SaveReport(const CXTString<wchar_t>& bundle, const CXTString<wchar_t>& target);

// Without a display the bundle stays where it is and its path goes to the
// log.
void ErrorReportKeep(const CXTString<wchar_t>& bundle);

// The report just written in the user's data folder of the product: its
// stacks and ".xml" files enter the handler's file map ("Crash dump", "Crash
// log"), and every file of the map is bundled under a new name of the
// handler's mode, kept there and logged; the bundle's path, "" when no
// bundle could be made.
CXTString<wchar_t> ErrorReportKeepLast(CCrashHandler& handler);

// Mails the bundle; call it only once the user agreed to send the report.
// The recipient is the handler's, else supportAddress; the subject the
// handler's, else "<program> crash report version <version>.". When the
// mail program took the message the bundle is deleted and 1 returned;
// otherwise the bundle stays and 0 is returned.
int MailReport(const CCrashHandler& handler, const CXTString<wchar_t>& bundle, const CXTString<wchar_t>& senderAddress,
               const CXTString<wchar_t>& body, const CXTString<wchar_t>& supportAddress,
               const CXTString<wchar_t>& version);
