// The 2D viewer's images list and movie playback on an X11 display: three
// pictures and a movie opened as the Open command opens them show one
// thumbnail each; a real 'L' hides and shows the list; a real Ctrl+Space
// plays the movie in the view, every frame at its time from the file's
// rate, and Ctrl+Space again stops it on the frame shown. Dropped file data
// of an image opens it, and its copy goes once the viewer no longer shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/avi_file.h"
#include "bitmapqorl/viewer2d/two_d_commands.h"
#include "platform/win32/display_x11.h"
#include "qorltools/runtime/xfile.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/virtual_display.h"
#include "viewer2d_test_support.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

namespace {

using namespace viewer2d_test;

constexpr COLORREF kMovie[4] = {RGB(220, 20, 20), RGB(20, 200, 40), RGB(30, 40, 220), RGB(230, 210, 30)};
constexpr int kRate = 5;  // 200 ms a frame

void WriteMovie(const std::string& path) {
  AviWriter writer;
  ASSERT_TRUE(writer.Create(path, 40, 30, kRate, 24, 4));
  for (COLORREF c : kMovie) {
    rgbBitmap* frame = FilledBitmap<rgbBitmap>(40, 30, rgbPixel{GetRValue(c), GetGValue(c), GetBValue(c)});
    std::vector<uint32_t> palette;
    ASSERT_TRUE(writer.WriteFrame(AviFrameRows(*frame, 24, palette), palette));
    frame->DeleteBitmap();
  }
  ASSERT_TRUE(writer.Close());
}

std::string Hex(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

class MovieDisplay : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    UseSystemClock();  // the display and the frame timer run on real time
  }
};

TEST_F(MovieDisplay, TheImagesListShowsEachFileAndTheMoviePlaysEveryFrameAtItsTime) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  const COLORREF pictures[3] = {RGB(0, 200, 200), RGB(200, 0, 200), RGB(90, 90, 90)};
  const char* names[3] = {"a.png", "b.png", "c.png"};
  CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&> files;
  WriteMovie(folder.Host("movie.avi"));
  files.Add(folder.Path("movie.avi"));
  for (int i = 0; i < 3; ++i) {
    const std::string colour = Hex(pictures[i]);
    WriteImage(folder.Host(names[i]), 40, 30, [&](int, int) { return colour; });
    files.Add(folder.Path(names[i]));
  }
  C2DFrameViewer::ModifyDefaultSettings(SETTINGS2D_LARGE_BUTTONS);  // zoom 1: pixels as they are
  {
    TestViewer viewer(CRect(0, 0, 760, 900));  // room for the four thumbnails
    ASSERT_TRUE(C2DOpen::OpenChosenFiles(&viewer, files));
    viewer.SetFocus();
    const std::string title = folder.Host("movie.avi");
    ::Window xFrame = 0;
    ASSERT_TRUE(command_test::AppPumpUntil([&] { return (xFrame = wintest::XFocusNamed(x, title)) != 0; }, 5));
    RECT frameRect;
    viewer.GetWindowRect(&frameRect);
    const auto onScreen = [&](const CWnd& window, POINT client) {
      window.ClientToScreen(&client);
      return POINT{client.x - frameRect.left, client.y - frameRect.top};
    };

    // The images list: one thumbnail per file, each in its colour (the
    // movie's first frame for the movie).
    auto* list = dynamic_cast<CFileThumbnailList*>(viewer.GetPanelControlWnd(0));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(viewer.AreThumbnailsShown());
    EXPECT_EQ(list->GetItemCount(), 4);
    const auto thumbnail = [&](int item) {
      CRect r;
      list->CListCtrl::GetItemRect(item, &r, LVIR_ICON);
      return onScreen(*list, POINT{r.CenterPoint().x, r.CenterPoint().y});
    };
    const COLORREF expected[4] = {kMovie[0], pictures[0], pictures[1], pictures[2]};
    EXPECT_TRUE(command_test::AppPumpUntil(
        [&] {
          for (int i = 0; i < 4; ++i) {
            const POINT p = thumbnail(i);
            if (GetDisplayedPixel(viewer.m_hWnd, p.x, p.y) != expected[i]) return false;
          }
          return true;
        },
        8));

    // 'L' hides the list and shows it again.
    wintest::SendXKey(x, xFrame, XK_l);
    EXPECT_TRUE(command_test::AppPumpUntil([&] { return !viewer.AreThumbnailsShown(); }, 5));
    wintest::SendXKey(x, xFrame, XK_l);
    EXPECT_TRUE(command_test::AppPumpUntil([&] { return viewer.AreThumbnailsShown(); }, 5));

    // The movie is the current file (the first opened); "Play video" is
    // enabled for it, not for a picture.
    EXPECT_EQ(viewer.CanPlayVideo(), 1);
    ASSERT_NE(viewer.SetCurrentFile(CFileNameSpec(folder.Path("a.png"), 0), true, false), 0xFFFFFFFFu);
    EXPECT_EQ(viewer.CanPlayVideo(), 0) << "a picture does not play";
    ASSERT_NE(viewer.SetCurrentFile(CFileNameSpec(folder.Path("movie.avi"), 0), true, false), 0xFFFFFFFFu);
    EXPECT_EQ(viewer.CanPlayVideo(), 1);

    // Ctrl+Space plays it: frame k shows no sooner than k x 200 ms after
    // the start, every frame in turn.
    C2DView& view = *viewer.GetView();
    const auto shown = [&] {
      CPoint middle(20, 15);
      view.GetCoord().DocToPage(middle);
      const POINT p = onScreen(view, POINT{middle.x, middle.y});
      return GetDisplayedPixel(viewer.m_hWnd, p.x, p.y);
    };
    ASSERT_TRUE(command_test::AppPumpUntil([&] { return shown() == kMovie[0]; }, 5));
    wintest::SendXKey(x, xFrame, XK_space, true);
    ASSERT_TRUE(command_test::AppPumpUntil([&] { return viewer.IsPlayingVideo(false) != 0; }, 5));
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> order;
    long long thirdAt = -1;
    command_test::AppPumpUntil(
        [&] {
          const COLORREF c = shown();
          for (int k = 0; k < 4; ++k)
            if (c == kMovie[k] && (order.empty() || order.back() != k)) order.push_back(k);
          if (c == kMovie[2] && thirdAt < 0)
            thirdAt = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count();
          return order.size() >= 4;
        },
        10);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3})) << "every frame in turn from the one on screen";
    EXPECT_GE(thirdAt, 2 * 1000 / kRate - 20) << "the third frame is not shown before its time";

    // Ctrl+Space again stops on the frame shown.
    wintest::SendXKey(x, xFrame, XK_space, true);
    ASSERT_TRUE(command_test::AppPumpUntil([&] { return viewer.IsPlayingVideo(false) == 0; }, 5));
    const COLORREF stopped = shown();
    const unsigned frame = viewer.GetCurrentFrame();
    command_test::AppPumpUntil([] { return false; }, 1);
    EXPECT_EQ(shown(), stopped);
    EXPECT_EQ(viewer.GetCurrentFrame(), frame);
    EXPECT_EQ(viewer.GetCurrentFrameNbr(), 4u);
  }
  XCloseDisplay(x);
}

