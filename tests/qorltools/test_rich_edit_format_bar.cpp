// The rich-edit format bar in a dialog: the button states it shows for the
// selection, the formats its buttons and combo boxes apply, and the focus
// it hands back. Driven with clicks and typed keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/bars.h"
#include "platform/win32/rich_edit.h"
#include "qorltools/controls/rich_edit_format_bar.h"
#include "tests/qorltools/dialog_test_support.h"

namespace {

// Ties together the template's control, the bar's Create call and the notification filter in
// CNoteDlg.
constexpr int kText = 100;

const DialogTemplate& NoteTemplate() {
  // Static, so the template outlives each dialog created from its address.
  static const DialogTemplate t = {
      DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 20, 20, 260, 160, L"Note", L"MS Shell Dlg", 8,
      {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE, 0, 10, 40, 240, 100, kText, RICHEDIT_CLASSW, L""}}};
  return t;
}

// A dialog that hands its commands and the rich edit's notifications to the bar.
class CNoteDlg : public CDialog {
 public:
  CRichEditFormatBar bar;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The dialog exists before its bar does, so commands may arrive while the bar has no window. A
    // zero answer means the bar did not take the command, and the base class gets it.
    if (bar.m_hWnd != nullptr && bar.DoToolbarCmd(LOWORD(wParam)) != 0) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
  }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_NOTIFY) {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      // Notifications from other controls are left out. The base class still receives the message
      // in either case.
      if (h != nullptr && h->idFrom == UINT_PTR(kText)) bar.RichEditIsNotified(int(h->code));
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
  }
};

// Every test starts with the text "plain bold", whose last word, characters 6 to 10, is bold and
// selected. Tests act through clicks, focus changes or DoToolbarCmd and then read the result back
// from the control and the buttons.
class FormatBar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.CreateIndirect(&NoteTemplate(), nullptr));
    text = ::GetDlgItem(dialog.m_hWnd, kText);
    ::SendMessageW(text, EM_SETEVENTMASK, 0, ENM_SELCHANGE | ENM_CHANGE);
    // The bar is created after the text control it is given by id, and after the event mask that
    // lets selection changes reach it through the dialog.
    ASSERT_EQ(dialog.bar.Create(&dialog, kText), 1);
    ::SetWindowTextW(text, L"plain bold");
    Select(6, 10);
    Format(CFM_BOLD, CFE_BOLD);
    wintest::Pump();
  }
  void TearDown() override {
    dialog.DestroyWindow();
    wintest::DestroyAll();
  }
  void Select(long a, long b) { ::SendMessageW(text, EM_SETSEL, WPARAM(a), LPARAM(b)); }
  void Format(DWORD mask, DWORD effects) {
    CHARFORMATW f{};
    f.cbSize = sizeof(f);
    // The mask names the attributes to change; those outside it keep their values.
    f.dwMask = mask, f.dwEffects = effects;
    ::SendMessageW(text, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
  }
  // In the answer, dwMask holds only the attributes that are the same throughout the selection, so
  // a mixed attribute shows as a missing mask bit.
  CHARFORMATW Selected() {
    CHARFORMATW f{};
    f.cbSize = sizeof(f);
    ::SendMessageW(text, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    return f;
  }
  int State(int id) { return int(::SendMessageW(dialog.bar.m_hWnd, TB_GETSTATE, WPARAM(id), 0)); }
  void ClickButton(int id) {
    // TB_GETRECT answers in the bar's client coordinates; they are mapped to the screen, as two
    // points, before the middle is clicked.
    RECT r;
    ::SendMessageW(dialog.bar.m_hWnd, TB_GETRECT, WPARAM(id), LPARAM(&r));
    ::MapWindowPoints(dialog.bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    wintest::Pump();
  }

  CNoteDlg dialog;
  HWND text = nullptr;
};

TEST_F(FormatBar, AMixedSelectionShowsBoldIndeterminateAndPressingItMakesAllBold) {
  Select(6, 10);
  wintest::Pump();
  EXPECT_EQ(State(ID_FORMAT_BOLD) & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), TBSTATE_CHECKED);
  Select(0, 10);
  wintest::Pump();
  EXPECT_EQ(State(ID_FORMAT_BOLD) & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), TBSTATE_INDETERMINATE);
  EXPECT_EQ(State(ID_FORMAT_ITALIC) & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), 0);
  ClickButton(ID_FORMAT_BOLD);
  const CHARFORMATW f = Selected();
  // The mask bit matters as much as the effect: it shows that all ten characters agree.
  EXPECT_TRUE((f.dwMask & CFM_BOLD) && (f.dwEffects & CFE_BOLD));
  EXPECT_EQ(State(ID_FORMAT_BOLD) & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE), TBSTATE_CHECKED);
  ClickButton(ID_FORMAT_BOLD);  // and again: all plain
  EXPECT_FALSE(Selected().dwEffects & CFE_BOLD);
  // A disabled text shows every button up.
  ::EnableWindow(text, FALSE);
  // Enabling or disabling the text sends the bar no notification here, so the update is called
  // directly.
  dialog.bar.UpdateToolbar();
  // Left is the alignment of a fresh paragraph, so this button would be checked if the text were
  // enabled.
  EXPECT_EQ(State(ID_FORMAT_LEFT) & (TBSTATE_CHECKED | TBSTATE_INDETERMINATE | TBSTATE_ENABLED), 0);
}

