/*
 * Process-wide 3D preferences live in one property bag, which a singleton reads from the
 * preferences file when first asked for. Setters change memory only, and Save writes the bag to
 * the file. The view settings functions are static and work on any bag; the variants with Default
 * in their names run them on the singleton's bag under its lock. Other libraries reach the
 * preferences through function pointers installed here, and the storing hooks save at once.
 */
#include "3dqorl/viewer3d/preferences_3d.h"

#include "3dqorl/scene/library_startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "3dqorl/objects/patch.h"
#include "3dqorl/scene/host_scene_io.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/smooth_preferences.h"
#include "platform/win32/registry.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kEntryVersionKey = FCC("VERS");
constexpr unsigned int kEntryFlagsKey = FCC("VFGS");
constexpr unsigned int kEntryCameraKey = FCC("CAMG");
constexpr unsigned int kEntryVersion = 6;
// "at most 522 bytes" of UTF-16 text.
constexpr unsigned int kMachineValueUnits = 261;

// Guards only the singleton pointer; the contents have their own lock. It is not reentrant and is
// held while the instance is constructed, so Init must not call Get3DPreferences.
std::mutex g_instanceLock;
C3DPreferences* g_instance = nullptr;

// A program the bridge can be started from: a regular, executable file
// named by an absolute path.
bool IsProgram(const String& path) {
  if (path.IsEmpty()) return false;
  const std::string host = xHostPath(path);
  struct stat info;
  // stat follows symbolic links, so a link to a program passes. The regular file test matters
  // because directories usually carry the execute permission too.
  return host[0] == '/' && stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(host.c_str(), X_OK) == 0;
}

// Weaker than IsProgram: the path may be relative and the file need not be executable.
bool IsFile(const String& path) {
  if (path.IsEmpty()) return false;
  struct stat info;
  return stat(xHostPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The base constructor is protected, so this class is what lets the singleton be created. Deleting
// it through the base pointer relies on the virtual destructor.
class CInstance : public C3DPreferences {
 public:
  CInstance() { Init(); }
};

// The bag of a settings entry: 'GLFY' for a camera orbiting with Y up,
// else 'GLFG'.
unsigned int SettingsBagKey(const GlViewSettings& settings) {
  // The group is chosen by the camera already in settings, so callers must set its rotation mode
  // and axis before a lookup as well as before a store. Settings stored with one orbit mode are
  // not found with the other.
  const C3DCameraManager& camera = settings.camera;
  return camera.GetRotationMode() == C3DCameraManager::ROTATION_ORBIT &&
                 camera.GetOrbitAxis() == C3DCameraManager::UP_AXIS_Y
             ? C3DPreferences::kViewSettingsYUpKey
             : C3DPreferences::kViewSettingsKey;
}

// Class 0 is filed under 'GLFG' inside either group, so that code names both a group in the bag
// and the general entry within a group.
unsigned int ClassKey(unsigned int fileClass) { return fileClass == 0 ? C3DPreferences::kViewSettingsKey : fileClass; }

// The scene layer reads and stores the bridge path through these.
String PreferencesMayaPath(bool& found, bool dateCheck) {
  return C3DPreferences::Get3DPreferences()->GetMayaPath(found, dateCheck);
}

// The variable exists only so that its initialiser runs when the program loads. The hooks store
// function addresses; the singleton is still created on the first real call.
const bool g_pathHooksInstalled = [] {
  SetPreferencesMayaPathHooks(&PreferencesMayaPath, &Store3DPreferencesMayaPath);
  return true;
}();

}  // namespace

// Compared character by character with the stored date, spaces included. Changing it makes every
// path stored earlier fail a lookup that checks the date.
const wchar_t* const C3DPreferences::kBuildDate = L"May  4 2022";
const wchar_t* const C3DPreferences::kMachineKey = L"Software\\Kelvane\\Tessarin";

C3DPreferences* C3DPreferences::Get3DPreferences() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (g_instance == nullptr) {
    g_instance = new CInstance;
    // Runs at exit under the same lock. Pointers handed out earlier are dead afterwards, and
    // clearing g_instance means a later call would build a new instance instead of returning a
    // deleted one.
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

// The file name is appended without a separator, so the folder path has to end in one.
String C3DPreferences::GetPreferencesFile() { return GetUserPreferencesPath(true) + L"3dprefs.prefs"; }

void C3DPreferences::Init() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_initialised) return;
  m_initialised = true;
  // With saving disabled the file is not read either, and the getters return their defaults. A
  // failed load empties the bag, so nothing half read remains.
  if (IsPreferencesSavingEnabled() && !m_bag.LoadFromPrefs(GetPreferencesFile(), kRecordKey1, kRecordKey2))
    m_bag.RemoveAll();
  m_bag.GetStringArray(kTexturePathsKey, m_texturePaths);
  m_bag.GetStringArray(kLightWavePathsKey, m_lightWavePaths);
}

