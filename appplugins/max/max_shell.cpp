/*
 * Starts and stops the libraries the plug-in runs on and describes to the host what it offers.
 * InitInstance registers the string resources, publishes the application object through g_app and
 * then has InitPluginLibraries start the libraries; only success sets m_started. The string
 * loaders and PluginClassDesc work through g_app, so strings come back null before InitInstance,
 * and no class description is handed out until the start has succeeded. ExitInstance closes the
 * libraries in the reverse order of their start and skips that step if they never started.
 */
#include "appplugins/max/max_shell.h"

#include "3dqorl/scene/library_startup.h"
#include "3dqorl/scene/scene_tags.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "appplugins/max/max_modifier.h"
#include "appplugins/max/max_session.h"
#include "appplugins/max/max_utility.h"
#include "appplugins/max/product_folder.h"
#include "platform/win32/common_controls.h"
#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "bitmapqorl/io2d/html_io.h"
#include "bitmapqorl/print/viewer2d_printing.h"
#include "qorltools/framework/support_wizard.h"
#include "qorltools/framework/tag_menu.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/custom_thread.h"
#include "qorltools/services/online_upgrade.h"
#include "qorltools/services/profile_utils.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/program_notices.h"
#include "tessarincore/frontend/tessarin_library.h"

namespace maxplugin {
namespace {

constexpr int kStringChars = 1024;
constexpr int kNoticeChars = 512;

C3dsMaxDll* g_app = nullptr;
wchar_t g_strings[kStringChars];
wchar_t g_notices[kNoticeChars];
// Only its address matters: it serves as the instance handle under which the resources are
// registered and looked up.
char g_instanceMarker;
// Set only when the call succeeds, so a failed initialisation is tried again at the next
// InitInstance.
bool g_commonControls = false;

// LoadStringW answers 0 for a missing string and for an empty one, so both give null here; a
// string longer than the buffer is cut to chars - 1 characters.
const wchar_t* LoadInto(unsigned int id, wchar_t* buffer, int chars) {
  if (g_app == nullptr || g_app->Instance() == nullptr) return nullptr;
  return LoadStringW(g_app->Instance(), id, buffer, chars) > 0 ? buffer : nullptr;
}

// The utility's class hands out its one utility object; the modifier is
// built elsewhere and makes no object yet.
class CPluginClassDesc : public ClassDesc {
 public:
  explicit CPluginClassDesc(PluginKind kind) : m_kind(kind) {}
  int IsPublic() override { return 1; }
  void* Create(bool) override {
    return m_kind == PluginKind::Utility ? static_cast<UtilityObj*>(&TheUtility()) : nullptr;
  }
  const MCHAR* ClassName() override {
    if (m_kind == PluginKind::Modifier) return L"Tessarin";
    const wchar_t* name = LoadPluginString(IDS_UTILITY_CLASS_NAME);
    return name != nullptr ? name : L"";
  }
  SClass_ID SuperClassID() override { return m_kind == PluginKind::Utility ? UTILITY_CLASS_ID : OSM_CLASS_ID; }
  Class_ID ClassID() override { return m_kind == PluginKind::Utility ? kUtilityClassID : kModifierClassID; }
  const MCHAR* Category() override {
    const wchar_t* name =
        LoadPluginString(m_kind == PluginKind::Utility ? IDS_UTILITY_CATEGORY : IDS_MODIFIER_CATEGORY);
    return name != nullptr ? name : L"";
  }

 private:
  PluginKind m_kind;
};

}  // namespace

C3dsMaxDll* GetPluginApp() { return g_app; }
void SetPluginApp(C3dsMaxDll* app) { g_app = app; }

C3dsMaxDll::C3dsMaxDll(PluginKind kind) : CWinApp(kProfileName), m_kind(kind) {}

C3dsMaxDll::~C3dsMaxDll() {
  // Another application object may have been published since, and that one must stay.
  if (g_app == this) g_app = nullptr;
}

BOOL C3dsMaxDll::InitInstance() {
  m_instance = &g_instanceMarker;
  // The same m_instance is the key for registering, loading and, in ExitInstance, unregistering,
  // so it has to be set first.
  RegisterResources(m_instance, &PluginResources(m_kind));
  if (const ResourceSet* french = PluginFrenchResources(m_kind)) RegisterResources(m_instance, french);
  SetPluginApp(this);
  if (!g_commonControls) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    g_commonControls = InitCommonControlsEx(&controls) != FALSE;
  }
  SetRegistryKey(kRegistryCompany);
  m_pszProfileName = kProfileName;
  m_appProfile.SetRegistryKey(kRegistryCompany, kProfileName);
  SetApplicationProfile(&m_appProfile);
  if (!InitPluginLibraries()) {
    // The profile is a member of this object, so it must not stay installed after a failed start.
    // m_started is still false, so ExitInstance will leave the libraries alone.
    SetApplicationProfile(nullptr);
    return FALSE;
  }
  m_started = true;
  CXTString<wchar_t> help = GetApplicationPath(true);
  help += L"Tessarin.chm";
  m_helpPath.assign(static_cast<const wchar_t*>(help), static_cast<std::size_t>(help.GetLength()));
  // Points into m_helpPath's own buffer; assigning to m_helpPath later would leave this pointer
  // dangling.
  m_pszHelpFilePath = m_helpPath.c_str();
  return TRUE;
}

