// The shell of the 3ds Max plug-ins' main part: the application object that
// starts and stops the product libraries, the plug-in's string loaders and
// the two class descriptions.
#pragma once

#include "appplugins/max/plugin_strings.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/mfc/win_app.h"
#include "qorltools/services/app_profile.h"

namespace maxplugin {

inline constexpr unsigned int kLibraryFlags = 256;
inline constexpr wchar_t kRegistryCompany[] = L"Kelvane";
inline constexpr wchar_t kProfileName[] = L"Tessarin 13";
inline constexpr Class_ID kUtilityClassID{0x54480c72, 0x0dac4562};
inline constexpr Class_ID kModifierClassID{0x2f980604, 0x5ed86943};

// One per plug-in module.
class C3dsMaxDll : public CWinApp {
 public:
  explicit C3dsMaxDll(PluginKind kind);
  ~C3dsMaxDll() override;
  // Registers the plug-in's strings, initialises the common controls once
  // per module, sets the registry key, the help file and the profile name,
  // and starts the libraries. FALSE when the product
  // folder is not usable.
  BOOL InitInstance() override;
  // Waits for every library thread, then closes the libraries.
  int ExitInstance() override;

  PluginKind Kind() const { return m_kind; }
  HINSTANCE Instance() const { return m_instance; }
  bool Started() const { return m_started; }

 private:
  PluginKind m_kind;
  HINSTANCE m_instance = nullptr;
  bool m_started = false;
  std::wstring m_helpPath;
  // The user's settings of the libraries, under the plug-in's profile.
  CApplicationProfile m_appProfile;
};

// The running plug-in's application object, or null.
C3dsMaxDll* GetPluginApp();
void SetPluginApp(C3dsMaxDll* app);

// The libraries in their order, on the product folder; false (and nothing
// started) without a usable folder.
bool InitPluginLibraries();
void ClosePluginLibraries();

// The items of the help menu (menu 152).
enum : unsigned int {
  ID_HELP_ABOUT = 32801,
  ID_HELP_HELP = 32803,
  ID_HELP_CHECK_UPDATE = 32804,
  ID_HELP_WEBSITE = 32805,
  ID_HELP_FORUM = 32806,
  ID_HELP_SUPPORT = 32808,
};
// Carries out a help menu item with owner as the parent of what it opens;
// false for an id of none.
bool RunHelpMenuItem(unsigned int id, HWND owner);

// A string of the plug-in's resources in the 1024-character buffer, valid
// until the next load into it; null before the plug-in started or for a
// missing string.
const wchar_t* LoadPluginString(unsigned int id);
// The same in the 512-character buffer of the converter's notices.
const wchar_t* LoadPluginNoticeString(unsigned int id);

// The class description of index 0 of the running plug-in; null for any
// other index.
ClassDesc* PluginClassDesc(int index);

}  // namespace maxplugin
