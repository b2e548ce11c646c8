/*
 * Runs the bridge as a process around one message loop. CMayaApp starts the libraries, Maya and
 * the exchange window, then Run alternates between the thread's own queue and requests from other
 * processes. Requests pass through OnCopyData and end in the reader or writer function given to
 * the window, which records the file or scene in hand so that the crash callback can find it. A
 * close message or an idle spell posts the quit message, on which Run calls ExitInstance; Maya
 * itself is shut down later, by the destructor of CMayaApp.
 */
#include "appplugins/maya/bridge_shell.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win32/message_queue.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"
#include "3dqorl/scene/library_startup.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "appplugins/maya/maya_converter.h"
#include "appplugins/maya/maya_writer.h"
#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "platform/mayaapi/maya_api.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/io_plugins.h"

namespace mayabridge {
namespace {

// InitInstance creates the window under this same class; AnotherBridgeRuns finds a window of this
// process only while the two agree.
const wchar_t* const kOwnClassW = kMayaExchangeClass;

}  // namespace

std::string CleanFolderArgument(const std::string& argument) {
  std::string out;
  for (char c : argument)
    if (c != '"') out += c;
  return out;
}

bool ApplyFolderArgument(const std::string& argument) {
  std::string folder = CleanFolderArgument(argument);
  CXTString<wchar_t> wide(folder.c_str());
  if (folder.empty() || !fileIsDirectory(wide, true)) return false;
  SetPluginsDirectory(wide, true);
  return true;
}

void* LoadProductLibrary(const std::string& installFolder, const std::string& name, std::string* error) {
  auto fail = [&](std::string why) -> void* {
    if (error) *error = std::move(why);
    return nullptr;
  };
  struct stat st{};
  if (installFolder.empty() || installFolder[0] != '/' || ::stat(installFolder.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return fail(kSetupError);
  if ((st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return fail("the install folder " + installFolder + " may be written by other users");
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return fail("invalid library name: " + name);
  std::error_code ec;
  // The folder is resolved as well as the file, so an install folder reached through a link still
  // equals the parent of the resolved file.
  std::filesystem::path folder = std::filesystem::canonical(installFolder, ec);
  if (ec) return fail(kSetupError);
  std::filesystem::path file = std::filesystem::canonical(folder / name, ec);
  if (ec || file.parent_path() != folder) return fail("the library " + name + " is not in the install folder");
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return fail(::dlerror());
  return module;
}

bool AnotherBridgeRuns() { return FindWindowW(kOwnClassW, nullptr) || win32ipc::RemoteWindowExists(kOwnWindowClass); }

// ---------------------------------------------------------------------------
// The exchange window

BEGIN_MESSAGE_MAP(CMayaClientWindow, CDynClientWindow)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_COPYDATA()
END_MESSAGE_MAP()

CMayaClientWindow::CMayaClientWindow(Reader reader, Writer writer, Clock clock)
    : m_reader(std::move(reader)), m_writer(std::move(writer)), m_clock(std::move(clock)) {}

BOOL CMayaClientWindow::Create(const CXTString<wchar_t>& own, const CXTString<wchar_t>& peer) {
  // InitInstance tests this before it starts Maya. The second test catches a bridge that appeared
  // in the meantime, and covers callers that create the window directly.
  if (AnotherBridgeRuns()) return FALSE;
  return CDynClientWindow::Create(own, peer);
}

std::uint32_t CMayaClientWindow::Now() const {
  // The tick count is cut to 32 bits to suit the unsigned subtraction in IdleExpired: from
  // 0xFFFFFF00 to 0x100 counts as 512 ms in spite of the wrap.
  return m_clock ? m_clock() : static_cast<std::uint32_t>(LayerTickCount());
}

void CMayaClientWindow::Quit(int code) {
  // The code is stored as well as posted, so QuitCode can answer before the loop has reached
  // WM_QUIT.
  m_quitCode = code;
  PostQuitMessage(code);
}

int CMayaClientWindow::OnCreate(CREATESTRUCTW* cs) {
  if (CDynClientWindow::OnCreate(cs) != 0) return -1;
  // The idle time starts at creation, so a bridge that nobody contacts quits too. The limit is
  // checked on timer ticks, so the quit comes up to about 500 ms after the 15000 ms have passed.
  m_lastActivity = Now();
  SetTimer(kIdleTimerId, kIdleTimerPeriodMs, nullptr);
  return 0;
}

void CMayaClientWindow::OnTimer(UINT_PTR id) {
  // A request that pumps messages can let this tick in before it has finished; the busy depth then
  // prevents the quit, however old the last activity is.
  if (id == kIdleTimerId && IdleExpired(Now(), m_lastActivity, m_busyDepth)) Quit(0);
  CDynClientWindow::OnTimer(id);
}

BOOL CMayaClientWindow::OnCopyData(CWnd* sender, COPYDATASTRUCT* data) {
  // This is a count and not a flag because requests can nest: an inner one takes it from 1 to 2
  // and back, and the outer one still counts as busy.
  ++m_busyDepth;
  // Read and save requests, scans; the close message destroys the window
  // (a listening socket closes once the message is answered).
  const BOOL handled = CDynClientWindow::OnCopyData(sender, data);
  // Idle time is measured from the end of a request. After a read of 20 seconds the full limit is
  // available again, and the stamp is renewed before the depth drops, so no tick sees depth 0 with
  // the old time.
  m_lastActivity = Now();
  --m_busyDepth;
  // The window handle may be gone by now, but the object is not: ExitInstance deletes it after the
  // quit message.
  if (data != nullptr && data->dwData == kExchangeClose) Quit(0);
  return data != nullptr && data->dwData == EXCHANGE_SAVE_REQUEST ? handled : TRUE;
}

namespace {
constexpr const wchar_t* kSettingsSection = L"settings";
constexpr const wchar_t* kReadFileEntry = L"readfile";
}  // namespace

void CMayaClientWindow::SetReadingFile(const CXTString<wchar_t>& path) {
  // The member is set even when a profile exists, so clearing the path clears both places and
  // ReadingFile finds nothing stale in either.
  m_readingFile = path;
  if (CApplicationProfile* profile = GetApplicationProfile())
    profile->WriteProfileString(kSettingsSection, kReadFileEntry, path);
}

CXTString<wchar_t> CMayaClientWindow::ReadingFile() const {
  if (const CApplicationProfile* profile = GetApplicationProfile())
    return profile->GetProfileString(kSettingsSection, kReadFileEntry, L"");
  return m_readingFile;
}

C3DScene* CMayaClientWindow::ReadScene(const CXTString<wchar_t>& path, bool, bool) {
  // The path has to be on record before the reader opens the file, because a crash inside the
  // reader leaves the callback nothing else to go by.
  SetReadingFile(path);
  C3DScene* scene = m_reader ? m_reader(path) : nullptr;
  SetReadingFile(CXTString<wchar_t>());
  return scene;
}

bool CMayaClientWindow::ReceiveScene(const CXTString<wchar_t>& path, C3DScene* scene, bool, bool) {
  m_savingScene = scene;
  const bool written = m_writer && m_writer(path, scene);
  m_savingScene = nullptr;
  return written;
}

namespace {
// The crash callback is not handed a window, so it finds it here. The pointer does not own the
// window and must be cleared before the window is deleted.
CMayaClientWindow* g_crashExchange = nullptr;
}  // namespace

void SetCrashExchange(CMayaClientWindow* window) { g_crashExchange = window; }

int BridgeCrashCallback(CCrashHandler* handler) {
  CXArray<CXTString<wchar_t>> files;
  if (CMayaClientWindow* exchange = g_crashExchange) {
    // The path is copied first, since forgetting it clears the record it is read from.
    const CXTString<wchar_t> reading = exchange->ReadingFile();
    exchange->ForgetReadingFile();
    if (!reading.IsEmpty() && fileExists(reading) && !fileIsDirectory(reading, true)) files.Add(reading);
    if (C3DScene* scene = exchange->SavingScene()) {
      const CXTString<wchar_t> copy = fileCreateTmpName(CXTString<wchar_t>(L"MayaExchange.obj"));
      C3DIo io(CFileNameSpec(copy, 0), 0, nullptr);
      io.SetFlag(FILE_PARSER_SILENT, true);
      // Without a temporary name, or when the save fails, the copy is left out and a Maya file
      // gathered above still goes along.
      if (!copy.IsEmpty() && io.Save(scene)) files.Add(copy);
    }
  }
  if (handler != nullptr) {
    handler->SetFlags(files.GetSize() > 0 ? 258u : 257u);
    if (files.GetSize() > 0) handler->AddFiles(files);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The application object

namespace {

constexpr unsigned kLibraryFlags = 255;
// The 3D library registers its I/O plug-ins but no command names.
constexpr unsigned k3DLibraryFlags = 253;

}  // namespace

CMayaApp::CMayaApp(const char* folderArgument) : CWinApp(L"Maya2Kelvane") {
  if (folderArgument != nullptr) m_folderArgument = folderArgument;
}

CMayaApp::~CMayaApp() {
  // The flag keeps cleanup away from a Maya library that never started. The false argument stops
  // Maya from ending the process itself, so main can still return its own code.
  if (m_mayaInitialized) MLibrary::cleanup(0, false);
}

BOOL CMayaApp::InitInstance() {
  if (!CWinApp::InitInstance()) return FALSE;
  m_pszProfileName = L"Maya Exchange";
  SetRegistryKey(L"Kelvane");
  m_appProfile.SetRegistryKey(L"Kelvane", L"Maya Exchange");
  SetApplicationProfile(&m_appProfile);
  InitQorlTools(kLibraryFlags);
  // An argument that names no existing folder changes nothing, and the start goes on.
  if (!m_folderArgument.empty()) ApplyFolderArgument(m_folderArgument);
  InitBitmapQorl(kLibraryFlags);
  FilterPlugins(FCC("WAVF"));
  Init3DQorl(k3DLibraryFlags);
  // Texture folders, smoothing defaults and patch level of the 3D
  // preferences for the scenes converted.
  Install3DPreferenceHooks(true);
  // The last close of the 3D library saves its preferences.
  Install3DPreferencesSaver(true);
  // This comes ahead of MLibrary::initialize, so a second bridge ends without starting a Maya
  // session.
  if (AnotherBridgeRuns()) return FALSE;
  if (!MLibrary::initialize("kelvane", false)) return FALSE;
  m_mayaInitialized = 1;
  m_exchangeWindow = new CMayaClientWindow(ReadMayaFileAsScene, [](const CXTString<wchar_t>& path, C3DScene* scene) {
    return bool(SaveSceneAsMayaFile(path, scene));
  });
  // On failure the window object stays in m_exchangeWindow; main calls ExitInstance after a FALSE
  // too, and that deletes it.
  if (!m_exchangeWindow->Create(kMayaExchangeClass, kBuiltInExchangeClass)) return FALSE;
  m_pMainWnd = m_exchangeWindow;
  // The window is registered before the handler is installed, so the callback has it from the
  // start.
  SetCrashExchange(m_exchangeWindow);
  CrashInstall(BridgeCrashCallback, nullptr, nullptr, 257);
  return TRUE;
}

int CMayaApp::Run() {
  MSG msg;
  for (;;) {
    // The thread's own queue is emptied before remote requests are served, so timer ticks and the
    // quit message get their turn between requests.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return ExitInstance();
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Messages of other processes, waiting a while for them.
    if (m_exchangeWindow == nullptr || !m_exchangeWindow->ServeRemote(static_cast<int>(kIdleTimerPeriodMs / 10)))
      WaitMessage();
  }
}

int CMayaApp::ExitInstance() {
  // The handler is removed first and the pointer cleared next, so the callback cannot reach a
  // window that is being destroyed.
  CrashUninstall();
  SetCrashExchange(nullptr);
  if (m_exchangeWindow != nullptr) {
    // After a close message the handle may already be gone while the object remains, so only
    // DestroyWindow depends on the handle and the delete does not.
    if (m_exchangeWindow->GetSafeHwnd() != nullptr) m_exchangeWindow->DestroyWindow();
    delete m_exchangeWindow;
    m_exchangeWindow = nullptr;
    m_pMainWnd = nullptr;
  }
  Install3DPreferenceHooks(false);
  // The libraries close in the reverse of their starting order, each with the flags it was started
  // with.
  Close3DQorl(k3DLibraryFlags);
  CloseBitmapQorl(kLibraryFlags);
  CloseQorlTools(kLibraryFlags);
  // The profile is a member of this object, so the global pointer must not outlast it; a profile
  // installed by someone else is left in place.
  if (GetApplicationProfile() == &m_appProfile) SetApplicationProfile(nullptr);
  return 0;
}

}  // namespace mayabridge
