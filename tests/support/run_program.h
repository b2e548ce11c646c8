// Running a program of the build as a script runs it: no shell, the
// environment less DISPLAY, standard output and error read back.
#pragma once

#include <atomic>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one run of a program printed, and how it ended.
struct ProgramRun {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// How a run is started: standard output on a terminal, the folder it runs
// in, and the user it runs as (a user other than the super-user, for whom no permission
// holds).
struct RunAs {
  bool terminal = false;
  bool unprivileged = false;
  std::vector<std::string> environment;  // in place of the test's, DISPLAY removed
  std::string directory;                 // the folder it runs in; "" for the test's
  // Called with the program's process while it runs, before it is waited
  // for (a program with a window is driven and closed here).
  std::function<void(pid_t)> whileRunning;
};

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunAs& how = {}) {
  // Runs may nest (one started while another runs): each has files of its
  // own.
  static std::atomic<unsigned> runs{0};
  const std::string base = (std::filesystem::temp_directory_path() /
                            ("program_" + std::to_string(getpid()) + "_" + std::to_string(runs++) + "_"))
                               .string();
  const std::string outPath = base + "out", errPath = base + "err";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The test's environment less DISPLAY and less what the run names itself.
  const auto named = [&how](const std::string& entry) {
    if (entry.rfind("DISPLAY=", 0) == 0) return true;
    for (const std::string& own : how.environment)
      if (entry.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!named(*e)) env.emplace_back(*e);
  env.insert(env.end(), how.environment.begin(), how.environment.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A terminal: the program writes to the pseudo-terminal's far end, read
  // here until it closes.
  int master = -1;
  std::string terminal;
  if (how.terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
    terminal = ptsname(master);
  }
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int out = how.terminal ? open(terminal.c_str(), O_WRONLY | O_NOCTTY)
                                 : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (!how.directory.empty() && chdir(how.directory.c_str()) != 0) _exit(127);
    if (how.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (how.whileRunning) how.whileRunning(pid);
  ProgramRun run;
  if (how.terminal) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        run.out.append(buffer, size_t(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // the far end is closed
      }
    }
    close(master);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!how.terminal) run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testsupport

// Runs program with args; what it wrote to standard output, then to
// standard error, in out; the exit status, or -1 when it did not exit
// normally.
inline int RunProgramCapturing(const std::string& program, const std::vector<std::string>& args, std::string& out) {
  const testsupport::ProgramRun run = testsupport::RunProgram(program, args);
  out = run.out + run.err;
  return run.status;
}
