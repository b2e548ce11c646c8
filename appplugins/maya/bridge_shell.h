// The bridge program's shell: its command line, the application object, the
// exchange window that other processes reach through cross-process
// WM_COPYDATA, the idle quit, the single-instance rule and the loading of
// product libraries from the verified install folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "3dqorl/scene/host_exchange.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/copydata_transport.h"
#include "platform/win32/user_types.h"
#include "qorltools/services/crash_handler.h"
#include "qorltools/services/app_profile.h"

namespace mayabridge {

inline constexpr char kOwnWindowClass[] = "Kelvane3DThirdPartyWindowMaya2019.0";
inline constexpr char kPeerWindowClass[] = "Kelvane3DBuiltInWindow2019.0";
inline constexpr UINT_PTR kIdleTimerId = 128;
inline constexpr UINT kIdleTimerPeriodMs = 500;
inline constexpr std::uint32_t kIdleLimitMs = 15000;
inline constexpr ULONG_PTR kExchangeClose = EXCHANGE_CLOSE;
inline constexpr char kSetupError[] = "Tessarin incorrectly setup.\nPlease reinstall the application.";

// The application folder argument with every double quote removed.
std::string CleanFolderArgument(const std::string& argument);
// Makes the "Plugins" folder of the argument's folder the plug-ins folder
// when it names an existing folder; answers whether it did.
bool ApplyFolderArgument(const std::string& argument);

// True when, with no request in progress, more than the idle limit has gone
// by since the last message (32-bit tick counts, wrap included).
inline bool IdleExpired(std::uint32_t now, std::uint32_t lastActivity, int busyDepth) {
  return busyDepth == 0 && static_cast<std::uint32_t>(now - lastActivity) > kIdleLimitMs;
}

// True when a bridge window exists in this or another process.
bool AnotherBridgeRuns();

// Loads a product library by name from the install folder. The folder must
// be an absolute, existing folder that only its owner (root or this user)
// may write, and the name a plain file name; otherwise nothing is loaded,
// *error is set and null comes back.
void* LoadProductLibrary(const std::string& installFolder, const std::string& name, std::string* error);

// The hidden exchange window and the program's main window. It answers the
// exchange messages of the scene library (read requests go to the reader,
// save requests to the writer; without one a read answers no scene and a
// save writes nothing and fails), counts the requests in progress (nested ones
// included) and asks the program to quit on the close message or after the
// idle limit without a message. The file being read and the scene being
// saved are known for exactly the time of their request, for the crash
// report.
class CMayaClientWindow : public CDynClientWindow {
 public:
  using Reader = std::function<C3DScene*(const CXTString<wchar_t>& path)>;
  // The writer answers true when it wrote the file.
  using Writer = std::function<bool(const CXTString<wchar_t>& path, C3DScene* scene)>;
  using Clock = std::function<std::uint32_t()>;
  // clock: the tick count (the layer's clock when empty).
  explicit CMayaClientWindow(Reader reader = {}, Writer writer = {}, Clock clock = {});

  // Creates the window under the own class, sending to the peer class, and
  // listens for other processes; FALSE when a bridge window already exists
  // or creation fails.
  BOOL Create(const CXTString<wchar_t>& own, const CXTString<wchar_t>& peer) override;

  C3DScene* ReadScene(const CXTString<wchar_t>& path, bool, bool) override;
  bool ReceiveScene(const CXTString<wchar_t>& path, C3DScene* scene, bool, bool) override;
  using CDynClientWindow::ReceiveScene;

  // The Maya file whose read is in progress, empty otherwise: the value
  // "settings"/"readfile" of the application's profile (kept in the window
  // when the program has no profile).
  CXTString<wchar_t> ReadingFile() const;
  void ForgetReadingFile() { SetReadingFile(CXTString<wchar_t>()); }
  C3DScene* SavingScene() const { return m_savingScene; }
  int GetBusyDepth() const { return m_busyDepth; }
  // The exit code once the window asked the program to quit.
  std::optional<int> QuitCode() const { return m_quitCode; }

 protected:
  int OnCreate(CREATESTRUCTW* cs);
  void OnTimer(UINT_PTR id);
  // A save request is answered with whether the file was written, every
  // other message with TRUE; the close message also ends the program.
  BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);
  DECLARE_MESSAGE_MAP()

 private:
  void Quit(int code);
  std::uint32_t Now() const;
  void SetReadingFile(const CXTString<wchar_t>& path);

  int m_busyDepth = 0;                     // WM_COPYDATA messages being handled
  std::uint32_t m_lastActivity = 0xFFFFFFFFu;  // creation or end of the last message
  Reader m_reader;
  Writer m_writer;
  Clock m_clock;
  CXTString<wchar_t> m_readingFile;
  C3DScene* m_savingScene = nullptr;
  std::optional<int> m_quitCode;
};

// The exchange window whose requests a crash report describes (null for
// none).
void SetCrashExchange(CMayaClientWindow* window);
// The crash handler's callback: the Maya file being read goes with the
// report (and is forgotten, so that a later crash does not send it again),
// and so does a Wavefront OBJ copy of the scene being saved when it can be
// written; the report's flags become 258 with files, 257 without. Always 1.
int BridgeCrashCallback(CCrashHandler* handler);

// The program's application object: starts the product libraries and the
// Maya library, owns the exchange window and serves its messages, and
// closes everything again.
class CMayaApp : public CWinApp {
 public:
  // folderArgument: the command line's application folder, or null.
  explicit CMayaApp(const char* folderArgument = nullptr);
  ~CMayaApp() override;

  // FALSE when the program is to end at once: another bridge runs, the Maya
  // library cannot start or the window cannot be created.
  BOOL InitInstance() override;
  // Serves the window's messages and those of other processes until the
  // quit message; the code of ExitInstance.
  int Run() override;
  // Removes the crash handler, destroys the window and closes the
  // libraries; always 0.
  int ExitInstance() override;

  CMayaClientWindow* GetExchangeWindow() const { return m_exchangeWindow; }
  C3DScene* GetSavingScene() const { return m_exchangeWindow ? m_exchangeWindow->SavingScene() : nullptr; }

 private:
  std::string m_folderArgument;
  int m_mayaInitialized = 0;
  CMayaClientWindow* m_exchangeWindow = nullptr;  // owned
  // The libraries' view of the bridge's profile ("Kelvane", "Maya Exchange").
  CApplicationProfile m_appProfile;
};

}  // namespace mayabridge
