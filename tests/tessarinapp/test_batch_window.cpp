// A command-line batch without -noui on an X11 display: the program shows
// its progress window while it runs, closes it at the end by itself and
// writes the same files as the same batch with -noui; with
// -logwindow-preventclose the window waits at the end, its button reading
// "OK", and a click on it ends the program.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef DestroyAll

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_picture.h"
#include "tests/support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";

// The names of the top-level windows mapped on a display while it runs.
class MapWatcher {
 public:
  explicit MapWatcher(const std::string& display) : m_x(XOpenDisplay(display.c_str())) {
    if (m_x == nullptr) return;
    XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureNotifyMask);
    XSync(m_x, False);
    m_thread = std::thread([this] { Run(); });
  }
  ~MapWatcher() { Stop(); }
  bool ok() const { return m_x != nullptr; }
  std::set<std::string> Stop() {
    if (m_thread.joinable()) {
      m_stop = true;
      m_thread.join();
    }
    if (m_x != nullptr) XCloseDisplay(m_x);
    m_x = nullptr;
    return m_names;
  }

 private:
  void Run() {
    while (!m_stop) {
      while (XPending(m_x) > 0) {
        XEvent e;
        XNextEvent(m_x, &e);
        if (e.type != MapNotify) continue;
        char* name = nullptr;
        if (XFetchName(m_x, e.xmap.window, &name) && name != nullptr) {
          m_names.insert(name);
          XFree(name);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  Display* m_x;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::set<std::string> m_names;
};

// Polls until the condition holds; false after a minute (a program that
// starts on a loaded machine may take its time).
template <class Condition>
bool WaitLong(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A scene to batch, written into a fresh folder, and a profile of its own.
struct BatchFolder {
  explicit BatchFolder(const std::string& name) : root(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "in");
    C3DScene* sample = sample::CreateSampleScene(1);
    saved = sample::SaveSampleScene(*sample, (root / "in" / "sample.3dif").string(), error);
    DeleteMe(sample);
    environment.environment = {"XDG_CONFIG_HOME=" + (root / "config").string(),
                               "XDG_DATA_HOME=" + (root / "data").string(),
                               "TESSARIN_COMMON_DIR=" + (root / "common").string()};
  }
  ~BatchFolder() { fs::remove_all(root); }
  fs::path root;
  bool saved = false;
  std::string error;
  testsupport::RunAs environment;
};

std::set<std::string> Files(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

TEST(BatchWindow, WithoutNoUiTheProgressWindowShowsAndTheFilesAreThoseOfNoUi) {
  BatchFolder folder("batch_window");
  ASSERT_TRUE(folder.saved) << folder.error;
  const fs::path& root = folder.root;
  testsupport::RunAs& environment = folder.environment;
  const auto quiet = testsupport::RunProgram(
      kProgram, {"-input-dir", (root / "in").string(), "-output-dir", (root / "quiet").string(), "-level1", "50",
                 "-noui"},
      environment);
  ASSERT_EQ(quiet.status, 0) << quiet.err;

  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  MapWatcher watcher(display.name());
  ASSERT_TRUE(watcher.ok());
  environment.environment.push_back("DISPLAY=" + display.name());
  const auto shown = testsupport::RunProgram(
      kProgram, {"-input-dir", (root / "in").string(), "-output-dir", (root / "shown").string(), "-level1", "50"},
      environment);
  const std::set<std::string> mapped = watcher.Stop();
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(mapped.count("Batch optimization"), 1u) << "the progress window was shown";
  ASSERT_EQ(Files(root / "shown"), Files(root / "quiet"));
  for (const std::string& name : Files(root / "quiet"))
    EXPECT_EQ(testsupport::ReadAll(root / "shown" / name), testsupport::ReadAll(root / "quiet" / name)) << name;
}

TEST(BatchWindow, AtTheEndTheProgressWindowsButtonReadsOKAndClosesIt) {
  BatchFolder folder("batch_window_end");
  ASSERT_TRUE(folder.saved) << folder.error;
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  folder.environment.environment.push_back("DISPLAY=" + display.name());
  // The label's ink width as last seen, and the widest seen (before the
  // window is drawn there is none).
  int label = -1, widest = -1;
  bool clicked = false;
  folder.environment.whileRunning = [&](pid_t) {
    Display* x = XOpenDisplay(display.name().c_str());
    if (x == nullptr) return;
    ::Window window = 0;
    if (WaitLong([&] { return (window = wintest::MappedNamed(x, "Batch optimization")) != 0; })) {
      XWindowAttributes a{};
      XGetWindowAttributes(x, window, &a);
      int left = 0, top = 0;
      ::Window child = 0;
      XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
      // The button, from the template: 50 x 14 units at (169, 217) of a
      // 388 x 238 dialog; its label's ink lies inside its edges.
      const int centre = a.width / 2, buttonTop = a.height * 217 / 238, buttonBottom = a.height * 231 / 238;
      // The label during the batch is "Cancel"; once the batch is complete
      // it must read "OK", which is far narrower.
      WaitLong([&] {
        const testsupport::ScreenPicture screen(display.name());
        int first = 0, last = 0;
        screen.InkColumns(left + centre - 25, top + buttonTop + 5, left + centre + 25, top + buttonBottom - 5, first,
                          last);
        label = std::max(0, last - first + 1);
        widest = std::max(widest, label);
        return label > 6 && label < 22;
      });
      wintest::SendXPointer(x, window, centre, (buttonTop + buttonBottom) / 2, ButtonPress, Button1);
      wintest::SendXPointer(x, window, centre, (buttonTop + buttonBottom) / 2, ButtonRelease, Button1);
      clicked = true;
    }
    XCloseDisplay(x);
  };
  const auto run = testsupport::RunProgram(kProgram,
                                           {"-input-dir", (folder.root / "in").string(), "-output-dir",
                                            (folder.root / "out").string(), "-level1", "50",
                                            "-logwindow-preventclose"},
                                           folder.environment);
  EXPECT_TRUE(clicked) << "the progress window was shown";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(label, 6) << "the button has a label";
  EXPECT_LT(label, 22) << "at the end the button reads \"OK\" (its label's ink spans " << label
                       << " px, at most " << widest << " px was seen)";
  EXPECT_EQ(Files(folder.root / "out").size(), 1u);
}

}  // namespace
