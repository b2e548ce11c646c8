// The stand-alone program's application object. Its start-up keeps the
// user's settings in the per-user profile ("Kelvane", "Tessarin 13"), starts
// the four libraries and installs what they reach through hooks in a
// program: printing, the program's help pages, the about box, the support
// wizard and the upgrade check's settings. The program and its tests start
// through it.
#pragma once

#include "platform/mfc/win_app.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/runtime/xstring.h"

class CTessarinApp : public CWinApp {
 public:
  CTessarinApp();
  ~CTessarinApp() override;

  // The profile, the folder of the last file opened, the libraries and the
  // services of the libraries.
  void StartUp();
  // Waits for the library threads, then stops the libraries and drops the
  // profile.
  void ShutDown();
  // The interactive program on an open display: the main dialog, a session
  // on the scene file of the command line and one on an empty scene per
  // "-dde", then the dialog's loop until the user leaves. 0, or 1 when the
  // file could not be read or held nothing to reduce.
  int RunInteractive(int argc, wchar_t** argv);

  // Opens the help page of a topic in the desktop's browser (FALSE when it
  // cannot be opened): 0 asks for the
  // page of the active window, 3000 for the command line, a command's
  // identifier for that command's place on its window's page.
  BOOL ShowHelpTopic(DWORD_PTR topic) override;
  // The address the help of a topic opens ("file://…/help/page.html#anchor").
  CXTString<wchar_t> GetHelpAddress(DWORD_PTR topic) const;
  // The help of a window or a dialog (F1, help mode): the user is told
  // when it cannot be shown.
  void WinHelpInternal(DWORD_PTR data, UINT command) override;

  CApplicationProfile& GetProfile() { return m_appProfile; }

 private:
  // The help folder's page of a topic (the command line's, or the active
  // window's), its index when the page is missing.
  CXTString<wchar_t> HelpFile(DWORD_PTR topic) const;

  // The services of the program's end: the crash handler and the saver of
  // the 3D preferences.
  static void InstallLastingServices(bool install);

  CApplicationProfile m_appProfile;
  CApplicationProfile* m_previousProfile = nullptr;
  std::wstring m_helpIndex;
  bool m_started = false;
};

// The topic of the command-line help.
inline constexpr unsigned int TESSARIN_HELP_COMMAND_LINE = 3000;
// The profile value naming the maker's web server the upgrade check and the
// support pages use ("settings"/"upgradeServer", SetupTessorUpgradeSettings).
inline constexpr const wchar_t* TESSARIN_UPGRADE_SERVER_KEY = L"upgradeServer";
