// The program started with "-version" alone on an X11 display: the banner
// is on standard output, then the main dialog opens, as with no option at
// all; closed as a window manager closes it, the program ends with 0.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef DestroyAll

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";

// Polls until the condition holds; false when a limit generous for a loaded
// machine passed first.
template <class Condition>
bool PollFor(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Whether the process has ended, left to be waited for.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

TEST(ProgramVersionDisplay, TheBannerIsPrintedThenTheMainDialogOpens) {
  if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  char pattern[] = "/tmp/tessarinapp_version_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string home = pattern;
  bool opened = false, ended = false;
  testsupport::RunAs how;
  how.environment = {"DISPLAY=" + display.name(), "HOME=" + home};
  how.whileRunning = [&](pid_t pid) {
    Display* x = XOpenDisplay(display.name().c_str());
    if (x == nullptr) return;
    ::Window dialog = 0;
    opened = PollFor([&] { return Ended(pid) || (dialog = wintest::MappedNamed(x, "Tessarin")) != 0; }) && dialog != 0;
    if (opened) wintest::AskToClose(x, dialog);
    ended = PollFor([&] { return Ended(pid); });
    if (!ended) kill(pid, SIGKILL);
    XCloseDisplay(x);
  };
  const testsupport::ProgramRun run = testsupport::RunProgram(kProgram, {"-version"}, how);
  fs::remove_all(home);
  EXPECT_TRUE(opened) << run.out << run.err;
  EXPECT_TRUE(ended) << "the main dialog did not close";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Tessarin Command Line 13 (SDK 6300)\nCopyright (C) Kelvane. All rights reserved.\n", 0),
            0u)
      << run.out;
}
