// Real X key events for the tests that drive windows on an X11 display,
// and the names the server knows windows by.
#pragma once

#include <string>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace wintest {

// A key's press or release sent to one X11 window, with the modifier state
// given.
inline void SendXKeyEdge(Display* x, ::Window to, KeySym sym, bool press, unsigned state = 0) {
  XEvent e{};
  e.xkey.type = press ? KeyPress : KeyRelease;
  e.xkey.display = x;
  e.xkey.window = to;
  e.xkey.root = DefaultRootWindow(x);
  e.xkey.keycode = XKeysymToKeycode(x, sym);
  e.xkey.state = state;
  e.xkey.same_screen = True;
  XSendEvent(x, to, True, press ? KeyPressMask : KeyReleaseMask, &e);
  XFlush(x);
}

// A key press and release sent to one X11 window; with control the key
// comes with Control held, as the server delivers a user's Ctrl+key.
inline void SendXKey(Display* x, ::Window to, KeySym sym, bool control = false) {
  const unsigned state = control ? ControlMask : 0;
  if (control) SendXKeyEdge(x, to, XK_Control_L, true);
  SendXKeyEdge(x, to, sym, true, state);
  SendXKeyEdge(x, to, sym, false, state);
  if (control) SendXKeyEdge(x, to, XK_Control_L, false, state);
}

// A pointer button pressed or let go (ButtonPress, ButtonRelease), or the
// pointer moved (MotionNotify) with the buttons of state held, at a point
// of one X11 window; the screen position goes with the event, as the
// server's own events carry it.
inline void SendXPointer(Display* x, ::Window to, int px, int py, int type, unsigned button, unsigned state = 0) {
  XEvent e{};
  e.type = type;
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(x, to, DefaultRootWindow(x), px, py, &rootX, &rootY, &child);
  if (type == MotionNotify) {
    e.xmotion.display = x, e.xmotion.window = to, e.xmotion.root = DefaultRootWindow(x);
    e.xmotion.x = px, e.xmotion.y = py, e.xmotion.x_root = rootX, e.xmotion.y_root = rootY;
    e.xmotion.state = state, e.xmotion.same_screen = True;
  } else {
    e.xbutton.display = x, e.xbutton.window = to, e.xbutton.root = DefaultRootWindow(x);
    e.xbutton.x = px, e.xbutton.y = py, e.xbutton.x_root = rootX, e.xbutton.y_root = rootY;
    e.xbutton.button = button, e.xbutton.state = state, e.xbutton.same_screen = True;
  }
  const long mask = type == MotionNotify ? PointerMotionMask : type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
  XSendEvent(x, to, True, mask, &e);
  XFlush(x);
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

// The window that has the input focus when its title is title, else 0.
inline ::Window XFocusNamed(Display* x, const std::string& title) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  return focus != 0 && focus != PointerRoot && XWindowName(x, focus) == title ? focus : 0;
}

// The window manager's close request: WM_DELETE_WINDOW.
inline void AskToClose(Display* x, ::Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &event);
  XFlush(x);
}

// The first mapped top-level X window whose title the test accepts, else 0.
template <typename Accept>
inline ::Window MappedWhere(Display* x, Accept accept) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && accept(XWindowName(x, children[i])))
      found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The mapped top-level X window of that title; 0 when none.
inline ::Window MappedNamed(Display* x, const std::string& title) {
  return MappedWhere(x, [&](const std::string& name) { return name == title; });
}

}  // namespace wintest
