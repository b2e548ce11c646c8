#include "3dqorl/scene/host_scene_io.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "3dqorl/resources/scene_string_ids.h"
#include "3dqorl/scene/host_exchange.h"
#include "3dqorl/scene/scene.h"
#include "platform/mfc/win_app.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/services/app_paths.h"

extern char** environ;

namespace {

using String = CXTString<wchar_t>;

enum : unsigned int {
  kIdCannotFind = 9470,
  kIdMaxNeeded = 9489,
  kIdInvalidProgram = 9490,
  kIdBridgeNeeded = 9491,
  kIdSelectBridgeTitle = 9495,
  kIdMaxTitle = 9541,
  kIdBridgeNotSet = 9640,
  kIdBridgeNotStarted = 9641,
  kIdBridgeNotRead = 9642,
  kIdBridgeNotWritten = 9643,
  kIdBinaryNotWritten = 9644,
};
// Notification ids.
enum : unsigned int {
  kNoticeMax = 2000,
  kNoticeMissing = 2004,
  kNoticeInvalid = 2005,
};

const XStringResource kHostStrings[] = {
    {kIdCannotFind, L"Cannot find %s file.", L"Impossible de trouver le fichier %s."},
    {kIdMaxNeeded,
     L"3DS Max must be running and the Kelvane 3ds Max file support utility plugin must be activated. <b>Without the "
     L"plugin activated, this is not possible to exchange data to/from 3ds Max.</b><br><br>Run the setup again to "
     L"install the 3ds Max exchange plugin that matches your 3ds Max version.",
     nullptr},
    {kIdInvalidProgram, L"%s file is invalid and cannot be run.", L"Le fichier %s est invalide et ne peut être lancé."},
    {kIdBridgeNeeded,
     L"<br><b>This file is needed to read or write Maya scene</b><br><br>Please <b>reinstall the Maya file "
     L"support</b> using the setup application or use the <b>3d viewer</b> preferences to modify Maya path.",
     nullptr},
    {IDS_MAYA_FILES_SETUP,
     L"<b>Select Maya2Kelvane[_Maya Version][_x64].exe</b> plugin file in order to read / write Maya "
     L"files.<br><br>Run the setup again and check Maya file support module that matches your Maya version.",
     nullptr},
    {kIdSelectBridgeTitle, L"Select the plugin Maya2Kelvane[_Maya Version][_x64].exe", nullptr},
    {kIdMaxTitle, L"Exchange data to/from Autodesk 3ds Max", L"Échange de données avec Autodesk 3ds Max"},
    {IDS_MAYA_FILES_TITLE, L"Reading/Writing Autodesk Maya files", L"Lecture/écriture des fichiers Autodesk Maya"},
    {kIdBridgeNotSet,
     L"The Maya bridge is not running and no bridge program is set. Give its path once with: TessarinApp "
     L"-conf-maya /path/to/Maya2Kelvane",
     L"Le pont Maya n'est pas lancé et aucun programme de pont n'est défini. Donnez son chemin une fois avec : "
     L"TessarinApp -conf-maya /chemin/vers/Maya2Kelvane"},
    {kIdBridgeNotStarted,
     L"The Maya bridge is not running and %s could not be started. Give the path of a working bridge with: "
     L"TessarinApp -conf-maya /path/to/Maya2Kelvane",
     L"Le pont Maya n'est pas lancé et %s n'a pas pu être démarré. Donnez le chemin d'un pont qui fonctionne avec : "
     L"TessarinApp -conf-maya /chemin/vers/Maya2Kelvane"},
    {kIdBridgeNotRead, L"The Maya bridge could not read the file.", L"Le pont Maya n'a pas pu lire le fichier."},
    {kIdBridgeNotWritten, L"The Maya bridge did not write the file.",
     L"Le pont Maya n'a pas écrit le fichier."},
    {kIdBinaryNotWritten,
     L"The Maya bridge writes Maya ASCII files only, not binary Maya files (.mb): save the scene under a name "
     L"ending in .ma.",
     L"Le pont Maya n'écrit que des fichiers Maya ASCII, pas de fichiers Maya binaires (.mb) : enregistrez la scène "
     L"sous un nom finissant par .ma."},
};
char g_hostStringsModule;

const wchar_t kDefaultBridgeName[] = L"Maya2Kelvane.Vmr.15[_Version Maya][_x64].exe";
// Where a user looking for the bridge starts: the hosts' install folder.
const wchar_t kHostInstallFolder[] = L"/usr/autodesk/";

constexpr unsigned int kArchiveBuffer = 4096;
constexpr int kCloseSteps = 101;

std::mutex g_servicesLock;
CHostBridgeServices g_services;
std::atomic<bool> g_mayAsk{true};

// The bridge path lives in the 3D preferences unless a layer above
// installed its own; without either there is none.
CXTString<wchar_t> NoMayaPath(bool& found, bool) {
  found = false;
  return CXTString<wchar_t>();
}
void NoMayaPathStore(const CXTString<wchar_t>&) {}
CXTString<wchar_t> (*g_preferencesGet)(bool&, bool) = &NoMayaPath;
void (*g_preferencesSet)(const CXTString<wchar_t>&) = &NoMayaPathStore;

CHostBridgeServices Services() {
  std::lock_guard<std::mutex> lock(g_servicesLock);
  CHostBridgeServices services = g_services;
  if (services.getMayaPath == nullptr) services.getMayaPath = g_preferencesGet;
  if (services.setMayaPath == nullptr) services.setMayaPath = g_preferencesSet;
  return services;
}

// Why no bridge could be used: none is set, or the one set did not start.
String BridgeNotRunningMessage() {
  bool found = false;
  const String path = Services().getMayaPath(found, false);
  if (!found) return xLoadString(kIdBridgeNotSet);
  String text;
  text.Format(kIdBridgeNotStarted, static_cast<const wchar_t*>(path));
  return text;
}

CXCriticalSection& MayaLock() {
  static CXCriticalSection lock;
  return lock;
}
CXCriticalSection& MaxLock() {
  static CXCriticalSection lock;
  return lock;
}

void Notice(unsigned int id, unsigned int title, const String& text) {
  if (SceneNoticeHook hook = GetSceneNoticeHook()) hook(1, id, xLoadString(title), text);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The header of a request: the path, the low bits of the options' flags
// and the driver's flags.
void MakeHeader(CCustomData& bag, const String& path, unsigned long long flags, unsigned int driverFlags) {
  bag.SetString(kExchangePath, path);
  bag.SetUInt(kExchangeIoFlags, static_cast<unsigned int>(flags));
  bag.SetUInt(kExchangeDriverFlags, driverFlags);
}

// Sends a read request from a new server window to the peer class; the
// reply, arriving inside the send, becomes the parser's scene.
C3DScene* RequestScene(C3DParser& parser, const wchar_t* peerClass, const String& path,
                       CSceneImportOptions& options, unsigned int driverFlags, bool bracketWithScan,
                       bool& created) {
  CDynServerWindow server;
  created = server.Create(peerClass, kBuiltInExchangeClass) != FALSE;
  if (!created) return nullptr;
  parser.SetScene(nullptr);
  CCustomData header;
  MakeHeader(header, path, options.GetImportFlags(), driverFlags);
  header.SetULongInt(kExchangeRequester, server.ExpectReply(&parser));
  HWND handle = server.m_hWnd;
  header.SetBinary(kExchangeWindow, &handle, sizeof handle);
  unsigned int size = 0;
  const void* bytes = header.GetData(size);
  if (bracketWithScan) SendExchangeMessage(peerClass, EXCHANGE_SCAN_BEGIN, nullptr, 0, server.m_hWnd);
  SendExchangeMessage(peerClass, EXCHANGE_READ_REQUEST, bytes, size, server.m_hWnd);
  if (bracketWithScan) SendExchangeMessage(peerClass, EXCHANGE_SCAN_END, nullptr, 0, server.m_hWnd);
  server.StopWaiting();
  return parser.GetScene();
}

// The save request: header bag and scene record, sent to the peer class.
bool RequestSave(const wchar_t* peerClass, const String& path, C3DScene* scene, CSceneExportOptions& options,
                 unsigned int driverFlags) {
  if (scene == nullptr) return false;
  CCustomData header;
  MakeHeader(header, path, options.GetExportFlags(), driverFlags);
  CCustomMemFile file(0, 1024);
  exchange::WriteScene(file, &header, *scene);
  return CDynExchangeWindow::SendFileToWnd(nullptr, file, peerClass, EXCHANGE_SAVE_REQUEST, false);
}

// A started bridge is waited for by a thread of its own once the start-up
// wait is over, so that it never stays behind as a zombie.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

[[maybe_unused]] const bool g_registered = [] {
  xRegisterStringTable(&g_hostStringsModule, kHostStrings, sizeof kHostStrings / sizeof kHostStrings[0]);
  C3DIo::RegisterBuiltInParser(CMayaIo::kFileClass, [](C3DIo& io) -> C3DParser* { return new CMayaIo(io); });
  C3DIo::RegisterBuiltInParser(C3DSMaxIo::kFileClass, [](C3DIo& io) -> C3DParser* { return new C3DSMaxIo(io); });
  return true;
}();

}  // namespace

void SetHostBridgeServices(const CHostBridgeServices& services) {
  std::lock_guard<std::mutex> lock(g_servicesLock);
  g_services = services;
}

void SetPreferencesMayaPathHooks(CXTString<wchar_t> (*getMayaPath)(bool& found, bool dateCheck),
                                 void (*setMayaPath)(const CXTString<wchar_t>& path)) {
  std::lock_guard<std::mutex> lock(g_servicesLock);
  g_preferencesGet = getMayaPath != nullptr ? getMayaPath : &NoMayaPath;
  g_preferencesSet = setMayaPath != nullptr ? setMayaPath : &NoMayaPathStore;
}

// ---------------------------------------------------------------------------
// CMayaIo

bool CMayaIo::MayAskForBridge() { return g_mayAsk; }
void CMayaIo::SetMayAskForBridge(bool may) { g_mayAsk = may; }

void CMayaIo::LoadDefaultOptions(CSceneImportOptions& options) const {
  options.SetForcedFlags(IMPORT_CLEAN_GROUPS);
  options.SetDefaultFlags(0);
}

void CMayaIo::SaveDefaultOptions(CSceneExportOptions& options) const {
  options.SetCoordinateSwap(0x44);
  options.SetForcedFlags(0x84002);
}

CXTString<wchar_t> CMayaIo::FailureMessage() {
  String text;
  text.Format(kIdInvalidProgram, kDefaultBridgeName);
  return CleanEnhancedText(text + xLoadString(kIdBridgeNeeded));
}

bool CMayaIo::ExecutePlugin(const CXTString<wchar_t>& program) {
  if (!program.IsEmpty() && fileExists(program)) {
    std::string path = xHostPath(program);
    std::string folder = xHostPath(GetApplicationPath(true));
    char* argv[] = {path.data(), folder.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0) {
      bool ended = false;
      for (int waited = 0; waited < kStartWaitMs && !ExchangeWindowExists(kMayaExchangeClass); waited += kPollMs) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
          ended = true;
          break;
        }
        Sleep(kPollMs);
      }
      if (!ended) ReapLater(pid);
    }
  }
  return ExchangeWindowExists(kMayaExchangeClass);
}

