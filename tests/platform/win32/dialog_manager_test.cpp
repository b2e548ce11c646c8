/*
 * Drives dialogs, message boxes, edits and buttons with simulated input and checks the focus,
 * text, pixels and results that follow. Most dialog tests build the SampleDialog template and pass
 * an Outcome through the creation parameter; SampleProc keeps that pointer in the dialog and fills
 * the Outcome on OK or Cancel. A modal call returns only once its box has ended, so its keys are
 * queued beforehand, or none are queued and the box has to be answered without a user. Modeless
 * dialogs are pumped by the test itself, between batches of keys.
 */
#include <gtest/gtest.h>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

constexpr int kBaseX = 6, kBaseY = 13;  // the base units of 8-point Liberation Sans
constexpr int kName = 100, kCheck = 101, kRadioA = 102, kRadioB = 103, kLabel = 104;

// Positions and sizes are dialog units, not pixels. The order of the items is the tab order, and
// WS_GROUP on A and again on OK bounds the radio group to A and B. Passing 0 leaves out
// WS_VISIBLE, which the idle tests use.
DialogTemplate SampleDialog(DWORD visible = WS_VISIBLE) {
  return DialogTemplate{
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | visible, 0, 10, 10, 200, 100, L"Sample", L"MS Shell Dlg", 8,
      {
          {WS_VISIBLE, 0, 5, 5, 40, 8, kLabel, WC_STATIC, L"&Name:"},
          {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 5, 100, 12, kName, WC_EDIT, L"old"},
          {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 25, 80, 10, kCheck, WC_BUTTON, L"Check"},
          {WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 5, 40, 80, 10, kRadioA, WC_BUTTON, L"A"},
          {WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 52, 80, 10, kRadioB, WC_BUTTON, L"B"},
          {WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 90, 80, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 145, 80, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
}

// Owned by the test, while the dialog holds only a raw pointer to it, so it must outlive the
// dialog.
struct Outcome {
  std::wstring name;
  UINT check = 0;
  int commands = 0;
};

INT_PTR SampleProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; only the WM_COMMAND branch dereferences it.
  auto* out = reinterpret_cast<Outcome*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (message) {
    // TRUE leaves the initial focus to the dialog manager, which the keyboard test relies on to
    // find the name edit focused.
    case WM_INITDIALOG: SetWindowLongPtrW(dlg, DWLP_USER, lParam); return TRUE;
    case WM_COMMAND:
      // An edit reports its changes through WM_COMMAND too, with a nonzero high word. Enter and
      // Escape arrive as IDOK and IDCANCEL with a high word of 0, which equals BN_CLICKED, so they
      // pass like real clicks.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      out->commands++;
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        wchar_t text[64];
        GetDlgItemTextW(dlg, kName, text, 64);
        out->name = text;
        out->check = IsDlgButtonChecked(dlg, kCheck);
        // The fields are read first, while the controls still exist. The id given here becomes the
        // return value of the modal call.
        EndDialog(dlg, LOWORD(wParam));
      }
      return TRUE;
    default: return FALSE;
  }
}

class Dialogs : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has left the test body before its own DestroyWindow.
  void TearDown() override { DestroyAll(); }
  // Feeds a modeless dialog its queued input the way a message loop would.
  static void PumpDialog(HWND dlg) {
    MSG m;
    // The null window filter matters: keys are addressed to the focused child, not to the dialog.
    // The loop ends as soon as the queue is empty.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(dlg, &m)) {
        // Reached only for messages IsDialogMessageW declined. Those it accepts are already
        // processed, and dispatching them again would handle them twice.
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
  }
};

