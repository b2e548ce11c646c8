/*
 * Works out where the program, its data and its preferences live and keeps the answers in one
 * shared state behind the services lock. The module file gives the application path, its file name
 * the internal product name, and that name the data folders, preference folders and preferences
 * file. Cached getters fill an empty slot on first use and call one another while holding the
 * lock, so it must let the same thread enter again. During static initialisation the file layer
 * receives hooks to the saving switch, the preferences file and the common data folder.
 */
#include "qorltools/services/app_paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "qorltools/files/file_hooks.h"
#include "qorltools/files/file_info.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/system_version.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/services_lock.h"

namespace fs = std::filesystem;

namespace {

using String = CXTString<wchar_t>;

const wchar_t* const kMakerFolder = L"Kelvane/";
const wchar_t* const kPreferencesFolder = L"Preferences/";
const wchar_t* const kPluginsFolder = L"Plugins/";

// Every value is guarded by the services lock.
struct PathState {
  // An empty path means not computed yet, or for pluginsDirectory not set, in which case the
  // application folder serves.
  String applicationPath;
  String internalProductName;
  String userDataPath;
  String commonDataPath;
  String userPreferencesPath;
  String commonPreferencesPath;
  String preferencesFile;
  String pluginsDirectory;
  bool preferencesSaving = true;
};

// Created on first use and never deleted, so it can be reached from static initialisers and during
// shutdown alike.
PathState& State() {
  static PathState* state = new PathState;
  return *state;
}

String WithSeparator(String folder) {
  if (!fileIsSlashTerminated(folder)) folder += L'/';
  return folder;
}

String ModuleFile() { return xGetModuleFileName(); }

bool IsFolder(const String& path) {
  std::error_code ec;
  return fs::is_directory(xHostPath(path), ec);
}

bool Exists(const String& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(xHostPath(path), ec));
}

// Success is judged by asking for the folder afterwards, since create_directory returns false for
// one that already exists.
bool CreateFolder(const String& folder, bool parents) {
  std::error_code ec;
  const std::string host = xHostPath(folder);
  if (parents) {
    fs::create_directories(host, ec);
  } else {
    fs::create_directory(host, ec);
  }
  return fs::is_directory(host, ec);
}

// An XDG base folder: the variable when it holds an absolute path, else the
// home folder followed by the default.
String XdgFolder(const char* variable, const char* homeDefault) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return WithSeparator(xFromHostName(value));
  const char* home = std::getenv("HOME");
  return WithSeparator(xFromHostName(std::string(home != nullptr ? home : "") + homeDefault));
}

String CommonFolder() {
  const char* value = std::getenv("TESSARIN_COMMON_DIR");
  return WithSeparator(xFromHostName(value != nullptr && value[0] == '/' ? value : "/var/lib/kelvane"));
}

String ProductFolder(const wchar_t* product) {
  return WithSeparator(product != nullptr ? String(product) : GetInternalProductName());
}

// The user preference root: the preference files live apart from the data.
String UserPreferencesRoot() {
  return XdgFolder("XDG_CONFIG_HOME", "/.config") + kMakerFolder + ProductFolder(nullptr);
}

// Index just past the last separator ('/' or '\\'), 0 when there is none.
int NameStart(const String& path) { return std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\')) + 1; }

// The separator stays with the folder: for "/opt/app/tool" NameStart is 9, which gives "/opt/app/"
// here and "tool" in FilePart. Without a separator it is 0 and the folder part is empty.
String FolderPart(const String& path) { return path.Left(NameStart(path)); }

String FilePart(const String& path) { return path.Mid(NameStart(path)); }

}  // namespace

// --- application path and product name --------------------------------------

CXTString<wchar_t> GetApplicationPath(bool folderOnly) {
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  if (state.applicationPath.IsEmpty()) state.applicationPath = ModuleFile();
  return folderOnly ? FolderPart(state.applicationPath) : state.applicationPath;
}

void SetApplicationPath(const CXTString<wchar_t>& path) {
  String full = path;
  fileConvertSlash(full);
  if (full.IsEmpty()) return;
  const String module = ModuleFile();
  if (fileIsPathRelative(full)) full = FolderPart(module) + full;
  if (!IsFolder(FolderPart(full))) return;
  // A folder gets its separator first, so that its file part is empty and the next line adds the
  // executable's name: with the module "/opt/app/tool" and an existing folder "bin", the result is
  // "/opt/app/bin/tool".
  if (IsFolder(full)) full = WithSeparator(full);
  if (FilePart(full).IsEmpty()) full += FilePart(module);
  CXSingleLock lock(&GetServicesLock(), true);
  // An internal product name that is already cached does not follow the new path.
  State().applicationPath = full;
}

