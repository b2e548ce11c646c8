// The program's image viewer as a user meets it: after the program's
// start-up, on a private X server under a window manager, opened by a click
// on "Open bitmap" in a material's sheet, and driven by the server's own
// pointer and keyboard input (XTest).
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef DestroyAll
#undef Status

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/menus.h"
#include "qorltools/framework/menu_bar.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarinapp/tessarin_app.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/support/window_manager.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace viewertest {

// The server's own pointer and keys, as a user's hand gives them.
class XInput {
 public:
  explicit XInput(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    int event = 0, error = 0, major = 0, minor = 0;
    usable_ = x_ != nullptr && XTestQueryExtension(x_, &event, &error, &major, &minor);
  }
  ~XInput() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;
  bool usable() const { return usable_; }
  Display* display() const { return x_; }
  // A point of a window's client area on the server's screen (the layer
  // keeps the screen positions the server gives its windows); false when
  // its top-level window is not shown.
  bool ToRoot(HWND window, POINT client, int& rootX, int& rootY) const {
    if (GetDisplayWindow(::GetAncestor(window, GA_ROOT)) == 0) return false;
    ::MapWindowPoints(window, nullptr, &client, 1);
    rootX = client.x;
    rootY = client.y;
    return true;
  }
  bool MoveTo(HWND window, POINT client) {
    int rx = 0, ry = 0;
    if (!ToRoot(window, client, rx, ry)) return false;
    XTestFakeMotionEvent(x_, -1, rx, ry, CurrentTime);
    XFlush(x_);
    return true;
  }
  bool Click(HWND window, POINT client) {
    if (!MoveTo(window, client)) return false;
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
    return true;
  }
  bool ClickCentre(HWND window) {
    RECT r;
    ::GetClientRect(window, &r);
    return Click(window, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // Presses the keys in order and lets them go in reverse, as a chord.
  void Keys(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, k), True, CurrentTime);
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
      XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, *k), False, CurrentTime);
    XFlush(x_);
  }

 private:
  Display* x_;
  bool usable_ = false;
};

// The shown pop-up menu window of the thread, null when none is shown.
inline HWND ShownPopupMenu() {
  for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    ::GetClassNameW(w, cls, 16);
    if (std::wstring(cls) == L"#32768" && ::IsWindowVisible(w) && IsMappedOnDisplay(w)) return w;
  }
  return nullptr;
}

// The first top-level window of that class shown on the server, null for none.
template <class Window>
HWND ShownWindowOf() {
  for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT))
    if (dynamic_cast<Window*>(CWnd::FromHandlePermanent(w)) != nullptr && IsMappedOnDisplay(w)) return w;
  return nullptr;
}

// The position of the item of a command in a menu, -1 when it has none.
inline int PositionOf(HMENU menu, UINT id) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    if (::GetMenuItemID(menu, i) == id) return i;
  return -1;
}

// The bar index of the menu that holds an item of that id, -1 for none.
inline int BarMenuHolding(CCustomFrameWnd& frame, UINT id) {
  HMENU main = frame.GetMainMenu() != nullptr ? frame.GetMainMenu()->m_hMenu : nullptr;
  for (int i = 0; main != nullptr && i < ::GetMenuItemCount(main); ++i)
    if (HMENU sub = ::GetSubMenu(main, i); sub != nullptr && PositionOf(sub, id) >= 0) return i;
  return -1;
}