TEST_F(Dialogs, ModelessDialogKeyboardInterface) {
  Outcome out;
  const DialogTemplate t = SampleDialog();
  HWND dlg = CreateDialogIndirectParamW(nullptr, &t, nullptr, &SampleProc, LPARAM(&out));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kName));  // the first tab stop
  DWORD start = 0, end = 0;
  SendDlgItemMessageW(dlg, kName, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);  // its text selected
  RECT r;
  GetClientRect(dlg, &r);
  // Dialog units from the dialog font, the same on every machine.
  const LONG units = GetDialogBaseUnits();
  EXPECT_EQ(LOWORD(units), kBaseX);
  EXPECT_EQ(HIWORD(units), kBaseY);
  EXPECT_EQ(r.right, 200 * kBaseX / 4);
  // Integer division drops the half pixel: 100 * 13 / 8 is 162, and the width is 200 * 6 / 4 =
  // 300.
  EXPECT_EQ(r.bottom, 100 * kBaseY / 8);

  // The initial selection covers all of "old", so the first letter replaces it. No Shift is held,
  // hence the lower-case "new" expected at the end.
  Tap('N');
  Tap('E');
  Tap('W');
  Tap(VK_TAB);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kCheck));
  Tap(VK_SPACE);
  Tap(VK_TAB);
  PumpDialog(dlg);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kRadioA));
  Tap(VK_DOWN);  // arrows move and check within the group
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kRadioB));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), BST_UNCHECKED);
  // Shift+Tab from B must leave the whole radio group and land on the check box, rather than stop
  // at A.
  Key(VK_SHIFT, true);
  Tap(VK_TAB);
  Key(VK_SHIFT, false);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kCheck));
  Tap(VK_RETURN);  // the default button, wherever the focus is
  PumpDialog(dlg);
  EXPECT_EQ(out.name, L"new");
  EXPECT_EQ(out.check, BST_CHECKED);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, DialogsPaintTheirControls) {
  Outcome out;
  const DialogTemplate t = SampleDialog();
  HWND dlg = CreateDialogIndirectParamW(nullptr, &t, nullptr, &SampleProc, LPARAM(&out));
  Pump();
  // Read the dialog's image back through a window DC.
  RECT client;
  GetClientRect(dlg, &client);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(nullptr);
  // The previous bitmap is kept so that it can be put back before the clean-up: a bitmap still
  // selected into a DC cannot be deleted.
  HGDIOBJ old = SelectObject(mem, shot);
  HDC screen = GetDC(dlg);
  BitBlt(mem, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  ReleaseDC(dlg, screen);
  // The OK button's template rectangle, as corners: 90 + 50 = 140 and 80 + 14 = 94. MapDialogRect
  // turns the left top corner into pixel 135, 130.
  RECT ok{90, 80, 140, 94};
  MapDialogRect(dlg, &ok);
  EXPECT_EQ(GetPixel(mem, ok.left, ok.top), RGB(0, 0, 0));  // the default button's frame
  EXPECT_EQ(GetPixel(mem, ok.left + 3, ok.top + 3), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(GetPixel(mem, 2, 2), GetSysColor(COLOR_3DFACE));  // the dialog's background
  RECT edit{50, 5, 150, 17};
  MapDialogRect(dlg, &edit);
  // Near the right end, far past the short text, so the plain field background is what gets
  // sampled.
  EXPECT_EQ(GetPixel(mem, edit.right - 3, edit.top + 3), GetSysColor(COLOR_WINDOW));
  int dark = 0;  // the edit's text "old"
  for (int x = edit.left; x < edit.left + 30; ++x)
    for (int y = edit.top; y < edit.bottom; ++y) dark += GetRValue(GetPixel(mem, x, y)) < 100;
  EXPECT_GT(dark, 5);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(shot);
  DestroyWindow(dlg);
}

// A modal dialog opened inside a handler runs its own loop over the queued
// input and returns to the handler.
struct ModalRun {
  Outcome out;
  INT_PTR result = 0;
  // Starts true, so only a WM_ENABLE that disables the owner can clear it.
  bool ownerEnabledInside = true;
};
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 50) {
    auto* run = reinterpret_cast<ModalRun*>(lParam);
    const DialogTemplate t = SampleDialog();
    // Blocks inside this handler until SampleProc calls EndDialog, so the template on the stack
    // lives long enough.
    run->result = DialogBoxIndirectParamW(nullptr, &t, hwnd, &SampleProc, LPARAM(&run->out));
    return 1;
  }
  if (message == WM_ENABLE && !wParam) {
    auto* run = reinterpret_cast<ModalRun*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The pointer is null until the test stores it after creating the window.
    if (run != nullptr) run->ownerEnabledInside = false;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Dialogs, ModalDialogNestedInAHandler) {
  RegisterTestClass(L"TestOwner", &OwnerProc);
  HWND owner = CreateWindowExW(0, L"TestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  ModalRun run;
  SetWindowLongPtrW(owner, GWLP_USERDATA, LONG_PTR(&run));
  // End drops the selection and moves the caret behind "old", so X appends and gives "oldx";
  // without it X would replace the text. Escape then cancels.
  Tap(VK_END);
  Tap('X');
  Tap(VK_ESCAPE);
  // Posted messages are retrieved ahead of input, so the dialog opens first and its own loop
  // receives the three keys queued above.
  PostMessageW(owner, WM_USER + 50, 0, LPARAM(&run));
  Pump();
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_EQ(run.out.name, L"oldx");
  EXPECT_FALSE(run.ownerEnabledInside);  // the owner is disabled while the dialog runs
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  DestroyWindow(owner);
  // Must follow DestroyWindow, since a class with a living window cannot be unregistered.
  UnregisterClassW(L"TestOwner", nullptr);
}

TEST_F(Dialogs, IdleModalDialogWithoutADisplayIsAnswered) {
  Outcome out;
  const DialogTemplate t = SampleDialog(0);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &t, nullptr, &SampleProc, LPARAM(&out)), IDOK);  // Enter
  EXPECT_EQ(out.name, L"old");
}

