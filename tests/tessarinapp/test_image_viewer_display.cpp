// The program's image viewer, opened from a material's "Open bitmap" in the
// optimizer window after the program's start-up, and driven by the X
// server's own pointer and keyboard under a window manager: an item of
// each of its menus, clicked or chosen with Down and Return, runs its
// command.
#include "tests/tessarinapp/image_viewer_support.h"

#include "bitmapqorl/viewer2d/two_d_clipboard.h"
#include "platform/win32/bars.h"
#include "platform/win32/item_views.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/shell.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/viewer2d/dockable_file_panel.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "platform/mfc/win_app.h"
#include "qorltools/framework/shell_pidl.h"

#include <algorithm>
#include <cstring>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include "qorltools/files/file_hooks.h"

namespace {

const std::wstring kPicture = L"" TESSARIN_SOURCE_DIR "/tests/bitmapqorl/fixtures/custom-button-normal.png";

// The file dialogs the viewer asks for: saving or not, and the name given.
struct DialogAsked {
  bool saving;
  std::wstring name;
};
std::vector<DialogAsked> g_dialogs;
bool RecordDialog(bool saving, CWnd*, CFileNameSpec& name, unsigned int, unsigned int, bool) {
  g_dialogs.push_back({saving, std::wstring(static_cast<const wchar_t*>(name.GetFileName()))});
  return false;
}
// What the desktop was asked to open.
std::vector<std::string> g_opened;
bool RecordOpen(const char* const* argv) {
  if (argv[1] != nullptr) g_opened.emplace_back(argv[1]);
  return true;
}

// The pixels a top-level window shows in a rectangle of one of its
// windows that the test counts; -1 while any is not shown yet.
int ShownPixels(HWND window, const RECT& r, const std::function<bool(COLORREF)>& counted) {
  HWND top = ::GetAncestor(window, GA_ROOT);
  RECT outer;
  ::GetWindowRect(top, &outer);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetDisplayedPixel(top, x + origin.x - outer.left, y + origin.y - outer.top);
      if (c == CLR_INVALID) return -1;
      if (counted(c)) ++count;
    }
  return count;
}
// Those unlike the colour given.
int InkedPixels(HWND window, const RECT& r, COLORREF face) {
  return ShownPixels(window, r, [face](COLORREF c) { return c != face; });
}

class ImageViewer : public viewertest::ProgramViewer {
 protected:
  // A copy of the test picture alone in a folder of its own, as the name given.
  std::wstring Picture(const std::string& name = "picture.png") {
    std::filesystem::create_directories(m_root + "/pictures");
    const std::string path = m_root + "/pictures/" + name;
    std::filesystem::copy_file(frontendtest::Narrow(CXTString<wchar_t>(kPicture.c_str())), path, std::filesystem::copy_options::overwrite_existing);
    return std::wstring(frontendtest::Wide(path));
  }
  void SetUp() override {
    ProgramViewer::SetUp();
    if (IsSkipped()) return;
    g_dialogs.clear();
    g_opened.clear();
    fileSetDialogHook(&RecordDialog);
    SHSetOpener(&RecordOpen);
  }
  void TearDown() override {
    SHSetOpener(nullptr);
    fileSetDialogHook(nullptr);
    ProgramViewer::TearDown();
  }
};

TEST_F(ImageViewer, FileMenusSaveAsAsksForANewName) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("SAVA"))) << "failed at step " << failedStep_;
  ASSERT_TRUE(Loop([] { return !g_dialogs.empty(); }));
  EXPECT_TRUE(g_dialogs[0].saving);
}

TEST_F(ImageViewer, EditMenusCopyPutsThePictureOnTheClipboard) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::CloseClipboard();
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("COPY"))) << "failed at step " << failedStep_;
  EXPECT_TRUE(Loop([] { return ::IsClipboardFormatAvailable(VIEWER2D_CLIP_DIB) != FALSE; }));
}

TEST_F(ImageViewer, ViewMenusItemsRunByMouseAndByKeyboard) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  // "Zoom /2", clicked, takes the zoom one step down.
  const float before = viewer->GetZoom();
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("ZOO2"))) << "failed at step " << failedStep_;
  EXPECT_TRUE(Loop([&] { return viewer->GetZoom() < before * 0.75f; })) << viewer->GetZoom();
  // "Display images list", the menu's first item, chosen with Down and
  // Return in the menu the bar's View item opened, shows the images list.
  ASSERT_FALSE(viewer->AreThumbnailsShown());
  auto steps = ClickMenuItemSteps(*viewer, FCC("DSLY"));
  steps[1] = [this] {
    if (viewertest::ShownPopupMenu() == nullptr) return false;
    Input().Keys({XK_Down});
    Input().Keys({XK_Return});
    return true;
  };
  ASSERT_TRUE(RunSteps(steps)) << "failed at step " << failedStep_;
  EXPECT_TRUE(Loop([&] { return viewer->AreThumbnailsShown(); }));
}

