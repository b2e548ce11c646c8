#include "bitmapqorl/io2d/html_io.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/win32/unicode_units.h"
#include "qorltools/files/shortcut.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xexception.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char kRendererName[] = "TessarinHtmlRender";
constexpr size_t kHeaderSize = 12;
// The renderer's own exit codes (see its source).
constexpr int kRendererNoDisplay = 3;
constexpr int kRendererTimedOut = 5;
// The renderer stops itself at the limit; it is ended this much later.
constexpr auto kGrace = std::chrono::milliseconds(500);
// How often a waiting read looks for its thread's cancellation, in ms.
constexpr long kCancelCheck = 50;

std::mutex g_programLock;
std::string g_program;

// The folder of this library (where the renderer is built and installed).
std::string LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&HtmlIO::GetRendererProgram), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

uint32_t GetLE32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// One run of the renderer: started in a process group of its own, so that
// the page's processes, which stay in it, end with it.
class RendererRun {
 public:
  RendererRun() = default;
  RendererRun(const RendererRun&) = delete;
  RendererRun& operator=(const RendererRun&) = delete;
  ~RendererRun() { End(); }

  bool Start(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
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
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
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
    if (spawned != 0) {
      m_pid = -1;
      ::close(fds[0]);
      return false;
    }
    m_output = fds[0];
    return true;
  }

  // Fills size bytes by the deadline; false at its end of output, at the
  // deadline (timedOut set) or when the reader gives up (cancelled set).
  bool ReadExactly(uint8_t* into, size_t size, Clock::time_point deadline, bool& timedOut, bool& cancelled,
                   const std::function<bool()>& giveUp) {
    while (size > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        timedOut = true;
        return false;
      }
      if (giveUp()) {
        cancelled = true;
        return false;
      }
      pollfd p{m_output, POLLIN, 0};
      const int ready = ::poll(&p, 1, int(left < kCancelCheck ? left : kCancelCheck));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      const ssize_t n = ::read(m_output, into, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      into += n;
      size -= size_t(n);
    }
    return true;
  }

  // Everything up to the end of the output, at most limit bytes; false at
  // the deadline, when the reader gives up or past the limit.
  bool ReadToEnd(std::vector<uint8_t>& out, size_t limit, Clock::time_point deadline, bool& timedOut, bool& cancelled,
                 const std::function<bool()>& giveUp) {
    uint8_t piece[4096];
    while (out.size() <= limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        timedOut = true;
        return false;
      }
      if (giveUp()) {
        cancelled = true;
        return false;
      }
      pollfd p{m_output, POLLIN, 0};
      const int ready = ::poll(&p, 1, int(left < kCancelCheck ? left : kCancelCheck));
      if (ready <= 0) continue;
      const ssize_t n = ::read(m_output, piece, sizeof piece);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      out.insert(out.end(), piece, piece + n);
    }
    return false;
  }

  // The renderer's exit code once it has ended by itself by the deadline,
  // else -1; the run is ended in any case.
  int Finish(Clock::time_point deadline) {
    int code = -1;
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
      if (done < 0 || Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    End();
    return code;
  }

 private:
  void End() {
    if (m_output >= 0) ::close(m_output);
    m_output = -1;
    if (m_pid > 0) {
      ::kill(-m_pid, SIGKILL);
      while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      m_pid = -1;
    }
  }

  pid_t m_pid = -1;
  int m_output = -1;
};

// The renderer's header and the width x height pixels after it.
bool ReadPicture(RendererRun& run, int width, int height, uint8_t* pixels, Clock::time_point deadline, bool& timedOut,
                 bool& cancelled, const std::function<bool()>& giveUp) {
  uint8_t header[kHeaderSize];
  return run.ReadExactly(header, kHeaderSize, deadline, timedOut, cancelled, giveUp) &&
         std::memcmp(header, "KHR1", 4) == 0 && GetLE32(header + 4) == uint32_t(width) &&
         GetLE32(header + 8) == uint32_t(height) &&
         run.ReadExactly(pixels, size_t(width) * size_t(height) * 3, deadline, timedOut, cancelled, giveUp);
}

// The framework's page views draw through the renderer.
bool DrawWebPage(const CXTString<wchar_t>& address, int width, int height, const std::atomic<bool>& stop,
                 XWebPagePicture& picture) {
  return RenderWebPage(address, width, height, HtmlIO::kDefaultTimeLimit, stop, picture);
}

}  // namespace

bool ParseWebPageLinks(const uint8_t* data, size_t size, std::vector<XWebPageLink>& links) {
  links.clear();
  if (size < 8 || std::memcmp(data, "KHL1", 4) != 0) return false;
  const uint32_t count = GetLE32(data + 4);
  if (count > kMaxWebPageLinks) return false;
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 20) return false;
    const auto side = [&](size_t offset) { return LONG(int32_t(GetLE32(data + at + offset))); };
    XWebPageLink link;
    link.area = RECT{side(0), side(4), side(8), side(12)};
    const uint32_t length = GetLE32(data + at + 16);
    at += 20;
    if (length == 0 || length > kMaxWebPageAddress || size - at < length) return false;
    // A written address holds no NUL; one that does is no address.
    if (std::memchr(data + at, 0, length) != nullptr) return false;
    const std::wstring address = win32_text::FromUtf8Lenient(reinterpret_cast<const char*>(data + at), length);
    at += length;
    // An empty or inverted rectangle covers nothing.
    if (link.area.right <= link.area.left || link.area.bottom <= link.area.top) continue;
    link.address = CXTString<wchar_t>(address.c_str());
    links.push_back(std::move(link));
  }
  return at == size;
}

