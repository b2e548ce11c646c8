// Start-up and shut-down of the engine library, reference counted so that
// several modules of one process start and stop it independently; the
// library's resource module; the crash-handler set-up the hosts call; the
// two window messages of the optimizer window's ratio bar; and the file the
// engine is working on, which a crash report carries.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"

// Bits of the flag word of InitTessarin (other bits are ignored).
enum : unsigned int {
  TESSARIN_JOIN_RESOURCES = 0x100,  // join the caller's resource chain, on every call
};

// The first call switches the calling thread to English when the marker
// file "TessorEnglishCheck.txt" lies in the application folder, and records
// the launch of this build; later calls only count.
void InitTessarin(unsigned int flags);
// Counts one start-up down; nothing is undone. An unmatched call does
// nothing.
void CloseTessarin(unsigned int flags);
// The start count (0 when the library is not started).
int GetTessarinStartCount();
// The library's own module, through which other modules reach its
// resources.
HINSTANCE TessorResourceHandle();

// Installs (true) or removes (false) the process's crash handler for the
// engine. On installation, a file the previous run was working on when it
// ended (the profile value "settings"/"CurrentOptimizedFile") is put into an
// error report at once, and the value is cleared, so that it is reported
// once. A crash while a file is being worked on makes the crash report a
// files report.
void SetupTessorCrashHandler(bool install);

// The file being optimised or batch-processed: the profile value
// "settings"/"CurrentOptimizedFile", kept also where the crash handler can
// read it without allocating. An empty path clears it.
void TessorSetCurrentOptimizedFile(const CXTString<wchar_t>& path);
CXTString<wchar_t> TessorGetCurrentOptimizedFile();

// Builds an error report holding files (those that exist) beside the
// report record of the installed crash handler, bundles it in the user's
// data folder and logs where it is kept. The bundle's path; "" without a
// handler or when nothing could be bundled. Nothing is sent anywhere: the
// report leaves the machine only when the user chooses to send it.
CXTString<wchar_t> TessorGenerateFilesErrorReport(const CXStringArrayW& files);

// The registered messages "DifferOptimize" and "DifferSelection".
UINT GetDifferOptimizeMessage();
UINT GetDifferSelectionMessage();

// The upgrade check's settings of the product: version 13.0 and the
// maker's server named by the application profile's "settings" value
// "upgradeServer" (default https://www.kelvane.com).
void SetupTessorUpgradeSettings();