TEST_F(ImageViewer, WindowMenusStatusBarItemHidesTheStatusBar) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  HWND bar = viewer->GetStatusBar()->m_hWnd;
  ASSERT_TRUE(::IsWindowVisible(bar));
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("GNSS"))) << "failed at step " << failedStep_;
  EXPECT_TRUE(Loop([&] { return !::IsWindowVisible(bar); }));
}

TEST_F(ImageViewer, HelpMenusHelpOpensTheHelpPages) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("2HLP"))) << "failed at step " << failedStep_;
  ASSERT_TRUE(Loop([] { return !g_opened.empty(); }));
  EXPECT_NE(g_opened[0].find("/help/"), std::string::npos) << g_opened[0];
}

// Every button of the viewer's three toolbars shows its command's picture.
TEST_F(ImageViewer, ToolbarButtonsShowTheirCommandsPictures) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  int toolbars = 0;
  for (UINT id : {VIEWER2D_FILE_TOOLBAR, VIEWER2D_VIEW_TOOLBAR, VIEWER2D_EDIT_TOOLBAR}) {
    HWND toolbar = ::GetDlgItem(viewer->m_hWnd, int(id));
    ASSERT_NE(toolbar, nullptr) << id;
    ASSERT_TRUE(::IsWindowVisible(toolbar)) << id;
    ++toolbars;
    const int count = int(::SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    int buttons = 0;
    for (int i = 0; i < count; ++i) {
      TBBUTTON button{};
      ::SendMessageW(toolbar, TB_GETBUTTON, WPARAM(i), LPARAM(&button));
      if (button.fsStyle & TBSTYLE_SEP) continue;
      ++buttons;
      RECT r{};
      ::SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r));
      int inked = -1;
      EXPECT_TRUE(Loop([&] { return (inked = InkedPixels(toolbar, r, GetSysColor(COLOR_BTNFACE))) > 40; }))
          << "toolbar " << id << " button " << i << " (command " << button.idCommand << "): " << inked;
    }
    EXPECT_GT(buttons, 0) << "toolbar " << id;
  }
  EXPECT_EQ(toolbars, 3);
}

// The material sheet's "Open bitmap" is drawn as its state is: greyed
// while the map chosen has no picture, in black as soon as the user
// chooses the map that has one, without the pointer passing over it.
TEST_F(ImageViewer, OpenBitmapIsDrawnAsItsStateIs) {
  const unsigned int materialId = OpenSession(Picture());
  ASSERT_NE(materialId, 0u);
  HWND sheet = nullptr, list = nullptr, button = nullptr;
  // The dark (text) pixels the display shows over the button.
  const auto dark = [&] {
    RECT r;
    ::GetClientRect(button, &r);
    ::InflateRect(&r, -2, -2);
    return ShownPixels(button, r, [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 150; });
  };
  const auto clickRow = [&](int row) {
    RECT item{};
    ::SendMessageW(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&item));
    return Input().Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  };
  int greyed = -1, chosen = -1;
  auto steps = MaterialSheetSteps(materialId, sheet);
  steps.push_back([&] {
    auto* s = dynamic_cast<CMaterialInfoSheet*>(CWnd::FromHandlePermanent(sheet));
    list = ::GetDlgItem(s->GetSettingsPage().m_hWnd, 9111);
    button = ::GetDlgItem(s->GetSettingsPage().m_hWnd, 9138);
    return list != nullptr && button != nullptr && ::IsWindowEnabled(button) && dark() > 20 && clickRow(1);
  });
  // The map without a picture: the button greys.
  steps.push_back([&] { return !::IsWindowEnabled(button) && (greyed = dark()) == 0 && clickRow(0); });
  // The map with its picture: the button is drawn enabled, the pointer
  // still over the list.
  steps.push_back([&] { return ::IsWindowEnabled(button) && (chosen = dark()) > 20; });
  steps.push_back([&] {
    ::PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  steps.push_back([&] { return !::IsWindow(sheet); });
  EXPECT_TRUE(RunSteps(steps)) << "failed at step " << failedStep_ << "; dark pixels greyed " << greyed << ", chosen "
                               << chosen;
}

// The status bar shows both lines of the layer pane, the layer's size and
// its kind, whole: two bands of text, the second clear of the bar's edge.
TEST_F(ImageViewer, TheStatusBarShowsBothLinesOfTheLayerPane) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  C2DViewerStatusBar* bar = viewer->GetStatusBar();
  CRect pane = bar->GetPaneRect(0);
  RECT client;
  ::GetClientRect(bar->m_hWnd, &client);
  pane.bottom = std::min(pane.bottom, client.bottom);
  // Inside the pane's border.
  pane.DeflateRect(2, 2);
  std::vector<int> inkedRows;
  ASSERT_TRUE(Loop([&] {
    inkedRows.clear();
    for (int y = pane.top; y < pane.bottom; ++y) {
      const int inked = InkedPixels(bar->m_hWnd, RECT{pane.left, y, pane.right, y + 1}, GetSysColor(COLOR_BTNFACE));
      if (inked < 0) return false;
      if (inked > 3) inkedRows.push_back(y);
    }
    return !inkedRows.empty();
  }));
  int bands = 1;
  for (size_t i = 1; i < inkedRows.size(); ++i)
    if (inkedRows[i] > inkedRows[i - 1] + 1) ++bands;
  EXPECT_EQ(bands, 2) << "rows " << inkedRows.front() << " to " << inkedRows.back() << " of " << pane.top << " to "
                      << pane.bottom;
  EXPECT_LT(inkedRows.back(), pane.bottom - 2) << "the second line is cut";
}

