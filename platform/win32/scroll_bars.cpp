#include "platform/win32/scroll_bars.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win32/kernel.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"

namespace {

struct Bar {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0, track = 0;
};
struct Bars {
  Bar bar[3];  // SB_HORZ, SB_VERT, SB_CTL
};

std::mutex gLock;
std::unordered_map<HWND, Bars> gBars;

int Clamp(const Bar& b, int pos) {
  const int top = b.page > 0 ? std::max(b.min, int((long long)b.max - b.page + 1)) : b.max;
  return std::clamp(pos, b.min, std::max(b.min, top));
}

bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT || bar == SB_CTL; }

}  // namespace

namespace kwin {
void ForgetWindowScrollBars(HWND hwnd) {
  std::lock_guard guard(gLock);
  gBars.erase(hwnd);
}
}  // namespace kwin

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!IsWindow(hwnd) || info == nullptr || !ValidBar(bar)) return 0;
  int pos;
  {
    std::lock_guard guard(gLock);
    Bar& b = gBars[hwnd].bar[bar];
    if (info->fMask & SIF_RANGE) b.min = info->nMin, b.max = std::max(info->nMin, info->nMax);
    if (info->fMask & SIF_PAGE) b.page = std::min<UINT>(info->nPage, UINT(b.max - b.min + 1));
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    b.pos = Clamp(b, b.pos);
    pos = b.pos;
  }
  if (redraw && bar != SB_CTL) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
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
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT*, const RECT*, HRGN, RECT* updateRect, UINT flags) {
  if (!IsWindow(hwnd)) return 0;
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> children;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND c : children) {
      RECT r;
      GetWindowRect(c, &r);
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
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE |
                        (scroll == nullptr ? SW_SCROLLCHILDREN : 0)) != 0;
}
