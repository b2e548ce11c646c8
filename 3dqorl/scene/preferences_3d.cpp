/*
 * Keeps one process-wide preferences object whose values live in a bag, read from and written to a
 * file in the user's preferences folder. The first Get3DPreferences call creates it and loads the
 * bag, and an exit callback deletes it under the same lock. SetMayaPath changes only the bag in
 * memory, so a new path outlasts the process only after Save.
 */
#include "3dqorl/scene/preferences_3d.h"

#include <sys/stat.h>
#include <unistd.h>

#include "3dqorl/scene/host_scene_io.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"

namespace {

std::mutex g_instanceLock;
C3DPreferences* g_instance = nullptr;

// A program the bridge can be started from.
bool IsProgram(const CXTString<wchar_t>& path) {
  if (path.IsEmpty()) return false;
  const std::string host = xHostPath(path);
  struct stat info;
  // A directory can pass the access test too, hence the check for a regular file.
  return stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(host.c_str(), X_OK) == 0;
}

// Paths spelled differently still match when device and inode agree, as with a link; if either
// file cannot be examined, only equal text matches.
bool SameFile(const CXTString<wchar_t>& a, const CXTString<wchar_t>& b) {
  if (a == b) return true;
  struct stat x, y;
  return stat(xHostPath(a).c_str(), &x) == 0 && stat(xHostPath(b).c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

class CInstance : public C3DPreferences {
 public:
  CInstance() { Init(); }
};

}  // namespace

const wchar_t* const C3DPreferences::kBuildDate = L"May  4 2022";

C3DPreferences* C3DPreferences::Get3DPreferences() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (g_instance == nullptr) {
    g_instance = new CInstance;
    AddApplicationExitCallback(
        [] {
          std::lock_guard<std::mutex> end(g_instanceLock);
          delete g_instance;
          g_instance = nullptr;
        },
        0);
  }
  return g_instance;
}

CXTString<wchar_t> C3DPreferences::GetPreferencesFile() { return GetUserPreferencesPath(true) + L"3dprefs.prefs"; }

void C3DPreferences::Init() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_initialised) return;
  m_initialised = true;
  if (IsPreferencesSavingEnabled() && !m_bag.LoadFromPrefs(GetPreferencesFile(), kRecordKey1, kRecordKey2))
    m_bag.RemoveAll();
}

bool C3DPreferences::Save() const {
  // Saving switched off counts as success, so callers see no error.
  if (!IsPreferencesSavingEnabled()) return true;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_bag.SaveToPrefs(GetPreferencesFile(), kRecordKey1, kRecordKey2);
}

CXTString<wchar_t> C3DPreferences::GetMayaPath(bool& found, bool checkDate) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CXTString<wchar_t> path, date;
  found = m_bag.GetString(kMayaPathKey, path) && (!checkDate || (m_bag.GetString(kMayaDateKey, date) &&
                                                                 date == CXTString<wchar_t>(kBuildDate)));
  found = found && IsProgram(path);
  return found ? path : CXTString<wchar_t>();
}

void C3DPreferences::SetMayaPath(const CXTString<wchar_t>& path, bool quiet, bool skipCompare) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!skipCompare) {
    bool found = false;
    // The same file leaves the stored date and the bridge as they are. GetMayaPath takes m_lock
    // again here, which works because the mutex is recursive.
    const CXTString<wchar_t> current = GetMayaPath(found, false);
    if (found && SameFile(current, path)) return;
  }
  // A path that is not a program is stored all the same; GetMayaPath then reports it as not found.
  if (!quiet && !IsProgram(path)) CMayaIo::ShowMayaInfo(path);
  m_bag.SetString(kMayaDateKey, CXTString<wchar_t>(kBuildDate));
  m_bag.SetString(kMayaPathKey, path);
  CloseMayaBridge();
}

void Store3DPreferencesMayaPath(const CXTString<wchar_t>& path) {
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  preferences->SetMayaPath(path, true, false);
  preferences->Save();
}
