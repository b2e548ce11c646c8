#include "qorltools/services/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_services.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/services_lock.h"


namespace {

using String = CXTString<wchar_t>;
using IndentMap = CHashMap<unsigned long long, unsigned long long, String*>;

// The open log's descriptor (-1: none) and level are read without the lock
// for the shortcuts; the descriptor changes under the services lock only.
std::atomic<int> g_logFd{-1};
std::atomic<unsigned int> g_level{LOGLEVEL_ALL};
// Guarded by the services lock.
bool g_needsByteOrderMark = false;
IndentMap* g_indents = nullptr;

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes text as UTF-16LE units, the byte-order mark first in an empty file.
// The caller holds the services lock.
void WriteUnits(int fd, const String& text) {
  if (g_needsByteOrderMark) {
    static const uint8_t kByteOrderMark[2] = {0xFF, 0xFE};
    WriteAll(fd, kByteOrderMark, sizeof kByteOrderMark);
    g_needsByteOrderMark = false;
  }
  const int64_t units = xUtf16Count(text, text.GetLength());
  if (units <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(units) * 2);
  xToUtf16LE(text, text.GetLength(), bytes.data());
  WriteAll(fd, bytes.data(), bytes.size());
}

String* FindIndent(unsigned long long thread) {
  if (g_indents == nullptr) return nullptr;
  String** entry = g_indents->Find(thread);
  return entry != nullptr ? *entry : nullptr;
}

void DeleteIndents() {
  if (g_indents == nullptr) return;
  for (unsigned int pos = g_indents->GetFirst(); pos != kHashEndPosition;) {
    String* indent = nullptr;
    g_indents->GetNext(pos, indent);
    delete indent;
  }
  delete g_indents;
  g_indents = nullptr;
}

// The first of path, "name (1).ext", "name (2).ext"... that does not exist.
String UniqueName(const String& path) {
  if (!fileExists(path)) return path;
  const String extension = fileGetExtension(path);
  const String stem = path.Left(path.GetLength() - extension.GetLength());
  String candidate;
  for (int n = 1;; ++n) {
    candidate.Format(L"%s (%d)%s", static_cast<const wchar_t*>(stem), n, static_cast<const wchar_t*>(extension));
    if (!fileExists(candidate)) return candidate;
  }
}

int OpenLog(const String& path, LogFileMode mode) {
  const std::string host = xHostPath(path);
  if (host.empty()) return -1;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == LOGFILE_APPEND ? 0 : O_TRUNC);
  const int fd = ::open(host.c_str(), flags, 0644);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    return -1;
  }
  g_needsByteOrderMark = status.st_size == 0;
  return fd;
}

// Writes an already formatted text for the calling thread, under the lock.
// The main thread's indentation, when it has one, is the one used.
template <class Format>
void WriteFormatted(Format format) {
  if (g_logFd.load() < 0 || g_level.load() == LOGLEVEL_NONE) return;
  CXSingleLock lock(&GetServicesLock(), true);
  const int fd = g_logFd.load();
  if (fd < 0) return;
  const unsigned int level = g_level.load();
  const String* indent = FindIndent(CXThread::GetCurrentThreadID());
  if (indent != nullptr && static_cast<unsigned int>(indent->GetLength()) > level) return;
  if (const String* mainIndent = FindIndent(GetApplicationMainThreadID())) {
    if (static_cast<unsigned int>(mainIndent->GetLength()) > level) return;
    indent = mainIndent;
  }
  String text = format();
  if (indent != nullptr) text = *indent + text;
  WriteUnits(fd, text);
}

// The log takes the lines that the lower layers write.
void WriteLogLine(const wchar_t* line) {
  if (line != nullptr) WriteFormatted([&] { return String(line); });
}

const bool g_logHookInstalled = [] {
  xSetLogLineHook(&WriteLogLine);
  return true;
}();

}  // namespace

bool SetLogFile(const CXTString<wchar_t>& path, LogFileMode mode, unsigned int level) {
  if (g_logFd.load() >= 0) return false;
  g_level = level;
  String full = path;
  if (full.Find(L'/') < 0 && full.Find(L'\\') < 0) full = GetUserApplicationDataPath(nullptr) + full;

  {
    CXSingleLock lock(&GetServicesLock(), true);
    if (g_logFd.load() >= 0) return false;
    int fd = -1;
    switch (mode) {
      case LOGFILE_UNIQUE:
        full = UniqueName(full);
        fd = OpenLog(full, LOGFILE_NEW);
        break;
      case LOGFILE_NEW:
      case LOGFILE_APPEND:
        fd = OpenLog(full, mode);
        break;
      default:
        break;
    }
    if (fd < 0) return false;
    DeleteIndents();
    g_indents = new IndentMap(23);
    g_logFd = fd;
  }
  if (IsLogFileEnabled()) {
    WriteToLogFile(L"\n\n*************************\nLogging information for %s (%s)\nRelease Mode\n*************************\n",
                   static_cast<const wchar_t*>(GetApplicationName(true)),
                   static_cast<const wchar_t*>(CXTime::GetTickCount().Format(L"%c")));
  }
  return true;
}

