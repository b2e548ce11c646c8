// A command-line batch without -noui on an X11 display: the program shows
// its progress window while it runs, closes it at the end by itself and
// writes the same files as the same batch with -noui.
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
#include "tests/support/run_program.h"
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

std::set<std::string> Files(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

TEST(BatchWindow, WithoutNoUiTheProgressWindowShowsAndTheFilesAreThoseOfNoUi) {
  const fs::path root = fs::temp_directory_path() / ("batch_window_" + std::to_string(getpid()));
  fs::create_directories(root / "in");
  C3DScene* sample = sample::CreateSampleScene(1);
  std::string error;
  ASSERT_TRUE(sample::SaveSampleScene(*sample, (root / "in" / "sample.3dif").string(), error)) << error;
  DeleteMe(sample);
  testsupport::RunAs environment;
  environment.environment = {"XDG_CONFIG_HOME=" + (root / "config").string(),
                             "XDG_DATA_HOME=" + (root / "data").string(),
                             "TESSARIN_COMMON_DIR=" + (root / "common").string()};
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
  fs::remove_all(root);
}

}  // namespace
