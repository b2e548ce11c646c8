// Real X key events for the tests that drive windows on an X11 display,
// and the names the server knows windows by.
#pragma once

#include <string>

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace wintest {

// A key's press or release sent to one X11 window.
inline void SendXKeyEdge(Display* x, ::Window to, KeySym sym, bool press) {
  XEvent e{};
  e.xkey.type = press ? KeyPress : KeyRelease;
  e.xkey.display = x;
  e.xkey.window = to;
  e.xkey.root = DefaultRootWindow(x);
  e.xkey.keycode = XKeysymToKeycode(x, sym);
  e.xkey.same_screen = True;
  XSendEvent(x, to, True, press ? KeyPressMask : KeyReleaseMask, &e);
  XFlush(x);
}

// A key press and release sent to one X11 window.
inline void SendXKey(Display* x, ::Window to, KeySym sym) {
  SendXKeyEdge(x, to, sym, true);
  SendXKeyEdge(x, to, sym, false);
}

// The window that holds the X input focus.
inline ::Window XFocusedWindow(Display* x) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  return focus;
}

// The title of an X11 window; empty when it has none.
inline std::string XWindowName(Display* x, ::Window w) {
  char* name = nullptr;
  std::string out;
  if (XFetchName(x, w, &name) && name != nullptr) {
    out = name;
    XFree(name);
  }
  return out;
}

}  // namespace wintest
