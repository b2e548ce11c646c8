// Cross-process WM_COPYDATA. A window that takes copy-data messages from
// other processes listens on a Unix-domain socket named after its class and
// process in the per-user folder $XDG_RUNTIME_DIR/kelvane (mode 0700); a
// sender connects, the receiver checks that the peer runs as the same user,
// hands the message to the window as SendMessage does and answers the
// handler's result on the same connection.
//
// While its handler runs, the receiver may send messages back to the
// sender on that connection (SendToRemoteSender): the sender, still waiting
// for its answer, hands them to its own window and answers each, as the
// platform delivers messages sent to a thread blocked in SendMessage. A
// message back thus reaches the window that asked, never another process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/user_types.h"

namespace win32ipc {

// The largest payload a message may carry.
inline constexpr std::uint32_t kMaxCopyDataBytes = 64u << 20;

// The per-user folder of the sockets, made with mode 0700 when missing;
// empty when it cannot be made or is not owned by this user alone.
std::string RuntimeFolder();

class CopyDataEndpoint {
public:
  // Starts listening for `window` under its class name; null with a reason
  // when the socket cannot be made.
  static std::unique_ptr<CopyDataEndpoint> Listen(const std::string& className, HWND window, std::string* error);
  ~CopyDataEndpoint();
  CopyDataEndpoint(const CopyDataEndpoint&) = delete;
  CopyDataEndpoint& operator=(const CopyDataEndpoint&) = delete;

  // Serves the messages that arrive within waitMs (0: only those already
  // waiting); each goes to the window as WM_COPYDATA with a null sender.
  // Answers the number of messages handed to the window.
  int Serve(int waitMs);
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

private:
  CopyDataEndpoint(int fd, std::string path, HWND window) : fd_(fd), path_(std::move(path)), window_(window) {}
  bool ServeOne(int client);
  int fd_;
  std::string path_;
  HWND window_;
};

// True when a window of the class listens in a process other than this one.
// Sockets left by ended processes are removed.
bool RemoteWindowExists(const std::string& className);

// Sends one copy-data message to the window of the class in another process
// and answers the handler's result in *result; false when no such window
// answered. Messages the receiver sends back during the call go to sender
// (refused, answered 0, without one). timeoutMs bounds each wait for the
// peer.
bool SendCopyData(const std::string& className, std::uint64_t type, const void* data, std::size_t size,
                  LRESULT* result, int timeoutMs = 30000, HWND sender = nullptr);

// True while this thread handles a message that came from another process.
bool ServingRemoteSender();
// Sends a copy-data message back to the window that sent the message this
// thread is handling, on its connection; false when there is none or it
// did not answer.
bool SendToRemoteSender(std::uint64_t type, const void* data, std::size_t size, LRESULT* result,
                        int timeoutMs = 30000);

}  // namespace win32ipc
