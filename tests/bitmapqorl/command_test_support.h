// Test helpers for the command framework: a command whose answers a test
// sets, a command frame that records what the manager asks of it, with a
// view that also hands typed characters to the manager, answers to the
// message boxes, and the stored form of a parameter bag written by hand.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/runtime/fourcc.h"

namespace command_test {

using String = CXTString<wchar_t>;

inline std::wstring Text(const String& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// A command with settable identity, state and answers; it logs the calls
// the framework makes.
class TestCommand : public CQorlCommand {
 public:
  TestCommand(const char (&commandClass)[5], unsigned int id, const wchar_t* name = L"Test")
      : m_id(FCC("TEST"), FCC("TEST"), FCC(commandClass), FCC("CATE"), id, 1), m_name(name) {}
  ~TestCommand() override;

  CXTString<wchar_t> GetName() const override { return m_name; }
  CCommandID GetCommandID() const override { return m_id; }
  unsigned int GetOptions() const override {
    return m_options != ~0u ? m_options : CQorlCommand::GetOptions();
  }
  CommandResult OnOpenCommand(unsigned int&, void*) override { return openResult; }
  CommandResult OnApplyCommand() override {
    log.push_back("apply");
    return applyResult;
  }
  CommandResult OnCancelCommand() override {
    log.push_back("cancel");
    return CMD_CANCELLED;
  }
  CommandResult OnValidateCommand() override { return validateResult; }
  CommandResult OnCloseCommand() override {
    log.push_back("close");
    return closeResult;
  }
  void OnGetFocus(int reason, CQorlCommand*, CommandResult result) override {
    log.push_back("focus " + std::to_string(reason) + " " + std::to_string(result));
  }
  void OnLooseFocus(int reason, CQorlCommand*) override { log.push_back("lose " + std::to_string(reason)); }
  int HasDialog() override { return hasDialog; }
  int OnOpenDialog() override {
    log.push_back("dialog");
    return openDialog;
  }
  void OnTimer(unsigned int id) override {
    timerCalls.push_back(id);
    if (onTimer) onTimer(id);
  }
  int OnLButtonDown(unsigned int, const CPoint& p) override { return Mouse("ldown", p); }
  int OnLButtonUp(unsigned int, const CPoint& p) override { return Mouse("lup", p); }
  int OnRButtonDown(unsigned int, const CPoint& p) override { return Mouse("rdown", p); }
  int OnRButtonUp(unsigned int, const CPoint& p) override { return Mouse("rup", p); }
  void OnMouseMove(unsigned int, const CPoint& p) override { Mouse("move", p); }
  void OnDraw(CDC*) override { log.push_back("draw"); }
  void OnInitAccess() override {
    if (initAccess) initAccess(GetAccess());
  }
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override {
    if (type == HELP_DESCRIPTION && !description.IsEmpty()) {
      text = description;
      return 1;
    }
    return 0;
  }

  void SetOptions(unsigned int options) { m_options = options; }
  void SetVersion(unsigned int version) { m_id.SetVersion(version); }
  void SetGroup(unsigned int group) { m_id.SetType(group, group); }
  void SetCategory(unsigned int category) { m_id.SetCategory(category); }
  void SetName(const wchar_t* name) { m_name = name; }

  // What a mouse handler saw, and what the manager said about the click.
  struct MouseCall {
    std::string what;
    CPoint point;
    bool staticClick;
    unsigned int singleClick;
  };
  std::vector<MouseCall> mouse;
  std::vector<std::string> log;
  std::vector<unsigned int> timerCalls;
  std::function<void(unsigned int)> onTimer;
  std::function<void(CCommandAccess&)> initAccess;
  CommandResult openResult = CMD_OK;
  CommandResult applyResult = CMD_OK;
  CommandResult validateResult = CMD_OK;
  CommandResult closeResult = CMD_OK;
  int hasDialog = 0;
  int openDialog = 1;
  String description;

 private:
  int Mouse(const char* what, const CPoint& p) {
    CCommandMgr* m = GetCommandMgr();
    mouse.push_back({what, p, m != nullptr && m->IsStaticClick(), m != nullptr ? m->IsSingleClick() : 0});
    return 1;
  }

  CCommandID m_id;
  String m_name;
  unsigned int m_options = ~0u;
};

// The frames of the tests that are alive: a command that dies before its
// frame takes the frame's commands out of the manager first, as a frame's
// owner does before it deletes its commands.
inline std::vector<CCommandMgr*>& LiveManagers() {
  static std::vector<CCommandMgr*> managers;
  return managers;
}

// The user preferences folder of the test program: a folder of its own,
// removed when the program ends.
inline void UseTestPreferences() {
  // The name is kept in plain storage: the removal runs at exit, after the
  // program's objects are gone.
  static char folder[] = "/tmp/cmdframe-prefs-XXXXXX";
  static const bool done = [] {
    if (mkdtemp(folder) == nullptr) return false;
    SetUserPreferencesPath(CXTString<wchar_t>(folder));
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)done;
}

// A command frame of the window layer with a view child; it records the
// manager's questions and answers as a test sets.
class TestFrame : public CCommandFrameWnd {
 public:
  TestFrame() : manager(*GetCommands()) {
    UseTestPreferences();
    LiveManagers().push_back(&manager);
    Create(nullptr, L"Commands", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
    SetViewer(&m_view);
    m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), this, 1);
  }
  ~TestFrame() override {
    DestroyWindow();
    std::erase(LiveManagers(), &manager);
  }

  int IsActiveCommand(CQorlCommand* command, HINSTANCE, unsigned int) override {
    for (const auto& [c, mode] : activeModes)
      if (c == command) return mode;
    return COMMAND_ACTIVE;
  }
  int OnApplyCommand(CQorlCommand*) override { return allowApply; }
  void EnableCommandTimer(int on) override {
    timerRunning = on != 0;
    CCommandFrameWnd::EnableCommandTimer(on);
  }
  void DoCommandUpdate() override { ++updates; }
  void AddCommandToMenu(CQorlCommand* command) override { menuOrder.push_back(command); }
  void AddCommandToToolbar(CQorlCommand* command) override { toolbarOrder.push_back(command); }
  bool GetCommandHelp(const CQorlCommand*, HelpInfo, CXTString<wchar_t>& text) const override {
    text = helpExtra;
    return !helpExtra.IsEmpty();
  }
  void PostNcDestroy() override {}
  // The stock commands only for the frames of the tests that want them
  // (WithStockCommands): the others see their own commands alone.
  void AddCommands() override {
    if (stockCommands) CCommandFrameWnd::AddCommands();
  }
  static inline bool stockCommands = false;

  CWnd& ViewWindow() { return m_view; }

  CCommandMgr& manager;
  std::vector<std::pair<CQorlCommand*, int>> activeModes;
  std::vector<CQorlCommand*> menuOrder;
  std::vector<CQorlCommand*> toolbarOrder;
  int allowApply = 1;
  bool timerRunning = false;
  int updates = 0;
  String helpExtra;

 private:
  // The frame's view; typed characters go to the manager as keys.
  class InputView : public CCommandView {
   public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
      CCommandMgr* m = GetFrame() != nullptr ? GetFrame()->GetCommands() : nullptr;
      if (m != nullptr && message == WM_CHAR) {
        m->OnKey(static_cast<unsigned char>(wParam));
        *result = 0;
        return TRUE;
      }
      if (m != nullptr && message == WM_RBUTTONUP) {  // no right-button menu here
        m->OnRButtonUp(UINT(wParam), CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
        *result = 0;
        return TRUE;
      }
      return CCommandView::OnWndMsg(message, wParam, lParam, result);
    }
    void PostNcDestroy() override {}  // a member of the frame
  };
  InputView m_view;
};

inline TestCommand::~TestCommand() {
  CCommandMgr* m = GetCommandMgr();
  if (m != nullptr && std::find(LiveManagers().begin(), LiveManagers().end(), m) != LiveManagers().end())
    m->RemoveCommands();
}

// Registers the commands with the frame's manager and initialises them
// without a parameter file.
inline void Start(TestFrame& frame, std::initializer_list<CQorlCommand*> commands) {
  for (CQorlCommand* command : commands) frame.manager.AddCommand(command, nullptr);
  frame.manager.InitCommands(String(), String());
}

// Delivers every queued message of the thread.
inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Messages as the program's loop delivers them: the windows from the
// message's own up to its top-level window may take it first.
inline void AppPump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The program's loop until done() holds or the seconds have passed.
template <typename F>
bool AppPumpUntil(F done, int seconds, int napMs = 2) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    AppPump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(napMs));
  }
  return false;
}