bool CloseLogFile() {
  CXSingleLock lock(&GetServicesLock(), true);
  const int fd = g_logFd.exchange(-1);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void FreeLogFile() {
  CXSingleLock lock(&GetServicesLock(), true);
  if (!CloseLogFile()) return;
  DeleteIndents();
}

bool IsLogFileEnabled() {
  if (g_logFd.load() < 0) return false;
  const unsigned int level = g_level.load();
  if (level == LOGLEVEL_NONE) return false;
  if (level == LOGLEVEL_ALL) return true;
  CXSingleLock lock(&GetServicesLock(), true);
  const String* indent = FindIndent(CXThread::GetCurrentThreadID());
  return indent == nullptr || static_cast<unsigned int>(indent->GetLength()) <= level;
}

unsigned int SetLogLevel(unsigned int level) { return g_level.exchange(level); }

void WriteToLogFile(const wchar_t* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  WriteFormatted([&] {
    String text;
    text.FormatV(format, args);
    return text;
  });
  va_end(args);
}

void WriteToLogFile(const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  WriteFormatted([&] {
    CXTString<char> text;
    text.FormatV(format, args);
    return String(static_cast<const char*>(text));
  });
  va_end(args);
}

unsigned int LogFileAddTab(bool add) {
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_indents == nullptr) return 0;
  const unsigned long long thread = CXThread::GetCurrentThreadID();
  String* indent = FindIndent(thread);
  if (add) {
    if (indent == nullptr) {
      indent = new String;
      g_indents->Insert(thread, indent);
    }
    *indent += L'\t';
    return static_cast<unsigned int>(indent->GetLength());
  }
  if (indent == nullptr) return 0;
  if (indent->GetLength() < 2) {
    g_indents->Remove(thread);
    delete indent;
    return 0;
  }
  indent->Delete(indent->GetLength() - 1);
  return static_cast<unsigned int>(indent->GetLength());
}

void LogLock(bool lock) {
  if (lock) {
    GetServicesLock().Lock();
  } else {
    GetServicesLock().Unlock();
  }
}

void WriteLogFromSignal(const char* text) {
  const int fd = g_logFd.load();
  if (fd < 0 || text == nullptr) return;
  uint8_t bytes[512];
  size_t n = 0;
  for (; text[n] != 0 && 2 * n + 1 < sizeof bytes; ++n) {
    bytes[2 * n] = static_cast<uint8_t>(text[n]);
    bytes[2 * n + 1] = 0;
  }
  WriteAll(fd, bytes, 2 * n);
}

// --- events log ------------------------------------------------------------------

namespace {

constexpr int kEventsLinesPerFile = 2000;
constexpr int kEventsWindowText = 100;
constexpr int kEventsClassName = 50;

// Guarded by the services lock; the hooked thread is read without it.
std::atomic<unsigned long long> g_hookedThread{0};
int g_eventsFd = -1;
int g_eventsLines = -1;
std::string g_eventsFile;
thread_local bool t_inEventsHook = false;

bool EventsLogAllowed() {
  const char* value = std::getenv("TESSARIN_EVENTS_LOG");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Created afresh, readable and writable by the user alone, never through a
// link.
int CreateEventsFile(const std::string& host, bool exclusive) {
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : 0);
  return ::open(host.c_str(), flags, 0600);
}

void OpenEventsFile() {
  const String folder = GetUserApplicationDataPath(nullptr);
  for (int n = 0; n < 10000 && g_eventsFd < 0; ++n) {
    String name;
    name.Format(L"%seventsLog%d.txt", static_cast<const wchar_t*>(folder), n);
    g_eventsFile = xHostPath(name);
    g_eventsFd = CreateEventsFile(g_eventsFile, true);
    if (g_eventsFd < 0 && errno != EEXIST) break;
  }
  g_eventsLines = 0;
}

void CloseEventsFile() {
  if (g_eventsFd >= 0) ::close(g_eventsFd);
  g_eventsFd = -1;
}

}  // namespace

void LogEvents() {
  if (!EventsLogAllowed()) return;
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_hookedThread.load() != 0) return;
  g_hookedThread = CXThread::GetCurrentThreadID();
  static const bool atExit = std::atexit(&UnlogEvents) == 0;
  (void)atExit;
}

void UnlogEvents() {
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_hookedThread.load() == 0) return;
  CloseEventsFile();
  g_eventsLines = -1;
  g_hookedThread = 0;
}

void LogEventsMessage(UINT message, WPARAM wParam, LPARAM lParam, const wchar_t* windowText,
                      const wchar_t* className, bool passwordField) {
  const unsigned long long hooked = g_hookedThread.load();
  if (hooked == 0 || hooked != CXThread::GetCurrentThreadID() || t_inEventsHook) return;
  t_inEventsHook = true;
  CXSingleLock lock(&GetServicesLock(), true);
  if (g_eventsLines < 0) OpenEventsFile();
  if (g_eventsFd >= 0) {
    const String text = passwordField || windowText == nullptr ? String() : String(windowText).Left(kEventsWindowText);
    const String cls = className == nullptr ? String() : String(className).Left(kEventsClassName);
    String line;
    line.Format(L"Msg 0x%.8x lParam 0x%.8x wParam 0x%.8x Window %s Class %s\n", message,
                static_cast<unsigned int>(lParam), static_cast<unsigned int>(wParam),
                static_cast<const wchar_t*>(text), static_cast<const wchar_t*>(cls));
    CXTString<char> bytes;
    xConvertToNarrow(line, line.GetLength(), xEncodingAnsi, bytes);
    WriteAll(g_eventsFd, static_cast<const char*>(bytes), static_cast<size_t>(bytes.GetLength()));
    if (++g_eventsLines >= kEventsLinesPerFile) {
      CloseEventsFile();
      g_eventsFd = CreateEventsFile(g_eventsFile, false);
      g_eventsLines = 0;
    }
  }
  t_inEventsHook = false;
}