// The items of the View menu whose commands have a picture show it in
// their picture column.
TEST_F(ImageViewer, MenuItemsShowTheirCommandsPictures) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  CCommandMgr* commands = viewer->GetCommands();
  const UINT zoomOut = commands->GetWindowsId(commands->GetCommandById(FCC("ZOO2"), false));
  const int index = viewertest::BarMenuHolding(*viewer, zoomOut);
  ASSERT_GE(index, 0);
  HMENU menu = ::GetSubMenu(viewer->GetMainMenu()->m_hMenu, index);
  std::vector<std::pair<unsigned int, int>> seen;  // command, inked pixels of its picture column
  auto steps = ClickMenuItemSteps(*viewer, FCC("ZOO2"));
  steps[1] = [&] {
    HWND popup = viewertest::ShownPopupMenu();
    if (popup == nullptr) return false;
    seen.clear();
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
      CQorlCommand* command = commands->GetWindowsCommand(::GetMenuItemID(menu, i), false);
      if (command == nullptr || command->GetBitmapID() == 0) continue;
      RECT column{};
      GetMenuItemBounds(menu, i, &column);
      const int inked = InkedPixels(popup, column, GetSysColor(COLOR_MENU));
      if (inked < 0) return false;  // not drawn yet
      seen.emplace_back(command->GetID(), inked);
    }
    Input().Keys({XK_Escape});
    return true;
  };
  ASSERT_TRUE(RunSteps(steps)) << "failed at step " << failedStep_;
  EXPECT_GE(seen.size(), 8u);
  for (const auto& [id, inked] : seen) EXPECT_GT(inked, 40) << "command " << std::string{char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
}

