// Scripted mouse drags for tests of windows that track the mouse in a
// modal loop of their own: the input waits in the input stream until the
// loop takes it.
#pragma once

#include <vector>

#include "platform/win32/common_controls.h"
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

// Presses a trackbar's thumb and drags it, through a point half way, to
// the fraction of its channel; true once the button is released.
inline bool DragTrackbarThumb(HWND trackbar, double fraction) {
  RECT thumb, channel;
  ::SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
  ::SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, LPARAM(&channel));
  const POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  const LONG to = channel.left + LONG((channel.right - channel.left) * fraction);
  QueueButton(trackbar, grip, MOUSEEVENTF_LEFTDOWN);
  QueueDrag(trackbar, {POINT{(grip.x + to) / 2, grip.y}, POINT{to, grip.y}}, true);
  const bool released = PumpUntil([&] { return ::GetCapture() == nullptr; });
  Pump();
  return released;
}

}  // namespace wintest
