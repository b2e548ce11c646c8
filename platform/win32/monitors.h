// Monitors beyond the one-monitor calls of the drawing layer: the monitor
// nearest a rectangle, the enumeration of the display's monitors, and the
// attachment of one thread's input to another's.
//
// The layer's display is one monitor, the whole screen (ScreenWidth() x
// ScreenHeight(), its work area ScreenWorkArea()), which is also the primary
// one.
#pragma once

#include "platform/win32/gdi.h"

// The monitor that a rectangle overlaps most, or, for one that overlaps
// none, the nearest (MONITOR_DEFAULTTONEAREST), the primary one
// (MONITOR_DEFAULTTOPRIMARY) or null (MONITOR_DEFAULTTONULL).
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);

using MONITORENUMPROC = BOOL (*)(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data);
// Calls proc for every monitor with its rectangle, stopping when it answers
// FALSE; the device context and clipping arguments are not used here (null).
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);

// Shares the key state and focus of two threads while attached. Input here
// already goes to the foreground window's thread, so attaching only checks
// its arguments: FALSE (ERROR_INVALID_PARAMETER) for a thread id of 0 or a
// thread attached to itself.
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL on);
