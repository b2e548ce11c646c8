// The stand-alone program crashed for real: a SIGSEGV sent to the running
// program leaves the report's bundle (the XML report and the stacks of
// every thread) and, at the next start on a display under a window
// manager, the crash dialog offers it; answered with Escape (the X key),
// the offer is not made again and the program goes on to its main dialog.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll
#undef Status

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qorltools/files/zip_archive.h"
#include "qorltools/runtime/xstring.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_support.h"
#include "tests/support/window_manager.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";

// The viewable window of that title at any depth below the root (a window
// manager puts top-level windows into frames of its own).
::Window FindNamed(Display* x, ::Window parent, const std::string& title, int depth = 3) {
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(x, parent, &root, &up, &children, &count) == 0) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
    if (wintest::XWindowName(x, children[i]) == title) found = children[i];
    else if (depth > 1) found = FindNamed(x, children[i], title, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

class CrashedProgram : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("crashed_program_" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* sub : {"data", "config", "common"}) fs::create_directories(root_ / sub);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Starts the program on the display, as a user starts it.
  pid_t Start(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
    env.push_back("TESSARIN_COMMON_DIR=" + (root_ / "common").string());
    // Under the address sanitizer the program's own handler takes the
    // signal, as in a user's build.
    env.push_back("ASAN_OPTIONS=handle_segv=0:detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(kProgram.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execve(kProgram.c_str(), argv, envp.data());
      _exit(127);
    }
    return pid;
  }

  fs::path DataFile(const std::string& name) const { return root_ / "data" / "Kelvane" / "TessarinApp" / name; }

  fs::path root_;
};

TEST_F(CrashedProgram, SegvLeavesTheBundleAndTheNextStartOffersIt) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  const ::Window root = DefaultRootWindow(x);

  // The running program's main dialog, then the crash.
  pid_t program = Start(display.name());
  ASSERT_GT(program, 0);
  ASSERT_TRUE(WaitFor([&] { return FindNamed(x, root, "Tessarin") != 0; }));
  ASSERT_EQ(kill(program, SIGSEGV), 0);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);

  const fs::path bundle = DataFile("DebugReport.zip");
  ASSERT_TRUE(fs::exists(bundle));
  EXPECT_TRUE(fs::exists(DataFile("TessarinApp.report")));
  const std::string xml = testsupport::ReadAll(DataFile("TessarinApp.xml"));
  EXPECT_NE(xml.find("ExceptionType=\"SIGSEGV\""), std::string::npos) << xml;
  // The program's own modules carry the build's version.
  EXPECT_NE(xml.find("TessarinApp\" BaseAddress"), std::string::npos);
  EXPECT_NE(xml.find("FileVersion=\"13.0.0.0\""), std::string::npos);
  const std::string stacks = testsupport::ReadAll(DataFile("TessarinApp-stacks.txt"));
  EXPECT_NE(stacks.find("\nThread "), std::string::npos) << stacks;
  EXPECT_NE(stacks.find(" main+0x"), std::string::npos) << stacks;
  {
    CZip zip;
    ASSERT_TRUE(zip.Open(CXTString<wchar_t>(XCA2W(bundle.c_str(), xEncodingUtf8)), CZipArchive::zipOpenReadOnly, 0));
    EXPECT_EQ(zip.GetCount(true), 2);
    EXPECT_GE(zip.FindFile(L"TessarinApp.xml", CZipArchive::ffDefault, true), 0);
    EXPECT_GE(zip.FindFile(L"TessarinApp-stacks.txt", CZipArchive::ffDefault, true), 0);
  }

  // The next start: the crash dialog, answered with Escape.
  program = Start(display.name());
  ASSERT_GT(program, 0);
  ::Window dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = wintest::XFocusNamed(x, "TessarinApp")) != 0; }));
  wintest::SendXKey(x, dialog, XK_Escape);
  EXPECT_TRUE(WaitFor([&] { return FindNamed(x, root, "Tessarin") != 0; }));
  EXPECT_FALSE(fs::exists(DataFile("TessarinApp.report")));
  // The bundle stays where the user was shown it.
  EXPECT_TRUE(fs::exists(bundle));
  kill(program, SIGKILL);
  waitpid(program, &status, 0);
  XCloseDisplay(x);
}

}  // namespace
