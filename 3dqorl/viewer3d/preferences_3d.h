// C3DPreferences: the process-wide 3D preferences, one property bag kept as
// the record '3DVW'/'PREF' of "3dprefs.prefs" in the user preferences
// folder: texture and LightWave search paths, the smoothing defaults of
// imported objects, the surface patch level, default view and rotation
// settings per file class, the Maya bridge program's path ('MAYP', with
// 'MAYD' the build date of the library that stored it) and the SketchUp
// reader's path. Values of other keys are kept as read and written back.
//
// The bridge program on this system is a regular executable file named by
// an absolute path (there is no ".exe" to look for); it is started with an
// argument vector, never through a shell. Every operation takes one
// reentrant lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "3dqorl/render/view_settings.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class C3DPreferences {
 public:
  static constexpr unsigned int kRecordKey1 = FCC("3DVW");
  static constexpr unsigned int kRecordKey2 = FCC("PREF");
  static constexpr unsigned int kTexturePathsKey = FCC("TXTP");
  static constexpr unsigned int kLightWavePathsKey = FCC("LWVP");
  static constexpr unsigned int kRotationKey = FCC("RTMD");
  static constexpr unsigned int kViewSettingsKey = FCC("GLFG");
  static constexpr unsigned int kViewSettingsYUpKey = FCC("GLFY");
  // The class key of an entry that never falls back to the general one.
  static constexpr unsigned int kSpecialClassKey = FCC("GLSG");
  static constexpr unsigned int kMayaDateKey = FCC("MAYD");
  static constexpr unsigned int kMayaPathKey = FCC("MAYP");
  static constexpr unsigned int kPatchLevelKey = FCC("PHLV");
  static constexpr unsigned int kSketchupPathKey = FCC("SKPP");
  static constexpr unsigned int kSmoothAngleKey = FCC("SMAG");
  static constexpr unsigned int kSmoothModeKey = FCC("SMMD");
  // The build date stored with the bridge path.
  static const wchar_t* const kBuildDate;
  // The machine key in which the installer records the bridge ("MAYA").
  static const wchar_t* const kMachineKey;

  static constexpr unsigned int kDefaultPatchLevel = 1;
  static constexpr float kDefaultSmoothAngle = 0.54105204f;  // 31 degrees
  static constexpr unsigned int kDefaultSmoothMode = 2;

  // The default rotation settings of a file class, kept as 8 raw bytes.
  struct UserDefaultRotateMode {
    uint32_t mode = 0;
    uint32_t axis = 0;
  };
  static_assert(sizeof(UserDefaultRotateMode) == 8);

  using StringArray = CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>;

  virtual ~C3DPreferences() = default;

  // The singleton, created and read from the preferences file on first use
  // and deleted when the application exits.
  static C3DPreferences* Get3DPreferences();
  // Writes the bag as its record of the preferences file (when preference
  // saving is enabled), keeping the file's other records; true when
  // written or when saving is disabled.
  bool Save() const;

  // The cached arrays, read without the lock.
  const StringArray& GetTexturePaths() const { return m_texturePaths; }
  const StringArray& GetLWPaths() const { return m_lightWavePaths; }
  void SetTexturePaths(const StringArray& paths);
  void SetLWPaths(const StringArray& paths);

  unsigned int GetPatchLevel() const;
  void SetPatchLevel(unsigned int level);
  // Radians; a value outside 0 to 180.005 degrees is ignored.
  float GetSmoothAngle() const;
  void SetSmoothAngle(float radians);
  // _NormalSmoothMode; 0 is ignored.
  unsigned int GetSmoothMode() const;
  void SetSmoothMode(unsigned int mode);
  // The stored path when its file exists, else the application's folder;
  // a path naming no file is not stored.
  CXTString<wchar_t> GetSketchupPath() const;
  void SetSketchupPath(const CXTString<wchar_t>& path);

  // Raw values: true when the key holds exactly size bytes.
  bool GetBinaryData(unsigned int id, void* buffer, unsigned int size) const;
  void SetBinaryData(unsigned int id, const void* data, unsigned int size);

  // The default view settings of a file class (0: the general default).
  bool GetDefaultGLViewSettings(GlViewSettings& settings, unsigned int fileClass) const;
  bool HasDefaultGLViewSettings(const GlViewSettings& settings, unsigned int fileClass) const;
  bool SetDefaultGLViewSettings(const GlViewSettings& settings, unsigned int fileClass);
  bool RemoveDefaultGLViewSettings(const GlViewSettings& settings, unsigned int fileClass);
  // The same on any bag of that layout (a scene keeps its own).
  static bool GetGLViewSettings(const CCustomData& bag, GlViewSettings& settings, unsigned int fileClass);
  static bool HasGLViewSettings(const CCustomData& bag, const GlViewSettings& settings, unsigned int fileClass);
  static bool SetGLViewSettings(CCustomData& bag, const GlViewSettings& settings, unsigned int fileClass);
  static bool RemoveGLViewSettings(CCustomData& bag, const GlViewSettings& settings, unsigned int fileClass);

  // False with the mode zeroed when the file class has none.
  bool GetDefaultRotationSettings(UserDefaultRotateMode& mode, unsigned int fileClass) const;
  void SetDefaultRotationSettings(const UserDefaultRotateMode& mode, unsigned int fileClass);

  // Whether the bridge may be started from path: a regular, executable
  // file named by an absolute path.
  static bool IsBridgeProgram(const CXTString<wchar_t>& path);
  // The stored bridge path when it names a program (with checkDate, only
  // when this build stored it); otherwise the program the installer
  // recorded in the machine registry, stored then; else empty with found
  // false.
  CXTString<wchar_t> GetMayaPath(bool& found, bool checkDate) const;
  // Stores the path and its build date when it names another file than the
  // stored one (always with skipCompare), and asks a running bridge to
  // close; unless quiet, a path naming no file is also told to the user.
  void SetMayaPath(const CXTString<wchar_t>& path, bool quiet, bool skipCompare);

 protected:
  C3DPreferences() = default;
  void Init();
  // The user preferences folder followed by "3dprefs.prefs".
  static CXTString<wchar_t> GetPreferencesFile();

 private:
  bool m_initialised = false;
  mutable std::recursive_mutex m_lock;
  CCustomData m_bag;
  StringArray m_texturePaths;
  StringArray m_lightWavePaths;
};

// Stores the bridge's path as a user's choice is stored (SetMayaPath quiet,
// without skipping the comparison) and saves the preferences.
void Store3DPreferencesMayaPath(const CXTString<wchar_t>& path);

// Gives the scene model the preferences' texture search paths, smoothing
// defaults (stored ones written to the file at once) and patch level; a
// program installs them at start-up (false takes them back).
void Install3DPreferenceHooks(bool install);
// Has the last Close3DQorl save the 3D preferences; a program installs it at
// start-up and keeps it past its close of the library (false takes it back).
void Install3DPreferencesSaver(bool install);
