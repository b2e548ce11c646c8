// The print engine against a private CUPS server: printers, papers, units,
// margins, page order of two-sided jobs, stopped and failed jobs, and the
// PDF a job leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmapqorl/print/print_handler.h"
#include "tests/bitmapqorl/print_test_support.h"

namespace {

// A document of a number of pages that records what is drawn.
class PagedHandler : public CPrintGenericHandler {
 public:
  int pages = 1;
  // Pages count from 1, so the default 0 matches none and the job runs through.
  int stopAt = 0;                              // Print answers 0 on that page
  std::vector<int> printed;                    // pages drawn, -1 for the turn prompt
  std::function<void(int)> onPage;             // runs as a page is drawn
  int GetPageNbr() override { return pages; }
  int Print(CDC& dc, int page, int flags, CPrintStatus* status) override {
    // Recorded before the hook and the stop check, so a page that stops the job still appears in
    // the list.
    printed.push_back(page);
    if (onPage) onPage(page);
    if (page == stopAt) return 0;
    // A black square from 20 mm to 60 mm of the paper's corner.
    const CFRect square = ConvertUnits(UNIT_MILLIMETER, UNIT_PIXEL, CFRect(20, 20, 60, 60));
    const RECT r{int(square.left), int(square.top), int(square.right), int(square.bottom)};
    CBrush black(RGB(0, 0, 0));
    dc.FillRect(&r, black);
    return CPrintGenericHandler::Print(dc, page, flags, status);
  }
  using CPrintGenericHandler::DoPrint;

 protected:
  // The marker goes into the same list as the pages, which lets a test check where the turn falls
  // between them.
  void PromptTurnPages(CWnd*) override { printed.push_back(-1); }
  void ReportNoPrinter() override { ++noPrinter; }

