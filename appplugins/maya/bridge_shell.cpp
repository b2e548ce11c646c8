#include "appplugins/maya/bridge_shell.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win32/message_queue.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/services/app_paths.h"

namespace mayabridge {
namespace {

BridgeWindow* g_window = nullptr;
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
  std::filesystem::path folder = std::filesystem::canonical(installFolder, ec);
  if (ec) return fail(kSetupError);
  std::filesystem::path file = std::filesystem::canonical(folder / name, ec);
  if (ec || file.parent_path() != folder) return fail("the library " + name + " is not in the install folder");
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return fail(::dlerror());
  return module;
}

bool AnotherBridgeRuns() {
  return g_window || FindWindowW(kOwnClassW, nullptr) || win32ipc::RemoteWindowExists(kOwnWindowClass);
}

MayaExchange::MayaExchange(Reader reader, Writer writer) : reader_(std::move(reader)), writer_(std::move(writer)) {
  m_first = kOwnClassW;
  m_second = CXTString<wchar_t>(kBuiltInExchangeClass);
}

C3DScene* MayaExchange::ReadScene(const CXTString<wchar_t>& path, bool, bool) {
  reading_ = path;
  C3DScene* scene = reader_ ? reader_(path) : nullptr;
  reading_ = CXTString<wchar_t>();
  return scene;
}

bool MayaExchange::ReceiveScene(const CXTString<wchar_t>& path, C3DScene* scene, bool, bool) {
  saving_ = scene;
  const bool written = writer_ && writer_(path, scene);
  saving_ = nullptr;
  return written;
}

namespace {
MayaExchange* g_crashExchange = nullptr;
}  // namespace

void SetCrashExchange(MayaExchange* exchange) { g_crashExchange = exchange; }

int BridgeCrashCallback(CCrashHandler* handler) {
  CXArray<CXTString<wchar_t>> files;
  if (MayaExchange* exchange = g_crashExchange) {
    const CXTString<wchar_t> reading = exchange->ReadingFile();
    exchange->ForgetReadingFile();
    if (!reading.IsEmpty() && fileExists(reading) && !fileIsDirectory(reading, true)) files.Add(reading);
    if (C3DScene* scene = exchange->SavingScene()) {
      const CXTString<wchar_t> copy = fileCreateTmpName(CXTString<wchar_t>(L"MayaExchange.obj"));
      C3DIo io(CFileNameSpec(copy, 0), 0, nullptr);
      io.SetFlag(FILE_PARSER_SILENT, true);
      if (!copy.IsEmpty() && io.Save(scene)) files.Add(copy);
    }
  }
  if (handler != nullptr) {
    handler->SetFlags(files.GetSize() > 0 ? 258u : 257u);
    if (files.GetSize() > 0) handler->AddFiles(files);
  }
  return 1;
}

BridgeWindow::BridgeWindow(ExchangeHandler handler, Clock clock)
    : handler_(std::move(handler)), clock_(std::move(clock)) {}

BridgeWindow::~BridgeWindow() {
  endpoint_.reset();
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (g_window == this) g_window = nullptr;
}

std::uint32_t BridgeWindow::Now() const {
  return clock_ ? clock_() : static_cast<std::uint32_t>(LayerTickCount());
}

bool BridgeWindow::Create(std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (AnotherBridgeRuns()) return fail("another bridge window exists");
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &BridgeWindow::Proc;
    wc.lpszClassName = kOwnClassW;
    registered = RegisterClassExW(&wc) != 0;
    if (!registered) return fail("the window class cannot be registered");
  }
  g_window = this;
  hwnd_ = CreateWindowExW(0, kOwnClassW, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd_) {
    g_window = nullptr;
    return fail("the exchange window cannot be created");
  }
  std::string why;
  endpoint_ = win32ipc::CopyDataEndpoint::Listen(kOwnWindowClass, hwnd_, &why);
  if (!endpoint_) {
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    g_window = nullptr;
    if (error) *error = "the exchange window cannot be registered: " + why;
    return false;
  }
  return true;
}

int BridgeWindow::Run() {
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (endpoint_) endpoint_->Serve(static_cast<int>(kIdleTimerPeriodMs / 10));
    if (!hwnd_) endpoint_.reset();
  }
}

void BridgeWindow::Quit(int code) {
  quit_ = code;
  PostQuitMessage(code);
}

LRESULT BridgeWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_window && (g_window->hwnd_ == hwnd || g_window->hwnd_ == nullptr)) {
    if (!g_window->hwnd_) g_window->hwnd_ = hwnd;
    return g_window->Handle(hwnd, message, wParam, lParam);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT BridgeWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (DefWindowProcW(hwnd, message, wParam, lParam) != 0) return -1;
      lastActivity_ = Now();
      SetTimer(hwnd, kIdleTimerId, kIdleTimerPeriodMs, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam == kIdleTimerId && IdleExpired(Now(), lastActivity_, busy_)) Quit(0);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      ++busy_;
      LRESULT answer = TRUE;
      if (cds && handler_) handler_(cds->dwData, cds->lpData, cds->cbData);
      if (cds && exchange_ && cds->dwData != kExchangeClose) {
        const BOOL handled = exchange_->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                                   const_cast<COPYDATASTRUCT*>(cds));
        if (cds->dwData == EXCHANGE_SAVE_REQUEST) answer = handled;
      }
      lastActivity_ = Now();
      --busy_;
      if (cds && cds->dwData == kExchangeClose) {
        // The socket closes once this message is answered (Run), never
        // inside the endpoint's own call.
        DestroyWindow(hwnd);
        Quit(0);
      }
      return answer;
    }
    case WM_NCDESTROY:
      if (hwnd_ == hwnd) hwnd_ = nullptr;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace mayabridge