struct SizeCase {
  const wchar_t* typed;
  long points;
  const wchar_t* shown;
};

TEST_F(FormatBar, TypedSizesAreCorrectedIntoRangeAndShownBack) {
  // 200 is cut to the upper end, 144, and 2 and 3 are raised to the lower end, 4. A typed 0 is not
  // raised to 4 but becomes 8.
  const SizeCase cases[] = {{L"200", 144, L"144"}, {L"2", 4, L"4"}, {L"0", 8, L"8"}, {L"14", 14, L"14"}, {L"3", 4, L"4"}};
  HWND size = dialog.bar.SizeCombo().m_hWnd;
  for (const SizeCase& c : cases) {
    Select(0, 5);
    ::SetFocus(size);
    ::SetWindowTextW(size, L"");
    // The box was emptied first, so the digits do not join the size shown by the round before.
    dlgtest::Type(c.typed);
    wintest::Pump();
    ::SetFocus(text);  // leaving the combo applies the size
    wintest::Pump();
    // yHeight is in twips, twenty to the point: 144 points are 2880.
    EXPECT_EQ(Selected().yHeight, c.points * 20) << c.typed;
    EXPECT_EQ(dlgtest::WindowTextOf(size), c.shown) << c.typed;
    EXPECT_EQ(::GetFocus(), text);
  }
}

TEST_F(FormatBar, EscapeInACombinationBoxReturnsToTheText) {
  ::SetFocus(dialog.bar.NameCombo().m_hWnd);
  // The same command has two answers: 1 while the focus is in a combo box, which moves it to the
  // text, and 0 once the text has it.
  EXPECT_EQ(dialog.bar.DoToolbarCmd(IDCANCEL), 1);
  EXPECT_EQ(::GetFocus(), text);
  EXPECT_EQ(dialog.bar.DoToolbarCmd(IDCANCEL), 0);  // from the text the dialog may close
  EXPECT_EQ(dialog.bar.DoToolbarCmd(12345), 0);
}

TEST_F(FormatBar, AlignmentAndBulletsGoToTheParagraph) {
  auto para = [&] {
    PARAFORMAT p{};
    p.cbSize = sizeof(p);
    ::SendMessageW(text, EM_GETPARAFORMAT, 0, LPARAM(&p));
    return p;
  };
  ClickButton(ID_FORMAT_CENTER);
  EXPECT_EQ(para().wAlignment, PFA_CENTER);
  EXPECT_TRUE(State(ID_FORMAT_CENTER) & TBSTATE_CHECKED);
  EXPECT_FALSE(State(ID_FORMAT_LEFT) & TBSTATE_CHECKED);
  ClickButton(ID_FORMAT_BULLET);
  EXPECT_EQ(para().wNumbering, PFN_BULLET);
  // The indent comes and goes with the bullet: 360 twips, a quarter of an inch, and 0 again after
  // the second click.
  EXPECT_EQ(para().dxOffset, 360);
  EXPECT_TRUE(State(ID_FORMAT_BULLET) & TBSTATE_CHECKED);
  ClickButton(ID_FORMAT_BULLET);
  EXPECT_EQ(para().wNumbering, 0);
  EXPECT_EQ(para().dxOffset, 0);
  // The bar sits just above the text.
  RECT bar, box;
  ::GetWindowRect(dialog.bar.m_hWnd, &bar);
  ::GetWindowRect(text, &box);
  EXPECT_EQ(bar.bottom, box.top - 2);
}

TEST_F(FormatBar, IsAControlBarWhoseIdleUpdateLeavesTheDialogsButtonsEnabled) {
  EXPECT_TRUE(dialog.bar.IsKindOf(RUNTIME_CLASS(CToolBar)));
  EXPECT_TRUE(dialog.bar.IsKindOf(RUNTIME_CLASS(CControlBar)));
  EXPECT_EQ(dialog.bar.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
  // The dialog handles none of the buttons' commands: they stay usable.
  dialog.bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  // TRUE asks for buttons without a handler to be disabled, which an ordinary toolbar would do
  // here: the dialog routes these commands in OnCommand, not through message map handlers.
  dialog.bar.OnUpdateCmdUI(&dialog, TRUE);
  for (const int id : {ID_FORMAT_BOLD, ID_FORMAT_COLOR, ID_FORMAT_BULLET})
    EXPECT_TRUE(State(id) & TBSTATE_ENABLED) << id;
}

}  // namespace
