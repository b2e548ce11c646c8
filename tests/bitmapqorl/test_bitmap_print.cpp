// Printing an image: its real size from the resolution, the fit to the
// document area, its place inside the margins, the cut-off parts in red,
// and the job's PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmapqorl/print/bitmap_print.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_values.h"
#include "tests/bitmapqorl/bitmap_test_support.h"
#include "tests/bitmapqorl/print_test_support.h"

namespace {

// The fill is uniform, so one sampled pixel is enough to tell the picture from white paper and
// from the red overflow.
std::unique_ptr<CLayerBitmap> Image(int width, int height, rgbPixel fill) {
  auto image = std::make_unique<CLayerBitmap>();
  image->AddLayer(FilledBitmap<rgbBitmap>(width, height, fill));
  return image;
}

// The resolution is stored as three separate attributes, and the unit number decides how the other
// two are read: 1 per inch, 2 per centimetre, as the cases below show.
void SetResolution(CLayerBitmap& image, float x, float y, unsigned unit) {
  CTagValue value;
  value.SetResolution(x);
  image.SetImageAttribute(FCC("RESX"), value);
  value.SetResolution(y);
  image.SetImageAttribute(FCC("RESY"), value);
  CTagValue u;
  u.SetUInt(unit);
  image.SetImageAttribute(FCC("RESU"), u);
}

TEST(BitmapPrintSize, RealSizeFromTheResolution) {
  struct Case {
    float x, y;
    unsigned unit;
    float width, height;
  } cases[] = {
      {300, 300, 1, 254.0f, 169.333f},      // per inch
      {118.11f, 0, 2, 254.0f, 169.333f},    // per centimetre, y from x
      {10, 20, 3, 300.0f, 100.0f},          // other units: dots per millimetre
  };
  // At 300 per inch, 3000 pixels are 10 inches or 254 mm, and 2000 pixels are 169.33 mm. At 118.11
  // per centimetre the width is 25.4 cm, the same. With unit 3 the axes differ: 3000 / 10 = 300 mm
  // and 2000 / 20 = 100 mm.
  for (const Case& c : cases) {
    auto image = Image(3000, 2000, {0, 0, 0});
    SetResolution(*image, c.x, c.y, c.unit);
    CFSize mm;
    ASSERT_TRUE(CPrintBitmapHandler::RealSize(*image, mm));
    EXPECT_NEAR(mm.cx, c.width, 0.05f);
    EXPECT_NEAR(mm.cy, c.height, 0.05f);
  }
  auto unknown = Image(10, 10, {0, 0, 0});
  CFSize mm;
  EXPECT_FALSE(CPrintBitmapHandler::RealSize(*unknown, mm));
  // A stored resolution of zero on both axes counts as unknown, just like missing attributes.
  SetResolution(*unknown, 0, 0, 1);
  EXPECT_FALSE(CPrintBitmapHandler::RealSize(*unknown, mm));
}

TEST(BitmapPrintSize, FitToTheDocumentArea) {
  const CFRect area(10, 10, 200, 287);  // 190 x 277
  // The height limits a tall image: 277 mm for 2000 pixels gives 138.5 mm for 1000, which fits in
  // 190. For the wide image below the width limits: 190 mm across, 95 down.
  CFSize s = CPrintBitmapHandler::FitToArea(area, 1000, 2000, true);
  EXPECT_FLOAT_EQ(s.cy, 277.0f);
  EXPECT_FLOAT_EQ(s.cx, 138.5f);
  s = CPrintBitmapHandler::FitToArea(area, 2000, 1000, true);
  EXPECT_FLOAT_EQ(s.cx, 190.0f);
  EXPECT_FLOAT_EQ(s.cy, 95.0f);
  // With false the height is the area's full 277 mm even for a wide image, where the fit above
  // stopped at 95.
  s = CPrintBitmapHandler::FitToArea(area, 2000, 1000, false);
  EXPECT_FLOAT_EQ(s.cy, 277.0f);
}

struct PhotoPrinters {
  static std::vector<PrinterEntry> List() { return {{"Photo", false, true}}; }
};
using BitmapPrintTest = PrintServerTest<PhotoPrinters>;

TEST_F(BitmapPrintTest, DocumentNameAndClass) {
  auto image = Image(4, 4, {0, 0, 0});
  CPrintBitmapHandler plain(image.get());
  EXPECT_EQ(plain.GetHandlerClass(), FCC("BMTP"));
  // The default name is read from a handler whose image has no file name and reused below, so only
  // its ending is fixed here.
  const std::wstring base(static_cast<const wchar_t*>(plain.GetDocumentName()));
  EXPECT_EQ(base.substr(base.size() - 4), L" doc");
  CTagValue name;
  name.SetText(L"/photos/holiday/beach.jpg");
  image->SetImageAttribute(FCC("FLNM"), name);
  // This handler is made after the file name is set. Only the last part of the path is shown,
  // followed by the default name in brackets.
  CPrintBitmapHandler named(image.get());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(named.GetDocumentName())), L"beach.jpg (" + base + L")");
}

