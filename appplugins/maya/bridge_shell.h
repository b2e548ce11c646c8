// The bridge program's shell: its command line, the exchange window that
// other processes reach through cross-process WM_COPYDATA, the idle quit,
// the single-instance rule and the loading of product libraries from the
// verified install folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "3dqorl/scene/host_exchange.h"
#include "platform/win32/copydata_transport.h"
#include "platform/win32/user_types.h"
#include "qorltools/services/crash_handler.h"

namespace mayabridge {

inline constexpr char kOwnWindowClass[] = "Kelvane3DThirdPartyWindowMaya2019.0";
inline constexpr char kPeerWindowClass[] = "Kelvane3DBuiltInWindow2019.0";
inline constexpr UINT_PTR kIdleTimerId = 128;
inline constexpr UINT kIdleTimerPeriodMs = 500;
inline constexpr std::uint32_t kIdleLimitMs = 15000;
inline constexpr ULONG_PTR kExchangeClose = 6;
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

// What the exchange window hands a copy-data message to: the read and save
// requests of the exchange protocol. Answers nothing: every message is
// answered true.
using ExchangeHandler = std::function<void(ULONG_PTR type, const void* data, DWORD size)>;

// The bridge's side of the exchange protocol: read requests go to the
// reader, save requests to the writer (both set by the program; without
// one a read answers no scene and a save writes nothing and fails). The
// writer's answer (true when the file was written) answers the request. The file being
// read and the scene being saved are known for exactly the time of their
// request, for the crash report. It needs no window of its own: the bridge
// window hands it each message.
class MayaExchange : public CDynClientWindow {
public:
  using Reader = std::function<C3DScene*(const CXTString<wchar_t>& path)>;
  using Writer = std::function<bool(const CXTString<wchar_t>& path, C3DScene* scene)>;
  explicit MayaExchange(Reader reader = {}, Writer writer = {});

  C3DScene* ReadScene(const CXTString<wchar_t>& path, bool, bool) override;
  bool ReceiveScene(const CXTString<wchar_t>& path, C3DScene* scene, bool, bool) override;
  using CDynClientWindow::ReceiveScene;

  const CXTString<wchar_t>& ReadingFile() const { return reading_; }
  void ForgetReadingFile() { reading_ = CXTString<wchar_t>(); }
  C3DScene* SavingScene() const { return saving_; }

private:
  Reader reader_;
  Writer writer_;
  CXTString<wchar_t> reading_;
  C3DScene* saving_ = nullptr;
};

// The exchange whose requests a crash report describes (null for none).
void SetCrashExchange(MayaExchange* exchange);
// The crash handler's callback: the Maya file being read goes with the
// report (and is forgotten, so that a later crash does not send it again),
// and so does a Wavefront OBJ copy of the scene being saved when it can be
// written; the report's flags become 258 with files, 257 without. Always 1.
int BridgeCrashCallback(CCrashHandler* handler);

class BridgeWindow {
public:
  using Clock = std::function<std::uint32_t()>;
  // clock: the tick count (the layer's clock when empty).
  explicit BridgeWindow(ExchangeHandler handler = {}, Clock clock = {});
  ~BridgeWindow();
  BridgeWindow(const BridgeWindow&) = delete;
  BridgeWindow& operator=(const BridgeWindow&) = delete;

  // Creates the window and registers it for other processes; false with a
  // reason when a bridge window already exists or creation fails.
  bool Create(std::string* error);
  HWND Handle() const { return hwnd_; }
  win32ipc::CopyDataEndpoint* Endpoint() const { return endpoint_.get(); }
  // Serves exchange messages and window messages until the quit message;
  // answers its exit code.
  int Run();
  // The exit code once the window asked to quit.
  std::optional<int> QuitCode() const { return quit_; }
  int BusyDepth() const { return busy_; }
  // Every exchange message then goes through the protocol's handling too
  // (read and save requests, scans); the close message stays the window's.
  // A save request is answered with the exchange's answer (whether it was
  // written), every other message with true.
  void SetExchange(CDynClientWindow* exchange) { exchange_ = exchange; }

private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Quit(int code);
  std::uint32_t Now() const;

  ExchangeHandler handler_;
  CDynClientWindow* exchange_ = nullptr;
  Clock clock_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<win32ipc::CopyDataEndpoint> endpoint_;
  int busy_ = 0;
  std::uint32_t lastActivity_ = 0xFFFFFFFFu;
  std::optional<int> quit_;
};

}  // namespace mayabridge
