// The on-screen back end: top-level windows of the tree shown as X11
// windows, painted from their backing images through cairo-xlib, with X11
// input turned into the layer's input (mouse, wheel, keys as virtual-key
// codes), focus, exposure, resizing and closing.
//
// Without an open display the layer runs headless and nothing here is
// used. Once a display is open, threads that retrieve messages also take the
// display's events for their windows, and a window's image is shown after
// each EndPaint and on exposure.
#pragma once

#include "platform/win32/display.h"
#include "platform/win32/user_types.h"

// The colour the display shows at a point of a top-level window's X11
// window (window coordinates, from the outer corner of a window manager's
// frame); CLR_INVALID when it is not shown there.
COLORREF GetDisplayedPixel(HWND hwnd, int x, int y);
// Sends the X server a synthetic button press and release at a point of a
// top-level window's X11 window (window coordinates), as a user's click
// arrives.
bool SendDisplayClick(HWND hwnd, int x, int y);
// The same with the left button pressed at one point, the pointer moved
// and the button let go at another, as a user's drag.
bool SendDisplayDrag(HWND hwnd, int fromX, int fromY, int toX, int toY);
// The X11 cursor a top-level window's X11 window shows (0: its parent's).
unsigned long GetDisplayedCursor(HWND hwnd);
// Sends the X server a synthetic press and release of the key of a
// virtual-key code (letters, digits, F1 to F24 and the keys the layer
// reads) to a top-level window's X11 window; false for a key the display
// has not.
bool SendDisplayKey(HWND hwnd, UINT vk);
// The X11 window that shows a top-level window, 0 when none does (for a
// test's own connection to the server, which moves and sizes it as a
// window manager would).
unsigned long GetDisplayWindow(HWND hwnd);
// Sends the X server synthetic presses of the keys (X key symbols) in
// order, then their releases in reverse, at a top-level window's X11
// window, as a user's chord (Control_L then v) arrives.
bool SendDisplayKeys(HWND hwnd, const unsigned long* keySymbols, int count);
