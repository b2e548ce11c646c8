#include "qorltools/services/app_services.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/services/services_lock.h"
#include "qorltools/services/thread_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kCloseFreeRegistries = 0x10;
const wchar_t* const kMakerFolder = L"Kelvane";

struct ExitCallbackInfo {
  void (*callback)();
  unsigned priority;
};

// The process-wide state of the services, guarded by the services lock
// except the started mark, which start-up and shut-down use on one thread.
struct ServicesState {
  bool started = false;
  unsigned long long mainThreadId = 0;
  std::vector<ExitCallbackInfo>* exitCallbacks = nullptr;
  CXTString<wchar_t> applicationPath;
  CXTString<wchar_t> internalProductName;
  CXTString<wchar_t> userDataPath;
  CXTString<wchar_t> commonDataPath;
  CXTString<wchar_t> userPreferencesPath;
  CXTString<wchar_t> preferencesFile;
  bool preferencesSaving = true;
};

ServicesState& State() {
  static ServicesState* state = new ServicesState;
  return *state;
}

// --- host paths ------------------------------------------------------------

std::string ToHost(const CXTString<wchar_t>& path) {
  const XCW2A utf8(path, xEncodingUtf8);
  return static_cast<const char*>(utf8) != nullptr ? std::string(utf8) : std::string();
}

CXTString<wchar_t> FromHost(const std::string& path) { return CXTString<wchar_t>(XCA2W(path.c_str(), xEncodingUtf8)); }

CXTString<wchar_t> WithSeparator(CXTString<wchar_t> folder) {
  if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'/') folder += L'/';
  return folder;
}

// Index just past the last separator ('/' or '\'), 0 when there is none.
int NameStart(const CXTString<wchar_t>& path) {
  const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
  return slash + 1;
}

CXTString<wchar_t> ExecutablePath() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? CXTString<wchar_t>() : FromHost(exe.string());
}

// An XDG base folder: the variable when it holds an absolute path, else the
// home folder followed by the default.
CXTString<wchar_t> XdgFolder(const char* variable, const char* homeDefault) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return WithSeparator(FromHost(value));
  const char* home = std::getenv("HOME");
  return WithSeparator(FromHost(std::string(home != nullptr ? home : "") + homeDefault));
}

CXTString<wchar_t> CommonFolder() {
  const char* value = std::getenv("TESSARIN_COMMON_DIR");
  return WithSeparator(FromHost(value != nullptr && value[0] == '/' ? value : "/var/lib/kelvane"));
}

bool CreateFolders(const CXTString<wchar_t>& folder) {
  std::error_code ec;
  fs::create_directories(ToHost(folder), ec);
  return !ec && fs::is_directory(ToHost(folder), ec);
}

bool Exists(const CXTString<wchar_t>& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(ToHost(path), ec));
}

CXTString<wchar_t> ProductFolder(const wchar_t* product) {
  return product != nullptr ? WithSeparator(CXTString<wchar_t>(product)) : WithSeparator(GetInternalProductName());
}

// The internal name without extension, the last run of digits cut out and
// the ends trimmed.
CXTString<wchar_t> PreferencesFileStem(CXTString<wchar_t> name) {
  name = name.Mid(NameStart(name));
  const int dot = name.ReverseFind(L'.');
  if (dot > 0) name = name.Left(dot);
  int end = name.GetLength();
  while (end > 0 && !(name[end - 1] >= L'0' && name[end - 1] <= L'9')) --end;
  if (end > 0) {
    int start = end;
    while (start > 0 && name[start - 1] >= L'0' && name[start - 1] <= L'9') --start;
    name.Delete(start, end - start);
  }
  name.Trim();
  return name;
}

}  // namespace

CXCriticalSection& GetServicesLock() {
  static CXCriticalSection* lock = new CXCriticalSection;
  return *lock;
}

// --- start-up and shut-down --------------------------------------------------

void InitKelvaneApplication(const char*, const wchar_t* applicationPath, unsigned, const wchar_t*) {
  ServicesState& state = State();
  if (state.started) return;
  state.started = true;
  state.mainThreadId = CXThread::GetCurrentThreadID();
  if (applicationPath != nullptr) SetApplicationPath(applicationPath);
  GetApplicationPath(false);
}

void CloseKelvaneApplication(unsigned flags) {
  ServicesState& state = State();
  if (!state.started) return;
  state.started = false;

  {
    CXSingleLock lock(&GetServicesLock(), true);
    if (state.exitCallbacks != nullptr) {
      std::vector<ExitCallbackInfo> ordered = *state.exitCallbacks;
      std::stable_sort(ordered.begin(), ordered.end(),
                       [](const ExitCallbackInfo& a, const ExitCallbackInfo& b) { return a.priority < b.priority; });
      // The lock stays held: a callback may use any function it guards.
      for (const ExitCallbackInfo& info : ordered) info.callback();
    }
  }

  if (flags & kCloseFreeRegistries) {
    {
      CXSingleLock lock(&GetServicesLock(), true);
      delete state.exitCallbacks;
      state.exitCallbacks = nullptr;
      state.applicationPath.Empty();
      state.internalProductName.Empty();
    }
    FreeThreadTree();
    XFreeRuntimeClassRegistry();
  }
}

