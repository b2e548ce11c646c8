/*
 * Keeps range, page and position for the three bars of each window in one locked table, and paints
 * and drives the bars from it. Values enter through SetScrollInfo, which clamps them; the position
 * and range setters go through it too. Painting and tracking both measure with PartsOf, so what is
 * drawn and what is hit agree. Tracking only sends messages: the receiver has to set the new
 * position before the thumb moves. The lock is not held while a message is sent or a redraw asked
 * for, because handlers call back into these functions and std::mutex is not recursive.
 */
#include "platform/win32/scroll_bars.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"

namespace {

struct Bar {
  int min = 0, max = 100;
  UINT page = 0;
  // pos is the position that was set; track is the last one reached by dragging, reported under
  // SIF_TRACKPOS.
  int pos = 0, track = 0;
};
struct Bars {
  Bar bar[3];  // SB_HORZ, SB_VERT, SB_CTL
};

std::mutex gLock;
// Guarded by gLock. An entry with the default values appears at the first lookup, even a reading
// one.
std::unordered_map<HWND, Bars> gBars;

// The last position still shows a full page: with 0 to 99 and a page of 10 it is 90. Without a
// page, max itself can be reached. The outer std::max keeps the upper bound from falling below
// min, which std::clamp requires.
int Clamp(const Bar& b, int pos) {
  const int top = b.page > 0 ? std::max(b.min, int((long long)b.max - b.page + 1)) : b.max;
  return std::clamp(pos, b.min, std::max(b.min, top));
}

// Also keeps the index inside Bars::bar; SB_BOTH is refused.
bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT || bar == SB_CTL; }

}  // namespace

namespace {

// The parts of one of a window's bars, in window coordinates: the whole bar,
// its two arrow buttons and the thumb; false when the window has no such bar.
struct Parts {
  RECT bar, first, second, thumb;
  int track;  // the length the thumb moves over
};

// Whether a bar runs up and down: the window's vertical bar, or a scroll-bar
// control with SBS_VERT.
bool IsVertical(HWND hwnd, int which) {
  if (which == SB_CTL) return (DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)) & SBS_VERT) != 0;
  return which == SB_VERT;
}

