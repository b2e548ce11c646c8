/*
 * A helper forked ahead of time writes the stacks of its parent's threads through libdwfl and,
 * when a request asks for it, a bundle and a marker naming that bundle. CrashReporterStart has to
 * come first; CrashReporterRun then sends a header and a block of paths down one pipe and waits on
 * the other for a one-byte answer. In the helper, HelperMain loops over the requests and hands
 * them to Serve. The pipe ends and the helper's pid are shared state that counts only in the
 * process that forked the helper. The marker's text is made and read back by the last two
 * functions, which need no helper.
 */
#include "qorltools/services/crash_reporter.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/error_report.h"

namespace {

constexpr uint32_t kRequestMagic = 0x4B435250u;  // "KCRP"
constexpr uint32_t kMaxRequestText = 1u << 20;
constexpr int kMaxFrames = 256;
// How long a crashed process waits for its stacks and bundle: far more than
// they take, so that a helper stopped by a debugger cannot hold the crashed
// process for ever.
constexpr int kAnswerWaitMs = 180000;

// Sent as raw bytes: both ends run the same program image after the fork, so the layout agrees. It
// is followed by textBytes bytes of NUL-separated paths.
struct RequestHeader {
  uint32_t magic;
  int32_t thread;
  uint32_t flags;
  uint32_t bundle;
  uint32_t textBytes;
};

int g_requestFd = -1;
int g_answerFd = -1;
pid_t g_helper = 0;
// The process the three values above belong to. A process forked later inherits copies of them,
// but its own pid differs from this one, so it does not take the helper for its own.
std::atomic<pid_t> g_owner{0};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// End of file before size bytes counts as failure, which is how either side learns that the other
// has gone. A size of 0 succeeds without reading.
bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// --- the stacks -----------------------------------------------------------------

struct StackWalk {
  Dwfl* dwfl;
  FILE* out;
  int frames;
};

std::string Demangled(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // Names that are not mangled C++ names, such as those of C functions, fail to demangle and are
  // kept as they are.
  std::string text = status == 0 && plain != nullptr ? plain : name;
  std::free(plain);
  return text;
}

// Prints one frame, leaving out the symbol, module or source line that cannot be found. The
// address printed is the real pc; the one looked up may be a byte lower.
int OnFrame(Dwfl_Frame* frame, void* arg) {
  auto& walk = *static_cast<StackWalk*>(arg);
  Dwarf_Addr pc = 0;
  bool activation = false;
  if (!dwfl_frame_pc(frame, &pc, &activation)) return DWARF_CB_ABORT;
  // A return address points after its call: look up the call itself.
  const Dwarf_Addr lookup = activation ? pc : pc - 1;
  Dwfl_Module* module = dwfl_addrmodule(walk.dwfl, lookup);
  std::fprintf(walk.out, "#%-3d 0x%016llx", walk.frames, static_cast<unsigned long long>(pc));
  if (module != nullptr) {
    GElf_Off offset = 0;
    GElf_Sym symbol;
    const char* name = dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr);
    if (name != nullptr)
      std::fprintf(walk.out, " %s+0x%llx", Demangled(name).c_str(), static_cast<unsigned long long>(offset));
    const char* file = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (file != nullptr) std::fprintf(walk.out, " in %s", file);
    if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup)) {
      int number = 0;
      if (const char* source = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr))
        std::fprintf(walk.out, " at %s:%d", source, number);
    }
  }
  std::fputc('\n', walk.out);
  // The count goes up after printing, so the walk stops once frame #255 is out; this bounds the
  // report of a runaway recursion.
  return ++walk.frames < kMaxFrames ? DWARF_CB_OK : DWARF_CB_ABORT;
}

void Heading(FILE* out, pid_t process, pid_t thread) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/comm", int(process), int(thread));
  char name[64] = "";
  if (FILE* comm = std::fopen(path, "re")) {
    if (std::fgets(name, sizeof name, comm) == nullptr) name[0] = '\0';
    std::fclose(comm);
  }
  name[std::strcspn(name, "\n")] = '\0';
  std::fprintf(out, "\nThread %d (%s)\n", int(thread), name);
}

struct ThreadsWalk {
  StackWalk frames;
  pid_t process;
  pid_t first;
};

int OnThread(Dwfl_Thread* thread, void* arg) {
  auto& walk = *static_cast<ThreadsWalk*>(arg);
  const pid_t tid = dwfl_thread_tid(thread);
  // This thread's stack was already written ahead of the others by CrashWriteThreadStacks.
  if (tid == walk.first) return DWARF_CB_OK;
  Heading(walk.frames.out, walk.process, tid);
  walk.frames.frames = 0;
  // A walk also ends with a non-zero result when OnFrame stops it or unwinding fails part way. The
  // message is therefore kept for threads that gave no frame at all.
  if (dwfl_thread_getframes(thread, OnFrame, &walk.frames) != 0 && walk.frames.frames == 0)
    std::fprintf(walk.frames.out, "(no stack: %s)\n", dwfl_errmsg(-1));
  return DWARF_CB_OK;
}

