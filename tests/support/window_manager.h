// A Debian window manager (openbox) on a test's private X server, for as
// long as the object lives; running() is false when it is not installed or
// did not come up.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode

namespace testsupport {

class Openbox {
 public:
  explicit Openbox(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    char dir[] = "/tmp/kwin-openbox-XXXXXX";
    if (x_ == nullptr || mkdtemp(dir) == nullptr) return;
    home_ = dir;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      setenv("DISPLAY", display.c_str(), 1);
      // Its settings and cache stay in a folder of the test's own.
      setenv("HOME", home_.c_str(), 1);
      setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
      setenv("XDG_CACHE_HOME", home_.c_str(), 1);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, 2);
      execlp("openbox", "openbox", "--sm-disable", nullptr);
      _exit(127);
    }
    // Up when it names itself on the root (_NET_SUPPORTING_WM_CHECK).
    for (int i = 0; i < 500 && pid_ > 0 && !running(); ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Openbox() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!home_.empty()) std::filesystem::remove_all(home_);
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;
  bool running() const {
    if (pid_ <= 0 || x_ == nullptr) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, AnyPropertyType, &type, &format, &count, &rest, &data) == Success &&
                       count == 1;
    if (data != nullptr) XFree(data);
    return named;
  }

 private:
  Display* x_;
  std::string home_;
  pid_t pid_ = -1;
};

// A request to the running manager about a client window, as a pager or
// the user's own gestures send it (_NET_CLOSE_WINDOW, _NET_WM_STATE).
inline void AskManager(Display* x, ::Window client, const char* request, long l0, long l1 = 0, long l2 = 0,
                       long l3 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = client;
  e.xclient.message_type = XInternAtom(x, request, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(x);
}

// The manager is asked to close a window, as its close box and its Alt+F4
// binding do.
inline void AskManagerToClose(Display* x, ::Window client) {
  AskManager(x, client, "_NET_CLOSE_WINDOW", CurrentTime, 2 /* asked by the user */);
}

// The manager is asked to maximise a window or to restore it, as its
// title bar's button does.
inline void AskManagerToMaximise(Display* x, ::Window client, bool maximise) {
  AskManager(x, client, "_NET_WM_STATE", maximise ? 1 : 0, long(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
             long(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2 /* from the user */);
}

}  // namespace testsupport
