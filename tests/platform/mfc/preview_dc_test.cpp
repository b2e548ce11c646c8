// The preview device context: a page drawn in a printer's pixels lands on
// the screen DC at the ratio of the two resolutions times the zoom, at the
// page's offset, within the shown part only.
#include <gtest/gtest.h>

#include "platform/mfc/preview_dc.h"

namespace {

// A printer of 150 dpi with a paper of 300 x 450 pixels (2 x 3 inches).
struct FakePrinter {
  FakePrinter() {
    dc = ::CreateCompatibleDC(nullptr);
    ::SetDeviceCaps(dc, {{LOGPIXELSX, 150}, {LOGPIXELSY, 150}, {PHYSICALWIDTH, 300}, {PHYSICALHEIGHT, 450}});
  }
  ~FakePrinter() { ::DeleteDC(dc); }
  HDC dc;
};

// A 96-dpi screen bitmap filled grey.
struct Screen {
  Screen() {
    out.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(out, 400, 400);
    out.SelectObject(&bitmap);
    out.FillSolidRect(0, 0, 400, 400, RGB(128, 128, 128));
  }
  COLORREF At(int x, int y) { return ::GetPixel(out, x, y); }
  CDC out;
  CBitmap bitmap;
};

// Sets the preview up with the page's corner at (10, 20) and draws a black
// square from (75, 75) to (150, 150) printer pixels.
void DrawSquare(CPreviewDC& preview, FakePrinter& printer, Screen& screen, int numerator, int denominator,
                const RECT& shown) {
  const int saved = ::SaveDC(screen.out);
  ::SetViewportOrgEx(screen.out, 10, 20, nullptr);
  ::IntersectClipRect(screen.out, shown.left - 10, shown.top - 20, shown.right - 10, shown.bottom - 20);
  preview.SetAttribDC(printer.dc);
  preview.SetOutputDC(screen.out);
  preview.SetTopLeftOffset(CSize(10, 20));
  preview.SetScaleRatio(numerator, denominator);
  ASSERT_NE(preview.GetSafeHdc(), nullptr);
  const RECT square{75, 75, 150, 150};
  CBrush black(RGB(0, 0, 0));
  preview.FillRect(&square, black);
  preview.ReleaseOutputDC();
  preview.ReleaseAttribDC();
  ::RestoreDC(screen.out, saved);
}

TEST(PreviewDC, ThePageIsScaledByTheResolutionsAndTheZoom) {
  const struct {
    int numerator, denominator;
    double scale;  // screen pixels per printer pixel
  } cases[] = {{1, 1, 96.0 / 150}, {2, 1, 2 * 96.0 / 150}, {1, 2, 96.0 / 300}};
  for (const auto& c : cases) {
    FakePrinter printer;
    Screen screen;
    CPreviewDC preview;
    DrawSquare(preview, printer, screen, c.numerator, c.denominator, RECT{0, 0, 400, 400});
    const int x0 = 10 + int(75 * c.scale), x1 = 10 + int(150 * c.scale);
    const int y0 = 20 + int(75 * c.scale), y1 = 20 + int(150 * c.scale);
    EXPECT_EQ(screen.At((x0 + x1) / 2, (y0 + y1) / 2), RGB(0, 0, 0)) << c.scale;
    EXPECT_EQ(screen.At(x0 - 3, (y0 + y1) / 2), RGB(255, 255, 255)) << c.scale;
    EXPECT_EQ(screen.At((x0 + x1) / 2, y1 + 3), RGB(255, 255, 255)) << c.scale;
    // Beside the paper the screen keeps its own pixels.
    EXPECT_EQ(screen.At(5, 5), RGB(128, 128, 128));
    const int right = 10 + int(300 * c.scale);
    if (right + 3 < 400) {
      EXPECT_EQ(screen.At(right + 3, 30), RGB(128, 128, 128)) << c.scale;
    }
  }
}

TEST(PreviewDC, OnlyTheShownPartIsDrawn) {
  FakePrinter printer;
  Screen screen;
  CPreviewDC preview;
  // At 2/1 the square covers about 106..202 horizontally; only x < 150 shows.
  DrawSquare(preview, printer, screen, 2, 1, RECT{0, 0, 150, 400});
  EXPECT_EQ(screen.At(140, 180), RGB(0, 0, 0));
  EXPECT_EQ(screen.At(160, 180), RGB(128, 128, 128));
  const CRect drawn = preview.GetDrawnArea();
  EXPECT_EQ(drawn.Width(), 0);  // released
}

TEST(PreviewDC, NothingIsDrawnWithoutAPrinterResolution) {
  Screen screen;
  HDC blind = ::CreateCompatibleDC(nullptr);
  ::SetDeviceCaps(blind, {{PHYSICALWIDTH, 300}, {PHYSICALHEIGHT, 450}});
  CPreviewDC preview;
  preview.SetAttribDC(blind);
  preview.SetOutputDC(screen.out);
  preview.SetScaleRatio(1, 1);
  EXPECT_EQ(preview.GetSafeHdc(), nullptr);
  preview.ReleaseOutputDC();
  EXPECT_EQ(screen.At(50, 50), RGB(128, 128, 128));
  ::DeleteDC(blind);
}

}  // namespace
