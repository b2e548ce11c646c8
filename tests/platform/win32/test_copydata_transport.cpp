/*
 * Sends WM_COPYDATA messages between two processes and checks what reaches the window. The test
 * process listens on an endpoint tied to its window and calls Serve in a loop, while a forked
 * child connects and sends. After the fork each process has its own copy of the globals, so the
 * child reports through its exit status and g_received tells only what arrived in the process that
 * reads it. The fixture points XDG_RUNTIME_DIR at a folder of its own before an endpoint is made,
 * which keeps the sockets of other programs out.
 */
#include "platform/win32/copydata_transport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/platform/win32/window_test_support.h"
#include "platform/win32/window_messages.h"

namespace {

struct Received {
  ULONG_PTR type = 0;
  std::string data;
  // Tells a message with no data from no message at all.
  int count = 0;
};
Received g_received;

LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_received.type = cds->dwData;
    // The bytes are copied because lpData is valid only while the message is handled.
    g_received.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    ++g_received.count;
    return 77;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Sends a message back to the sender while it handles one, and answers
// 100 plus what the sender's window answered to it.
LRESULT AskBackProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    LRESULT back = -1;
    // The sender is still waiting for its answer when this second message goes to it. A failure at
    // either step answers -1, which neither expected result, 177 or 100, can be mistaken for.
    if (!win32ipc::ServingRemoteSender() || !win32ipc::SendToRemoteSender(5, "back", 4, &back, 5000)) return -1;
    return 100 + back;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs body in a child process and answers its exit status.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  // _exit skips the exit handlers and the flushing of buffers inherited from the parent, so test
  // output is not printed twice.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, outside the 0 to 255 of a normal exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CopyDataTransport : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("copydata_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    g_received = Received();
    // Static, because the fixture is set up for each test but a class can be registered only once
    // in a process.
    static bool registered = wintest::RegisterTestClass(L"CopyDataReceiver", &ReceiverProc) != 0;
    ASSERT_TRUE(registered);
    hwnd_ = CreateWindowExW(0, L"CopyDataReceiver", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    if (saved_.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string saved_;
  HWND hwnd_ = nullptr;
};

TEST_F(CopyDataTransport, DeliversToTheWindowAndAnswersTheResult) {
  std::string error;
  auto endpoint = win32ipc::CopyDataEndpoint::Listen("Test.Window-Class", hwnd_, &error);
  ASSERT_TRUE(endpoint) << error;
  struct stat st{};
  ASSERT_EQ(stat((dir_ / "kelvane").c_str(), &st), 0);
  // Listen has made this folder, open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The receiving process does not see its own window as a remote one.
  EXPECT_FALSE(win32ipc::RemoteWindowExists("Test.Window-Class"));

  // The fork comes after Listen, so the socket is there when the child looks for it.
  pid_t child = fork();
  if (child == 0) {
    LRESULT result = 0;
    bool found = win32ipc::RemoteWindowExists("Test.Window-Class");
    bool sent = win32ipc::SendCopyData("Test.Window-Class", 42, "hello", 5, &result, 5000);
    _exit(found && sent && result == 77 ? 0 : 1);
  }
  int served = 0;
  // The number of rounds is bounded, so a child that never sends cannot keep the loop going.
  for (int i = 0; i < 100 && served == 0; ++i) served += endpoint->Serve(100);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(served, 1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(g_received.type, 42u);
  EXPECT_EQ(g_received.data, "hello");

  // The path is copied first, since reset destroys the endpoint, and with it the socket file.
  std::string path = endpoint->Path();
  endpoint.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(InChild([] { return win32ipc::SendCopyData("Test.Window-Class", 1, nullptr, 0, nullptr, 500) ? 1 : 0; }), 0);
}

TEST_F(CopyDataTransport, HostileRequestsReachNoWindow) {
  auto endpoint = win32ipc::CopyDataEndpoint::Listen("Guarded", hwnd_, nullptr);
  ASSERT_TRUE(endpoint);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Builds a 16-byte header with the magic at offset 0, the payload size at offset 4 and zeros in
  // the rest.
  auto header = [](std::uint32_t magic, std::uint32_t size) {
    std::string h(16, '\0');
    std::memcpy(&h[0], &magic, 4);
    std::memcpy(&h[4], &size, 4);
    return h;
  };
  // The two payload cases carry the accepted magic, so it is the size that gets them refused: one
  // byte over the limit, or 100 announced with 3 sent.
  const Case cases[] = {
      {"wrong magic", header(0x12345678, 0)},
      {"oversized payload", header(0x4B435044, win32ipc::kMaxCopyDataBytes + 1)},
      {"truncated payload", header(0x4B435044, 100) + "abc"},
      {"truncated header", std::string("KC")},
  };
  for (const Case& c : cases) {
    std::string path = endpoint->Path();
    pid_t child = fork();
    if (child == 0) {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(1);
      (void)!write(fd, c.bytes.data(), c.bytes.size());
      // Ends the input while keeping the reading side open, so the server sees a cut-off request
      // and not a slow one.
      shutdown(fd, SHUT_WR);
      char b;
      // Reading 0 means the server closed the connection without an answer; a byte or an error
      // exits with 2.
      _exit(read(fd, &b, 1) == 0 ? 0 : 2);
    }
    int served = 0, status = 0;
    // The child waits in read until the server drops it, so serving and checking for its exit must
    // alternate. A blocking waitpid here would leave both waiting.
    for (int i = 0; i < 500; ++i) {
      served += endpoint->Serve(10);
      if (waitpid(child, &status, WNOHANG) == child) break;
    }
    EXPECT_EQ(served, 0) << c.what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
  }
  EXPECT_EQ(g_received.count, 0);
  EXPECT_FALSE(win32ipc::CopyDataEndpoint::Listen("../escape", hwnd_, nullptr));
  EXPECT_FALSE(win32ipc::SendCopyData("../escape", 1, nullptr, 0, nullptr, 100));
}

TEST_F(CopyDataTransport, AMessageBackReachesTheSendingWindowInsideTheSend) {
  static bool registered = wintest::RegisterTestClass(L"CopyDataAskBack", &AskBackProc) != 0;
  ASSERT_TRUE(registered);
  HWND asker = CreateWindowExW(0, L"CopyDataAskBack", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  auto endpoint = win32ipc::CopyDataEndpoint::Listen("Asks.Back", asker, nullptr);
  ASSERT_TRUE(endpoint);
  EXPECT_FALSE(win32ipc::ServingRemoteSender());
  // Outside a handler there is no sender to answer, so the call fails at once.
  EXPECT_FALSE(win32ipc::SendToRemoteSender(5, nullptr, 0, nullptr, 100));
  pid_t child = fork();
  if (child == 0) {
    // The sender's window answers 77 to what comes back (ReceiverProc);
    // without a window the message back is refused and answered 0.
    LRESULT withWindow = 0, without = 0;
    bool a = win32ipc::SendCopyData("Asks.Back", 1, "x", 1, &withWindow, 5000, hwnd_);
    bool b = win32ipc::SendCopyData("Asks.Back", 1, "x", 1, &without, 5000, nullptr);
    // With a window the answer is 100 + 77 = 177, without one 100 + 0. The data in g_received is
    // from the first send and lies in the child's copy.
    _exit(a && b && withWindow == 177 && without == 100 && g_received.type == 5 && g_received.data == "back" ? 0 : 1);
  }
  int served = 0, status = 0;
  for (int i = 0; i < 200 && served < 2; ++i) served += endpoint->Serve(50);
  waitpid(child, &status, 0);
  EXPECT_EQ(served, 2);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(g_received.count, 0);  // nothing reached this process's receiver
  // The endpoint goes first, because it delivers to this window.
  endpoint.reset();
  DestroyWindow(asker);
}

TEST_F(CopyDataTransport, RefusesAFolderOthersCanReach) {
  std::filesystem::create_directories(dir_ / "kelvane");
  // The mode is set separately because the umask would trim it at creation.
  chmod((dir_ / "kelvane").c_str(), 0777);
  EXPECT_EQ(win32ipc::RuntimeFolder(), "");
  EXPECT_FALSE(win32ipc::CopyDataEndpoint::Listen("Guarded", hwnd_, nullptr));
}

}  // namespace
