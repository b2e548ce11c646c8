// A print job's status box on an X11 display, against the tests' private
// CUPS server: the "Printing" box follows the pages, its animation runs,
// and a real click on its Cancel after the second of twenty pages cancels
// the job in the printer's queue; the program then says so.
#include <gtest/gtest.h>

#include "bitmapqorl/print/print_handler.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "qorltools/resources/framework_resources.h"
#include "tests/support/virtual_display.h"
#include "print_test_support.h"
#include "tests/qorltools/dialog_test_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;

struct QueuePrinters {
  static std::vector<PrinterEntry> List() { return {{"Queue", false, true}}; }
};
class PrintStatusDisplay : public PrintServerTest<QueuePrinters> {
 protected:
  void SetUp() override {
    PrintServerTest<QueuePrinters>::SetUp();
    m_profile.SetProfileFile(CXTString<wchar_t>(folder.Host("profile.ini").c_str()));
    SetApplicationProfile(&m_profile);
  }
  void TearDown() override { SetApplicationProfile(nullptr); }
  TempFolder folder;
  CApplicationProfile m_profile;
};

using dlgtest::WindowTextOf;

// Twenty pages; a hand runs on each page as it is drawn.
class TwentyPages : public CPrintGenericHandler {
 public:
  std::function<void(int, CPrintStatus*)> onPage;
  std::vector<int> printed;
  int GetPageNbr() override { return 20; }
  int Print(CDC& dc, int page, int flags, CPrintStatus* status) override {
    printed.push_back(page);
    if (onPage) onPage(page, status);
    return CPrintGenericHandler::Print(dc, page, flags, status);
  }
};

TEST_F(PrintStatusDisplay, CancelAfterThePageTwoEmptiesTheQueueAndTheProgramSaysSo) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  ScriptedViewer viewer;
  TwentyPages handler;
  ASSERT_EQ(handler.IsValidPrinter(), 1);
  struct Seen {
    std::wstring caption, text;
    int low = -1, high = -1, pos = -1, jobs = -1;
    bool animating = false, cancelled = false;
  } seen;
  handler.onPage = [&](int page, CPrintStatus* status) {
    ASSERT_NE(status, nullptr);
    if (page != 2) return;
    HWND box = status->m_hWnd;
    ASSERT_NE(box, nullptr);
    seen.caption = WindowTextOf(box);
    seen.text = WindowTextOf(::GetDlgItem(box, IDC_PRINT_TEXT));
    HWND bar = ::GetDlgItem(box, IDC_PRINT_BAR);
    PBRANGE range{};
    ::SendMessageW(bar, PBM_GETRANGE, FALSE, LPARAM(&range));
    seen.low = range.iLow, seen.high = range.iHigh;
    seen.pos = int(::SendMessageW(bar, PBM_GETPOS, 0, 0));
    seen.animating = ::SendMessageW(::GetDlgItem(box, IDC_PRINT_ANIMATION), ACM_ISPLAYING, 0, 0) != 0;
    // The job is in the queue while its pages are spooled.
    seen.jobs = server->ActiveJobs("Queue");
    // A user's click in the middle of Cancel, through the X server.
    RECT boxRect, cancelRect;
    ::GetWindowRect(box, &boxRect);
    ::GetWindowRect(::GetDlgItem(box, IDCANCEL), &cancelRect);
    ASSERT_TRUE(command_test::AppPumpUntil([&] { return ::IsWindowVisible(box) != 0; }, 5));
    ASSERT_TRUE(SendDisplayClick(box, (cancelRect.left + cancelRect.right) / 2 - boxRect.left,
                                 (cancelRect.top + cancelRect.bottom) / 2 - boxRect.top));
    seen.cancelled = command_test::AppPumpUntil(
        [&] {
          status->PumpMessages();
          return status->IsCancelled();
        },
        5);
  };
  std::wstring notice;
  viewer.steps.push_back([&](HWND box) {
    notice = WindowTextOf(box);
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
      notice += L"|" + WindowTextOf(child);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(handler.DoPrint(&viewer, 0), PRINT_RESULT_STOPPED);
  EXPECT_EQ(seen.caption, L"Printing");
  EXPECT_EQ(seen.text, L"Printing...");
  EXPECT_EQ(seen.low, 1);
  EXPECT_EQ(seen.high, 21);
  EXPECT_EQ(seen.pos, 2);
  EXPECT_TRUE(seen.animating);
  EXPECT_EQ(seen.jobs, 1);
  EXPECT_TRUE(seen.cancelled);
  EXPECT_EQ(handler.printed, (std::vector<int>{1, 2}));
  EXPECT_FALSE(handler.IsPrinting());
  EXPECT_EQ(server->ActiveJobs("Queue"), 0) << "the spooled job is cancelled";
  EXPECT_NE(notice.find(L"Printing was cancelled"), std::wstring::npos) << std::string(notice.begin(), notice.end());
  EXPECT_TRUE(viewer.steps.empty());
  // Nothing reached the printer.
  EXPECT_TRUE(server->Jobs("Queue", 0).empty());
}

}  // namespace
