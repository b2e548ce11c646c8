// The spooler calls against a private CUPS server: listing with buffer
// sizes, printer information, driver settings and their dialog, and the
// capabilities of a printer DC.
#include "platform/win32/winspool.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/print_server.h"

namespace {

// One print server runs for the whole suite, and each test reaches it through the CUPS_SERVER
// variable. The tests share its printers, so one that adds a queue has to remove it again.
class SpoolerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new testsupport::PrintServer();
    if (server->open()) {
      // Later tests count on exactly these two printers, with Alpha able to print on both sides
      // and Beta the default.
      server->AddPrinter("Alpha", true, false);
      server->AddPrinter("Beta", false, true);
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    // The skip returns from SetUp and keeps the test body from running, so a machine without the
    // server reports a skip, not a failure.
    if (!server->open()) GTEST_SKIP() << "cupsd is not available";
    setenv("CUPS_SERVER", server->socket().c_str(), 1);
  }
  static inline testsupport::PrintServer* server = nullptr;
};

TEST_F(SpoolerTest, ListsPrintersIntoABufferOfTheAskedSize) {
  for (DWORD level : {4u, 5u}) {
    // The count starts at 7 to show that the failing call sets it to 0.
    DWORD needed = 0, count = 7;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, 0u);
    ASSERT_GT(needed, 0u);
    std::vector<BYTE> buffer(needed);
    // One byte short must fail as well. The size is passed by value and the answer written through
    // the pointer, so the call has to report the full size again for the next one to succeed.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed - 1, &needed, &count));
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 2u);
    // The records of the two levels differ in size, so the cast must match the level or the second
    // entry is read from the wrong place.
    const wchar_t* first = level == 4 ? reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())[0].pPrinterName
                                      : reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())[0].pPrinterName;
    const wchar_t* second = level == 4 ? reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())[1].pPrinterName
                                       : reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())[1].pPrinterName;
    EXPECT_STREQ(first, L"Alpha");
    EXPECT_STREQ(second, L"Beta");
    // The strings lie inside the buffer.
    EXPECT_GE(reinterpret_cast<const BYTE*>(second), buffer.data());
    EXPECT_LT(reinterpret_cast<const BYTE*>(second), buffer.data() + needed);
  }
  DWORD needed = 0, count = 0;
  // A level that is not supported is told apart from a small buffer by its error; otherwise a
  // caller would go on to allocate and retry.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerTest, DefaultPrinterAndPrinterInformation) {
  DWORD size = 0;
  EXPECT_FALSE(GetDefaultPrinterW(nullptr, &size));
  // Counted in characters with the terminator: four for Beta and one for the zero.
  ASSERT_EQ(size, 5u);
  std::vector<wchar_t> name(size);
  ASSERT_TRUE(GetDefaultPrinterW(name.data(), &size));
  EXPECT_STREQ(name.data(), L"Beta");

  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterW(L"Missing", &printer, nullptr));
  EXPECT_EQ(printer, nullptr);
  ASSERT_TRUE(OpenPrinterW(L"alpha", &printer, nullptr));  // names ignore case, as CUPS does
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
  // Points into the buffer, so info must outlive it.
  const auto* two = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  EXPECT_STREQ(two->pPrinterName, L"Alpha");
  EXPECT_STREQ(two->pDriverName, L"Test PDF Printer");
  ASSERT_NE(two->pDevMode, nullptr);
  EXPECT_EQ(two->pDevMode->dmSize, sizeof(DEVMODEW));
  EXPECT_TRUE(ClosePrinter(printer));
  // The first close ended the handle, so closing it again must fail.
  EXPECT_FALSE(ClosePrinter(printer));
}

// Plays the user in the properties dialog. The copies are out of range on purpose, and the test
// expects 1 after the call, which shows that the hook's answer is checked too.
LONG ChooseLandscape(HWND, LPCWSTR, DEVMODEW* devmode) {
  devmode->dmOrientation = DMORIENT_LANDSCAPE;
  devmode->dmCopies = -4;  // the driver's rules apply afterwards
  return IDOK;
}

TEST_F(SpoolerTest, DriverSettingsAreValidatedAndEditedInTheDialog) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(L"Alpha", &printer, nullptr));
  // With no mode flags the call only returns the size a caller must allocate.
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, L"Alpha", nullptr, nullptr, 0), LONG(sizeof(DEVMODEW)));
  DEVMODEW dm{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, L"Alpha", &dm, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(dm.dmDeviceName[0], u'A');
  EXPECT_EQ(dm.dmCopies, 1);
  EXPECT_EQ(dm.dmDuplex, DMDUP_SIMPLEX);
  // Out-of-range fields are put right; an unknown paper becomes the default.
  DEVMODEW in = dm;
  // Each field gets a value outside its range, and each is put right on its own: orientation 9 to
  // portrait, duplex 7 to simplex and copies 0 to 1, while the call still succeeds.
  in.dmOrientation = 9;
  in.dmPaperSize = 4242;
  in.dmDuplex = 7;
  in.dmCopies = 0;
  DEVMODEW out{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, L"Alpha", &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(out.dmPaperSize, dm.dmPaperSize);
  EXPECT_EQ(out.dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(out.dmCopies, 1);
  // A block too short to hold the fields is refused.
  in.dmSize = 40;
  EXPECT_LT(DocumentPropertiesW(nullptr, printer, L"Alpha", &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), 0);
  // The properties dialog: cancelled without a hook, the hook's answer with one.
  out = dm;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, L"Alpha", &out, &dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDCANCEL);
  SetPrinterPropertiesHook(&ChooseLandscape);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, L"Alpha", &out, &dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  // The hook outlives the call, so it is taken out again before another test can open the dialog.
  SetPrinterPropertiesHook(nullptr);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmCopies, 1);
  ClosePrinter(printer);
}

