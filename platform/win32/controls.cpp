// The system control classes: buttons, static text and edit controls, and
// the dialog class.
#include "platform/win32/controls.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <string>

#include "platform/win32/common_controls.h"
#include "platform/win32/control_support.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/gdi.h"
#include "platform/win32/item_views.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

DWORD StyleOf(HWND hwnd) { return ControlStyle(hwnd); }
void Notify(HWND hwnd, WORD code) { NotifyParentCommand(hwnd, code); }

// The font sits in a window property because the extra bytes at offset 0 already hold the button
// or edit state. Only the handle is kept: nothing here deletes the font, so whoever sent
// WM_SETFONT keeps it alive while the control uses it.
constexpr const wchar_t* kFontProperty = L"KwinControlFont";
constexpr const wchar_t* kStaticImage = L"KwinStaticImage";  // an SS_BITMAP static's picture

// The font handling every control shares; false for other messages.
bool FontMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A null font is accepted; paint and measuring code then falls back to DEFAULT_GUI_FONT.
  if (message == WM_SETFONT) {
    SetPropW(hwnd, kFontProperty, reinterpret_cast<HANDLE>(wParam));
    if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (message == WM_GETFONT) {
    *result = LRESULT(GetPropW(hwnd, kFontProperty));
    return true;
  }
  // The entry is dropped but the message still counts as unhandled, so the calling procedure can
  // do its own clean-up and pass it to DefWindowProcW.
  if (message == WM_NCDESTROY) RemovePropW(hwnd, kFontProperty);
  return false;
}

