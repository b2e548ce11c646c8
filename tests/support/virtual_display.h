// A private X server for a test, opened as the window layer's display when
// Xvfb can be started; closed and stopped with the object.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/display_x11.h"

namespace testsupport {

// A private X server of the test's own: Xvfb, started with the number it
// chose itself and stopped with the object; name() is empty when it could
// not start.
class XServer {
 public:
  // screen: the server's screen, width x height x depth.
  explicit XServer(const char* screen = "1280x1024x24") {
    // The server takes a display number no other server holds and writes it
    // to the pipe (-displayfd): tests run side by side never share one, and
    // a number is never guessed and then found taken by another program.
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies takes its server with it
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    // A busy machine may take long to start the server.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      struct pollfd wait = {ready[0], POLLIN, 0};
      if (poll(&wait, 1, 100) > 0) {
        char c = 0;
        const ssize_t got = read(ready[0], &c, 1);
        if (got <= 0) break;  // the server ended before it said
        if (c == '\n') break;
        number += c;
        continue;
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // it could not start
        break;
      }
    }
    close(ready[0]);
    if (!number.empty() && pid_ > 0) name_ = ":" + number;
    else Stop();
  }
  ~XServer() { Stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // The display's name, for a connection of the test's own.
  const std::string& name() const { return name_; }
  bool running() const { return pid_ > 0; }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    name_.clear();
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

// A private X server opened as the window layer's display.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const char* screen = "1280x1024x24") : server_(screen) {
    if (server_.name().empty()) return;
    for (int i = 0; i < 500 && server_.running(); ++i) {
      if (OpenDisplay(server_.name().c_str())) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    server_.Stop();
  }
  ~VirtualDisplay() { CloseDisplay(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool open() const { return IsDisplayOpen(); }
  // The display's name, for a connection of the test's own.
  const std::string& name() const { return server_.name(); }

 private:
  XServer server_;
};

}  // namespace testsupport
