// The program's image viewer, opened from a material's "Open bitmap" in the
// optimizer window after the program's start-up, and driven by the X
// server's own pointer and keyboard under a window manager: an item of
// each of its menus, clicked or chosen with Down and Return, runs its
// command.
#include "tests/tessarinapp/image_viewer_support.h"

#include "bitmapqorl/viewer2d/two_d_clipboard.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/shell.h"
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

class ImageViewer : public viewertest::ProgramViewer {
 protected:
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
  C2DFrameViewer* viewer = OpenFromMaterial(kPicture);
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("SAVA"))) << "failed at step " << failedStep_;
  ASSERT_TRUE(wintest::PumpUntil([] { return !g_dialogs.empty(); }));
  EXPECT_TRUE(g_dialogs[0].saving);
}

TEST_F(ImageViewer, EditMenusCopyPutsThePictureOnTheClipboard) {
  C2DFrameViewer* viewer = OpenFromMaterial(kPicture);
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::CloseClipboard();
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("COPY"))) << "failed at step " << failedStep_;
  EXPECT_TRUE(wintest::PumpUntil([] { return ::IsClipboardFormatAvailable(VIEWER2D_CLIP_DIB) != FALSE; }));
}

TEST_F(ImageViewer, ViewMenusItemsRunByMouseAndByKeyboard) {
  C2DFrameViewer* viewer = OpenFromMaterial(kPicture);
  ASSERT_NE(viewer, nullptr);
  // "Zoom /2", clicked, takes the zoom one step down.
  const float before = viewer->GetZoom();
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("ZOO2"))) << "failed at step " << failedStep_;
  EXPECT_TRUE(wintest::PumpUntil([&] { return viewer->GetZoom() < before * 0.75f; })) << viewer->GetZoom();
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
  EXPECT_TRUE(wintest::PumpUntil([&] { return viewer->AreThumbnailsShown(); }));
}

TEST_F(ImageViewer, WindowMenusStatusBarItemHidesTheStatusBar) {
  C2DFrameViewer* viewer = OpenFromMaterial(kPicture);
  ASSERT_NE(viewer, nullptr);
  HWND bar = viewer->GetStatusBar()->m_hWnd;
  ASSERT_TRUE(::IsWindowVisible(bar));
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("GNSS"))) << "failed at step " << failedStep_;
  EXPECT_TRUE(wintest::PumpUntil([&] { return !::IsWindowVisible(bar); }));
}

TEST_F(ImageViewer, HelpMenusHelpOpensTheHelpPages) {
  C2DFrameViewer* viewer = OpenFromMaterial(kPicture);
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(ClickMenuItem(*viewer, FCC("2HLP"))) << "failed at step " << failedStep_;
  ASSERT_TRUE(wintest::PumpUntil([] { return !g_opened.empty(); }));
  EXPECT_NE(g_opened[0].find("/help/"), std::string::npos) << g_opened[0];
}

}  // namespace