CXTString<wchar_t> GetApplicationName(bool withoutExtension) {
  String name = FilePart(GetApplicationPath(false));
  const int dot = name.ReverseFind(L'.');
  if (withoutExtension && dot > 0) name = name.Left(dot);
  return name;
}

CXTString<wchar_t> GetInternalProductName() {
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  if (state.internalProductName.IsEmpty()) state.internalProductName = GetApplicationName(true);
  return state.internalProductName;
}

// An empty name brings back the application name at the next read. Without resetPaths the folders
// already cached keep the old name; with it, folders set through the two preference setters are
// dropped too.
void SetInternalProductName(const CXTString<wchar_t>& name, bool resetPaths) {
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  state.internalProductName = name;
  if (resetPaths) {
    state.userDataPath.Empty();
    state.commonDataPath.Empty();
    state.userPreferencesPath.Empty();
    state.commonPreferencesPath.Empty();
    state.preferencesFile.Empty();
  }
}

// --- data folders --------------------------------------------------------------

CXTString<wchar_t> GetUserApplicationDataPath(const wchar_t* product) {
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  if (product == nullptr && !state.userDataPath.IsEmpty()) return state.userDataPath;
  const String folder = XdgFolder("XDG_DATA_HOME", "/.local/share") + kMakerFolder + ProductFolder(product);
  CreateFolder(folder, true);
  // Only the product's own folder is cached, so a request for another product never replaces it.
  if (product == nullptr) state.userDataPath = folder;
  return folder;
}

CXTString<wchar_t> GetCommonApplicationDataPath(const wchar_t* product) {
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  if (product == nullptr && !state.commonDataPath.IsEmpty()) return state.commonDataPath;
  String folder = CommonFolder() + ProductFolder(product);

  // Writability probe: a folder of a free name is created and removed again.
  String probe = folder + L"temp/";
  // Tries "temp/", then "temp1/", "temp2/" and so on, so that an existing folder is not taken for
  // the probe and deleted.
  for (int n = 1; Exists(probe); ++n) probe.Format(L"%stemp%d/", static_cast<const wchar_t*>(folder), n);
  // Creating the parents as well leaves the product's common folder in place once the probe is
  // gone.
  if (CreateFolder(probe, true)) {
    std::error_code ec;
    fs::remove(xHostPath(probe), ec);
  } else {
    folder = GetUserApplicationDataPath(product);
  }
  // After a fallback the user folder is cached as the common one, so the probe is not repeated.
  if (product == nullptr) state.commonDataPath = folder;
  return folder;
}

// --- preference folders and file -------------------------------------------------

CXTString<wchar_t> GetUserPreferencesPath(bool create) {
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  if (state.userPreferencesPath.IsEmpty()) state.userPreferencesPath = UserPreferencesRoot() + kPreferencesFolder;
  // The XDG root of the product may not exist yet: it is created with it.
  if (create && !IsFolder(state.userPreferencesPath)) CreateFolder(state.userPreferencesPath, true);
  return state.userPreferencesPath;
}

CXTString<wchar_t> GetCommonPreferencesPath(bool create) {
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  if (state.commonPreferencesPath.IsEmpty()) {
    state.commonPreferencesPath = GetCommonApplicationDataPath(nullptr) + kPreferencesFolder;
  }
  // Only the last level is created, so a path from SetCommonPreferencesPath needs an existing
  // parent.
  if (create && !IsFolder(state.commonPreferencesPath)) CreateFolder(state.commonPreferencesPath, false);
  return state.commonPreferencesPath;
}

// Call this before the first GetPreferencesFile: a file path already cached keeps its old folder.
void SetUserPreferencesPath(const CXTString<wchar_t>& path) {
  CXSingleLock lock(&GetServicesLock(), true);
  State().userPreferencesPath = WithSeparator(path);
}

void SetCommonPreferencesPath(const CXTString<wchar_t>& path) {
  CXSingleLock lock(&GetServicesLock(), true);
  State().commonPreferencesPath = WithSeparator(path);
}

CXTString<wchar_t> GetPreferencesFile() {
  // The cache is read and filled under the lock: a reader on another thread
  // never sees a string being written.
  CXSingleLock lock(&GetServicesLock(), true);
  PathState& state = State();
  if (!state.preferencesFile.IsEmpty()) return state.preferencesFile;

  CFileInfo info;
  info.Init(CFileNameSpec(GetInternalProductName(), 0), FILENAME_FILE);
  String name;
  String digits;
  // Removing the digits from "Tessarin 13" leaves a blank at the end, hence the trim. The folder
  // keeps the full name, by default "~/.config/Kelvane/Tessarin 13/Preferences/".
  info.GetDigitInfo(name, digits, false);
  name.Trim();
  state.preferencesFile = GetUserPreferencesPath(true) + name + L".prefs";
  return state.preferencesFile;
}

