/*
 * Reads and writes typed values in the running application's profile and adds small process
 * services: library versions, a search through /proc, a stopwatch and two scope objects. The float
 * and 64-bit functions go through GetProfileBinary and WriteProfileBinary, which choose between
 * registry and initialisation file by HasRegistryKey. ReducedName brings both sides of the process
 * search to the same form. The resource handle and the wait-cursor depth are process-wide
 * variables that the scope objects change and set back.
 */
#include "qorltools/services/profile_utils.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/kernel.h"
#include "platform/win32/registry.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_profile.h"

namespace {

constexpr size_t kTailLength = 25;
constexpr DWORD kExpandRoom = 260;

// A registry section key of the running application's profile, closed
// with the object; null without a registry profile.
class SectionKey {
 public:
  // The key stays null without a profile, with a file profile or when the section key cannot be
  // had, so users test Get() first.
  explicit SectionKey(const wchar_t* section) {
    const CApplicationProfile* profile = GetApplicationProfile();
    if (profile != nullptr && profile->HasRegistryKey()) m_key = profile->GetSectionKey(section);
  }
  ~SectionKey() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  SectionKey(const SectionKey&) = delete;
  SectionKey& operator=(const SectionKey&) = delete;
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// Accepts a stored value only when its length is exactly that of T, so a 4-byte float is not taken
// for a 64-bit number. The size starts at 0 because GetProfileBinary can return before setting it;
// after a failure data is null, which delete[] accepts.
template <class T>
int GetProfileValue(const wchar_t* section, const wchar_t* entry, T& value, T defaultValue) {
  void* data = nullptr;
  unsigned size = 0;
  const int read = GetProfileBinary(section, entry, &data, &size);
  const bool ok = read != 0 && size == sizeof(T);
  if (ok) {
    std::memcpy(&value, data, sizeof(T));
  } else {
    value = defaultValue;
  }
  delete[] static_cast<unsigned char*>(data);
  return ok ? 1 : 0;
}

// The name of a program reduced for comparison: file name without
// extension, lower case.
CXTString<wchar_t> ReducedName(const CXTString<wchar_t>& path) {
  CXTString<wchar_t> name = fileRemoveExtension(fileStripPath(path, false));
  name.MakeLower();
  return name;
}

// /proc ends each argument in cmdline with a zero byte and the name in comm with a newline, hence
// the end parameter. An empty first piece counts as a failure; this sends kernel threads, whose
// cmdline is empty, on to comm.
bool ReadFirstLine(const std::string& path, char end, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(std::getline(in, text, end)) && !text.empty();
}

long long MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int ThreadNice() {
  // -1 is also a valid nice value, so errno, cleared first, tells it from a failure, which counts
  // as 0.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  return nice == -1 && errno != 0 ? 0 : nice;
}

void SetThreadNice(int nice) {
  // Keeps the value within the range of nice: a request for -21 becomes -20. Given a thread id,
  // Linux changes that one thread and not the whole process.
  nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);  // refused without privilege
}

HINSTANCE g_resourceHandle = nullptr;
std::atomic<int> g_waitCursorDepth{0};

}  // namespace

