#include "platform/win32/monitors.h"

#include "platform/win32/kernel.h"
#include "platform/win32/window_position.h"

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
  RECT overlap;
  // An empty rectangle stands for its top-left point.
  if (IsRectEmpty(rect) ? PtInRect(&screen, POINT{rect->left, rect->top}) : IntersectRect(&overlap, rect, &screen))
    return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

BOOL EnumDisplayMonitors(HDC, const RECT*, MONITORENUMPROC proc, LPARAM data) {
  if (proc == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return FALSE;
  proc(monitor, nullptr, &info.rcMonitor, data);
  return TRUE;
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL) {
  if (attach == 0 || attachTo == 0 || attach == attachTo) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return TRUE;
}
