// C3DPreferences: the process-wide 3D preferences, one property bag kept as
// the record '3DVW'/'PREF' of "3dprefs.prefs" in the user preferences
// folder. This build serves the Maya bridge program's path from it ('MAYP',
// with 'MAYD' the build date of the library that stored it); the bag's other
// values are kept as they were read and written back with it.
//
// The bridge program on this system is any executable file (there is no
// ".exe" to look for). Every operation takes one reentrant lock.
#pragma once

#include <mutex>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

class C3DPreferences {
 public:
  static constexpr unsigned int kRecordKey1 = FCC("3DVW");
  static constexpr unsigned int kRecordKey2 = FCC("PREF");
  static constexpr unsigned int kMayaPathKey = FCC("MAYP");
  static constexpr unsigned int kMayaDateKey = FCC("MAYD");
  // The build date stored with the path.
  static const wchar_t* const kBuildDate;

  // The singleton, created and read from the preferences file on first use
  // and deleted when the application exits.
  static C3DPreferences* Get3DPreferences();

  // The stored bridge path when it names an executable file (with
  // checkDate, only when this build stored it); otherwise empty with found
  // false.
  CXTString<wchar_t> GetMayaPath(bool& found, bool checkDate) const;
  // Stores the path and its build date when it names another file than the
  // stored one (always with skipCompare), and asks a running bridge to
  // close; unless quiet, a path naming no file is also told to the user.
  void SetMayaPath(const CXTString<wchar_t>& path, bool quiet, bool skipCompare);
  // Writes the bag as its record of the preferences file (when preference
  // saving is enabled), keeping the file's other records; true when
  // written or when saving is disabled.
  bool Save() const;

 protected:
  C3DPreferences() = default;
  void Init();
  // The user preferences folder followed by "3dprefs.prefs".
  static CXTString<wchar_t> GetPreferencesFile();

 private:
  mutable std::recursive_mutex m_lock;
  CCustomData m_bag;
  bool m_initialised = false;
};

// Stores the bridge's path as a user's choice is stored (SetMayaPath quiet,
// without skipping the comparison) and saves the preferences.
void Store3DPreferencesMayaPath(const CXTString<wchar_t>& path);