// A movie of 30 frames at 10 a second, written by ffmpeg with the codec
// and pixel format given, whose whole picture changes hue at each frame;
// false when ffmpeg is missing or fails.
bool WriteMovie(const std::string& path, const std::string& codec) {
  const std::string command = "ffmpeg -loglevel error -y -f lavfi -i 'color=c=red:s=64x48:r=10,hue=h=n*36' -frames:v 30 " +
                              codec + " '" + path + "' </dev/null";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

class MoviePlayback : public ImageViewer, public ::testing::WithParamInterface<const char*> {};

// The movie opened from the material plays on Ctrl+Space, a frame each
// tenth of a second and no faster, the picture changing on screen; View >
// Play video stops it on the frame shown.
TEST_P(MoviePlayback, PlaysAtItsRateAndStops) {
  std::filesystem::create_directories(m_root + "/movies");
  const std::string path = m_root + "/movies/movie.avi";
  if (!WriteMovie(path, GetParam())) GTEST_SKIP() << "ffmpeg is not installed";
  C2DFrameViewer* viewer = OpenFromMaterial(std::wstring(frontendtest::Wide(path)));
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(viewer->GetCurrentFrameNbr(), 30u);
  HWND view = viewer->GetView()->m_hWnd;
  const auto centre = [&] {
    RECT r;
    ::GetClientRect(view, &r);
    const RECT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2, (r.left + r.right) / 2 + 1,
                      (r.top + r.bottom) / 2 + 1};
    HWND top = viewer->m_hWnd;
    RECT outer;
    ::GetWindowRect(top, &outer);
    POINT p{middle.left, middle.top};
    ::ClientToScreen(view, &p);
    return GetDisplayedPixel(top, p.x - outer.left, p.y - outer.top);
  };
  ASSERT_TRUE(Loop([&] { return centre() != CLR_INVALID; }));
  const COLORREF first = centre();
  Input().Keys({XK_Control_L, XK_space});
  ASSERT_TRUE(Loop([&] { return viewer->IsPlayingVideo(false) != 0; }));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(Loop([&] { return centre() != first; })) << "the picture on screen changes";
  ASSERT_TRUE(Loop([&] { return viewer->GetCurrentFrame() >= 5; }));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  EXPECT_GE(elapsed.count(), 400) << "five frames take half a second at 10 a second";
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("PLVD"))) << "failed at step " << failedStep_;
  EXPECT_TRUE(Loop([&] { return viewer->IsPlayingVideo(false) == 0; }));
  const unsigned int stopped = viewer->GetCurrentFrame();
  Loop([] { return false; }, 1);
  EXPECT_EQ(viewer->GetCurrentFrame(), stopped) << "stopped on the frame shown";
}