bool C3DPreferences::Save() const {
  if (!IsPreferencesSavingEnabled()) return true;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_bag.SaveToPrefs(GetPreferencesFile(), kRecordKey1, kRecordKey2);
}

void C3DPreferences::SetTexturePaths(const StringArray& paths) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The cached array and the bag must change together: GetTexturePaths reads only the cache, while
  // Save writes only the bag.
  m_texturePaths.RemoveAll(false);
  m_texturePaths.AddArray(paths);
  m_bag.SetStringArray(kTexturePathsKey, m_texturePaths);
}

void C3DPreferences::SetLWPaths(const StringArray& paths) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_lightWavePaths.RemoveAll(false);
  m_lightWavePaths.AddArray(paths);
  m_bag.SetStringArray(kLightWavePathsKey, m_lightWavePaths);
}

unsigned int C3DPreferences::GetPatchLevel() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  unsigned int level = kDefaultPatchLevel;
  m_bag.GetUInt(kPatchLevelKey, level, kDefaultPatchLevel);
  return level;
}

void C3DPreferences::SetPatchLevel(unsigned int level) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bag.SetUInt(kPatchLevelKey, level);
}

float C3DPreferences::GetSmoothAngle() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  float angle = kDefaultSmoothAngle;
  m_bag.GetFloat(kSmoothAngleKey, angle, kDefaultSmoothAngle);
  return angle;
}

void C3DPreferences::SetSmoothAngle(float radians) {
  const double degrees = double(radians) * 180.0 / kPi;
  // The small excess over 180 admits pi rounded to a float: 3.1416 radians is about 180.0004
  // degrees and passes, while 3.2 is about 183.3 and is ignored. Written as a negated range, the
  // test also rejects NaN. The value is stored in radians.
  if (!(degrees >= 0.0 && degrees <= 180.005)) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bag.SetFloat(kSmoothAngleKey, radians);
}

unsigned int C3DPreferences::GetSmoothMode() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  unsigned int mode = kDefaultSmoothMode;
  m_bag.GetUInt(kSmoothModeKey, mode, kDefaultSmoothMode);
  return mode;
}

void C3DPreferences::SetSmoothMode(unsigned int mode) {
  if (mode == 0) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bag.SetUInt(kSmoothModeKey, mode);
}

String C3DPreferences::GetSketchupPath() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  String path;
  // A stored path whose file is gone is passed over but not erased, so it counts again once the
  // file returns.
  if (m_bag.GetString(kSketchupPathKey, path) && IsFile(path)) return path;
  return GetApplicationPath(true);
}

void C3DPreferences::SetSketchupPath(const String& path) {
  if (!IsFile(path)) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bag.SetString(kSketchupPathKey, path);
}

bool C3DPreferences::GetBinaryData(unsigned int id, void* buffer, unsigned int size) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The size is compared first, so a value of another length is treated as missing and the buffer
  // is not touched.
  return m_bag.GetDataSize(id) == size && m_bag.GetBinary(id, buffer, size);
}

void C3DPreferences::SetBinaryData(unsigned int id, const void* data, unsigned int size) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bag.SetBinary(id, data, size);
}

bool C3DPreferences::GetGLViewSettings(const CCustomData& bag, GlViewSettings& settings, unsigned int fileClass) {
  // These defaults and mask bits are set before any lookup, so even a false result leaves settings
  // with usable flags and a front view. The caller's other mask bits are kept.
  settings.changeMask |= GlViewSettings::GLVS_APPLY_FLAGS | GlViewSettings::GLVS_APPLY_DIRECTION;
  settings.viewFlags = GLVIEW_DEFAULT_FLAGS;
  settings.direction = C3DCameraManager::RVIEW_FRONT;
  CCustomData group, entry;
  // The group is picked from the caller's camera, before the stored camera is loaded over it.
  if (!bag.GetCustomData(SettingsBagKey(settings), group)) return false;
  // A class without its own entry takes the general one. Class 0 already asked for that entry, and
  // the special class must not fall back, so both fail here.
  if (!group.GetCustomData(ClassKey(fileClass), entry) &&
      (fileClass == 0 || fileClass == kSpecialClassKey || !group.GetCustomData(kViewSettingsKey, entry)))
    return false;
  unsigned int version = 0;
  entry.GetUInt(kEntryVersionKey, version, 0);
  // An entry without a version reads as 0 and is refused along with version 1.
  if (version < 2) return false;
  unsigned long long flags = GLVIEW_DEFAULT_FLAGS;
  entry.GetULongInt(kEntryFlagsKey, flags, GLVIEW_DEFAULT_FLAGS);
  // Flags of version 2 are converted as if they were version 5; later versions are converted under
  // their own number.
  settings.viewFlags = GlViewModeFlagsBackwardCompatibility(version == 2 ? 5 : version, flags);
  CCustomData camera;
  // A missing or unreadable camera is no failure: the flags still apply, the direction stays front
  // and the result is true.
  if (entry.GetCustomData(kEntryCameraKey, camera) && settings.camera.Load(camera)) {
    settings.direction = C3DCameraManager::RVIEW_CUSTOM;
    // Frame the scene (update flag 0x20000) with the stored camera.
    settings.changeMask |= 0x20000 | GlViewSettings::GLVS_APPLY_CAMERA;
  }
  return true;
}