int GetProfileBinary(const wchar_t* section, const wchar_t* entry, void** data, unsigned* size) {
  if (data == nullptr || size == nullptr) return 0;
  *data = nullptr;
  CApplicationProfile* profile = GetApplicationProfile();
  if (profile == nullptr) return 0;
  if (profile->HasRegistryKey()) {
    const SectionKey key(section);
    DWORD bytes = 0;
    if (key.Get() == nullptr || RegQueryValueEx(key.Get(), entry, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
      return 0;
    *size = bytes;
    // The first query asked only for the length. At least one byte is allocated, so an empty
    // registry value succeeds with a non-null array and size 0.
    auto* buffer = new unsigned char[bytes > 0 ? bytes : 1];
    // The value can change between the two queries, so the second may fail as well and must then
    // free the buffer.
    if (RegQueryValueEx(key.Get(), entry, nullptr, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
      delete[] buffer;
      return 0;
    }
    *data = buffer;
    *size = bytes;
    return 1;
  }
  const CXTString<wchar_t> text = profile->GetProfileString(section, entry, nullptr);
  // Two letters make one byte; an odd last letter is dropped. An empty text counts as a failure
  // here, unlike an empty registry value.
  const int count = text.GetLength() / 2;
  *size = static_cast<unsigned>(count);
  if (count == 0) return 0;
  auto* buffer = new unsigned char[static_cast<size_t>(count)];
  // For "FK", F gives 5 and K gives 10, so the byte is 5 | (10 << 4) = 0xA5.
  for (int i = 0; i < count; ++i)
    buffer[i] = static_cast<unsigned char>(((text[2 * i] - L'A') & 0xF) | (((text[2 * i + 1] - L'A') & 0xF) << 4));
  *data = buffer;
  return 1;
}

int WriteProfileBinary(const wchar_t* section, const wchar_t* entry, void* data, unsigned size) {
  CApplicationProfile* profile = GetApplicationProfile();
  if (profile == nullptr || (data == nullptr && size > 0)) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (profile->HasRegistryKey()) {
    const SectionKey key(section);
    return key.Get() != nullptr && RegSetValueEx(key.Get(), entry, 0, REG_BINARY, bytes, size) == ERROR_SUCCESS;
  }
  CXTString<wchar_t> text;
  for (unsigned i = 0; i < size; ++i) {
    // The nibble order must match the decoding in GetProfileBinary: 0xA5 is written as 'F', then
    // 'K'.
    text += static_cast<wchar_t>(L'A' + (bytes[i] & 0xF));
    text += static_cast<wchar_t>(L'A' + (bytes[i] >> 4));
  }
  return profile->WriteProfileString(section, entry, text) ? 1 : 0;
}

int GetProfileFloat(const wchar_t* section, const wchar_t* entry, float& value, float defaultValue) {
  return GetProfileValue(section, entry, value, defaultValue);
}

int GetProfileLongUInt(const wchar_t* section, const wchar_t* entry, unsigned long long& value,
                       unsigned long long defaultValue) {
  return GetProfileValue(section, entry, value, defaultValue);
}

int WriteProfileFloat(const wchar_t* section, const wchar_t* entry, float value) {
  return WriteProfileBinary(section, entry, &value, sizeof value);
}

int WriteProfileLongUInt(const wchar_t* section, const wchar_t* entry, unsigned long long value) {
  return WriteProfileBinary(section, entry, &value, sizeof value);
}

bool DeleteProfileKey(const wchar_t* section, const wchar_t* key) {
  if (key == nullptr) return false;
  const SectionKey sectionKey(section);
  return sectionKey.Get() != nullptr && RegDeleteKey(sectionKey.Get(), key) == ERROR_SUCCESS;
}

CXTString<wchar_t> GetApplicationDescription(const CXTString<wchar_t>& path, bool) {
  if (path.IsEmpty()) return CXTString<wchar_t>();
  const int length = path.GetLength();
  // The dots are added for short paths too: a path of 40 characters gives 28, one of 10 gives 13.
  const int tail = length > static_cast<int>(kTailLength) ? static_cast<int>(kTailLength) : length;
  return CXTString<wchar_t>(L"...") + path.Right(tail);
}

unsigned long GetDllVersion(CXTString<wchar_t>& dllName) {
  struct DllVersionInfo {
    uint32_t size;
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t platform;
  };
  static_assert(sizeof(DllVersionInfo) == 20, "the version record has the Windows layout");
  const std::string host = xHostPath(dllName);
  if (host.empty()) return 0xFFFFFFFFul;
  // RTLD_NOLOAD gives a handle only when the library is already in the process, and loads nothing.
  // The handle still counts as a reference, which dlclose gives back.
  void* module = dlopen(host.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr) return 0xFFFFFFFFul;
  using GetVersion = int32_t (*)(DllVersionInfo*);
  auto function = reinterpret_cast<GetVersion>(dlsym(module, "DllGetVersion"));
  unsigned long result = 0xFFFFFFFFul;
  DllVersionInfo info = {sizeof(DllVersionInfo), 0, 0, 0, 0};
  // A return of 0 means success. Version 6.10 gives (6 << 16) | 10 = 0x6000A.
  if (function != nullptr && function(&info) == 0) result = (info.major << 16) | (info.minor & 0xFFFF);
  dlclose(module);
  return result;
}

int IsXPCommonControls() {
  // A library that is not loaded gives 0xFFFFFFFF, whose upper half 0xFFFF also passes the test
  // for 6; version 5.82 gives 5 and the answer 0. The static is set once, so loading the library
  // after the first call does not change the answer.
  static const int answer = [] {
    CXTString<wchar_t> name(L"COMCTL32.DLL");
    return (GetDllVersion(name) >> 16) >= 6 ? 1 : 0;
  }();
  return answer;
}

int GetNameFromRegistry(const CXTString<wchar_t>& value, unsigned long type, CXTString<wchar_t>& name) {
  CXTString<wchar_t> text;
  if (type == REG_SZ || type == REG_MULTI_SZ) {
    text = value;
  } else if (type == REG_EXPAND_SZ) {
    wchar_t expanded[kExpandRoom];
    const DWORD needed = ExpandEnvironmentStrings(value, expanded, kExpandRoom);
    // The needed length counts the terminator, so up to 259 characters fit; a longer expansion is
    // refused, not cut.
    if (needed == 0 || needed > kExpandRoom) return 0;
    text = expanded;
  } else {
    return 0;
  }
  if (text.IsEmpty()) return 0;
  text.MakeLower();
  // Lower-casing beforehand lets ".EXE" match too. The text "C:\App\Run.exe" /s, with its quotes,
  // is first cut after ".exe" and then loses what stands up to the opening quote, leaving
  // c:\app\run.exe.
  const int exe = text.Find(L".exe");
  if (exe < 0) return 0;
  text = text.Left(exe + 4);
  const int quote = text.Find(L'"');
  if (quote >= 0) text = text.Mid(quote + 1);
  text = xResolveShellPath(text);
  // Lower-cased again so that the result does not depend on the case xResolveShellPath returns.
  // The caller's name is written only after this, so the earlier returns leave it unchanged.
  text.MakeLower();
  name = text;
  return name.IsEmpty() ? 0 : 1;
}

bool IsProcessExists(const wchar_t* name) {
  if (name == nullptr) return false;
  const CXTString<wchar_t> wanted = ReducedName(CXTString<wchar_t>(name));
  if (wanted.IsEmpty()) return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (!found) {
    const struct dirent* entry = readdir(proc);
    if (entry == nullptr) break;
    // Process folders are named by number; other entries of /proc are skipped. The calling process
    // is not excluded and can match its own name.
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    // The program's file, else its first argument, else the kernel's short
    // name (other users' programs cannot always be read).
    std::string program(4096, '\0');
    const ssize_t n = readlink((dir + "/exe").c_str(), program.data(), program.size());
    // readlink writes no terminator, so its result sets the length. Linux appends " (deleted)" to
    // the link once the program file is removed, for example when it is replaced while running.
    if (n > 0) {
      program.resize(static_cast<size_t>(n));
      const std::string deleted = " (deleted)";
      if (program.size() > deleted.size() && program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0)
        program.resize(program.size() - deleted.size());
    } else if (!ReadFirstLine(dir + "/cmdline", '\0', program) && !ReadFirstLine(dir + "/comm", '\n', program)) {
      // None of the three sources gave a name, for example because the process ended after
      // readdir; the search goes on.
      continue;
    }
    found = ReducedName(xFromHostName(program)) == wanted;
  }
  closedir(proc);
  return found;
}

CProfileTimer::CProfileTimer(int) : m_frequency(1000000000LL) {}

void CProfileTimer::Start() {
  // A lower nice value means a higher priority. Start and End belong on the same thread, because
  // both act on the calling thread.
  m_savedPriority = ThreadNice();
  SetThreadNice(m_savedPriority - 2);
  m_start = MonotonicNanoseconds();
}

unsigned long CProfileTimer::End(const CXTString<wchar_t>& title) {
  // Taken first so that the message box is not measured. 1,500,000 ns gives 1 ms after the integer
  // division, but 0.0015 s in the text.
  const long long elapsed = MonotonicNanoseconds() - m_start;
  const auto milliseconds = static_cast<unsigned long>(elapsed * 1000 / m_frequency);
  if (!title.IsEmpty()) {
    CXTString<wchar_t> text;
    text.Format(L"******** %s ********\n%d ms %.4f s\n", static_cast<const wchar_t*>(title),
                static_cast<int>(milliseconds), static_cast<double>(elapsed) / static_cast<double>(m_frequency));
    xMessageBox(text, 0, 0);
  }
  SetThreadNice(m_savedPriority);
  return milliseconds;
}

HINSTANCE GetCurrentResourceHandle() { return g_resourceHandle; }

void SetCurrentResourceHandle(HINSTANCE module) { g_resourceHandle = module; }

// Each object remembers the handle it replaced, so nested scopes must end in reverse order, as
// local objects do.
CUseResourceHandle::CUseResourceHandle(HINSTANCE module) : m_previous(g_resourceHandle) { g_resourceHandle = module; }

CUseResourceHandle::~CUseResourceHandle() { g_resourceHandle = m_previous; }

int GetWaitCursorDepth() { return g_waitCursorDepth.load(); }

CXWaitCursor::CXWaitCursor(bool show) { ShowWaitCursor(show); }

CXWaitCursor::~CXWaitCursor() { ShowWaitCursor(false); }

void CXWaitCursor::ShowWaitCursor(bool show) {
  // Giving back the held count first limits an object to one count: a second call with true ends
  // at the same depth, a second call with false changes nothing.
  if (m_held) --g_waitCursorDepth;
  m_held = show;
  if (m_held) ++g_waitCursorDepth;
}