// The image drawn onto a memory DC of the paper in printer pixels.
struct PaperCanvas {
  explicit PaperCanvas(CPrintBitmapHandler& h) {
    const CFSize paper = h.GetPaperSize(UNIT_PIXEL);
    width = int(paper.cx), height = int(paper.cy);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(dc, width, height);
    dc.SelectObject(&bitmap);
  }
  // Takes millimetres from the paper's top-left corner and truncates to whole printer pixels. The
  // tests therefore sample about a millimetre away from an edge, not on it.
  COLORREF At(CPrintBitmapHandler& h, float xMm, float yMm) {
    const CFSize p = h.ConvertUnits(UNIT_MILLIMETER, UNIT_PIXEL, CFSize(xMm, yMm));
    return ::GetPixel(dc, int(p.cx), int(p.cy));
  }
  CDC dc;
  CBitmap bitmap;
  int width = 0, height = 0;
};

TEST_F(BitmapPrintTest, PlacesTheImageAtItsPositionInsideTheMargins) {
  auto image = Image(100, 50, {0, 0, 255});
  CPrintBitmapHandler h(image.get());
  ASSERT_EQ(h.IsValidPrinter(), 1);
  h.SetFormID(DMPAPER_A4, 1);
  h.SetMargins(UNIT_MILLIMETER, CFRect(20, 20, 20, 20));  // area 20..190 x 20..277
  h.SetBitmapPrintSize(UNIT_MILLIMETER, CFSize(40, 20));
  struct Case {
    int position;
    float insideX, insideY;    // a point of the picture
    float outsideX, outsideY;  // a point just beside it
  } cases[] = {
      {kBitmapLeft | kBitmapTop, 21, 21, 61, 21},
      {kBitmapRight | kBitmapBottom, 189, 276, 149, 276},
      {kBitmapCentre | kBitmapMiddle, 105, 148.5f, 105, 160},
  };
  // The 40 x 20 mm picture covers x 20..60 at the left and x 150..190, y 257..277 at the bottom
  // right. Centred on (105, 148.5) it covers y 138.5..158.5, so the point at y 160 lies just below
  // it.
  for (const Case& c : cases) {
    PaperCanvas canvas(h);
    h.SetBitmapPosition(c.position);
    EXPECT_EQ(h.Print(canvas.dc, 1, kPrintDrawPreview | kPrintDrawWhitePaper, nullptr), 1);
    EXPECT_EQ(canvas.At(h, c.insideX, c.insideY), RGB(0, 0, 255)) << c.position;
    EXPECT_EQ(canvas.At(h, c.outsideX, c.outsideY), RGB(255, 255, 255)) << c.position;
  }
}

