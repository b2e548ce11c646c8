// Another X11 client on the test's display that drags a list of URIs onto
// a window taking XDND drops, as a file manager would, and the XDND
// messages between clients.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace wintest {

// An XDND message from one client's window to another's.
inline void SendXdndMessage(Display* x, ::Window to, Atom type, ::Window from, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(from);
  e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
  // With an empty event mask the server hands the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(x, to, False, NoEventMask, &e);
  XFlush(x);
}

// A second client that drags a URI list onto the first window that takes
// XDND at a root point, as a file manager would.
class DragSourceClient {
 public:
  DragSourceClient(const std::string& display, std::string uris) : uris_(std::move(uris)) {
    x_ = XOpenDisplay(display.c_str());
  }
  ~DragSourceClient() {
    // Joined before the connection closes, because Run uses x_ until it returns; when no finished
    // message comes, this can wait until Run's ten seconds are over.
    if (thread_.joinable()) thread_.join();
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  bool ok() const { return x_ != nullptr; }

  // The X11 window that announces XdndAware, found from the root.
  ::Window FindAware() {
    const Atom aware = XInternAtom(x_, "XdndAware", False);
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    // Looks at the root's direct children only, so an aware window nested inside another window is
    // not found.
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      Atom type;
      int format;
      unsigned long n, rest;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x_, children[i], aware, 0, 1, False, XA_ATOM, &type, &format, &n, &rest, &data) ==
              Success &&
          data != nullptr) {
        // Xlib hands 32-bit property data back as an array of long, hence the cast. Only a window
        // announcing exactly version 5 counts, the version Run speaks.
        if (n == 1 && *reinterpret_cast<long*>(data) == 5) found = children[i];
        XFree(data);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // Call this once, and after FindAware: both use the same connection, and assigning over a thread
  // that is still joinable ends the program.
  void Start(::Window target, int x, int y) {
    thread_ = std::thread([this, target, x, y] { Run(target, x, y); });
  }

  // Run sets this after the plain fields below are filled, so read them once it is true. It stays
  // false when the ten seconds pass, and -1 marks an answer that never came.
  std::atomic<bool> done{false};
  long statusAccept = -1, finishedOk = -1;
  Atom statusAction = 0, finishedAction = 0, copy = 0;
  std::vector<std::string> requestedTargets;

 private:
  void Send(::Window target, Atom type, long l1, long l2, long l3, long l4) {
    SendXdndMessage(x_, target, type, self_, l1, l2, l3, l4);
  }

  void Run(::Window target, int x, int y) {
    self_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(x_, "XdndSelection", False);
    const Atom uriList = XInternAtom(x_, "text/uri-list", False);
    const Atom enter = XInternAtom(x_, "XdndEnter", False), position = XInternAtom(x_, "XdndPosition", False);
    const Atom status = XInternAtom(x_, "XdndStatus", False), drop = XInternAtom(x_, "XdndDrop", False);
    const Atom finished = XInternAtom(x_, "XdndFinished", False);
    copy = XInternAtom(x_, "XdndActionCopy", False);
    // Taken before the enter message, so that the target can ask for the data as soon as it hears
    // of the drag.
    XSetSelectionOwner(x_, selection, self_, CurrentTime);
    // The version goes in the top byte; the low bit stays clear, which says that the types are
    // listed in the message itself, here just one.
    Send(target, enter, 5L << 24, long(uriList), 0, 0);
    // The root point is packed into one long, x above y: 300, 200 gives 300 * 65536 + 200 =
    // 19661000.
    Send(target, position, 0, (long(x) << 16) | y, CurrentTime, long(copy));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool dropSent = false;
    while (std::chrono::steady_clock::now() < end && !done) {
      while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == SelectionRequest) {
          const XSelectionRequestEvent& r = e.xselectionrequest;
          char* asked = XGetAtomName(x_, r.target);
          requestedTargets.push_back(asked != nullptr ? asked : "");
          if (asked != nullptr) XFree(asked);
          XSelectionEvent reply{};
          reply.type = SelectionNotify;
          reply.requestor = r.requestor, reply.selection = r.selection, reply.target = r.target;
          reply.time = r.time;
          // None tells the requestor that the conversion was refused; only text/uri-list gets a
          // property, written before the notify that announces it.
          reply.property = None;
          if (r.target == uriList) {
            XChangeProperty(x_, r.requestor, r.property, uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uris_.data()), int(uris_.size()));
            reply.property = r.property;
          }
          XSendEvent(x_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
          XFlush(x_);
        } else if (e.type == ClientMessage && e.xclient.message_type == status && !dropSent) {
          statusAccept = e.xclient.data.l[1] & 1;
          statusAction = Atom(e.xclient.data.l[4]);
          // The first status alone brings the drop; dropSent keeps later ones from sending it
          // again or overwriting the recorded answer.
          Send(target, drop, 0, CurrentTime, 0, 0);
          dropSent = true;
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
          finishedOk = e.xclient.data.l[1] & 1;
          finishedAction = Atom(e.xclient.data.l[2]);
          done = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  Display* x_ = nullptr;
  ::Window self_ = 0;
  std::string uris_;
  std::thread thread_;
};

}  // namespace wintest