// The images list of a viewer opened on one picture of a folder holds every
// picture and movie of that folder, in name order, and shows them.
TEST_F(ImageViewer, TheImagesListHoldsEveryPictureAndMovieOfTheFolder) {
  for (const char* name : {"a.png", "b.png", "d.png"}) Picture(name);
  if (!WriteMovie(m_root + "/pictures/e.avi", "-c:v mjpeg") || !WriteMovie(m_root + "/pictures/f.avi", "-c:v mjpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  std::ofstream(m_root + "/pictures/notes.txt") << "not a picture";
  std::filesystem::create_directories(m_root + "/pictures/sub.png");
  C2DFrameViewer* viewer = OpenFromMaterial(Picture("c.png"));
  ASSERT_NE(viewer, nullptr);
  std::vector<std::string> listed;
  for (unsigned int i = 0; i < viewer->GetFileNbr(); ++i)
    listed.push_back(std::filesystem::path(frontendtest::Narrow(viewer->GetFileList()->GetFilePath(i).GetFileName()))
                         .filename()
                         .string());
  EXPECT_EQ(listed, (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png", "e.avi", "f.avi"}));
  EXPECT_EQ(std::filesystem::path(frontendtest::Narrow(viewer->GetCurrentFilePath().GetFileName())).filename(), "c.png");
  // The list is shown with a thumbnail for each.
  ASSERT_TRUE(Loop([&] { return viewer->AreThumbnailsShown(); }));
  HWND list = viewer->GetDockableFilePane() != nullptr
                  ? static_cast<CDockableFilePanel*>(viewer->GetDockableFilePane())->GetControl()->m_hWnd
                  : nullptr;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 6);
  // The pane's small icon is the picture of "Display images list".
  HWND pane = ::GetParent(list);
  const HICON icon = HICON(::SendMessageW(pane, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(icon, nullptr);
  const HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(Viewer2DResourceModule());
  const HICON expected = HIconFromResourceBitmap(7010, ShellGetIconSize(1));
  AfxSetResourceHandle(before);
  ASSERT_NE(expected, nullptr);
  const CSize side = ShellGetIconSize(1);
  wintest::Canvas shown(side.cx, side.cy), wanted(side.cx, side.cy);
  ::DrawIcon(shown.dc, 0, 0, icon);
  ::DrawIcon(wanted.dc, 0, 0, expected);
  const auto* pixels = static_cast<const uint32_t*>(shown.bits);
  EXPECT_TRUE(std::any_of(pixels, pixels + side.cx * side.cy, [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
  EXPECT_EQ(std::memcmp(shown.bits, wanted.bits, size_t(side.cx * side.cy * 4)), 0);
  ::DestroyIcon(expected);
  // The title names the picture shown, then the movie clicked in the list.
  const auto title = [&] {
    wchar_t text[512] = {};
    ::GetWindowTextW(viewer->m_hWnd, text, 512);
    return frontendtest::Narrow(CXTString<wchar_t>(text));
  };
  EXPECT_NE(title().find("c.png"), std::string::npos) << title();
  // The user scrolls the list to the first movie and clicks it.
  ::SendMessageW(list, LVM_ENSUREVISIBLE, 4, FALSE);
  RECT item{LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(Loop([&] {
    item = RECT{LVIR_BOUNDS, 0, 0, 0};
    RECT client;
    ::GetClientRect(list, &client);
    return ::SendMessageW(list, LVM_GETITEMRECT, 4, LPARAM(&item)) && item.top >= 0 && item.bottom <= client.bottom;
  }));
  ASSERT_TRUE(Input().Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
  EXPECT_TRUE(Loop([&] { return title().find("e.avi") != std::string::npos; })) << title();
  EXPECT_EQ(viewer->GetCurrentFrameNbr(), 30u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, MoviePlayback,
                         ::testing::Values("-c:v mjpeg", "-c:v rawvideo -pix_fmt bgr24"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? std::string("Mjpeg") : std::string("UncompressedBgr");
                         });

}  // namespace

namespace {

// What the display shows of a button: the mean distance of its pixels from
// the face colour and the largest spread between a pixel's red, green and
// blue; -1 while it is not shown.
struct ButtonLook {
  int distance = -1, colour = -1;
};
ButtonLook LookOf(HWND toolbar, const RECT& r) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  long long sum = 0;
  int colour = 0;
  const int pixels = ShownPixels(toolbar, r, [&](COLORREF c) {
    sum += std::abs(int(GetRValue(c)) - int(GetRValue(face))) + std::abs(int(GetGValue(c)) - int(GetGValue(face))) +
           std::abs(int(GetBValue(c)) - int(GetBValue(face)));
    colour = std::max(colour, std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) -
                                  std::min({GetRValue(c), GetGValue(c), GetBValue(c)}));
    return true;
  });
  if (pixels <= 0) return {};
  return {int(sum / pixels), colour};
}

// The viewer's toolbar buttons follow their commands while the session
// runs: those of the commands a still picture leaves disabled (Play video
// among them) are disabled and drawn faded, without colour and near the
// face; the others keep their pictures.
TEST_F(ImageViewer, ButtonsOfDisabledCommandsLookFaded) {
  C2DFrameViewer* viewer = OpenFromMaterial(Picture());
  ASSERT_NE(viewer, nullptr);
  int disabled = 0, enabled = 0;
  for (UINT id : {VIEWER2D_FILE_TOOLBAR, VIEWER2D_VIEW_TOOLBAR, VIEWER2D_EDIT_TOOLBAR}) {
    HWND toolbar = ::GetDlgItem(viewer->m_hWnd, int(id));
    ASSERT_NE(toolbar, nullptr) << id;
    const int count = int(::SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      TBBUTTON button{};
      ::SendMessageW(toolbar, TB_GETBUTTON, WPARAM(i), LPARAM(&button));
      if (button.fsStyle & TBSTYLE_SEP) continue;
      CQorlCommand* command = viewer->GetCommands()->GetWindowsCommand(UINT(button.idCommand), true);
      ASSERT_NE(command, nullptr);
      const bool on = viewer->GetCommands()->IsEnabled(command);
      const auto shown = [&] { return (::SendMessageW(toolbar, TB_ISBUTTONENABLED, WPARAM(button.idCommand), 0) != 0) == on; };
      EXPECT_TRUE(Loop(shown)) << "toolbar " << id << " button " << i << " enabled " << on;
      RECT r{};
      ::SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r));
      ButtonLook look;
      const auto faded = [&] { return (look = LookOf(toolbar, r)).distance >= 0 && look.distance < 40 && look.colour < 10; };
      if (on) {
        ++enabled;
        EXPECT_TRUE(Loop([&] { return (look = LookOf(toolbar, r)).distance >= 60; }))
            << "toolbar " << id << " button " << i << ": " << look.distance;
      } else {
        ++disabled;
        EXPECT_TRUE(Loop(faded)) << "toolbar " << id << " button " << i << ": " << look.distance << " " << look.colour;
      }
    }
  }
  EXPECT_GT(enabled, 0);
  EXPECT_GT(disabled, 0);
  CQorlCommand* play = viewer->GetCommands()->GetCommandById(FCC("PLVD"), true);
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(viewer->GetCommands()->IsEnabled(play)) << "a still picture does not play";
}

}  // namespace
