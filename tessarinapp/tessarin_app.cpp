#include "tessarinapp/tessarin_app.h"

#include <cstdio>
#include <string>

#include "3dqorl/scene/library_startup.h"
#include "3dqorl/scene/scene_tags.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "bitmapqorl/io2d/html_io.h"
#include "bitmapqorl/print/viewer2d_printing.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "platform/win32/shell.h"
#include "qorltools/files/file_system.h"
#include "qorltools/framework/start_windows.h"
#include "qorltools/framework/tag_menu.h"
#include "qorltools/framework/support_wizard.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/custom_thread.h"
#include "qorltools/services/online_upgrade.h"
#include "qorltools/services/profile_utils.h"
#include "tessarinapp/main_dialog.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/program_notices.h"
#include "tessarincore/frontend/tessarin_library.h"

namespace {

constexpr const wchar_t* kCompany = L"Kelvane";
constexpr const wchar_t* kProfileName = L"Tessarin 13";
// The help pages, in the "help" folder beside the program.
constexpr const wchar_t* kHelpFolder = L"help/";
constexpr const wchar_t* kIndexPage = L"index.html";

// The frames of the libraries name no picture of their own here.
void ShowAbout(unsigned int) { TessorShowAbout(); }

// A file address for a path: every byte but the unreserved ones and "/"
// percent-encoded, so that the opener gets one well-formed address.
std::string FileAddress(const CXTString<wchar_t>& path) {
  const std::string bytes = xHostPath(path);
  std::string address = "file://";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      address.push_back(char(c));
    } else {
      address.push_back('%');
      address.push_back(kHex[c >> 4]);
      address.push_back(kHex[c & 15]);
    }
  }
  return address;
}

// The page of the window that asks for help: the optimizer window, a 2D or
// a 3D viewer; the index for any other.
const wchar_t* PageOf(CWnd* window) {
  for (CWnd* w = window; w != nullptr; w = w->GetParent()) {
    if (dynamic_cast<COptimizerWnd*>(w) != nullptr) return L"optimizer.html";
    if (dynamic_cast<C2DFrameViewer*>(w) != nullptr) return L"viewer2d.html";
    if (dynamic_cast<C3DFrameViewer*>(w) != nullptr) return L"viewer3d.html";
  }
  return kIndexPage;
}

}  // namespace

CTessarinApp::CTessarinApp() : CWinApp(kProfileName) {}

CTessarinApp::~CTessarinApp() {
  if (m_started) ShutDown();
}

void CTessarinApp::StartUp() {
  if (m_started) return;
  // The user's settings, kept between runs.
  m_pszProfileName = kProfileName;
  SetRegistryKey(kCompany);
  m_appProfile.SetRegistryKey(kCompany, kProfileName);
  m_previousProfile = GetApplicationProfile();
  SetApplicationProfile(&m_appProfile);

  InitQorlTools(0);
  // The program's name on this system, which has no ".exe".
  SetInternalProductName(L"TessarinApp", false);
  InitBitmapQorl(0);
  Init3DQorl(0);
  InitTessarin(0);
  m_started = true;

  // The program's own help pages.
  const CXTString<wchar_t> index = GetApplicationPath(true) + kHelpFolder + kIndexPage;
  m_helpIndex.assign(static_cast<const wchar_t*>(index), size_t(index.GetLength()));
  SetHelpFilePath(m_helpIndex.c_str());

  // The 2D viewer's File > Print and the optimizer window's.
  InstallViewer2DPrinting();
  // Texture folders, smoothing defaults and patch level of the 3D
  // preferences for the scenes read.
  Install3DPreferenceHooks(true);
  // The readers' notices and questions, in the notification box.
  InstallProgramNotices(true);
  // The scene's tags in notes, and the "Insert tag" menu.
  Install3DTags();
  InstallTagMenuTracker(true);

  // The help commands' about box and support wizard.
  StockHelpServices services = GetStockHelpServices();
  services.technicalSupport = &RunTechnicalSupport;
  services.showAbout = &ShowAbout;
  SetStockHelpServices(services);

  // The upgrade check and the support pages ask the maker's server, which
  // the profile may name; the upgrade dialog draws the server's page.
  SetupTessorUpgradeSettings();
  InstallWebPageRenderer(true);

  InstallLastingServices(true);
}

