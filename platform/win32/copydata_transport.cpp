/*
 * Carries WM_COPYDATA between processes as 16-byte headers with optional payloads over Unix-domain
 * stream sockets. A sender finds sockets by file name, connects, checks the peer's user, writes a
 * request and then loops reading frames until the answer comes. The receiver must call Serve
 * regularly, since connections are accepted and handed to the window only there, on the calling
 * thread. Both sides share one delivery routine, so requests can nest in either direction on a
 * single connection. A per-thread stack remembers which connection is being handled, and replies
 * sent from inside a handler take its top entry.
 */
#include "platform/win32/copydata_transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/message_queue.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_tree.h"

namespace win32ipc {
namespace {

constexpr std::uint32_t kRequestMagic = 0x4B435044;  // 'KCPD'
constexpr std::uint32_t kAnswerMagic = 0x4B435041;   // 'KCPA'
// Bounds each wait for a request's header or payload; a requester waiting for an answer uses its
// own timeoutMs instead.
constexpr int kPeerTimeoutMs = 5000;

// Every frame on a connection: a request (its payload follows) or the
// answer to the request the other side sent last (its result in type).
struct FrameHeader {
  std::uint32_t magic;
  std::uint32_t size;
  std::uint64_t type;
};
// The struct is sent as raw memory, so 4 + 4 + 8 bytes without padding is the wire format; both
// ends run on one machine and share its byte order.
static_assert(sizeof(FrameHeader) == 16);

// The connections whose request this thread is handling, innermost last,
// each with the window that takes the messages coming back on it.
struct Connection {
  int fd;
  HWND window;
};
thread_local std::vector<Connection> t_serving;

// An interrupted poll starts again with the full timeout. A hang-up or error reported without the
// requested event counts as failure.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & events);
}

// The timeout applies to each chunk, not to the whole read: a 16-byte header arriving as 10 and
// then 6 bytes gets two full waits. A peer that closes early makes recv return 0, which fails the
// read.
bool ReadAll(int fd, void* buffer, std::size_t size, int timeoutMs) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
    ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // by default end the process.
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The terminating zero needs a byte too, so a path exactly as long as sun_path is refused.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Class names become file names: anything but letters, digits, '.', '-'
// and '_' is refused so that a name never leaves the folder.
bool ValidClassName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  return name[0] != '.';
}

int ConnectTo(const std::string& path) {
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// The sockets of the class in other processes, as (pid, path); stale ones
// are removed on the way.
std::vector<std::string> Listeners(const std::string& className) {
  std::vector<std::string> out;
  std::string folder = RuntimeFolder();
  if (folder.empty() || !ValidClassName(className)) return out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  std::string prefix = className + ".";
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    // The rest of the name must be a plain positive number. For class "Main", "Main.42" gives pid
    // 42, while "Main.Sub.42", the socket of class "Main.Sub", stops at 'S' and is skipped.
    if (*end != '\0' || pid <= 0) continue;
    std::string path = folder + "/" + name;
    // Signal 0 only tests whether the process exists. Only ESRCH proves it gone; any other error
    // leaves the file in place.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink(path.c_str());
      continue;
    }
    if (pid != ::getpid()) out.push_back(path);
  }
  ::closedir(dir);
  return out;
}

bool Deliver(int fd, const FrameHeader& h, HWND window) {
  // Checked before the buffer is allocated, because the size comes from the peer.
  if (h.size > kMaxCopyDataBytes) return false;
  std::vector<unsigned char> data(h.size);
  if (h.size && !ReadAll(fd, data.data(), h.size, kPeerTimeoutMs)) return false;
  std::int64_t result = 0;
  // Without a live window the payload has still been read and the answer is 0, so the stream stays
  // in step for the next frame.
  if (window && IsWindow(window)) {
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(h.type), static_cast<DWORD>(h.size), h.size ? data.data() : nullptr};
    // The entry must be on the stack before the handler runs, so that SendToRemoteSender can find
    // this connection, and must leave it afterwards. The payload lives only until this function
    // returns; a handler that keeps it must copy it.
    t_serving.push_back({fd, window});
    result = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    t_serving.pop_back();
  }
  FrameHeader answer{kAnswerMagic, 0, static_cast<std::uint64_t>(result)};
  return WriteAll(fd, &answer, sizeof answer);
}

// Each frame gets a fresh timeout, so requests sent back extend the total wait. Answers need no
// identifiers: a nested request is fully answered before the outer answer is read.
bool AwaitAnswer(int fd, HWND window, int timeoutMs, std::int64_t* answer) {
  for (;;) {
    FrameHeader h{};
    if (!ReadAll(fd, &h, sizeof h, timeoutMs)) return false;
    if (h.magic == kAnswerMagic && h.size == 0) {
      *answer = static_cast<std::int64_t>(h.type);
      return true;
    }
    // A message sent back while the request is handled goes to the
    // requesting window, inside this call, as SendMessage delivers it.
    if (h.magic != kRequestMagic || !Deliver(fd, h, window)) return false;
  }
}

