// The thumbnail list on an X11 display: thumbnails computed by the worker
// are drawn into their items, read back from the screen, and a real click
// from the X server selects a thumbnail and gives its two notices.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <Magick++.h>

#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/viewer2d/images_ctrl.h"
#include "io2d_test_support.h"
#include "platform/win32/display_x11.h"
#include "tests/platform/win32/window_test_support.h"

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace {

// Keeps the wParam of the list's notices in order of arrival and answers them with 1. Other
// messages go on to CWnd.
class NoticeParent : public CWnd {
 public:
  std::vector<WPARAM> notices;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_IMAGESCTRL_NOTIFICATION) {
      notices.push_back(wParam);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Runs on real time, because answers from the X server arrive when they arrive. It returns true as
// soon as done() holds after a pump, or false once ms have passed, so a long limit costs nothing
// when the test succeeds.
template <typename F>
bool PumpFor(int ms, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wintest::Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A point of the list's client area in its top-level window's coordinates.
POINT OnTop(HWND top, HWND child, POINT p) {
  // The point is converted in place to screen coordinates, and taking off the frame's origin then
  // makes it relative to the top-level window.
  ClientToScreen(child, &p);
  RECT frame;
  GetWindowRect(top, &frame);
  return POINT{p.x - frame.left, p.y - frame.top};
}

void ClickOnTop(Display* x, HWND top, POINT at) {
  RECT frame;
  GetWindowRect(top, &frame);
  int rx = 0, ry = 0;
  ::Window window = 0;
  // Source and destination are both the root window, so the coordinates stay the same. The call is
  // made for its last result, the child of the root under that point, which is the X window to
  // click.
  XTranslateCoordinates(x, DefaultRootWindow(x), DefaultRootWindow(x), frame.left + at.x, frame.top + at.y, &rx, &ry,
                        &window);
  ASSERT_NE(window, 0u);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.type = type;
    e.xany.display = x;
    e.xany.window = window;
    e.xbutton.x = at.x, e.xbutton.y = at.y, e.xbutton.button = Button1, e.xbutton.same_screen = True;
    // X reports the button state from just before an event, so Button1 is down in the release and
    // not yet in the press.
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    XSendEvent(x, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  // Xlib buffers requests, and without the flush the click could stay on the client side while the
  // test waits.
  XFlush(x);
}

}  // namespace

TEST(ImagesCtrlDisplay, ThumbnailsAreDrawnAndARealClickSelectsOne) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  CMagickParser::InitMagick();
  TempFolder folder;
  for (auto [name, colour] : {std::pair{"red.tiff", "red"}, std::pair{"blue.tiff", "blue"}}) {
    Magick::Image image{Magick::Geometry{40, 40}, Magick::Color{colour}};
    image.magick("TIFF");
    image.write(folder.Host(name));
  }
  {
    NoticeParent parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"thumbs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500,
                                300, nullptr, nullptr));
    CImagesCtrl list;
    list.SetFlags(IMAGESCTRL_ONE_PER_ENTRY | IMAGESCTRL_SINGLE_SELECTION | IMAGESCTRL_ONLY_VISIBLE);
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHOWSELALWAYS, RECT{0, 0, 480, 260}, &parent, 5));
    CXArray<CFileNameSpec> files;
    files.Add(CFileNameSpec(folder.Path("red.tiff"), 0));
    files.Add(CFileNameSpec(folder.Path("blue.tiff"), 0));
    list.SetFileList(&files, CSize(64, 64));
    ASSERT_TRUE(PumpFor(20000, [&] { return !list.IsThumbnailTimerRunning(); }));

    // The middle of an item's icon area, where a thumbnail of one solid colour must show that
    // colour.
    const auto centre = [&](int item) {
      CRect r;
      list.CListCtrl::GetItemRect(item, &r, LVIR_ICON);
      return OnTop(parent.m_hWnd, list.m_hWnd, POINT{r.CenterPoint().x, r.CenterPoint().y});
    };
    const POINT red = centre(0), blue = centre(1);
    // A finished thumbnail is not yet a drawn one, so the pixel is polled until painting reaches
    // the display.
    EXPECT_TRUE(PumpFor(20000, [&] { return GetDisplayedPixel(parent.m_hWnd, red.x, red.y) == RGB(255, 0, 0); }))
        << std::hex << GetDisplayedPixel(parent.m_hWnd, red.x, red.y);
    EXPECT_EQ(GetDisplayedPixel(parent.m_hWnd, blue.x, blue.y), RGB(0, 0, 255));

    ClickOnTop(x, parent.m_hWnd, blue);
    // The second notice follows after a delay, so the test waits for two and then checks their
    // order.
    EXPECT_TRUE(PumpFor(20000, [&] { return parent.notices.size() == 2; }));
    EXPECT_EQ(parent.notices, (std::vector<WPARAM>{IMAGESCTRL_SELECTION_CHANGING, IMAGESCTRL_SELECTION_CHANGED}));
    EXPECT_EQ(list.GetSelectedItem(), 1);
    // The windows are destroyed while both objects and the display connection still exist.
    list.DestroyWindow();
    parent.DestroyWindow();
  }
  wintest::DestroyAll();
  XCloseDisplay(x);
}
