// The batch's progress window as a dialog of the window layer: its list of
// log lines, the current file, its Cancel button during a batch, and on an
// X11 display the backgrounds of the lines by level.
#include <gtest/gtest.h>

#include <string>

#include "qorltools/runtime/fourcc.h"

#include "platform/mfc/wnd.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/item_views.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/frontend/batch_sheet_windows.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

HWND ListOf(const CVyrBatchInfoDlg& window) { return ::GetDlgItem(window.GetDialog()->m_hWnd, IDC_BATCH_LINES); }

int Count(HWND list) { return int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// LVM_GETITEMTEXTW takes the row in wParam, so the structure carries just the column and the
// buffer. cchTextMax counts the terminator: a line longer than 255 characters comes back cut.
std::string ItemText(HWND list, int index) {
  wchar_t text[256] = {};
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = 256;
  ::SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(index), LPARAM(&item));
  return Narrow(CXTString<wchar_t>(text));
}

LPARAM ItemLevel(HWND list, int index) {
  LVITEMW item{};
  // LVM_GETITEMW reads the row from iItem instead, and mask selects lParam as the one member to
  // fill. If the call fails, lParam keeps its initial 0, which is none of the levels 1 to 3 used
  // here.
  item.mask = LVIF_PARAM;
  item.iItem = index;
  ::SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&item));
  return item.lParam;
}

class ProgressDialog : public ScratchProduct {
 protected:
  void TearDown() override {
    // The windows go before the temporary CWnd wrappers made for their handles, and the base
    // fixture is torn down last.
    wintest::DestroyAll();
    AfxDeleteTempMap();
    ScratchProduct::TearDown();
  }
};

TEST_F(ProgressDialog, TheListKeepsTheLast1001LinesAndAReplacedLineChangesInPlace) {
  CVyrBatchInfoDlg window;
  ASSERT_TRUE(window.Create(nullptr));
  ASSERT_NE(window.GetDialog(), nullptr);
  HWND list = ListOf(window);
  for (int i = 0; i < 1005; ++i) window.AddLine(Wide("line " + std::to_string(i)), 1 + i % 3, false);
  ASSERT_EQ(Count(list), 1001);
  EXPECT_EQ(ItemText(list, 0), "line 4");
  EXPECT_EQ(ItemText(list, 1000), "line 1004");
  EXPECT_EQ(ItemLevel(list, 1000), 1004 % 3 + 1);
  window.AddLine(L"status", 1, true);
  EXPECT_EQ(Count(list), 1001);
  EXPECT_EQ(ItemText(list, 1000), "status");
  window.SetCurrentFile(L"/data/scenes/house.3dif");
  EXPECT_EQ(Narrow(CXTString<wchar_t>(window.GetDialog()->GetDlgItem(IDC_BATCH_CURRENT_FILE)->GetWindowText().c_str())),
            "/data/scenes/house.3dif");
  window.DestroyWindow();
  EXPECT_EQ(window.GetDialog(), nullptr);
}

TEST_F(ProgressDialog, ItsCancelButtonDuringABatchMakesTheNextCancelQueryAnswerTrue) {
  CCustomData bag;
  BatchTessorOptions options(bag, 0);
  CBatchSheet sheet(options, nullptr);
  TessorProgressInfo info;
  // The callback is called directly with the sheet as its user pointer, so the window opens
  // without a batch running.
  CBatchSheet::BatchProgressCallback(TESSOR_DISPLAY_BATCHLOG | TESSOR_PROGRESS_BEGIN, info, &sheet);
  ASSERT_NE(sheet.GetProgressWindow(), nullptr);
  CWnd* dialog = sheet.GetProgressWindow()->GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(sheet.CheckCancel());
  RECT r;
  ::GetWindowRect(::GetDlgItem(dialog->m_hWnd, IDCANCEL), &r);
  wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  wintest::Pump();
  // The progress window object outlives its dialog and is still called here. A cancel query then
  // answers true, while a sheet with no such object at all answers false.
  EXPECT_FALSE(sheet.GetProgressWindow()->HasWindow());
  EXPECT_TRUE(sheet.CheckCancel());
}

TEST_F(ProgressDialog, WithoutAProgressWindowACancelQueryIsNotACancel) {
  CCustomData bag;
  BatchTessorOptions options(bag, 0);
  CBatchSheet sheet(options, nullptr);
  ASSERT_EQ(sheet.GetProgressWindow(), nullptr);
  EXPECT_FALSE(sheet.CheckCancel());
}

// ---- on an X11 display

