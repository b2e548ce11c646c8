// Start-up and shut-down of the foundation library: the library level
// (InitQorlTools, CloseQorlTools, reference counted) and the application
// level (InitKelvaneApplication, CloseKelvaneApplication), which records the
// main thread, opens the log, fixes the application and plug-ins folders,
// creates the file-type registry and installs the fatal-signal handler; the
// application exit callbacks (exit_callbacks.h), run at close in priority
// order.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/worker_count.h"

// Bits of the flag word of InitKelvaneApplication and CloseKelvaneApplication.
enum : unsigned int {
  APPLICATION_FILE_REGISTRY = 0x1,     // create / delete the file-type registry
  APPLICATION_SIGNAL_HANDLER = 0x2,    // install / put back the fatal-signal handler
  APPLICATION_INVALID_PARAMETER = 0x4, // the run-time's invalid-parameter handler
  APPLICATION_FREE_REGISTRIES = 0x10,  // at close: delete the process-wide registries
  APPLICATION_ALL = 0xFFFFFFFFu,
};

// Library start-up: the first call starts the application with every flag;
// later calls only count. Of flags only 0x100 (join the resource chain) is
// read, and the host has no resource chain to join.
void InitQorlTools(unsigned int flags);
// Library shut-down: the call that matches the first start-up closes the
// application with every flag. An unmatched call does nothing.
void CloseQorlTools(unsigned int flags);
// The module handle of the foundation library, which holds its resources.
HINSTANCE QorlToolsResourceHandle();

// Application start-up, once until the next close. reserved is not read;
// applicationPath and logFile may be null.
void InitKelvaneApplication(const char* reserved, const wchar_t* applicationPath, unsigned int flags,
                            const wchar_t* logFile);
// Application shut-down: puts back the signal handlers, deletes the
// file-type registry, runs the exit callbacks in ascending priority with the
// services lock held, closes the log and, with flag 0x10, deletes the
// process-wide registries of the services.
void CloseKelvaneApplication(unsigned int flags);
