/*
 * Finds plug-in libraries in a folder, checks them before any of their code runs, loads them and
 * registers the file types they declare. RegisterIOPlugins drives the work: each matching file
 * passes through LoadPlugin, then its entry function is asked for its types, and a library that
 * yields none is released and marked. Three tables carry the state between calls: the loaded
 * libraries with their use counts, the failed pairs of path and entry, and the class ids to leave
 * out. They are created on first use and released at application exit. No lock guards them here,
 * so callers must not run these functions at the same time.
 */
#include "qorltools/services/io_plugins.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/hash_mix.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/elf_symbols.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/log_file.h"

namespace fs = std::filesystem;

namespace {

using String = CXTString<wchar_t>;

const char* const kVersionFunction = "KelvaneGetPluginVersion";
const char* const kImageEntry = "InitBitmapParser";
const char* const kEntry3D = "Init3DParser";

// A loaded library under one entry name.
struct ProcNameInfo {
  HINSTANCE module = nullptr;
  CXTString<char> entry;
};
// useCount is the number of successful LoadPlugin calls not yet given back through FreePlugin. The
// path is kept because FreePlugin receives only the handle but needs the path to mark a failure.
struct LockPluginInfo {
  int useCount = 0;
  String path;
};
struct ProcNameMethods {
  static unsigned int HashKey(const ProcNameInfo& key) {
    // Entry names compare without case, so the hash may use only what case does not change, here
    // the length. For one library, "InitBitmapParser" adds 16 and "Init3DParser" adds 12.
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(key.module)) +
           static_cast<unsigned int>(key.entry.GetLength());
  }
  static bool CompareKeys(const ProcNameInfo& a, const ProcNameInfo& b) {
    return a.module == b.module && a.entry.CompareNoCase(b.entry) == 0;
  }
};

// A library and entry never to try again. Host file names compare as the
// file system does (exactly); entry names without case, so the hash takes
// the entry name in lower case.
struct BadPluginInfo {
  String path;
  String entry;
};
struct BadPluginMethods {
  static unsigned int HashKey(const BadPluginInfo& key) {
    String entry = key.entry;
    entry.MakeLower();
    const std::u16string units = xToUtf16(key.path + entry);
    return xFnv1aReverse(units.data(), units.data() + units.size());
  }
  static bool CompareKeys(const BadPluginInfo& a, const BadPluginInfo& b) {
    return a.path.Compare(b.path) == 0 && a.entry.CompareNoCase(b.entry) == 0;
  }
};

using LoadedTable = CHashMap<ProcNameInfo, const ProcNameInfo&, LockPluginInfo, ProcNameMethods>;
using FailedTable = CHashTable<BadPluginInfo, BadPluginMethods>;
using ClassSet = CHashTable<unsigned int>;

// A null pointer means that nothing was recorded yet, so functions that only look something up
// test for null instead of creating the table.
LoadedTable* g_loaded = nullptr;
FailedTable* g_failed = nullptr;
ClassSet* g_filtered = nullptr;
bool g_exitRegistered = false;

void ReleaseTables() {
  // The libraries stay loaded: code of theirs may still be referenced.
  delete g_loaded;
  delete g_failed;
  delete g_filtered;
  // With the pointers null and the flag cleared, a later Create starts afresh and registers the
  // exit callback again.
  g_loaded = nullptr;
  g_failed = nullptr;
  g_filtered = nullptr;
  ResetPluginsDirectory();
  g_exitRegistered = false;
}

template <class Table>
Table& Create(Table*& table) {
  if (table == nullptr) table = new Table(23);
  // One callback releases all three tables, so it is registered once, whichever table is created
  // first.
  if (!g_exitRegistered) {
    g_exitRegistered = true;
    AddApplicationExitCallback(&ReleaseTables, 0);
  }
  return *table;
}

void MarkFailed(const String& path, const char* entryName) {
  Create(g_failed).Insert(BadPluginInfo{path, String(XCA2W(entryName, xEncodingUtf8))});
}

// Logs the reason and records the pair, so later LoadPlugin calls for it return false at once and
// the log is not filled with repeats. The constant result lets callers write return Refuse(...).
bool Refuse(const String& path, const char* entryName, const std::string& reason) {
  WriteToLogFile(L"Plug-in %s refused for %S: %S\n", static_cast<const wchar_t*>(path), entryName, reason.c_str());
  MarkFailed(path, entryName);
  return false;
}

