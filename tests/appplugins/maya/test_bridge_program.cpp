// The bridge program itself: started twice, the second copy ends at once;
// the close message ends the first with code 0.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "appplugins/maya/bridge_shell.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

pid_t Start(const fs::path& program) {
  pid_t pid = -1;
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// The exit code, or -1 when the process has not ended within the time.
int WaitExit(pid_t pid, int ms) {
  int status = 0;
  for (int i = 0; i < ms / 10; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST(BridgeProgram, SecondCopyEndsAndCloseMessageEndsTheFirst) {
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  fs::path program = fs::path(self).parent_path() / "Maya2Kelvane";
  if (!fs::exists(program)) GTEST_SKIP() << "the bridge program is not built";
  fs::path run = fs::temp_directory_path() / ("bridge_program_" + std::to_string(getpid()));
  fs::create_directories(run);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);

  pid_t first = Start(program);
  ASSERT_GT(first, 0);
  bool up = false;
  for (int i = 0; i < 300 && !up; ++i) {
    up = win32ipc::RemoteWindowExists(mayabridge::kOwnWindowClass);
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(up);
  pid_t second = Start(program);
  EXPECT_EQ(WaitExit(second, 3000), 0);
  EXPECT_EQ(WaitExit(first, 0), -1);  // the first keeps serving

  LRESULT answer = 0;
  EXPECT_TRUE(win32ipc::SendCopyData(mayabridge::kOwnWindowClass, 9, nullptr, 0, &answer, 3000));
  EXPECT_EQ(answer, TRUE);
  EXPECT_TRUE(win32ipc::SendCopyData(mayabridge::kOwnWindowClass, mayabridge::kExchangeClose, nullptr, 0, &answer,
                                     3000));
  EXPECT_EQ(answer, TRUE);
  int code = WaitExit(first, 3000);
  if (code == -1) kill(first, SIGKILL), waitpid(first, nullptr, 0);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(win32ipc::RemoteWindowExists(mayabridge::kOwnWindowClass));

  if (saved.empty()) unsetenv("XDG_RUNTIME_DIR");
  else setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  fs::remove_all(run);
}

}  // namespace