// A raw queue (no driver: the job goes to the device as it is) tells no
// sizes; it offers the standard papers, A4 first.
TEST_F(SpoolerTest, ARawQueueOffersTheStandardPapers) {
  // The socket path is quoted for the shell, and whatever the queue prints goes to the null
  // device.
  const std::string add = "/usr/sbin/lpadmin -h '" + server->socket() + "' -p Raw -E -v file:/dev/null -m raw 2>/dev/null";
  if (std::system(add.c_str()) != 0) GTEST_SKIP() << "this server makes no raw queues";
  const int count = DeviceCapabilitiesW(L"Raw", nullptr, DC_PAPERS, nullptr, nullptr);
  // A failed query returns -1, which would turn into an enormous size without the clamp.
  std::vector<WORD> ids(size_t(std::max(count, 0)));
  // Names come in fixed slots of 64 characters, so name i starts at 64 * i.
  std::vector<WCHAR> names(ids.size() * 64);
  // The output parameter is typed for text, but for this query it receives one WORD per paper.
  DeviceCapabilitiesW(L"Raw", nullptr, DC_PAPERS, reinterpret_cast<WCHAR*>(ids.data()), nullptr);
  DeviceCapabilitiesW(L"Raw", nullptr, DC_PAPERNAMES, names.data(), nullptr);
  // Removed before the assertions, as a failed ASSERT leaves the test at once and the queue would
  // stay for the others.
  server->RemovePrinter("Raw");
  ASSERT_EQ(count, 5);
  EXPECT_EQ(ids[0], DMPAPER_A4);
  EXPECT_EQ(ids[1], DMPAPER_LETTER);
  EXPECT_EQ(names[0], WCHAR('A'));
  EXPECT_EQ(names[1], WCHAR('4'));
}

TEST_F(SpoolerTest, CapabilitiesAndThePrinterDcOfAPaper) {
  EXPECT_EQ(DeviceCapabilitiesW(L"Alpha", nullptr, DC_DUPLEX, nullptr, nullptr), 1);
  EXPECT_EQ(DeviceCapabilitiesW(L"Beta", nullptr, DC_DUPLEX, nullptr, nullptr), 0);
  // -1 means the query failed, whereas the 0 above is a real answer: no duplex.
  EXPECT_EQ(DeviceCapabilitiesW(L"Missing", nullptr, DC_PAPERS, nullptr, nullptr), -1);
  ASSERT_EQ(DeviceCapabilitiesW(L"Beta", nullptr, DC_PAPERS, nullptr, nullptr), 2);
  // Room for two, which the assertion above has just confirmed; the call itself is given no buffer
  // size.
  WORD ids[2] = {};
  DeviceCapabilitiesW(L"Beta", nullptr, DC_PAPERS, reinterpret_cast<WCHAR*>(ids), nullptr);
  EXPECT_EQ(ids[0], DMPAPER_A4);
  EXPECT_EQ(ids[1], DMPAPER_LETTER);

  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = CreateDCW(nullptr, L"Beta", nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  // The checks below divide by it: pixels * 25.4 / dpi gives millimetres.
  ASSERT_GT(dpi, 0);
  // A4 turned: 297 x 210 mm with 5 mm borders.
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH) * 25.4 / dpi, 297.0, 0.5);
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT) * 25.4 / dpi, 210.0, 0.5);
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALOFFSETX) * 25.4 / dpi, 5.0, 0.3);
  // The paper is wider than the printable area by a border on each side. At 300 dpi, 5 mm is about
  // 59 pixels, so the gap is about 118; one pixel is allowed for rounding.
  EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH) - GetDeviceCaps(dc, HORZRES), 2 * GetDeviceCaps(dc, PHYSICALOFFSETX), 1);
  // Pages only inside a document; an aborted document sends nothing.
  EXPECT_EQ(StartPage(dc), 0);
  // 40 is the size of the record with 8-byte pointers: the size field and the type take 8 bytes
  // each with padding, the three pointers 24.
  DOCINFOW info{40, L"doc", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  // A document is already open on this DC, and a second one cannot start inside it.
  EXPECT_EQ(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  // The abort closed the document, so there is none left to end, and no job id was ever given.
  EXPECT_EQ(EndDoc(dc), 0);
  EXPECT_EQ(GetLastPrintJobId(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(CreateDCW(nullptr, L"Missing", nullptr, nullptr), nullptr);
}

}  // namespace