// A scratch profile, the program started with its optimizer window on a
// scene holding a material with a picture map, as a session shows it, a
// window manager on a private server, and the viewer of that material
// opened as the user opens it: the material's properties from the window,
// then a click on "Open bitmap". The sheet is closed once the viewer
// shows, so the viewer stands on its own as the user left it.
class ProgramViewer : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    if (!display_.open()) GTEST_SKIP() << "no X server";
    openbox_ = std::make_unique<testsupport::Openbox>(display_.name());
    if (!openbox_->running()) GTEST_SKIP() << "openbox is not installed or did not start";
    input_ = std::make_unique<XInput>(display_.name());
    if (!input_->usable()) GTEST_SKIP() << "the server has no XTest";
    app_.StartUp();
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      app_.m_pMainWnd = nullptr;
      if (info_ != nullptr) StopOptimizer(info_, nullptr);
      wintest::DestroyAll();
      AfxDeleteTempMap();
      app_.ShutDown();
    }
    input_.reset();
    openbox_.reset();
    ScratchProduct::TearDown();
  }
  // The session's window on a scene of one material whose diffuse map is
  // that picture; the material's id, or 0 when the window did not open.
  unsigned int OpenSession(const std::wstring& picture) {
    auto* scene = new C3DScene;
    C3DMaterial* material = scene->GetMaterials().CreateNewMaterial();
    material->SetName(L"steel");
    material->AddMaterialMap(picture.c_str(), 100, CMaterialMap::MAP_DIFFUSE,
                             static_cast<CMaterialMap::MapProjection>(1));
    const unsigned int materialId = material->GetMaterialID();
    CFileNameSpec file(L"", 0);
    info_ = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE | OPTIMIZER_SESSION_EMPTY_SCENE);
    if (info_ == nullptr) return 0;
    info_->window->UnlockWindow();  // as the session's modal loop starts it
    app_.m_pMainWnd = info_->window;
    return materialId;
  }
  // The steps that open the material's properties from the window (modal)
  // and find its sheet once shown.
  std::vector<std::function<bool()>> MaterialSheetSteps(unsigned int materialId, HWND& sheet) {
    return {[this, materialId] {
              pending_ = [this, materialId] { info_->window->ShowProperties(materialId); };
              return true;
            },
            [&sheet] { return (sheet = ShownWindowOf<CMaterialInfoSheet>()) != nullptr; }};
  }
  // Opens the viewer of a material whose diffuse map is that picture.
  C2DFrameViewer* OpenFromMaterial(const std::wstring& picture) {
    const unsigned int materialId = OpenSession(picture);
    if (materialId == 0) return nullptr;
    HWND viewer = nullptr;
    HWND sheet = nullptr;
    auto steps = MaterialSheetSteps(materialId, sheet);
    steps.push_back([&] {
      auto* s = dynamic_cast<CMaterialInfoSheet*>(CWnd::FromHandlePermanent(sheet));
      HWND button = ::GetDlgItem(s->GetSettingsPage().m_hWnd, 9138);
      if (button == nullptr || !::IsWindowVisible(button) || !::IsWindowEnabled(button)) return false;
      return input_->ClickCentre(button);
    });
    steps.push_back([&] {
      viewer = ShownWindowOf<C2DFrameViewer>();
      if (viewer == nullptr) return false;
      ::PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    steps.push_back([&] { return !::IsWindow(sheet); });
    const bool opened = RunSteps(steps);
    auto* frame = viewer != nullptr ? dynamic_cast<C2DFrameViewer*>(CWnd::FromHandlePermanent(viewer)) : nullptr;
    if (!opened || frame == nullptr) return nullptr;
    Loop([&] { return ::GetActiveWindow() == viewer; }, 5);
    return frame;
  }
  // Runs the program's message loop (the application's pre-translation,
  // where frames take their keys, included) until done() holds or the
  // seconds have passed. As the session's modal loop does, each time the
  // queue runs dry the session's window is told that the program is idle.
  template <class F>
  bool Loop(F done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool busy = true;
    while (std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) app_.PumpMessage(), busy = true;
      if (busy && info_ != nullptr && info_->window != nullptr && ::IsWindow(info_->window->m_hWnd))
        ::SendMessageW(info_->window->m_hWnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
      busy = false;
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Runs the steps in order from a timer, so that they go on inside the
  // modal loops (menus, dialogs) the earlier ones open: each step is tried
  // until it answers true. False when a step did not pass in the time.
  bool RunSteps(std::vector<std::function<bool()>> steps, int seconds = 20) {
    script_ = std::move(steps);
    next_ = 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
      if (running_ || next_ >= script_.size()) return;
      if (std::chrono::steady_clock::now() > deadline_) {
        // A step that never passed: what it left open is closed, so that
        // the test's own loop gets back its hand.
        ::EndMenu();
        if (HWND active = ::GetActiveWindow()) ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      running_ = true;
      if (script_[next_]()) ++next_;
      running_ = false;
      // A step that opens a modal window leaves it to run here, where the
      // later steps go on from the timer inside its loop.
      if (pending_) std::exchange(pending_, nullptr)();
    });
    const bool done = Loop([] { return next_ >= script_.size() || std::chrono::steady_clock::now() > deadline_; },
                           seconds + 5) &&
                      next_ >= script_.size();
    ::KillTimer(nullptr, timer);
    failedStep_ = done ? -1 : int(next_);
    script_.clear();
    return done;
  }
  // The steps that click the bar's item of the menu holding the command,
  // then the command's item in the pop-up.
  std::vector<std::function<bool()>> ClickMenuItemSteps(C2DFrameViewer& viewer, unsigned int commandId) {
    CQorlCommand* command = viewer.GetCommands()->GetCommandById(commandId, false);
    const UINT id = command != nullptr ? viewer.GetCommands()->GetWindowsId(command) : 0;
    const int index = BarMenuHolding(viewer, id);
    HMENU menu = index >= 0 ? ::GetSubMenu(viewer.GetMainMenu()->m_hMenu, index) : nullptr;
    return {[this, &viewer, index] {
              return index >= 0 && Input().Click(viewer.GetMenuBar().m_hWnd, viewer.GetMenuBar().GetItemRect(index).CenterPoint());
            },
            [this, menu, id] {
              HWND popup = ShownPopupMenu();
              const int position = PositionOf(menu, id);
              if (popup == nullptr || position < 0) return false;
              const RECT item = GetMenuItemBounds(menu, position);
              // The item's bounds are open to the right: aim a little inside.
              return Input().Click(popup, POINT{item.left + 40, (item.top + item.bottom) / 2});
            },
            [] { return ShownPopupMenu() == nullptr; }};
  }
  bool ClickMenuItem(C2DFrameViewer& viewer, unsigned int commandId) {
    return RunSteps(ClickMenuItemSteps(viewer, commandId));
  }
  XInput& Input() { return *input_; }
  CTessarinApp& App() { return app_; }

  wintest::VirtualDisplay display_{"1280x1024x24"};
  std::unique_ptr<testsupport::Openbox> openbox_;
  std::unique_ptr<XInput> input_;
  CTessarinApp app_;
  bool started_ = false;
  _TessorInfo* info_ = nullptr;
  static inline std::function<void()> pending_;
  static inline std::vector<std::function<bool()>> script_;
  static inline size_t next_ = 0;
  static inline bool running_ = false;
  static inline std::chrono::steady_clock::time_point deadline_;
  int failedStep_ = -1;
};

}  // namespace viewertest