// The crash handler, whose report of a crash is offered at the next start,
// and the saver of the 3D preferences, which the last close of the 3D
// library runs (it stays for that close).
void CTessarinApp::InstallLastingServices(bool install) {
  SetupTessorCrashHandler(install);
  if (install) Install3DPreferencesSaver(true);
}

void CTessarinApp::ShutDown() {
  if (!m_started) return;
  m_started = false;
  InstallLastingServices(false);
  InstallWebPageRenderer(false);
  Install3DPreferenceHooks(false);
  InstallProgramNotices(false);
  CCustomThread::WaitEndOfThreads(true);
  CloseTessarin(0);
  Close3DQorl(0);
  CloseBitmapQorl(0);
  CloseQorlTools(0);
  if (GetApplicationProfile() == &m_appProfile) SetApplicationProfile(m_previousProfile);
}

int CTessarinApp::RunInteractive(int argc, wchar_t** argv) {
  TessarinRestoreCurrentFolder();
  OnlineCheckUpgrade(false, false);
  CTessarinDlg dialog;
  if (!dialog.Create()) {
    std::fprintf(stderr, "TessarinApp: the main window cannot be made\n");
    return 2;
  }
  m_pMainWnd = &dialog;
  int status = 0;
  CXTString<wchar_t> path;
  for (int i = 1; i < argc && path.IsEmpty(); ++i) {
    const CXTString<wchar_t> arg(argv[i]);
    if (!arg.IsEmpty() && arg[0] != L'-' && fileExists(arg) && !fileIsDirectory(arg, true)) path = arg;
  }
  if (!path.IsEmpty()) {
    C3DScene* scene = TessarinReadScene(path);
    if (scene == nullptr) {
      std::fprintf(stderr, "TessarinApp: %s could not be read\n", xHostPath(path).c_str());
      status = 1;
    } else if (!TessarinRunSession(&dialog, scene, false)) {
      std::fprintf(stderr, "TessarinApp: %s holds no object to reduce\n", xHostPath(path).c_str());
      status = 1;
    }
  }
  for (int i = 1; i < argc && !dialog.IsClosed(); ++i)
    if (CXTString<wchar_t>(argv[i]).CompareNoCase(L"-dde") == 0) TessarinRunSession(&dialog, new C3DScene, true);
  MSG msg;
  while (!dialog.IsClosed() && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  // The dialog's quit request ends this loop; it is not left for another.
  while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  m_pMainWnd = nullptr;
  return status;
}

CXTString<wchar_t> CTessarinApp::GetHelpAddress(DWORD_PTR topic) const {
  CXTString<wchar_t> anchor;
  if (topic != TESSARIN_HELP_COMMAND_LINE) {
    // A command's place on its window's page.
    if (topic > 0xFFFF) {
      anchor = L"#";
      for (int shift = 24; shift >= 0; shift -= 8) {
        const wchar_t c = wchar_t((topic >> shift) & 0xFF);
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'))) {
          anchor.Empty();
          break;
        }
        anchor += c;
      }
    }
  }
  return CXTString<wchar_t>(xFromHostName(FileAddress(HelpFile(topic)).c_str())) + anchor;
}

CXTString<wchar_t> CTessarinApp::HelpFile(DWORD_PTR topic) const {
  const CXTString<wchar_t> page =
      topic == TESSARIN_HELP_COMMAND_LINE ? L"commandline.html" : PageOf(CWnd::FromHandle(::GetActiveWindow()));
  const CXTString<wchar_t> path = GetApplicationPath(true) + kHelpFolder + page;
  return fileExists(path) ? path : CXTString<wchar_t>(m_helpIndex.c_str());
}

BOOL CTessarinApp::ShowHelpTopic(DWORD_PTR topic) {
  return SHOpenWithDesktop(xHostPath(GetHelpAddress(topic)).c_str()) ? TRUE : FALSE;
}

void CTessarinApp::WinHelpInternal(DWORD_PTR data, UINT) {
  if (ShowHelpTopic(data)) return;
  TellHelpNotShown(HelpFile(data));
}
