// The notification box, the markup static, the information box and the
// progress window on an X11 display: opened as a user sees them, driven by
// real X clicks, their pixels read back from the display.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "qorltools/framework/notify_dialog.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/services/app_paths.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

// A pixel is counted under one ink at most; the background adds to neither.
struct Inks {
  int dark = 0, blue = 0;
};

// The inks the display shows over a control of a top-level window.
Inks InksOf(HWND top, int id) {
  // Both rectangles are in screen coordinates, while the pixel is asked for by its distance from
  // the corner of the top-level window, hence the subtraction of the frame below.
  RECT item, frame;
  ::GetWindowRect(::GetDlgItem(top, id), &item);
  ::GetWindowRect(top, &frame);
  Inks inks;
  for (int y = item.top; y < item.bottom; ++y)
    for (int x = item.left; x < item.right; ++x) {
      const COLORREF c = GetDisplayedPixel(top, x - frame.left, y - frame.top);
      if (c == CLR_INVALID) continue;
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      // Blue is tested first because a pure blue also has a low sum: (0, 0, 255) adds up to 255,
      // below 300, and would otherwise be counted as dark.
      if (b > 150 && r < 100 && g < 100) ++inks.blue;
      else if (r + g + b < 3 * 100) ++inks.dark;
    }
  return inks;
}

// Clicks the middle of a control through the X server.
bool ClickItem(HWND top, int id) {
  RECT item, frame;
  ::GetWindowRect(::GetDlgItem(top, id), &item);
  ::GetWindowRect(top, &frame);
  // A control from 110 to 190 in a window whose left edge is at 100 is clicked at 150 - 100 = 50.
  return SendDisplayClick(top, (item.left + item.right) / 2 - frame.left, (item.top + item.bottom) / 2 - frame.top);
}

// What the timer callback and the test share: the callback fills it in while the box is open, the
// test reads it once ShowDialog has returned.
struct NotifyPlay {
  int ticks = 0, seenAt = 0;
  HWND box = nullptr;
  Inks text;
  bool clicked = false;
};
// The timer callback has no parameter for the caller's data, so the state reaches it here. It is
// dereferenced unchecked: set it before the timer starts and clear it only after the timer is
// killed.
NotifyPlay* g_notify = nullptr;

// Runs from the message loop of the open box, since the test itself is held up in ShowDialog. It
// waits for the box, lets it paint, reads its text and then clicks.
void PlayTheNotifyUser(HWND, UINT, UINT_PTR id, DWORD) {
  NotifyPlay& play = *g_notify;
  // At 20 ms a tick this gives up after about 6 seconds. A box already found is then answered with
  // the first button, so the wait ends and the expectations of the test fail.
  if (++play.ticks > 300) {
    KillTimer(nullptr, id);
    if (play.box != nullptr) ::PostMessageW(play.box, WM_COMMAND, CNotifyDlg::kFirst, 0);
    return;
  }
  // Ticks are still counted after the click, so the limit above also covers a click that brings no
  // answer.
  if (play.clicked) return;
  HWND active = ::GetActiveWindow();
  if (active == nullptr || ::GetDlgItem(active, IDC_NOTIFY_TEXT) == nullptr || !::IsWindowVisible(active)) return;
  // Seen first at tick 3, the box is read and clicked at tick 8.
  if (play.box == nullptr) play.seenAt = play.ticks;
  play.box = active;
  if (play.ticks < play.seenAt + 5) return;  // the first paint reaches the display
  play.text = InksOf(active, IDC_NOTIFY_TEXT);
  // A click that could not be sent leaves the flag false, and the next tick reads the text and
  // tries again.
  play.clicked = ClickItem(active, CNotifyDlg::kSecond);
}

TEST(InfoWindowsDisplay, TheNotificationBoxShowsItsMarkupAndAnswersTheClickedButton) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  char pattern[] = "/tmp/notify_display_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string savedConfig = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", pattern, 1);
  SetInternalProductName(GetInternalProductName(), true);
  CNotifyDlg::ForgetRecord();

  NotifyPlay play;
  g_notify = &play;
  // A timer without a window gets a new id, so the returned value is the one KillTimer needs.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &PlayTheNotifyUser);
  const int answer = CNotifyDlg::ShowDialog(
      0, FCC("DSP1"), CXTString<wchar_t>(L"Notice"),
      CXTString<wchar_t>(L"Some <b>bold</b> text and <a href=\"https://example.com\">a link</a>"));
  KillTimer(nullptr, timer);
  g_notify = nullptr;

  CNotifyDlg::ForgetRecord();
  // A variable that was not set before is removed again, not left behind as an empty one.
  if (saved != nullptr) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  SetInternalProductName(GetInternalProductName(), true);
  std::filesystem::remove_all(pattern);

  EXPECT_TRUE(play.clicked);
  EXPECT_EQ(answer, CNotifyDlg::kSecond);
  EXPECT_GT(play.text.dark, 0) << "the text is drawn";
  EXPECT_GT(play.text.blue, 0) << "the link is drawn in blue";
  wintest::DestroyAll();
}

