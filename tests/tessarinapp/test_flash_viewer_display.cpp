// A Flash movie in the program's image viewer, on a private X server with
// the open player: after the program's start-up, the viewer opens a .swf
// and shows its first frame; a real Ctrl+Space plays it, each frame in
// turn, and Ctrl+Space again stops it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll
#undef Status

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bitmapqorl/io2d/html_io.h"
#include "bitmapqorl/io2d/shockwave_flash.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "bitmapqorl/viewer2d/two_d_view.h"
#include "platform/win32/display_x11.h"
#include "qorltools/runtime/thread_tree.h"
#include "tessarinapp/tessarin_app.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/bitmapqorl/swf_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

// DISPLAY names the test's server while the object lives: the player's
// page is drawn there.
class DisplayVariable {
 public:
  explicit DisplayVariable(const std::string& name) {
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) m_saved = old;
    setenv("DISPLAY", name.c_str(), 1);
  }
  ~DisplayVariable() {
    if (m_saved)
      setenv("DISPLAY", m_saved->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  DisplayVariable(const DisplayVariable&) = delete;
  DisplayVariable& operator=(const DisplayVariable&) = delete;

 private:
  std::optional<std::string> m_saved;
};

bool Near(COLORREF c, swftest::Colour e) {
  return std::abs(int(GetRValue(c)) - e.r) < 10 && std::abs(int(GetGValue(c)) - e.g) < 10 &&
         std::abs(int(GetBValue(c)) - e.b) < 10;
}

class FlashViewerDisplay : public frontendtest::ScratchProduct {
 protected:
  void TearDown() override {
    SetSilentThread(false, 0);
    wintest::DestroyAll();
    AfxDeleteTempMap();
    ScratchProduct::TearDown();
  }
};

TEST_F(FlashViewerDisplay, TheViewerShowsAMoviesFirstFrameAndPlaysItWithCtrlSpace) {
  if (!CShockwaveFlash::IsPlayerInstalled())
    GTEST_SKIP() << "the Flash player's files are not installed (scripts/setup installs them)";
  if (access(HtmlIO::GetRendererProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "no page renderer built";
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  DisplayVariable variable(display.name());
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  CTessarinApp app;
  app.StartUp();
  // A frame the player does not draw would stop the test in a warning box
  // that nothing closes: the reads here are quiet, and such a frame shows
  // as the background, which the checks below report.
  SetSilentThread(true, 0);
  const std::vector<swftest::Colour> colours = {{220, 20, 20}, {20, 200, 40}, {30, 40, 220}};
  const std::string path = m_root + "/movie.swf";
  {
    const std::vector<uint8_t> movie = swftest::Movie(colours, {128, 128, 128}, 400, 300, 5);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  }
  // The image viewer the program opens for an image file.
  auto* viewer = new C2DFrameViewer;
  ASSERT_TRUE(viewer->Create(nullptr, L"movie", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                             CRect(0, 0, 500, 500), nullptr));
  ASSERT_NE(viewer->OpenFile(CFileNameSpec(frontendtest::Wide(path), 0), 0), 0xFFFFFFFFu);
  viewer->SetFocus();
  ::Window xFrame = 0;
  ASSERT_TRUE(command_test::AppPumpUntil([&] { return (xFrame = wintest::XFocusNamed(x, path)) != 0; }, 10));
  ASSERT_NE(viewer->GetCurrentBitmap(), nullptr);
  EXPECT_EQ(viewer->GetCurrentFrameNbr(), 3u);
  EXPECT_EQ(viewer->CanPlayVideo(), 1);

  // The middle of the movie's picture (800 x 600) on the screen.
  RECT frameRect;
  viewer->GetWindowRect(&frameRect);
  C2DView& view = *viewer->GetView();
  const auto shown = [&] {
    CPoint middle(400, 300);
    view.GetCoord().DocToPage(middle);
    POINT p{middle.x, middle.y};
    view.ClientToScreen(&p);
    return GetDisplayedPixel(viewer->m_hWnd, p.x - frameRect.left, p.y - frameRect.top);
  };
  EXPECT_TRUE(command_test::AppPumpUntil([&] { return Near(shown(), colours[0]); }, 10))
      << "the movie's first frame is not on screen (a frame not drawn shows the background): " << std::hex << shown();

  // Ctrl+Space plays it: every frame in turn, from the one on screen.
  wintest::SendXKey(x, xFrame, XK_space, true);
  ASSERT_TRUE(command_test::AppPumpUntil([&] { return viewer->IsPlayingVideo(false) != 0; }, 10));
  // The screen is looked at after each message: on a loaded machine a
  // frame may take longer to draw than the movie's period.
  std::vector<int> order;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (order.size() < 4 && std::chrono::steady_clock::now() < end) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const COLORREF c = shown();
    for (int k = 0; k < 3; ++k)
      if (Near(c, colours[size_t(k)]) && (order.empty() || order.back() != k)) order.push_back(k);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0})) << "each frame in turn, then the first again";

  // Ctrl+Space again stops it.
  wintest::SendXKey(x, xFrame, XK_space, true);
  EXPECT_TRUE(command_test::AppPumpUntil([&] { return viewer->IsPlayingVideo(false) == 0; }, 10));
  viewer->DestroyWindow();
  app.ShutDown();
  XCloseDisplay(x);
}

}  // namespace
