// The 2D viewer on an X11 display: an image opened in the viewer shows its
// pixels at zoom 1, and after a real wheel notch over the view at zoom 2,
// read back from the display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/win32/display_x11.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/virtual_display.h"
#include "viewer2d_test_support.h"

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode

namespace {

using namespace viewer2d_test;

template <typename F>
bool LoopUntil(F done) {
  return command_test::AppPumpUntil(done, 3);
}

::Window FocusNamed(Display* x, const char* title) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  return focus != 0 && focus != PointerRoot && wintest::XWindowName(x, focus) == title ? focus : 0;
}

// The image: four quadrants of 20 x 15 pixels.
COLORREF Quadrant(int x, int y) {
  static const COLORREF colours[4] = {RGB(200, 30, 30), RGB(30, 160, 40), RGB(20, 40, 210), RGB(240, 220, 20)};
  return colours[(x >= 20 ? 1 : 0) + (y >= 15 ? 2 : 0)];
}

class ViewerDisplay : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    UseSystemClock();  // the display's events run on real time
  }
};

TEST_F(ViewerDisplay, TheImageIsShownAtZoomOneAndAfterARealWheelNotchAtZoomTwo) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  WriteImage(folder.Host("quads.png"), 40, 30, [](int px, int py) {
    const COLORREF c = Quadrant(px, py);
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return std::string(text);
  });
  C2DFrameViewer::ModifyDefaultSettings(SETTINGS2D_LARGE_BUTTONS);  // no auto fit
  {
    TestViewer viewer(CRect(0, 0, 420, 340));
    ASSERT_NE(viewer.OpenFile(CFileNameSpec(folder.Path("quads.png"), 0), 0), 0xFFFFFFFFu);
    viewer.SetFocus();
    // The frame's title is the image's path.
    const std::string title = folder.Host("quads.png");
    ::Window xFrame = 0;
    ASSERT_TRUE(LoopUntil([&] { return (xFrame = FocusNamed(x, title.c_str())) != 0; }));
    C2DView& view = *viewer.GetView();
    RECT frameRect;
    viewer.GetWindowRect(&frameRect);
    // The displayed colour of a document pixel, through the view's mapping.
    const auto shown = [&](int px, int py) {
      CPoint page(px, py);
      view.GetCoord().DocToPage(page);  // the middle of the pixel on screen
      POINT at{page.x, page.y};
      view.ClientToScreen(&at);
      return GetDisplayedPixel(viewer.m_hWnd, at.x - frameRect.left, at.y - frameRect.top);
    };
    const auto matches = [&] {
      for (int py : {0, 7, 14, 15, 22, 29})
        for (int px : {0, 10, 19, 20, 30, 39})
          if (shown(px, py) != Quadrant(px, py)) return false;
      return true;
    };
    ASSERT_FLOAT_EQ(viewer.GetZoom(), 1.0f);
    viewer.Invalidate();
    EXPECT_TRUE(LoopUntil(matches));

    // A real wheel notch forward over the middle of the image.
    CPoint middle(20, 15);
    view.GetCoord().DocToPage(middle);
    POINT at{middle.x, middle.y};
    view.ClientToScreen(&at);
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.display = x;
      e.xbutton.window = xFrame;
      e.xbutton.root = DefaultRootWindow(x);
      e.xbutton.button = 4;
      e.xbutton.x = at.x - frameRect.left;
      e.xbutton.y = at.y - frameRect.top;
      e.xbutton.same_screen = True;
      XSendEvent(x, xFrame, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(x);
    EXPECT_TRUE(LoopUntil([&] { return viewer.GetZoom() == 2.0f; }));
    EXPECT_TRUE(LoopUntil(matches));
  }
  XCloseDisplay(x);
}

// The three toolbars dock over the view's room as a command frame docks
// them: File and View side by side along the top, Edit down the left side
// under them, the view beside and below.
TEST_F(ViewerDisplay, TheToolbarsDockAlongTheTopAndTheLeftOfTheView) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  TestViewer viewer(CRect(0, 0, 640, 480));
  const auto rectOf = [&](int id) {
    CRect r;
    HWND window = ::GetDlgItem(viewer.m_hWnd, id);
    if (window == nullptr || !::IsWindowVisible(window)) return r;
    ::GetWindowRect(window, &r);
    viewer.ScreenToClient(&r);
    return r;
  };
  CRect file, view, edit, room;
  ASSERT_TRUE(LoopUntil([&] {
    file = rectOf(VIEWER2D_FILE_TOOLBAR), view = rectOf(VIEWER2D_VIEW_TOOLBAR), edit = rectOf(VIEWER2D_EDIT_TOOLBAR);
    return !file.IsRectEmpty() && !view.IsRectEmpty() && !edit.IsRectEmpty() && edit.Height() > edit.Width();
  })) << edit.Width() << " x " << edit.Height();
  room = rectOf(AFX_IDW_PANE_FIRST);
  EXPECT_EQ(view.left, file.right) << "View beside File";
  EXPECT_EQ(view.top, file.top);
  EXPECT_EQ(edit.left, file.left) << "Edit down the left side";
  EXPECT_EQ(edit.top, std::max(file.bottom, view.bottom));
  EXPECT_GT(edit.Height(), edit.Width());
  EXPECT_EQ(room.left, edit.right) << "the view keeps the rest";
  EXPECT_EQ(room.top, edit.top);
}

}  // namespace

namespace {

// An indexed picture opened in the viewer is drawn from an 8-bit section of
// its indices and palette, and shows its colours on the display.
TEST_F(ViewerDisplay, AnIndexedPictureIsShownFromItsPalette) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  {
    Magick::Image image(Magick::Geometry(40, 30), Magick::Color("white"));
    for (int y = 0; y < 30; ++y)
      for (int px = 0; px < 40; ++px) {
        const COLORREF c = Quadrant(px, y);
        image.pixelColor(size_t(px), size_t(y), Magick::ColorRGB(GetRValue(c) / 255.0, GetGValue(c) / 255.0,
                                                                 GetBValue(c) / 255.0));
      }
    image.type(Magick::PaletteType);
    image.write(folder.Host("quads.gif"));
  }
  C2DFrameViewer::ModifyDefaultSettings(SETTINGS2D_LARGE_BUTTONS);  // no auto fit
  TestViewer viewer(CRect(0, 0, 420, 340));
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(folder.Path("quads.gif"), 0), 0), 0xFFFFFFFFu);
  C2DView& view = *viewer.GetView();
  ASSERT_TRUE(LoopUntil([&] { return view.GetBitmap() != nullptr; }));
  EXPECT_EQ(view.GetBitmap()->GetDepthColor(), 8);
  BITMAPINFO256 info{};
  ASSERT_TRUE(view.GetBitmap()->GetBitmapInfo(&info));
  EXPECT_EQ(info.bmiHeader.biClrUsed, 256u);
  RECT frameRect;
  viewer.GetWindowRect(&frameRect);
  const auto shown = [&](int px, int py) {
    CPoint page(px, py);
    view.GetCoord().DocToPage(page);
    POINT at{page.x, page.y};
    view.ClientToScreen(&at);
    return GetDisplayedPixel(viewer.m_hWnd, at.x - frameRect.left, at.y - frameRect.top);
  };
  const auto matches = [&] {
    for (int py : {0, 14, 15, 29})
      for (int px : {0, 19, 20, 39})
        if (shown(px, py) != Quadrant(px, py)) return false;
    return true;
  };
  viewer.Invalidate();
  EXPECT_TRUE(LoopUntil(matches));
}

}  // namespace
