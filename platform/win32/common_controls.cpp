// Trackbars, up-down controls, progress bars, tab controls, hot-key
// controls, date-time pickers and animation controls.
#include "platform/win32/common_controls.h"

#include "platform/win32/animation_clip.h"
#include "platform/win32/control_support.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/item_views.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

DWORD StyleOf(HWND hwnd) { return ControlStyle(hwnd); }
void NotifyCommand(HWND hwnd, WORD code) { NotifyParentCommand(hwnd, code); }

LRESULT SendNotify(HWND hwnd, NMHDR* header, UINT code) { return NotifyParent(hwnd, header, code); }

// The window procedures below all begin here. A null result means there is no state for this
// message, and they hand the message to DefWindowProcW.
template <typename T>
T* Lifetime(HWND hwnd, UINT message) {
  return ControlLifetime<T>(hwnd, message);
}

// A paint pass with the dialog font, the background left to the caller.
struct PaintScope : ControlPaintScope {
  explicit PaintScope(HWND h) : ControlPaintScope(h, nullptr, -1) {}
};

enum class FieldButton { kNone, kDrop, kUpDown };

// A field that shows one line of text in a sunken frame on the window
// colour, with a drop button or a pair of up-down arrows at the right.
void PaintSunkenText(HWND hwnd, const std::wstring& text, FieldButton button = FieldButton::kNone) {
  PaintScope p(hwnd);
  FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_WINDOW));
  RECT r = p.client;
  // BF_ADJUST shrinks r to the inside of the drawn edge, so the button and the text that follow
  // stay within the frame.
  DrawEdge(p.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (button != FieldButton::kNone) {
    // The max keeps the button from starting left of the frame when the control is narrower than a
    // scroll bar.
    RECT b{std::max<LONG>(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL)), r.top, r.right, r.bottom};
    if (button == FieldButton::kDrop) {
      DrawFrameControl(p.dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
    } else {
      // The full button rectangle is copied before b is cut, so both halves share one middle line:
      // top 2 and bottom 22 give an up arrow from 2 to 12 and a down arrow from 12 to 22.
      RECT down = b;
      b.bottom = down.top = (b.top + b.bottom) / 2;
      DrawFrameControl(p.dc, &b, DFC_SCROLL, DFCS_SCROLLUP);
      DrawFrameControl(p.dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
    }
    // The text area ends where the button begins, so long text is clipped instead of running under
    // the arrows.
    r.right = b.left;
  }
  r.left += 2;
  DrawTextW(p.dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER);
}

// ---- Trackbars ----

struct Trackbar {
  int low = 0, high = 100, pos = 0;
  int line = 1, page = 20;
  int selStart = 0, selEnd = 0;
  // TBM_SETTICFREQ keeps this at 1 or more. PaintTicks steps its loop by it and TBM_GETNUMTICS
  // divides by it, so zero would hang the one and break the other.
  int ticFrequency = 1;
  // Holds just the inner ticks in ascending order, duplicates included. The ticks at the two ends
  // are implied and are added when painting or counting.
  std::vector<int> tics;
  // True from a button press on the thumb until the button is released or the capture is lost.
  bool dragging = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// The channel is 4 pixels thick, centred across the control and inset by 8 at both ends. A
// horizontal client area of 200 by 30 gives {8, 13, 192, 17}. Thumb, ticks and mouse positions are
// all worked out from this rectangle, so a change here moves them together.
RECT ChannelRect(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (Vertical(hwnd)) {
    const int x = (r.right - r.left) / 2;
    return RECT{x - 2, r.top + 8, x + 2, r.bottom - 8};
  }
  const int y = (r.bottom - r.top) / 2;
  return RECT{r.left + 8, y - 2, r.right - 8, y + 2};
}

// Maps pos in proportion onto the channel and centres a thumb 10 pixels long there. With range
// 0..100, pos 25 and a channel from 8 to 192, x is 8 + 25 * 184 / 100 = 54, so the thumb spans 49
// to 59.
RECT ThumbRect(HWND hwnd, const Trackbar* t) {
  const RECT c = ChannelRect(hwnd);
  // A range with equal ends would divide by zero below, hence a span of at least 1.
  const int span = std::max(1, t->high - t->low);
  if (Vertical(hwnd)) {
    // The product is taken in 64 bits because a wide range times the channel length can exceed an
    // int.
    const int y = c.top + int((long long)(t->pos - t->low) * (c.bottom - c.top) / span);
    return RECT{c.left - 8, y - 5, c.right + 8, y + 5};
  }
  const int x = c.left + int((long long)(t->pos - t->low) * (c.right - c.left) / span);
  return RECT{x - 5, c.top - 8, x + 5, c.bottom + 8};
}

// The inverse of ThumbRect, rounded to the nearest position by adding half the length. With range
// 0..100 and a channel from 8 to 192, x = 54 gives (46 * 100 + 92) / 184 = 25. A point beyond the
// channel gives a value outside the range, which MoveThumb clamps.
int PositionAt(HWND hwnd, const Trackbar* t, POINT p) {
  const RECT c = ChannelRect(hwnd);
  const bool v = Vertical(hwnd);
  const int length = std::max(1, int(v ? c.bottom - c.top : c.right - c.left));
  const int offset = v ? p.y - c.top : p.x - c.left;
  return t->low + int(((long long)offset * (t->high - t->low) + length / 2) / length);
}

// Tells the parent in the form of a scroll bar message, with the trackbar's handle in lParam. Only
// the low 16 bits of the position fit in the message; TBM_GETPOS gives the whole value.
void ScrollNotify(HWND hwnd, WORD code, int pos) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), LPARAM(hwnd));
}