// Messages as the application's loop delivers them: each window from the
// message's own up to its top-level window, then the frame, may take it
// before it is dispatched.
inline void FramePump(CCommandFrameWnd& frame) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root != frame.m_hWnd && frame.GetSafeHwnd() != nullptr && frame.PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Mouse input as the user gives it, in screen coordinates: a move to the
// point, then the button changes there.
inline void MouseInput(int x, int y, DWORD buttons) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi = MOUSEINPUT{x, y, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, 0};
  POINT at{};
  GetCursorPos(&at);
  if (at.x != x || at.y != y) {
    SendInput(1, &in, sizeof(INPUT));
    Pump();
  }
  if (buttons == 0) return;
  in.mi.dwFlags = buttons;
  SendInput(1, &in, sizeof(INPUT));
  Pump();
}

// A key pressed and released as the user does it, to the focus window.
inline void KeyInput(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  Pump();
}

// Answers every message box shown while it lives with one button, and
// counts the boxes.
class BoxAnswers {
 public:
  explicit BoxAnswers(int answer) {
    s_answer = answer;
    s_boxes = 0;
    m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~BoxAnswers() { UnhookWindowsHookEx(m_hook); }
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;
  int Boxes() const { return s_boxes; }

 private:
  static LRESULT Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      wchar_t name[16] = {};
      GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
      if (std::wstring(name) == L"#32770") {
        ++s_boxes;
        PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, WPARAM(s_answer), 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline int s_answer = 0;
  static inline int s_boxes = 0;
  HHOOK m_hook;
};

// --- stored forms written from their layout ---------------------------------------

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// One value record of a bag: id, size, type, value.
inline Bytes Value(uint32_t id, uint32_t type, const Bytes& value) {
  Bytes b;
  Put32(b, id);
  Put32(b, uint32_t(value.size()));
  Put32(b, type);
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

inline Bytes Word(uint32_t v) {
  Bytes b;
  Put32(b, v);
  return b;
}

// A bag in its 'CUS5' form: magic, total size, a 20-byte header (version 1,
// count, value bytes, kind 0, reserved), then the value records.
inline Bytes Bag(const std::vector<Bytes>& values) {
  Bytes records;
  uint32_t valueBytes = 0;
  for (const Bytes& v : values) {
    records.insert(records.end(), v.begin(), v.end());
    valueBytes += uint32_t(v.size() - 12);
  }
  Bytes b{'5', 'S', 'U', 'C'};
  if (values.empty()) {
    Put32(b, 0);
    return b;
  }
  Put32(b, uint32_t(records.size() + 20));
  Put32(b, 1);
  Put32(b, uint32_t(values.size()));
  Put32(b, valueBytes);
  Put32(b, 0);
  Put32(b, 0);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// The 'COID' value of an id: six little-endian words.
inline Bytes StoredId(uint32_t group, uint32_t module, uint32_t cls, uint32_t category, uint32_t id,
                      uint32_t version) {
  Bytes b;
  for (uint32_t w : {group, module, cls, category, id, version}) Put32(b, w);
  return b;
}

// The framework's stamp of a TestCommand with that class, id and version.
inline std::vector<Bytes> Stamp(const char (&cls)[5], uint32_t id, uint32_t version = 1,
                                uint32_t group = FCC("TEST")) {
  return {Value(FCC("COID"), FCC(" BIN"), StoredId(group, group, FCC(cls), FCC("CATE"), id, version)),
          Value(FCC("COGP"), FCC("UINT"), Word(group))};
}

}  // namespace command_test
