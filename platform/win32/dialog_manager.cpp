// Dialogs, the dialog keyboard interface, dialog items and message boxes.
#include "platform/win32/dialog_manager.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <cwctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

// Base units of a font: the average width of the Latin letters and the
// character height, measured as the platform measures them.
SIZE BaseUnitsOf(HFONT font) {
  // Measures the 52 letters as one string. Dividing by 26, adding 1 and halving rounds the average
  // to the nearest pixel: a width of 338 gives 13, then (13 + 1) / 2 = 7.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, kLetters, 52, &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

// The system's dialog font (8-point "MS Shell Dlg") and its base units.
SIZE SystemBaseUnits() {
  // Measured on first use and kept for the rest of the run.
  static const SIZE units = BaseUnitsOf(HFONT(GetStockObject(DEFAULT_GUI_FONT)));
  return units;
}

// Tells through owned whether the caller must delete the font. The stock font, used when the
// template names none or the creation fails, is not the caller's.
HFONT DialogFont(const DialogTemplate& t, bool* owned) {
  *owned = false;
  if (!(t.style & DS_SETFONT) || t.fontFace == nullptr) return HFONT(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTW lf{};
  // Points to pixels at 96 per inch, rounded: 8 points give (768 + 36) / 72 = 11. The minus sign
  // asks for the character height rather than the cell height.
  lf.lfHeight = -LONG((t.pointSize * 96 + 36) / 72);
  lf.lfWeight = FW_NORMAL;
  // The structure is zeroed and at most 31 of its 32 characters are copied, so the name stays
  // terminated.
  std::wcsncpy(lf.lfFaceName, t.fontFace, 31);
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) return HFONT(GetStockObject(DEFAULT_GUI_FONT));
  *owned = true;
  return font;
}

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
// height. With base units 6 by 13, a button of 50 by 14 becomes 75 by 22 pixels, the fractions
// dropped.
void MapWithUnits(SIZE units, RECT* rect) {
  rect->left = rect->left * units.cx / 4;
  rect->right = rect->right * units.cx / 4;
  rect->top = rect->top * units.cy / 8;
  rect->bottom = rect->bottom * units.cy / 8;
}

// What the manager remembers of one dialog, from its creation until WM_NCDESTROY.
struct DialogState {
  bool modal = false;
  // Set by EndDialog; the modal loop tests it and destroys the window, so EndDialog may be called
  // from within the dialog's own procedure.
  bool ended = false;
  INT_PTR result = 0;
  UINT defaultId = IDOK;
  // The control that gets the focus back when the dialog is activated again.
  HWND savedFocus = nullptr;
  HWND owner = nullptr;
  // True only while the owner is disabled on this dialog's account, so that an owner disabled by
  // somebody else is not enabled by it.
  bool ownerDisabled = false;
  HFONT font = nullptr;
  bool ownsFont = false;
  SIZE units{0, 0};
};

std::mutex gDialogsLock;
std::unordered_map<HWND, DialogState> gDialogs;

// The lock covers the lookup alone. The pointer survives the adding of other dialogs, since the
// map does not move its elements, but not the WM_NCDESTROY of this one. Callers look it up again
// after anything that may have destroyed the dialog.
DialogState* StateOf(HWND hwnd) {
  std::lock_guard guard(gDialogsLock);
  const auto it = gDialogs.find(hwnd);
  return it == gDialogs.end() ? nullptr : &it->second;
}

// With a message, the control can answer for that particular key; with null, it tells its general
// kind.
LRESULT DialogCode(HWND control, const MSG* msg) {
  return SendMessageW(control, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0, LPARAM(msg));
}

// Selects the whole text of a control that supports it, so that typing after a keyboard move
// replaces the old contents.
void FocusControl(HWND control) {
  if (DialogCode(control, nullptr) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }

// Looks at the window's own style bits, not at those of its parents.
bool Usable(HWND hwnd) {
  const DWORD s = StyleOf(hwnd);
  return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// The controls of a dialog in tab order, looking into child windows that
// hold controls of their own (WS_EX_CONTROLPARENT).
void CollectControls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    // A usable container is replaced by its children and is not listed itself. A hidden or
    // disabled one is listed as a single entry, which the callers' Usable test rejects, so its
    // children cannot be reached.
    if ((ExStyleOf(c) & WS_EX_CONTROLPARENT) && Usable(c)) {
      CollectControls(c, out);
    } else {
      out.push_back(c);
    }
  }
}

// Gives the default look to the push button with this id and takes it from the others. Controls
// that do not report themselves as push buttons are left alone, as BM_SETSTYLE would change what
// they are.
void UpdateDefaultButtons(HWND dialog, UINT id) {
  std::vector<HWND> controls;
  CollectControls(dialog, controls);
  for (HWND c : controls) {
    const LRESULT code = DialogCode(c, nullptr);
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    const bool isDefault = UINT(GetDlgCtrlID(c)) == id;
    SendMessageW(c, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

// Sends the command even when no control has the id, with a null handle, so Escape reaches a
// dialog that has no Cancel button. A disabled control blocks it.
void PressButton(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr && !IsWindowEnabled(control)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(control));
}

// The access key of a control's text: the character after a single '&',
// upper case; 0 for none.
wchar_t AccessKeyOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return 0;
  std::wstring text(size_t(length) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(control, text.data(), length + 1)));
  // Stops one character early, so a '&' at the very end marks nothing. In "Cut && &Paste" the pair
  // is skipped and the key is 'P'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] == L'&') {
      ++i;
      continue;
    }
    return wchar_t(std::towupper(wint_t(text[i + 1])));
  }
  return 0;
}

