// Real X key events for the tests that drive windows on an X11 display,
// and the names the server knows windows by.
#pragma once

#include <string>

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace wintest {

// A key press and release sent to one X11 window.
inline void SendXKey(Display* x, ::Window to, KeySym sym) {
  for (int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = x;
    e.xkey.window = to;
    e.xkey.root = DefaultRootWindow(x);
    e.xkey.keycode = XKeysymToKeycode(x, sym);
    e.xkey.same_screen = True;
    XSendEvent(x, to, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }
  XFlush(x);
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

// The mapped top-level X window of that title; 0 when none.
inline ::Window MappedNamed(Display* x, const std::string& title) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && XWindowName(x, children[i]) == title)
      found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace wintest
