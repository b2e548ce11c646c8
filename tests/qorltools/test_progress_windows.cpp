// The information and progress windows on the window layer, headless, on
// the manual clock: the delayed show, the bars' arithmetic, texts set from
// worker threads shown at the 500 ms tick, the end-of-process text and the
// window's self-destruction, and Cancel pressed with the mouse.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include "platform/mfc/wnd.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/window_timers.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/thread_tree.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[256] = {};
  ::GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

class InfoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock(100000);
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                               nullptr));
  }
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    UseSystemClock();
  }
  // Moves the clock on in steps of 50 ms, handling what falls due.
  void Wait(unsigned milliseconds) {
    for (unsigned t = 0; t < milliseconds; t += 50) {
      AdvanceManualClock(50);
      wintest::Pump();
    }
  }
  CWnd owner;
};

TEST_F(InfoWindows, AWindowIsShownOnlyWhenTheOperationLastsLongerThanTheDelay) {
  CProgressDlg quick(0);
  ASSERT_TRUE(quick.Create(&owner));
  Wait(150);
  EXPECT_FALSE(quick.IsWindowVisible());
  quick.DestroyWindow();

  CProgressDlg slow(0);
  ASSERT_TRUE(slow.Create(&owner));
  Wait(450);
  EXPECT_TRUE(slow.IsWindowVisible());
  // While it is visible its parent is disabled; destroying it gives it back.
  EXPECT_FALSE(owner.IsWindowEnabled());
  slow.DestroyWindow();
  EXPECT_TRUE(owner.IsWindowEnabled());

  CInfoBox atOnce(&owner, CXTString<wchar_t>(L"Please wait"), true);
  EXPECT_TRUE(atOnce.IsWindowVisible());
  EXPECT_EQ(ItemText(atOnce.m_hWnd, IDC_INFO_TEXT), L"Please wait");
}

TEST_F(InfoWindows, ASilentThreadNeverShowsItsWindow) {
  SetSilentThread(true, 0);
  CProgressDlg dialog(0);
  ASSERT_TRUE(dialog.Create(&owner));
  CInfoBox box(&owner, CXTString<wchar_t>(L"x"), true);
  Wait(1000);
  SetSilentThread(false, 0);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_FALSE(box.IsWindowVisible());
}

struct PosCase {
  const char* name;
  int minimum, maximum;
  int before;    // a position set first (INT_MIN: none)
  int position;
  bool changed;  // SetPos answered a visible change
  int percent;   // what the bar shows after
};

const PosCase kPosCases[] = {
    {"FirstPositionAfterANewRange", 0, 50, INT_MIN, 0, true, 0},
    {"TheSameRangeKeepsThePosition", 0, 100, INT_MIN, 0, false, 0},
    {"WithinTheSameTenPercentNothingChanges", 0, 100, 0, 9, false, 0},
    {"TheNextTenPercent", 0, 100, 0, 10, true, 10},
    {"AboveTheMaximumIsTheMaximum", 0, 100, 0, 500, true, 100},
    {"BelowTheMinimumIsTheMinimum", 10, 20, 15, -3, true, 0},
    {"TheMinimumIsSubtracted", 50, 150, INT_MIN, 100, true, 50},
    {"AnEmptyRangeIsWidenedByOne", -1, -1, INT_MIN, 0, true, 100},
    {"AReversedRangeDividesByNothingNegative", 0, -1, INT_MIN, 1, true, 100},
    {"LargeRangesDoNotOverflow", 0, 2000000000, INT_MIN, 1000000000, true, 50},
    {"TheWholeIntRange", INT_MIN, INT_MAX, INT_MIN, 0, true, 50},
};

class ProgressPositions : public InfoWindows, public ::testing::WithParamInterface<PosCase> {};

TEST_P(ProgressPositions, ShowThePercentOfTheRange) {
  const PosCase& c = GetParam();
  CProgressDlg dialog(0);
  ASSERT_TRUE(dialog.Create(&owner));
  dialog.SetRange(c.minimum, c.maximum, true);
  if (c.before != INT_MIN) dialog.SetPos(c.before, true);
  EXPECT_EQ(dialog.SetPos(c.position, true), c.changed);
  EXPECT_EQ(dialog.GetPercent(true), c.percent);
  HWND bar = ::GetDlgItem(dialog.m_hWnd, IDC_PROGRESS_BAR1);
  EXPECT_EQ(int(::SendMessageW(bar, PBM_GETPOS, 0, 0)), c.percent);
  if (c.changed) {
    EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_LABEL1), std::to_wstring(c.percent) + L" %");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressPositions, ::testing::ValuesIn(kPosCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InfoWindows, StepsOffsetsAndCancel) {
  CProgressDlg dialog(0);
  ASSERT_TRUE(dialog.Create(&owner));
  dialog.SetStep(0, true);  // behaves as 1
  dialog.SetPos(0, true);
  EXPECT_TRUE(dialog.SetPos(1, true));
  EXPECT_FALSE(dialog.OffsetPos(0, true));
  EXPECT_EQ(dialog.GetPos(true), 1);
  EXPECT_TRUE(dialog.OffsetPos(5, true));
  EXPECT_EQ(dialog.GetPos(true), 6);

  Wait(450);
  ASSERT_TRUE(dialog.IsWindowVisible());
  RECT r;
  ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, IDCANCEL), &r);
  wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  wintest::Pump();
  Wait(100);
  EXPECT_TRUE(dialog.IsWindowVisible());  // Cancel keeps the window
  bool fromWorker = false, offsetFromWorker = true;
  std::thread([&] {
    fromWorker = dialog.CheckCancelButton(false);
    offsetFromWorker = dialog.OffsetPos(1, true);
  }).join();
  EXPECT_TRUE(fromWorker);
  EXPECT_FALSE(offsetFromWorker);
  EXPECT_FALSE(dialog.OffsetPos(1, true));
  EXPECT_TRUE(dialog.CheckCancelButton(true));
  EXPECT_FALSE(dialog.CheckCancelButton(false));
}