TEST_F(BitmapPrintTest, CutOffPartsAreRedAndNeverPrinted) {
  auto image = Image(100, 100, {0, 255, 0});
  CPrintBitmapHandler h(image.get());
  h.SetFormID(DMPAPER_A4, 1);
  h.SetMargins(UNIT_MILLIMETER, CFRect(20, 20, 20, 20));
  h.SetBitmapPrintSize(UNIT_MILLIMETER, CFSize(100, 100));
  h.SetBitmapPosition(kBitmapLeft | kBitmapTop);
  {
    // A picture wider than the area, from its top-left corner.
    PaperCanvas canvas(h);
    // The picture now covers x 20..320 and y 20..120, while the area ends at x 190 and the A4
    // paper at 210. The points at x 200 therefore lie in the right margin, over a part of the
    // picture that is cut off.
    h.SetBitmapPrintSize(UNIT_MILLIMETER, CFSize(300, 100));  // wider than the 170 mm area
    h.Print(canvas.dc, 1, kPrintDrawPreview | kPrintDrawWhitePaper | kPrintDrawOverflow, nullptr);
    EXPECT_EQ(canvas.At(h, 100, 50), RGB(0, 255, 0));    // inside the area
    EXPECT_EQ(canvas.At(h, 200, 50), RGB(255, 0, 0));    // beyond the right margin: red
    EXPECT_EQ(canvas.At(h, 200, 110), RGB(255, 0, 0));   // down to the picture's own bottom
    EXPECT_EQ(canvas.At(h, 100, 130), RGB(255, 255, 255));  // below the picture: nothing
  }
  {
    // Onto the printer: only the part inside the area, nothing red.
    PaperCanvas canvas(h);
    // The handler still has the 300 x 100 mm size from the block above; only the drawing flags
    // differ. At x 200 the picture is clipped at the margin and the white paper shows.
    h.Print(canvas.dc, 1, kPrintDrawPrinter | kPrintDrawWhitePaper, nullptr);
    EXPECT_EQ(canvas.At(h, 100, 50), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(h, 200, 50), RGB(255, 255, 255));
  }
}

TEST_F(BitmapPrintTest, TheJobsPageShowsTheImageWhereItWasPlaced) {
  auto image = Image(300, 200, {255, 0, 0});
  SetResolution(*image, 300, 300, 1);  // 25.4 x 16.93 mm
  CPrintBitmapHandler h(image.get());
  h.SetFormID(DMPAPER_A4, 1);
  h.SetMargins(UNIT_MILLIMETER, CFRect(10, 10, 10, 10));
  CFSize real;
  ASSERT_TRUE(CPrintBitmapHandler::RealSize(*image, real));
  h.SetBitmapPrintSize(UNIT_MILLIMETER, real);
  h.SetBitmapPosition(kBitmapRight | kBitmapBottom);
  ASSERT_EQ(h.DoPrint(nullptr, 1), PRINT_RESULT_DONE);
  const std::vector<std::string> jobs = server->Jobs("Photo", 1);
  ASSERT_EQ(jobs.size(), 1u);
  // The skip comes after the job count, so the printing itself is still tested where the PDF
  // cannot be rasterised.
  if (access("/usr/bin/pdftoppm", X_OK) != 0) GTEST_SKIP() << "poppler-utils are not available";
  const PageRaster raster = RasteriseFirstPage(jobs[0]);
  ASSERT_GT(raster.width, 0);
  auto at = [&](float xMm, float yMm) { return raster.At(xMm, yMm); };
  // The bottom-right corner of the area is at (200, 287) mm.
  EXPECT_EQ(at(199, 286), RGB(255, 0, 0));
  // The picture covers x 174.6..200 and y about 270.1..287. This point is just inside its top-left
  // corner; the next three lie to its left, above it and in the right margin.
  EXPECT_EQ(at(175.5f, 271), RGB(255, 0, 0));
  EXPECT_EQ(at(173.5f, 280), RGB(255, 255, 255));
  EXPECT_EQ(at(190, 268), RGB(255, 255, 255));
  EXPECT_EQ(at(201, 286), RGB(255, 255, 255));
}

}  // namespace