// The common path for keys, wheel, mouse and TBM_SETPOSNOTIFY. The position is stored before the
// parent is told, so a TBM_GETPOS sent from its handler already gets the new value.
void MoveThumb(HWND hwnd, Trackbar* t, int pos, WORD code) {
  pos = std::clamp(pos, t->low, t->high);
  // An unchanged position saves the repaint, but the notification below still goes out, for
  // example when an arrow key is pressed at the end of the range.
  if (pos != t->pos) {
    t->pos = pos;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Just the two thumb codes carry a position; the line, page and end codes send 0, so the parent
  // has to ask for it.
  ScrollNotify(hwnd, code, (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? pos : 0);
}

// The tick marks beside the channel: at both ends, and at every step of the
// frequency (TBS_AUTOTICKS) or at the positions set; on the side the style names.
void PaintTicks(HWND hwnd, const Trackbar* t, HDC dc, const RECT& channel) {
  const DWORD style = StyleOf(hwnd);
  if (style & TBS_NOTICKS) return;
  std::vector<int> at{t->low, t->high};
  // Automatic ticks start one step above the low end and stop short of the high end, because both
  // ends are in the list already. Range 0..100 with frequency 20 adds 20, 40, 60 and 80.
  if (style & TBS_AUTOTICKS)
    for (int v = t->low + t->ticFrequency; v < t->high; v += t->ticFrequency) at.push_back(v);
  else
    at.insert(at.end(), t->tics.begin(), t->tics.end());
  const bool v = Vertical(hwnd);
  // Before means above a horizontal channel or left of a vertical one. With neither style the
  // ticks go after the channel, TBS_TOP moves them before it, and TBS_BOTH draws them on both
  // sides.
  const bool before = (style & (TBS_TOP | TBS_BOTH)) != 0, after = !(style & TBS_TOP) || (style & TBS_BOTH);
  const int span = std::max(1, t->high - t->low);
  HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
  for (int value : at) {
    // A tick that was accepted earlier can lie outside the range once the range has been narrowed;
    // it stays in the list but is not drawn.
    if (value < t->low || value > t->high) continue;
    const long long offset = (long long)(value - t->low);
    if (v) {
      // The same mapping as in ThumbRect, so a tick lines up with the centre of the thumb at that
      // value. The marks are 4 pixels long and begin 9 pixels from the channel, just clear of the
      // thumb, which reaches out 8.
      const int y = channel.top + int(offset * (channel.bottom - channel.top) / span);
      if (before) { RECT m{channel.left - 13, y, channel.left - 9, y + 1}; FillRect(dc, &m, ink); }
      if (after) { RECT m{channel.right + 9, y, channel.right + 13, y + 1}; FillRect(dc, &m, ink); }
    } else {
      const int x = channel.left + int(offset * (channel.right - channel.left) / span);
      if (before) { RECT m{x, channel.top - 13, x + 1, channel.top - 9}; FillRect(dc, &m, ink); }
      if (after) { RECT m{x, channel.bottom + 9, x + 1, channel.bottom + 13}; FillRect(dc, &m, ink); }
    }
  }
}

// Setters store the value, pull pos back into the range where needed and repaint if wParam asks
// for it, all without telling the parent. User input and TBM_SETPOSNOTIFY go through MoveThumb,
// which does tell it.
LRESULT CALLBACK_Trackbar(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Trackbar* t = Lifetime<Trackbar>(hwnd, message);
  if (t == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Runs after each change of the position or of either end, so that pos stays between low and
  // high.
  auto clampPos = [t] { t->pos = std::clamp(t->pos, t->low, t->high); };
  auto redraw = [&](WPARAM flag) {
    if (flag) InvalidateRect(hwnd, nullptr, TRUE);
  };
  switch (message) {
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->low;
    case TBM_GETRANGEMAX: return t->high;
    case TBM_SETPOS: t->pos = int(lParam), clampPos(), redraw(wParam); return 0;
    case TBM_SETPOSNOTIFY: MoveThumb(hwnd, t, int(lParam), TB_THUMBPOSITION); return 0;
    // Both ends arrive as signed 16-bit halves, the low end in the low word. The SHORT casts keep
    // the sign: 0xFFF6 becomes -10 and not 65526.
    case TBM_SETRANGE: t->low = SHORT(LOWORD(lParam)), t->high = SHORT(HIWORD(lParam)), clampPos(), redraw(wParam); return 0;
    case TBM_SETRANGEMIN: t->low = int(lParam), clampPos(), redraw(wParam); return 0;
    case TBM_SETRANGEMAX: t->high = int(lParam), clampPos(), redraw(wParam); return 0;
    case TBM_SETPAGESIZE: { const int old = t->page; t->page = int(lParam); return old; }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETLINESIZE: { const int old = t->line; t->line = int(lParam); return old; }
    case TBM_GETLINESIZE: return t->line;
    case TBM_SETSEL: t->selStart = SHORT(LOWORD(lParam)), t->selEnd = SHORT(HIWORD(lParam)), redraw(wParam); return 0;
    case TBM_SETSELSTART: t->selStart = int(lParam), redraw(wParam); return 0;
    case TBM_SETSELEND: t->selEnd = int(lParam), redraw(wParam); return 0;
    case TBM_GETSELSTART: return t->selStart;
    case TBM_GETSELEND: return t->selEnd;
    case TBM_CLEARSEL: t->selStart = t->selEnd = 0, redraw(wParam); return 0;
    case TBM_SETTIC:
      // The two ends have their ticks anyway, so a tick is accepted only strictly between them.
      if (lParam <= t->low || lParam >= t->high) return FALSE;
      t->tics.push_back(int(lParam));
      std::sort(t->tics.begin(), t->tics.end());
      return TRUE;
    // The index counts the inner ticks in ascending order, starting at 0 with the first one after
    // the low end. An index past the last gives -1.
    case TBM_GETTIC: return size_t(wParam) < t->tics.size() ? t->tics[wParam] : -1;
    case TBM_CLEARTICS: t->tics.clear(), redraw(wParam); return 0;
    case TBM_SETTICFREQ: t->ticFrequency = std::max(1, int(wParam)); return 0;
    case TBM_GETNUMTICS:
      if (StyleOf(hwnd) & TBS_NOTICKS) return 0;
      // Two ends plus the steps strictly between them, matching what PaintTicks draws: range
      // 0..100 with frequency 20 gives 2 + 99 / 20 = 6.
      if (StyleOf(hwnd) & TBS_AUTOTICKS) return 2 + (t->high - t->low - 1) / t->ticFrequency;
      return LRESULT(t->tics.size()) + 2;
    case TBM_GETTHUMBRECT: if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, t); return 0;
    case TBM_GETCHANNELRECT: if (lParam) *reinterpret_cast<RECT*>(lParam) = ChannelRect(hwnd); return 0;
    // Asks the dialog manager to leave the arrow keys to the control instead of using them to move
    // the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope p(hwnd);
      FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_3DFACE));
      // Custom draw: the parent may draw the tick marks, the channel and the
      // thumb itself (in that order), each answer skipping the default part.
      HWND parent = GetParent(hwnd);
      NMCUSTOMDRAW cd{};
      cd.hdr = NMHDR{hwnd, UINT_PTR(GetDlgCtrlID(hwnd)), UINT(NM_CUSTOMDRAW)};
      cd.hdc = p.dc;
      cd.rc = p.client;
      cd.dwDrawStage = CDDS_PREPAINT;
      // Without a parent the answer is 0, which lacks CDRF_NOTIFYITEMDRAW. byDefault then returns
      // before its own SendMessageW, so that call always has a parent.
      const LRESULT answer = parent != nullptr ? SendMessageW(parent, WM_NOTIFY, cd.hdr.idFrom, LPARAM(&cd)) : 0;
      const auto byDefault = [&](DWORD_PTR part, const RECT& r) {
        if (!(answer & CDRF_NOTIFYITEMDRAW)) return true;
        // The one structure is reused for each part, with stage, part and rectangle filled in
        // anew. The parent gets a copy of the rectangle, so changing it does not move the default
        // drawing.
        cd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.dwItemSpec = part;
        cd.rc = r;
        return !(SendMessageW(parent, WM_NOTIFY, cd.hdr.idFrom, LPARAM(&cd)) & CDRF_SKIPDEFAULT);
      };
      RECT channel = ChannelRect(hwnd);
      RECT thumb = ThumbRect(hwnd, t);
      if (byDefault(TBCD_TICS, p.client)) PaintTicks(hwnd, t, p.dc, channel);
      if (byDefault(TBCD_CHANNEL, channel)) DrawEdge(p.dc, &channel, EDGE_SUNKEN, BF_RECT);
      // The style is tested first, so with TBS_NOTHUMB the parent is not asked about a thumb at
      // all.
      if (!(StyleOf(hwnd) & TBS_NOTHUMB) && byDefault(TBCD_THUMB, thumb))
        DrawEdge(p.dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      if (GetFocus() == hwnd) DrawFocusRect(p.dc, &p.client);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool v = Vertical(hwnd);
      switch (wParam) {
        // Left and Up both go towards the low end whatever the orientation, and Right and Down
        // towards the high end.
        case VK_LEFT: case VK_UP: MoveThumb(hwnd, t, t->pos - t->line, TB_LINEUP); break;
        case VK_RIGHT: case VK_DOWN: MoveThumb(hwnd, t, t->pos + t->line, TB_LINEDOWN); break;
        case VK_PRIOR: MoveThumb(hwnd, t, t->pos - t->page, TB_PAGEUP); break;
        case VK_NEXT: MoveThumb(hwnd, t, t->pos + t->page, TB_PAGEDOWN); break;
        case VK_HOME: MoveThumb(hwnd, t, t->low, TB_TOP); break;
        case VK_END: MoveThumb(hwnd, t, t->high, TB_BOTTOM); break;
        default: return 0;
      }
      (void)v;
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // A notch up moves the thumb a line towards the low end, as the up key does.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      if (notches == 0) return 0;
      MoveThumb(hwnd, t, t->pos - notches * t->line, notches > 0 ? TB_LINEUP : TB_LINEDOWN);
      // A key move is ended by its key-up message. The wheel has no such message, so the end of
      // the move is sent at once.
      ScrollNotify(hwnd, TB_ENDTRACK, 0);
      return 0;
    }
    // A held key repeats WM_KEYDOWN and sends a code each time; its release sends a single
    // TB_ENDTRACK, so the parent can put off costly work until then.
    case WM_KEYUP:
      if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        ScrollNotify(hwnd, TB_ENDTRACK, 0);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT thumb = ThumbRect(hwnd, t);
      if (PtInRect(&thumb, p)) {
        t->dragging = true;
        // With the capture, moves and the release reach the control even when the pointer leaves
        // it during the drag.
        SetCapture(hwnd);
        return 0;
      }
      // A click beside the thumb moves it by a page towards the click.
      const int at = PositionAt(hwnd, t, p);
      if (at < t->pos) MoveThumb(hwnd, t, t->pos - t->page, TB_PAGEUP);
      else MoveThumb(hwnd, t, t->pos + t->page, TB_PAGEDOWN);
      ScrollNotify(hwnd, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t->dragging) MoveThumb(hwnd, t, PositionAt(hwnd, t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), TB_THUMBTRACK);
      return 0;
    case WM_LBUTTONUP:
      if (t->dragging) {
        // The flag is cleared before the capture is released, because releasing it brings
        // WM_CAPTURECHANGED back into this procedure. The parent then gets the final position
        // first and the end of tracking last.
        t->dragging = false;
        ReleaseCapture();
        ScrollNotify(hwnd, TB_THUMBPOSITION, t->pos);
        ScrollNotify(hwnd, TB_ENDTRACK, 0);
      }
      return 0;
    // If another window takes the capture, the drag just ends: the thumb stays where the last move
    // put it and no closing notification is sent.
    case WM_CAPTURECHANGED: t->dragging = false; return 0;
    case WM_SETFOCUS: case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- Up-down controls ----

struct UpDown {
  // low may be greater than high, which turns the counting direction round. Code that clamps pos
  // therefore takes the min and max of the two first.
  int low = 0, high = 100, pos = 0;
  int base = 10;
  // The companion window that shows the value. It can be destroyed before this control, so it is
  // checked with IsWindow before its text is read or written.
  HWND buddy = nullptr;
  // Step takes its increment from the first entry; the default list is a single entry with an
  // increment of 1.
  std::vector<UDACCEL> accel{{0, 1}};
  // Which half is drawn pushed. WM_LBUTTONDOWN sets one of them and WM_CAPTURECHANGED clears both.
  bool pressedUp = false, pressedDown = false;
};

// Inserts commas from the right in groups of three, so the indices still to be visited stay valid.
// A leading minus is not counted as a digit: "-1234567" becomes "-1,234,567" and "-123" stays as
// it is.
std::wstring Thousands(std::wstring digits) {
  const size_t start = !digits.empty() && digits[0] == L'-' ? 1 : 0;
  for (size_t i = digits.size(); i > start + 3; i -= 3) digits.insert(i - 3, 1, L',');
  return digits;
}

void WriteBuddy(HWND hwnd, UpDown* u) {
  // The text is written only for a live buddy and only with UDS_SETBUDDYINT; in other cases the
  // position lives in this control alone.
  if (u->buddy == nullptr || !(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(u->buddy)) return;
  wchar_t text[40];
  // Hexadecimal is padded to at least four digits, so 255 shows as 0x00FF. ReadBuddy can read this
  // back, since wcstol accepts the 0x prefix in base 16.
  if (u->base == 16) swprintf(text, 40, L"0x%04X", unsigned(u->pos));
  else swprintf(text, 40, L"%d", u->pos);
  std::wstring shown = text;
  if (u->base == 10 && !(StyleOf(hwnd) & UDS_NOTHOUSANDS)) shown = Thousands(shown);
  SetWindowTextW(u->buddy, shown.c_str());
}

// The position the buddy's text gives, or the current one when it does not parse.
int ReadBuddy(HWND hwnd, UpDown* u, bool* valid) {
  *valid = true;
  // With no buddy text to consult, the stored position is the answer and counts as valid.
  if (u->buddy == nullptr || !(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(u->buddy)) return u->pos;
  wchar_t text[64] = {};
  GetWindowTextW(u->buddy, text, 64);
  // Dropping the commas undoes Thousands: "1,234" is read as 1234.
  std::wstring digits;
  for (const wchar_t* c = text; *c != 0; ++c)
    if (*c != L',') digits.push_back(*c);
  wchar_t* end = nullptr;
  const long v = std::wcstol(digits.c_str(), &end, u->base == 16 ? 16 : 10);
  // The whole text has to be a number. Empty text, or anything left over as in "12a", is reported
  // as invalid and the stored position is returned.
  if (digits.empty() || end == nullptr || *end != 0) {
    *valid = false;
    return u->pos;
  }
  // A number outside the range is still valid but is pulled to the nearer end: 500 typed into a
  // 0..100 control gives 100.
  return int(std::clamp<long>(v, std::min(u->low, u->high), std::max(u->low, u->high)));
}

// One step of the user: asks the parent (UDN_DELTAPOS may refuse), moves,
// writes the buddy and sends the scroll message.
void Step(HWND hwnd, UpDown* u, int direction) {
  bool valid;
  // The step starts from what the user sees. If 42 was typed into the buddy, one step up gives 43
  // whatever position was stored before.
  u->pos = ReadBuddy(hwnd, u, &valid);
  // Up always moves towards high. With low 100 and high 0 the sign is flipped, so a step up from
  // 50 gives 49.
  const int delta = direction * int(u->accel.empty() ? 1 : u->accel[0].nInc) * (u->low > u->high ? -1 : 1);
  NMUPDOWN n{};
  n.iPos = u->pos;
  n.iDelta = delta;
  // On a refusal the function stops here, with the buddy's text untouched.
  if (SendNotify(hwnd, &n.hdr, UDN_DELTAPOS) != 0) return;
  const int lo = std::min(u->low, u->high), hi = std::max(u->low, u->high);
  // The delta is taken back from the structure, because the parent may have changed it while
  // handling UDN_DELTAPOS.
  int next = u->pos + n.iDelta;
  // Wrapping goes exactly to the other end and does not carry the excess over: in 0..100, a step
  // of 5 from 98 gives 0 with UDS_WRAP and 100 without.
  if (next > hi) next = (StyleOf(hwnd) & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (StyleOf(hwnd) & UDS_WRAP) ? hi : lo;
  u->pos = next;
  // The buddy is updated before the scroll message, so a parent that reads either the text or the
  // position in its handler sees the new value.
  WriteBuddy(hwnd, u);
  HWND parent = GetParent(hwnd);
  if (parent != nullptr)
    SendMessageW(parent, (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(u->pos)),
                 LPARAM(hwnd));
}

// Buddy windows of up-down controls with arrow keys pass Up and Down here.
constexpr const wchar_t* kBuddyOwner = L"KwinUpDownOwner";
// Property that keeps the window procedure the buddy had before, to which CALLBACK_Buddy passes
// what it does not use. The property above it holds the handle of the up-down control.
constexpr const wchar_t* kBuddyProc = L"KwinUpDownBuddyProc";

// Replaces the buddy's window procedure when the control has UDS_ARROWKEYS. It turns Up and Down
// into steps of the control and forwards the other messages.
LRESULT CALLBACK_Buddy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND updown = HWND(GetPropW(hwnd, kBuddyOwner));
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kBuddyProc));
  // The buddy can outlive its up-down control. The keys then fall through to the buddy's own
  // procedure.
  if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(updown)) {
    if (UpDown* u = ControlState<UpDown>(updown)) {
      Step(updown, u, wParam == VK_UP ? 1 : -1);
      return 0;
    }
  }
  // The last message the window gets, so the properties are removed and the former procedure put
  // back here. It was read into old at the top, which is why this message can still be forwarded
  // below.
  if (message == WM_NCDESTROY) {
    RemovePropW(hwnd, kBuddyOwner);
    RemovePropW(hwnd, kBuddyProc);
    if (old != nullptr) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(old));
  }
  return old != nullptr ? CallWindowProcW(old, hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Also serves to detach: a null buddy is stored and nothing else happens.
void AttachBuddy(HWND hwnd, UpDown* u, HWND buddy) {
  u->buddy = buddy;
  if (buddy == nullptr) return;
  const DWORD style = StyleOf(hwnd);
  if (style & UDS_ARROWKEYS) {
    // The procedure is replaced just once per buddy. Doing it again would save CALLBACK_Buddy as
    // its own predecessor, and forwarding would call itself without end.
    if (GetPropW(buddy, kBuddyOwner) == nullptr) {
      // The old procedure is stored before the new one is set, so CALLBACK_Buddy finds it from its
      // first message on.
      SetPropW(buddy, kBuddyProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)));
      SetWindowLongPtrW(buddy, GWLP_WNDPROC, LONG_PTR(&CALLBACK_Buddy));
    }
    // Set on each attach, so the arrow keys go to the control attached last.
    SetPropW(buddy, kBuddyOwner, HANDLE(hwnd));
  }
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // The control sits against the buddy's side, the buddy made narrower.
    RECT b, me;
    GetWindowRect(buddy, &b);
    GetWindowRect(hwnd, &me);
    HWND parent = GetParent(hwnd);
    // GetWindowRect gives screen coordinates while MoveWindow takes the parent's for a child. The
    // rectangle is converted as two points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    const int width = me.right - me.left;
    // The pair together covers the buddy's former place. With a buddy from 10 to 110 and a control
    // 16 wide, right alignment leaves the buddy 10 to 94 and puts the control at 94 to 110.
    if (style & UDS_ALIGNRIGHT) {
      MoveWindow(buddy, b.left, b.top, b.right - b.left - width, b.bottom - b.top, TRUE);
      MoveWindow(hwnd, b.right - width, b.top, width, b.bottom - b.top, TRUE);
    } else {
      MoveWindow(buddy, b.left + width, b.top, b.right - b.left - width, b.bottom - b.top, TRUE);
      MoveWindow(hwnd, b.left, b.top, width, b.bottom - b.top, TRUE);
    }
  }
  // Shows the current position in the new buddy straight away.
  WriteBuddy(hwnd, u);
}