void CMayaIo::ShowMayaInfo(const CXTString<wchar_t>& program) {
  String text;
  if (!program.IsEmpty() && fileExists(program)) {
    text.Format(kIdInvalidProgram, static_cast<const wchar_t*>(program));
    Notice(kNoticeInvalid, IDS_MAYA_FILES_TITLE, text + xLoadString(kIdBridgeNeeded));
  } else {
    text.Format(kIdCannotFind, program.IsEmpty() ? kDefaultBridgeName : static_cast<const wchar_t*>(program));
    Notice(kNoticeMissing, IDS_MAYA_FILES_TITLE, text + xLoadString(kIdBridgeNeeded));
  }
}

bool CMayaIo::InitMayaLibrary(bool& shown) {
  shown = false;
  if (ExchangeWindowExists(kMayaExchangeClass)) return true;
  const CHostBridgeServices services = Services();
  bool found = false;
  String path = services.getMayaPath != nullptr ? services.getMayaPath(found, false) : String();
  bool result = false;
  if (found) {
    result = ExecutePlugin(path);
    if (!result && services.getMayaPath != nullptr) {
      bool again = false;
      const String newest = services.getMayaPath(again, true);
      if (again && newest != path) {
        path = newest;
        result = ExecutePlugin(path);
      }
    }
  }
  // The user is asked once for the bridge program; a refusal leaves the
  // caller's error, reported at once, as the one message that says why and
  // what to do.
  if (!result && !IsSilentThread(0) && (g_mayAsk || !IsSilentMode())) {
    if (path.IsEmpty()) path = kHostInstallFolder;
    String chosen = path;
    if (services.chooseProgram != nullptr &&
        services.chooseProgram(chosen, xLoadString(kIdSelectBridgeTitle), AfxGetMainWnd())) {
      if (services.setMayaPath != nullptr) services.setMayaPath(chosen);
      return ExecutePlugin(chosen);
    }
    g_mayAsk = false;
  }
  return result;
}

