/*
 * Runs a helper program in a process group of its own and talks to it over pipes. Start spawns it
 * and keeps the parent's pipe ends; WriteLine sends requests, and both readers go through
 * WaitForOutput, which polls in short slices so that the deadline and giveUp are noticed while
 * nothing arrives. Finish waits for a natural exit, End kills the group, and both leave the pid
 * and descriptors at -1, so calling End again does nothing. The readers set timedOut and cancelled
 * but do not clear them: the caller does that first.
 */
#include "bitmapqorl/io2d/renderer_process.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "qorltools/runtime/thread_tree.h"

extern char** environ;

namespace {
// How often a waiting read looks for its thread's cancellation, in ms.
constexpr long kCancelCheck = 50;
}  // namespace

std::string BitmapLibraryFolder() {
  // dladdr names the loaded object that contains this function, which gives the library's folder
  // even when the program lies elsewhere.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&BitmapLibraryFolder), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool HasRenderDisplay() {
  // A variable that is set but empty counts as no display; no connection is tried.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

uint32_t RendererLE32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool CRendererProcess::Start(const std::string& program, const std::vector<std::string>& args, bool withInput) {
  // An earlier run has to end first: its pid and descriptors are overwritten below.
  End();
  int fds[2];
  // O_CLOEXEC keeps the pipe ends out of the new program; the dup2 copies made for its standard
  // streams lose the flag and stay open there.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  int in[2] = {-1, -1};
  if (withInput && ::pipe2(in, O_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  if (withInput)
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  // A spawned program inherits blocked and ignored signals, so it gets an empty mask and the
  // default action for these three.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 makes the child the leader of a new group whose id is its own pid; Finish and End rely
  // on that when they signal -m_pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[1]);
  // Were the child's read end kept open here, writing to a dead child would fill the pipe instead
  // of failing with EPIPE.
  if (withInput) ::close(in[0]);
  if (spawned != 0) {
    m_pid = -1;
    ::close(fds[0]);
    if (withInput) ::close(in[1]);
    return false;
  }
  m_output = fds[0];
  m_input = withInput ? in[1] : -1;
  return true;
}

bool CRendererProcess::WriteLine(const std::string& line) {
  if (m_input < 0) return false;
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL does not apply to pipes: a process gone shows as EPIPE
    // with SIGPIPE blocked for the write.
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const ssize_t n = ::write(m_input, text.data() + done, text.size() - done);
    // Saved at once, since sigtimedwait may change errno.
    const int error = errno;
    if (n < 0 && error == EPIPE) {
      timespec zero{};
      // Takes the pending SIGPIPE away before the old mask returns; otherwise it would be
      // delivered then and by default end the whole program.
      sigtimedwait(&pipe, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n < 0 && error == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool CRendererProcess::ReadExactly(uint8_t* into, size_t size, Clock::time_point deadline, bool& timedOut,
                                   bool& cancelled) {
  return ReadExactly(into, size, deadline, timedOut, cancelled, [] { return ShouldCancelThread(0) != 0; });
}

bool CRendererProcess::WaitForOutput(Clock::time_point deadline, bool& timedOut, bool& cancelled,
                                     const std::function<bool()>& giveUp) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The deadline is tested before giveUp, so a wait that meets both reports a timeout.
    if (left <= 0) {
      timedOut = true;
      return false;
    }
    if (giveUp()) {
      cancelled = true;
      return false;
    }
    pollfd p{m_output, POLLIN, 0};
    // A hang-up also makes poll positive, which leaves it to the caller's read to find the end.
    // With 120 ms left and no output, the slices are about 50, 50 and 20 ms.
    if (::poll(&p, 1, int(left < kCancelCheck ? left : kCancelCheck)) > 0) return true;
  }
}

bool CRendererProcess::ReadExactly(uint8_t* into, size_t size, Clock::time_point deadline, bool& timedOut,
                                   bool& cancelled, const std::function<bool()>& giveUp) {
  while (size > 0) {
    if (!WaitForOutput(deadline, timedOut, cancelled, giveUp)) return false;
    const ssize_t n = ::read(m_output, into, size);
    if (n < 0 && errno == EINTR) continue;
    // End of output or a read error: false with neither flag set, and the bytes read so far stay
    // in the buffer.
    if (n <= 0) return false;
    into += n;
    size -= size_t(n);
  }
  return true;
}

bool CRendererProcess::ReadToEnd(std::vector<uint8_t>& out, size_t limit, Clock::time_point deadline, bool& timedOut,
                                 bool& cancelled, const std::function<bool()>& giveUp) {
  uint8_t piece[4096];
  // Output of exactly limit bytes gets one more round to see its end; one byte more gives false.
  // Bytes already in out count too.
  while (out.size() <= limit) {
    if (!WaitForOutput(deadline, timedOut, cancelled, giveUp)) return false;
    const ssize_t n = ::read(m_output, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), piece, piece + n);
  }
  return false;
}

int CRendererProcess::Finish(Clock::time_point deadline) {
  int code = -1;
  // Closing the input first lets a process that reads requests see their end and exit by itself.
  if (m_input >= 0) ::close(m_input);
  m_input = -1;
  while (m_pid > 0) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      if (WIFEXITED(status)) code = WEXITSTATUS(status);
      // The group outlives its leader while the page's processes are in it.
      ::kill(-m_pid, SIGKILL);
      m_pid = -1;
      break;
    }
    // The process is looked at before the clock, so one that has already ended yields its code
    // even after the deadline.
    if (done < 0 || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  End();
  return code;
}

void CRendererProcess::End() {
  if (m_input >= 0) ::close(m_input);
  m_input = -1;
  if (m_output >= 0) ::close(m_output);
  m_output = -1;
  if (m_pid > 0) {
    ::kill(-m_pid, SIGKILL);
    // Reaps the killed leader so that no zombie remains; a wait broken by a signal is repeated.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
  }
}