// Looks for the exact class without falling back to the general entry, so it can be false where
// GetGLViewSettings would succeed.
bool C3DPreferences::HasGLViewSettings(const CCustomData& bag, const GlViewSettings& settings, unsigned int fileClass) {
  CCustomData group, entry;
  unsigned int version = 0;
  return bag.GetCustomData(SettingsBagKey(settings), group) && group.GetCustomData(ClassKey(fileClass), entry) &&
         entry.GetUInt(kEntryVersionKey, version, 0) && version > 1;
}

bool C3DPreferences::SetGLViewSettings(CCustomData& bag, const GlViewSettings& settings, unsigned int fileClass) {
  CCustomData entry, camera, group;
  entry.SetUInt(kEntryVersionKey, kEntryVersion);
  entry.SetULongInt(kEntryFlagsKey, settings.viewFlags);
  settings.camera.Save(camera, true);
  entry.SetCustomData(kEntryCameraKey, camera);
  const unsigned int key = SettingsBagKey(settings);
  // The group is copied out, changed and put back, which keeps the entries of other classes. When
  // there is none yet, the result is ignored and an empty group is filled.
  bag.GetCustomData(key, group);
  group.SetCustomData(ClassKey(fileClass), entry);
  bag.SetCustomData(key, group);
  return true;
}

bool C3DPreferences::RemoveGLViewSettings(CCustomData& bag, const GlViewSettings& settings, unsigned int fileClass) {
  const unsigned int key = SettingsBagKey(settings);
  CCustomData group;
  bag.GetCustomData(key, group);
  // The result tells whether the class had an entry; the group is written back in both cases.
  const bool had = group.RemoveCustom(ClassKey(fileClass));
  bag.SetCustomData(key, group);
  return had;
}

// settings is input as well as output, since its camera decides which group is searched.
bool C3DPreferences::GetDefaultGLViewSettings(GlViewSettings& settings, unsigned int fileClass) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return GetGLViewSettings(m_bag, settings, fileClass);
}

bool C3DPreferences::HasDefaultGLViewSettings(const GlViewSettings& settings, unsigned int fileClass) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return HasGLViewSettings(m_bag, settings, fileClass);
}

bool C3DPreferences::SetDefaultGLViewSettings(const GlViewSettings& settings, unsigned int fileClass) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return SetGLViewSettings(m_bag, settings, fileClass);
}

bool C3DPreferences::RemoveDefaultGLViewSettings(const GlViewSettings& settings, unsigned int fileClass) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return RemoveGLViewSettings(m_bag, settings, fileClass);
}

bool C3DPreferences::GetDefaultRotationSettings(UserDefaultRotateMode& mode, unsigned int fileClass) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CCustomData modes;
  // The file class is used directly as the key, with no general entry to fall back on. Data of any
  // other size counts as absent.
  if (m_bag.GetCustomData(kRotationKey, modes) && modes.GetDataSize(fileClass) == sizeof mode &&
      modes.GetBinary(fileClass, &mode, sizeof mode))
    return true;
  mode = UserDefaultRotateMode();
  return false;
}

void C3DPreferences::SetDefaultRotationSettings(const UserDefaultRotateMode& mode, unsigned int fileClass) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CCustomData modes;
  m_bag.GetCustomData(kRotationKey, modes);
  modes.SetBinary(fileClass, &mode, sizeof mode);
  m_bag.SetCustomData(kRotationKey, modes);
}

bool C3DPreferences::IsBridgeProgram(const String& path) { return IsProgram(path); }

