// Window geometry, showing and hiding, placement, point mapping, the update
// area that drives WM_PAINT, and the system metrics of the frames.
//
// Window rectangles are kept in the parent's client coordinates; the screen
// is the desktop's client area (ScreenWidth() x ScreenHeight() at 96 dots per
// inch: 1920 x 1080 headless, the display's own size once one is open) and
// the work area is what the window manager leaves of it for windows (its
// panels outside), the whole screen without one. Maximised top-level windows
// fill the work area. The update area of a window is
// kept as the bounding rectangle of what was invalidated.
#pragma once

#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"

int ScreenWidth();
int ScreenHeight();
RECT ScreenWorkArea();
// Where a top-level window of a size goes to be centred on a screen
// rectangle, kept inside the work area; CentredOnOwner centres it on its
// owner's top-level window, or on the work area without a shown owner.
POINT CentredOver(const RECT& area, SIZE size);
POINT CentredOnOwner(HWND owner, SIZE size);

// Flags of WM_WINDOWPOSCHANGED that tell that the client area kept its size
// or its place.
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// Metrics the frames and dialogs use.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_REMOTESESSION = 0x1000;
inline constexpr int SM_CXPADDEDBORDER = 92;
int GetSystemMetrics(int index);

BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// Moves, sizes, reorders, shows or hides a window, with WM_WINDOWPOSCHANGING
// (whose handler may change the request), WM_NCCALCSIZE and
// WM_WINDOWPOSCHANGED (whose default handling sends WM_MOVE and WM_SIZE).
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// TRUE when the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL CloseWindow(HWND hwnd);  // minimises
// The placement record: the restored rectangle in workspace coordinates and
// the show state; SetWindowPlacement wants length == sizeof(WINDOWPLACEMENT).
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
// The window rectangle that gives a client rectangle, for a window with the
// styles (and a menu bar when menu).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);

// Point mapping between client areas (null: the screen). MapWindowPoints
// answers the offset added, x in the low word and y in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// The deepest visible, enabled window under a screen point (transparent
// hit-test answers are looked through as on the platform).
HWND WindowFromPoint(POINT point);
inline constexpr UINT CWP_ALL = 0x0000;
inline constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
inline constexpr UINT CWP_SKIPDISABLED = 0x0002;
inline constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;
// The child of parent containing a point in parent's client coordinates,
// parent itself when no child does, null outside parent.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND ChildWindowFromPoint(HWND parent, POINT point);

// The update area. A window with an update area gets WM_PAINT when its
// thread's queue has nothing else; the default WM_PAINT handling validates.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// Whether the erase flag of the pending update is set (the painting layer
// answers WM_ERASEBKGND from it), cleared by the call.
bool TakeEraseRequest(HWND hwnd);
