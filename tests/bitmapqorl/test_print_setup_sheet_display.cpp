// The print setup sheet with the image page on an X11 display: the preview
// shows the image at the page's middle, and real clicks the X server
// delivers zoom the preview in and close the sheet.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "bitmapqorl/print/bitmap_print_page.h"
#include "platform/win32/display_x11.h"
#include "tests/bitmapqorl/bitmap_test_support.h"
#include "tests/bitmapqorl/print_sheet_support.h"
#include "tests/support/virtual_display.h"

using namespace printsheet;

namespace {

struct DisplayPrinters {
  static std::vector<PrinterEntry> List() { return {{"Screen", false, true}}; }
};
using PrintSetupSheetDisplay = SheetTestOf<DisplayPrinters>;

template <typename F>
bool LoopUntil(F done) {
  return wintest::PumpUntil(done, 3);
}

using wintest::CentreIn;

TEST_F(PrintSetupSheetDisplay, ThePreviewShowsTheImageAndRealClicksZoomAndClose) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  auto image = std::make_unique<CLayerBitmap>();
  const rgbPixel green{0, 160, 0};
  image->AddLayer(FilledBitmap<rgbBitmap>(200, 100, green));
  CPrintBitmapHandler handler(image.get());
  handler.GetCustomData().SetUInt(FCC("AUTM"), 0);
  CPrintBitmapPage page(image.get(), &handler, nullptr);
  CGenericPrintSetupSheet sheet(0, &handler, &owner);
  sheet.AddPage(&page);
  bool shown = false, zoomed = false, closed = false;
  owner.steps.push_back([&] {
    HWND top = sheet.m_hWnd;
    CPrintPreviewButton& preview = sheet.GetPreview();
    // The image is centred on the page, which is centred in the view.
    const POINT middle = CentreIn(top, preview.m_hWnd);
    shown = LoopUntil([&] {
      const COLORREF c = GetDisplayedPixel(top, middle.x, middle.y);
      return c != CLR_INVALID && GetGValue(c) > 100 && GetRValue(c) < 90 && GetBValue(c) < 90;
    });
    const int before = preview.GetNumerator();
    const POINT in = CentreIn(top, ::GetDlgItem(top, IDC_PRINT_ZOOM_IN));
    ASSERT_TRUE(SendDisplayClick(top, in.x, in.y));
    zoomed = LoopUntil([&] { return preview.GetNumerator() == 2 * before; });
    const POINT cancel = CentreIn(top, ::GetDlgItem(top, IDCANCEL));
    closed = SendDisplayClick(top, cancel.x, cancel.y);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(zoomed);
  EXPECT_TRUE(closed);
}

}  // namespace