// A window's periodic timer (a tooltip's poll, a command timer) does not
// keep a box without a display from being answered.
TEST_F(Dialogs, AnIdleBoxIsAnsweredThoughAWindowTimerKeepsFiring) {
  HWND ticking = wintest::MakeTopLevel(L"ticking");
  ASSERT_NE(ticking, nullptr);
  ASSERT_NE(SetTimer(ticking, 7, 10, nullptr), 0u);
  EXPECT_EQ(MessageBoxW(nullptr, L"Done.", nullptr, MB_OK), IDOK);
  KillTimer(ticking, 7);
  DestroyWindow(ticking);
}

// Refuses OK by showing a message box, as a dialog that checks its fields does;
// the box's coming and going repaints the dialog. Gives up after a few tries.
INT_PTR RefusingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // IDCANCEL gets FALSE here, so the IDCANCEL result the test expects comes about without this
  // procedure ending the dialog.
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return FALSE;
  static int tries = 0;
  // The sixth OK ends the dialog with -2, which is neither IDOK nor IDCANCEL, so endless asking
  // shows as a failed test instead of a hang.
  if (++tries > 5) {
    tries = 0;
    EndDialog(dlg, -2);
    return TRUE;
  }
  MessageBoxW(dlg, L"Please fill in the name.", L"Sample", MB_OK | MB_ICONWARNING);
  InvalidateRect(GetDlgItem(dlg, kName), nullptr, TRUE);
  return TRUE;
}

TEST_F(Dialogs, AnIdleDialogThatRefusesOkIsCancelledNotAskedAgainForEver) {
  const DialogTemplate t = SampleDialog(0);
  // Enter is refused; the repaint that follows is no user's input, so Escape comes next.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &t, nullptr, &RefusingProc, 0), IDCANCEL);
}

