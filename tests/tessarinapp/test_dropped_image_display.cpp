// An image dragged onto the program's image viewer as file data (what a
// mail program offers), on a private X server after the program's
// start-up: the viewer copies it into a private temporary folder and shows
// it, also when earlier sessions left every numbered folder of that name
// behind, and the copy goes with its folder once the user closes the viewer.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef DestroyAll
#undef Status

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "bitmapqorl/viewer2d/two_d_view.h"
#include "platform/mfc/ole_classes.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/drag_drop.h"
#include "tessarinapp/tessarin_app.h"
#include "tests/platform/win32/drag_input_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/qorltools/virtual_files_support.h"
#include "tests/support/scoped_variable.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

namespace fs = std::filesystem;

// A 2 x 2 picture of one colour (blue 0x40, green 0x20, red 0xC0), a 24-bit
// BMP file written out from the layout: rows of 6 bytes padded to 8.
std::string SolidBmp() {
  std::string bytes = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                       1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int row = 0; row < 2; ++row) bytes += std::string("\x40\x20\xC0\x40\x20\xC0\0\0", 8);
  return bytes;
}

bool Near(COLORREF c, int r, int g, int b) {
  return std::abs(int(GetRValue(c)) - r) < 12 && std::abs(int(GetGValue(c)) - g) < 12 &&
         std::abs(int(GetBValue(c)) - b) < 12;
}

class DroppedImageDisplay : public frontendtest::ScratchProduct {
 protected:
  void TearDown() override {
    wintest::DestroyAll();
    AfxDeleteTempMap();
    ScratchProduct::TearDown();
  }
  // The folders in the temporary folder that hold a file.
  std::vector<fs::path> FoldersWithFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(Path("tmp")))
      if (entry.is_directory() && !fs::is_empty(entry.path())) found.push_back(entry.path());
    return found;
  }
};

TEST_F(DroppedImageDisplay, ADroppedImageOpensPastLeftFoldersAndItsCopyGoesWithTheViewer) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  // The program's temporary folders land in the test's own.
  fs::create_directories(Path("tmp"));
  const testsupport::ScopedVariable tmpDir("TMPDIR", Path("tmp"));
  CTessarinApp app;
  app.StartUp();
  // Earlier sessions left every numbered folder the viewer's copies take.
  fs::create_directory(Path("tmp/DroppedImages"));
  for (int n = 1; n < 100; ++n) fs::create_directory(Path("tmp/DroppedImages" + std::to_string(n)));

  auto* viewer = new C2DFrameViewer;
  ASSERT_TRUE(viewer->Create(nullptr, L"images", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                             CRect(0, 0, 400, 400), nullptr));
  const HWND frame = viewer->m_hWnd;
  CWnd source;
  ASSERT_TRUE(source.CreateEx(0, AfxRegisterWndClass(0), L"mail", WS_POPUP | WS_VISIBLE, 500, 100, 200, 200, nullptr,
                              nullptr));
  ASSERT_TRUE(wintest::PumpUntil([&] { return IsMappedOnDisplay(frame) && IsMappedOnDisplay(source.m_hWnd); }));

  // The user presses on the mail, drags the attachment onto the viewer and
  // lets go there.
  RECT client;
  viewer->GetClientRect(&client);
  const POINT over{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  wintest::QueueButton(source.m_hWnd, POINT{20, 20}, MOUSEEVENTF_LEFTDOWN);
  wintest::Pump();
  wintest::QueueDrag(frame, {POINT{over.x + 1, over.y}, over});
  droptest::VirtualFiles mail({{"dropped.bmp", false}}, {SolidBmp()}, false);
  COleDropSource dropSource;
  DWORD effect = 0;
  EXPECT_EQ(::DoDragDrop(&mail, dropSource.GetInterface(), DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect),
            DRAGDROP_S_DROP);
  wintest::Pump();
  EXPECT_EQ(effect, DROPEFFECT_COPY);

  // The copy, alone in a private folder of its own that is none of the
  // numbered ones, is the image shown.
  const std::vector<fs::path> copies = FoldersWithFiles();
  ASSERT_EQ(copies.size(), 1u);
  const fs::path folder = copies[0];
  EXPECT_EQ(folder.filename().string().rfind("DroppedImages.", 0), 0u) << folder;
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  const std::string shownPath = frontendtest::Narrow(viewer->GetCurrentFilePath().GetFileName());
  EXPECT_EQ(shownPath, (folder / "dropped.bmp").string());
  ASSERT_NE(viewer->GetCurrentBitmap(), nullptr);
  EXPECT_EQ(viewer->GetCurrentBitmap()->GetWidth(), 2);
  RECT frameRect;
  viewer->GetWindowRect(&frameRect);
  const auto shown = [&] {
    CPoint middle(1, 1);
    viewer->GetView()->GetCoord().DocToPage(middle);
    POINT p{middle.x, middle.y};
    viewer->GetView()->ClientToScreen(&p);
    return GetDisplayedPixel(frame, p.x - frameRect.left, p.y - frameRect.top);
  };
  EXPECT_TRUE(wintest::PumpUntil([&] { return Near(shown(), 0xC0, 0x20, 0x40); })) << std::hex << shown();

  // The user closes the viewer with its close box.
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = ::Window(GetDisplayWindow(frame));
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, close.xclient.window, False, NoEventMask, &close);
  XFlush(x);
  EXPECT_TRUE(wintest::PumpUntil([&] { return !::IsWindow(frame); }));
  XCloseDisplay(x);
  EXPECT_FALSE(fs::exists(folder)) << "the copy and its folder are gone with the viewer";
  EXPECT_TRUE(fs::exists(Path("tmp/DroppedImages99"))) << "what others left is not the viewer's to remove";
  source.DestroyWindow();
  app.ShutDown();
}

}  // namespace