TEST_F(InfoWindows, TextsFromAWorkerAppearAtTheNextTick) {
  CProgressDlg dialog(CProgressDlg::kThreaded);
  ASSERT_TRUE(dialog.Create(&owner, CXTString<wchar_t>(L"first"), CXTString<wchar_t>(L"Title")));
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_TITLE), L"Title");
  std::thread([&] {
    dialog.SetTitle(L"From the worker");
    dialog.SetCancel(L"Stop");
    dialog.SetStatus(L"working");
    dialog.SetRange(0, 200, true);
    dialog.SetPos(100, true);
  }).join();
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_TITLE), L"Title");
  Wait(500);
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_TITLE), L"From the worker");
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDCANCEL), L"Stop");
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_STATUS), L"working");
  EXPECT_EQ(int(::SendMessageW(::GetDlgItem(dialog.m_hWnd, IDC_PROGRESS_BAR1), PBM_GETPOS, 0, 0)), 50);

  // An error stays up 2 s before a newer status replaces it.
  std::thread([&] { dialog.SetErrorMsg(L"failed"); }).join();
  Wait(500);
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_STATUS), L"failed");
  std::thread([&] { dialog.SetStatus(L"later"); }).join();
  Wait(1000);
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_STATUS), L"failed");
  Wait(1500);
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_PROGRESS_STATUS), L"later");
}

TEST_F(InfoWindows, TheEndOfProcessTextShowsWithOkForTwoSecondsThenTheWindowGoes) {
  auto* dialog = new CProgressDlg(CProgressDlg::kThreaded | CProgressDlg::kModeless);
  ASSERT_TRUE(dialog->Create(&owner));
  const HWND hwnd = dialog->m_hWnd;
  Wait(500);
  ASSERT_TRUE(::IsWindowVisible(hwnd));
  EXPECT_TRUE(owner.IsWindowEnabled());  // modeless: the parent stays usable
  std::thread([&] {
    dialog->SetEndProcessMsg(L"All done");
    dialog->DelayDestroy(0);
  }).join();
  Wait(500);
  ASSERT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(ItemText(hwnd, IDC_PROGRESS_STATUS), L"All done");
  EXPECT_EQ(ItemText(hwnd, IDC_PROGRESS_HIDE), L"OK");
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, IDCANCEL)));
  RECT client, button;
  ::GetClientRect(hwnd, &client);
  ::GetWindowRect(::GetDlgItem(hwnd, IDC_PROGRESS_HIDE), &button);
  EXPECT_EQ(button.right - button.left, 100);
  Wait(1500);
  EXPECT_TRUE(::IsWindow(hwnd));
  Wait(1000);
  EXPECT_FALSE(::IsWindow(hwnd));  // and the object deleted itself
}

TEST_F(InfoWindows, ACancelledThreadedWindowAskedToGoDisappearsWithoutTheText) {
  auto* dialog = new CProgressDlg(CProgressDlg::kThreaded | CProgressDlg::kModeless);
  ASSERT_TRUE(dialog->Create(&owner));
  const HWND hwnd = dialog->m_hWnd;
  std::thread([&] {
    dialog->SetEndProcessMsg(L"All done");
    dialog->OnCancel();
    dialog->DelayDestroy(0);
  }).join();
  Wait(500);
  EXPECT_FALSE(::IsWindow(hwnd));
}

// A progress window whose worker runs, and ends, while the window is being made.
class RacedProgress : public CProgressDlg {
 public:
  RacedProgress() : CProgressDlg(CProgressDlg::kThreaded) {}
  BOOL OnInitDialog() override {
    const BOOL result = CProgressDlg::OnInitDialog();
    std::thread([this] {
      SetStatus(L"working");
      SetRange(0, 10, true);
      SetPos(5, true);
      DelayDestroy(0);
    }).join();
    return result;
  }
};

TEST_F(InfoWindows, AWorkerThatEndsWhileTheWindowIsMadeLeavesNoWindow) {
  auto* dialog = new RacedProgress;
  ASSERT_TRUE(dialog->Create(&owner));
  const HWND hwnd = dialog->m_hWnd;
  Wait(500);
  EXPECT_FALSE(::IsWindow(hwnd));  // destroyed and deleted at the first tick
  Wait(1000);                      // and no timer of it is left to fire
}

TEST_F(InfoWindows, AWorkerThatCancelsWhileTheWindowRunsLeavesNoWindow) {
  auto* dialog = new CProgressDlg(CProgressDlg::kThreaded);
  ASSERT_TRUE(dialog->Create(&owner));
  const HWND hwnd = dialog->m_hWnd;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      dialog->SetPos(i, true);
      dialog->SetStatus(L"step");
    }
    dialog->OnCancel();
    bool stopped = !dialog->OffsetPos(1, true);
    EXPECT_TRUE(stopped);
    dialog->DelayDestroy(0);
    done = true;
  });
  while (!done.load()) {
    AdvanceManualClock(50);
    wintest::Pump();
  }
  worker.join();
  Wait(500);
  EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