 public:
  int noPrinter = 0;
};

// Printers the fixture's server starts with: Office is the default, and Duplex is the one whose
// driver can print on both sides.
struct HandlerPrinters {
  static std::vector<PrinterEntry> List() { return {{"Office", false, true}, {"Duplex", true, false}}; }
};
using PrintHandlerTest = PrintServerTest<HandlerPrinters>;

TEST_F(PrintHandlerTest, OpensTheDefaultPrinterAndListsPrintersAndPapers) {
  EXPECT_EQ(CPrintGenericHandler::IsPrintPossible(), 1);
  PagedHandler h;
  // No name was set, so this opens the server's default printer; the name is read only afterwards.
  ASSERT_EQ(h.IsValidPrinter(), 1);
  EXPECT_EQ(std::wstring(h.GetPrinterName()), L"Office");
  CStringArray names;
  // An impossible index, so the lookup below works only if the call fills in the position of the
  // current printer.
  int current = -1;
  ASSERT_EQ(h.GetPrinterNames(names, current), 2);
  EXPECT_EQ(std::wstring(names[current]), L"Office");
  EXPECT_EQ(h.GetDevModeSize(), 220);
  CStringArray papers;
  CWordArray ids;
  ASSERT_EQ(h.GetPaperForms(papers, ids, current), 2);
  ASSERT_EQ(ids.GetSize(), 2);
  EXPECT_EQ(ids[current], h.GetFormID());
  EXPECT_FALSE(papers[0].IsEmpty());
  EXPECT_EQ(ids[0], DMPAPER_A4);
  EXPECT_EQ(ids[1], DMPAPER_LETTER);
  h.SetFormID(DMPAPER_A4, 1);
  EXPECT_EQ(h.GetFormID(), DMPAPER_A4);
  const CFSize a4 = h.GetPaperSize(UNIT_MILLIMETER);
  EXPECT_NEAR(a4.cx, 210.0f, 0.3f);
  EXPECT_NEAR(a4.cy, 297.0f, 0.3f);
  // The printer leaves 5 mm unprintable at the edges, so the right limit on A4 is 210 - 5 = 205,
  // measured from the paper's corner and not as a width.
  const CFRect printable = h.GetPrintableArea(UNIT_MILLIMETER);
  EXPECT_NEAR(printable.left, 5.0f, 0.3f);
  EXPECT_NEAR(printable.top, 5.0f, 0.3f);
  EXPECT_NEAR(printable.right, 205.0f, 0.3f);
  // Letter by its id, and landscape turns the paper.
  h.SetFormID(DMPAPER_LETTER, 1);
  EXPECT_NEAR(h.GetPaperSize(UNIT_INCH).cx, 8.5f, 0.02f);
  EXPECT_TRUE(h.SetOrientation(0));
  // The result tells whether anything changed: the first call turns the paper, the second finds it
  // already landscape.
  EXPECT_FALSE(h.SetOrientation(0));
  EXPECT_NEAR(h.GetPaperSize(UNIT_INCH).cx, 11.0f, 0.02f);
  // A paper the printer does not offer falls back to the current one.
  h.SetFormID(DMPAPER_A3, 1);
  EXPECT_EQ(h.GetFormID(), DMPAPER_LETTER);
}

TEST_F(PrintHandlerTest, UnitsAndMargins) {
  PagedHandler h;
  ASSERT_EQ(h.IsValidPrinter(), 1);
  h.SetFormID(DMPAPER_A4, 1);
  EXPECT_FLOAT_EQ(h.ConvertUnits(UNIT_CENTIMETER, UNIT_INCH, CFSize(2.54f, 2.54f)).cx, 1.0f);
  const float dpi = h.GetPrinterResolution(UNIT_INCH).cx;
  // One inch worth of pixels is 25.4 mm at whatever resolution the printer reports, so the check
  // does not depend on the driver.
  EXPECT_FLOAT_EQ(h.ConvertUnits(UNIT_PIXEL, UNIT_MILLIMETER, CFSize(dpi, dpi)).cy, 25.4f);
  // Metres are not converted: the result is 0, not 1000.
  EXPECT_FLOAT_EQ(h.ConvertUnits(UNIT_METER, UNIT_MILLIMETER, CFSize(1, 1)).cx, 0.0f);
  // Pixels are not accepted as the current unit; centimetres are reported afterwards.
  h.SetCurrentUnit(UNIT_PIXEL);
  EXPECT_EQ(h.GetCurrentUnit(), UNIT_CENTIMETER);
  h.SetCurrentUnit(UNIT_INCH);
  EXPECT_EQ(h.GetCurrentUnit(), UNIT_INCH);

  const float width = h.GetPaperSize(UNIT_MILLIMETER).cx;
  // The rectangle carries four distances from the paper's edges, not corners. On A4, about 210 mm
  // wide, left 150 and right 100 overlap, so left is kept and right shrinks to 60. A left margin
  // of 300 is cut to 210, leaving 0 for the right, and a negative one becomes 0.
  struct Case {
    CFRect in;
    float left, right;
  } cases[] = {
      {CFRect(150, 10, 100, 10), 150, width - 150},
      {CFRect(width + 90, 10, 0, 10), width, 0},
      {CFRect(-5, 10, 20, 10), 0, 20},
  };
  for (const Case& c : cases) {
    h.SetMargins(UNIT_MILLIMETER, c.in);
    const CFRect m = h.GetMargins(UNIT_MILLIMETER, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(m.left, c.left);
    EXPECT_FLOAT_EQ(m.right, c.right);
  }
  // False means no change: the last row above was clamped to exactly these margins. Adding a row
  // after it would break this check.
  EXPECT_FALSE(h.SetMargins(UNIT_MILLIMETER, CFRect(0, 10, 20, 10)));
}

// One printing run and its expected outcome. The printed list uses -1 for the turn prompt, and
// jobs is how many separate print jobs the printer should receive.
struct TwoSideCase {
  const char* name;
  int pages;
  bool twoSided;
  _PRINT_TWOSIDE_MODE mode;
  int from, to;  // range mode when from > 0
  std::vector<int> printed;
  size_t jobs;
};

class TwoSidedPrinting : public PrintHandlerTest, public testing::WithParamInterface<TwoSideCase> {};

TEST_P(TwoSidedPrinting, PrintsThePagesInOrderAsJobs) {
  const TwoSideCase& c = GetParam();
  // Each case gets its own printer, so jobs from one case cannot be counted in another.
  const std::string printer = std::string("Q") + c.name;
  ASSERT_TRUE(server->AddPrinter(printer, false, false));
  PagedHandler h;
  h.SetPrinterName(CXTString<wchar_t>(std::wstring(printer.begin(), printer.end()).c_str()));
  ASSERT_EQ(h.IsValidPrinter(), 1);
  // Two-sided printing takes effect only with this flag.
  h.Init(PRINT_PAGE_MULTI_PAGE);
  h.pages = c.pages;
  h.EnableTwoSide(c.twoSided);
  h.SetTwoSideMode(c.mode);
  if (c.from > 0) {
    h.SetPrintedPageMode(PRINT_PAGES_RANGE);
    h.SetPrintedPageRange(c.from, c.to);
  }
  EXPECT_EQ(h.DoPrint(nullptr, 1), PRINT_RESULT_DONE);
  EXPECT_EQ(h.printed, c.printed);
  EXPECT_FALSE(h.IsPrinting());
  const std::vector<std::string> jobs = server->Jobs(printer, c.jobs);
  EXPECT_EQ(jobs.size(), c.jobs);
}

// Odd then even sends 1, 3, asks for the turn, then sends 2, 4 as a second job. Odd and even
// follow the page number, not the place in the range, so 2 to 5 gives 3 and 5. A single page has
// no even side, hence no prompt and one job. With two-sided printing off, the odd mode is ignored.
INSTANTIATE_TEST_SUITE_P(
    Modes, TwoSidedPrinting,
    testing::Values(TwoSideCase{"OddThenEven", 4, true, PRINT_TWOSIDE_ODD_THEN_EVEN, 0, 0, {1, 3, -1, 2, 4}, 2},
                    TwoSideCase{"OddOnly", 4, true, PRINT_TWOSIDE_ODD, 0, 0, {1, 3}, 1},
                    TwoSideCase{"EvenOnly", 4, true, PRINT_TWOSIDE_EVEN, 0, 0, {2, 4}, 1},
                    TwoSideCase{"RangeOdd", 6, true, PRINT_TWOSIDE_ODD, 2, 5, {3, 5}, 1},
                    TwoSideCase{"OnePage", 1, true, PRINT_TWOSIDE_ODD_THEN_EVEN, 0, 0, {1}, 1},
                    TwoSideCase{"OneSided", 3, false, PRINT_TWOSIDE_ODD, 0, 0, {1, 2, 3}, 1}),
    [](const testing::TestParamInfo<TwoSideCase>& info) { return std::string(info.param.name); });

TEST_F(PrintHandlerTest, PageCountsOfOneSideAndMirroredMargins) {
  PagedHandler h;
  h.Init(PRINT_PAGE_MULTI_PAGE);
  h.pages = 5;
  h.EnableTwoSide(1);
  h.SetTwoSideMode(PRINT_TWOSIDE_ODD);
  // With argument 1 the count covers the selected side: 1, 3, 5 make three odd pages and 2, 4 two
  // even ones. With 0 it is the whole document.
  EXPECT_EQ(h.GetPageNbrToPrint(1), 3);
  h.SetTwoSideMode(PRINT_TWOSIDE_EVEN);
  EXPECT_EQ(h.GetPageNbrToPrint(1), 2);
  EXPECT_EQ(h.GetPageNbrToPrint(0), 5);
  h.EnableMirrorMargins(1);
  h.SetMargins(UNIT_MILLIMETER, CFRect(30, 10, 10, 10));
  // Mirroring swaps left and right on even pages, so page 2 starts at the 10 mm right margin while
  // page 1 keeps 30.
  EXPECT_FLOAT_EQ(h.GetDocumentArea(UNIT_MILLIMETER, 2).left, 10.0f);
  EXPECT_FLOAT_EQ(h.GetDocumentArea(UNIT_MILLIMETER, 1).left, 30.0f);
  EXPECT_FLOAT_EQ(h.GetMargins(UNIT_MILLIMETER, 0xFFFFFFFFu).left, 30.0f);
  // Without the multi-page flag nothing is two-sided.
  h.Init(0);
  EXPECT_EQ(h.IsTwoSideEnabled(0), 0);
  // Mirroring is still switched on, but without the multi-page flag page 2 is no longer swapped.
  EXPECT_FLOAT_EQ(h.GetDocumentArea(UNIT_MILLIMETER, 2).left, 30.0f);
}

TEST_F(PrintHandlerTest, DriverDuplexPrintsEveryPageInOneJob) {
  PagedHandler h;
  h.SetPrinterName(L"Duplex");
  ASSERT_EQ(h.IsValidPrinter(), 1);
  EXPECT_EQ(h.DriverSupportTwoSidedMode(), 1);
  // Being able to print duplex and having it selected are separate; the selection comes from
  // dmDuplex in the driver settings, edited below.
  EXPECT_EQ(h.DriverSelectTwoSidedMode(), 0);
  DEVMODEW* dm = h.LockDevMode();
  dm->dmDuplex = DMDUP_VERTICAL;
  // Every lock is paired with an unlock; these tests pass 1 after changing the block and 0 after
  // only reading it.
  h.UnlockDevMode(1);
  EXPECT_EQ(h.DriverSelectTwoSidedMode(), 1);
  h.Init(PRINT_PAGE_MULTI_PAGE);
  h.pages = 4;
  h.EnableTwoSide(1);
  h.EnableMirrorMargins(1);
  // Once the driver does the duplex work, the handler's own two-sided and mirror modes report off
  // even though both were enabled. Otherwise the pages would be split into odd and even runs as
  // well.
  EXPECT_EQ(h.IsTwoSideEnabled(0), 0);
  EXPECT_EQ(h.IsMirrorMarginsEnabled(1), 0);
  EXPECT_EQ(h.DoPrint(nullptr, 1), PRINT_RESULT_DONE);
  EXPECT_EQ(h.printed, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(server->Jobs("Duplex", 1).size(), 1u);
}

TEST_F(PrintHandlerTest, AJobLeavesAPdfOfItsPagesAndPaper) {
  ASSERT_TRUE(server->AddPrinter("Pdf", false, false));
  PagedHandler h;
  h.SetPrinterName(L"Pdf");
  h.pages = 2;
  h.SetFormID(DMPAPER_A4, 1);
  // Zero copies is raised to one.
  h.SetCopies(0);
  EXPECT_EQ(h.GetCopies(), 1);
  ASSERT_EQ(h.DoPrint(nullptr, 1), PRINT_RESULT_DONE);
  const std::vector<std::string> jobs = server->Jobs("Pdf", 1);
  ASSERT_EQ(jobs.size(), 1u);
  std::ifstream file(jobs[0], std::ios::binary);
  std::string head(5, '\0');
  file.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // Placed after the checks that need no tools, so job count and PDF signature are verified even
  // where the rest is skipped.
  if (access("/usr/bin/pdfinfo", X_OK) != 0 || access("/usr/bin/pdftoppm", X_OK) != 0) {
    GTEST_SKIP() << "poppler-utils are not available";
  }
  const std::string info = RunText("pdfinfo '" + jobs[0] + "'");
  const size_t pagesAt = info.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos) << info;
  // Skips the six characters of "Pages:"; stoi then passes over the padding spaces.
  EXPECT_EQ(std::stoi(info.substr(pagesAt + 6)), 2) << info;
  // A4 in points, 72 to the inch: 210 / 25.4 x 72 is about 595.3, and 297 mm gives about 841.9.
  EXPECT_NE(info.find("595.2"), std::string::npos) << info;
  EXPECT_NE(info.find("841.9"), std::string::npos) << info;
  const PageRaster raster = RasteriseFirstPage(jobs[0]);
  // 2100 pixels across 210 mm is 10 pixels per millimetre.
  ASSERT_NEAR(raster.width, 2100, 2);
  // One channel is enough, since the page holds only black and white.
  auto at = [&](int xMm, int yMm) { return GetGValue(raster.At(float(xMm), float(yMm))); };
  EXPECT_LT(at(40, 40), 40);    // inside the square
  // Probes sit just inside the 20 mm corner and, further down, 2 mm past the 60 mm edge, so a
  // wrong scale or offset shows up.
  EXPECT_LT(at(21, 21), 40);
  EXPECT_GT(at(100, 100), 215);  // the white paper
  EXPECT_GT(at(70, 10), 215);
  EXPECT_GT(at(40, 62), 215);
}

TEST_F(PrintHandlerTest, AStoppedPageAbortsTheJob) {
  ASSERT_TRUE(server->AddPrinter("Stop", false, false));
  PagedHandler h;
  h.SetPrinterName(L"Stop");
  h.pages = 3;
  h.stopAt = 2;
  EXPECT_EQ(h.DoPrint(nullptr, 1), PRINT_RESULT_STOPPED);
  // Page 2 is listed because it was recorded before it answered 0; page 3 is never reached.
  EXPECT_EQ(h.printed, (std::vector<int>{1, 2}));
  EXPECT_FALSE(h.IsPrinting());
  // The next job is the first the printer receives.
  h.stopAt = 0;
  // The list of printed pages is not cleared between jobs, so only the result and the job count
  // are checked here.
  EXPECT_EQ(h.DoPrint(nullptr, 1), PRINT_RESULT_DONE);
  const std::vector<std::string> jobs = server->Jobs("Stop", 1);
  ASSERT_EQ(jobs.size(), 1u);
}

TEST_F(PrintHandlerTest, APrinterThatGoesAwayFailsTheJob) {
  ASSERT_TRUE(server->AddPrinter("Gone", false, false));
  PagedHandler h;
  h.SetPrinterName(L"Gone");
  ASSERT_EQ(h.IsValidPrinter(), 1);
  h.pages = 2;
  // The printer must be open before it is removed, so the failure happens in the middle of a job
  // rather than at opening. It is reported as failed, unlike a page that stops the job.
  h.onPage = [](int page) {
    if (page == 1) server->RemovePrinter("Gone");
  };
  EXPECT_EQ(h.DoPrint(nullptr, 1), PRINT_RESULT_FAILED);
  EXPECT_FALSE(h.IsPrinting());
}

TEST_F(PrintHandlerTest, StoredDriverSettingsApplyOnlyToTheSameDeviceAndSize) {
  PagedHandler h;
  // Starting from portrait (1) makes the later change to 0 proof that the stored block was
  // applied.
  ASSERT_EQ(h.GetOrientation(), 1);
  // A DEVMODEW written out from its layout: name "Office" in UTF-16LE,
  // dmSpecVersion 0x401, dmSize 220, landscape, A4, one copy, simplex.
  std::vector<unsigned char> bytes(220, 0);
  const char* name = "Office";
  // Writes only the low byte of each UTF-16 unit; the high bytes are already zero, which suits
  // plain ASCII.
  for (size_t i = 0; name[i] != 0; ++i) bytes[2 * i] = static_cast<unsigned char>(name[i]);
  // Stores a 16-bit value low byte first, so 0x0401 becomes 01 04.
  auto put16 = [&](size_t at, unsigned v) {
    bytes[at] = static_cast<unsigned char>(v & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  // The name field takes 32 units of two bytes, so the version starts at 64. Then come size at 68,
  // orientation at 76 (2 is landscape), paper at 78 (9 is A4), copies at 86 and duplex at 94.
  put16(64, 0x0401);
  put16(68, 220);
  put16(76, 2);
  put16(78, 9);
  put16(86, 1);
  put16(94, 1);
  DEVMODEW stored{};
  std::memcpy(&stored, bytes.data(), 220);
  // One byte short of the block's size is refused, and the orientation stays as it was.
  EXPECT_EQ(h.CopyDevMode(&stored, 219), 0);
  EXPECT_EQ(h.GetOrientation(), 1);
  EXPECT_EQ(h.CopyDevMode(&stored, 220), 1);
  EXPECT_EQ(h.GetOrientation(), 0);
  EXPECT_TRUE(h.IsFlagSet(PRINT_PAGE_DEVMODE_CHANGED));
  // The block reads back as it was written, name and fields in place.
  DEVMODEW* dm = h.LockDevMode();
  std::vector<unsigned char> now(220);
  std::memcpy(now.data(), dm, 220);
  h.UnlockDevMode(0);
  // Compares the first 100 bytes only, which cover the name and all fields written above.
  EXPECT_EQ(std::vector<unsigned char>(now.begin(), now.begin() + 100),
            std::vector<unsigned char>(bytes.begin(), bytes.begin() + 100));
  // Another device: ignored.
  put16(76, 1);
  // The device name no longer matches, and the block now asks for portrait. If it were applied,
  // the orientation would go back to 1.
  bytes[0] = 'X';
  std::memcpy(&stored, bytes.data(), 220);
  EXPECT_EQ(h.CopyDevMode(&stored, 220), 0);
  EXPECT_EQ(h.GetOrientation(), 0);
}

TEST(PrintHandlerNoPrinter, NothingToOpenAndNothingPrinted) {
  // A server of its own, without the printers the fixture adds.
  testsupport::PrintServer empty;
  if (!empty.open()) GTEST_SKIP() << "cupsd is not available";
  EXPECT_EQ(CPrintGenericHandler::IsPrintPossible(), 0);
  PagedHandler h;
  EXPECT_EQ(h.IsValidPrinter(), 0);
  CStringArray names;
  int current = 5;
  EXPECT_EQ(h.GetPrinterNames(names, current), 0);
  // The index is reset to 0 even though the list is empty, so callers must check the count before
  // using it.
  EXPECT_EQ(current, 0);
  EXPECT_EQ(h.GetPaperSize(UNIT_MILLIMETER).cx, 0.0f);
  EXPECT_EQ(h.DoPrint(nullptr, 0), PRINT_RESULT_FAILED);
  EXPECT_TRUE(h.printed.empty());
  // With 0 as the second argument, DoPrint fails through its result alone, without calling
  // ReportNoPrinter.
  EXPECT_EQ(h.noPrinter, 0);
}

}  // namespace