TEST(InfoWindowsDisplay, TheProgressWindowAppearsLateShowsItsBarAndCancelsOnAClick) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CInfoBox box(nullptr, CXTString<wchar_t>(L"Please wait"), true);
  CProgressDlg dialog(CProgressDlg::kModeless);
  ASSERT_TRUE(dialog.Create(nullptr, CXTString<wchar_t>(L"Working"), CXTString<wchar_t>(L"Title")));
  dialog.SetRange(0, 100, true);
  dialog.SetPos(60, true);
  // Neither Create nor SetPos shows the window; it appears only while messages are pumped below.
  EXPECT_FALSE(dialog.IsWindowVisible());
  // Returns nothing, so a caller can't tell a met condition from a timeout and has to check the
  // condition again afterwards.
  auto pumpFor = [](int milliseconds, auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end && !done()) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  pumpFor(3000, [&] { return dialog.IsWindowVisible(); });
  ASSERT_TRUE(dialog.IsWindowVisible());
  // The first paints reach the display (later on a busy machine).
  pumpFor(10000, [&] {
    return InksOf(box.m_hWnd, IDC_INFO_TEXT).dark > 0 && InksOf(dialog.m_hWnd, IDC_PROGRESS_STATUS).dark > 0 &&
           InksOf(dialog.m_hWnd, IDC_PROGRESS_LABEL1).dark > 0;
  });
  // The three texts are checked one by one after the joint wait, so a failure tells which of them
  // stayed undrawn.
  EXPECT_GT(InksOf(box.m_hWnd, IDC_INFO_TEXT).dark, 0);
  EXPECT_GT(InksOf(dialog.m_hWnd, IDC_PROGRESS_STATUS).dark, 0);
  EXPECT_GT(InksOf(dialog.m_hWnd, IDC_PROGRESS_LABEL1).dark, 0);
  ASSERT_TRUE(ClickItem(dialog.m_hWnd, IDCANCEL));
  // Asking with false does not use up the cancel request: the wait ends on the first true, and the
  // check after it must still see true.
  pumpFor(2000, [&] { return dialog.CheckCancelButton(false); });
  EXPECT_TRUE(dialog.CheckCancelButton(false));
  // The click only records the request; the window stays until its owner destroys it.
  EXPECT_TRUE(dialog.IsWindowVisible());
  dialog.DestroyWindow();
  box.DestroyWindow();
  wintest::DestroyAll();
}

// The columns of the bar that the display shows filled with the bar colour.
std::vector<int> FilledColumns(HWND top, int id) {
  RECT item, frame;
  ::GetWindowRect(::GetDlgItem(top, id), &item);
  ::GetWindowRect(top, &frame);
  // The colour has to match exactly here, unlike the ranges used for the inks of text.
  const COLORREF bar = ::GetSysColor(COLOR_HIGHLIGHT);
  // One row at half height is enough for a bar, and the columns come out in rising order, so front
  // and back are its two ends.
  const int y = (item.top + item.bottom) / 2 - frame.top;
  std::vector<int> columns;
  for (int x = item.left; x < item.right; ++x)
    if (GetDisplayedPixel(top, x - frame.left, y) == bar) columns.push_back(x - item.left);
  return columns;
}

TEST(InfoWindowsDisplay, AMarqueeBarMovesOnItsOwnAndGivesWayToThePercentage) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CProgressDlg dialog(CProgressDlg::kModeless);
  ASSERT_TRUE(dialog.Create(nullptr, CXTString<wchar_t>(L"Working"), CXTString<wchar_t>(L"Title")));
  dialog.SetRange(0, 100, true);
  // Set before the marquee starts; this is the half that must be shown again once it stops.
  dialog.SetPos(50, true);
  dialog.ShowWindow(SW_SHOW);
  EXPECT_FALSE(dialog.IsIndeterminate(true));
  dialog.SetIndeterminate(true, true);
  EXPECT_TRUE(dialog.IsIndeterminate(true));
  EXPECT_FALSE(dialog.IsIndeterminate(false)) << "the second bar keeps its style";
  // Two looks at the bar some time apart: the block has moved.
  std::vector<int> first;
  // The sample is assigned inside the condition, so the one that ended the wait is kept for the
  // comparison below.
  EXPECT_TRUE(wintest::PumpUntil([&] { return !(first = FilledColumns(dialog.m_hWnd, IDC_PROGRESS_BAR1)).empty(); }, 3));
  EXPECT_TRUE(wintest::PumpUntil(
      [&] {
        const std::vector<int> now = FilledColumns(dialog.m_hWnd, IDC_PROGRESS_BAR1);
        return !now.empty() && now.front() != first.front();
      },
      3));
  // Off again: the bar shows its half, from the left.
  dialog.SetIndeterminate(false, true);
  EXPECT_FALSE(dialog.IsIndeterminate(true));
  RECT bar;
  ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, IDC_PROGRESS_BAR1), &bar);
  const int width = bar.right - bar.left;
  EXPECT_TRUE(wintest::PumpUntil(
      [&] {
        const std::vector<int> now = FilledColumns(dialog.m_hWnd, IDC_PROGRESS_BAR1);
        // With a bar 200 wide, the fill must start at column 0 to 2 and end between 97 and 103,
        // which leaves room for a border and rounding.
        return !now.empty() && now.front() <= 2 && std::abs(now.back() - width / 2) <= 3;
      },
      3));
  dialog.DestroyWindow();
  wintest::DestroyAll();
}

}  // namespace
