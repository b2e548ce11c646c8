// The optimizer window as the program shows it, on a private X server: the
// sample scene opened, "Compute Optimization" clicked, the slider dropped at
// 10 %; the view then shows the reduced scene. With TESSARIN_SCREENSHOT set
// to a path, the window's picture is written there as PNG (the README's
// picture, refreshed by scripts/screenshot).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef DestroyAll
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/platform/win32/window_test_support.cpp"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/run_program.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/optimizer_test_support.h"

namespace {

constexpr int kWidth = 1100, kHeight = 1000;

// The display's picture of the rectangle as a PNG file.
bool WritePicture(const std::string& display, int width, int height, const std::string& path) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  bool written = false;
  if (image != nullptr) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
      for (int px = 0; px < width; ++px)
        reinterpret_cast<uint32_t*>(data + y * stride)[px] = uint32_t(XGetPixel(image, px, y)) & 0xFFFFFFu;
    cairo_surface_mark_dirty(surface);
    written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    XDestroyImage(image);
  }
  XCloseDisplay(x);
  return written;
}

class OptimizerScreenshot : public frontendtest::ScratchProduct {};

TEST_F(OptimizerScreenshot, TheSampleSceneReducedToTenPercentIsShown) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  InitTessarin(0);
  C3DScene* scene = sample::CreateSampleScene(1);
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
  TessorConvertScene(*scene, creator);
  CFileNameSpec file(frontendtest::Wide(m_root + "/sample.3dif"), 0);
  _TessorInfo* info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
  ASSERT_NE(info, nullptr);
  // The window goes before its display, whatever the test's outcome.
  struct StopFirst {
    _TessorInfo* info;
    ~StopFirst() {
      StopOptimizer(info, nullptr);
      CloseTessarin(0);
    }
  } stopFirst{info};
  COptimizerWnd& window = *info->window;
  const HWND top = window.m_hWnd;
  window.UnlockWindow();  // as the modal loop's start does
  ::SetWindowPos(top, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER);
  CTessorValidate& bar = info->sheet->GetRatioBar();
  HWND compute = ::GetDlgItem(bar.m_hWnd, IDC_COMPUTE);
  ASSERT_TRUE(wintest::PumpUntil([&] {
    RECT f, r;
    ::GetWindowRect(top, &f);
    ::GetWindowRect(compute, &r);
    return GetDisplayedPixel(top, r.left + 2 - f.left, r.top + 2 - f.top) != CLR_INVALID;
  }));
  ASSERT_TRUE(optwintest::ClickOn(top, compute));
  // The reduction of the whole sample takes a few seconds.
  bool computed = false;
  for (int second = 0; second < 30 && !computed; ++second)
    computed = wintest::PumpUntil([&] { return info->sheet->IsMultiresolutionMode(); });
  ASSERT_TRUE(computed);
  optwintest::DropSliderAtTenth(bar);
  // The view draws the scene: its centre is not the background of its corner.
  C3DView* view = window.Get3DView();
  ASSERT_NE(view, nullptr);
  RECT f, v;
  ::GetWindowRect(top, &f);
  ::GetWindowRect(view->m_hWnd, &v);
  EXPECT_TRUE(wintest::PumpUntil([&] {
    const COLORREF centre = GetDisplayedPixel(top, (v.left + v.right) / 2 - f.left, (v.top + v.bottom) / 2 - f.top);
    const COLORREF corner = GetDisplayedPixel(top, v.left + 4 - f.left, v.top + 40 - f.top);
    return centre != CLR_INVALID && corner != CLR_INVALID && centre != corner;
  }));
  wintest::PumpUntil([] { return false; });  // the last frames settle
  EXPECT_LT(bar.GetRequestedCount(), 10000) << "the count follows the slider";
  if (const char* path = std::getenv("TESSARIN_SCREENSHOT")) {
    EXPECT_TRUE(WritePicture(display.name(), kWidth, kHeight, path)) << path;
  }
}

}  // namespace

// ---- the program itself

