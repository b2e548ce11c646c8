// The filter parameter dialog on an X11 display: its preview control shows
// the filter's result on the image, read back from the display, and a real
// Escape key from the display closes the dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/param_dialog.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "bitmap_test_support.h"
#include "platform/win32/display_x11.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/virtual_display.h"
#include "viewer2d_test_support.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode

namespace {

using namespace viewer2d_test;

template <typename F>
bool LoopUntil(F done) {
  return command_test::AppPumpUntil(done, 5, 5);
}

// Paints every pixel pure green at 'PAR1' x 255.
class GreenLevel : public CBitmapCommand {
 public:
  CXTString<wchar_t> GetName() const override { return L"Green"; }
  CCommandID GetCommandID() const override {
    return CCommandID(FCC("TEST"), FCC("TEST"), COMMAND_DIALOG, FCC("FTCL"), FCC("GREN"), 1);
  }
  int HasDialog() override { return 1; }
  int OnOpenDialog(CLayerBitmap* bitmap) override {
    auto* dialog = new C2DParamDlg(this, bitmap);
    dialog->InitParamInfo(1, PARAM_FLOAT, 0.0, 1.0, 1.0, IDS_2D_ZOOM, 2);
    AddDialog(dialog, 1, 0);
    opened = dialog;
    return dialog->OpenDialog(1, 0);
  }
  CommandResult OnApplyCommand(CLayerBitmap* input, CLayerBitmap*&) override {
    float level = 0;
    GetCustomData().GetFloat(FCC("PAR1"), level, 1.0f);
    auto* layer = dynamic_cast<rgbaBitmap*>(input->GetLayer(0));
    if (layer == nullptr) return CMD_NOT_APPLIED;
    for (size_t i = 0; i < layer->GetPixelCount(); ++i)
      layer->GetPixels()[i] = rgbaPixel{0, uint8_t(level * 255.0f + 0.5f), 0, 0};
    return CMD_OK;
  }
  C2DParamDlg* opened = nullptr;
};

class ParamDialogDisplay : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    UseSystemClock();  // the display's events run on real time
  }
};

TEST_F(ParamDialogDisplay, ThePreviewShowsTheFilteredImageAndEscapeClosesTheDialog) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  {
    TestViewer viewer(CRect(0, 0, 420, 340));
    auto& filter = *new GreenLevel;  // the viewer deletes it
    viewer.AddOwnedCommand(&filter, nullptr);
    auto* image = new CLayerBitmap;
    image->AddLayer(FilledBitmap<rgbaBitmap>(400, 300, rgbaPixel{200, 0, 0, 0}));
    viewer.SetCurrentBitmap(image, 0);
    ASSERT_EQ(viewer.RunCommand(&filter, RUN_OPEN_DIALOG, nullptr), 1);
    C2DParamDlg* dialog = filter.opened;
    ASSERT_NE(dialog, nullptr);
    CPreviewBitmapControl& preview = dialog->GetPreview();
    RECT dialogRect{}, control{};
    ASSERT_TRUE(LoopUntil([&] { return dialog->IsWindowVisible() != 0; }));
    // The middle of the preview: the image's red while pending, the
    // filter's green once computed.
    const auto shown = [&] {
      ::GetWindowRect(dialog->m_hWnd, &dialogRect);
      ::GetWindowRect(preview.m_hWnd, &control);
      const int cx = (control.left + control.right) / 2 - 30, cy = (control.top + control.bottom) / 2;
      return GetDisplayedPixel(dialog->m_hWnd, cx - dialogRect.left, cy - dialogRect.top);
    };
    EXPECT_TRUE(LoopUntil([&] { return shown() == RGB(200, 0, 0); }));
    EXPECT_TRUE(LoopUntil([&] { return shown() == RGB(0, 255, 0); })) << std::hex << shown();
    // A real Escape from the display cancels the dialog.
    ::Window focus = 0;
    int revert = 0;
    ASSERT_TRUE(LoopUntil([&] {
      XGetInputFocus(x, &focus, &revert);
      return focus != 0 && focus != PointerRoot && wintest::XWindowName(x, focus) == "Settings of Green";
    }));
    wintest::SendXKey(x, focus, XK_Escape);
    XFlush(x);
    EXPECT_TRUE(LoopUntil([&] { return filter.GetDialogCount() == 0; }));
  }
  XCloseDisplay(x);
}

}  // namespace