bool PartsOf(HWND hwnd, int which, Parts* p) {
  const DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
  if (which != SB_CTL && !(style & (which == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  // Client corners go to screen coordinates and then, less the window's origin, to window
  // coordinates, the system all of Parts uses.
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  OffsetRect(&client, -window.left, -window.top);
  const bool vertical = IsVertical(hwnd, which);
  const int size = GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
  if (which == SB_CTL) {
    p->bar = client;  // a control is all bar
  } else {
    // A window's own bars lie just outside the client area: at its right edge or below it.
    p->bar = vertical ? RECT{client.right, client.top, client.right + size, client.bottom}
                      : RECT{client.left, client.bottom, client.right, client.bottom + size};
  }
  const int length = vertical ? p->bar.bottom - p->bar.top : p->bar.right - p->bar.left;
  const int breadth = vertical ? p->bar.right - p->bar.left : p->bar.bottom - p->bar.top;
  // Half the length is the limit, so the two arrows never overlap: a bar 20 long with a size of 17
  // gets arrows of 10 and no track.
  const int arrow = std::min(which == SB_CTL ? std::max(1, breadth) : size, length / 2);
  p->first = p->second = p->bar;
  if (vertical) p->first.bottom = p->bar.top + arrow, p->second.top = p->bar.bottom - arrow;
  else p->first.right = p->bar.left + arrow, p->second.left = p->bar.right - arrow;
  Bar b;
  {
    std::lock_guard guard(gLock);
    b = gBars[hwnd].bar[which];
  }
  const int span = length - 2 * arrow;
  const long long range = (long long)b.max - b.min + 1;
  // The thumb takes the page's share of the span, but at least 8. For a length of 200 with arrows
  // of 17, the span is 166; a page of 25 in 0 to 99 gives 166 * 25 / 100 = 41. Without a page it
  // is as long as an arrow.
  int thumb = b.page > 0 ? int(std::max<long long>(8, span * (long long)b.page / std::max(1LL, range))) : arrow;
  thumb = std::min(thumb, std::max(0, span));
  p->track = span - thumb;
  // The steps between the first and last position, at least 1 so that the division holds.
  // Continuing the example: 100 - 25 = 75 steps over a track of 125, so position 75 puts the thumb
  // at 17 + 125 = 142 and its end at 183, where the second arrow starts.
  const long long moves = std::max(1LL, range - std::max<long long>(b.page, 1));
  const int offset = arrow + int(p->track * (long long)(b.pos - b.min) / moves);
  p->thumb = p->bar;
  if (vertical) p->thumb.top = p->bar.top + offset, p->thumb.bottom = p->thumb.top + thumb;
  else p->thumb.left = p->bar.left + offset, p->thumb.right = p->thumb.left + thumb;
  return true;
}

// The position a thumb dragged to an offset along its track stands for.
int PositionAt(HWND hwnd, int which, const Parts& p, int offset) {
  Bar b;
  {
    std::lock_guard guard(gLock);
    b = gBars[hwnd].bar[which];
  }
  // The inverse of the offset in PartsOf: with 75 steps and a track of 125, an offset of 50 gives
  // 75 * 50 / 125 = 30. A track of 0 gives the minimum.
  const long long moves = std::max(1LL, (long long)b.max - b.min + 1 - std::max<long long>(b.page, 1));
  return Clamp(b, b.min + int(moves * std::clamp(offset, 0, std::max(0, p.track)) / std::max(1, p.track)));
}

// A bar of a window scrolls the window; a scroll-bar control tells its parent.
void SendScroll(HWND hwnd, int which, WORD code, int pos) {
  const UINT message = IsVertical(hwnd, which) ? WM_VSCROLL : WM_HSCROLL;
  if (which == SB_CTL) {
    HWND parent = GetParent(hwnd);
    if (parent != nullptr) SendMessageW(parent, message, MAKEWPARAM(code, WORD(pos)), LPARAM(hwnd));
    return;
  }
  SendMessageW(hwnd, message, MAKEWPARAM(code, WORD(pos)), 0);
}

// The track, the arrow buttons at its ends and the thumb between.
void PaintBar(HWND hwnd, HDC dc, int which, const Parts& p) {
  const bool vertical = IsVertical(hwnd, which);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  FillRect(dc, &p.bar, GetSysColorBrush(COLOR_SCROLLBAR));
  RECT first = p.first, second = p.second, thumb = p.thumb;
  const UINT inactive = enabled ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, &first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, &second, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  // A disabled bar shows no thumb, nor does one too short to have room for it.
  if (enabled && !IsRectEmpty(&thumb)) DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

}  // namespace

namespace kwin {
// Without this, a later window given the same handle would inherit the old values.
void ForgetWindowScrollBars(HWND hwnd) {
  std::lock_guard guard(gLock);
  gBars.erase(hwnd);
}

void PaintWindowScrollBars(HWND hwnd, HDC dc) {
  Parts v{}, h{};
  const bool hasV = PartsOf(hwnd, SB_VERT, &v), hasH = PartsOf(hwnd, SB_HORZ, &h);
  for (int which : {SB_VERT, SB_HORZ}) {
    if (which == SB_VERT ? hasV : hasH) PaintBar(hwnd, dc, which, which == SB_VERT ? v : h);
  }
  // Neither bar covers the square where the two meet.
  if (hasV && hasH) {
    RECT corner{v.bar.left, h.bar.top, v.bar.right, h.bar.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  }
}

void PaintScrollBarControl(HWND hwnd, HDC dc) {
  Parts p;
  if (PartsOf(hwnd, SB_CTL, &p)) PaintBar(hwnd, dc, SB_CTL, p);
}

void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen) {
  TrackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, screen);
}

// The parts are measured once, so a drag keeps to this geometry until it ends, while PositionAt
// reads the range afresh at each move. For a thumb drag the call returns only when its loop ends.
void TrackScrollBar(HWND hwnd, int which, POINT screen) {
  Parts p;
  if (!PartsOf(hwnd, which, &p)) return;
  RECT window;
  GetWindowRect(hwnd, &window);
  const POINT at{screen.x - window.left, screen.y - window.top};
  const bool vertical = IsVertical(hwnd, which);
  auto along = [&](POINT q) { return vertical ? q.y : q.x; };
  if (PtInRect(&p.thumb, at)) {
    // The thumb follows the pointer until the button comes up.
    const int grab = along(at) - (vertical ? p.thumb.top : p.thumb.left);
    // The track begins where the first arrow ends. Taking off grab as well keeps the thumb from
    // jumping to the pointer.
    const int start = vertical ? p.first.bottom : p.first.right;
    int pos = PositionAt(hwnd, which, p, along(at) - grab - start);
    // Capture keeps the moves coming when the pointer leaves the window.
    SetCapture(hwnd);
    MSG msg;
    while (NextModalMessage(&msg)) {
      if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
        POINT q{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ClientToScreen(msg.hwnd, &q);
        q.x -= window.left, q.y -= window.top;
        pos = PositionAt(hwnd, which, p, along(q) - grab - start);
        {
          // Stored before the message goes out, so that its handler can already read it with
          // SIF_TRACKPOS.
          std::lock_guard guard(gLock);
          gBars[hwnd].bar[which].track = pos;
        }
        SendScroll(hwnd, which, msg.message == WM_LBUTTONUP ? SB_THUMBPOSITION : SB_THUMBTRACK, pos);
        if (msg.message == WM_LBUTTONUP) break;
        continue;
      }
      // Other mouse messages are dropped during the drag; everything else is dispatched, so
      // painting and timers go on.
      if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // A handler may have moved the capture elsewhere, and then it is not ours to release.
    if (GetCapture() == hwnd) ReleaseCapture();
  } else {
    WORD code;
    if (PtInRect(&p.first, at)) code = SB_LINEUP;
    else if (PtInRect(&p.second, at)) code = SB_LINEDOWN;
    else code = along(at) < (vertical ? p.thumb.top : p.thumb.left) ? SB_PAGEUP : SB_PAGEDOWN;
    SendScroll(hwnd, which, code, 0);
  }
  SendScroll(hwnd, which, SB_ENDSCROLL, 0);
}
}  // namespace kwin

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!IsWindow(hwnd) || info == nullptr || !ValidBar(bar)) return 0;
  int pos;
  {
    std::lock_guard guard(gLock);
    Bar& b = gBars[hwnd].bar[bar];
    // Range, page and position are applied in this order because each is limited by those before
    // it. A maximum below the minimum is raised to it.
    if (info->fMask & SIF_RANGE) b.min = info->nMin, b.max = std::max(info->nMin, info->nMax);
    if (info->fMask & SIF_PAGE) b.page = std::min<UINT>(info->nPage, UINT(b.max - b.min + 1));
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    // Runs even without SIF_POS: cutting the range to 0 to 50 with no page moves a position of 80
    // to 50.
    b.pos = Clamp(b, b.pos);
    pos = b.pos;
  }
  // Done after the lock is released, since painting reads the table again. A window's own bars
  // belong to its frame and need RDW_FRAME.
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, bar == SB_CTL ? RDW_INVALIDATE : RDW_FRAME | RDW_INVALIDATE);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!IsWindow(hwnd) || info == nullptr || !ValidBar(bar)) return FALSE;
  std::lock_guard guard(gLock);
  const Bar b = gBars[hwnd].bar[bar];
  if (info->fMask & SIF_RANGE) info->nMin = b.min, info->nMax = b.max;
  if (info->fMask & SIF_PAGE) info->nPage = b.page;
  if (info->fMask & SIF_POS) info->nPos = b.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.track;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO now{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &now)) return 0;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return now.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  // Checked here because the 0 from SetScrollInfo may also be a valid position.
  if (!IsWindow(hwnd) || !ValidBar(bar)) return FALSE;
  SetScrollInfo(hwnd, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
  if (minPos != nullptr) *minPos = info.nMin;
  if (maxPos != nullptr) *maxPos = info.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  DWORD bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  const DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const DWORD changed = show ? (style | bits) : (style & ~bits);
  if (changed != style) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(changed));
    // The bars take their room from the client area, so the frame has to be worked out again.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT*, const RECT*, HRGN, RECT* updateRect, UINT flags) {
  if (!IsWindow(hwnd)) return 0;
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> children;
    // Collected first, because moving a child can run handlers that change the sibling chain.
    for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND c : children) {
      RECT r;
      GetWindowRect(c, &r);
      // SetWindowPos places a child in its parent's client coordinates.
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
      SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  RECT client;
  GetClientRect(hwnd, &client);
  if (updateRect != nullptr) *updateRect = client;
  if (flags & (SW_INVALIDATE | SW_ERASE)) InvalidateRect(hwnd, nullptr, (flags & SW_ERASE) != 0);
  return 2;  // a simple region
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children move along only when no scroll rectangle limits the move.
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE |
                        (scroll == nullptr ? SW_SCROLLCHILDREN : 0)) != 0;
}