// Tries the stored path first, then the machine registry. Callers should test found and not
// whether the result is empty: a path stored under another build date can come back with found
// false when the registry key cannot be opened.
String C3DPreferences::GetMayaPath(bool& found, bool checkDate) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  found = true;
  String path;
  if (m_bag.HasData(kMayaPathKey)) {
    String date;
    m_bag.GetString(kMayaDateKey, date);
    m_bag.GetString(kMayaPathKey, path);
    if (!checkDate || date == String(kBuildDate)) {
      if (IsProgram(path)) return path;
      path = String();
    }
  }
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMachineKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    found = false;
    return path;
  }
  // One unit longer than the size passed to the query and filled with zeros, so a registry string
  // stored without its terminator still ends properly. A value too long for the buffer makes the
  // query fail and counts as none.
  std::vector<wchar_t> buffer(kMachineValueUnits + 1, L'\0');
  DWORD type = 0, size = DWORD(kMachineValueUnits * sizeof(wchar_t));
  const bool read =
      RegQueryValueEx(key, L"MAYA", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(key);
  const String machine = read ? String(buffer.data()) : String();
  if (IsProgram(machine)) {
    // Skipping the comparison is essential: SetMayaPath would otherwise call back into
    // GetMayaPath, which could reach this line again without end. The path is kept in memory only
    // until someone calls Save.
    const_cast<C3DPreferences*>(this)->SetMayaPath(machine, true, true);
    return machine;
  }
  found = false;
  return String();
}

void C3DPreferences::SetMayaPath(const String& path, bool quiet, bool skipCompare) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!skipCompare) {
    bool found = false;
    // The date is not checked, so choosing the same file again returns early and leaves the old
    // build date in place. This lookup may itself store a path found in the registry.
    const String current = GetMayaPath(found, false);
    if (found && fileIsSameFile(current, path)) return;
  }
  // The message does not stop the store: a path naming no file is reported and then kept all the
  // same.
  if (!quiet && !fileExists(path)) CMayaIo::ShowMayaInfo(path);
  m_bag.SetString(kMayaDateKey, String(kBuildDate));
  m_bag.SetString(kMayaPathKey, path);
  // Comes last, so the new path is already in the bag when the bridge is asked to close.
  CloseMayaBridge();
}

void Store3DPreferencesMayaPath(const String& path) {
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  preferences->SetMayaPath(path, true, false);
  // Saves even when SetMayaPath found the same file and changed nothing, because GetMayaPath may
  // have stored a path on the way.
  preferences->Save();
}

namespace {

// What the scene model reads of the preferences; a smoothing default it
// stores is written to the file at once.
void TexturePathsOfPreferences(C3DPreferences::StringArray& paths) {
  // Appends, so paths already in the caller's array stay in front.
  paths.AddArray(C3DPreferences::Get3DPreferences()->GetTexturePaths());
}
float SmoothAngleOfPreferences() { return C3DPreferences::Get3DPreferences()->GetSmoothAngle(); }
// An angle that SetSmoothAngle refuses leaves the bag as it was, but the file is still written.
void StoreSmoothAngle(float radians) {
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  preferences->SetSmoothAngle(radians);
  preferences->Save();
}
unsigned int SmoothModeOfPreferences() { return C3DPreferences::Get3DPreferences()->GetSmoothMode(); }
void StoreSmoothMode(unsigned int mode) {
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  preferences->SetSmoothMode(mode);
  preferences->Save();
}
unsigned int PatchLevelOfPreferences() { return C3DPreferences::Get3DPreferences()->GetPatchLevel(); }

}  // namespace

namespace {
// Gives Save the form of a plain function and drops its result. If no instance exists yet, this
// creates one and reads the file first.
void SaveThePreferences() { C3DPreferences::Get3DPreferences()->Save(); }
}  // namespace

void Install3DPreferencesSaver(bool install) { Set3DPreferencesSaver(install ? &SaveThePreferences : nullptr); }

void Install3DPreferenceHooks(bool install) {
  // Static because the scene model is handed its address, which must outlive this call. The four
  // functions have to stay in the order of the structure's members.
  static const C3DSmoothPreferences smooth = {&SmoothAngleOfPreferences, &StoreSmoothAngle, &SmoothModeOfPreferences,
                                              &StoreSmoothMode};
  SetTexturePathsHook(install ? &TexturePathsOfPreferences : nullptr);
  Set3DSmoothPreferences(install ? &smooth : nullptr);
  C3DPatch::SetLevelPreference(install ? &PatchLevelOfPreferences : nullptr);
}