LRESULT CALLBACK_UpDown(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  UpDown* u = Lifetime<UpDown>(hwnd, message);
  if (u == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      // The buddy is the window just before this one in the z-order, so the order in which the
      // siblings are created matters.
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) AttachBuddy(hwnd, u, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    // The high end is in the low word here and the low end in the high word, the reverse of the
    // trackbar's TBM_SETRANGE. Both are signed 16-bit values.
    case UDM_SETRANGE: u->high = SHORT(LOWORD(lParam)), u->low = SHORT(HIWORD(lParam)); return 0;
    case UDM_GETRANGE: return MAKELRESULT(WORD(u->high), WORD(u->low));
    case UDM_SETRANGE32: u->low = int(wParam), u->high = int(lParam); return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = u->low;
      if (lParam) *reinterpret_cast<int*>(lParam) = u->high;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = u->pos;
      // The older message carries a signed 16-bit position, the other a full int.
      const int v = message == UDM_SETPOS ? int(SHORT(LOWORD(lParam))) : int(lParam);
      u->pos = std::clamp(v, std::min(u->low, u->high), std::max(u->low, u->high));
      WriteBuddy(hwnd, u);
      return old;
    }
    // Reads the buddy first, so a number typed there counts without any other message. The low
    // word is the position; a high word of 1 says that the text did not parse and the stored
    // position was returned.
    case UDM_GETPOS: {
      bool valid;
      const int v = ReadBuddy(hwnd, u, &valid);
      if (valid) u->pos = v;
      return MAKELRESULT(WORD(u->pos), WORD(valid ? 0 : 1));
    }
    case UDM_GETPOS32: {
      bool valid;
      const int v = ReadBuddy(hwnd, u, &valid);
      if (valid) u->pos = v;
      // The flag reports an error, so it is TRUE when the text did not parse.
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = valid ? FALSE : TRUE;
      return u->pos;
    }
    // The former buddy is read before AttachBuddy overwrites it, since it is the return value.
    case UDM_SETBUDDY: { HWND old = u->buddy; AttachBuddy(hwnd, u, HWND(wParam)); return LRESULT(old); }
    case UDM_GETBUDDY: return LRESULT(u->buddy);
    case UDM_SETBASE: {
      // Only decimal and hexadecimal are accepted; 0 is returned for other bases and nothing
      // changes.
      if (wParam != 10 && wParam != 16) return 0;
      const int old = u->base;
      u->base = int(wParam);
      WriteBuddy(hwnd, u);
      return old;
    }
    case UDM_GETBASE: return u->base;
    case UDM_SETACCEL: {
      const auto* a = reinterpret_cast<const UDACCEL*>(lParam);
      // Takes 1 to 64 entries. The list is copied, so the caller's array is not needed afterwards.
      if (a == nullptr || wParam == 0 || wParam > 64) return FALSE;
      u->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lParam);
      // Copies no more entries than the caller has room for but returns the full count, so a call
      // with a null pointer can be used to ask for the size.
      for (size_t i = 0; out != nullptr && i < std::min<size_t>(wParam, u->accel.size()); ++i) out[i] = u->accel[i];
      return LRESULT(u->accel.size());
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope p(hwnd);
      const bool horizontal = (StyleOf(hwnd) & UDS_HORZ) != 0;
      RECT first = p.client, second = p.client;
      // Both halves get the same middle line, so they meet without a gap or an overlap.
      if (horizontal) first.right = second.left = (p.client.left + p.client.right) / 2;
      else first.bottom = second.top = (p.client.top + p.client.bottom) / 2;
      // Up (or, across, left) is the first half; the arrows point the way each counts.
      const UINT inactive = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
      // Across, the left half counts down and the right half up. The flag that pushes each half
      // therefore depends on the orientation.
      DrawFrameControl(p.dc, &first, DFC_SCROLL,
                       (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | (u->pressedDown && horizontal ? DFCS_PUSHED : 0) |
                           (u->pressedUp && !horizontal ? DFCS_PUSHED : 0) | inactive);
      DrawFrameControl(p.dc, &second, DFC_SCROLL,
                       (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | (u->pressedUp && horizontal ? DFCS_PUSHED : 0) |
                           (u->pressedDown && !horizontal ? DFCS_PUSHED : 0) | inactive);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      RECT r;
      GetClientRect(hwnd, &r);
      const bool horizontal = (StyleOf(hwnd) & UDS_HORZ) != 0;
      // The top (or right) half counts up.
      const bool up = horizontal ? GET_X_LPARAM(lParam) >= (r.right / 2) : GET_Y_LPARAM(lParam) < (r.bottom / 2);
      (up ? u->pressedUp : u->pressedDown) = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      // The capture ensures that the release arrives here even if the pointer has left the control
      // by then.
      SetCapture(hwnd);
      Step(hwnd, u, up ? 1 : -1);
      return 0;
    }
    case WM_LBUTTONUP:
      // The pressed flags are not cleared here. Releasing the capture brings WM_CAPTURECHANGED,
      // which clears them and repaints, and that also covers a capture taken by another window.
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      u->pressedUp = u->pressedDown = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_RIGHT) Step(hwnd, u, 1);
      else if (wParam == VK_DOWN || wParam == VK_LEFT) Step(hwnd, u, -1);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- Progress bars ----

struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
  int state = PBST_NORMAL;
  // CLR_DEFAULT is resolved to a system colour at each paint, so the stored value stays a marker
  // and not a colour.
  COLORREF bar = CLR_DEFAULT, background = CLR_DEFAULT;
  bool marquee = false;
  // Distance the marquee block has travelled, advanced by 4 on each timer tick and wrapped at
  // 1000. Painting reduces it to the length of the bar.
  int marqueeOffset = 0;
};
constexpr UINT_PTR kMarqueeTimer = 0x4D51;

