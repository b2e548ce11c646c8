// Scripted mouse drags for tests of windows that track the mouse in a
// modal loop of their own: the input waits in the input stream until the
// loop takes it.
#pragma once

#include <vector>

#include "tests/platform/win32/window_test_support.h"

namespace wintest {

// Queues mouse moves through points (client coordinates of wnd); with
// release the left button comes up at the last one.
inline void QueueDrag(HWND wnd, const std::vector<POINT>& points, bool release = true) {
  for (size_t i = 0; i < points.size(); ++i) {
    POINT p = points[i];
    ClientToScreen(wnd, &p);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = p.x;
    in.mi.dy = p.y;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    if (release && i + 1 == points.size()) in.mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof(INPUT));
  }
}

// Queues one mouse button event at a point in client coordinates of wnd.
inline void QueueButton(HWND wnd, POINT p, DWORD flags) {
  ClientToScreen(wnd, &p);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = p.x;
  in.mi.dy = p.y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
  SendInput(1, &in, sizeof(INPUT));
}

}  // namespace wintest