void AddApplicationExitCallback(void (*callback)(), unsigned order) {
  if (callback == nullptr) return;
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  if (state.exitCallbacks == nullptr) {
    state.exitCallbacks = new std::vector<ExitCallbackInfo>;
    state.exitCallbacks->reserve(23);
  }
  for (const ExitCallbackInfo& info : *state.exitCallbacks) {
    if (info.callback == callback) return;
  }
  state.exitCallbacks->push_back({callback, order});
}

unsigned long long GetApplicationMainThreadID() { return State().mainThreadId; }

// --- application path and product name --------------------------------------

CXTString<wchar_t> GetApplicationPath(bool folderOnly) {
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  if (state.applicationPath.IsEmpty()) state.applicationPath = ExecutablePath();
  return folderOnly ? state.applicationPath.Left(NameStart(state.applicationPath)) : state.applicationPath;
}

void SetApplicationPath(const CXTString<wchar_t>& path) {
  CXTString<wchar_t> full = path;
  full.Replace(L'\\', L'/');
  if (full.IsEmpty()) return;
  const CXTString<wchar_t> executable = ExecutablePath();
  if (full[0] != L'/') full = executable.Left(NameStart(executable)) + full;
  std::error_code ec;
  if (fs::is_directory(ToHost(full), ec)) full = WithSeparator(full);
  if (!fs::is_directory(ToHost(full.Left(NameStart(full))), ec)) return;
  if (NameStart(full) == full.GetLength()) full += executable.Mid(NameStart(executable));
  CXSingleLock lock(&GetServicesLock(), true);
  State().applicationPath = full;
}

CXTString<wchar_t> GetApplicationName(bool withoutExtension) {
  const CXTString<wchar_t> path = GetApplicationPath(false);
  CXTString<wchar_t> name = path.Mid(NameStart(path));
  const int dot = name.ReverseFind(L'.');
  if (withoutExtension && dot > 0) name = name.Left(dot);
  return name;
}

CXTString<wchar_t> GetInternalProductName() {
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  if (state.internalProductName.IsEmpty()) state.internalProductName = GetApplicationName(true);
  return state.internalProductName;
}

void SetInternalProductName(const CXTString<wchar_t>& name, bool resetPaths) {
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  state.internalProductName = name;
  if (resetPaths) {
    state.userDataPath.Empty();
    state.commonDataPath.Empty();
    state.userPreferencesPath.Empty();
    state.preferencesFile.Empty();
  }
}

// --- data and preference folders ---------------------------------------------

CXTString<wchar_t> GetUserApplicationDataPath(const wchar_t* product) {
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  if (product == nullptr && !state.userDataPath.IsEmpty()) return state.userDataPath;
  const CXTString<wchar_t> folder =
      XdgFolder("XDG_DATA_HOME", "/.local/share") + kMakerFolder + L"/" + ProductFolder(product);
  CreateFolders(folder);
  if (product == nullptr) state.userDataPath = folder;
  return folder;
}

CXTString<wchar_t> GetCommonApplicationDataPath(const wchar_t* product) {
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  if (product == nullptr && !state.commonDataPath.IsEmpty()) return state.commonDataPath;
  CXTString<wchar_t> folder = CommonFolder() + ProductFolder(product);

  // Writability probe: create a folder of a free name and remove it again.
  CXTString<wchar_t> probe = folder + L"temp/";
  for (int n = 1; Exists(probe); ++n) {
    probe.Format(L"%stemp%d/", static_cast<const wchar_t*>(folder), n);
  }
  if (CreateFolders(probe)) {
    std::error_code ec;
    fs::remove(ToHost(probe), ec);
  } else {
    folder = GetUserApplicationDataPath(product);
  }
  if (product == nullptr) state.commonDataPath = folder;
  return folder;
}

CXTString<wchar_t> GetUserPreferencesPath(bool create) {
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  if (state.userPreferencesPath.IsEmpty()) {
    state.userPreferencesPath = XdgFolder("XDG_CONFIG_HOME", "/.config") + kMakerFolder + L"/" + ProductFolder(nullptr);
  }
  if (create) CreateFolders(state.userPreferencesPath);
  return state.userPreferencesPath;
}

CXTString<wchar_t> GetPreferencesFile() {
  CXSingleLock lock(&GetServicesLock(), true);
  ServicesState& state = State();
  if (state.preferencesFile.IsEmpty()) {
    state.preferencesFile = GetUserPreferencesPath(true) + PreferencesFileStem(GetInternalProductName()) + L".prefs";
  }
  return state.preferencesFile;
}

void EnablePreferencesSaving(bool enable) {
  CXSingleLock lock(&GetServicesLock(), true);
  State().preferencesSaving = enable;
}

bool IsPreferencesSavingEnabled() {
  CXSingleLock lock(&GetServicesLock(), true);
  return State().preferencesSaving;
}

CXTString<wchar_t> GetApplicationDescription(const CXTString<wchar_t>&, bool) { return CXTString<wchar_t>(); }
