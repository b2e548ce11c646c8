// A print job's status box on an X11 display, against the tests' private
// CUPS server: the "Printing" box follows the pages, its animation runs,
// and a real click on its Cancel after the second of twenty pages cancels
// the job in the printer's queue; the program then says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bitmapqorl/print/print_handler.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "qorltools/resources/framework_resources.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_manager.h"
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

// One page; what the "Printing" box was when it went.
class OnePage : public CPrintGenericHandler {
 public:
  int GetPageNbr() override { return 1; }
  int Print(CDC& dc, int page, int flags, CPrintStatus* status) override {
    if (status != nullptr) box = status->m_hWnd;
    printed = std::chrono::steady_clock::now();
    return CPrintGenericHandler::Print(dc, page, flags, status);
  }
  HWND box = nullptr;
  std::chrono::steady_clock::time_point printed;
};
OnePage* g_job = nullptr;
bool g_mappedWhenGone = false;
long long g_shownFor = -1;  // milliseconds from the page to the box's end
LRESULT WatchTheBoxGo(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code >= 0 && g_job != nullptr && sent->hwnd == g_job->box && sent->message == WM_DESTROY) {
    g_mappedWhenGone = IsMappedOnDisplay(sent->hwnd);
    g_shownFor = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_job->printed)
                     .count();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A one-page job, spooled at once, still shows its box on the screen
// before the box goes, under a window manager that takes its time.
TEST_F(PrintStatusDisplay, AOnePageJobShowsItsBoxOnTheScreen) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  ScriptedViewer viewer;
  OnePage handler;
  ASSERT_EQ(handler.IsValidPrinter(), 1);
  g_job = &handler;
  g_mappedWhenGone = false;
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &WatchTheBoxGo, nullptr, 0);
  EXPECT_EQ(handler.DoPrint(&viewer, 0), PRINT_RESULT_DONE);
  UnhookWindowsHookEx(hook);
  g_job = nullptr;
  ASSERT_NE(handler.box, nullptr);
  EXPECT_TRUE(g_mappedWhenGone) << "the box went before it showed";
  // Long enough to be read: the box stays at least that long once shown,
  // and so at least that long after the page.
  EXPECT_GE(g_shownFor, (long long)CPrintStatus::kReadableMilliseconds);
}

// Four pages printed two-sided by hand, odd pages then even pages: two
// jobs, each with a "Printing" box of its own that shows on the screen
// before it goes.
class TwoJobs : public CPrintGenericHandler {
 public:
  int GetPageNbr() override { return 4; }
  int Print(CDC& dc, int page, int flags, CPrintStatus* status) override {
    if (status != nullptr && (boxes.empty() || boxes.back() != status->m_hWnd)) boxes.push_back(status->m_hWnd);
    return CPrintGenericHandler::Print(dc, page, flags, status);
  }
  void PromptTurnPages(CWnd*) override { ++turns; }
  std::vector<HWND> boxes;
  int turns = 0;
};
TwoJobs* g_jobs = nullptr;
std::vector<HWND> g_goneMapped;
LRESULT WatchTheBoxesGo(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code >= 0 && g_jobs != nullptr && sent->message == WM_DESTROY && IsMappedOnDisplay(sent->hwnd) &&
      std::find(g_jobs->boxes.begin(), g_jobs->boxes.end(), sent->hwnd) != g_jobs->boxes.end())
    g_goneMapped.push_back(sent->hwnd);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(PrintStatusDisplay, EachJobOfATwoSidedPrintShowsItsBox) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  ScriptedViewer viewer;
  TwoJobs handler;
  ASSERT_EQ(handler.IsValidPrinter(), 1);
  handler.Init(PRINT_PAGE_MULTI_PAGE);
  handler.EnableTwoSide(1);
  handler.SetTwoSideMode(PRINT_TWOSIDE_ODD_THEN_EVEN);
  g_jobs = &handler;
  g_goneMapped.clear();
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &WatchTheBoxesGo, nullptr, 0);
  EXPECT_EQ(handler.DoPrint(&viewer, 0), PRINT_RESULT_DONE);
  UnhookWindowsHookEx(hook);
  g_jobs = nullptr;
  EXPECT_EQ(handler.turns, 1);
  ASSERT_EQ(handler.boxes.size(), 2u) << "a box for each job";
  EXPECT_EQ(g_goneMapped, handler.boxes) << "each box showed before it went";
}

}  // namespace
