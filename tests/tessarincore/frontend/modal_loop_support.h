// The optimizer window's messages handled as its modal loop handles them,
// for the tests that drive the window without running that loop.
#pragma once

#include <chrono>
#include <thread>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/wnd.h"

namespace frontendtest {

// The messages waiting: each window of the chain sees a message first,
// then the dialog keys; then the window's idle time.
inline void IdleAsModalLoop(HWND top) {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CWnd::WalkPreTranslateTree(top, &msg) || ::IsDialogMessageW(top, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  ::SendMessageW(top, WM_KICKIDLE, 0, 0);
}

// Messages handled so until done() holds or the seconds have passed.
template <typename F>
bool LoopUntil(HWND top, F done, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    IdleAsModalLoop(top);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace frontendtest