// The control whose access key is c, used as the user's key would: a push
// button is pressed, another button is focused and clicked, a label gives
// the focus to the control after it in tab order; false when none has it.
bool UseAccessKey(HWND dialog, wchar_t c) {
  const wchar_t key = wchar_t(std::towupper(wint_t(c)));
  // 0 is what AccessKeyOf returns for no key, so it must not match here; the space is left to the
  // control.
  if (key == 0 || key == L' ') return false;
  std::vector<HWND> controls;
  CollectControls(dialog, controls);
  for (size_t i = 0; i < controls.size(); ++i) {
    HWND control = controls[i];
    const LRESULT code = DialogCode(control, nullptr);
    if (!(code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON | DLGC_STATIC))) continue;
    // Such a label draws '&' as plain text, so it offers no access key.
    if ((code & DLGC_STATIC) && (StyleOf(control) & SS_NOPREFIX)) continue;
    if (!Usable(control) || AccessKeyOf(control) != key) continue;
    if (code & DLGC_STATIC) {
      // The search runs to the end of the tab order without wrapping round. The key counts as used
      // even when nothing after the label can take the focus.
      for (size_t j = i + 1; j < controls.size(); ++j)
        if (Usable(controls[j]) && (StyleOf(controls[j]) & WS_TABSTOP)) {
          FocusControl(controls[j]);
          break;
        }
      return true;
    }
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      // The command goes to the button's direct parent, which differs from the dialog when the
      // button sits in a nested container.
      PressButton(GetParent(control), GetDlgCtrlID(control));
      return true;
    }
    SetFocus(control);
    SendMessageW(control, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// Asks by message, so that a dialog procedure may supply its own default; without a valid reply it
// is IDOK.
int DefaultId(HWND dialog) {
  const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

void RestoreFocus(HWND dialog, DialogState* state) {
  HWND target = state != nullptr ? state->savedFocus : nullptr;
  // The remembered control may have been destroyed or moved to another parent since. The first tab
  // stop replaces it, and the dialog itself takes the focus when there is none.
  if (target == nullptr || !IsWindow(target) || !IsChild(dialog, target))
    target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (target != nullptr) FocusControl(target); else SetFocus(dialog);
}

void EnableOwnerAgain(DialogState* state) {
  if (state == nullptr || !state->ownerDisabled) return;
  // Cleared before enabling, so that the second call, from the end of the modal loop after
  // EndDialog has made the first, does nothing.
  state->ownerDisabled = false;
  if (IsWindow(state->owner)) EnableWindow(state->owner, TRUE);
}

// What a user would do with an idle modal dialog when nobody is there.
void AnswerIdleDialog(HWND dialog, int attempt) {
  // The attempts escalate: 0 presses Return, 1 presses Escape, and from 2 on the dialog is ended
  // with IDCANCEL, in case it refuses both keys.
  if (attempt >= 2) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  // The key is handed straight to IsDialogMessageW, not queued, and aimed at the focused control
  // if that is in the dialog.
  HWND focus = GetFocus();
  MSG key{focus != nullptr && IsChild(dialog, focus) ? focus : dialog, WM_KEYDOWN,
          WPARAM(attempt == 0 ? VK_RETURN : VK_ESCAPE), 1, MessageTime(), POINT{}};
  IsDialogMessageW(dialog, &key);
}

// How long a loop without a display may wait for nothing but timers
// before it counts as idle: a window's periodic timer (a tooltip's poll, a
// command timer) would otherwise hold it for ever.
constexpr long long kTimerOnlyWaitMs = 2000;
// Milliseconds this thread has waited for timers alone; a waiting message other than WM_TIMER sets
// it back to 0.
thread_local long long t_timerOnlyWait = 0;

// Returns when the caller should look at its queue again. Without a display and with nothing else
// to wait for, it answers the dialog instead of blocking, and idle counts these answers.
bool WaitForModalInput(HWND dialog, HWND owner, int& idle) {
  MSG peek;
  if (owner != nullptr) SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, LPARAM(dialog));
  // Leaves the message in the queue for the caller's loop to remove.
  if (PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
    if (peek.message != WM_TIMER) t_timerOnlyWait = 0;
    return true;
  }
  if (!DisplayAttached()) {
    const long long delay = NextTimerDelay(CurrentQueue());
    // A negative delay means that no timer is running. With a timer due every 500 ms, four waits
    // add up to 2000 and the next idle call answers the dialog.
    if (delay < 0 || t_timerOnlyWait >= kTimerOnlyWaitMs) {
      t_timerOnlyWait = 0;
      AnswerIdleDialog(dialog, idle++);
      return true;
    }
    // Counts at least 1, so that timers due at once also reach the limit in the end.
    t_timerOnlyWait += std::max(delay, 1LL);
  }
  WaitMessage();
  return true;
}

}  // namespace