namespace {

// A mapped top-level X window of the program: its title is the product's
// name, begins with it, or names a file before it ("sample.3dif - ...");
// 0 when none is mapped.
::Window FindMapped(Display* x, const char* product) {
  return wintest::MappedWhere(x, [&](const std::string& name) {
    return name.rfind(product, 0) == 0 || name.find(std::string(" - ") + product) != std::string::npos;
  });
}

// Whether a mapped window shows dark text pixels (its captions drawn),
// read from the screen over the part of it that is on the screen.
bool HasInk(Display* x, ::Window window) {
  XWindowAttributes a, screen;
  const ::Window root = DefaultRootWindow(x);
  if (!XGetWindowAttributes(x, window, &a) || !XGetWindowAttributes(x, root, &screen)) return false;
  int left = 0, top = 0;
  ::Window child = 0;
  XTranslateCoordinates(x, window, root, 0, 0, &left, &top, &child);
  const int x0 = std::max(0, left), y0 = std::max(0, top);
  const int x1 = std::min(screen.width, left + a.width), y1 = std::min(screen.height, top + a.height);
  if (x1 <= x0 || y1 <= y0) return false;
  XImage* image = XGetImage(x, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  int dark = 0;
  for (int py = 0; py < y1 - y0; py += 2)
    for (int px = 0; px < x1 - x0; px += 2) {
      const unsigned long p = XGetPixel(image, px, py);
      dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150 ? 1 : 0;
    }
  XDestroyImage(image);
  return dark > 20;
}

// Runs the program with args and closes each window it shows with the
// window manager's close box; the windows closed (with their widths, in
// order) and the run.
int CloseEachWindow(const std::string& display, const std::vector<std::string>& args,
                    const testsupport::RunAs& environment, testsupport::ProgramRun& run, std::vector<int>& widths,
                    int& drawn) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return -1;
  std::atomic<bool> ended{false};
  std::thread program([&] {
    run = testsupport::RunProgram(std::string(TESSARIN_BIN_DIR) + "/TessarinApp", args, environment);
    ended = true;
  });
  int closed = 0;
  ::Window last = 0;
  for (int i = 0; i < 3000 && !ended; ++i) {
    const ::Window window = FindMapped(x, "Tessarin");
    if (window == 0 || window == last) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    XWindowAttributes attributes;
    widths.push_back(XGetWindowAttributes(x, window, &attributes) ? attributes.width : 0);
    // Closed once it has drawn its texts.
    bool ink = false;
    for (int wait = 0; wait < 500 && !ink && !ended; ++wait) {
      ink = HasInk(x, window);
      if (!ink) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    drawn += ink ? 1 : 0;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &close);
    XFlush(x);
    last = window;
    ++closed;
  }
  program.join();
  XCloseDisplay(x);
  return closed;
}

TEST(OptimizerProgram, OnADisplayTheMainDialogComesBackAfterEachSessionAndClosingItEndsTheProgram) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("optimizer_program_" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  C3DScene* sample = sample::CreateSampleScene(1);
  std::string error;
  ASSERT_TRUE(sample::SaveSampleScene(*sample, (root / "sample.3dif").string(), error)) << error;
  DeleteMe(sample);
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::RunAs environment;
  environment.environment = {"XDG_CONFIG_HOME=" + (root / "config").string(),
                             "XDG_DATA_HOME=" + (root / "data").string(),
                             "TESSARIN_COMMON_DIR=" + (root / "common").string(), "DISPLAY=" + display.name()};
  // Each session's optimizer window, then the main dialog, which ends the
  // program.
  const struct {
    std::vector<std::string> args;
    int windows;
  } cases[] = {
      {{(root / "sample.3dif").string()}, 2},
      {{"-dde", "-DDE"}, 3},
      {{}, 1},
  };
  for (const auto& c : cases) {
    testsupport::ProgramRun run;
    std::vector<int> widths;
    int drawn = 0;
    EXPECT_EQ(CloseEachWindow(display.name(), c.args, environment, run, widths, drawn), c.windows) << c.args.size();
    EXPECT_EQ(drawn, c.windows) << "every window drew its texts";
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(widths.empty());
    for (size_t i = 0; i + 1 < widths.size(); ++i)
      EXPECT_GT(widths[i], widths.back()) << "an optimizer window is larger than the main dialog";
  }
  std::filesystem::remove_all(root);
}

}  // namespace
