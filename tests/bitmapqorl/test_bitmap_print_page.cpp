// The image page on the print setup sheet against a private CUPS server,
// driven by scripted input: the resolutions shown, real size and full page,
// the open action's orientation, the proportion lock, the position picker,
// the cut-off parts in the preview, and the preview and the printed page
// agreeing on where the image lands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bitmapqorl/print/bitmap_print_page.h"
#include "bitmapqorl/print/viewer2d_printing.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_values.h"
#include "tests/bitmapqorl/bitmap_test_support.h"
#include "tests/bitmapqorl/print_sheet_support.h"

using namespace printsheet;

namespace {

struct PhotoPrinters {
  static std::vector<PrinterEntry> List() { return {{"Photo", false, true}}; }
};

class BitmapPrintPage : public SheetTest {};

// A darker green than full green, far from both white and the red of the cut-off parts; Greenish
// accepts it with some tolerance.
std::unique_ptr<CLayerBitmap> Image(int width, int height) {
  auto image = std::make_unique<CLayerBitmap>();
  const rgbPixel green{0, 160, 0};
  image->AddLayer(FilledBitmap<rgbBitmap>(width, height, green));
  return image;
}

// Only the horizontal resolution is set; the height of the real size is then worked out from it as
// well.
void SetResolution(CLayerBitmap& image, float x, unsigned unit) {
  CTagValue value;
  value.SetResolution(x);
  image.SetImageAttribute(FCC("RESX"), value);
  CTagValue u;
  u.SetUInt(unit);
  image.SetImageAttribute(FCC("RESU"), u);
}

// The image, its handler, its page and the sheet, as the viewer's print
// command builds them.
struct ImageSheet {
  // Members are initialised in the order of their declaration, and each needs the earlier ones:
  // the handler takes the image, the page takes both, the sheet takes the handler. Changing the
  // order of the fields would pass on objects not yet built.
  ImageSheet(std::unique_ptr<CLayerBitmap> picture, CWnd* owner, unsigned action = 1)
      : image(std::move(picture)), handler(image.get()), page(image.get(), &handler, nullptr),
        sheet(0, &handler, owner) {
    // The open action must be in the custom data before the sheet opens. The tests use 0 to leave
    // the paper's orientation alone, 1 to adjust and orient, and 2 for the full page.
    handler.GetCustomData().SetUInt(FCC("AUTM"), action);
    sheet.AddPage(&page);
  }
  // The page has a window only while the sheet is open, so the tests call this from the steps they
  // queue on the owner.
  HWND Item(int id) { return ::GetDlgItem(page.m_hWnd, id); }
  std::unique_ptr<CLayerBitmap> image;
  CPrintBitmapHandler handler;
  CPrintBitmapPage page;
  CGenericPrintSetupSheet sheet;
};

// Edge pixels blended with the paper count while they are mostly green: three quarters green and
// one quarter white gives about (64, 184, 64), which passes, while an even blend has red near 127
// and fails. White and red fail on their red part.
bool Greenish(COLORREF c) { return GetGValue(c) > 100 && GetRValue(c) < 90 && GetBValue(c) < 90; }

TEST_F(BitmapPrintPage, RealSizeFromTheResolutionAndTheInformationText) {
  const struct {
    float resolution;
    unsigned unit;
  } cases[] = {{300, 1}, {118.11f, 2}};
  for (const auto& c : cases) {
    auto image = Image(3000, 2000);
    SetResolution(*image, c.resolution, c.unit);
    ImageSheet s(std::move(image), &owner, 0);
    // The step is only queued here and runs while Run shows the sheet, so the objects it holds by
    // reference must live until Run returns.
    owner.steps.push_back([&] {
      EXPECT_TRUE(::IsWindowVisible(s.Item(IDC_PB_REAL_SIZE)));
      optiontest::Press(s.Item(IDC_PB_REAL_SIZE));
      const CFSize mm = s.handler.GetBitmapPrintSize(UNIT_MILLIMETER);
      EXPECT_NEAR(mm.cx, 254.0f, 0.05f);
      EXPECT_NEAR(mm.cy, 169.33f, 0.05f);
      const std::wstring info = TextOf(s.Item(IDC_PB_INFORMATION));
      const std::wstring head = c.unit == 1 ? L"Image 3000 x 2000\nImage resolution 300 dpi\n\nPrinted image resolution "
                                            : L"Image 3000 x 2000\nImage resolution 118 dpi\n\nPrinted image resolution ";
      // Only the beginning is compared, since the printed resolution that follows is a number this
      // test leaves open.
      EXPECT_EQ(info.substr(0, head.size()), head) << c.unit;
      EXPECT_NE(info.find(L"Printer resolution: 150 dpi"), std::wstring::npos) << info;
      EXPECT_EQ(TextOf(s.Item(IDC_PB_DIMENSIONS)), L"Dimensions (in mm)");
    });
    EXPECT_EQ(Run(s.sheet), IDCANCEL);
  }
}

TEST_F(BitmapPrintPage, WithoutResolutionTheRealSizeIsUnknownAndTheFullPageServes) {
  ImageSheet s(Image(400, 300), &owner, 2);
  owner.steps.push_back([&] {
    EXPECT_FALSE(::IsWindowVisible(s.Item(IDC_PB_REAL_SIZE)));
    EXPECT_NE(TextOf(s.Item(IDC_PB_INFORMATION)).find(L"Image resolution Unknown dpi"), std::wstring::npos);
    const CFRect area = s.handler.GetDocumentArea(UNIT_MILLIMETER, 0xFFFFFFFFu);
    const CFSize mm = s.handler.GetBitmapPrintSize(UNIT_MILLIMETER);
    EXPECT_NEAR(mm.cx, area.Width(), 0.01f);
    // The image is 4:3 and the area's width is the limit, so the height is three quarters of it:
    // 142.5 mm for a width of 190.
    EXPECT_NEAR(mm.cy, area.Width() * 300 / 400, 0.01f);
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(BitmapPrintPage, TheDimensionsCaptionFollowsTheUnitAfterTheSettingsAreReread) {
  ImageSheet s(Image(400, 300), &owner, 0);
  owner.steps.push_back([&] {
    EXPECT_EQ(TextOf(s.Item(IDC_PB_DIMENSIONS)), L"Dimensions (in mm)");
    // The settings are reread first because the caption must still follow a change of unit
    // afterwards.
    s.page.ReinitDialog(s.handler.GetCustomData());
    s.sheet.SetCurrentUnit(UNIT_INCH);
    EXPECT_EQ(TextOf(s.Item(IDC_PB_DIMENSIONS)), L"Dimensions (in in)");
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(BitmapPrintPage, AdjustAndOrientTurnsATallImagePortraitAndFitsItsHeight) {
  ImageSheet s(Image(1000, 2000), &owner, 1);
  // Starts from the other orientation, so that the value 1 found in the step can only come from
  // the open action.
  s.handler.SetOrientation(0);
  owner.steps.push_back([&] {
    EXPECT_EQ(s.handler.GetOrientation(), 1);
    const CFRect area = s.handler.GetDocumentArea(UNIT_MILLIMETER, 0xFFFFFFFFu);
    const CFSize mm = s.handler.GetBitmapPrintSize(UNIT_MILLIMETER);
    EXPECT_NEAR(mm.cy, area.Height(), 0.01f);
    EXPECT_NEAR(mm.cx, area.Height() / 2, 0.01f);
    // Rotating the paper keeps the action's fit in the new orientation.
    optiontest::Press(s.Item(IDC_PB_ROTATE));
    EXPECT_EQ(s.handler.GetOrientation(), 0);
    // The area is read again because turning the paper exchanges its sides; the earlier rectangle
    // no longer applies.
    const CFRect wide = s.handler.GetDocumentArea(UNIT_MILLIMETER, 0xFFFFFFFFu);
    EXPECT_NEAR(s.handler.GetBitmapPrintSize(UNIT_MILLIMETER).cy, wide.Height(), 0.01f);
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(BitmapPrintPage, TheProportionLockFollowsTheEditedSide) {
  ImageSheet s(Image(2000, 1000), &owner, 0);
  owner.steps.push_back([&] {
    EXPECT_EQ(::SendMessageW(s.Item(IDC_PB_KEEP_PROPORTIONS), BM_GETCHECK, 0, 0), BST_CHECKED);
    // The image is twice as wide as high. A height of 100 therefore sets the width to 200, in the
    // handler and in the other field, and a width of 60 below sets the height to 30.
    TypeInto(s.Item(IDC_PB_HEIGHT), L"100");
    EXPECT_NEAR(s.handler.GetBitmapPrintSize(UNIT_MILLIMETER).cx, 200.0f, 0.01f);
    EXPECT_EQ(TextOf(s.Item(IDC_PB_WIDTH)), L"200.00");
    TypeInto(s.Item(IDC_PB_WIDTH), L"60");
    EXPECT_NEAR(s.handler.GetBitmapPrintSize(UNIT_MILLIMETER).cy, 30.0f, 0.01f);
    // Unlocked, the sides go their own ways.
    optiontest::Press(s.Item(IDC_PB_KEEP_PROPORTIONS));
    // With the lock off, the width stays at the 60 typed before.
    TypeInto(s.Item(IDC_PB_HEIGHT), L"50");
    const CFSize mm = s.handler.GetBitmapPrintSize(UNIT_MILLIMETER);
    EXPECT_NEAR(mm.cx, 60.0f, 0.01f);
    EXPECT_NEAR(mm.cy, 50.0f, 0.01f);
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(BitmapPrintPage, OversizedImagesShowTheirCutOffPartsInRed) {
  ImageSheet s(Image(100, 100), &owner, 0);
  owner.steps.push_back([&] {
    // Larger than the paper in both directions, so parts are cut off wherever the image is placed.
    s.handler.SetBitmapPrintSize(UNIT_MILLIMETER, CFSize(400, 400));
    s.handler.SetFlag(PRINT_PAGE_HIDE_CLIP_AREA, 1);
    s.handler.SetFlag(PRINT_PAGE_HIDE_OVERFLOW, 1);
    // With the overflow hidden there must be no red at all; this makes sure that the red counted
    // after the flag is cleared comes from the cut-off parts.
    EXPECT_EQ(PreviewPicture(s.sheet.GetPreview()).Count(RGB(255, 0, 0)), 0);
    s.handler.SetFlag(PRINT_PAGE_HIDE_OVERFLOW, 0);
    EXPECT_GT(PreviewPicture(s.sheet.GetPreview()).Count(RGB(255, 0, 0)), 0);
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

}  // namespace

// The preview and the printed page of the same settings.
class BitmapPrintPageJob : public SheetTestOf<PhotoPrinters> {};

TEST_F(BitmapPrintPageJob, ThePreviewAndThePrintedPagePutTheImageInTheSamePlace) {
  ImageSheet s(Image(200, 100), &owner, 0);
  // Filled in by the step and compared after the sheet has closed. It is kept in millimetres
  // because the preview and the rasterised page have different pixel sizes.
  CFRect shown;  // the image's box in the preview, millimetres from the paper's corner
  owner.steps.push_back([&] {
    // The picker's bottom-right cell.
    RECT r;
    ::GetWindowRect(s.Item(IDC_PB_POSITION), &r);
    // Five sixths of the way across and down is the middle of the last cell in a grid of three by
    // three.
    wintest::Click(POINT{r.left + (r.right - r.left) * 5 / 6, r.top + (r.bottom - r.top) * 5 / 6});
    wintest::Pump();
    EXPECT_EQ(s.handler.GetBitmapPosition(), 36);
    // The proportions are locked, so the 200 x 100 image becomes 80 x 40 mm, the size expected
    // below.
    TypeInto(s.Item(IDC_PB_WIDTH), L"80");
    CPrintPreviewButton& preview = s.sheet.GetPreview();
    PreviewPicture picture(preview);
    const CRect view = preview.ViewRect();
    CRect page = preview.PageRect();
    // The page rectangle is relative to the view, so it is moved to the coordinates in which the
    // picture's pixels are read.
    page.OffsetRect(view.left, view.top);
    const CFSize paper = s.handler.GetPaperSize(UNIT_MILLIMETER);
    // The box starts inside out, so the first green pixel sets all four sides. If there is none,
    // right stays at -1, which the check after the loops catches.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (int y = page.top; y < page.bottom; ++y) {
      for (int x = page.left; x < page.right; ++x) {
        if (!Greenish(::GetPixel(picture.dc, x, y))) continue;
        // The right and bottom sides are one past the last green pixel, so that the differences
        // are full widths and heights.
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
    // A failure here leaves only the lambda, before OK is pressed.
    ASSERT_GE(right, 0);
    const float mmX = paper.cx / float(page.Width()), mmY = paper.cy / float(page.Height());
    shown = CFRect((left - page.left) * mmX, (top - page.top) * mmY, (right - page.left) * mmX,
                   (bottom - page.top) * mmY);
    optiontest::Press(::GetDlgItem(s.sheet.m_hWnd, IDOK));
  });
  ASSERT_EQ(s.sheet.DoModal(), IDOK);
  // OK only closes the sheet with its settings; the page is printed by this separate call.
  ASSERT_EQ(s.sheet.DoPrint(1), PRINT_RESULT_DONE);
  // Where the image should be: the area's bottom-right corner.
  const CFRect area = s.handler.GetDocumentArea(UNIT_MILLIMETER, 0xFFFFFFFFu);
  EXPECT_NEAR(shown.right, area.right, 1.0f);
  EXPECT_NEAR(shown.bottom, area.bottom, 1.0f);
  EXPECT_NEAR(shown.left, area.right - 80, 1.0f);
  EXPECT_NEAR(shown.top, area.bottom - 40, 1.0f);
  const std::vector<std::string> jobs = server->Jobs("Photo", 1);
  ASSERT_EQ(jobs.size(), 1u);
  if (access("/usr/bin/pdftoppm", X_OK) != 0) GTEST_SKIP() << "poppler-utils are not available";
  const PageRaster raster = RasteriseFirstPage(jobs[0]);
  ASSERT_GT(raster.width, 0);
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      // The raster has ten pixels to the millimetre and At takes millimetres, so column 1905 is
      // read at 190.5 mm. The same division turns the box back into millimetres below.
      if (!Greenish(raster.At(x / 10.0f, y / 10.0f))) continue;
      left = std::min(left, x), right = std::max(right, x + 1);
      top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
  }
  ASSERT_GE(right, 0);
  EXPECT_NEAR(left / 10.0f, shown.left, 1.0f);
  EXPECT_NEAR(top / 10.0f, shown.top, 1.0f);
  EXPECT_NEAR(right / 10.0f, shown.right, 1.0f);
  EXPECT_NEAR(bottom / 10.0f, shown.bottom, 1.0f);
}

// The viewer's print command through the hooks the print library installs:
// OK prints one page, Cancel prints nothing.
TEST_F(BitmapPrintPageJob, TheViewerPrintsThroughTheInstalledHooks) {
  EXPECT_TRUE(IsViewer2DPrintPossible());
  std::unique_ptr<CLayerBitmap> image = Image(120, 80);
  // The server may already hold jobs from another test, so the checks compare with this count
  // instead of a fixed number.
  const size_t before = server->Jobs("Photo", 0).size();
  owner.steps.push_back([&] {
    // The sheet is created inside PrintViewer2DLayers, so the test has no object for it and finds
    // its window as the owner's last active popup.
    HWND sheet = ::GetLastActivePopup(owner.m_hWnd);
    optiontest::Press(::GetDlgItem(sheet, IDCANCEL));
  });
  PrintViewer2DLayers(*image, &owner);
  EXPECT_EQ(server->Jobs("Photo", 0).size(), before);
  owner.steps.push_back([&] {
    HWND sheet = ::GetLastActivePopup(owner.m_hWnd);
    optiontest::Press(::GetDlgItem(sheet, IDOK));
  });
  PrintViewer2DLayers(*image, &owner);
  EXPECT_EQ(server->Jobs("Photo", before + 1).size(), before + 1);
}