// A file or folder that only its owner, the user or root, may change.
bool IsTrusted(const struct stat& status) {
  // A mode of 0755 passes, while 0775 fails because its group write bit is set.
  return (status.st_uid == ::geteuid() || status.st_uid == 0) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The library's real host path when it may be loaded, else empty with why.
std::string TrustedLibrary(const String& path, std::string& reason) {
  const std::string host = xHostPath(path);
  // realpath would resolve a relative name against the current folder, which would make the
  // library found depend on where the program runs.
  if (host.empty() || host[0] != '/') {
    reason = "the path is not absolute";
    return std::string();
  }
  char resolved[PATH_MAX];
  // Resolves symbolic links first, so the checks below apply to the file that is really loaded and
  // to its own folder, not to the link.
  if (::realpath(host.c_str(), resolved) == nullptr) {
    reason = "the file cannot be found";
    return std::string();
  }
  const std::string real = resolved;
  struct stat file {};
  struct stat folder {};
  // For "/opt/p/a.so" the last slash is at 6 and the parent is "/opt/p". For "/a.so" it is at 0,
  // and the minimum of 1 keeps "/" instead of an empty name.
  const std::string parent = real.substr(0, std::max<size_t>(real.rfind('/'), 1));
  if (::stat(real.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
    reason = "not a regular file";
  } else if (!IsTrusted(file)) {
    reason = "the file may be changed by another user";
  } else if (::stat(parent.c_str(), &folder) != 0 || !IsTrusted(folder)) {
    reason = "its folder may be changed by another user";
  } else {
    return real;
  }
  return std::string();
}

CXTString<char> EntryText(const char* entryName) { return CXTString<char>(entryName); }

// Search folder and pattern of RegisterIOPlugins.
void SearchOf(const String& where, String& folder, String& pattern) {
  if (where.IsEmpty()) {
    folder = GetPluginsDirectory();
    pattern = L"*.so";
    return;
  }
  String path = where;
  fileConvertSlash(path);
  std::error_code ec;
  // With an error code the test does not throw for a missing path; it gives false, and the text is
  // then split into folder and pattern.
  if (fs::is_directory(xHostPath(path), ec)) {
    folder = path;
    fileSlashTerminate(folder);
    pattern = L"*.*";
    return;
  }
  folder = fileStripName(path);
  pattern = fileStripPath(path, false);
  if (pattern.IsEmpty()) pattern = L"*.*";
}

// The files of folder whose names match pattern, in name order; the
// extension compares without case and "*.*" takes every file.
std::vector<String> FindFiles(const String& folder, const String& pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives no names, and an error on the way ends the loop with the
  // names found so far.
  for (fs::directory_iterator it(xHostPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  // Directory order is arbitrary; sorting makes the order of loading and registering the same on
  // every run.
  std::sort(names.begin(), names.end());
  std::vector<String> files;
  const bool everyFile = pattern == L"*.*";
  for (const std::string& name : names) {
    const String wide = xFromHostName(name);
    if (everyFile || fileMatchWilcards(wide, pattern, false)) files.push_back(folder + wide);
  }
  return files;
}

// Registers the declared types of one loaded plug-in; returns how many.
int RegisterTypes(InitIoCallback entry, unsigned int kind) {
  CXArray<CFileExt, const CFileExt&> types;
  bool declared = false;
  // An exception from the plug-in counts as declaring nothing, so one faulty library does not stop
  // the search through the others. Types it added before the exception are dropped.
  try {
    declared = entry(IOPLUGIN_DECLARE_TYPES, &types);
  } catch (...) {
    declared = false;
  }
  if (!declared) return 0;
  int registered = 0;
  for (int i = 0; i < types.GetSize(); ++i) {
    CFileExt& type = types[i];
    // The kinds are bits, so a type that serves several kinds is accepted when one of them is the
    // kind asked for.
    if ((type.GetKindOf() & kind) == 0) continue;
    if (g_filtered != nullptr && g_filtered->IsFound(type.classId)) continue;
    // The registered type now points into the library's code, so the library must stay loaded for
    // as long as the type may be used.
    type.initIo = entry;
    fileRegisterFile(type);
    ++registered;
  }
  return registered;
}

}  // namespace

// Checks run from cheap to costly: the table of failures, the owner and mode of file and folder,
// the exported names, and only then dlopen and the version. Except for a null entry name or a pair
// already marked, each failure goes through Refuse. On false, info is left in its default state;
// on true, the caller owes one FreePlugin.
bool LoadPlugin(const CXTString<wchar_t>& path, const char* entryName, _PluginInfo& info) {
  info = _PluginInfo();
  if (entryName == nullptr) return false;
  // The table must exist before the next line reads through the pointer.
  Create(g_failed);
  if (g_failed->IsFound(BadPluginInfo{path, String(XCA2W(entryName, xEncodingUtf8))})) return false;

  std::string reason;
  const std::string real = TrustedLibrary(path, reason);
  if (real.empty()) return Refuse(path, entryName, reason);
  // Read from the file: loading would run the library's initialisation.
  if (!ElfDefinesFunctions(real, {kVersionFunction, entryName}, reason)) return Refuse(path, entryName, reason);

  // RTLD_NOW makes unresolved symbols fail here rather than at some later call. RTLD_LOCAL keeps
  // the symbols of one plug-in from serving another, which matters because all of them export the
  // same function names.
  void* module = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = ::dlerror();
    return Refuse(path, entryName, error != nullptr ? error : "it cannot be loaded");
  }
  using VersionFunction = int (*)();
  auto version = reinterpret_cast<VersionFunction>(::dlsym(module, kVersionFunction));
  void* entry = ::dlsym(module, entryName);
  // The version must match exactly. It is asked before the entry function is ever called, since a
  // plug-in built for another version may expect other arguments.
  if (version == nullptr || entry == nullptr || version() != KELVANE_PLUGIN_VERSION) {
    ::dlclose(module);
    return Refuse(path, entryName, version == nullptr || entry == nullptr ? "a function is missing" : "wrong version");
  }

  info.module = module;
  info.entry = entry;
  // dlopen returns the same handle for a library already loaded, so a second load finds the
  // existing record. Two loads give a useCount of 2 and need two FreePlugin calls, just as dlopen
  // needs two dlclose calls.
  LockPluginInfo& use = *[&] {
    LoadedTable& loaded = Create(g_loaded);
    const ProcNameInfo key{module, EntryText(entryName)};
    if (LockPluginInfo* found = loaded.Find(key)) return found;
    loaded.Insert(key, LockPluginInfo{});
    return loaded.Find(key);
  }();
  ++use.useCount;
  use.path = path;
  return true;
}

void FreePlugin(HINSTANCE module, const char* entryName, bool markFailed) {
  if (module == nullptr || entryName == nullptr || g_loaded == nullptr) return;
  const ProcNameInfo key{module, EntryText(entryName)};
  LockPluginInfo* use = g_loaded->Find(key);
  if (use == nullptr) return;
  // Copied now, because Remove below destroys the record that holds the path.
  const String path = use->path;
  ::dlclose(module);
  if (--use->useCount <= 0) g_loaded->Remove(key);
  if (markFailed) MarkFailed(path, entryName);
}

void FreePlugins(const char* entryName) {
  if (entryName == nullptr || g_loaded == nullptr) return;
  // The handles are collected first because FreePlugin may remove records, which would disturb a
  // walk through the table.
  std::vector<HINSTANCE> modules;
  for (unsigned int pos = g_loaded->GetFirst(); pos != kHashEndPosition;) {
    ProcNameInfo key;
    LockPluginInfo use;
    g_loaded->GetNext(pos, key, use);
    if (key.entry.Compare(entryName) == 0) modules.push_back(key.module);
  }
  for (HINSTANCE module : modules) FreePlugin(module, entryName, false);
}

void RegisterIOPlugins(unsigned int kind, const CXTString<wchar_t>& where) {
  // The kind must equal one of the two constants; a combination of both selects no entry name and
  // nothing is loaded.
  const char* entryName = kind == FILE_KIND_IMAGE ? kImageEntry : kind == FILE_KIND_3D ? kEntry3D : nullptr;
  if (entryName == nullptr) return;
  String folder;
  String pattern;
  SearchOf(where, folder, pattern);
  for (const String& file : FindFiles(folder, pattern)) {
    _PluginInfo info;
    if (!LoadPlugin(file, entryName, info)) continue;
    // Zero also results when every declared type is filtered out or of another kind. The library
    // is then released and marked, so it is not tried again under this entry.
    if (RegisterTypes(reinterpret_cast<InitIoCallback>(info.entry), kind) == 0) {
      FreePlugin(info.module, entryName, true);
    }
  }
}

void FreeIOPlugins(unsigned int kind) {
  if (kind == FILE_KIND_IMAGE) {
    FreePlugins(kImageEntry);
  } else if (kind == FILE_KIND_3D) {
    FreePlugins(kEntry3D);
  }
}

// Takes effect only for plug-ins registered afterwards, since RegisterTypes reads the set while
// registering; types already registered stay. Returns the size of the set after the insertion.
int FilterPlugins(unsigned int classId) {
  Create(g_filtered).Insert(classId);
  return static_cast<int>(g_filtered->GetCount());
}
