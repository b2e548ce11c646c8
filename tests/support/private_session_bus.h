// A session bus of the test's own (dbus-daemon on a socket in a folder of
// the test, with a configuration that starts no service on demand), and the
// helper that starts the programs a test puts on it; each is stopped with
// its object, or when the test process ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// Starts a program with its standard output into out and its notes
// dropped, with the extra environment variables given ("NAME=value").
inline pid_t SpawnQuiet(std::vector<std::string> args, const std::string& out,
                        const std::vector<std::string>& environment = {}) {
  // Everything the child needs is made before the fork: the test process
  // has threads.
  std::vector<std::string> variables = environment;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string text = *v;
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : environment) replaced = replaced || given.rfind(name, 0) == 0;
    if (!replaced) variables.push_back(text);
  }
  std::vector<char*> env, argv;
  for (std::string& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 1);
    const int quiet = open("/dev/null", O_WRONLY);  // the program's notes are not the test's
    if (quiet >= 0) dup2(quiet, 2);
    execvpe(argv[0], argv.data(), env.data());
    _exit(127);
  }
  return pid;
}

inline void StopProgram(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const std::string& folder) : m_socket(folder + "/bus") {
    std::filesystem::create_directories(folder);
    m_address = "unix:path=" + m_socket;
    const std::string config = folder + "/bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>"
                          << m_address
                          << "</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    m_daemon = SpawnQuiet({"dbus-daemon", "--config-file=" + config, "--nofork"}, "/dev/null");
    for (int i = 0; i < 500 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~PrivateSessionBus() { Stop(); }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool ready() const { return m_daemon > 0 && std::filesystem::exists(m_socket); }
  const std::string& address() const { return m_address; }
  // The bus goes away, as when the session ends.
  void Stop() { StopProgram(m_daemon); }

 private:
  std::string m_socket, m_address;
  pid_t m_daemon = -1;
};

}  // namespace testsupport
