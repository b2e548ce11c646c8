// The bridge program itself: started twice, the second copy ends at once;
// the close message ends the first with code 0; an option only asks how it
// is used.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll
#undef Status

#include "appplugins/maya/bridge_shell.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_support.h"
#include "tests/support/window_manager.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// Starts the program with args; its standard output and error go to
// output when one is named.
pid_t Start(const fs::path& program, std::vector<std::string> args = {}, const fs::path& output = {}) {
  pid_t pid = -1;
  std::string path = program.string();
  std::vector<char*> argv{path.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  const int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

fs::path BridgeProgramPath() {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {};
  return fs::path(self).parent_path() / "Maya2Kelvane";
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

// A runtime folder of the test's own, where bridges of other runs are not
// seen; the previous one comes back at the end.
class BridgeProgram : public testing::Test {
 protected:
  void SetUp() override {
    program_ = BridgeProgramPath();
    if (!fs::exists(program_)) GTEST_SKIP() << "the bridge program is not built";
    run_ = fs::temp_directory_path() / ("bridge_program_" + std::to_string(getpid()));
    fs::create_directories(run_);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
  }
  void TearDown() override {
    if (run_.empty()) return;
    if (saved_.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    fs::remove_all(run_);
  }
  fs::path program_, run_;
  std::string saved_;
};

TEST_F(BridgeProgram, SecondCopyEndsAndCloseMessageEndsTheFirst) {
  const fs::path& program = program_;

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
}

// Asked for help, or given an option it does not know, the program says how
// it is used and ends at once with 2, bringing up no bridge.
TEST_F(BridgeProgram, AnOptionPrintsTheUsageAndEnds) {
  const fs::path& program = program_;
  const std::vector<std::vector<std::string>> cases = {{"-help"}, {"--help"}, {"-x"}, {"/opt/tessarin", "-verbose"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const fs::path output = run_ / "output.txt";
    const pid_t pid = Start(program, args, output);
    ASSERT_GT(pid, 0);
    const int code = WaitExit(pid, 3000);
    if (code == -1) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    EXPECT_EQ(code, 2);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("usage: Maya2Kelvane"), std::string::npos) << text;
    EXPECT_NE(text.find("-conf-maya"), std::string::npos) << text;
    EXPECT_EQ(text.find("unknown option") != std::string::npos, args.back() == "-x" || args.back() == "-verbose")
        << text;
    EXPECT_FALSE(win32ipc::RemoteWindowExists(mayabridge::kOwnWindowClass));
  }
}

}  // namespace

// The bridge crashed for real: a SIGSEGV leaves the report's bundle in the
// user's data folder, and the next start, on a display under a window
// manager, offers it in the crash dialog; answered with Escape (the X key)
// the offer is not made again and the bridge serves as before, until its
// close message ends it and its preferences are saved.
TEST_F(BridgeProgram, SegvLeavesTheBundleAndTheNextStartOffersIt) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  const fs::path data = run_ / "data";
  fs::create_directories(data);
  testsupport::ScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
  testsupport::ScopedVariable configHome("XDG_CONFIG_HOME", (run_ / "config").c_str());
  testsupport::ScopedVariable common("TESSARIN_COMMON_DIR", (run_ / "common").c_str());
  testsupport::ScopedVariable asan("ASAN_OPTIONS", "handle_segv=0:detect_leaks=0");
  testsupport::ScopedVariable shown("DISPLAY", display.name().c_str());
  auto up = [] { return win32ipc::RemoteWindowExists(mayabridge::kOwnWindowClass); };
  auto find = [&](const std::string& name) {
    for (const auto& e : fs::recursive_directory_iterator(data))
      if (e.path().filename() == name) return e.path();
    return fs::path();
  };

  // The crash reporter, a child of the bridge, runs once the handler is in.
  auto covered = [](pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::string child;
    return bool(children >> child);
  };
  pid_t bridge = Start(program_);
  ASSERT_GT(bridge, 0);
  ASSERT_TRUE(WaitFor([&] { return up() && covered(bridge); }));
  ASSERT_EQ(kill(bridge, SIGSEGV), 0);
  int status = 0;
  ASSERT_EQ(waitpid(bridge, &status, 0), bridge);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const fs::path bundle = find("DebugReport.zip");
  ASSERT_FALSE(bundle.empty());
  const fs::path folder = bundle.parent_path();
  EXPECT_TRUE(fs::exists(folder / "Maya2Kelvane.report"));
  std::ifstream in(folder / "Maya2Kelvane-stacks.txt");
  const std::string stacks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(stacks.find("\nThread "), std::string::npos) << stacks;

  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  bridge = Start(program_);
  ASSERT_GT(bridge, 0);
  ::Window dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = wintest::XFocusNamed(x, "Maya2Kelvane")) != 0; }));
  wintest::SendXKey(x, dialog, XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(folder / "Maya2Kelvane.report"); }));
  EXPECT_TRUE(WaitFor(up));
  LRESULT answer = 0;
  EXPECT_TRUE(win32ipc::SendCopyData(mayabridge::kOwnWindowClass, mayabridge::kExchangeClose, nullptr, 0, &answer,
                                     3000));
  EXPECT_EQ(WaitExit(bridge, 5000), 0);
  EXPECT_TRUE(fs::exists(bundle));
  XCloseDisplay(x);
  // Its end, the last close of the 3D library, saved the 3D preferences.
  bool saved = false;
  for (const auto& e : fs::recursive_directory_iterator(run_ / "config")) saved |= e.path().filename() == "3dprefs.prefs";
  EXPECT_TRUE(saved);
}