// A read or save that fails always says why, also after the user was told
// in a notice: the caller's error is never left at success.
C3DScene* CMayaIo::Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) {
  CXSingleLock lock(&MayaLock(), true);
  bool shown = false;
  if (!InitMayaLibrary(shown)) {
    m_manager->SetIoError(BridgeNotRunningMessage(), &options, IoLogInfo::levelError);
    return nullptr;
  }
  bool created = false;
  C3DScene* scene = RequestScene(*this, kMayaExchangeClass, path, options, m_manager->GetFlags(), false, created);
  if (!created)
    m_manager->SetIoError(FailureMessage(), &options, IoLogInfo::levelError);
  else if (scene == nullptr)
    m_manager->SetIoError(xLoadString(kIdBridgeNotRead), &options, IoLogInfo::levelError);
  return scene;
}

bool CMayaIo::Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) {
  CXSingleLock lock(&MayaLock(), true);
  bool shown = false;
  if (!InitMayaLibrary(shown)) {
    m_manager->SetIoError(BridgeNotRunningMessage(), &options, IoLogInfo::levelError);
    return false;
  }
  // The bridge answers the request with whether it wrote the file.
  if (RequestSave(kMayaExchangeClass, path, scene, options, m_manager->GetFlags())) return true;
  // The bridge writes binary form wherever the path holds ".mb", which its
  // Maya library refuses.
  const bool binary = path.Find(L".mb") >= 0;
  m_manager->SetIoError(xLoadString(binary ? kIdBinaryNotWritten : kIdBridgeNotWritten), &options,
                        IoLogInfo::levelError);
  return false;
}