bool RenderWebPage(const CXTString<wchar_t>& address, int width, int height, int timeLimit,
                   const std::atomic<bool>& stop, XWebPagePicture& picture) {
  picture = XWebPagePicture();
  const std::string url = win32_text::ToUtf8(static_cast<const wchar_t*>(address), size_t(address.GetLength()));
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web || width < 1 || height < 1 || width > HtmlIO::kMaxSide || height > HtmlIO::kMaxSide || !HasDisplay())
    return false;
  const std::string program = HtmlIO::GetRendererProgram();
  if (::access(program.c_str(), X_OK) != 0) return false;
  const int limit = timeLimit > 0 ? timeLimit : 1;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit) + kGrace;
  RendererRun run;
  if (!run.Start(program, {"--page", url, std::to_string(width), std::to_string(height), std::to_string(limit)}))
    return false;
  bool timedOut = false, cancelled = false;
  const std::function<bool()> stopped = [&stop] { return stop.load(); };
  // The picture is the whole page: as tall as it, from the view's height up.
  uint8_t header[kHeaderSize];
  if (!run.ReadExactly(header, kHeaderSize, deadline, timedOut, cancelled, stopped) ||
      std::memcmp(header, "KHR1", 4) != 0 || GetLE32(header + 4) != uint32_t(width))
    return false;
  const uint32_t pageHeight = GetLE32(header + 8);
  if (pageHeight < uint32_t(height) || pageHeight > uint32_t(std::max(height, kMaxWebPageHeight))) return false;
  std::vector<uint8_t> rgb(size_t(width) * pageHeight * 3);
  if (!run.ReadExactly(rgb.data(), rgb.size(), deadline, timedOut, cancelled, stopped)) return false;
  // The links follow, to the end of the output.
  std::vector<uint8_t> rest;
  if (!run.ReadToEnd(rest, kMaxWebPageLinkBytes, deadline, timedOut, cancelled, stopped)) return false;
  if (run.Finish(deadline) != 0) return false;
  std::vector<XWebPageLink> links;
  if (!ParseWebPageLinks(rest.data(), rest.size(), links)) return false;
  picture.width = width;
  picture.height = int(pageHeight);
  picture.rgb = std::move(rgb);
  picture.links = std::move(links);
  return true;
}

void InstallWebPageRenderer(bool install) {
  if (install)
    CWebPageView::SetRenderer(&DrawWebPage);
  else if (CWebPageView::GetRenderer() == &DrawWebPage)
    CWebPageView::SetRenderer(nullptr);
}

void HtmlIO::SetRendererProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_programLock);
  g_program = path;
}

std::string HtmlIO::GetRendererProgram() {
  {
    std::lock_guard<std::mutex> lock(g_programLock);
    if (!g_program.empty()) return g_program;
  }
  return LibraryFolder() + "/" + kRendererName;
}

CLayerBitmap* HtmlIO::Read(const CXTString<wchar_t>& path, int) {
  if (m_width < 1 || m_height < 1 || m_width > kMaxSide || m_height > kMaxSide) {
    SetIoError(IO_FILE_BAD_OPTIONS);
    return nullptr;
  }
  // Only a local file is rendered; it is named by its full path.
  char* full = ::realpath(xHostPath(path).c_str(), nullptr);
  struct stat st {};
  const bool isFile = full != nullptr && ::stat(full, &st) == 0 && S_ISREG(st.st_mode);
  const std::string uri = full != nullptr ? fileUrlOfHostPath(full) : std::string();
  std::free(full);
  if (!isFile) {
    SetIoError(IO_FILE_CANNOT_OPEN);
    return nullptr;
  }
  if (!HasDisplay()) {
    m_manager->SetIoError(LoadResourceString(IDS_HTML_NO_DISPLAY, nullptr));
    return nullptr;
  }
  const std::string program = GetRendererProgram();
  CXTString<wchar_t> noEngine;
  const CXTString<wchar_t> format = LoadResourceString(IDS_HTML_NO_ENGINE, nullptr);
  const CXTString<wchar_t> name = xFromHostName(program);
  noEngine.Format(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(name));
  if (::access(program.c_str(), X_OK) != 0) {
    m_manager->SetIoError(noEngine);
    return nullptr;
  }

  const int limit = m_timeLimit > 0 ? m_timeLimit : 1;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit) + kGrace;
  RendererRun run;
  if (!run.Start(program, {uri, std::to_string(m_width), std::to_string(m_height), std::to_string(limit)})) {
    m_manager->SetIoError(noEngine);
    return nullptr;
  }
  rgbBitmap* colour = nullptr;
  try {
    colour = new rgbBitmap(m_width, m_height);
  } catch (CXException*) {
    XDeleteThreadException();
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  bool timedOut = false, cancelled = false;
  const std::function<bool()> threadCancelled = [] { return ShouldCancelThread(0); };
  bool drawn = ReadPicture(run, m_width, m_height, reinterpret_cast<uint8_t*>(colour->GetPixels()), deadline, timedOut,
                           cancelled, threadCancelled);
  const int code = run.Finish(drawn || timedOut || cancelled ? Clock::now() : deadline);
  if (!drawn) {
    colour->DeleteBitmap();
    if (cancelled) {
      SetIoError(IO_FILE_CANCELLED);
      return nullptr;
    }
    CXTString<wchar_t> text;
    if (timedOut || code == kRendererTimedOut)
      text.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_HTML_TIME_LIMIT, nullptr)), limit);
    else if (code == kRendererNoDisplay)
      text = LoadResourceString(IDS_HTML_NO_DISPLAY, nullptr);
    else if (code == 127)
      text = noEngine;
    else
      text = LoadResourceString(IDS_HTML_NOT_LOADED, nullptr);
    m_manager->SetIoError(text);
    return nullptr;
  }
  auto* image = new CLayerBitmap();
  image->AddLayer(colour);
  return image;
}