// Clamps and stores the position and returns the old one, which the messages pass on as their
// result. The parameter is 64 bits wide so that a sum of position and step cannot overflow before
// it is clamped.
LRESULT SetProgressPos(HWND hwnd, Progress* p, long long pos) {
  const int old = p->pos;
  p->pos = int(std::clamp<long long>(pos, p->low, p->high));
  if (p->pos != old) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT CALLBACK_Progress(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Progress* p = Lifetime<Progress>(hwnd, message);
  if (p == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case PBM_SETRANGE: {
      const LRESULT old = MAKELRESULT(WORD(p->low), WORD(p->high));
      // These words are taken as unsigned, so each end lies in 0..65535.
      p->low = LOWORD(lParam), p->high = HIWORD(lParam);
      SetProgressPos(hwnd, p, p->pos);
      // A repaint is needed even when the position stays the same, because the filled share
      // depends on the range.
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETRANGE32: {
      const LRESULT old = MAKELRESULT(WORD(p->low), WORD(p->high));
      p->low = int(wParam), p->high = int(lParam);
      // Reversed ends are swapped before SetProgressPos runs, since std::clamp requires the lower
      // bound first.
      if (p->high < p->low) std::swap(p->low, p->high);
      SetProgressPos(hwnd, p, p->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) *r = PBRANGE{p->low, p->high};
      return wParam ? p->low : p->high;
    }
    case PBM_SETPOS: return SetProgressPos(hwnd, p, int(wParam));
    case PBM_GETPOS: return p->pos;
    case PBM_DELTAPOS: return SetProgressPos(hwnd, p, (long long)p->pos + int(wParam));
    case PBM_SETSTEP: { const int old = p->step; p->step = int(wParam); return old; }
    case PBM_GETSTEP: return p->step;
    case PBM_STEPIT: {
      // Stepping past the end starts again from the beginning.
      long long next = (long long)p->pos + p->step;
      // The excess is carried over: in 0..100, a step of 10 from 95 gives 105 and so 5. Landing
      // exactly on the end stays there. The next line mirrors this for negative steps, where -10
      // from 5 gives 95. SetProgressPos clamps what a step longer than the range leaves outside.
      if (next > p->high) next = p->low + (next - p->high);
      if (next < p->low) next = p->high - (p->low - next);
      return SetProgressPos(hwnd, p, next);
    }
    case PBM_SETSTATE: { const int old = p->state; p->state = int(wParam); InvalidateRect(hwnd, nullptr, FALSE); return old; }
    case PBM_GETSTATE: return p->state;
    case PBM_SETBARCOLOR: { const COLORREF old = p->bar; p->bar = COLORREF(lParam); return old; }
    case PBM_SETBKCOLOR: { const COLORREF old = p->background; p->background = COLORREF(lParam); return old; }
    case PBM_SETMARQUEE:
      if (!(StyleOf(hwnd) & PBS_MARQUEE)) return FALSE;
      p->marquee = wParam != 0;
      // lParam is the interval in milliseconds, with 30 used when it is zero or negative. Sending
      // the message again reuses the same timer id, so it changes the interval and does not add a
      // second timer.
      if (p->marquee) SetTimer(hwnd, kMarqueeTimer, lParam > 0 ? UINT(lParam) : 30, nullptr);
      else KillTimer(hwnd, kMarqueeTimer);
      return TRUE;
    case WM_TIMER:
      if (wParam == kMarqueeTimer) {
        p->marqueeOffset = (p->marqueeOffset + 4) % 1000;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope s(hwnd);
      const COLORREF background = p->background == CLR_DEFAULT ? GetSysColor(COLOR_3DFACE) : p->background;
      HBRUSH back = CreateSolidBrush(background);
      FillRect(s.dc, &s.client, back);
      DeleteObject(back);
      RECT inner = s.client;
      DrawEdge(s.dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      COLORREF colour = p->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p->bar;
      // The error and paused states win over a colour set with PBM_SETBARCOLOR.
      if (p->state == PBST_ERROR) colour = RGB(204, 0, 0);
      if (p->state == PBST_PAUSED) colour = RGB(204, 170, 0);
      HBRUSH fill = CreateSolidBrush(colour);
      const bool vertical = (StyleOf(hwnd) & PBS_VERTICAL) != 0;
      const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
      RECT bar = inner;
      if (StyleOf(hwnd) & PBS_MARQUEE) {
        // The block is a quarter of the bar and starts fully outside it, so it slides in at one
        // end and out at the other. With length 200 the block is 50: offset 0 puts it at -50 to 0
        // and offset 100 at 50 to 100.
        const int block = std::max(1, length / 4), start = length > 0 ? p->marqueeOffset % (length + block) - block : 0;
        if (vertical) bar.top = inner.bottom - start - block, bar.bottom = inner.bottom - start;
        else bar.left = inner.left + start, bar.right = inner.left + start + block;
        // Cuts off the part of the block that lies outside the frame while it enters or leaves.
        IntersectRect(&bar, &bar, &inner);
      } else {
        const int span = std::max(1, p->high - p->low);
        // In proportion to the position: 30 in 0..100 over 196 pixels fills 58. The 64-bit product
        // avoids overflow with wide ranges.
        const int filled = int((long long)(p->pos - p->low) * length / span);
        // A vertical bar grows upwards from the bottom, a horizontal one from the left.
        if (vertical) bar.top = inner.bottom - filled; else bar.right = inner.left + filled;
      }
      FillRect(s.dc, &bar, fill);
      DeleteObject(fill);
      return 0;
    }
    case WM_NCDESTROY: KillTimer(hwnd, kMarqueeTimer); return DefWindowProcW(hwnd, message, wParam, lParam);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- Tab controls ----

struct TabItem {
  std::wstring text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};
struct TabControl {
  std::vector<TabItem> items;
  // Index of the selected tab, or -1 for none. Inserting and deleting tabs adjust it so that it
  // keeps pointing at the same tab.
  int current = -1;
  int focus = -1;
  HFONT font = nullptr;
  HANDLE images = nullptr;
  // A zero width means that each tab is measured from its text, a zero height that kTabHeight is
  // used.
  SIZE fixed{0, 0};
};
constexpr int kTabHeight = 22;

// A fixed width wins; otherwise the text is measured. The 12 extra pixels leave 6 on each side,
// since the text is drawn centred.
int TabWidth(HWND hwnd, const TabControl* t, int i) {
  if (t->fixed.cx > 0) return t->fixed.cx;
  HDC dc = GetDC(hwnd);
  SelectObject(dc, t->font != nullptr ? HGDIOBJ(t->font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE s{0, 0};
  const std::wstring& text = t->items[size_t(i)].text;
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &s);
  ReleaseDC(hwnd, dc);
  return s.cx + 12;
}

int TabHeight(const TabControl* t) { return t->fixed.cy > 0 ? t->fixed.cy : kTabHeight; }

// The tabs' places. One row, unless TCS_MULTILINE and they do not fit the
// control's width: then as many rows as they need, each row but a single
// one stretched to the width, and the row of the selected tab next to the
// page.
struct TabLayout {
  std::vector<RECT> tabs;
  int rows = 1;
};
// Works everything out afresh from the tabs, the font and the client width, with nothing cached.
// Painting, hit testing and the rectangle messages all use it, so they agree on where a tab is.
TabLayout LayOutTabs(HWND hwnd, const TabControl* t) {
  TabLayout out;
  const int count = int(t->items.size());
  std::vector<int> widths(static_cast<size_t>(count)), rowOf(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) widths[size_t(k)] = TabWidth(hwnd, t, k);
  RECT client{};
  GetClientRect(hwnd, &client);
  // Leaves a margin of 2 pixels at both sides.
  const int room = client.right - 4;
  const bool multi = (StyleOf(hwnd) & TCS_MULTILINE) != 0 && room > 0;
  std::vector<std::pair<int, int>> rows;  // first tab, tab count
  for (int k = 0, x = 0; k < count; ++k) {
    // A tab that would pass the edge opens a new row: with 200 pixels of room, widths 90, 80 and
    // 60 put the third tab in row two. The x > 0 test lets a tab wider than the room have a row to
    // itself without an empty row before it.
    if (rows.empty() || (multi && x > 0 && x + widths[size_t(k)] > room)) rows.push_back({k, 0}), x = 0;
    rowOf[size_t(k)] = int(rows.size()) - 1;
    ++rows.back().second;
    x += widths[size_t(k)];
  }
  // At least one row is reported even with no tabs, so the page area keeps its place below an
  // empty strip.
  out.rows = std::max(1, int(rows.size()));
  const int height = TabHeight(t);
  // With no selection the last row takes this role, and the formula below then leaves the rows in
  // their natural order.
  const int selectedRow = t->current >= 0 && t->current < count ? rowOf[size_t(t->current)] : out.rows - 1;
  out.tabs.resize(size_t(count));
  for (int r = 0; r < int(rows.size()); ++r) {
    const auto [first, n] = rows[size_t(r)];
    int used = 0;
    for (int k = first; k < first + n; ++k) used += widths[size_t(k)];
    const int extra = out.rows > 1 ? std::max(0, room - used) : 0;
    // Rotates the rows. With three rows and row 0 selected, rows 0, 1 and 2 are shown at places 2,
    // 0 and 1. Adding twice the row count keeps the left side of the remainder from going
    // negative.
    const int shown = (r - selectedRow - 1 + 2 * out.rows) % out.rows;  // the selected row last
    int x = 2;
    for (int k = first, j = 0; k < first + n; ++k, ++j) {
      // The first tabs of a row take the pixels that do not divide evenly: 10 spare pixels over 4
      // tabs are shared as 3, 3, 2 and 2, so the row ends exactly at the edge.
      const int width = widths[size_t(k)] + extra / n + (j < extra % n ? 1 : 0);
      out.tabs[size_t(k)] = RECT{x, 2 + shown * height, x + width, 2 + (shown + 1) * height};
      x += width;
    }
  }
  return out;
}

// The index has to be valid; TCM_GETITEMRECT checks it before calling.
RECT TabRect(HWND hwnd, const TabControl* t, int i) { return LayOutTabs(hwnd, t).tabs[size_t(i)]; }

// The top of the page area: below every row of tabs.
int TabsBottom(HWND hwnd, const TabControl* t) { return 2 + LayOutTabs(hwnd, t).rows * TabHeight(t); }

// Changes the selection as the user does: TCN_SELCHANGING (which may
// refuse), then TCN_SELCHANGE.
void UserSelectTab(HWND hwnd, TabControl* t, int i) {
  // An index outside the list or the tab already selected is ignored without a notification. The
  // arrow keys rely on this at the first and last tab.
  if (i < 0 || i >= int(t->items.size()) || i == t->current) return;
  NMHDR n{};
  if (SendNotify(hwnd, &n, TCN_SELCHANGING) != 0) return;
  // The selection is stored before TCN_SELCHANGE goes out, so the parent can ask for the new tab
  // with TCM_GETCURSEL.
  t->current = t->focus = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  SendNotify(hwnd, &n, TCN_SELCHANGE);
}

void CopyTabItem(const TabItem& from, TCITEMW* to) {
  if (to->mask & TCIF_TEXT) {
    if (to->pszText != nullptr && to->cchTextMax > 0) {
      // Leaves room for the terminator, so the result is always a terminated string: a buffer of 4
      // receives "Gen" from "General".
      const size_t n = std::min(from.text.size(), size_t(to->cchTextMax - 1));
      std::copy(from.text.begin(), from.text.begin() + long(n), to->pszText);
      to->pszText[n] = 0;
    }
  }
  if (to->mask & TCIF_IMAGE) to->iImage = from.image;
  if (to->mask & TCIF_PARAM) to->lParam = from.param;
  // Only the state bits the caller named in dwStateMask are reported.
  if (to->mask & TCIF_STATE) to->dwState = from.state & to->dwStateMask;
}

// Fields not named in the mask keep their values, so the same function fills a new tab and changes
// part of an old one.
void ApplyTabItem(const TCITEMW* from, TabItem* to) {
  if ((from->mask & TCIF_TEXT) && from->pszText != nullptr) to->text = from->pszText;
  if (from->mask & TCIF_IMAGE) to->image = from->iImage;
  if (from->mask & TCIF_PARAM) to->param = from->lParam;
  // Bits outside dwStateMask are carried over from the old state, and those inside it come from
  // the caller.
  if (from->mask & TCIF_STATE) to->state = (to->state & ~from->dwStateMask) | (from->dwState & from->dwStateMask);
}

LRESULT CALLBACK_Tab(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TabControl* t = Lifetime<TabControl>(hwnd, message);
  if (t == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  const int count = int(t->items.size());
  // Read for every message, but a tab index only for those that pass one in wParam.
  const int i = int(intptr_t(wParam));
  switch (message) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (item == nullptr || i < 0) return -1;
      // An index past the end appends the tab.
      const int at = std::min(i, count);
      TabItem made;
      ApplyTabItem(item, &made);
      t->items.insert(t->items.begin() + at, made);
      // A tab inserted at or before the selected one pushes it along, so the index follows:
      // inserting at 1 while 2 is selected makes it 3.
      if (t->current >= at) ++t->current;
      if (t->current < 0) t->current = 0;  // the first tab is selected
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_GETITEMW:
      if (i < 0 || i >= count || lParam == 0) return FALSE;
      CopyTabItem(t->items[size_t(i)], reinterpret_cast<TCITEMW*>(lParam));
      return TRUE;
    case TCM_SETITEMW:
      if (i < 0 || i >= count || lParam == 0) return FALSE;
      ApplyTabItem(reinterpret_cast<const TCITEMW*>(lParam), &t->items[size_t(i)]);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEITEM:
      if (i < 0 || i >= count) return FALSE;
      t->items.erase(t->items.begin() + i);
      // Deleting the selected tab leaves none selected; deleting an earlier one moves the index
      // down by one.
      if (t->current == i) t->current = -1; else if (t->current > i) --t->current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS: t->items.clear(), t->current = t->focus = -1; InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case TCM_GETCURSEL: return t->current;
    case TCM_SETCURSEL: {
      if (i < 0 || i >= count) return -1;
      const int old = t->current;
      // A selection made by the program sends no notifications. TCM_SETCURFOCUS, the mouse and the
      // arrow keys go through UserSelectTab, which does send them.
      t->current = t->focus = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return t->focus >= 0 ? t->focus : t->current;
    case TCM_SETCURFOCUS: UserSelectTab(hwnd, t, i); return 0;
    case TCM_GETITEMRECT:
      if (i < 0 || i >= count || lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = TabRect(hwnd, t, i);
      return TRUE;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      const TabLayout layout = LayOutTabs(hwnd, t);
      for (int k = 0; k < count; ++k) {
        const RECT r = layout.tabs[size_t(k)];
        if (PtInRect(&r, info->pt)) {
          info->flags = 6;  // on the item's label
          return k;
        }
      }
      info->flags = 1;  // nowhere
      return -1;
    }
    case TCM_ADJUSTRECT: {
      // TRUE: the display area to the window area; FALSE: the other way.
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return 0;
      // The space for the tabs comes from the control's current layout and not from the rectangle
      // passed in. With one row of default height top is 24, so a window area of {0, 0, 300, 200}
      // becomes a display area of {4, 26, 296, 196}.
      const int top = TabsBottom(hwnd, t);
      if (wParam) r->left -= 4, r->right += 4, r->top -= top + 2, r->bottom += 4;
      else r->left += 4, r->right -= 4, r->top += top + 2, r->bottom -= 4;
      return 0;
    }
    case TCM_SETITEMSIZE: {
      const LRESULT old = MAKELRESULT(WORD(t->fixed.cx), WORD(t->fixed.cy));
      t->fixed = SIZE{LOWORD(lParam), HIWORD(lParam)};
      return old;
    }
    // The layout reports one row even when empty, so the case of no tabs is answered separately.
    case TCM_GETROWCOUNT: return count > 0 ? LayOutTabs(hwnd, t).rows : 0;
    case TCM_SETIMAGELIST: { HANDLE old = t->images; t->images = HANDLE(lParam); return LRESULT(old); }
    case TCM_GETIMAGELIST: return LRESULT(t->images);
    case WM_SETFONT: t->font = HFONT(wParam); return 0;
    case WM_GETFONT: return LRESULT(t->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope p(hwnd);
      if (t->font != nullptr) SelectObject(p.dc, t->font);
      FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_3DFACE));
      const TabLayout layout = LayOutTabs(hwnd, t);
      // The same value as TabsBottom gives, taken from the layout at hand to avoid measuring the
      // tabs a second time.
      const int top = 2 + layout.rows * TabHeight(t);
      RECT page{p.client.left, top, p.client.right, p.client.bottom};
      DrawEdge(p.dc, &page, EDGE_RAISED, BF_RECT);
      SetTextColor(p.dc, GetSysColor(COLOR_BTNTEXT));
      for (int k = 0; k < count; ++k) {
        RECT r = layout.tabs[size_t(k)];
        // Tabs that are not selected start 2 pixels lower, which makes the selected one stand out.
        if (k != t->current) r.top += 2;
        // No bottom edge is drawn, so a tab opens towards what lies below it.
        DrawEdge(p.dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_MIDDLE);
        DrawTextW(p.dc, t->items[size_t(k)].text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (k == t->current && GetFocus() == hwnd) {
          InflateRect(&r, -3, -3);
          DrawFocusRect(p.dc, &r);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!(StyleOf(hwnd) & TCS_FOCUSNEVER)) SetFocus(hwnd);
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const TabLayout layout = LayOutTabs(hwnd, t);
      for (int k = 0; k < count; ++k) {
        const RECT r = layout.tabs[size_t(k)];
        if (PtInRect(&r, pt)) {
          // The loop has to end here: the parent can add or delete tabs while handling the
          // notifications, after which the layout and count read earlier no longer hold.
          UserSelectTab(hwnd, t, k);
          break;
        }
      }
      return 0;
    }
    case WM_KEYDOWN: {
      NMHDR n{};
      // The header comes first, so the pointer to it that is sent is also the pointer to the whole
      // structure.
      struct { NMHDR hdr; WORD wVKey; UINT flags; } key{n, WORD(wParam), UINT(lParam >> 16)};
      SendNotify(hwnd, &key.hdr, TCN_KEYDOWN);
      // At the first tab this asks for -1, which UserSelectTab ignores. With nothing selected,
      // Right goes from -1 to tab 0.
      if (wParam == VK_LEFT) UserSelectTab(hwnd, t, t->current - 1);
      if (wParam == VK_RIGHT) UserSelectTab(hwnd, t, t->current + 1);
      return 0;
    }
    case WM_SETFOCUS: case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- Hot-key controls ----

struct HotKey {
  WORD key = 0;  // virtual key in the low byte, HOTKEYF_ modifiers in the high byte
  WORD invalidCombinations = 0;
  WORD replacement = 0;
};

// Modifiers come first in a fixed order, then the key: 0x0241 reads "Ctrl + A". Function keys up
// to F24 are shown by name and other keys by their code after a number sign.
std::wstring HotKeyText(WORD value) {
  if (value == 0) return L"None";
  std::wstring text;
  const BYTE modifiers = HIBYTE(value), vk = LOBYTE(value);
  if (modifiers & HOTKEYF_CONTROL) text += L"Ctrl + ";
  if (modifiers & HOTKEYF_SHIFT) text += L"Shift + ";
  if (modifiers & HOTKEYF_ALT) text += L"Alt + ";
  // The virtual-key codes of digits and letters equal their character codes, so they can be
  // appended directly.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) text.push_back(wchar_t(vk));
  else if (vk >= VK_F1 && vk <= VK_F1 + 23) text += L"F" + std::to_wstring(vk - VK_F1 + 1);
  else if (vk != 0) text += L"#" + std::to_wstring(vk);
  return text;
}

LRESULT CALLBACK_HotKey(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HotKey* h = Lifetime<HotKey>(hwnd, message);
  if (h == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case HKM_SETHOTKEY: h->key = WORD(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case HKM_GETHOTKEY: return h->key;
    case HKM_SETRULES: h->invalidCombinations = WORD(wParam), h->replacement = LOWORD(lParam); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
    // Combinations with Alt arrive as WM_SYSKEYDOWN, so both messages are handled alike.
    case WM_SYSKEYDOWN: {
      // A modifier pressed alone leaves the current hot key as it is; it counts only together with
      // another key.
      if (wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU) return 0;
      // Backspace or Delete clears the hot key unless Shift or Ctrl is held, in which case the
      // combination is recorded like any other.
      if ((wParam == VK_BACK || wParam == VK_DELETE) && (GetKeyState(VK_SHIFT) & 0x8000) == 0 &&
          (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
        h->key = 0;
      } else {
        BYTE modifiers = 0;
        if (GetKeyState(VK_SHIFT) & 0x8000) modifiers |= HOTKEYF_SHIFT;
        if (GetKeyState(VK_CONTROL) & 0x8000) modifiers |= HOTKEYF_CONTROL;
        if (GetKeyState(VK_MENU) & 0x8000) modifiers |= HOTKEYF_ALT;
        // Key in the low byte, modifiers in the high one: Ctrl+Shift+F5 is stored as 0x0374.
        h->key = MAKEWORD(BYTE(wParam), modifiers);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, EN_CHANGE);
      return 0;
    }
    // The key was already dealt with as a key-down message, so the character made from it is
    // dropped.
    case WM_CHAR: case WM_SYSCHAR: return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintSunkenText(hwnd, HotKeyText(h->key)); return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- Date-time pickers ----

struct DateTime {
  SYSTEMTIME value{};
  // When set, the control shows no date and reports GDT_NONE; value keeps its last contents
  // underneath.
  bool none = false;
  // Each limit applies only while its bit is set in ranges.
  SYSTEMTIME low{}, high{};
  DWORD ranges = 0;  // GDTR_MIN | GDTR_MAX
  std::wstring format;
};

SYSTEMTIME Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // std::tm counts years from 1900 and months from 0, unlike SYSTEMTIME. Both count weekdays from
  // Sunday as 0, so that field needs no shift.
  return SYSTEMTIME{WORD(tm.tm_year + 1900), WORD(tm.tm_mon + 1), WORD(tm.tm_wday), WORD(tm.tm_mday),
                    WORD(tm.tm_hour), WORD(tm.tm_min), WORD(tm.tm_sec), 0};
}

// Checks date and time fields for a real calendar moment; the day of the week is not looked at.
bool ValidTime(const SYSTEMTIME& s) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked here, before it is used as an index into the table of days.
  if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1) return false;
  // The table allows 29 days in February and the leap year test corrects that: 2000 is a leap
  // year, 1900 is not.
  const bool leap = (s.wYear % 4 == 0 && s.wYear % 100 != 0) || s.wYear % 400 == 0;
  if (s.wDay > days[s.wMonth - 1] || (s.wMonth == 2 && s.wDay == 29 && !leap)) return false;
  return s.wHour < 24 && s.wMinute < 60 && s.wSecond < 60 && s.wMilliseconds < 1000;
}

// A number for comparing two times, not a length of time. Each factor is larger than the highest
// value of its field, so later times always get larger keys: for month and day, 31 January gives 1
// * 32 + 31 = 63 and 1 February gives 2 * 32 + 1 = 65.
long long TimeKey(const SYSTEMTIME& s) {
  return ((((((long long)s.wYear * 13 + s.wMonth) * 32 + s.wDay) * 24 + s.wHour) * 60 + s.wMinute) * 60 + s.wSecond) *
             1000 + s.wMilliseconds;
}

std::wstring DateText(HWND hwnd, const DateTime* d) {
  if (d->none) return L"";
  const SYSTEMTIME& s = d->value;
  wchar_t text[64];
  // DTS_TIMEFORMAT is made of more than one bit and shares one with DTS_UPDOWN, so the whole mask
  // is compared. Testing for a nonzero result would take a date picker with arrows for a time
  // picker.
  if ((StyleOf(hwnd) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
    swprintf(text, 64, L"%02u:%02u:%02u", s.wHour, s.wMinute, s.wSecond);
  else
    swprintf(text, 64, L"%u/%u/%04u", s.wMonth, s.wDay, s.wYear);
  return text;
}

LRESULT CALLBACK_DateTime(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DateTime* d = Lifetime<DateTime>(hwnd, message);
  if (d == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: d->value = Now(); return 0;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (out == nullptr) return GDT_ERROR;
      if (d->none) return GDT_NONE;
      *out = d->value;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      // Clearing the date is allowed only with DTS_SHOWNONE.
      if (wParam == WPARAM(GDT_NONE)) {
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        d->none = true;
      } else {
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (in == nullptr || !ValidTime(*in)) return FALSE;
        SYSTEMTIME v = *in;
        // A valid time outside the limits is moved to the nearer limit, and the call still
        // succeeds.
        if ((d->ranges & GDTR_MIN) && TimeKey(v) < TimeKey(d->low)) v = d->low;
        if ((d->ranges & GDTR_MAX) && TimeKey(v) > TimeKey(d->high)) v = d->high;
        d->value = v;
        d->none = false;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      // The caller supplies room for two entries, the minimum first. The returned bits tell which
      // of them is in force.
      if (out != nullptr) out[0] = d->low, out[1] = d->high;
      return d->ranges;
    }
    case DTM_SETRANGE: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (in == nullptr) return FALSE;
      // Both limits are checked before anything is stored, so a refused call leaves the old range
      // whole. Each entry is read only if its bit is set.
      if ((wParam & GDTR_MIN) && !ValidTime(in[0])) return FALSE;
      if ((wParam & GDTR_MAX) && !ValidTime(in[1])) return FALSE;
      // Passing no bits removes both limits.
      d->ranges = DWORD(wParam & (GDTR_MIN | GDTR_MAX));
      if (wParam & GDTR_MIN) d->low = in[0];
      if (wParam & GDTR_MAX) d->high = in[1];
      return TRUE;
    }
    case DTM_SETFORMATW: d->format = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L""; return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      if (d->none || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      // Up and Down change the day (the second in a time picker).
      const int step = wParam == VK_UP ? 1 : -1;
      SYSTEMTIME v = d->value;
      if ((StyleOf(hwnd) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
        int seconds = (v.wHour * 60 + v.wMinute) * 60 + v.wSecond + step;
        // Adding a day's seconds first keeps the remainder from going negative: one step down from
        // 00:00:00 gives -1, then 86399, which is 23:59:59. The date does not change.
        seconds = (seconds + 86400) % 86400;
        v.wHour = WORD(seconds / 3600), v.wMinute = WORD(seconds / 60 % 60), v.wSecond = WORD(seconds % 60);
      } else {
        std::tm tm{};
        tm.tm_year = v.wYear - 1900, tm.tm_mon = v.wMonth - 1, tm.tm_mday = v.wDay + step, tm.tm_hour = 12;
        // Called for its side effect: it brings the fields back into their ranges and fills in the
        // weekday, so 32 January becomes 1 February. Its return value is not needed. The time of
        // day in v is left alone.
        timegm(&tm);
        v.wYear = WORD(tm.tm_year + 1900), v.wMonth = WORD(tm.tm_mon + 1), v.wDay = WORD(tm.tm_mday);
        v.wDayOfWeek = WORD(tm.tm_wday);
      }
      // A key step past a limit is dropped with no notification, where DTM_SETSYSTEMTIME would
      // move the value to the limit.
      if ((d->ranges & GDTR_MIN) && TimeKey(v) < TimeKey(d->low)) return 0;
      if ((d->ranges & GDTR_MAX) && TimeKey(v) > TimeKey(d->high)) return 0;
      d->value = v;
      InvalidateRect(hwnd, nullptr, TRUE);
      NMDATETIMECHANGE change{};
      change.dwFlags = GDT_VALID;
      change.st = v;
      SendNotify(hwnd, &change.nmhdr, DTN_DATETIMECHANGE);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      // The drop button of the calendar, or the up-down arrows that step the field.
      PaintSunkenText(hwnd, DateText(hwnd, d), (StyleOf(hwnd) & DTS_UPDOWN) ? FieldButton::kUpDown : FieldButton::kDrop);
      return 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      const std::wstring text = DateText(hwnd, d);
      if (message == WM_GETTEXTLENGTH) return LRESULT(text.size());
      // wParam is the buffer size with the terminator included. Zero has to be caught here,
      // because the subtraction below would wrap round to a huge count.
      if (wParam == 0 || lParam == 0) return 0;
      const size_t n = std::min(text.size(), size_t(wParam) - 1);
      std::copy(text.begin(), text.begin() + long(n), reinterpret_cast<wchar_t*>(lParam));
      reinterpret_cast<wchar_t*>(lParam)[n] = 0;
      return LRESULT(n);
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- Animation controls ----

struct Animation {
  bool open = false, playing = false;
  AnimationClip clip;
  // The frame shown and the first and last frame of the stretch being played, both included.
  size_t frame = 0, from = 0, to = 0;
  int repeat = -1;  // plays left after this one; -1 without end
};

constexpr UINT_PTR kAnimationTimer = 1;

// The clip of a file (a name), or of a resource (type "AVI", an id) of the
// module given, else of the control's.
bool OpenClip(HWND hwnd, WPARAM given, LPARAM name, AnimationClip* clip) {
  // A value that fits in 16 bits is a resource id; a larger one is a pointer to a file name.
  if (!IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(name))) {
    const std::string path = win32_text::ToUtf8(std::wstring(reinterpret_cast<LPCWSTR>(name)));
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // A clip is read whole; one beyond 64 MB is refused.
    std::string bytes;
    bytes.resize(size_t(64) << 20);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // A full buffer cannot show whether more data follows, so a file of exactly this size is
    // refused too. For shorter files the read stops at the end of the file and gcount gives the
    // real size.
    if (in.gcount() == std::streamsize(bytes.size())) return false;
    bytes.resize(size_t(in.gcount()));
    return ReadAnimationClip(bytes.data(), bytes.size(), clip);
  }
  HINSTANCE module = given != 0 ? reinterpret_cast<HINSTANCE>(given)
                                : reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
  HRSRC found = FindResourceW(module, reinterpret_cast<LPCWSTR>(name), L"AVI");
  if (found == nullptr) return false;
  const void* bytes = LockResource(LoadResource(module, found));
  return bytes != nullptr && ReadAnimationClip(bytes, SizeofResource(module, found), clip);
}

void StopPlaying(HWND hwnd, Animation* a) {
  KillTimer(hwnd, kAnimationTimer);
  // Sent only if a clip was playing, so that stopping twice does not notify the parent twice.
  if (a->playing) NotifyCommand(hwnd, ACN_STOP);
  a->playing = false;
}

void StartPlaying(HWND hwnd, Animation* a, size_t from, size_t to, int repeat) {
  const size_t last = a->clip.frames.empty() ? 0 : a->clip.frames.size() - 1;
  // Forces the stretch into the clip and into order. With 10 frames, 3 to size_t(-1) plays 3 to 9,
  // and 5 to 2 plays frame 5 alone.
  a->from = std::min(from, last), a->to = std::min(std::max(to, a->from), last);
  a->frame = a->from;
  a->repeat = repeat;
  // Starting again during play changes the stretch without a second ACN_START.
  if (!a->playing) NotifyCommand(hwnd, ACN_START);
  a->playing = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  // The timer is needed only if there is another frame to reach or a repeat to run. The frame time
  // is converted to milliseconds and held at 10 or more: 40000 microseconds give 40.
  if (a->to > a->from || repeat != 0)
    SetTimer(hwnd, kAnimationTimer, std::max(10u, a->clip.frameMicroseconds / 1000u), nullptr);
}

void NextFrame(HWND hwnd, Animation* a) {
  // A timer message can still be waiting in the queue after the timer is stopped; it is ignored
  // here.
  if (!a->playing) return;
  if (a->frame < a->to) {
    ++a->frame;
  } else if (a->repeat != 0) {
    // A negative count is left alone and so repeats without end. With repeat 1 and frames 0 to 2,
    // the order is 0, 1, 2, 0, 1, 2 and then stop.
    if (a->repeat > 0) --a->repeat;
    a->frame = a->from;
  } else {
    // The last frame stays on show, so no repaint is asked for.
    StopPlaying(hwnd, a);
    return;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

void PaintFrame(HWND hwnd, Animation* a, HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  if (!a->open || a->clip.frames.empty()) return;
  const AnimationClip& c = a->clip;
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so the first row of a frame is the top one. At
  // 32 bits a pixel the rows have no padding.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), c.width, -c.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (picture == nullptr || bits == nullptr) return;
  // Copies the frame in one piece, which requires each frame to hold width * height * 4 bytes.
  std::memcpy(bits, c.frames[std::min(a->frame, c.frames.size() - 1)].data(), size_t(c.width) * size_t(c.height) * 4);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  int x = 0, y = 0;
  // A clip larger than the control gets a negative offset and so shows its middle: 320 pixels in
  // 300 start at -10.
  if (StyleOf(hwnd) & ACS_CENTER) x = (int(client.right) - c.width) / 2, y = (int(client.bottom) - c.height) / 2;
  BitBlt(dc, x, y, c.width, c.height, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
  // back first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(picture);
}

LRESULT CALLBACK_Animate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Animation* a = Lifetime<Animation>(hwnd, message);
  if (a == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case ACM_OPENW:
      // A resource of the module in wParam (the control's when 0); null
      // closes.
      StopPlaying(hwnd, a);
      // Emptied first, so that closing leaves no frames of the former clip behind.
      a->clip = AnimationClip{};
      a->open = lParam != 0 && OpenClip(hwnd, wParam, lParam, &a->clip);
      InvalidateRect(hwnd, nullptr, TRUE);
      // Plays the whole clip without end: size_t(-1) is cut to the last frame and -1 repeats for
      // ever.
      if (a->open && (StyleOf(hwnd) & ACS_AUTOPLAY)) StartPlaying(hwnd, a, 0, size_t(-1), -1);
      return a->open;
    case ACM_PLAY: {
      if (!a->open) return FALSE;
      const WORD from = LOWORD(lParam), to = HIWORD(lParam);
      // A last frame of 0xFFFF means the end of the clip. wParam counts plays in total while the
      // stored number counts those after the first, so 3 becomes 2.
      StartPlaying(hwnd, a, from, to == 0xFFFF ? size_t(-1) : size_t(to), int(wParam) == -1 ? -1 : int(wParam) - 1);
      return TRUE;
    }
    case ACM_STOP:
      StopPlaying(hwnd, a);
      return TRUE;
    case ACM_ISPLAYING: return a->playing;
    case WM_TIMER:
      if (wParam == kAnimationTimer) NextFrame(hwnd, a);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope p(hwnd);
      PaintFrame(hwnd, a, p.dc, p.client);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hwnd, kAnimationTimer);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The redraw styles repaint the whole control when its size changes, which is needed because the
// drawings are laid out from the client area.
void RegisterOne(const wchar_t* name, WNDPROC proc) {
  RegisterControlClass(name, proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}

}  // namespace

// Only checks the structure and its size. No classes are registered here; RegisterCommonControls
// does that for all of them at once.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void InitCommonControls() {}

namespace kwin {

// Has to run before a window of one of these classes is created, since the class name is what
// leads to the procedures above.
void RegisterCommonControls() {
  RegisterOne(TRACKBAR_CLASS, &CALLBACK_Trackbar);
  RegisterOne(UPDOWN_CLASS, &CALLBACK_UpDown);
  RegisterOne(PROGRESS_CLASS, &CALLBACK_Progress);
  RegisterOne(WC_TABCONTROL, &CALLBACK_Tab);
  RegisterOne(HOTKEY_CLASS, &CALLBACK_HotKey);
  RegisterOne(DATETIMEPICK_CLASS, &CALLBACK_DateTime);
  RegisterOne(ANIMATE_CLASS, &CALLBACK_Animate);
}

}  // namespace kwin
