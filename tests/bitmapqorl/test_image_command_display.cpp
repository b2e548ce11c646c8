// An image command applied in the 2D viewer on an X11 display: its
// progress window appears over the viewer with the command's title, the
// percentage and, for a command of unknown length, a marquee bar; a real
// Escape stops the operation at its next report, and the viewer keeps its
// image.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/magick_progress.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/command_progress.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/window_tree.h"
#include "tests/support/virtual_display.h"
#include "tests/qorltools/dialog_test_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;

using dlgtest::WindowTextOf;

// The visible window of the thread that holds the command's progress bar.
HWND FindProgressBox() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND window, LPARAM out) -> BOOL {
        if (::IsWindowVisible(window) && ::GetDlgItem(window, IDC_COMMAND_PROGRESS_BAR) != nullptr) {
          *reinterpret_cast<HWND*>(out) = window;
          return FALSE;
        }
        return TRUE;
      },
      LPARAM(&found));
  return found;
}

// Reports its progress as the image library does, 40 ms a step, and
// stops when a report is refused; the image is not changed.
class SlowCommand : public CBitmapCommand {
 public:
  explicit SlowCommand(bool marquee) { SetState(CS_MARQUEE_PROGRESS, marquee); }
  CXTString<wchar_t> GetName() const override { return L"Slow"; }
  CCommandID GetCommandID() const override {
    return CCommandID(FCC("TEST"), FCC("TEST"), FCC("INTE"), FCC("MODI"), FCC("SLOW"), 1);
  }
  CommandResult OnApplyCommand(CLayerBitmap*, CLayerBitmap*&) override {
    for (int step = 0; step <= 100; ++step) {
      if (MagickCommandMonitorProgress("Slow", step, 100, nullptr) == MagickCore::MagickFalse) return CMD_CANCELLED;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      if (box == nullptr) box = FindProgressBox();
      if (box != nullptr && !looked) {
        looked = true;
        title = WindowTextOf(box);
        marqueeShown = (::GetWindowLongPtrW(::GetDlgItem(box, IDC_COMMAND_PROGRESS_BAR), GWL_STYLE) & PBS_MARQUEE) != 0;
        parentDisabled = !GetFrameViewer()->IsWindowEnabled();
        SendDisplayKey(box, VK_ESCAPE);
      }
    }
    return CMD_OK;
  }
  C2DFrameViewer* GetFrameViewer() const { return dynamic_cast<C2DFrameViewer*>(GetCommandFrameWnd()); }
  HWND box = nullptr;
  bool looked = false, marqueeShown = false, parentDisabled = false;
  std::wstring title;
};

class ImageCommandDisplay : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    UseSystemClock();
  }
};

TEST_F(ImageCommandDisplay, TheProgressBoxShowsTheCommandAndItsCancelStopsIt) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  for (bool marquee : {false, true}) {
    TestViewer viewer;
    SlowCommand command(marquee);
    viewer.GetCommands()->AddCommand(&command, nullptr);
    viewer.GetCommands()->InitCommands(CXTString<wchar_t>(), CXTString<wchar_t>());
    auto* image = new CLayerBitmap;
    image->AddLayer(FilledBitmap<rgbaBitmap>(4, 3, rgbaPixel{9, 0, 0, 0}));
    viewer.SetCurrentBitmap(image, 0);
    EXPECT_EQ(command.ApplyCommand(), CMD_CANCELLED) << marquee;
    EXPECT_NE(command.box, nullptr) << "the window appears while the command runs";
    EXPECT_EQ(command.title, L"Computing Slow");
    EXPECT_EQ(command.marqueeShown, marquee);
    EXPECT_TRUE(command.parentDisabled) << "the viewer waits for the command";
    EXPECT_EQ(viewer.GetCurrentBitmap(), image) << "a cancelled command keeps the image";
    EXPECT_EQ(FindProgressBox(), nullptr) << "the window goes with the command";
    EXPECT_TRUE(viewer.IsWindowEnabled());
    viewer.GetCommands()->RemoveCommands();
  }
}

}  // namespace
