// A private X server for a test, opened as the window layer's display when
// Xvfb can be started; closed and stopped with the object.
#pragma once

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

class VirtualDisplay {
 public:
  // screen: the server's screen, width x height x depth.
  explicit VirtualDisplay(const char* screen = "1280x1024x24") {
    const int number = 90 + int(getpid() % 500);
    name_ = ":" + std::to_string(number);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies takes its server with it
      execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      struct stat st;
      if (stat(socket.c_str(), &st) == 0 && OpenDisplay(name_.c_str())) return;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // it could not start
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
  }
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool open() const { return IsDisplayOpen(); }
  // The display's name, for a connection of the test's own.
  const std::string& name() const { return name_; }

 private:
  void Stop() {
    CloseDisplay();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  std::string name_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