// Dropped file contents: an image kind is copied into a private temporary
// folder and opened, another kind is left; the copy goes with its folder
// once the file leaves the viewer's list (a damaged one at once), and at
// the latest with the viewer.
TEST_F(ViewerTest, DroppedImageDataIsOpenedAndOtherKindsAreLeft) {
  WriteImage(folder.Host("source.png"), 8, 6, [](int, int) { return std::string("#2040C0"); });
  std::ofstream(folder.Host("notes.txt")) << "not a picture";
  const std::string tmp = folder.Host("tmp");
  std::filesystem::create_directory(tmp);
  const testsupport::ScopedVariable tmpDir("TMPDIR", tmp);
  const auto copies = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp))
      found.push_back(entry.path().lexically_relative(tmp).string());
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto drop = [](TestViewer& viewer, const CXTString<wchar_t>& from, const char* name) {
    CXFile file;
    EXPECT_TRUE(file.Open(from, CXFile::modeRead));
    return viewer.OnDropCFile(nullptr, &file, CXTString<wchar_t>(CXTString<char>(name)));
  };
  {
    TestViewer viewer;
    for (const char* name : {"notes.txt", "dropped.png"})
      EXPECT_EQ(drop(viewer, folder.Path("source.png"), name), std::strcmp(name, "dropped.png") == 0) << name;
    EXPECT_EQ(fileStripPath(viewer.GetCurrentFilePath().GetFileName(), false), CXTString<wchar_t>(L"dropped.png"));
    ASSERT_NE(viewer.GetCurrentBitmap(), nullptr);
    EXPECT_EQ(viewer.GetCurrentBitmap()->GetWidth(), 8);
    EXPECT_EQ(copies(), (std::vector<std::string>{"DroppedImages", "DroppedImages/dropped.png"}));

    // Data that is no picture is not opened, and leaves nothing behind.
    EXPECT_FALSE(drop(viewer, folder.Path("notes.txt"), "broken.png"));
    EXPECT_EQ(copies(), (std::vector<std::string>{"DroppedImages", "DroppedImages/dropped.png"}));

    // A file the user saved beside the copy stays, and its folder with it.
    EXPECT_TRUE(drop(viewer, folder.Path("source.png"), "second.png"));
    std::ofstream(tmp + "/DroppedImages1/saved.png") << "the user's";
    EXPECT_EQ(copies(), (std::vector<std::string>{"DroppedImages", "DroppedImages/dropped.png", "DroppedImages1",
                                                  "DroppedImages1/saved.png", "DroppedImages1/second.png"}));

    // Another file opened in place of the list: the copies are no longer
    // shown, and go.
    EXPECT_NE(viewer.OpenFile(CFileNameSpec(folder.Path("source.png"), 0), 0), 0xFFFFFFFFu);
    EXPECT_EQ(copies(), (std::vector<std::string>{"DroppedImages1", "DroppedImages1/saved.png"}));
    EXPECT_TRUE(drop(viewer, folder.Path("source.png"), "third.png"));
    EXPECT_EQ(copies(), (std::vector<std::string>{"DroppedImages", "DroppedImages/third.png", "DroppedImages1",
                                                  "DroppedImages1/saved.png"}));
  }
  EXPECT_EQ(copies(), (std::vector<std::string>{"DroppedImages1", "DroppedImages1/saved.png"}))
      << "the copies go with the viewer";
}

}  // namespace