// --- the helper -----------------------------------------------------------------

void SplitText(const std::string& text, std::vector<std::string>& parts) {
  // Empty parts in the middle are kept, so the positions Serve relies on do not shift: "a\0\0b\0"
  // gives "a", "" and "b". The last NUL adds no empty part.
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\0', start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void WriteMarker(const std::string& path, unsigned flags, const std::string& bundle,
                 const std::vector<std::string>& files) {
  // The text goes to a side file that is renamed over the marker, so a reader finds the earlier
  // marker or the whole new one, not half of one.
  const std::string staging = path + ".part";
  const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = CrashFormatReportMarker(flags, bundle, files);
  const bool written = WriteAll(fd, text.data(), text.size());
  ::close(fd);
  if (!written || std::rename(staging.c_str(), path.c_str()) != 0) ::unlink(staging.c_str());
}

// The parts come in the order CrashReporterRun sends them: stacks file, bundle folder, marker
// path, then the files to bundle.
void Serve(pid_t parent, const RequestHeader& header, const std::string& text) {
  std::vector<std::string> parts;
  SplitText(text, parts);
  if (parts.size() < 3) return;
  const std::string& stackPath = parts[0];
  const int fd = ::open(stackPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (FILE* out = ::fdopen(fd, "w")) {
      CrashWriteThreadStacks(parent, header.thread, out);
      std::fclose(out);
    } else {
      ::close(fd);
    }
  }
  if (header.bundle == 0) return;
  CXStringArrayW files;
  for (size_t i = 3; i < parts.size(); ++i) files.Add(xFromHostName(parts[i].c_str()));
  // The low byte holds the mode and the bits above it the flags: 0x102 gives 2,
  // CRASH_MODE_FILE_REPORT.
  const auto mode = static_cast<_HandlerCrashMode>(header.flags & 0xFFu);
  const CXTString<wchar_t> bundle = ErrorReportBundlePath(xFromHostName(parts[1].c_str()), mode);
  if (bundle.IsEmpty()) return;
  if (ErrorReportBundle(bundle, files) == 0) {
    ::unlink(xHostPath(bundle).c_str());
    return;
  }
  // Written last, so that a marker names a bundle that was completed.
  WriteMarker(parts[2], header.flags, xHostPath(bundle), std::vector<std::string>(parts.begin() + 3, parts.end()));
}

[[noreturn]] void HelperMain(pid_t parent, int requests, int answers) {
  // The helper ends with its process; the terminal's signals to the group
  // are for the process, which reports them with the helper's help.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Had the parent died before the prctl call above, no death signal would come; a changed parent
  // pid reveals that case.
  if (::getppid() != parent) ::_exit(0);
  ::prctl(PR_SET_NAME, "crash reporter");
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(signal, SIG_IGN);
  // The fork copied the process's signal handlers. With the default actions back, a fault in the
  // helper ends it instead of running the crash handler here.
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal, SIG_DFL);
  for (;;) {
    RequestHeader header{};
    // End of file means the process closed its end, the normal way to stop. _exit leaves out the
    // exit handlers and stdio buffers copied from the process.
    if (!ReadAll(requests, &header, sizeof header)) ::_exit(0);
    if (header.magic != kRequestMagic || header.textBytes > kMaxRequestText) ::_exit(1);
    std::string text(header.textBytes, '\0');
    if (!ReadAll(requests, text.data(), text.size())) ::_exit(0);
    Serve(parent, header, text);
    // The byte says that Serve has returned, not that it managed to write its files.
    const char done = 1;
    if (!WriteAll(answers, &done, 1)) ::_exit(0);
  }
}

}  // namespace

// Writes the stack of first ahead of the rest, or treats all threads alike when first is 0 or
// less. True means the walk over the threads ran to its end; out stays open for the caller.
bool CrashWriteThreadStacks(pid_t process, pid_t first, FILE* out) {
  static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, nullptr};
  Dwfl* dwfl = dwfl_begin(&callbacks);
  if (dwfl == nullptr) return false;
  bool stopped = false;
  if (dwfl_linux_proc_report(dwfl, process) == 0 && dwfl_report_end(dwfl, nullptr, nullptr) == 0 &&
      dwfl_linux_proc_attach(dwfl, process, false) == 0) {
    ThreadsWalk walk{{dwfl, out, 0}, process, first};
    if (first > 0) {
      Heading(out, process, first);
      if (dwfl_getthread_frames(dwfl, first, OnFrame, &walk.frames) != 0 && walk.frames.frames == 0)
        std::fprintf(out, "(no stack: %s)\n", dwfl_errmsg(-1));
    }
    stopped = dwfl_getthreads(dwfl, OnThread, &walk) == 0;
  } else {
    std::fprintf(out, "The threads of process %d could not be stopped: %s\n", int(process), dwfl_errmsg(-1));
  }
  dwfl_end(dwfl);
  return stopped;
}

