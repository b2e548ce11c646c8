// The scroll-bar control: its bar is the SB_CTL bar of the window, drawn
// over the whole control and driven by the mouse (arrows, track, thumb)
// and the keys; each scroll goes to the parent, which moves the position.
#include <algorithm>

#include "platform/win32/control_support.h"
#include "platform/win32/item_view_support.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/virtual_keys.h"

using namespace kwin;

namespace {

// Sends one scroll code to the parent, with the control in lParam so that the parent can tell this
// bar from others. The position half stays 0, since these codes carry none. A control without a
// parent sends nothing.
void Tell(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  const UINT message = (ControlStyle(hwnd) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageW(parent, message, MAKEWPARAM(code, 0), LPARAM(hwnd));
}

LRESULT CALLBACK_ScrollBar(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SBM_SETPOS: {
      // Read before the write, because the answer is the position being replaced.
      const int old = GetScrollPos(hwnd, SB_CTL);
      SetScrollPos(hwnd, SB_CTL, int(wParam), BOOL(lParam));
      return old;
    }
    case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int old = GetScrollPos(hwnd, SB_CTL);
      // A new range can also move the position, since SetScrollInfo clamps it again; old is the
      // value before that.
      SetScrollRange(hwnd, SB_CTL, int(wParam), int(lParam), message == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: return GetScrollRange(hwnd, SB_CTL, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
    case SBM_SETSCROLLINFO: return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), BOOL(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
    case SBM_ENABLE_ARROWS: EnableWindow(hwnd, wParam != ESB_DISABLE_BOTH); return TRUE;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {  // quick presses on an arrow each scroll
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Mouse messages carry client coordinates, while TrackScrollBar expects a screen point.
      ClientToScreen(hwnd, &p);
      if (ControlStyle(hwnd) & WS_TABSTOP) SetFocus(hwnd);
      TrackScrollBar(hwnd, SB_CTL, p);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool vertical = (ControlStyle(hwnd) & SBS_VERT) != 0;
      WORD code;
      switch (wParam) {
        // Arrow keys that run across the bar are dropped: VK_UP on a horizontal bar returns
        // without telling the parent.
        case VK_UP: if (!vertical) return 0; code = SB_LINEUP; break;
        case VK_LEFT: if (vertical) return 0; code = SB_LINEUP; break;
        case VK_DOWN: if (!vertical) return 0; code = SB_LINEDOWN; break;
        case VK_RIGHT: if (vertical) return 0; code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      Tell(hwnd, code);
      // A key closes its scroll as the mouse does, so the parent sees the same ending for both.
      Tell(hwnd, SB_ENDSCROLL);
      return 0;
    }
    // Without this answer a dialog would take the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // PaintBar fills the whole bar, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintScrollBarControl(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (!IsWindow(hwnd)) return FALSE;
  // EnableWindow answers with the former state, not success, so the comma drops its result for
  // TRUE.
  if (bar == UINT(SB_CTL)) return EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH), TRUE;
  return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

namespace kwin {

void RegisterScrollBarControl() {
  // CS_DBLCLKS makes the double-click message arrive; the redraw styles repaint everything on a
  // resize, as the thumb's place depends on the length.
  RegisterControlClass(WC_SCROLLBAR, &CALLBACK_ScrollBar, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}

}  // namespace kwin