bool IsFirstLaunch(CWinApp*, bool, bool, int* major, int* minor) {
  // __DATE__ and __TIME__ are fixed when this source file is compiled; the empty wide literal in
  // front makes them wide strings.
  const String buildDate = L"" __DATE__;
  const String buildTime = L"" __TIME__;
  const String file = GetPreferencesFile();
  CCustomData record;
  LoadCustomDataFromPrefs(record, file, FCC("SE64"), FCC("1STL"));
  String storedDate;
  String storedTime;
  int storedMajor = -1;
  int storedMinor = -1;
  record.GetString(FCC("DATE"), storedDate);
  record.GetString(FCC("TIME"), storedTime);
  record.GetInt(FCC("VERM"), storedMajor, -1);
  record.GetInt(FCC("VERN"), storedMinor, -1);
  // For a known build nothing is written, and *major and *minor keep the caller's values.
  if (storedDate.Compare(buildDate) == 0 && storedTime.Compare(buildTime) == 0) return false;

  record.SetString(FCC("DATE"), buildDate);
  record.SetString(FCC("TIME"), buildTime);
  if (major != nullptr) {
    record.SetInt(FCC("VERM"), *major);
    record.SetInt(FCC("VERN"), minor != nullptr ? *minor : -1);
  }
  SaveCustomDataToPrefs(record, file, FCC("SE64"), FCC("1STL"));
  // The caller's version is overwritten only now, after it has been put in the record: with 12
  // stored and 13 passed in, the record holds 13 and the caller gets 12.
  if (major != nullptr) {
    *major = storedMajor;
    if (minor != nullptr) *minor = storedMinor;
  }
  return true;
}

void EnablePreferencesSaving(bool enable) {
  CXSingleLock lock(&GetServicesLock(), true);
  State().preferencesSaving = enable;
}

bool IsPreferencesSavingEnabled() {
  CXSingleLock lock(&GetServicesLock(), true);
  return State().preferencesSaving;
}

void SetThreadLanguage(unsigned short) {}

// --- plug-ins folder -------------------------------------------------------------

CXTString<wchar_t> GetPluginsDirectory() {
  CXSingleLock lock(&GetServicesLock(), true);
  const String folder = State().pluginsDirectory;
  return folder.IsEmpty() ? GetApplicationPath(true) : folder;
}

void SetPluginsDirectory(const CXTString<wchar_t>& path, bool appendPlugins) {
  if (path.IsEmpty()) return;
  String full = path;
  fileConvertSlash(full);
  if (fileIsPathRelative(full)) full = GetApplicationPath(true) + full;
  // A path that is not an existing folder loses its last part as a file name: "/opt/x/io.so" gives
  // "/opt/x/".
  String folder = IsFolder(full) ? WithSeparator(full) : FolderPart(full);
  // The search covers the whole path, so "/opt/Plugins/x/" gets nothing appended.
  if (appendPlugins && folder.Find(kPluginsFolder) < 0) folder += kPluginsFolder;
  CXSingleLock lock(&GetServicesLock(), true);
  State().pluginsDirectory = folder;
}

void ResetPluginsDirectory() {
  CXSingleLock lock(&GetServicesLock(), true);
  State().pluginsDirectory.Empty();
}

// The name goes with the path it was derived from; cached data and preference folders stay.
void FreeApplicationPaths() {
  CXSingleLock lock(&GetServicesLock(), true);
  State().applicationPath.Empty();
  State().internalProductName.Empty();
}

// --- product information ---------------------------------------------------------

CXTString<wchar_t> GetProductInformation(const CXTString<wchar_t>& productLine) {
  const String rule(L'-', 42);
  int code = 0;
  String system;
  GetWinVer(&code, &system);
  String text = rule + L"\r\n" + L"Product information\r\n" + rule + L"\r\n";
  text.AppendFormat(L"%s (%d)\r\n", static_cast<const wchar_t*>(system), code);
  text += productLine + L"\r\n";
  text += L"64-bit version\r\n";
  text += rule + L"\r\n";
  return text;
}

namespace {

// The file layer follows the application's settings.
const bool g_fileSettingsInstalled = [] {
  // The constant exists for its side effect. Only functions are handed over, so filling in the
  // hooks computes no path here.
  CFileSettingsHooks hooks;
  hooks.isPreferencesSavingEnabled = &IsPreferencesSavingEnabled;
  hooks.getPreferencesFile = &GetPreferencesFile;
  hooks.getCommonDataPath = [] { return GetCommonApplicationDataPath(nullptr); };
  fileSetSettingsHooks(hooks);
  return true;
}();

}  // namespace