bool CrashReporterStart() {
  if (g_owner.load() == ::getpid() && g_helper > 0) return true;
  int requests[2], answers[2];
  if (::pipe2(requests, O_CLOEXEC) != 0) return false;
  if (::pipe2(answers, O_CLOEXEC) != 0) {
    ::close(requests[0]);
    ::close(requests[1]);
    return false;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  // The helper must drop its copy of the request pipe's write end, or its own copy would keep it
  // from ever seeing end of file.
  if (child == 0) {
    ::close(requests[1]);
    ::close(answers[0]);
    HelperMain(parent, requests[0], answers[1]);
  }
  ::close(requests[0]);
  ::close(answers[1]);
  if (child < 0) {
    ::close(requests[1]);
    ::close(answers[0]);
    return false;
  }
  // Where the kernel lets only a process's ancestors trace it, the helper
  // is let in by name.
  ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(child));
  g_requestFd = requests[1];
  g_answerFd = answers[0];
  g_helper = child;
  // Stored after the descriptors and the pid, so that whoever finds this process as owner, a
  // signal handler included, finds them set.
  g_owner.store(parent);
  return true;
}

void CrashReporterStop() {
  // A process that merely inherited the values is not the helper's parent and could not wait for
  // it.
  if (g_owner.load() != ::getpid() || g_helper <= 0) return;
  ::close(g_requestFd);
  ::close(g_answerFd);
  g_requestFd = g_answerFd = -1;
  // The closed pipe ends the helper.
  while (::waitpid(g_helper, nullptr, 0) < 0 && errno == EINTR) {
  }
  g_helper = 0;
  g_owner.store(0);
}

bool CrashReporterRunning() { return g_owner.load() == ::getpid() && g_helper > 0; }

// Works on the caller's buffers with plain system calls and allocates nothing, so it can run in a
// process whose heap is damaged.
bool CrashReporterRun(const CrashReporterRequest& request) {
  if (!CrashReporterRunning()) return false;
  // Each length includes the NUL that separates the parts: "/r/s", "/r" and "/r/m" take 5 + 3 + 5
  // = 13 bytes before the files.
  const size_t stack = std::strlen(request.stackPath) + 1;
  const size_t folder = std::strlen(request.folder) + 1;
  const size_t marker = std::strlen(request.markerPath) + 1;
  RequestHeader header{kRequestMagic, int32_t(request.thread), request.flags, request.bundle ? 1u : 0u,
                       uint32_t(stack + folder + marker + request.filesBytes)};
  // Checked before anything is sent, because the helper exits on a request over the limit.
  if (header.textBytes > kMaxRequestText) return false;
  if (!WriteAll(g_requestFd, &header, sizeof header) || !WriteAll(g_requestFd, request.stackPath, stack) ||
      !WriteAll(g_requestFd, request.folder, folder) || !WriteAll(g_requestFd, request.markerPath, marker) ||
      !WriteAll(g_requestFd, request.files, request.filesBytes))
    return false;
  struct pollfd wait = {g_answerFd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&wait, 1, kAnswerWaitMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    break;
  }
  char done = 0;
  // If the helper died, poll wakes on the hang-up and the read finds end of file, which gives
  // false.
  return ReadAll(g_answerFd, &done, 1) && done == 1;
}

// Flags 258, bundle "/r/b.zip" and file "/a" give "258\n/r/b.zip\n/a\n". A file name holding a
// newline is left out, as it would read back as two paths.
std::string CrashFormatReportMarker(unsigned flags, const std::string& bundle, const std::vector<std::string>& files) {
  std::string text = std::to_string(flags) + "\n" + bundle + "\n";
  for (const std::string& file : files)
    if (!file.empty() && file.find('\n') == std::string::npos) text += file + "\n";
  return text;
}

bool CrashParseReportMarker(const char* bytes, size_t size, unsigned& flags, CXTString<wchar_t>& bundle,
                            CXStringArrayW& files) {
  size_t i = 0;
  // At most ten digits are taken, so the sum cannot overflow: 4294967295 passes, 4294967296 fails
  // the range check, and an eleventh digit fails the test for a newline.
  unsigned long long value = 0;
  while (i < size && i < 10 && bytes[i] >= '0' && bytes[i] <= '9') value = value * 10 + unsigned(bytes[i++] - '0');
  if (i == 0 || i >= size || bytes[i] != '\n' || value > 0xFFFFFFFFull) return false;
  ++i;
  // Then lines of paths, the bundle's first; a line without its end or
  // holding a NUL is not one.
  CXStringArrayW lines;
  while (i < size) {
    const size_t start = i;
    while (i < size && bytes[i] != '\n' && bytes[i] != '\0') ++i;
    if (i >= size || bytes[i] != '\n' || i == start) return false;
    lines.Add(xFromHostName(std::string(bytes + start, i - start)));
    ++i;
  }
  if (lines.GetSize() == 0 || lines[0].IsEmpty()) return false;
  // The outputs are set only after the whole text has passed; on false the caller's values are
  // untouched.
  flags = unsigned(value);
  bundle = lines[0];
  files.RemoveAll(false);
  for (int k = 1; k < lines.GetSize(); ++k) files.Add(lines[k]);
  return true;
}