int C3dsMaxDll::ExitInstance() {
  if (m_started) {
    // Threads still running may be using the libraries, so they have to end before the close
    // below.
    CCustomThread::WaitEndOfThreads(true);
    ClosePluginLibraries();
    m_started = false;
  }
  if (GetApplicationProfile() == &m_appProfile) SetApplicationProfile(nullptr);
  UnregisterResources(m_instance);
  return 0;
}

bool InitPluginLibraries() {
  const std::wstring folder = GetProductFolder(false);
  // Leaves before the first Init call, so a false answer means there is nothing to close.
  if (folder.empty()) return false;
  InitQorlTools(kLibraryFlags);
  const CXTString<wchar_t> path(folder.c_str());
  SetApplicationPath(path);
  SetPluginsDirectory(path, true);
  SetInternalProductName(CXTString<wchar_t>(kProfileName), false);
  InitBitmapQorl(kLibraryFlags);
  Init3DQorl(kLibraryFlags);
  InitTessarin(kLibraryFlags);
  SetupTessorCrashHandler(true);
  // The 2D viewer's File > Print and the optimizer window's.
  InstallViewer2DPrinting();
  // Texture folders, smoothing defaults and patch level of the 3D
  // preferences for the scenes converted.
  Install3DPreferenceHooks(true);
  // The last close of the 3D library saves its preferences.
  Install3DPreferencesSaver(true);
  // The readers' notices and questions, in the notification box.
  InstallProgramNotices(true);
  // The scene's tags in notes, and the "Insert tag" menu.
  Install3DTags();
  InstallTagMenuTracker(true);
  // The help menu's upgrade check asks the maker's server; the optimizer
  // window's upgrade dialog draws the server's page.
  SetupTessorUpgradeSettings();
  InstallWebPageRenderer(true);
  // The utility's optimisations run in the engine's optimizer window.
  SetOptimizerSession(&EngineOptimizerSession());
  return true;
}

void ClosePluginLibraries() {
  SetupTessorCrashHandler(false);
  // Closed first, because the start count tested below has to be read without this plug-in's own
  // start in it.
  CloseTessarin(kLibraryFlags);
  // The other plug-in of the process may still use them.
  if (GetTessarinStartCount() == 0) {
    Install3DPreferenceHooks(false);
    InstallProgramNotices(false);
    InstallWebPageRenderer(false);
    // A session someone else installed is left in place; just the engine's own is withdrawn.
    if (GetOptimizerSession() == &EngineOptimizerSession()) SetOptimizerSession(nullptr);
  }
  Close3DQorl(kLibraryFlags);
  CloseBitmapQorl(kLibraryFlags);
  CloseQorlTools(kLibraryFlags);
}

bool RunHelpMenuItem(unsigned int id, HWND owner) {
  CWnd* parent = owner != nullptr ? CWnd::FromHandle(owner) : nullptr;
  switch (id) {
    case ID_HELP_CHECK_UPDATE: {
      // Lives to the end of the case block, so the resource handle covers the whole call below.
      CUseResourceHandle tools(QorlToolsResourceHandle());
      WWWCheckUpgrade();
      return true;
    }
    case ID_HELP_SUPPORT: {
      CUseResourceHandle tools(QorlToolsResourceHandle());
      RunTechnicalSupport(parent);
      return true;
    }
    case ID_HELP_FORUM:
      ConnectKelvane(GetStockHelpServices().forumPage + L"?forum=tessarin");
      return true;
    case ID_HELP_WEBSITE:
      ConnectKelvane(GetStockHelpServices().homePage);
      return true;
    case ID_HELP_HELP:
      ShowApplicationHelp();
      return true;
    case ID_HELP_ABOUT:
      TessorShowAbout();
      return true;
    default: return false;
  }
}

const wchar_t* LoadPluginString(unsigned int id) { return LoadInto(id, g_strings, kStringChars); }

// Has its own buffer, so loading a notice does not overwrite a string a caller still holds from
// LoadPluginString.
const wchar_t* LoadPluginNoticeString(unsigned int id) { return LoadInto(id, g_notices, kNoticeChars); }

// The utility's description is a static object, so the pointer handed to the host stays valid
// between calls. The kind of the running plug-in decides which of the two descriptions index 0
// means.
ClassDesc* PluginClassDesc(int index) {
  static CPluginClassDesc utility(PluginKind::Utility);
  if (index != 0 || g_app == nullptr || !g_app->Started()) return nullptr;
  return g_app->Kind() == PluginKind::Utility ? static_cast<ClassDesc*>(&utility) : modifier::GetTessarinDesc();
}

}  // namespace maxplugin
