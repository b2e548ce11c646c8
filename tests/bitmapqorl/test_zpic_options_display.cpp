// The "Load ZPIC File" dialog on an X11 display under a window manager,
// opened by reading a ZPIC file through the driver: its boxes come preset
// from the profile, real keys (Space on the first box, then Return) tick
// the conversion, and OK keeps the three values in the profile and in the
// read that follows.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll
#undef Status

#include <filesystem>
#include <string>

#include "bitmapqorl/io2d/depth_files.h"
#include "bitmapqorl/io2d/zpic_options_dialog.h"
#include "io2d_test_support.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/window_timers.h"
#include "qorltools/services/app_profile.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_manager.h"

namespace {

Display* g_x = nullptr;
bool g_answered = false;

// Inside the dialog's loop: once it holds the X focus, Space and Return.
void Answer(HWND, UINT, UINT_PTR id, DWORD) {
  if (wintest::XFocusNamed(g_x, "Load ZPIC File") == 0) return;
  ::KillTimer(nullptr, id);
  const ::Window focus = wintest::XFocusedWindow(g_x);
  wintest::SendXKey(g_x, focus, XK_space);
  wintest::SendXKey(g_x, focus, XK_Return);
  g_answered = true;
}

}  // namespace

TEST(ZpicOptionsDisplay, TheDialogOfTheDriverKeepsTheUsersChoice) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  g_x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(g_x, nullptr);
  TempFolder folder;
  CApplicationProfile profile;
  profile.SetProfileFile(folder.Path("app.ini"));
  SetApplicationProfile(&profile);
  // NT byte order only, as a fresh profile has it.
  WriteBytes(folder.Host("render.zpic"), {0x00, 0x00, 0xC0, 0x3F});  // 1.5, little-endian
  C2DIo io(CFileNameSpec(folder.Path("render.zpic"), 0), FILE_PARSER_LOADING, nullptr);
  g_answered = false;
  ::SetTimer(nullptr, 0, 50, &Answer);
  EXPECT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  EXPECT_TRUE(g_answered);
  EXPECT_EQ(profile.GetProfileInt(L"io", L"zpic", 0), 6u);  // convert and NT
  io.SetNeededBitmapSize(1, 1, false);
  CLayerBitmap* read = io.Read(0);
  ASSERT_NE(read, nullptr);
  delete read;
  EXPECT_TRUE(std::filesystem::exists(folder.Host("render.qorl")));  // converted as chosen
  SetApplicationProfile(nullptr);
  wintest::DestroyAll();
  XCloseDisplay(g_x);
}