// A paint pass with the control's font selected and a transparent background.
struct ControlPaint {
  // BeginPaint in the constructor pairs with EndPaint in the destructor, so paint code may return
  // early at any point. The device context must not be used after the object is gone.
  HWND hwnd;
  PAINTSTRUCT ps;
  HDC dc;
  RECT client;
  HFONT fitted = nullptr;      // the smaller font a label was fitted with
  HGDIOBJ unfitted = nullptr;  // the font it replaced
  explicit ControlPaint(HWND h) : hwnd(h) {
    dc = BeginPaint(hwnd, &ps);
    GetClientRect(hwnd, &client);
    HANDLE font = GetPropW(hwnd, kFontProperty);
    SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // Buttons and static text get their greyed look here; the edit control sets its own colours
    // after construction.
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
  // The fitted font has to leave the device context before it is deleted, since GDI does not
  // delete a selected font. EndPaint comes last because it ends the life of the context.
  ~ControlPaint() {
    if (fitted != nullptr) {
      SelectObject(dc, unfitted);
      DeleteObject(fitted);
    }
    EndPaint(hwnd, &ps);
  }
  // A one-line label wider than its room is drawn in a smaller size of its
  // font, down to seven tenths: the dialog faces map to a face wider than
  // the ones the layouts were made with, so a label that fitted there may
  // pass its room here by a few pixels and would lose its last letters.
  void FitLabel(const std::wstring& text, UINT format, int room) {
    if (text.empty() || room <= 0) return;
    // Measures with whatever font is selected at the time of the call, so the same lambda serves
    // before and after each font change. DT_NOPREFIX is carried over because an ampersand is
    // otherwise taken as a prefix and not counted as a character.
    const auto width = [&] {
      RECT r{0, 0, 0, 0};
      DrawTextW(dc, text.c_str(), -1, &r, (format & DT_NOPREFIX) | DT_SINGLELINE | DT_CALCRECT);
      return int(r.right - r.left);
    };
    // Text exactly as wide as the room keeps its full size.
    if (width() <= room) return;
    LOGFONTW lf{};
    HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
    if (GetObjectW(current, sizeof lf, &lf) == 0 || lf.lfHeight == 0) return;
    // A negative lfHeight means character height and a positive one cell height. The sign is kept
    // so that the smaller font is asked for in the same terms.
    const LONG full = std::abs(lf.lfHeight), sign = lf.lfHeight < 0 ? -1 : 1;
    // Integer form of height >= 0.7 * full. For a height of 12 it tries 11, 10 and 9 (90 >= 84)
    // and stops before 8 (80 < 84). If none fits, the last one tried stays selected and the text
    // is drawn with it.
    for (LONG height = full - 1; height * 10 >= full * 7; --height) {
      lf.lfHeight = sign * height;
      HFONT smaller = CreateFontIndirectW(&lf);
      // On failure the size reached so far stays selected, and the destructor still cleans it up.
      if (smaller == nullptr) return;
      HGDIOBJ before = SelectObject(dc, smaller);
      // Only the first swap returns the control's own font, which the destructor puts back. On
      // later rounds the swap has just released the previous smaller font, so that one can be
      // deleted.
      if (fitted == nullptr) unfitted = before;
      else DeleteObject(fitted);
      fitted = smaller;
      if (width() < room) return;  // a pixel clear of the edge
    }
  }
  // The buffer has one place more than the reported length for the terminator; the second resize
  // cuts it to the number of characters really copied.
  std::wstring Text() const {
    std::wstring text(size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
    return text;
  }
};

// Button state in the window's extra bytes: the check state, pushed, focus.
constexpr int kButtonState = 0;

// The low two bits are the check state (0 to 2), next to BST_PUSHED and BST_FOCUS. A checked
// button with the focus reads 1 | 8 = 9. New extra bytes are zero, so a button starts unchecked,
// up and without focus.
LRESULT ButtonState(HWND hwnd) { return GetWindowLongPtrW(hwnd, kButtonState); }
// Writes and repaints only on a change, so a stream of mouse moves or repeated key presses that
// leaves the state alone costs no redraw.
void SetButtonState(HWND hwnd, LRESULT state) {
  if (state != ButtonState(hwnd)) {
    SetWindowLongPtrW(hwnd, kButtonState, state);
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

bool IsCheckType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Used for BM_SETCHECK as well as for clicks. Types without a check mark ignore the call.
void SetCheck(HWND hwnd, WPARAM check) {
  const DWORD type = StyleOf(hwnd) & BS_TYPEMASK;
  if (!IsCheckType(type)) return;
  // Only the three-state types can show the indeterminate mark; on the others a value of 2 becomes
  // 1.
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  // Only the two check bits are replaced. State 9 (focus and checked) set to unchecked becomes 8,
  // so the focus survives.
  SetButtonState(hwnd, (ButtonState(hwnd) & ~LRESULT(3)) | LRESULT(check & 3));
  // A checked radio button is the tab stop of its group.
  if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    const DWORD style = StyleOf(hwnd);
    SetWindowLongPtrW(hwnd, GWL_STYLE, check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
  }
}

// Only the automatic types change their own mark; for a plain check box, radio button or push
// button the parent acts on the notification. BN_CLICKED goes out last, so a handler reading the
// check sees the new value, and nothing touches the window after the handler has run.
void ClickButton(HWND hwnd) {
  const DWORD type = StyleOf(hwnd) & BS_TYPEMASK;
  const LRESULT check = ButtonState(hwnd) & 3;
  switch (type) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
    case BS_AUTO3STATE: SetCheck(hwnd, WPARAM((check + 1) % 3)); break;
    case BS_AUTORADIOBUTTON: {
      // GetNextDlgGroupItem wraps round the group, so the walk ends when it comes back to hwnd, or
      // at null. Buttons of other types in the group are passed over unchanged.
      HWND parent = GetParent(hwnd);
      // The other automatic radio buttons of the group are cleared.
      for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c != nullptr && c != hwnd;
           c = GetNextDlgGroupItem(parent, c, FALSE))
        if ((StyleOf(c) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SetCheck(c, BST_UNCHECKED);
      SetCheck(hwnd, BST_CHECKED);
      break;
    }
    default: break;
  }
  Notify(hwnd, BN_CLICKED);
}

bool IsSplitType(DWORD type) { return type == BS_SPLITBUTTON || type == BS_DEFSPLITBUTTON; }

// The point is in client coordinates, as mouse messages carry it. Only x is tested, and the
// boundary is the same x at which PaintButton draws the separator, so picture and hit area must
// change together.
bool InSplitArrow(HWND hwnd, LPARAM point) {
  RECT r;
  GetClientRect(hwnd, &r);
  return GET_X_LPARAM(point) >= r.right - kSplitButtonArrowWidth;
}

// A split button's drop-down part asks the parent for its menu.
void SplitDropDown(HWND hwnd) {
  // Sends only the notification: no BN_CLICKED and no change to the pushed state. The structure
  // may live on the stack because SendMessageW returns after the parent has handled it.
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  NMBCDROPDOWN n{};
  n.hdr.hwndFrom = hwnd;
  n.hdr.idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
  n.hdr.code = BCN_DROPDOWN;
  GetClientRect(hwnd, &n.rcButton);
  SendMessageW(parent, WM_NOTIFY, n.hdr.idFrom, LPARAM(&n));
}

// A multi-line push button's text that is wider than the button breaks at
// its words into lines centred in the button; false when it fits on one
// line, the button is not multi-line, or the lines are higher than it.
bool DrawWrappedLabel(HWND hwnd, HDC dc, const std::wstring& text, const RECT& r) {
  if ((DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & BS_MULTILINE) == 0 || text.empty()) return false;
  // One pixel is left free on each side, matching the box the lines are drawn in further down.
  const int room = int(r.right - r.left) - 2;
  RECT line{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), -1, &line, DT_SINGLELINE | DT_CALCRECT);
  if (line.right - line.left <= room) return false;
  // With DT_WORDBREAK the measuring pass keeps the given width and grows the height. A single word
  // wider than the room widens the rectangle instead, which the test below catches.
  RECT lines{0, 0, room, 0};
  DrawTextW(dc, text.c_str(), -1, &lines, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
  const int height = int(lines.bottom - lines.top);
  // Nothing has been drawn yet when this returns false, so the caller can fall back to one line in
  // a fitted font.
  if (height > r.bottom - r.top || lines.right - lines.left > room) return false;
  RECT box{r.left + 1, r.top + (r.bottom - r.top - height) / 2, r.right - 1, 0};
  box.bottom = box.top + height;
  DrawTextW(dc, text.c_str(), -1, &box, DT_WORDBREAK | DT_CENTER);
  return true;
}

// Splits by type into owner-drawn, group box, check or radio, and push button, each branch ending
// the pass itself. The rectangle r is narrowed as parts are drawn, so the order of the push button
// steps decides where the label lands.
void PaintButton(HWND hwnd, DWORD type) {
  ControlPaint p(hwnd);
  const LRESULT state = ButtonState(hwnd);
  const std::wstring text = p.Text();
  RECT r = p.client;
  // The parent paints into this pass's device context, with the control's font already selected.
  // Without a parent nothing is drawn, but the paint pass still validates the window.
  if (type == BS_OWNERDRAW) {
    // The parent draws the whole button.
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.CtlID = UINT(GetDlgCtrlID(hwnd));
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = ((state & BST_PUSHED) ? ODS_SELECTED : 0) | ((state & BST_FOCUS) ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    d.hwndItem = hwnd;
    d.hDC = p.dc;
    d.rcItem = r;
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, d.CtlID, LPARAM(&d));
    return;
  }
  if (type != BS_GROUPBOX) {
    // Custom drawing: the parent may paint the button itself.
    NMCUSTOMDRAW cd{};
    cd.hdr.hwndFrom = hwnd;
    cd.hdr.idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
    cd.hdr.code = NM_CUSTOMDRAW;
    cd.dwDrawStage = CDDS_PREPAINT;
    cd.hdc = p.dc;
    cd.rc = r;
    cd.uItemState = ((state & BST_PUSHED) ? CDIS_SELECTED : 0) | ((state & BST_FOCUS) ? CDIS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : CDIS_DISABLED);
    HWND parent = GetParent(hwnd);
    // CDRF_SKIPDEFAULT means the parent has drawn the button, so the standard look is left out.
    // Other bits of the answer have no effect here.
    if (parent != nullptr && (SendMessageW(parent, WM_NOTIFY, cd.hdr.idFrom, LPARAM(&cd)) & CDRF_SKIPDEFAULT)) return;
  }
  if (type == BS_GROUPBOX) {
    SIZE s{0, 0};
    GetTextExtentPoint32W(p.dc, text.c_str(), int(text.size()), &s);
    // The frame starts half a text height down so that its top line runs through the middle of the
    // caption: with text 16 high it starts at 8.
    RECT frame{r.left, r.top + s.cy / 2, r.right, r.bottom};
    DrawEdge(p.dc, &frame, EDGE_ETCHED, BF_RECT);
    // The caption's ground is the text width plus two pixels on each side. Text 50 wide gives a
    // ground from 6 to 60 with the text starting at 8. It is filled after the edge and before the
    // text, to break the line behind the caption.
    RECT label{r.left + 6, r.top, r.left + 10 + s.cx, r.top + s.cy};
    FillRect(p.dc, &label, GetSysColorBrush(COLOR_3DFACE));
    label.left += 2;
    DrawTextW(p.dc, text.c_str(), -1, &label, DT_SINGLELINE);
    return;
  }
  if (IsCheckType(type)) {
    FillRect(p.dc, &r, GetSysColorBrush(COLOR_3DFACE));
    // The 13-pixel box is centred vertically: in a control 20 high it runs from 3 to 16.
    const int box = 13, top = (r.bottom - box) / 2;
    RECT b{r.left, top, r.left + box, top + box};
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (radio) {
      // Stock brushes are shared by the system, so they are selected without being deleted later.
      SelectObject(p.dc, GetStockObject(WHITE_BRUSH));
      Ellipse(p.dc, b.left, b.top, b.right, b.bottom);
      if ((state & 3) == BST_CHECKED) {
        SelectObject(p.dc, GetStockObject(BLACK_BRUSH));
        // An inset of 4 on each side leaves a dot 5 pixels across inside the 13-pixel circle.
        Ellipse(p.dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
      }
    } else {
      const UINT mark = (state & 3) == BST_CHECKED ? DFCS_CHECKED
                        : (state & 3) == BST_INDETERMINATE ? DFCS_CHECKED | DFCS_BUTTON3STATE
                                                           : 0;
      DrawFrameControl(p.dc, &b, DFC_BUTTON,
                       DFCS_BUTTONCHECK | mark | ((state & BST_PUSHED) ? DFCS_PUSHED : 0) |
                           (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
    }
    RECT label{r.left + box + 4, r.top, r.right, r.bottom};
    // The fitted font stays selected after this call, so the focus frame below is measured in the
    // size the label was drawn in.
    p.FitLabel(text, 0, label.right - label.left);
    DrawTextW(p.dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER);
    if (state & BST_FOCUS) {
      // Measures this time instead of drawing, shrinking the rectangle to the text so the focus
      // frame hugs the label. It must follow the drawing, since it overwrites the label's
      // rectangle.
      DrawTextW(p.dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
      InflateRect(&label, 1, 1);
      DrawFocusRect(p.dc, &label);
    }
    return;
  }
  // A push button's parent may draw it itself (custom draw).
  if (HWND parent = GetParent(hwnd)) {
    NMCUSTOMDRAW cd{};
    cd.hdr = NMHDR{hwnd, UINT_PTR(GetDlgCtrlID(hwnd)), UINT(NM_CUSTOMDRAW)};
    cd.dwDrawStage = CDDS_PREPAINT;
    cd.hdc = p.dc;
    cd.rc = r;
    cd.uItemState = (IsWindowEnabled(hwnd) ? 0 : CDIS_DISABLED) | ((state & BST_PUSHED) ? CDIS_SELECTED : 0) |
                    ((state & BST_FOCUS) ? CDIS_FOCUS : 0);
    if (SendMessageW(parent, WM_NOTIFY, cd.hdr.idFrom, LPARAM(&cd)) & CDRF_SKIPDEFAULT) return;
  }
  const bool isDefault = type == BS_DEFPUSHBUTTON || type == BS_DEFSPLITBUTTON;
  if (IsSplitType(type)) {
    // The drop-down part: a separator line and a small arrow at the right.
    const int x = r.right - kSplitButtonArrowWidth;
    MoveToEx(p.dc, x, r.top + 4, nullptr);
    LineTo(p.dc, x, r.bottom - 4);
    // The arrow is a triangle six pixels wide and three high, pointing down from the middle of the
    // drop-down part.
    const int cx = x + kSplitButtonArrowWidth / 2, cy = (r.top + r.bottom) / 2;
    const POINT arrow[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    SelectObject(p.dc, GetStockObject(BLACK_BRUSH));
    Polygon(p.dc, arrow, 3);
    // From here on r covers only the main part, so the default frame, the edge, the label and the
    // focus frame stay left of the separator.
    r.right = x;
  }
  if (isDefault) {
    // The black frame takes the outermost pixel and r shrinks by one, so the raised edge is drawn
    // inside it and not over it.
    FrameRect(p.dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  // BF_MIDDLE fills the face and BF_ADJUST shrinks r to the inside of the edge, so the label and
  // the focus frame below never cover the border.
  DrawEdge(p.dc, &r, (state & BST_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  // The label and the focus frame move one pixel right and down with a pressed button.
  if (state & BST_PUSHED) OffsetRect(&r, 1, 1);
  // Wrapping is tried first at the full font size; only when it declines is the text shrunk to a
  // single line.
  if (!DrawWrappedLabel(hwnd, p.dc, text, r)) {
    p.FitLabel(text, 0, r.right - r.left - 2);
    DrawTextW(p.dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  if (state & BST_FOCUS) {
    InflateRect(&r, -2, -2);
    DrawFocusRect(p.dc, &r);
  }
}

// The type is read again for each message because BM_SETSTYLE can change it during the button's
// life.
LRESULT CALLBACK_Button(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD type = StyleOf(hwnd) & BS_TYPEMASK;
  LRESULT fontResult;
  if (FontMessage(hwnd, message, wParam, lParam, &fontResult)) return fontResult;
  switch (message) {
    case WM_PAINT: PaintButton(hwnd, type); return 0;
    // Reports the background as erased, so no separate fill comes before the paint pass.
    case WM_ERASEBKGND: return 1;
    // Greyed or not, the control is drawn again as its state now is.
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // A new label is drawn at once, not at the next repaint of the dialog.
    case WM_SETTEXT: {
      // The text is stored first, so the repaint asked for below reads the new label.
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    case WM_GETDLGCODE:
      // The dialog manager steers by these codes: which button is the default, which can become
      // it, and which belong to a radio group. An owner-drawn button counts as a push button, a
      // group box as static text.
      switch (type) {
        case BS_DEFPUSHBUTTON: case BS_DEFSPLITBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_SPLITBUTTON:
        case BS_PUSHBUTTON: case BS_PUSHBOX: case BS_USERBUTTON: case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK: return ButtonState(hwnd) & 3;
    case BM_SETCHECK: SetCheck(hwnd, wParam); return 0;
    case BM_GETSTATE: return ButtonState(hwnd);
    case BM_SETSTATE:
      // Changes only the look. No click is made and no notification sent.
      SetButtonState(hwnd, wParam ? (ButtonState(hwnd) | BST_PUSHED) : (ButtonState(hwnd) & ~BST_PUSHED));
      return 0;
    case BM_SETSTYLE: {
      // The dialog manager moves the default by sending plain push button styles. For a
      // BS_SPLITBUTTON a request for BS_DEFPUSHBUTTON is turned into BS_DEFSPLITBUTTON, and one
      // for BS_PUSHBUTTON turns it back, so the arrow is kept.
      const DWORD style = StyleOf(hwnd);
      // A split button stays one when the dialog moves the default.
      if (IsSplitType(type) && (wParam & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
        wParam = (wParam & ~WPARAM(BS_TYPEMASK)) | ((wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? BS_DEFSPLITBUTTON : BS_SPLITBUTTON);
      // Only the low 16 bits, the button's own styles, are replaced. The window styles above them,
      // such as visible or disabled, keep their values.
      SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~0xFFFFu) | (DWORD(wParam) & 0xFFFF));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) ClickButton(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second press of a quick pair arrives as a double click.
    // Treating it as a press keeps fast clicking from losing every second click.
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      // The arrow part takes no capture, so the button release that follows ends at the capture
      // test and makes no click.
      if (IsSplitType(type) && InSplitArrow(hwnd, lParam)) {
        SetFocus(hwnd);
        SplitDropDown(hwnd);
        return 0;
      }
      // Capture keeps mouse moves and the release coming here even outside the button. The state
      // is read again after SetFocus, because WM_SETFOCUS has added BST_FOCUS by then and an older
      // copy would lose it.
      SetCapture(hwnd);
      SetFocus(hwnd);
      SetButtonState(hwnd, ButtonState(hwnd) | BST_PUSHED);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) {
        RECT r;
        GetClientRect(hwnd, &r);
        // Dragging off the button while holding it lifts it, and dragging back presses it again.
        const bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        SetButtonState(hwnd, inside ? (ButtonState(hwnd) | BST_PUSHED) : (ButtonState(hwnd) & ~BST_PUSHED));
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != hwnd) return 0;
      // Must be read before ReleaseCapture: the release sends WM_CAPTURECHANGED, whose handler
      // clears BST_PUSHED, and the click would be lost.
      const bool pushed = (ButtonState(hwnd) & BST_PUSHED) != 0;
      RECT r;
      GetClientRect(hwnd, &r);
      const bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      ReleaseCapture();
      // A release outside the button makes no click. The window is tested again because releasing
      // the capture has sent messages in between.
      if (pushed && inside && IsWindow(hwnd)) ClickButton(hwnd);
      return 0;
    }
    // Also runs when another window takes the capture, which cancels the press without a click.
    case WM_CAPTURECHANGED: SetButtonState(hwnd, ButtonState(hwnd) & ~BST_PUSHED); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) SetButtonState(hwnd, ButtonState(hwnd) | BST_PUSHED);
      return 0;
    case WM_KEYUP:
      // The space key clicks on release, and only if the press is still held. Losing the focus
      // clears BST_PUSHED, so a key let go after that does nothing.
      if (wParam == VK_SPACE && (ButtonState(hwnd) & BST_PUSHED)) {
        // Cleared before the click, so the parent's handler finds the button already up.
        SetButtonState(hwnd, ButtonState(hwnd) & ~BST_PUSHED);
        ClickButton(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      SetButtonState(hwnd, ButtonState(hwnd) | BST_FOCUS);
      // Focus notifications are sent only with BS_NOTIFY, unlike BN_CLICKED, which goes out for
      // any style.
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      SetButtonState(hwnd, ButtonState(hwnd) & ~(BST_FOCUS | BST_PUSHED));
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_NCHITTEST:
      // Lets the mouse through to the controls a group box surrounds; otherwise it could take
      // their clicks.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK_Static(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT fontResult;
  if (FontMessage(hwnd, message, wParam, lParam, &fontResult)) return fontResult;
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: {
      ControlPaint p(hwnd);
      const DWORD style = StyleOf(hwnd);
      // WM_ERASEBKGND does nothing for this class, so the whole area is filled here before any
      // kind is drawn.
      FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_3DFACE));
      const DWORD kind = style & SS_TYPEMASK;
      // BF_ADJUST shrinks the client rectangle, so the picture of every later branch that uses its
      // edges starts inside the sunken border.
      if (style & SS_SUNKEN) DrawEdge(p.dc, &p.client, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      if (kind == SS_ETCHEDHORZ || kind == SS_ETCHEDVERT || kind == SS_ETCHEDFRAME) {
        DrawEdge(p.dc, &p.client, EDGE_ETCHED, kind == SS_ETCHEDHORZ ? BF_TOP : kind == SS_ETCHEDVERT ? BF_LEFT : BF_RECT);
        return 0;
      }
      // Rectangles and frames in the colours of window frames, shadows and highlights.
      if (kind >= SS_BLACKRECT && kind <= SS_WHITEFRAME) {
        // The six kinds run in the order black, gray, white for rectangles and then for frames, so
        // the remainder picks the colour. SS_GRAYFRAME is 8 and SS_BLACKRECT 4: (8 - 4) % 3 = 1,
        // the shadow colour.
        const int colour[3] = {COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT};
        HBRUSH brush = GetSysColorBrush(colour[(kind - SS_BLACKRECT) % 3]);
        if (kind <= SS_WHITERECT) FillRect(p.dc, &p.client, brush);
        else FrameRect(p.dc, &p.client, brush);
        return 0;
      }
      if (kind == SS_BITMAP) {
        auto* picture = static_cast<HGDIOBJ>(GetPropW(hwnd, kStaticImage));
        BITMAP b{};
        // Without a picture, or with a handle that no longer names a bitmap, only the plain
        // background shows.
        if (picture == nullptr || GetObjectW(picture, sizeof b, &b) == 0) return 0;
        HDC source = CreateCompatibleDC(p.dc);
        HGDIOBJ old = SelectObject(source, picture);
        // The picture is never scaled. One larger than the control gets a negative offset, so its
        // middle shows: 32 pixels in 20 start at -6.
        const int x = (style & SS_CENTERIMAGE) ? (p.client.right - b.bmWidth) / 2 : 0;
        const int y = (style & SS_CENTERIMAGE) ? (p.client.bottom - b.bmHeight) / 2 : 0;
        BitBlt(p.dc, x, y, b.bmWidth, b.bmHeight, source, 0, 0, SRCCOPY);
        // The bitmap is taken out before the context is deleted, since a bitmap can be selected
        // into only one context at a time and the next paint needs it again.
        SelectObject(source, old);
        DeleteDC(source);
        return 0;
      }
      // The remaining kinds have no text to draw and keep just the background.
      if (kind > SS_RIGHT && kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP) return 0;
      UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
      if (kind == SS_CENTER) format |= DT_CENTER;
      if (kind == SS_RIGHT) format |= DT_RIGHT;
      if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE; else format |= DT_WORDBREAK;
      // DrawTextW centres vertically only in single-line mode, so this style turns wrapping off
      // even for the kinds that would break at words.
      if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
      if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
      const std::wstring text = p.Text();
      RECT r = p.client;
      // A label with room for one line only is fitted to its width.
      SIZE line{0, 0};
      GetTextExtentPoint32W(p.dc, L"Ag", 2, &line);
      if (!(format & DT_END_ELLIPSIS) && text.find(L'\n') == std::wstring::npos &&
          ((format & DT_SINGLELINE) || r.bottom - r.top < 2 * line.cy))
        p.FitLabel(text, format, r.right - r.left);
      DrawTextW(p.dc, text.c_str(), -1, &r, format);
      return 0;
    }
    case WM_SETTEXT: {
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE: {
      if (wParam != IMAGE_BITMAP) return 0;
      // The former bitmap is handed back to the sender. The control never deletes either one, so
      // its owner has to.
      const LRESULT before = LRESULT(GetPropW(hwnd, kStaticImage));
      SetPropW(hwnd, kStaticImage, reinterpret_cast<HANDLE>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return before;
    }
    case STM_GETIMAGE: return wParam == IMAGE_BITMAP ? LRESULT(GetPropW(hwnd, kStaticImage)) : 0;
    case WM_NCDESTROY:
      // Only the property goes; the bitmap itself is left to its owner. The font entry was already
      // removed by FontMessage for this same message.
      RemovePropW(hwnd, kStaticImage);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to what lies beneath, so the click
      // notifications below concern only statics with that style.
      return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Edit state, owned through the window's extra bytes.
struct EditState {
  // Positions count wchar_t units in the stored text, line breaks included. selStart is the fixed
  // end and selEnd the moving one where the caret stands, so selEnd may be the smaller. Code that
  // indexes the text clamps both first.
  size_t selStart = 0, selEnd = 0;
  // The longest text that ReplaceSelection will build, in wchar_t units. WM_SETTEXT does not
  // consult it.
  size_t limit = 0x7FFFFFFE;
  // Set by user edits or EM_SETMODIFY, and cleared when the whole text is set.
  bool modified = false;
  int firstLine = 0;  // the first line in view of a multi-line edit
};
constexpr int kEditState = 0;

// Null before WM_NCCREATE has stored the record and again after WM_NCDESTROY, so the window
// procedure tests it before use.
EditState* EditOf(HWND hwnd) { return reinterpret_cast<EditState*>(GetWindowLongPtrW(hwnd, kEditState)); }

// The text lives in the window itself, not in EditState. Each call makes a fresh copy, and changes
// must be written back through DefWindowProcW.
std::wstring TextOf(HWND hwnd) {
  std::wstring text(size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(size_t(DefWindowProcW(hwnd, WM_GETTEXT, text.size(), LPARAM(text.data()))));
  return text;
}

// Replaces the selection with text as the user would; false when nothing changed.
bool ReplaceSelection(HWND hwnd, EditState* e, std::wstring insert, bool byUser) {
  const DWORD style = StyleOf(hwnd);
  std::wstring text = TextOf(hwnd);
  // Orders the two ends and holds them within the text, since the selection may run backwards.
  const size_t a = std::min({e->selStart, e->selEnd, text.size()});
  const size_t b = std::min(std::max(e->selStart, e->selEnd), text.size());
  if (style & ES_UPPERCASE) for (auto& c : insert) c = wchar_t(std::towupper(wint_t(c)));
  if (style & ES_LOWERCASE) for (auto& c : insert) c = wchar_t(std::towlower(wint_t(c)));
  // Room is what the limit leaves once the selection is gone. With a limit of 10, 9 characters and
  // 2 selected, 7 remain and 3 fit. The comparison comes first because the unsigned subtraction
  // would wrap when the text already exceeds the limit.
  const size_t room = e->limit > text.size() - (b - a) ? e->limit - (text.size() - (b - a)) : 0;
  bool truncated = false;
  if (insert.size() > room) insert.resize(room), truncated = true;
  // Nothing to insert and nothing selected: the text stays as it is, but a refusal because of the
  // limit is still reported.
  if (insert.empty() && a == b) {
    if (truncated) Notify(hwnd, EN_MAXTEXT);
    return false;
  }
  text.replace(a, b - a, insert);
  // Stored straight through DefWindowProcW. Sending WM_SETTEXT to the control would run its own
  // handler, which resets the caret and the modified flag.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
  e->selStart = e->selEnd = a + insert.size();
  if (byUser) e->modified = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  // Notifications go out after text, caret and flag are final, so a handler that queries the
  // control sees the finished edit.
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
  if (truncated) Notify(hwnd, EN_MAXTEXT);
  return true;
}

// With extend the fixed end stays: from a selection of 3 to 5, moving to 4 leaves 3 to 4.
// Otherwise both ends meet at the new place. Repainting is left to the caller.
void MoveCaret(EditState* e, size_t to, bool extend) {
  e->selEnd = to;
  if (!extend) e->selStart = to;
}

// Widths of text in an edit's font.
class EditMeasure {
 public:
  // Selects the same font as ControlPaint, so positions found from a mouse click agree with what
  // was painted.
  explicit EditMeasure(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    HANDLE font = GetPropW(hwnd, kFontProperty);
    old_ = SelectObject(dc_, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  }
  ~EditMeasure() {
    // The former font goes back before the context is released. Copying is ruled out because two
    // objects would release the same context.
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  EditMeasure(const EditMeasure&) = delete;
  EditMeasure& operator=(const EditMeasure&) = delete;
  int Width(const wchar_t* text, size_t count) const {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc_, text, int(count), &size);
    return size.cx;
  }
  int LineHeight() const {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc_, L"Ag", 2, &size);
    // Never zero, because EditIndexAt divides by it.
    return std::max<int>(1, size.cy);
  }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

// The text as the edit shows it (stars for a password).
std::wstring ShownText(HWND hwnd, DWORD style) {
  std::wstring text = TextOf(hwnd);
  // The length is unchanged, so an index into the stars is also an index into the real text.
  if (style & ES_PASSWORD) text.assign(text.size(), L'*');
  return text;
}

// The character boundary nearest a point of the client area: on the line
// under it (lines end at line breaks), the one whose middle the point passed.
size_t EditIndexAt(HWND hwnd, const EditState* e, DWORD style, POINT at) {
  const std::wstring text = ShownText(hwnd, style);
  const EditMeasure measure(hwnd);
  size_t from = 0, to = text.size();
  if (style & ES_MULTILINE) {
    int line = std::max(0, int(at.y - 1) / measure.LineHeight() + e->firstLine);
    while (line > 0 && from < text.size()) {
      const size_t next = text.find(L'\n', from);
      // A point below the last line stays on the last line.
      if (next == std::wstring::npos) break;
      from = next + 1;
      --line;
    }
    const size_t end = text.find(L'\n', from);
    to = end == std::wstring::npos ? text.size() : end;
    // The carriage return is left out, so a click past the end of a line does not put the caret
    // between it and the line feed.
    if (to > from && text[to - 1] == L'\r') --to;
  }
  const int x = int(at.x) - 2;
  int left = 0;
  for (size_t i = from; i < to; ++i) {
    // Each right edge is measured from the start of the line. With characters 8 wide, x = 3 is
    // before the first middle (4) and gives index 0, while x = 4 gives index 1, whose middle is
    // 12.
    const int right = measure.Width(text.c_str() + from, i + 1 - from);
    if (x < (left + right) / 2) return i;
    left = right;
  }
  return to;
}

// The lines of a multi-line edit: their height, how many the text takes
// (wrapped to the width), how many the control shows, and the line the
// caret is on.
struct EditLines {
  int height = 16, count = 1, visible = 1, caret = 0;
};

EditLines LinesOf(HWND hwnd, const EditState* e) {
  EditLines l;
  const std::wstring text = TextOf(hwnd);
  HDC dc = GetDC(hwnd);
  HANDLE font = GetPropW(hwnd, kFontProperty);
  SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE high{0, 0};
  GetTextExtentPoint32W(dc, L"Ag", 2, &high);
  l.height = std::max<int>(1, high.cy);
  RECT client;
  GetClientRect(hwnd, &client);
  // Four pixels less than the client area: the two-pixel margins left and right that the paint
  // pass uses. Wrapping here must match wrapping there.
  RECT r{0, 0, std::max<LONG>(1, client.right - 4), 0};
  if (!text.empty()) DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(hwnd, dc);
  // Rounds up, so a partly filled line counts: a height of 33 with lines of 16 gives (33 + 15) /
  // 16 = 3. Empty text still has one line.
  l.count = std::max(1, int((r.bottom - r.top + l.height - 1) / l.height));
  // The 2 is the one-pixel margin at top and bottom; only whole lines count, and at least one.
  l.visible = std::max(1, int(client.bottom - 2) / l.height);
  const size_t at = std::min(e->selEnd, text.size());
  l.caret = int(std::count(text.begin(), text.begin() + long(at), L'\n'));
  return l;
}

// Scrolls a multi-line edit to a first line, within the text; the lines moved.
int ScrollEditTo(HWND hwnd, EditState* e, int first) {
  const EditLines l = LinesOf(hwnd, e);
  // The last page is the furthest position: with 10 lines and 4 in view a request for 8 becomes 6.
  // Callers rely on this and pass targets outside the text freely.
  first = std::clamp(first, 0, std::max(0, l.count - l.visible));
  const int moved = first - e->firstLine;
  // At either end of the text there is no repaint and no EN_VSCROLL.
  if (moved == 0) return 0;
  e->firstLine = first;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_VSCROLL);
  return moved;
}

void ScrollEditToCaret(HWND hwnd, EditState* e) {
  const EditLines l = LinesOf(hwnd, e);
  if (l.caret < e->firstLine) ScrollEditTo(hwnd, e, l.caret);
  else if (l.caret >= e->firstLine + l.visible) ScrollEditTo(hwnd, e, l.caret - l.visible + 1);
}

// A scroll code moved over a multi-line edit: the lines moved.
int ScrollEditBy(HWND hwnd, EditState* e, WORD code, int thumb) {
  const EditLines l = LinesOf(hwnd, e);
  switch (code) {
    case SB_LINEUP: return ScrollEditTo(hwnd, e, e->firstLine - 1);
    case SB_LINEDOWN: return ScrollEditTo(hwnd, e, e->firstLine + 1);
    case SB_PAGEUP: return ScrollEditTo(hwnd, e, e->firstLine - l.visible);
    case SB_PAGEDOWN: return ScrollEditTo(hwnd, e, e->firstLine + l.visible);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return ScrollEditTo(hwnd, e, thumb);
    case SB_TOP: return ScrollEditTo(hwnd, e, 0);
    // The count lies past the last valid position; ScrollEditTo brings it back to the last page.
    case SB_BOTTOM: return ScrollEditTo(hwnd, e, l.count);
    default: return 0;
  }
}

LRESULT CALLBACK_Edit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState* e = EditOf(hwnd);
  switch (message) {
    case WM_NCCREATE:
      // The record is owned by the window: made here, freed at WM_NCDESTROY, and the pointer is
      // then zeroed so that a later message finds none.
      SetWindowLongPtrW(hwnd, kEditState, LONG_PTR(new EditState));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
      delete e;
      SetWindowLongPtrW(hwnd, kEditState, 0);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default: break;
  }
  if (e == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT fontResult;
  if (FontMessage(hwnd, message, wParam, lParam, &fontResult)) return fontResult;
  const DWORD style = StyleOf(hwnd);
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ControlPaint p(hwnd);
      FillRect(p.dc, &p.client, GetSysColorBrush((style & ES_READONLY) ? COLOR_3DFACE : COLOR_WINDOW));
      std::wstring text = p.Text();
      if (style & ES_PASSWORD) text.assign(text.size(), L'*');
      SetTextColor(p.dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      RECT r{p.client.left + 2, p.client.top + 1, p.client.right - 2, p.client.bottom - 1};
      int scrolled = 0;  // the height of the lines above the view
      if (style & ES_MULTILINE) {
        const EditLines lines = LinesOf(hwnd, e);
        // The text or the size may have changed since the last scroll, so the first line is
        // brought back into range before it is used.
        e->firstLine = std::clamp(e->firstLine, 0, std::max(0, lines.count - lines.visible));
        scrolled = e->firstLine * lines.height;
        if (style & WS_VSCROLL) {
          // The range's upper end is inclusive. With 10 lines and 4 in view it is 0 to 9 with a
          // page of 4, so the thumb stops at 9 - 4 + 1 = 6, the same limit as in ScrollEditTo.
          SCROLLINFO bar{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, lines.count - 1, UINT(lines.visible), e->firstLine, 0};
          SetScrollInfo(hwnd, SB_VERT, &bar, FALSE);
        }
        // The clip is set before r moves up. Afterwards the text starts above the control, at 1 -
        // 48 = -47 for three lines of 16, and the hidden lines must not paint over the margin.
        IntersectClipRect(p.dc, r.left, r.top, r.right, r.bottom);
        r.top -= scrolled;
      }
      DrawTextW(p.dc, text.c_str(), -1, &r, DT_NOPREFIX | ((style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
      // The selection, in the highlight colours, while the edit has the
      // focus (or always, ES_NOHIDESEL): one band on each line it covers.
      const size_t selFrom = std::min({e->selStart, e->selEnd, text.size()});
      const size_t selTo = std::min(std::max(e->selStart, e->selEnd), text.size());
      // An unfocused edit keeps its selection but shows it only with ES_NOHIDESEL.
      if (selFrom < selTo && (GetFocus() == hwnd || (style & ES_NOHIDESEL))) {
        SIZE high{0, 0};
        GetTextExtentPoint32W(p.dc, L"Ag", 2, &high);
        SetTextColor(p.dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        size_t start = 0;
        // Walks the lines of the text from the top and stops once a line starts past the
        // selection. The line number gives the band's height position, so it counts lines before
        // the selection too.
        for (int line = 0; start <= text.size() && start < selTo; ++line) {
          size_t end = (style & ES_MULTILINE) ? text.find(L'\n', start) : std::wstring::npos;
          if (end == std::wstring::npos) end = text.size();
          size_t shown = end;  // the line without its carriage return
          if (shown > start && text[shown - 1] == L'\r') --shown;
          const size_t from = std::max(selFrom, start), to = std::min(selTo, shown);
          const int top = r.top + line * high.cy;
          // A line with nothing selected on it, such as an empty one, gets no band.
          if (from < to) {
            SIZE before{0, 0}, through{0, 0};
            // Both widths are measured from the start of the line, so the band falls on the glyphs
            // already drawn: for 1 to 3 in "hello" it runs from the width of "h" to that of "hel".
            GetTextExtentPoint32W(p.dc, text.c_str() + start, int(from - start), &before);
            GetTextExtentPoint32W(p.dc, text.c_str() + start, int(to - start), &through);
            RECT band{r.left + before.cx, top, std::min<LONG>(r.left + through.cx, r.right), top + high.cy};
            FillRect(p.dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
            RECT selected{band.left, top, r.right, top + high.cy};
            DrawTextW(p.dc, text.c_str() + from, int(to - from), &selected, DT_NOPREFIX | DT_SINGLELINE);
          }
          start = end + 1;
        }
      }
      // The caret is painted as part of the control, not made as a system caret, so every move or
      // focus change needs an invalidation to show.
      if (GetFocus() == hwnd && !(style & ES_READONLY)) {
        // The caret: a line as high as the text, after the character before the selection's end.
        const size_t at = std::min(e->selEnd, text.size());
        // The search starts one character before the caret. With the caret just before a line
        // break it therefore stays on that line; just after the break it starts the next one. The
        // test for at > 0 keeps the subtraction from wrapping.
        const size_t newline = (style & ES_MULTILINE) && at > 0 ? text.rfind(L'\n', at - 1) : std::wstring::npos;
        const size_t from = newline == std::wstring::npos ? 0 : newline + 1;
        const int line = (style & ES_MULTILINE) ? int(std::count(text.begin(), text.begin() + long(from), L'\n')) : 0;
        SIZE before{0, 0}, high{0, 0};
        GetTextExtentPoint32W(p.dc, text.c_str() + from, int(at - from), &before);
        GetTextExtentPoint32W(p.dc, L"Ag", 2, &high);
        // Keeps the caret visible at the right edge when the text is wider than the control.
        const int x = std::min<int>(r.left + before.cx, p.client.right - 1);
        const int top = r.top + line * high.cy;
        RECT caret{x, std::max<LONG>(top, p.client.top), x + 1, std::min<LONG>(top + high.cy, p.client.bottom)};
        FillRect(p.dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      // The dialog manager passes the key message it is deciding about, or null for a general
      // question. Claiming Return here keeps it from pressing the default button.
      if ((style & ES_MULTILINE) && m != nullptr && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
          (style & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETTEXT: {
      // The limit holds for what the user types, not for text set here.
      DefWindowProcW(hwnd, message, wParam, lParam);
      // Old positions mean nothing in the new text, so the caret returns to the start.
      e->selStart = e->selEnd = 0;
      e->modified = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!(style & ES_MULTILINE)) Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case EM_GETSEL: {
      const DWORD a = DWORD(std::min(e->selStart, e->selEnd)), b = DWORD(std::max(e->selStart, e->selEnd));
      // Either pointer may be null. The ends are given in order, whichever way the selection was
      // made.
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = b;
      // Each half holds 16 bits, so larger positions are capped at 0xFFFF; the full values go only
      // through the pointers.
      return MAKELRESULT(WORD(std::min<DWORD>(a, 0xFFFF)), WORD(std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      const size_t length = TextOf(hwnd).size();
      // A negative end means the end of the text, so 0 and -1 select everything.
      auto clampTo = [length](long long v) { return v < 0 ? length : std::min<size_t>(size_t(v), length); };
      // Goes through the signed type so that a -1 in WPARAM is seen as negative.
      long long a = (long long)(intptr_t)wParam, b = (long long)lParam;
      if (a < 0) {
        e->selStart = e->selEnd = std::max(e->selStart, e->selEnd) > length ? length : e->selEnd;
        return 0;
      }
      e->selStart = clampTo(a);
      e->selEnd = clampTo(b);
      return 0;
    }
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<const wchar_t*>(lParam);
      // Null text counts as empty and just deletes the selection. The change does not set the
      // modified flag, but the limit applies as for typing.
      ReplaceSelection(hwnd, e, text != nullptr ? text : L"", false);
      return 0;
    }
    case EM_LIMITTEXT: e->limit = wParam == 0 ? 0x7FFFFFFE : size_t(wParam); return 0;
    case EM_GETLIMITTEXT: return LRESULT(e->limit);
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
      SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      return TRUE;
    }
    case EM_GETFIRSTVISIBLELINE: return (style & ES_MULTILINE) ? e->firstLine : 0;
    case EM_LINESCROLL:
      if (!(style & ES_MULTILINE)) return FALSE;
      ScrollEditTo(hwnd, e, e->firstLine + int(lParam));
      return TRUE;
    case EM_SCROLL: {
      if (!(style & ES_MULTILINE)) return FALSE;
      const WORD code = WORD(wParam);
      // Only line and page steps are accepted; thumb codes would need a position this message does
      // not carry.
      if (code != SB_LINEUP && code != SB_LINEDOWN && code != SB_PAGEUP && code != SB_PAGEDOWN) return FALSE;
      return MAKELRESULT(WORD(std::abs(ScrollEditBy(hwnd, e, code, 0))), TRUE);
    }
    case EM_SCROLLCARET:
      if (style & ES_MULTILINE) ScrollEditToCaret(hwnd, e);
      return TRUE;
    case WM_VSCROLL:
      if (style & ES_MULTILINE) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        // Asks the bar for the thumb position, which is a full int there, while the one in wParam
        // has only 16 bits.
        GetScrollInfo(hwnd, SB_VERT, &info);
        ScrollEditBy(hwnd, e, LOWORD(wParam), info.nTrackPos);
      }
      return 0;
    case WM_MOUSEWHEEL:
      // A multi-line edit scrolls three lines a notch; a single line passes the wheel on.
      if (!(style & ES_MULTILINE)) return DefWindowProcW(hwnd, message, wParam, lParam);
      // Turning forward gives a positive delta and scrolls up: 240 / 120 * 3 = 6 lines.
      ScrollEditTo(hwnd, e, e->firstLine - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
      return 0;
    case EM_GETLINECOUNT: {
      const std::wstring text = TextOf(hwnd);
      return LRESULT(1 + std::count(text.begin(), text.end(), L'\n'));
    }
    case WM_CHAR: {
      if (style & ES_READONLY) return 0;
      const wchar_t c = wchar_t(wParam);
      if (c == L'\b') {
        // Without a selection the character before the caret is selected, and the common path
        // deletes it. At the start of the text there is nothing to take and ReplaceSelection
        // returns false.
        if (e->selStart == e->selEnd && e->selEnd > 0) e->selStart = e->selEnd - 1;
        ReplaceSelection(hwnd, e, L"", true);
        return 0;
      }
      if (c == L'\r') {
        if (style & ES_MULTILINE) ReplaceSelection(hwnd, e, L"\r\n", true), ScrollEditToCaret(hwnd, e);
        return 0;
      }
      // Drops the control characters that Ctrl combinations produce. Backspace and Return were
      // handled above, so ES_NUMBER does not block them.
      if (c < L' ' && c != L'\t') return 0;
      if (c == L'\t' && !(style & ES_MULTILINE)) return 0;
      if ((style & ES_NUMBER) && (c < L'0' || c > L'9')) return 0;
      ReplaceSelection(hwnd, e, std::wstring(1, c), true);
      if (style & ES_MULTILINE) ScrollEditToCaret(hwnd, e);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      const size_t length = TextOf(hwnd).size();
      InvalidateRect(hwnd, nullptr, TRUE);  // the caret or the selection moves
      switch (wParam) {
        case 'A':
          if (ctrl) e->selStart = 0, e->selEnd = length;  // Ctrl+A: all of it
          break;
        case VK_LEFT:
          // Without Shift an arrow key first collapses a selection to the edge on its side: from 2
          // to 5, left goes to 2 and right to 5.
          if (!shift && e->selStart != e->selEnd) MoveCaret(e, std::min(e->selStart, e->selEnd), false);
          else MoveCaret(e, e->selEnd > 0 ? e->selEnd - 1 : 0, shift);
          break;
        case VK_RIGHT:
          if (!shift && e->selStart != e->selEnd) MoveCaret(e, std::max(e->selStart, e->selEnd), false);
          else MoveCaret(e, std::min(e->selEnd + 1, length), shift);
          break;
        case VK_HOME: MoveCaret(e, 0, shift); break;
        case VK_END: MoveCaret(e, length, shift); break;
        case VK_PRIOR:
        case VK_NEXT:
          // Paging moves the view and leaves the caret where it is.
          if (style & ES_MULTILINE) ScrollEditBy(hwnd, e, wParam == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
          return 0;
        case VK_DELETE:
          if (style & ES_READONLY) break;
          // Mirrors backspace: with no selection, the character after the caret is selected and
          // deleted.
          if (e->selStart == e->selEnd && e->selEnd < length) e->selEnd = e->selEnd + 1;
          ReplaceSelection(hwnd, e, L"", true);
          break;
        default: break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click puts the caret where it was made (Shift: the selection
      // reaches there); a double click takes the word; dragging selects.
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      SetFocus(hwnd);
      const size_t at = EditIndexAt(hwnd, e, style, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (message == WM_LBUTTONDBLCLK) {
        const std::wstring text = TextOf(hwnd);
        // A word is a run of letters, digits and underscores. Clicking at 3 in "foo bar" grows
        // only to the left and takes "foo"; between two other characters the selection is empty.
        auto word = [&](size_t i) { return i < text.size() && (std::iswalnum(wint_t(text[i])) || text[i] == L'_'); };
        size_t a = at, b = at;
        while (a > 0 && word(a - 1)) --a;
        while (word(b)) ++b;
        e->selStart = a, e->selEnd = b;
      } else {
        MoveCaret(e, at, shift);
        // Capture lets the selection follow a drag beyond the control. A double click takes none,
        // so a slight move afterwards does not disturb the selected word.
        SetCapture(hwnd);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd && (wParam & MK_LBUTTON)) {
        const size_t at = EditIndexAt(hwnd, e, style, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Repaints only when the drag reaches another character.
        if (at != e->selEnd) {
          MoveCaret(e, at, true);
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);  // the caret comes and goes with the focus
      Notify(hwnd, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void Register(const wchar_t* name, WNDPROC proc, int extra, UINT style, LPCWSTR cursor, int background = -1) {
  WNDCLASSEXW wc{};
  // A class brush may be a system colour index plus one, which keeps colour 0 apart from a null
  // brush. The default of -1 leaves the class without a background.
  if (background >= 0) wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(background + 1));
  wc.cbSize = sizeof(wc);
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.lpszClassName = name;
  RegisterClassInternal(&wc, true);
}

}  // namespace

namespace kwin {

// The state of buttons and edits needs the pointer-sized extra bytes asked for here. Buttons
// redraw fully on resizing because their content is placed relative to their size. The dialog
// class runs DefDlgProcW directly, which needs DLGWINDOWEXTRA bytes, and is the only one here with
// a background colour.
void RegisterSystemControls() {
  Register(WC_BUTTON, &CALLBACK_Button, sizeof(LONG_PTR), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
  Register(WC_STATIC, &CALLBACK_Static, sizeof(LONG_PTR), CS_DBLCLKS, IDC_ARROW);
  Register(WC_EDIT, &CALLBACK_Edit, sizeof(LONG_PTR), CS_DBLCLKS, IDC_IBEAM);
  Register(WC_DIALOG, &DefDlgProcW, DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW, COLOR_3DFACE);
  RegisterListControls();
  RegisterCommonControls();
  RegisterItemViewsAndBars();
}

}  // namespace kwin
