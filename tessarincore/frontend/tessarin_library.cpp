// Start-up and shut-down of the engine library and its crash-handler set-up.
#include "tessarincore/frontend/tessarin_library.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/message_queue.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/crash_handler.h"
#include "qorltools/services/error_report.h"
#include "qorltools/services/online_upgrade.h"
#include "tessarincore/frontend/tessarin_resources.h"
#include "tessarincore/multiresolution/mr_scene_io.h"

namespace {

// Start-up runs on the caller's main thread during program or plug-in start
// and exit: the count is a plain integer.
int g_startCount = 0;

constexpr const wchar_t* kSettingsSection = L"settings";
constexpr const wchar_t* kCurrentFileEntry = L"CurrentOptimizedFile";
constexpr const wchar_t* kEnglishMarker = L"TessorEnglishCheck.txt";
constexpr unsigned short kEnglishLanguage = 1033;

// Report flags: a debug report, or a files report, ending the program.
constexpr unsigned int kCrashFlagsDebug = CRASH_FLAG_EXIT | CRASH_MODE_DEBUG_REPORT;  // 257
constexpr unsigned int kCrashFlagsFiles = CRASH_FLAG_EXIT | CRASH_MODE_FILE_REPORT;   // 258

// The current file as a host name, for the crash callback, which runs in a
// signal handler and may neither allocate nor read the profile. A length of
// 0 means no file; a writer clears it before changing the bytes.
constexpr size_t kCrashPathSize = 4096;
char g_crashPath[kCrashPathSize];
std::atomic<size_t> g_crashPathLength{0};

void CacheCrashPath(const CXTString<wchar_t>& path) {
  g_crashPathLength.store(0, std::memory_order_release);
  if (path.IsEmpty()) return;
  const std::string host = xHostPath(path);
  if (host.empty() || host.size() >= kCrashPathSize) return;
  std::memcpy(g_crashPath, host.data(), host.size());
  g_crashPath[host.size()] = 0;
  g_crashPathLength.store(host.size(), std::memory_order_release);
}

// Whether the cached file exists; only calls that are safe in a signal
// handler.
bool CachedCrashFileExists() {
  const size_t length = g_crashPathLength.load(std::memory_order_acquire);
  if (length == 0) return false;
  struct stat st;
  return ::stat(g_crashPath, &st) == 0;
}

// Runs of the program side by side share the profile, and with it
// "CurrentOptimizedFile": a name found there at start-up may be another
// run's file in progress, not one a crashed run left. A run that names a
// file holds a shared lock on this file until it clears the name; the
// system drops the lock when the run ends, crashed or not. At start-up the
// name is a crashed run's only when the lock is free.
std::string BusyLockPath() {
  const std::string folder = xHostPath(GetUserApplicationDataPath(nullptr));
  if (folder.empty()) return {};
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return (std::filesystem::path(folder) / "CurrentOptimizedFile.lock").string();
}

int OpenBusyLock() {
  const std::string path = BusyLockPath();
  return path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool Lock(int fd, int operation) {
  while (::flock(fd, operation) != 0)
    if (errno != EINTR) return false;
  return true;
}

// The lock this run holds while it names a file; -1 when it names none.
int g_busyLock = -1;

void HoldBusyLock(bool busy) {
  if (busy == (g_busyLock >= 0)) return;
  if (!busy) {
    ::close(g_busyLock);  // drops the lock
    g_busyLock = -1;
    return;
  }
  const int fd = OpenBusyLock();
  if (fd < 0) return;
  if (Lock(fd, LOCK_SH))
    g_busyLock = fd;
  else
    ::close(fd);
}

CXTString<wchar_t> ReadCurrentFile() {
  const CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? profile->GetProfileString(kSettingsSection, kCurrentFileEntry, L"")
                            : CXTString<wchar_t>();
}

// Called by the crash handler with itself: a crash while a file is worked on
// makes a files report. The file goes into a report at the next
// installation, outside the crash (the profile still names it).
int TessorCrashCallback(CCrashHandler* handler) {
  handler->SetFlags(CachedCrashFileExists() ? kCrashFlagsFiles : kCrashFlagsDebug);
  return 1;
}

UINT RegisteredMessage(const wchar_t* name) { return RegisterWindowMessage(name); }

// The two messages are registered when the library loads.
const bool g_messagesRegistered = [] {
  GetDifferOptimizeMessage();
  GetDifferSelectionMessage();
  return true;
}();

}  // namespace

void InitTessarin(unsigned int flags) {
  if (flags & TESSARIN_JOIN_RESOURCES) JoinTessarinResources();
  if (++g_startCount > 1) return;
  if (fileExists(GetApplicationPath(true) + kEnglishMarker)) {
    SetThreadLanguage(kEnglishLanguage);
    xSetThreadResourceLanguage(XLANG_ENGLISH_US);
  }
  IsFirstLaunch(nullptr, true, false, nullptr, nullptr);
  // Scenes can be written as multiresolution files.
  CMRSceneIo::Register();
}

void CloseTessarin(unsigned int) {
  if (g_startCount == 0) return;
  if (--g_startCount == 0) CMRSceneIo::Unregister();
}

int GetTessarinStartCount() { return g_startCount; }

HINSTANCE TessorResourceHandle() { return TessarinStringModule(); }

void SetupTessorCrashHandler(bool install) {
  if (!install) {
    CrashUninstall();
    return;
  }
  CrashInstall(&TessorCrashCallback, nullptr, nullptr, kCrashFlagsDebug);
  // An installation starts with no file of its own. Held alone, the lock
  // keeps other runs from naming a file while the name found is reported
  // and cleared; when another run holds it, the name may be that run's.
  // Without a lock file the name is taken as left, as it always was.
  HoldBusyLock(false);
  const int idle = OpenBusyLock();
  if (idle >= 0 && !Lock(idle, LOCK_EX | LOCK_NB)) {
    ::close(idle);
    CacheCrashPath(CXTString<wchar_t>());
    return;
  }
  const CXTString<wchar_t> left = ReadCurrentFile();
  CacheCrashPath(left);
  if (!left.IsEmpty() && fileExists(left) && CrashGetHandler() != nullptr) {
    CXStringArrayW files;
    files.Add(left);
    TessorGenerateFilesErrorReport(files);
    TessorSetCurrentOptimizedFile(CXTString<wchar_t>());
  }
  if (idle >= 0) ::close(idle);
}

void TessorSetCurrentOptimizedFile(const CXTString<wchar_t>& path) {
  CacheCrashPath(path);
  // The lock is held before a name is written and dropped after it is
  // cleared: a run starting meanwhile never takes the name for a crash's.
  if (!path.IsEmpty()) HoldBusyLock(true);
  // Each write of the profile puts the whole file back safely on the disk:
  // a value it holds already is not written again (a file's own empty
  // value before the batch's, the same file twice).
  if (CApplicationProfile* profile = GetApplicationProfile())
    if (ReadCurrentFile() != path) profile->WriteProfileString(kSettingsSection, kCurrentFileEntry, path);
  if (path.IsEmpty()) HoldBusyLock(false);
}

CXTString<wchar_t> TessorGetCurrentOptimizedFile() { return ReadCurrentFile(); }

CXTString<wchar_t> TessorGenerateFilesErrorReport(const CXStringArrayW& files) {
  CCrashHandler* handler = CrashGetHandler();
  if (handler == nullptr) return CXTString<wchar_t>();
  handler->AddFiles(files);
  _CR_EXCEPTION_INFO info{};
  info.size = sizeof info;
  info.exceptionType = kCrashStructured;
  // The report, the stacks and the files of the handler's map, bundled,
  // kept and offered.
  handler->ExceptionOccurs(&info, CRASH_MODE_FILE_REPORT);
  return handler->ReportWritten() ? handler->GetLastBundle() : CXTString<wchar_t>();
}

UINT GetDifferOptimizeMessage() {
  static const UINT message = RegisteredMessage(L"DifferOptimize");
  return message;
}

UINT GetDifferSelectionMessage() {
  static const UINT message = RegisteredMessage(L"DifferSelection");
  return message;
}

void SetupTessorUpgradeSettings() {
  XOnlineUpgradeSettings upgrade = GetOnlineUpgradeSettings();
  upgrade.majorVersion = 13;
  upgrade.minorVersion = 0;
  upgrade.versionText = L"13.0";
  const CXTString<wchar_t> server = L"https://www.kelvane.com";
  const CApplicationProfile* profile = GetApplicationProfile();
  upgrade.webServer = profile != nullptr ? profile->GetProfileString(L"settings", L"upgradeServer", server) : server;
  SetOnlineUpgradeSettings(upgrade);
}