TEST(ProgressDialogDisplay, LinesShowTheBackgroundOfTheirLevel) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CVyrBatchInfoDlg window;
  ASSERT_TRUE(window.Create(nullptr));
  window.AddLine(L"information", 1, false);
  window.AddLine(L"warning", 2, false);
  window.AddLine(L"error", 3, false);
  HWND dialog = window.GetDialog()->m_hWnd;
  HWND list = ListOf(window);
  RECT frame;
  ::GetWindowRect(dialog, &frame);
  COLORREF seen[3] = {CLR_INVALID, CLR_INVALID, CLR_INVALID};
  const COLORREF wanted[3] = {RGB(206, 223, 179), RGB(255, 247, 153), RGB(230, 181, 166)};
  // Pixels well right of the text, inside each line's row.
  auto sample = [&](int i) {
    RECT row{};
    // LVM_GETITEMRECT reads the wanted part of the row from left before it overwrites the
    // rectangle; LVIR_BOUNDS asks for the whole row.
    row.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&row));
    POINT at{row.left + 300, (row.top + row.bottom) / 2};
    ::ClientToScreen(list, &at);
    return GetDisplayedPixel(dialog, at.x - frame.left, at.y - frame.top);
  };
  // Painting reaches the display some time after the lines are added, so the samples are repeated
  // until all three match. If they never do, the last colours read stay in seen for the messages
  // below.
  wintest::PumpUntil([&] {
    for (int i = 0; i < 3; ++i) seen[i] = sample(i);
    return seen[0] == wanted[0] && seen[1] == wanted[1] && seen[2] == wanted[2];
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], wanted[i]) << "line " << i;
  window.DestroyWindow();
  wintest::DestroyAll();
}

// What the timer saw of the batch sheet on the display.
struct SheetPlay {
  int ticks = 0, shownAt = -1;
  HWND sheet = nullptr;
  COLORREF empty = CLR_INVALID, filled = CLR_INVALID, disabled = CLR_INVALID;
  bool done = false;
};
// A timer callback gets no user pointer, so the script's state is reached through this global. It
// must be set for as long as the timer runs, as PlayTheSheet dereferences it on each tick.
SheetPlay* g_sheetPlay = nullptr;

COLORREF CentreOf(HWND top, HWND control) {
  RECT frame, r;
  ::GetWindowRect(top, &frame);
  ::GetWindowRect(control, &r);
  return GetDisplayedPixel(top, (r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top);
}

// Runs on a timer inside the sheet's modal loop, one stage at a time: find the sheet and turn to
// its second page, wait ten ticks for it to paint, sample both boxes, then cancel on the following
// tick. Found at tick 3, it samples at tick 13 and cancels at 14.
void PlayTheSheet(HWND, UINT, UINT_PTR id, DWORD) {
  SheetPlay& play = *g_sheetPlay;
  if (++play.ticks > 300 || play.done) {
    KillTimer(nullptr, id);
    if (play.sheet != nullptr) PostMessageW(play.sheet, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  auto* sheet = dynamic_cast<CBatchPropertySheet*>(CWnd::FromHandlePermanent(FindWindowW(nullptr, L"Batch optimization")));
  if (sheet == nullptr) return;
  if (play.shownAt < 0) {
    play.shownAt = play.ticks;
    play.sheet = sheet->m_hWnd;
    sheet->SetActivePage(1);
    return;
  }
  if (play.ticks < play.shownAt + 10) return;
  CWnd& page = sheet->GetOptimizeWnd();
  play.filled = CentreOf(play.sheet, ::GetDlgItem(page.m_hWnd, IDC_LEVEL1));
  play.empty = CentreOf(play.sheet, ::GetDlgItem(page.m_hWnd, IDC_LEVEL2));
  play.done = true;
}

TEST(BatchSheetDisplay, AnEmptyLevelShowsAsAGreyBoxAndAFilledOneAsAnEdit) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CCustomData settings;
  settings.SetUInt(FCC("LEVM"), 0);
  settings.SetUInt(FCC("LEV1"), 50);
  settings.SetUInt(FCC("LEV2"), 0);
  BatchTessorOptions options(settings, BATCH_CLOSE_AT_END);
  CBatchSheet batch(options, nullptr);
  SheetPlay play;
  g_sheetPlay = &play;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &PlayTheSheet);
  // Blocks in the sheet's modal loop, which also delivers the timer; false is the answer to the
  // posted Cancel.
  EXPECT_FALSE(batch.Batch());
  // The callback stops the timer itself once it is done; this covers the sheet closing earlier, so
  // that no tick finds the global null.
  KillTimer(nullptr, timer);
  g_sheetPlay = nullptr;
  EXPECT_TRUE(play.done);
  EXPECT_EQ(play.empty, GetSysColor(COLOR_GRAYTEXT)) << "level 2 is 0";
  EXPECT_NE(play.filled, GetSysColor(COLOR_GRAYTEXT));
  // A sample never taken also differs from grey, so it is ruled out separately.
  EXPECT_NE(play.filled, CLR_INVALID);
  wintest::DestroyAll();
}

}  // namespace