// Measures the font, creates the frame hidden, registers the state, creates the controls, sends
// WM_INITDIALOG and shows the window last. It returns null if any message on the way destroyed the
// dialog.
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param) {
  if (dialog == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  bool ownsFont = false;
  HFONT font = DialogFont(*dialog, &ownsFont);
  const SIZE units = BaseUnitsOf(font);
  RECT client{0, 0, dialog->cx, dialog->cy};
  MapWithUnits(units, &client);
  DWORD exStyle = dialog->exStyle;
  if (dialog->style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (dialog->style & DS_CONTROL) exStyle |= WS_EX_CONTROLPARENT;
  // Kept hidden until WM_INITDIALOG is done, so that the user does not see the controls being made
  // and filled.
  const DWORD style = dialog->style & ~WS_VISIBLE;
  RECT frame = client;
  // The template's size is that of the client area; this adds the borders and the caption.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  RECT at{dialog->x, dialog->y, 0, 0};
  MapWithUnits(units, &at);
  POINT origin{at.left, at.top};
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // A top-level dialog opens centred on its owner (on the work area when it
  // asks for the centre without one), unless its template gives screen
  // coordinates; one that remembers where it was left moves there itself.
  const bool centred = !(style & WS_CHILD) && !(dialog->style & DS_ABSALIGN) &&
                       ((dialog->style & DS_CENTER) || owner != nullptr);
  if (centred) origin = CentredOnOwner(owner, SIZE{width, height});
  HWND hwnd = CreateWindowExW(exStyle, dialog->className != nullptr ? dialog->className : WC_DIALOG, dialog->title,
                              style, origin.x, origin.y, width, height, owner, nullptr, instance, nullptr);
  if (hwnd == nullptr) {
    // No state has taken over the font yet, so it is deleted here; later failures leave it to
    // WM_NCDESTROY.
    if (ownsFont) DeleteObject(font);
    return nullptr;
  }
  {
    // Registered before the controls are made, because MapDialogRect takes the units of this
    // dialog from here and would otherwise use the system font's.
    std::lock_guard guard(gDialogsLock);
    DialogState state;
    state.font = font, state.ownsFont = ownsFont, state.units = units;
    gDialogs[hwnd] = state;
  }
  // Messages sent while the window was being created come before this, so the dialog procedure
  // does not see them.
  SetWindowLongPtrW(hwnd, DWLP_DLGPROC, LONG_PTR(proc));
  for (const DialogItemTemplate& item : dialog->items) {
    RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(hwnd, &r);
    HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className, item.text,
                                   item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                   reinterpret_cast<HMENU>(intptr_t(item.id)), instance, nullptr);
    // One missing control fails the whole dialog unless the template has DS_NOFAILCREATE, in which
    // case that control is simply left out.
    if (control == nullptr && !(dialog->style & DS_NOFAILCREATE)) {
      DestroyWindow(hwnd);
      return nullptr;
    }
    if (control != nullptr) SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
  }
  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  const LRESULT setFocus = SendMessageW(hwnd, WM_INITDIALOG, WPARAM(first), param);
  // The handler of WM_INITDIALOG may have destroyed the dialog.
  if (!IsWindow(hwnd)) return nullptr;
  if (centred) {
    // Initialisation may size the dialog to what it holds (a sheet to its
    // largest page): one it left where it was made is centred for that size.
    RECT now{};
    GetWindowRect(hwnd, &now);
    const SIZE size{now.right - now.left, now.bottom - now.top};
    if (now.left == origin.x && now.top == origin.y && (size.cx != width || size.cy != height)) {
      const POINT again = CentredOnOwner(owner, size);
      SetWindowPos(hwnd, nullptr, again.x, again.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // A nonzero answer leaves the focus to the manager: the control is stored, and RestoreFocus sets
  // it when the dialog is activated. Zero means that the procedure chose the focus itself.
  if (DialogState* state = StateOf(hwnd); state != nullptr && setFocus && first != nullptr && IsWindow(first))
    state->savedFocus = first;
  if (dialog->style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNORMAL);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param) {
  // The whole top-level window is disabled, even when the caller passes a child of it.
  HWND ownerTop = owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (owner != nullptr && ownerTop == nullptr) return -1;
  HWND hwnd = CreateDialogIndirectParamW(instance, dialog, ownerTop, proc, param);
  if (hwnd == nullptr) return -1;
  DialogState* state = StateOf(hwnd);
  // The modal flag comes after creation. An EndDialog during WM_INITDIALOG therefore just records
  // its result, and the loop below ends on its first pass.
  state->modal = true;
  state->owner = ownerTop;
  if (ownerTop != nullptr && IsWindowEnabled(ownerTop)) {
    EnableWindow(ownerTop, FALSE);
    state->ownerDisabled = true;
  }
  if (!state->ended && !IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
  int idle = 0;
  for (;;) {
    // Looked up on each turn, as the message handled before may have destroyed the dialog and its
    // state.
    state = StateOf(hwnd);
    if (state == nullptr || state->ended || !IsWindow(hwnd)) break;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitForModalInput(hwnd, ownerTop, idle);
      continue;
    }
    // Real input starts the escalation of idle answers from the beginning.
    if (IsUserInputMessage(msg.message)) idle = 0;
    if (msg.message == WM_QUIT) {
      // The quit is posted again for the loop outside, and this dialog is taken down on the way
      // out.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (CallMsgFilterW(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessageW(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  state = StateOf(hwnd);
  // A dialog destroyed without EndDialog has no state left and counts as cancelled.
  const INT_PTR result = state != nullptr ? state->result : IDCANCEL;
  EnableOwnerAgain(state);
  // With the state gone, the record of who disabled the owner is gone too, so the owner is enabled
  // directly.
  if (state == nullptr && ownerTop != nullptr && IsWindow(ownerTop) && !IsWindowEnabled(ownerTop))
    EnableWindow(ownerTop, TRUE);
  // Comes after the owner is enabled, since a disabled window could not take over the activation.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return result;
}

// One waiting step for a caller that runs its own modal loop: FALSE means go on, TRUE that the
// dialog is over. The result is written only when EndDialog was called, not when the window has
// vanished. Without idleCount each call starts at attempt 0, so the escalation beyond Return needs
// a counter kept by the caller.
BOOL WaitForModalDialogInput(HWND dialog, HWND owner, int* idleCount, INT_PTR* result) {
  int spare = 0;
  int& idle = idleCount != nullptr ? *idleCount : spare;
  DialogState* state = StateOf(dialog);
  if (state == nullptr || !IsWindow(dialog)) return TRUE;
  if (!state->ended) WaitForModalInput(dialog, owner, idle);
  // Looked up again, since the idle answer may have ended or destroyed the dialog.
  state = StateOf(dialog);
  if (state == nullptr || !state->ended) return FALSE;
  if (result != nullptr) *result = state->result;
  return TRUE;
}

// Records the result without destroying the window. The modal loop does that when it sees the
// flag; a modeless dialog stays until its program destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = StateOf(dialog);
  if (state == nullptr || !IsWindow(dialog)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  state->ended = true;
  state->result = result;
  if (state->modal) {
    // The owner comes back before the dialog goes, so that it takes the activation.
    EnableOwnerAgain(state);
    ShowWindow(dialog, SW_HIDE);
  }
  return TRUE;
}

// Offers each message to the dialog procedure first and handles what that declines.
LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
  if (proc != nullptr) {
    // Cleared beforehand, so that a procedure which returns TRUE without setting a result yields
    // 0, not the value of an earlier message.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    const INT_PTR handled = proc(hwnd, message, wParam, lParam);
    // The procedure may have destroyed the window, whose data must not be read after that.
    if (!IsWindow(hwnd)) return handled;
    switch (message) {
      case WM_INITDIALOG: case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      case WM_COMPAREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON:
        // For these messages the procedure's return value is itself the answer, such as a brush
        // for the WM_CTLCOLOR group, and not a mere sign that it was handled. WM_INITDIALOG passes
        // on even FALSE, as its creator tells from it who sets the focus.
        if (handled || message == WM_INITDIALOG) return handled;
        break;
      default:
        if (handled) return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
    }
  } else if (message == WM_INITDIALOG) {
    // Without a procedure, the creator is told to put the focus on the first tab stop.
    return TRUE;
  }
  DialogState* state = StateOf(hwnd);
  switch (message) {
    case WM_CLOSE: {
      // Closing works as pressing Cancel, so a disabled Cancel button also blocks the close box.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel == nullptr || IsWindowEnabled(cancel)) PressButton(hwnd, IDCANCEL);
      return 0;
    }
    case WM_ACTIVATE:
      // The focus is remembered on leaving and brought back on returning; one outside the dialog
      // is not recorded.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (state != nullptr && focus != nullptr && IsChild(hwnd, focus)) state->savedFocus = focus;
      } else {
        RestoreFocus(hwnd, state);
      }
      return 0;
    case WM_SETFOCUS: RestoreFocus(hwnd, state); return 0;
    case WM_NEXTDLGCTL: {
      // With lParam set, wParam is the control to go to; otherwise it is the direction, nonzero
      // for backwards.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (target != nullptr) FocusControl(target);
      return 0;
    }
    case DM_GETDEFID: return state != nullptr ? MAKELRESULT(WORD(state->defaultId), DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (state != nullptr) state->defaultId = UINT(wParam);
      UpdateDefaultButtons(hwnd, UINT(wParam));
      return TRUE;
    case WM_GETDLGCODE: return 0;
    case WM_GETFONT: return state != nullptr ? LRESULT(state->font) : 0;
    case WM_NCDESTROY: {
      {
        std::lock_guard guard(gDialogsLock);
        const auto it = gDialogs.find(hwnd);
        // Pointers from StateOf end here. A stock font is left alone, and the inner block releases
        // the lock before DefWindowProcW runs.
        if (it != gDialogs.end() && it->second.ownsFont) DeleteObject(it->second.font);
        gDialogs.erase(hwnd);
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Returns TRUE once it has dealt with the message, which includes translating and dispatching the
// ones it has no use for, so the caller must not dispatch those again. FALSE means that the
// message is not for this dialog.
BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (msg == nullptr || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (CallMsgFilterW(msg, MSGF_DIALOGBOX)) return TRUE;
  HWND focus = GetFocus();
  // With the focus outside the dialog, navigation starts from the window the message was sent to.
  if (focus == nullptr || (focus != dialog && !IsChild(dialog, focus))) focus = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      // F1 asks the window with the focus for help; a control hands the
      // request on to its dialog. Dialogs inside other windows leave the
      // key to the window around them.
      if (msg->wParam == VK_F1 && !(StyleOf(dialog) & WS_CHILD) && GetKeyState(VK_SHIFT) >= 0 &&
          GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        // GetKeyState is negative while a key is held, so the condition above lets through F1
        // without Shift, Ctrl or Alt.
        POINT at{0, 0};
        GetCursorPos(&at);
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(focus), focus, 0, at};
        SendMessageW(focus, WM_HELP, 0, LPARAM(&info));
        return TRUE;
      }
      const LRESULT code = DialogCode(msg->hwnd, msg);
      // The control has claimed this key; leaving the switch dispatches it as usual.
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          HWND next = GetNextDlgTabItem(dialog, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
          if (next != nullptr) FocusControl(next);
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          // Left and Up go backwards, Right and Down forwards, within the group.
          HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          if (next != nullptr && next != focus) {
            const LRESULT nextCode = DialogCode(next, nullptr);
            FocusControl(next);
            // Moving onto an automatic radio button also selects it. Others receive the focus
            // alone.
            if ((nextCode & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              SendMessageW(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          const LRESULT focusCode = focus != nullptr ? DialogCode(focus, nullptr) : 0;
          // A focused push button takes Return in place of the default button, unless it is
          // disabled.
          const int id = (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)
                             ? GetDlgCtrlID(focus)
                             : DefaultId(dialog);
          PressButton(dialog, id);
          return TRUE;
        }
        case VK_ESCAPE: PressButton(dialog, IDCANCEL); return TRUE;
        default: break;
      }
      break;
    }
    case WM_CHAR: {
      const LRESULT code = DialogCode(msg->hwnd, msg);
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTCHARS)) break;
      // Tab, Return and Escape have their effect as WM_KEYDOWN, so their characters are swallowed
      // here and do not reach a control that did not ask for them.
      if (msg->wParam == L'\t' && !(code & DLGC_WANTTAB)) return TRUE;
      if (msg->wParam == L'\r' || msg->wParam == 0x1B) return TRUE;
      // A control that takes no characters leaves them to the access keys.
      if (UseAccessKey(dialog, wchar_t(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      // Alt and a control's access key.
      if (UseAccessKey(dialog, wchar_t(msg->wParam))) return TRUE;
      break;
    default: break;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  std::vector<HWND> controls;
  CollectControls(dialog, controls);
  // Tab halts at visible, enabled controls with WS_TABSTOP.
  const auto stop = [](HWND c) { return Usable(c) && (StyleOf(c) & WS_TABSTOP); };
  const size_t n = controls.size();
  if (n == 0) return nullptr;
  // The value n stands for not found. A null or unknown control then gives the first stop, or the
  // last one when going backwards.
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (controls[i] == control) at = i;
  if (at == n) {
    for (size_t k = 0; k < n; ++k) {
      HWND c = controls[previous ? n - 1 - k : k];
      if (stop(c)) return c;
    }
    return nullptr;
  }
  // Steps round the list and ends with the control itself at k = n. With 4 controls, forwards from
  // 3 gives (3 + 1) % 4 = 0, and backwards from 0 gives (0 + 4 - 1) % 4 = 3.
  for (size_t k = 1; k <= n; ++k) {
    HWND c = controls[previous ? (at + n - k) % n : (at + k) % n];
    if (stop(c)) return c;
  }
  return control;
}

// Works on direct siblings and ignores WS_TABSTOP, since a radio group usually has one tab stop
// for all its buttons.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  if (control == nullptr || !IsChild(dialog, control)) return GetNextDlgTabItem(dialog, nullptr, previous);
  HWND parent = GetAncestor(control, GA_PARENT);
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != control) ++at;
  // The group runs from an item with WS_GROUP to the item before the next one.
  size_t first = at;
  while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP)) --first;
  // One past the end of the group, which is the next item with WS_GROUP or the end of the list.
  size_t last = at + 1;
  while (last < siblings.size() && !(StyleOf(siblings[last]) & WS_GROUP)) ++last;
  const size_t n = last - first;
  for (size_t k = 1; k < n; ++k) {
    // Wraps inside the group. With first = 2 and last = 5, forwards from 4 gives 2 + (2 + 1) % 3 =
    // 2, and backwards from 2 gives 2 + (0 + 3 - 1) % 3 = 4.
    const size_t i = first + (previous ? (at - first + n - k) % n : (at - first + k) % n);
    if (Usable(siblings[i])) return siblings[i];
  }
  return control;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (rect == nullptr) return FALSE;
  DialogState* state = StateOf(dialog);
  // Each dialog is scaled by its own font; a window without a state gets the system font's units.
  MapWithUnits(state != nullptr ? state->units : SystemBaseUnits(), rect);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  const SIZE units = SystemBaseUnits();
  // The width is in the low word, the height in the high word.
  return LONG(MAKELONG(WORD(units.cx), WORD(units.cy)));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c != nullptr && SetWindowTextW(c, text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) {
    // Leaves an empty string when there is no such control, so the caller can read the buffer
    // regardless.
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextW(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits read two ways: 0xFFFFFFFF gives "-1" when signed and "4294967295" when not.
  const std::wstring text = isSigned ? std::to_wstring(int(value)) : std::to_wstring(value);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

// Returns 0 both for the number 0 and on failure; translated tells them apart. Spaces around the
// number are accepted, other characters are not.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  wchar_t buffer[64];
  if (GetDlgItemTextW(dialog, id, buffer, 64) == 0) return 0;
  const wchar_t* p = buffer;
  while (*p == L' ') ++p;
  bool negative = false;
  if (isSigned && *p == L'-') negative = true, ++p;
  if (*p < L'0' || *p > L'9') return 0;
  unsigned long long v = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    v = v * 10 + unsigned(*p - L'0');
    // Tested after each digit, so v cannot overflow. The signed limit is one above the largest
    // positive value to admit -2147483648.
    if (v > (isSigned ? 0x80000000ULL : 0xFFFFFFFFULL)) return 0;
  }
  while (*p == L' ') ++p;
  // Rejects trailing characters and, now that the sign is known, a positive 2147483648.
  if (*p != 0 || (isSigned && !negative && v > 0x7FFFFFFF)) return 0;
  if (translated != nullptr) *translated = TRUE;
  // A negative number comes back as its two's complement bits: "-5" gives 4294967291, which is -5
  // again as an int.
  return negative ? UINT(-(long long)v) : UINT(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c == nullptr ? 0 : UINT(SendMessageW(c, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  // Clears the whole range apart from the one chosen; ids without a control are skipped. A check
  // outside the range leaves all of them cleared.
  for (int id = first; id <= last; ++id) {
    HWND c = GetDlgItem(dialog, id);
    if (c != nullptr) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c == nullptr ? 0 : SendMessageW(c, message, wParam, lParam);
}

namespace {

// The buttons of one box type from left to right; entries beyond count are unused.
struct BoxButtons {
  int count;
  int ids[3];
};
// Indexed by the MB_ type value, so the order must follow those constants: MB_YESNO is 4 and finds
// Yes and No.
constexpr BoxButtons kBoxButtons[] = {
    {1, {IDOK}}, {2, {IDOK, IDCANCEL}}, {3, {IDABORT, IDRETRY, IDIGNORE}}, {3, {IDYES, IDNO, IDCANCEL}},
    {2, {IDYES, IDNO}}, {2, {IDRETRY, IDCANCEL}}, {3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

// The character after '&' is the access key that UseAccessKey looks for, so 'Y' presses Yes.
const wchar_t* ButtonText(int id) {
  switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"&Abort";
    case IDRETRY: return L"&Retry";
    case IDIGNORE: return L"&Ignore";
    case IDYES: return L"&Yes";
    case IDNO: return L"&No";
    case IDTRYAGAIN: return L"&Try Again";
    case IDCONTINUE: return L"&Continue";
    default: return L"";
  }
}

// Lives on the stack of MessageBoxW, which stays there until the box is closed; the dialog reaches
// it through DWLP_USER.
struct BoxInfo {
  UINT type;
  int defaultId;
  bool hasCancel;
  RECT icon;  // where the icon is drawn (client coordinates); empty without one
};

// Tells the text label from the buttons, whose ids are the IDOK family.
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxIconSize = 32;

// The icon of an MB_ICON* style: a red disc with a cross, a yellow triangle
// with an exclamation mark, or a blue disc with an "i" or a question mark.
void DrawBoxIcon(HDC dc, UINT icon, const RECT& r) {
  const int x = r.left, y = r.top, n = kBoxIconSize;
  const bool warning = icon == MB_ICONWARNING;
  const COLORREF fill = icon == MB_ICONERROR ? RGB(212, 40, 40) : warning ? RGB(250, 200, 30) : RGB(30, 100, 200);
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, warning ? RGB(150, 110, 0) : fill);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  if (warning) {
    const POINT triangle[3] = {{x + n / 2, y + 1}, {x + n - 1, y + n - 2}, {x, y + n - 2}};
    PolygonSmooth(dc, triangle, 3);
  } else {
    Ellipse(dc, x, y, x + n, y + n);
  }
  // The brush and the pen are taken out of the device context before they are deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  // The cross is drawn with lines, so this case returns before the lettering below.
  if (icon == MB_ICONERROR) {
    HPEN cross = CreatePen(PS_SOLID, 4, RGB(255, 255, 255));
    oldPen = SelectObject(dc, cross);
    MoveToEx(dc, x + 10, y + 10, nullptr);
    LineTo(dc, x + n - 10, y + n - 10);
    MoveToEx(dc, x + n - 10, y + 10, nullptr);
    LineTo(dc, x + 10, y + n - 10);
    SelectObject(dc, oldPen);
    DeleteObject(cross);
    return;
  }
  LOGFONTW lf{};
  lf.lfHeight = -22;
  lf.lfWeight = FW_BOLD;
  std::wcscpy(lf.lfFaceName, L"Arial");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
  // The exclamation mark starts lower than the other signs, because the triangle is narrow at its
  // top.
  RECT mark{x, y + (warning ? 6 : 1), x + n, y + n};
  DrawTextW(dc, warning ? L"!" : icon == MB_ICONQUESTION ? L"?" : L"i", 1, &mark,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// Sizes the box to its text as the dialog's font draws it, line breaks and
// all: the icon at the left, the text beside it, the buttons in a row below.
void LayOutBox(HWND hwnd, BoxInfo* info) {
  HWND label = GetDlgItem(hwnd, kBoxTextId);
  std::vector<HWND> buttons;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (c != label) buttons.push_back(c);
  RECT units{7, 7, 280, 0};  // margin, gap and the widest text in dialog units
  // Converts all three measures at once. With base units 6 by 13 the margin is 10 pixels, the
  // widest text 420, and top becomes 11, which gives a gap of 5.
  MapDialogRect(hwnd, &units);
  const int margin = units.left, gap = std::max(1, int(units.top) / 2), widest = units.right;
  RECT text{0, 0, widest, 0};
  std::wstring body(size_t(GetWindowTextLengthW(label)) + 1, L'\0');
  body.resize(size_t(GetWindowTextW(label, body.data(), int(body.size()))));
  HDC dc = GetDC(hwnd);
  SelectObject(dc, HGDIOBJ(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  // Draws nothing: it breaks the text at the widest width and puts the size needed into the
  // rectangle.
  DrawTextW(dc, body.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ReleaseDC(hwnd, dc);
  const bool icon = (info->type & MB_ICONMASK) != 0;
  const int textLeft = margin + (icon ? kBoxIconSize + margin : 0);
  const int bodyHeight = std::max(int(text.bottom), icon ? kBoxIconSize : 0);
  info->icon = icon ? RECT{margin, margin, margin + kBoxIconSize, margin + kBoxIconSize} : RECT{};
  // A text lower than the icon is centred beside it: 13 pixels against 32 move it down by 9.
  const int textTop = margin + (bodyHeight - int(text.bottom)) / 2;
  SetWindowPos(label, nullptr, textLeft, textTop, text.right, text.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  int rowWidth = 0, buttonHeight = 0;
  for (HWND b : buttons) {
    RECT r;
    GetWindowRect(b, &r);
    // The gap is added from the second button on, so it lies between buttons and not at the ends.
    rowWidth += int(r.right - r.left) + (rowWidth > 0 ? gap : 0);
    buttonHeight = std::max(buttonHeight, int(r.bottom - r.top));
  }
  const int width = std::max(textLeft + int(text.right), rowWidth) + margin;
  const int rowTop = margin + bodyHeight + margin;
  int x = (width - rowWidth) / 2;
  for (HWND b : buttons) {
    RECT r;
    GetWindowRect(b, &r);
    SetWindowPos(b, nullptr, x, rowTop, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    x += int(r.right - r.left) + gap;
  }
  RECT frame{0, 0, width + margin, rowTop + buttonHeight + margin};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(hwnd, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // The template's size was an estimate, so the box is centred again for its measured size.
  const POINT at = CentredOnOwner(GetWindow(hwnd, GW_OWNER), SIZE{w, h});
  SetWindowPos(hwnd, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer.
  auto* info = reinterpret_cast<BoxInfo*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      info = reinterpret_cast<BoxInfo*>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      LayOutBox(hwnd, info);
      SendMessageW(hwnd, DM_SETDEFID, WPARAM(info->defaultId), 0);
      SetFocus(GetDlgItem(hwnd, info->defaultId));
      // FALSE, because the focus has just been put on the default button and the manager must not
      // choose the first tab stop.
      return FALSE;
    }
    case WM_PAINT: {
      // Without an icon the painting is left to the default handling.
      if (info == nullptr || IsRectEmpty(&info->icon)) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      DrawBoxIcon(dc, info->type & MB_ICONMASK, info->icon);
      EndPaint(hwnd, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDCANCEL && !info->hasCancel) {
        // Escape and the close box answer OK in an OK box and nothing elsewhere.
        if ((info->type & MB_TYPEMASK) == MB_OK) EndDialog(hwnd, IDOK);
        return TRUE;
      }
      // The id of the pressed button becomes the result of the box. An id that no control has is
      // ignored, such as IDOK from a default command in a Yes/No box.
      if (GetDlgItem(hwnd, id) != nullptr) EndDialog(hwnd, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const UINT kind = type & MB_TYPEMASK;
  // A type without a row in the table fails with 0, which no button returns.
  if (kind >= sizeof(kBoxButtons) / sizeof(kBoxButtons[0])) return SetLastError(ERROR_INVALID_FLAGS), 0;
  if (owner != nullptr && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  const BoxButtons& buttons = kBoxButtons[kind];
  const int defaultIndex = int((type & MB_DEFMASK) >> 8);
  // MB_DEFBUTTON2 is 0x100 and gives index 1. An index beyond the row, such as the third button of
  // an OK box, falls back to the first.
  BoxInfo info{type, buttons.ids[defaultIndex < buttons.count ? defaultIndex : 0], false, {}};
  const std::wstring body = text != nullptr ? text : L"";
  // Lay out in dialog units: the text above, the buttons in a row below.
  const short buttonWidth = 50, buttonHeight = 14, gap = 4, margin = 7;
  const short rowWidth = short(buttons.count * buttonWidth + (buttons.count - 1) * gap);
  // A rough guess of 4 units a character between 40 and 280; LayOutBox replaces it once the font
  // can be measured. A text of 20 characters starts at 80.
  const short textWidth = short(std::min<size_t>(std::max<size_t>(body.size() * 4, 40), 280));
  const short width = short(std::max(rowWidth, textWidth) + 2 * margin);
  // Lines of 8 units each: 100 characters make 400 / 280 = 1 full line and a further one, so 16
  // units.
  const short textHeight = 8 * short(1 + body.size() * 4 / 280);
  DialogTemplate box{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE,
                     (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0u,
                     0, 0, width, short(margin * 3 + textHeight + buttonHeight),
                     caption != nullptr ? caption : L"Error", L"MS Shell Dlg", 8, {}};
  // The label draws '&' literally, as the text is the caller's. It forms a group of its own
  // because the first button starts the next one.
  box.items.push_back(DialogItemTemplate{SS_LEFT | SS_NOPREFIX | WS_VISIBLE | WS_GROUP, 0, margin, margin,
                                         short(width - 2 * margin), textHeight, kBoxTextId, WC_STATIC, body.c_str()});
  short x = short((width - rowWidth) / 2);
  for (int i = 0; i < buttons.count; ++i) {
    const int id = buttons.ids[i];
    // Noted for MessageBoxProc, which gets IDCANCEL from Escape and the close box even where no
    // such button exists.
    info.hasCancel = info.hasCancel || id == IDCANCEL;
    // WS_GROUP on the first button alone makes the row one group, so the arrow keys go round the
    // buttons.
    const DWORD style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                        (id == info.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    box.items.push_back(DialogItemTemplate{style, 0, x, short(margin * 2 + textHeight), buttonWidth, buttonHeight, id,
                                           WC_BUTTON, ButtonText(id)});
    x = short(x + buttonWidth + gap);
  }
  const INT_PTR answer = DialogBoxIndirectParamW(nullptr, &box, owner, &MessageBoxProc, LPARAM(&info));
  // The dialog's -1 for a failed creation becomes 0, the failure value of a message box.
  return answer < 0 ? 0 : int(answer);
}
