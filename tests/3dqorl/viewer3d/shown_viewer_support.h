// A 3D viewer frame shown on the test's X server, its view a member, and
// the program's message loop run until a condition holds.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/services/app_profile.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/x11_key_events.h"

namespace viewertest {

// A view the frame owns as a member.
class MemberView : public C3DView {
 public:
  void PostNcDestroy() override {}
  // The context menu a test gives the view (none by default).
  CCommandMenu* GetMenu() override { return menu ? menu() : nullptr; }
  std::function<CCommandMenu*()> menu;
};

// Closes a frame whose view is a member: the scene, the commands, then the
// view's window and the frame's.
inline void CloseWithMemberView(C3DFrameViewer& frame, MemberView& view) {
  view.SetScene(nullptr, 0);
  frame.GetCommands()->RemoveCommands();
  // The view's own DestroyWindow releases its GL contexts.
  if (view.m_hWnd != nullptr) view.DestroyWindow();
  frame.SetViewer(nullptr);
  frame.DestroyWindow();
}

class ShownViewer : public C3DFrameViewer {
 public:
  explicit ShownViewer(const CRect& place = CRect(40, 40, 800, 560)) {
    command_test::UseTestPreferences();
    SetViewer(&view);
    Create(nullptr, L"Viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, place);
    // The frame made the view's window and lays it out beside its bars.
    // Without a stored placement it opens maximized over the layer's
    // screen, larger than the X server's: it is put back where asked.
    ShowWindow(SW_RESTORE);
    MoveWindow(place);
  }
  ~ShownViewer() override { CloseWithMemberView(*this, view); }
  void PostNcDestroy() override {}
  MemberView view;
};

// The program's loop until done or ten seconds have passed.
template <typename F>
bool LoopUntil(ShownViewer& frame, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (frame.PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The application profile of a test, in a folder of its own that goes
// with it.
class ScratchProfile {
 public:
  explicit ScratchProfile(const std::string& name)
      : m_dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(m_dir);
    profile.SetProfileFile(CXTString<wchar_t>((m_dir / "app.ini").c_str()));
    SetApplicationProfile(&profile);
  }
  ~ScratchProfile() {
    SetApplicationProfile(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  ScratchProfile(const ScratchProfile&) = delete;
  ScratchProfile& operator=(const ScratchProfile&) = delete;
  CApplicationProfile profile;

 private:
  std::filesystem::path m_dir;
};

// The X11 window that has the focus when its title is title; 0 otherwise.
inline ::Window FocusNamed(Display* x, const char* title) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  return focus != 0 && focus != PointerRoot && wintest::XWindowName(x, focus) == title ? focus : 0;
}

}  // namespace viewertest
