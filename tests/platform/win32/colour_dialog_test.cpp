// The colour dialog: the answer hook plays the user; without one and
// without a display, and for a malformed record, the dialog is cancelled;
// on a display the user chooses from its swatches.
#include <gtest/gtest.h>

#include "platform/win32/colour_dialog.h"

namespace {

bool PickRed(CHOOSECOLORW& record, void* user) {
  *static_cast<COLORREF*>(user) = record.rgbResult;
  record.rgbResult = RGB(255, 0, 0);
  return true;
}

bool Refuse(CHOOSECOLORW& record, void*) {
  record.rgbResult = RGB(1, 2, 3);
  return false;
}

}  // namespace

TEST(ColourDialog, TheAnswerGivesTheColourAndCancelLeavesTheRecord) {
  CHOOSECOLORW record{};
  record.lStructSize = sizeof record;
  record.rgbResult = RGB(0, 0, 255);
  record.Flags = CC_RGBINIT | CC_FULLOPEN;
  EXPECT_FALSE(ChooseColorW(&record));  // nobody answers
  EXPECT_EQ(record.rgbResult, RGB(0, 0, 255));

  COLORREF initial = 0;
  SetColourDialogAnswer(&PickRed, &initial);
  EXPECT_TRUE(ChooseColorW(&record));
  EXPECT_EQ(initial, RGB(0, 0, 255));
  EXPECT_EQ(record.rgbResult, RGB(255, 0, 0));

  SetColourDialogAnswer(&Refuse, nullptr);
  EXPECT_FALSE(ChooseColorW(&record));
  EXPECT_EQ(record.rgbResult, RGB(255, 0, 0));
  record.lStructSize = 4;
  EXPECT_FALSE(ChooseColorW(&record));
  EXPECT_FALSE(ChooseColorW(nullptr));
  SetColourDialogAnswer(nullptr, nullptr);
}

// ---- The dialog on a display, driven with the server's clicks ----

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/controls.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

// The steps a timer runs inside the dialog's loop, each until it holds;
// after a minute the dialog is cancelled.
std::vector<std::function<bool(HWND)>> g_steps;
size_t g_step = 0;
bool g_gaveUp = false;
std::chrono::steady_clock::time_point g_since;

HWND ShownColourDialog() {
  HWND dialog = ::FindWindowW(WC_DIALOG, L"Color");
  HWND sample = dialog != nullptr ? ::GetDlgItem(dialog, IDC_COLOUR_SAMPLE) : nullptr;
  if (sample == nullptr || GetDisplayWindow(dialog) == 0) return nullptr;
  RECT d, s;
  ::GetWindowRect(dialog, &d);
  ::GetWindowRect(sample, &s);
  return GetDisplayedPixel(dialog, s.left + 4 - d.left, s.top + 4 - d.top) != CLR_INVALID ? dialog : nullptr;
}

void RunSteps(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = ShownColourDialog();
  if (dialog == nullptr || g_step >= g_steps.size()) return;
  if (g_steps[g_step](dialog)) {
    ++g_step;
    g_since = std::chrono::steady_clock::now();
  } else if (std::chrono::steady_clock::now() - g_since > std::chrono::seconds(60)) {
    g_gaveUp = true;
    ::EndDialog(dialog, IDCANCEL);
  }
}

BOOL Choose(CHOOSECOLORW& record, std::vector<std::function<bool(HWND)>> steps) {
  g_steps = std::move(steps);
  g_step = 0;
  g_gaveUp = false;
  g_since = std::chrono::steady_clock::now();
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &RunSteps);
  const BOOL chosen = ChooseColorW(&record);
  ::KillTimer(nullptr, timer);
  return chosen;
}

// A click on a control of the dialog, or on one cell of its grid.
bool ClickOn(HWND dialog, int id, int cell = -1, int rows = 1) {
  return wintest::ClickOnDisplay(dialog, ::GetDlgItem(dialog, id), cell, rows);
}

std::wstring Text(HWND dialog, int id) {
  wchar_t text[32] = {};
  ::GetDlgItemTextW(dialog, id, text, 32);
  return text;
}

// The components the edits show, "r g b".
std::wstring Components(HWND dialog) {
  return Text(dialog, IDC_COLOUR_RED) + L" " + Text(dialog, IDC_COLOUR_GREEN) + L" " + Text(dialog, IDC_COLOUR_BLUE);
}

COLORREF SampleShown(HWND dialog) {
  RECT d, s;
  ::GetWindowRect(dialog, &d);
  ::GetWindowRect(::GetDlgItem(dialog, IDC_COLOUR_SAMPLE), &s);
  return GetDisplayedPixel(dialog, (s.left + s.right) / 2 - d.left, (s.top + s.bottom) / 2 - d.top);
}

}  // namespace

TEST(ColourDialog, TheUserChoosesASwatchAndKeepsItAmongTheCustomColours) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  COLORREF custom[kCustomColourCount];
  for (COLORREF& c : custom) c = RGB(255, 255, 255);
  CHOOSECOLORW record{};
  record.lStructSize = sizeof record;
  record.rgbResult = RGB(1, 2, 3);
  record.Flags = CC_RGBINIT;
  record.lpCustColors = custom;
  const COLORREF yellow = GetBasicColour(9);
  ASSERT_EQ(yellow, RGB(255, 255, 0));
  std::wstring initial;
  COLORREF sample = CLR_INVALID;
  // The initial colour shown; the second basic colour of the second row
  // chosen, added to the custom colours, then OK.
  EXPECT_TRUE(Choose(record, {[&](HWND d) {
                                initial = Components(d);
                                return ClickOn(d, IDC_COLOUR_BASIC, 9, 6);
                              },
                              [&](HWND d) {
                                sample = SampleShown(d);
                                return Components(d) == L"255 255 0" && sample == yellow;
                              },
                              [](HWND d) { return ClickOn(d, IDC_COLOUR_ADD); },
                              [](HWND d) { return ClickOn(d, IDOK); }}));
  ASSERT_FALSE(g_gaveUp) << "at step " << g_step;
  EXPECT_EQ(initial, L"1 2 3");
  EXPECT_EQ(record.rgbResult, yellow);
  EXPECT_EQ(custom[0], yellow) << "the added colour is the caller's";
  EXPECT_EQ(custom[1], RGB(255, 255, 255));

  // The kept custom colour chosen again, then a typed red and Cancel: the
  // record keeps the colour it had.
  record.rgbResult = RGB(0, 0, 255);
  std::wstring fromCustom;
  EXPECT_FALSE(Choose(record, {[](HWND d) { return ClickOn(d, IDC_COLOUR_CUSTOM, 0, 2); },
                               [&](HWND d) {
                                 fromCustom = Components(d);
                                 return fromCustom == L"255 255 0";
                               },
                               [](HWND d) {
                                 ::SetDlgItemTextW(d, IDC_COLOUR_RED, L"300");
                                 return true;
                               },
                               [](HWND d) { return SampleShown(d) == RGB(255, 255, 0) && ClickOn(d, IDCANCEL); }}));
  ASSERT_FALSE(g_gaveUp) << "at step " << g_step;
  EXPECT_EQ(record.rgbResult, RGB(0, 0, 255));
  EXPECT_EQ(custom[0], yellow);
}
