// A movie saved from the viewer on an X11 display: the library's own
// "AVI Settings" window opens first (real clicks and keys: 8 bits, which
// enables "&Settings" and its palette dialog, and a width whose height
// follows the proportions),
// then the compressor chooser, whose full frames write an uncompressed
// 8-bit movie of the size chosen.
#include <gtest/gtest.h>

#include <cwchar>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/avi_dialogs.h"
#include "bitmapqorl/io2d/avi_file.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/display_x11.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/virtual_display.h"
#include "tests/qorltools/dialog_test_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;

using dlgtest::WindowTextOf;

// The X11 window that has the focus, once it is the one of that title.
::Window FocusedNamed(Display* x, const char* title) {
  ::Window found = 0;
  command_test::AppPumpUntil([&] { return (found = wintest::XFocusNamed(x, title)) != 0; }, 5);
  return found;
}

// A click in the middle of a control, through the X server.
void ClickItem(HWND dialog, int id) {
  RECT item, frame;
  ::GetWindowRect(::GetDlgItem(dialog, id), &item);
  ::GetWindowRect(dialog, &frame);
  SendDisplayClick(dialog, (item.left + item.right) / 2 - frame.left, (item.top + item.bottom) / 2 - frame.top);
}

// The palette dialog that "&Settings" opens runs its own modal loop: a
// thread timer looks for it there, notes its title and cancels it.
std::wstring g_paletteTitle;
void CancelThePaletteDialog(HWND, UINT, UINT_PTR id, DWORD) {
  ::EnumWindows(
      [](HWND window, LPARAM) -> BOOL {
        if (!::IsWindowVisible(window) || WindowTextOf(window) != L"Indexed Color") return TRUE;
        g_paletteTitle = WindowTextOf(window);
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return FALSE;
      },
      0);
  if (!g_paletteTitle.empty()) ::KillTimer(nullptr, id);
}

using AviDialogs = ViewerTest;

TEST_F(AviDialogs, TheSettingsAndTheCompressorChooserOpenAndTheirAnswersMakeTheMovie) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  UseSystemClock();
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  ScriptedViewer viewer;
  CFrameBitmap frames;
  for (int i = 0; i < 2; ++i) {
    auto* frame = new CLayerBitmap();
    frame->AddLayer(FilledBitmap<rgbBitmap>(640, 480, rgbPixel{uint8_t(40 * i), 90, 200}));
    frames.AddTailFrame(frame);
  }
  struct Seen {
    std::wstring caption, chooser, firstItem;
    std::wstring palette;
    bool settingsAt24 = true, settingsAt8 = false;
    int height = 0;
  } seen;
  viewer.steps.push_back([&](HWND dialog) {
    seen.caption = WindowTextOf(dialog);
    const ::Window xDialog = FocusedNamed(x, "AVI Settings");
    ASSERT_NE(xDialog, 0u);
    seen.settingsAt24 = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_AVI_SETTINGS)) != 0;
    ClickItem(dialog, IDC_AVI_DEPTH8);
    command_test::AppPumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(dialog, IDC_AVI_SETTINGS)) != 0; }, 5);
    seen.settingsAt8 = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_AVI_SETTINGS)) != 0;
    // "&Settings" opens the palette conversion of the 8-bit movie.
    g_paletteTitle.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &CancelThePaletteDialog);
    ClickItem(dialog, IDC_AVI_SETTINGS);
    command_test::AppPumpUntil([&] { return !g_paletteTitle.empty(); }, 5);
    if (g_paletteTitle.empty()) ::KillTimer(nullptr, timer);
    seen.palette = g_paletteTitle;
    // A new width typed over the old one: the height keeps 4:3.
    ClickItem(dialog, IDC_AVI_WIDTH);
    command_test::AppPumpUntil([&] { return ::GetFocus() == ::GetDlgItem(dialog, IDC_AVI_WIDTH); }, 5);
    for (KeySym key : {XK_End, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_3, XK_2, XK_0})
      wintest::SendXKey(x, xDialog, key);
    command_test::AppPumpUntil([&] { return WindowTextOf(::GetDlgItem(dialog, IDC_AVI_HEIGHT)) == L"240"; }, 5);
    seen.height = int(std::wcstol(WindowTextOf(::GetDlgItem(dialog, IDC_AVI_HEIGHT)).c_str(), nullptr, 10));
    ClickItem(dialog, IDOK);
  });
  viewer.steps.push_back([&](HWND dialog) {
    seen.chooser = WindowTextOf(dialog);
    HWND list = ::GetDlgItem(dialog, IDC_CHOOSER_LIST);
    wchar_t item[128] = {};
    ::SendMessageW(list, CB_GETLBTEXT, 0, LPARAM(item));
    seen.firstItem = item;
    ::SendMessageW(list, CB_SETCURSEL, 0, 0);  // full frames
    ClickItem(dialog, IDOK);
  });
  {
    // The movie is complete when the driver lets its parser go.
    C2DIo io(CFileNameSpec(folder.Path("movie.avi"), 0), 0, &viewer);
    ASSERT_EQ(io.PrepareSaving(frames, 2), IO_BITMAP_READY);
    ASSERT_TRUE(io.Save(frames, 0));
  }
  EXPECT_EQ(seen.caption, L"AVI Settings");
  EXPECT_FALSE(seen.settingsAt24) << "the palette settings belong to 8-bit movies";
  EXPECT_TRUE(seen.settingsAt8);
  EXPECT_EQ(seen.palette, L"Indexed Color");
  EXPECT_EQ(seen.height, 240);
  EXPECT_EQ(seen.chooser, L"Choose your AVI compressor");
  EXPECT_EQ(seen.firstItem, L"Full Frames (Uncompressed)");
  EXPECT_TRUE(viewer.steps.empty());
  std::unique_ptr<AviFileSource> movie = AviFileSource::Open(folder.Host("movie.avi"));
  ASSERT_NE(movie, nullptr);
  AviMovie read;
  ASSERT_EQ(AviParse(*movie, read), AVI_OK);
  EXPECT_EQ(read.MovieWidth(), 320);
  EXPECT_EQ(read.MovieHeight(), 240);
  EXPECT_EQ(read.bitCount, 8);
  EXPECT_EQ(read.compression, 0u) << "full frames";
  EXPECT_EQ(read.frameChunk.size(), 2u);
  XCloseDisplay(x);
}

}  // namespace