bool Request(int fd, std::uint64_t type, const void* data, std::size_t size, HWND window, int timeoutMs,
             std::int64_t* answer) {
  FrameHeader h{kRequestMagic, static_cast<std::uint32_t>(size), type};
  return WriteAll(fd, &h, sizeof h) && (size == 0 || WriteAll(fd, data, size)) &&
         AwaitAnswer(fd, window, timeoutMs, answer);
}

}  // namespace

std::string RuntimeFolder() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  std::string root = base && *base ? base : "/tmp/kelvane-" + std::to_string(::geteuid());
  if (!(base && *base)) ::mkdir(root.c_str(), 0700);
  std::string folder = base && *base ? root + "/kelvane" : root;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat st{};
  // lstat does not follow links, so a symbolic link fails the directory test. The mask refuses any
  // group or other permission: 0750 & 077 leaves 050, 0700 leaves 0.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return std::string();
  return folder;
}

std::unique_ptr<CopyDataEndpoint> CopyDataEndpoint::Listen(const std::string& className, HWND window,
                                                           std::string* error) {
  auto failWith = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::unique_ptr<CopyDataEndpoint>();
  };
  if (!ValidClassName(className)) return failWith("invalid window class name");
  std::string folder = RuntimeFolder();
  if (folder.empty()) return failWith("no private runtime folder");
  std::string path = folder + "/" + className + "." + std::to_string(::getpid());
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return failWith("socket path too long: " + path);
  // Non-blocking, so that accept4 returns an error instead of hanging when a connection vanishes
  // after poll reported it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return failWith(std::strerror(errno));
  ::unlink(path.c_str());
  // bind fails if the name already exists, hence the unlink before it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    // Taken before close, which may change errno.
    std::string why = std::strerror(errno);
    ::close(fd);
    return failWith(why);
  }
  ::chmod(path.c_str(), 0600);
  return std::unique_ptr<CopyDataEndpoint>(new CopyDataEndpoint(fd, path, window));
}

CopyDataEndpoint::~CopyDataEndpoint() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

int CopyDataEndpoint::Serve(int waitMs) {
  int served = 0;
  // Only the first message is waited for; once one is served the timeout drops to 0 and the loop
  // just drains what is queued.
  while (WaitFor(fd_, POLLIN, served == 0 ? waitMs : 0)) {
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    if (ServeOne(client)) ++served;
    ::close(client);
  }
  return served;
}

bool CopyDataEndpoint::ServeOne(int client) {
  if (!SameUser(client)) return false;
  FrameHeader h{};
  if (!ReadAll(client, &h, sizeof h, kPeerTimeoutMs) || h.magic != kRequestMagic) return false;
  return Deliver(client, h, window_);
}

// Connects without sending a frame; the listener's header read then fails and it counts no
// message.
bool RemoteWindowExists(const std::string& className) {
  for (const std::string& path : Listeners(className)) {
    int fd = ConnectTo(path);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

// Tries the listeners in folder order and stops at the first that answers; *result is left
// untouched on failure.
bool SendCopyData(const std::string& className, std::uint64_t type, const void* data, std::size_t size,
                  LRESULT* result, int timeoutMs, HWND sender) {
  if (size > kMaxCopyDataBytes || (size && !data)) return false;
  for (const std::string& path : Listeners(className)) {
    int fd = ConnectTo(path);
    if (fd < 0) continue;
    std::int64_t answer = 0;
    bool ok = SameUser(fd) && Request(fd, type, data, size, sender, timeoutMs, &answer);
    ::close(fd);
    if (ok) {
      if (result) *result = static_cast<LRESULT>(answer);
      return true;
    }
  }
  return false;
}

bool ServingRemoteSender() { return !t_serving.empty(); }

bool SendToRemoteSender(std::uint64_t type, const void* data, std::size_t size, LRESULT* result, int timeoutMs) {
  if (t_serving.empty() || size > kMaxCopyDataBytes || (size && !data)) return false;
  // Copied, not referenced: messages arriving during Request push onto t_serving and may move its
  // storage.
  const Connection c = t_serving.back();
  std::int64_t answer = 0;
  if (!Request(c.fd, type, data, size, c.window, timeoutMs, &answer)) return false;
  if (result) *result = static_cast<LRESULT>(answer);
  return true;
}

}  // namespace win32ipc
