#include "qorltools/services/app_services.h"

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/services_lock.h"
#include "qorltools/runtime/xthread.h"

namespace {

// Start-up and shut-down run on one thread, before and after the other
// threads of the program.
int g_libraryUseCount = 0;
bool g_applicationStarted = false;

// --- fatal signals ---------------------------------------------------------------

constexpr int kFatalSignals[] = {SIGSEGV, SIGFPE, SIGILL};
struct sigaction g_previousHandlers[3];
bool g_handlersInstalled = false;

const char* FatalSignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    default:
      return nullptr;
  }
}

// A fault cannot be turned into an exception of the faulting thread: the
// compiler gives no unwinding from inside a signal handler. The handler
// writes one line to the log and to the error stream, then lets the
// system's default action end the process (core dump). Only functions safe
// in a signal handler are used.
void FatalSignalHandler(int signal) {
  const char* name = FatalSignalName(signal);
  if (name == nullptr) return;
  char line[64] = "Fatal signal ";
  std::strcat(line, name);
  std::strcat(line, "\n");
  WriteLogFromSignal(line);
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

void InstallSignalHandlers() {
  if (g_handlersInstalled) return;
  struct sigaction action {};
  action.sa_handler = &FatalSignalHandler;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    ::sigaction(kFatalSignals[i], &action, &g_previousHandlers[i]);
  }
  g_handlersInstalled = true;
}

void RestoreSignalHandlers() {
  if (!g_handlersInstalled) return;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &g_previousHandlers[i], nullptr);
  g_handlersInstalled = false;
}

}  // namespace

// --- library level -----------------------------------------------------------------

void InitQorlTools(unsigned int) {
  if (++g_libraryUseCount == 1) InitKelvaneApplication(nullptr, nullptr, APPLICATION_ALL, nullptr);
}

void CloseQorlTools(unsigned int) {
  if (g_libraryUseCount == 0) return;
  if (--g_libraryUseCount == 0) CloseKelvaneApplication(APPLICATION_ALL);
}

HINSTANCE QorlToolsResourceHandle() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&QorlToolsResourceHandle), &info) == 0) return nullptr;
  return info.dli_fbase;
}

// --- application level ----------------------------------------------------------

void InitKelvaneApplication(const char*, const wchar_t* applicationPath, unsigned int flags,
                            const wchar_t* logFile) {
  if (g_applicationStarted) return;
  g_applicationStarted = true;

  SetApplicationMainThreadID(CXThread::GetCurrentThreadID());
  OMPInitMaxThreadCount();
  if (logFile != nullptr) SetLogFile(logFile, LOGFILE_NEW, LOGLEVEL_ALL);
  if (IsLogFileEnabled()) {
    WriteToLogFile(
        L"InitKelvaneApplication\n%d core will be used by default (use OMPSetMaxThreadCount, or define "
        L"OMP_NUM_THREADS under linux, to change the behavior)\n",
        OMPGetMaxThreadCount());
  }
  if (applicationPath != nullptr) SetApplicationPath(applicationPath);
  if (flags & APPLICATION_FILE_REGISTRY) fileInitRegisteredFiles();
  // The host's run time has no invalid-parameter handler: its functions
  // report invalid arguments by their results already.
  if (flags & APPLICATION_SIGNAL_HANDLER) InstallSignalHandlers();

  CXTString<wchar_t> folder;
  {
    CXSingleLock lock(&GetServicesLock(), true);
    folder = GetApplicationPath(true);
  }
  SetPluginsDirectory(folder, true);
}

void CloseKelvaneApplication(unsigned int flags) {
  if (!g_applicationStarted) return;
  g_applicationStarted = false;

  if (flags & APPLICATION_SIGNAL_HANDLER) RestoreSignalHandlers();
  if (flags & APPLICATION_FILE_REGISTRY) fileCloseRegisteredFiles();
  RunApplicationExitCallbacks();
  FreeLogFile();

  if (flags & APPLICATION_FREE_REGISTRIES) {
    FreeApplicationExitCallbacks();
    FreeThreadTree();
    FreeApplicationPaths();
    // The run-time class registry stays: classes register once, from the
    // static initialisation of their libraries, and a later start-up must
    // still create them by name when it reads archives.
  }
}