CXTString<wchar_t> CMayaIo::SaveExtension(unsigned int fileClass) {
  return fileClass == kFileClass ? String(L".ma") : fileGetMainExtension(fileClass);
}

void CloseMayaBridge() {
  if (!ExchangeWindowExists(kMayaExchangeClass)) return;
  SendExchangeMessage(kMayaExchangeClass, EXCHANGE_CLOSE, nullptr, 0, nullptr);
  for (int step = 0; step < kCloseSteps && ExchangeWindowExists(kMayaExchangeClass); ++step) Sleep(CMayaIo::kPollMs);
}

// ---------------------------------------------------------------------------
// C3DSMaxIo

bool C3DSMaxIo::ShowMaxInfo() {
  if (IsSilentThread(0)) return false;
  Notice(kNoticeMax, kIdMaxTitle, xLoadString(kIdMaxNeeded));
  const CHostBridgeServices services = Services();
  return services.isNoticeShown != nullptr && services.isNoticeShown(kNoticeMax);
}

C3DScene* C3DSMaxIo::Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) {
  CXSingleLock lock(&MaxLock(), true);
  if (!ExchangeWindowExists(kMaxExchangeClass)) {
    if (ShowMaxInfo())
      m_manager->SetIoError(IO_FILE_SUCCESS, &options, IoLogInfo::levelInformation);
    else
      m_manager->SetIoError(CleanEnhancedText(xLoadString(kIdMaxNeeded)), &options, IoLogInfo::levelError);
    return nullptr;
  }
  bool created = false;
  return RequestScene(*this, kMaxExchangeClass, path, options, m_manager->GetFlags(), true, created);
}

bool C3DSMaxIo::Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) {
  CXSingleLock lock(&MaxLock(), true);
  if (!ExchangeWindowExists(kMaxExchangeClass)) {
    ShowMaxInfo();
    m_manager->SetIoError(IO_FILE_CANNOT_OPEN, &options, IoLogInfo::levelError);
    return false;
  }
  return RequestSave(kMaxExchangeClass, path, scene, options, m_manager->GetFlags());
}

void C3DSMaxIo::BeginMultipleRead() {
  if (ExchangeWindowExists(kMaxExchangeClass))
    SendExchangeMessage(kMaxExchangeClass, EXCHANGE_SCAN_BEGIN, nullptr, 0, nullptr);
}

void C3DSMaxIo::EndMultipleRead() {
  if (ExchangeWindowExists(kMaxExchangeClass))
    SendExchangeMessage(kMaxExchangeClass, EXCHANGE_SCAN_END, nullptr, 0, nullptr);
}
