// The outside comparison program: its output, its start without a shell
// and the private folder of its input files.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win32/unicode_units.h"
#include "qorltools/services/app_paths.h"
#include "tessarincore/decimation/magic_tessor.h"

extern char** environ;

namespace {

std::string Narrow(const CXTString<wchar_t>& text) {
  return win32_text::ToUtf8(static_cast<const wchar_t*>(text), size_t(text.GetLength()));
}

}  // namespace

// The search runs on a lower-case copy, which has the same length byte for byte, so the offset
// found there also fits the original text. For "Hausdorff distance: 0.0125" the key is found at 0,
// reading starts at 19 and the result is 0.0125. On false, distance keeps its old value.
bool ParseComparisonOutput(const std::string& output, double& distance) {
  static constexpr char kKey[] = "hausdorff distance:";
  std::string lower(output);
  // The unsigned char parameter matters: tolower is undefined for negative values, which plain
  // char can yield for bytes above 127.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const size_t at = lower.find(kKey);
  if (at == std::string::npos) return false;
  // The rest is trimmed and read as a number with a decimal point (the
  // search runs in the "C" number format).
  const char* p = output.c_str() + at + sizeof(kKey) - 1;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  double value = 0.0;
  if (std::sscanf(p, "%lf", &value) != 1) return false;
  distance = value;
  return true;
}

CXTString<wchar_t> FindComparisonProgram() {
  const CXTString<wchar_t> folder = GetApplicationPath(true);
  for (const wchar_t* name : {L"metro", L"metro.exe"}) {
    CXTString<wchar_t> path = folder;
    path += name;
    const std::string narrow = Narrow(path);
    struct stat st {};
    // The regular file test is needed because a folder can pass X_OK as well. When both names
    // qualify, the one without extension wins.
    if (::stat(narrow.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(narrow.c_str(), X_OK) == 0) return path;
  }
  return CXTString<wchar_t>();
}

bool RunComparisonProgram(const CXTString<wchar_t>& program, const CXTString<wchar_t>& reference,
                          const CXTString<wchar_t>& reduced, std::string& output,
                          const std::function<bool()>& cancel) {
  output.clear();
  if (cancel && cancel()) return false;
  const std::string path = Narrow(program), first = Narrow(reference), second = Narrow(reduced);
  if (path.empty()) return false;
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the started program; only the copies made by dup2
  // below stay open there, as its output and error.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  // With an empty input, a program that asks for a key sees the end of file instead of waiting
  // forever.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The file names are single arguments: nothing in them is interpreted.
  std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>(first.c_str()),
                             const_cast<char*>(second.c_str()), nullptr};
  pid_t pid = -1;
  // posix_spawn returns the error number itself, and takes path as given, without a PATH search.
  const int started = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (started != 0) {
    ::close(fds[0]);
    return false;
  }

  bool cancelled = false;
  char buffer[1024];
  // The write end was closed above on this side; while it stayed open here, read would never
  // report the end of the output.
  for (;;) {
    if (cancel && cancel()) {
      cancelled = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // The 50 ms limit brings the loop back to cancel() even while the program computes silently.
    const int ready = ::poll(&p, 1, 50);
    if (ready < 0) {
      if (errno == EINTR) continue;
      ::kill(pid, SIGKILL);
      break;
    }
    if (ready == 0) continue;
    const ssize_t got = ::read(fds[0], buffer, sizeof(buffer) - 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the program closed its output: it ended
    output.append(buffer, size_t(got));
  }
  ::close(fds[0]);
  int status = 0;
  // Waiting also after a kill collects the ended process, which would otherwise remain as a
  // zombie. The exit status is not consulted.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return !cancelled && !output.empty();
}

MagicTessorTempFolder::MagicTessorTempFolder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "tessarin-magic-XXXXXX").string();
  // mkdtemp writes the final name over the six X, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(name.data()) != nullptr) m_path = name.data();
}

MagicTessorTempFolder::~MagicTessorTempFolder() {
  if (m_path.empty()) return;
  std::error_code error;
  // The error_code form reports a failure without throwing, which matters in a destructor.
  std::filesystem::remove_all(m_path, error);
}

std::string MagicTessorTempFolder::CreateFile(const CXTString<wchar_t>& stem, const char* suffix) {
  if (m_path.empty()) return std::string();
  // "/a/My part.v2.obj" gives the stem "My part.v2", which becomes "My_part_v2".
  std::string base = std::filesystem::path(Narrow(stem)).stem().string();
  for (char& c : base)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) c = '_';
  if (base.empty()) base = "object";
  if (base.size() > 64) base.resize(64);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char unique[16] = "";
    // The first attempt has no number; later ones give "part_a~1.stl", "part_a~2.stl" and so on.
    if (attempt > 0) std::snprintf(unique, sizeof(unique), "~%d", attempt);
    const std::string path = m_path + "/" + base + (suffix ? suffix : "") + unique + ".stl";
    // O_EXCL makes the test for an existing file and the creation one step, so two calls with the
    // same stem get different files.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Another number helps only against a taken name; other errors would repeat.
    if (errno != EEXIST) break;
  }
  return std::string();
}
