// Status bars: a strip along the bottom of the parent divided into parts
// (each ending at a right edge, -1 for the rest of the bar), each with text
// (a tab centres what follows it, a second tab puts it at the right), a
// border kind or the owner's drawing; in simple mode one text fills the bar.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/bars.h"
#include "platform/win32/item_view_support.h"

using namespace kwin;

namespace {

// One segment of the bar. The type holds the style bits from the second byte of SB_SETTEXTW's
// wParam, and they decide whether text or ownerData is in use.
struct Part {
  std::wstring text, tip;
  UINT type = 0;
  LPARAM ownerData = 0;
  HICON icon = nullptr;
  // A right edge in client coordinates, not a width; any negative value means the end of the bar.
  int right = -1;
};

// The state of one bar. There is at least one part from the start, and SB_SETPARTS refuses zero,
// so parts[0] can be used without a check. The simple text has its own Part, so switching modes
// loses neither text.
struct StatusBar {
  std::vector<Part> parts = std::vector<Part>(1);
  Part simple;
  bool simpleMode = false;
  int minHeight = 0;
  HFONT font = nullptr;
  COLORREF back = CLR_DEFAULT;
};

int Height(const StatusBar* s) { return std::max(kStatusBarHeight, s->minHeight + 4); }

// Places the bar along its parent's bottom edge (or top with CCS_TOP),
// unless the style says to stay.
void Place(HWND hwnd, StatusBar* s) {
  // The result depends only on the style, the parent's client area and Height, so placing the bar
  // again with nothing changed asks for the same rectangle.
  const DWORD style = ControlStyle(hwnd);
  if (style & (CCS_NOPARENTALIGN | CCS_NORESIZE)) return;
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  RECT pc;
  GetClientRect(parent, &pc);
  const int h = Height(s);
  // CCS_BOTTOM contains the bit of CCS_TOP, so the masked value is compared; testing the CCS_TOP
  // bit alone would also match a bottom bar.
  const bool top = (style & CCS_BOTTOM) == CCS_TOP;
  SetWindowPos(hwnd, nullptr, 0, top ? 0 : int(pc.bottom) - h, int(pc.right), h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives null for an index out of range. The pointer goes into the vector, so it must not be kept
// across SB_SETPARTS, which may move the parts.
Part* PartAt(StatusBar* s, int index) {
  if (index == int(SB_SIMPLEID)) return &s->simple;
  return index >= 0 && index < int(s->parts.size()) ? &s->parts[size_t(index)] : nullptr;
}

// Each part starts where the one before it ended, so the walk begins at the left. In a bar 300
// wide without a grip, the edges 100, 200, -1 give 0-100, 100-200 and 200-300. An unknown index
// gives an empty rectangle.
RECT PartRect(HWND hwnd, const StatusBar* s, int index) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (s->simpleMode || index == int(SB_SIMPLEID)) return RECT{0, 2, c.right, c.bottom};
  int left = 0;
  for (int i = 0; i < int(s->parts.size()); ++i) {
    const int edge = s->parts[size_t(i)].right;
    // The last part ends before the size grip.
    const int end = (ControlStyle(hwnd) & SBARS_SIZEGRIP) ? std::max(0, int(c.right) - GetSystemMetrics(SM_CXVSCROLL)) : int(c.right);
    // Only a negative edge stops short of the grip; a fixed edge is cut at the client width alone.
    const int right = edge < 0 ? end : std::min<int>(edge, int(c.right));
    // An edge left of the previous one makes an empty part: with edges 100 and 50, the second part
    // is 100-100 and the next still starts at 100.
    if (i == index) return RECT{left, 2, std::max(left, right), c.bottom};
    left = std::max(left, right);
  }
  return RECT{0, 0, 0, 0};
}

void PaintPart(HWND hwnd, HDC dc, const Part& part, RECT r, int index) {
  if (!(part.type & SBT_NOBORDERS)) {
    RECT edge = r;
    DrawEdge(dc, &edge, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  }
  InflateRect(&r, -2, -1);
  if (part.type & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT d{};
    d.CtlID = UINT(GetDlgCtrlID(hwnd));
    d.itemID = UINT(index);
    d.hwndItem = hwnd;
    d.hDC = dc;
    d.rcItem = r;
    d.itemData = ULONG_PTR(part.ownerData);
    // The structure lives on this stack frame, so the parent may use it only while it handles the
    // message.
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, d.CtlID, LPARAM(&d));
    return;
  }
  r.left += 2;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // Text before the first tab is at the left, after it centred, after a second at the right.
  std::wstring pieces[3];
  // "a\tb\tc" fills all three pieces, and "\tb" only the centre one. The index stops at 2, so a
  // third tab stays in the right piece as a character.
  int piece = 0;
  for (wchar_t c : part.text) {
    if (c == L'\t' && !(part.type & SBT_NOTABPARSING) && piece < 2) ++piece;
    else pieces[piece] += c;
  }
  const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i)
    if (!pieces[i].empty())
      DrawTextW(dc, pieces[i].c_str(), -1, &r, align[i] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LRESULT Mouse(HWND hwnd, StatusBar* s, UINT code, LPARAM lParam) {
  NMMOUSE m{};
  m.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Stays -1 when the point lies right of the last part.
  m.dwItemSpec = DWORD_PTR(-1);
  if (s->simpleMode) {
    m.dwItemSpec = SB_SIMPLEID;
  } else {
    for (int i = 0; i < int(s->parts.size()); ++i) {
      const RECT r = PartRect(hwnd, s, i);
      // The right edge is excluded, so x = 100 between 0-100 and 100-200 belongs to the second
      // part only, and an empty part never matches.
      if (m.pt.x >= r.left && m.pt.x < r.right) m.dwItemSpec = DWORD_PTR(i);
    }
  }
  NotifyParent(hwnd, &m.hdr, code);
  return 0;
}

LRESULT CALLBACK_StatusBar(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  StatusBar* s = ControlLifetime<StatusBar>(hwnd, message);
  if (s == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr) s->parts[0].text = cs->lpszName;
      Place(hwnd, s);
      return 0;
    }
    case WM_SIZE:
      // The parent passes its own WM_SIZE on; the bar takes its place from the parent.
      Place(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT:
      s->parts[0].text = TextOf(reinterpret_cast<LPCWSTR>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      // The default procedure gets the text too, so the window's own text follows the first part.
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFONT: s->font = HFONT(wParam); if (lParam) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETFONT: return LRESULT(s->font);
    case SB_SETPARTS: {
      const auto* rights = reinterpret_cast<const int*>(lParam);
      if (wParam == 0 || wParam > 256 || rights == nullptr) return FALSE;
      // Parts that remain keep their text and type, added ones start empty, and those cut off are
      // lost.
      s->parts.resize(wParam);
      for (size_t i = 0; i < wParam; ++i) s->parts[i].right = rights[i];
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lParam);
      // Copies no more than the caller has room for, but the full count is returned even for a
      // null array, so a caller can ask for the size first.
      if (out != nullptr)
        for (size_t i = 0; i < std::min<size_t>(wParam, s->parts.size()); ++i) out[i] = s->parts[i].right;
      return LRESULT(s->parts.size());
    }
    case SB_SETTEXTW: {
      // The low byte is the part and the next byte its style: 0x0101 sets part 1 with
      // SBT_NOBORDERS.
      Part* p = PartAt(s, int(LOBYTE(LOWORD(wParam))));
      if (p == nullptr) return FALSE;
      p->type = UINT(wParam) & 0xFF00;
      // The owner's value is stored as it is, so whatever it refers to must last as long as the
      // part may be painted.
      if (p->type & SBT_OWNERDRAW) p->ownerData = lParam, p->text.clear();
      else p->text = TextOf(reinterpret_cast<LPCWSTR>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHW: {
      Part* p = PartAt(s, int(wParam));
      if (p == nullptr) return 0;
      if (p->type & SBT_OWNERDRAW) return p->ownerData;
      if (message == SB_GETTEXTW && lParam != 0) {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // The message carries no buffer size: the caller must provide room for the length from
        // SB_GETTEXTLENGTHW plus the terminating null.
        std::wmemcpy(out, p->text.c_str(), p->text.size() + 1);
      }
      return MAKELONG(WORD(p->text.size()), WORD(p->type));
    }
    case SB_SETTIPTEXTW: {
      Part* p = PartAt(s, int(wParam));
      if (p != nullptr) p->tip = TextOf(reinterpret_cast<LPCWSTR>(lParam));
      return 0;
    }
    case SB_GETTIPTEXTW: {
      Part* p = PartAt(s, int(LOWORD(wParam)));
      // The index shares wParam with the buffer's capacity, which is in the high word.
      if (p != nullptr) CopyTextOut(p->tip, reinterpret_cast<LPWSTR>(lParam), int(HIWORD(wParam)));
      return 0;
    }
    case SB_SETICON: {
      Part* p = PartAt(s, int(wParam));
      if (p == nullptr) return FALSE;
      p->icon = HICON(lParam);
      return TRUE;
    }
    case SB_GETICON: {
      Part* p = PartAt(s, int(wParam));
      return p != nullptr ? LRESULT(p->icon) : 0;
    }
    case SB_SIMPLE: {
      const bool simple = wParam != 0;
      if (simple != s->simpleMode) {
        // Set before the notification, so a parent that asks SB_ISSIMPLE from its handler sees the
        // new mode. Setting the same mode again notifies nobody.
        s->simpleMode = simple;
        InvalidateRect(hwnd, nullptr, TRUE);
        NMHDR h{};
        NotifyParent(hwnd, &h, SBN_SIMPLEMODECHANGE);
      }
      return 0;
    }
    case SB_ISSIMPLE: return s->simpleMode;
    case SB_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // In simple mode any index is accepted and gets the whole bar.
      if (r == nullptr || (!s->simpleMode && PartAt(s, int(wParam)) == nullptr)) return FALSE;
      *r = PartRect(hwnd, s, int(wParam));
      return TRUE;
    }
    case SB_GETBORDERS: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (out == nullptr) return FALSE;
      out[0] = 0, out[1] = 2, out[2] = 2;
      return TRUE;
    }
    case SB_SETMINHEIGHT: s->minHeight = int(wParam); Place(hwnd, s); return 0;
    case SB_SETBKCOLOR: {
      const COLORREF old = s->back;
      s->back = COLORREF(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LRESULT(old);
    }
    case WM_LBUTTONUP: return Mouse(hwnd, s, NM_CLICK, lParam);
    case WM_LBUTTONDBLCLK: return Mouse(hwnd, s, NM_DBLCLK, lParam);
    case WM_RBUTTONUP: return Mouse(hwnd, s, NM_RCLICK, lParam);
    case WM_NCHITTEST: {
      // The size grip sizes the parent.
      if (ControlStyle(hwnd) & SBARS_SIZEGRIP) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Hit tests arrive in screen coordinates, while the grip is measured from the client's
        // right edge.
        ScreenToClient(hwnd, &p);
        RECT c;
        GetClientRect(hwnd, &c);
        if (p.x >= c.right - GetSystemMetrics(SM_CXVSCROLL)) return HTBOTTOMRIGHT;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ControlPaintScope p(hwnd, s->font, COLOR_BTNFACE);
      FillColor(p.dc, p.client, s->back);
      if (s->simpleMode) {
        PaintPart(hwnd, p.dc, s->simple, PartRect(hwnd, s, SB_SIMPLEID), SB_SIMPLEID);
      } else {
        for (int i = 0; i < int(s->parts.size()); ++i) {
          RECT r = PartRect(hwnd, s, i);
          // An empty part is skipped, so its owner gets no WM_DRAWITEM for it.
          if (r.right > r.left) PaintPart(hwnd, p.dc, s->parts[size_t(i)], r, i);
        }
      }
      // Drawn last, so it covers a fixed part that reaches under it.
      if (ControlStyle(hwnd) & SBARS_SIZEGRIP) {
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        RECT grip{p.client.right - w, p.client.bottom - w, p.client.right, p.client.bottom};
        DrawFrameControl(p.dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
      }
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

void RegisterStatusBar() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and the redraw styles repaint the whole
  // bar on resizing, since a part with edge -1 changes with the width.
  RegisterControlClass(STATUSCLASSNAMEW, &CALLBACK_StatusBar, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}

}  // namespace kwin