TEST_F(Dialogs, MessageBoxAnswersWithTheScriptedOrTheDefaultButton) {
  // No input is queued: the second of Yes, No and Cancel is the default and answers.
  EXPECT_EQ(MessageBoxW(nullptr, L"Save changes?", L"Tessarin", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  Tap(VK_TAB);  // from No to Cancel
  Tap(VK_RETURN);
  EXPECT_EQ(MessageBoxW(nullptr, L"Save changes?", L"Tessarin", MB_YESNOCANCEL | MB_DEFBUTTON2), IDCANCEL);
  Tap(VK_ESCAPE);
  EXPECT_EQ(MessageBoxW(nullptr, L"Done.", nullptr, MB_OK), IDOK);
  Tap(VK_ESCAPE);  // no Cancel in a Yes/No box: Escape does nothing, then the default answers
  EXPECT_EQ(MessageBoxW(nullptr, L"Really?", L"", MB_YESNO), IDYES);
  // The low four bits choose the button set and 0xF names none, so the call fails with 0 and sets
  // the last error.
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"", 0xF), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(Dialogs, EditControlEditing) {
  HWND top = MakeTopLevel(L"e", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND edit = CreateWindowExW(0, WC_EDIT, L"12", WS_CHILD | WS_VISIBLE | ES_NUMBER, 0, 0, 100, 20, top,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  SendMessageW(edit, EM_LIMITTEXT, 4, 0);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 2, 2);
  Log().clear();
  // From "12" with the caret at the end: 3 gives "123", A is refused, 4 gives "1234", 5 exceeds
  // the limit. Left puts the caret before the 4 and Backspace removes the 3. Three keys changed
  // the text, hence three EN_CHANGE.
  for (UINT k : {UINT('3'), UINT('A'), UINT('4'), UINT('5'), UINT(VK_LEFT), UINT(VK_BACK)}) Tap(k);
  Pump();
  wchar_t text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"124");  // digits only, at most four, then one removed before the caret
  int changes = 0;
  for (const Record& r : Messages(WM_COMMAND, top)) changes += HIWORD(r.wParam) == EN_CHANGE;
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  BOOL ok = FALSE;
  // ES_NUMBER restricts typing only, so a minus sign or a letter can still be set by the program.
  SetDlgItemInt(top, 7, UINT(-12), TRUE);
  EXPECT_EQ(int(GetDlgItemInt(top, 7, &ok, TRUE)), -12);
  EXPECT_TRUE(ok);
  SetDlgItemTextW(top, 7, L"12x");
  GetDlgItemInt(top, 7, &ok, TRUE);
  EXPECT_FALSE(ok);
}

TEST_F(Dialogs, ButtonClickNeedsPressAndReleaseInside) {
  HWND top = MakeTopLevel(L"b", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
  HWND button = CreateWindowExW(0, WC_BUTTON, L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, top,
                                reinterpret_cast<HMENU>(9), nullptr, nullptr);
  Log().clear();
  // The borderless parent sits at 0, 0, so screen and client positions agree and 20, 20 falls in
  // the button, which spans 10 to 90 by 10 to 34.
  Click(POINT{20, 20});
  Pump();
  auto commands = Messages(WM_COMMAND, top);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(9, BN_CLICKED));
  EXPECT_EQ(HWND(commands[0].lParam), button);
  // Pressed inside, released outside: no click.
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi = MOUSEINPUT{20, 20, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN, 0, 0};
  in[1].mi = MOUSEINPUT{200, 200, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP, 0, 0};
  SendInput(2, in, sizeof(INPUT));
  Log().clear();
  Pump();
  EXPECT_TRUE(Messages(WM_COMMAND, top).empty());
  // The press captures the mouse; the release must give it back even though no click results.
  EXPECT_EQ(GetCapture(), nullptr);
}

DRAWITEMSTRUCT g_drawn{};
int g_drawCalls = 0;

LRESULT DrawingParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    // Copied because the structure behind lParam is only valid during the message. The copied hDC
    // must not be used afterwards.
    g_drawn = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    ++g_drawCalls;
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(OwnerDrawnButton, ThePaintAsksTheParentToDrawTheWholeButton) {
  RegisterTestClass(L"TestDrawingParent", &DrawingParentProc);
  HWND top = CreateWindowExW(0, L"TestDrawingParent", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                             nullptr, nullptr, nullptr);
  HWND button = CreateWindowExW(0, L"Button", L"drawn", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW, 5, 6, 80,
                                20, top, HMENU(INT_PTR(42)), nullptr, nullptr);
  // Creating the visible button may already have painted it, so counting starts here. UpdateWindow
  // then sends WM_PAINT directly, with no pumping.
  g_drawCalls = 0;
  InvalidateRect(button, nullptr, TRUE);
  UpdateWindow(button);
  EXPECT_EQ(g_drawCalls, 1);
  EXPECT_EQ(g_drawn.CtlType, ODT_BUTTON);
  EXPECT_EQ(g_drawn.CtlID, 42u);
  EXPECT_EQ(g_drawn.hwndItem, button);
  EXPECT_EQ(g_drawn.itemAction, ODA_DRAWENTIRE);
  // Masked, because other state bits may be set as well.
  EXPECT_EQ(g_drawn.itemState & ODS_DISABLED, ODS_DISABLED);
  EXPECT_EQ(g_drawn.rcItem.right, 80);
  EXPECT_EQ(g_drawn.rcItem.bottom, 20);
  DestroyWindow(top);
  UnregisterClassW(L"TestDrawingParent", nullptr);
}

}  // namespace
