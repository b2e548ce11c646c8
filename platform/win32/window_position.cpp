// Window geometry, showing, placement, point mapping and the update area.
#include "platform/win32/window_position.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

// The screen, and the work area's corners; the display's once one is open.
std::atomic<int> gScreenWidth{1920}, gScreenHeight{1080};
// These values hold until SetScreenGeometry replaces them. They are atomics because the metric
// functions read them without taking the system lock.
std::atomic<LONG> gWorkLeft{0}, gWorkTop{0}, gWorkRight{1920}, gWorkBottom{1080};

constexpr int kMinimizedWidth = 160;
constexpr int kMinimizedHeight = 28;
// Far to the left of and above the screen, so a minimized top-level window stays visible in style
// without showing anywhere.
constexpr LONG kMinimizedPosition = -32000;

// Both roots stand at the top of the window tree and count as the whole screen or as having origin
// 0, 0, so callers test for them before using a window's own rectangles.
bool IsRoot(uint32_t index) { return index == System().desktop || index == System().messageRoot; }

// The result is in the parent's client coordinates, hence the zero origin. Without a parent, or
// under a root, the screen takes the parent's place.
RECT ParentClientLocked(const Window* w) {
  if (w->parent == 0) return RECT{0, 0, ScreenWidth(), ScreenHeight()};
  const Window* p = At(w->parent);
  if (IsRoot(w->parent)) return RECT{0, 0, ScreenWidth(), ScreenHeight()};
  return RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
}

// The place in the parent's child list for a Z order request; false when
// the request names no sibling.
bool ApplyZOrderLocked(uint32_t index, HWND after) {
  // A child list runs from front to back: firstChild is the frontmost window, and linking after
  // place 0 puts a window in front of all its siblings.
  Window* w = At(index);
  const Window* p = At(w->parent);
  const bool topLevel = IsTopLevelLocked(w);
  uint32_t place;
  if (after == HWND(HWND_BOTTOM)) {
    if (topLevel) w->exStyle &= ~WS_EX_TOPMOST;
    UnlinkLocked(index);
    // The last child is read after unlinking. Read before, it could be this very window, which
    // would then be linked after itself.
    LinkAfterLocked(index, At(w->parent)->lastChild);
    return true;
  }
  if (after == HWND(HWND_TOPMOST) || after == HWND(HWND_NOTOPMOST) || after == HWND_TOP) {
    if (topLevel && after == HWND(HWND_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
    if (topLevel && after == HWND(HWND_NOTOPMOST)) w->exStyle &= ~WS_EX_TOPMOST;
    UnlinkLocked(index);
    place = 0;
    // A window that is not topmost goes to the front of its own band only. With topmost siblings A
    // and B ahead of C, the walk stops at B and the window lands between B and C.
    if (topLevel && !(w->exStyle & WS_EX_TOPMOST))
      for (uint32_t c = p->firstChild; c != 0 && (At(c)->exStyle & WS_EX_TOPMOST); c = At(c)->next) place = c;
    LinkAfterLocked(index, place);
    return true;
  }
  Window* a = Lookup(after);
  if (a == nullptr || a->parent != w->parent) return false;
  // Already behind itself, so nothing moves. This has to come before the unlinking, which would
  // take away the place to link after.
  if (IndexOf(after) == index) return true;
  UnlinkLocked(index);
  LinkAfterLocked(index, IndexOf(after));
  return true;
}

void InvalidateLocked(Window* w, uint32_t index, const RECT* rect, bool erase) {
  // The area is in client coordinates and is cut to the client size; a null rectangle means the
  // whole client area, and an area with nothing left marks nothing.
  RECT area{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (rect != nullptr && !IntersectRect(&area, &area, rect)) return;
  if (IsRectEmpty(&area)) return;
  // The update area is one bounding rectangle: {0,0,10,10} joined with {50,50,60,60} becomes
  // {0,0,60,60}, including the untouched space between them.
  if (w->updatePending) UnionRect(&w->update, &w->update, &area); else w->update = area;
  if (erase) w->erasePending = true;
  // Follows the line that stores the area, since MarkPaintLocked raises updatePending only when it
  // finds a width in it.
  MarkPaintLocked(w, index);
  if (w->style & WS_CLIPCHILDREN) return;
  // Children share the parent's pixels: the part of them under the area is invalid too.
  for (uint32_t c = w->firstChild; c != 0; c = At(c)->next) {
    Window* child = At(c);
    if (!(child->style & WS_VISIBLE)) continue;
    RECT local = area;
    // Moves the area into the child's client coordinates. With the child's client at 40,20,
    // {10,10,60,60} becomes {-30,-10,20,40}, and the nested call cuts off the negative part.
    OffsetRect(&local, -child->client.left, -child->client.top);
    InvalidateLocked(child, c, &local, erase);
  }
}

// Invalidates an area of a window and the same area of every visible window
// inside it, whether or not they clip their children: what was drawn there
// is gone (a window shown, moved on its top-level window's image, or taken
// off the windows under it).
void InvalidateTreeLocked(uint32_t index, const RECT* rect) {
  Window* w = At(index);
  // This call already reaches children unless the window has WS_CLIPCHILDREN; the loop below
  // covers that case too. Marking a child twice does no harm, as the union stays the same.
  InvalidateLocked(w, index, rect, true);
  for (uint32_t c = w->firstChild; c != 0; c = At(c)->next) {
    Window* child = At(c);
    if (!(child->style & WS_VISIBLE)) continue;
    // Null stays null on the way down, so each visible child is taken whole; only a real rectangle
    // has to be shifted.
    if (rect == nullptr) {
      InvalidateTreeLocked(c, nullptr);
      continue;
    }
    RECT local = *rect;
    OffsetRect(&local, -child->client.left, -child->client.top);
    InvalidateTreeLocked(c, &local);
  }
}

// The part of the parent a child no longer covers: the parent and the
// windows under it there are drawn again.
void InvalidateParentAreaLocked(const Window* w, const RECT& rectInParent) {
  // A top-level window has its own image, so uncovering a root leaves nothing to draw again.
  if (w->parent == 0 || IsRoot(w->parent)) return;
  InvalidateTreeLocked(w->parent, &rectInParent);
}

// Where a window's client area starts on its top-level window's image.
POINT ImageOriginLocked(const Window* w, const RECT& rect, const RECT& client) {
  // For a top-level window this is the frame's offset, which a move across the screen leaves
  // alone: window 100,100 with client 104,127 gives 4,27, and still does after both shift by 50.
  // Such a move therefore needs no repaint.
  if (IsTopLevelLocked(w)) return POINT{client.left - rect.left, client.top - rect.top};
  // A child's result adds the parent's client origin. SetWindowPos compares two results with the
  // same parent, so only the child's own shift makes them differ.
  const POINT parent = w->parent == 0 || IsRoot(w->parent) ? POINT{0, 0} : ClientOriginLocked(At(w->parent));
  return POINT{parent.x + client.left, parent.y + client.top};
}

}  // namespace

int ScreenWidth() { return gScreenWidth; }
int ScreenHeight() { return gScreenHeight; }
RECT ScreenWorkArea() { return RECT{gWorkLeft, gWorkTop, gWorkRight, gWorkBottom}; }

// Centres first, then pushes the result into the work area. With area {1800,0,2000,100}, size 300
// by 200 and a 1920 by 1080 work area, 1750,-50 becomes 1620,0. The left and top limits are
// applied last, so a size larger than the work area keeps its top left corner in view.
POINT CentredOver(const RECT& area, SIZE size) {
  const RECT work = ScreenWorkArea();
  POINT origin{area.left + (area.right - area.left - size.cx) / 2, area.top + (area.bottom - area.top - size.cy) / 2};
  origin.x = std::max(work.left, std::min(origin.x, work.right - size.cx));
  origin.y = std::max(work.top, std::min(origin.y, work.bottom - size.cy));
  return origin;
}

// Uses the owner's top-level window, so a control may be passed as owner. With no owner, or a
// hidden one, the size is centred on the work area.
POINT CentredOnOwner(HWND owner, SIZE size) {
  RECT area = ScreenWorkArea();
  HWND top = owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (top != nullptr && IsWindowVisible(top)) GetWindowRect(top, &area);
  return CentredOver(area, size);
}

namespace kwin {

void SetScreenGeometry(int width, int height, const RECT& work) {
  // A size that is not positive is ignored, and the geometry set before stays in force.
  if (width <= 0 || height <= 0) return;
  gScreenWidth = width;
  gScreenHeight = height;
  // A work area outside the screen, or empty, counts as the whole screen.
  RECT area{0, 0, width, height};
  RECT inside{};
  // The work area is cut to the screen and must keep at least 100 pixels each way: 1920 by 1040 is
  // taken, while a strip of 1920 by 40 falls back to the whole screen.
  if (IntersectRect(&inside, &work, &area) && inside.right - inside.left >= 100 && inside.bottom - inside.top >= 100)
    area = inside;
  gWorkLeft = area.left, gWorkTop = area.top, gWorkRight = area.right, gWorkBottom = area.bottom;
}

// Enters the window once in its thread's list of windows to paint and wakes that thread. Without a
// queue there is no thread to paint it, so nothing is recorded.
void MarkPaintLocked(Window* w, uint32_t index) {
  ThreadQueue* q = w->queue.load();
  if (q == nullptr) return;
  if (std::find(q->paintPending.begin(), q->paintPending.end(), index) == q->paintPending.end())
    q->paintPending.push_back(index);
  // A request for an internal paint comes here with an empty update area and must not turn into a
  // pending update.
  if (w->update.right > w->update.left) w->updatePending = true;
  WakeQueue(q);
}

// Marks what lies inside the window but not the window itself, and only if the window does not
// clip its children, since its drawing would otherwise not have touched them.
void InvalidateChildrenUnder(HWND hwnd, const RECT& area) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  if (w == nullptr || (w->style & WS_CLIPCHILDREN)) return;
  for (uint32_t c = w->firstChild; c != 0; c = At(c)->next) {
    const Window* child = At(c);
    if (!(child->style & WS_VISIBLE)) continue;
    RECT local = area;
    OffsetRect(&local, -child->client.left, -child->client.top);
    InvalidateTreeLocked(c, &local);
  }
}

void ClearUpdateLocked(Window* w, uint32_t index) {
  // Pending, erase and internal flags go together with the list entry, so the window is no longer
  // queued for painting for any of these reasons.
  w->updatePending = w->erasePending = w->internalPaint = false;
  w->update = RECT{};
  if (ThreadQueue* q = w->queue.load()) std::erase(q->paintPending, index);
}

}  // namespace kwin

// Screen and work area figures follow SetScreenGeometry; the others are fixed. An unknown index
// gives 0 and leaves the last error alone.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return ScreenWidth();
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return ScreenHeight();
    case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return ScreenWorkArea().right - ScreenWorkArea().left;
    case SM_CYMAXIMIZED: return ScreenWorkArea().bottom - ScreenWorkArea().top;
    // The work area less the caption height that SM_CYCAPTION reports: 1080 - 23 = 1057.
    case SM_CYFULLSCREEN: return ScreenWorkArea().bottom - ScreenWorkArea().top - 23;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CYSMCAPTION: return 17;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXSIZEFRAME: case SM_CYSIZEFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXSIZE: case SM_CYSIZE: return 23;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXMAXTRACK: return ScreenWidth() + 12;
    case SM_CYMAXTRACK: return ScreenHeight() + 12;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

// Gives screen coordinates for children as well, whereas the stored rectangle of a child is
// relative to its parent's client area.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  *rect = IsRoot(IndexOf(hwnd)) ? RECT{0, 0, ScreenWidth(), ScreenHeight()} : ScreenRectLocked(w);
  return TRUE;
}

// Left and top come out as 0, so right and bottom are the width and height of the client area.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  if (IsRoot(IndexOf(hwnd))) return *rect = RECT{0, 0, ScreenWidth(), ScreenHeight()}, TRUE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

// Works in stages: propose the new position to the window, let it compute its client area, store
// everything under the lock, then settle capture and activation and report the result. Messages go
// out with the lock released, because the receiving procedure may call back into these functions.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  if (IsRoot(IndexOf(hwnd))) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
  bool wasVisible;
  {
    std::lock_guard guard(System().lock);
    // Coordinates the caller asked to ignore are replaced by the current ones, so the window and
    // the later steps see a complete rectangle.
    if (flags & SWP_NOMOVE) pos.x = w->rect.left, pos.y = w->rect.top;
    if (flags & SWP_NOSIZE) pos.cx = w->rect.right - w->rect.left, pos.cy = w->rect.bottom - w->rect.top;
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  // A request to show a visible window, or to hide a hidden one, is dropped here, so the receiver
  // is told only of real changes.
  if ((flags & SWP_SHOWWINDOW) && wasVisible) pos.flags &= ~SWP_SHOWWINDOW;
  if ((flags & SWP_HIDEWINDOW) && !wasVisible) pos.flags &= ~SWP_HIDEWINDOW;
  if (!(pos.flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
  // The handler may have destroyed the window. The handle is looked up again before w is used,
  // here and after WM_NCCALCSIZE.
  if (Lookup(hwnd) != w) return FALSE;
  // Taken again because the handler may have changed the flags as well as the rectangle.
  flags = pos.flags;
  pos.cx = std::max(pos.cx, 0);
  pos.cy = std::max(pos.cy, 0);
  RECT oldRect, oldClient;
  {
    std::lock_guard guard(System().lock);
    // Read only now, since a handler that moved the window in a nested call would make an earlier
    // copy stale.
    oldRect = w->rect;
    oldClient = w->client;
  }
  const RECT newRect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  RECT client = oldClient;
  const bool geometryChanged = !EqualRect(&newRect, &oldRect);
  // The client area is asked for again only when the rectangle changed or the caller forces it;
  // otherwise the old client rectangle stays valid.
  if (geometryChanged || (flags & SWP_FRAMECHANGED)) {
    client = newRect;
    SendMessageW(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&client));
    if (Lookup(hwnd) != w) return FALSE;
  }
  bool shown = false, hidden = false;
  {
    std::lock_guard guard(System().lock);
    const uint32_t index = IndexOf(hwnd);
    w->rect = newRect;
    w->client = client;
    // ShowWindow changes the state bits before it calls here, so a minimized or maximized
    // rectangle does not overwrite the one to restore to.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = newRect;
    if (!(flags & SWP_NOZORDER)) ApplyZOrderLocked(index, pos.hwndInsertAfter);
    // The style is tested again because a message handler may already have shown the window; shown
    // then stays false, and the window is not treated as newly shown.
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) w->style |= WS_VISIBLE, shown = true;
    if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) w->style &= ~WS_VISIBLE, hidden = true;
    const bool sized = (client.right - client.left) != (oldClient.right - oldClient.left) ||
                       (client.bottom - client.top) != (oldClient.bottom - oldClient.top);
    const POINT from = ImageOriginLocked(w, oldRect, oldClient), to = ImageOriginLocked(w, newRect, client);
    const bool shifted = from.x != to.x || from.y != to.y;
    if (!(flags & SWP_NOREDRAW)) {
      // A window shown, or moved on the image, is drawn again with all it holds.
      if (shown || (shifted && (w->style & WS_VISIBLE)))
        InvalidateTreeLocked(index, nullptr);
      else if ((sized || (flags & SWP_FRAMECHANGED)) && (w->style & WS_VISIBLE))
        InvalidateLocked(w, index, nullptr, true);
      // Uses the old rectangle, because that is the part of the parent the window has left.
      if (hidden || (geometryChanged && (w->style & WS_VISIBLE))) InvalidateParentAreaLocked(w, oldRect);
    }
    if (hidden && !IsVisibleLocked(w)) {
      // A hidden window keeps its update area for when it is shown again.
    }
    // The structure now reports what was really applied, after clamping and the handler's changes,
    // for WM_WINDOWPOSCHANGED below.
    pos.x = newRect.left, pos.y = newRect.top;
    pos.cx = newRect.right - newRect.left, pos.cy = newRect.bottom - newRect.top;
    pos.flags = flags;
    // Tells the receiver that the client size is unchanged, so it can do without a new layout; the
    // next line does the same for the client position.
    if (!sized) pos.flags |= SWP_NOCLIENTSIZE;
    if (client.left == oldClient.left && client.top == oldClient.top) pos.flags |= SWP_NOCLIENTMOVE;
    if (shown) pos.flags |= SWP_SHOWWINDOW;
    if (hidden) pos.flags |= SWP_HIDEWINDOW;
  }
  // Mouse input must not stay captured by a window that cannot be seen, so capture held by the
  // hidden window or by one of its descendants is released.
  if (GetCapture() != nullptr && hidden) {
    HWND capture = GetCapture();
    if (capture == hwnd || IsChild(hwnd, capture)) ReleaseCapture();
  }
  bool topLevel;
  {
    std::lock_guard guard(System().lock);
    topLevel = IsTopLevelLocked(w);
  }
  // A change of Z order activates a visible top-level window just as showing it does; callers that
  // only want to reorder must pass SWP_NOACTIVATE.
  if (topLevel && !(flags & SWP_NOACTIVATE) && (shown || !(flags & SWP_NOZORDER)) && IsWindowVisible(hwnd))
    ActivateWindow(hwnd, WA_ACTIVE);
  if (hidden) ActivateOtherWindow(hwnd);
  // Sent last, when geometry, order and activation are settled. The handler may destroy the
  // window, so w is not used after this.
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The zeros are ignored because of the two flags. SWP_NOACTIVATE is absent, so a visible top-level
// window is also activated.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Turns a command into style bits and a target rectangle, then lets SetWindowPos apply them. The
// result is whether the window was visible before the call and says nothing about success.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  if (IsRoot(IndexOf(hwnd))) return FALSE;
  bool visible, minimized, maximized, child;
  RECT target;
  {
    std::lock_guard guard(System().lock);
    visible = (w->style & WS_VISIBLE) != 0;
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
    child = !IsTopLevelLocked(w);
    target = w->rect;
  }
  UINT flags = SWP_NOZORDER;
  bool activate = !child;
  bool changeState = false;
  // Takes the lock itself, as saveNormal does; both are called outside the blocks that already
  // hold it.
  auto setStyle = [&](DWORD add, DWORD remove) {
    std::lock_guard guard(System().lock);
    w->style = (w->style | add) & ~remove;
  };
  auto saveNormal = [&] {
    std::lock_guard guard(System().lock);
    // Going from minimized to maximized must not save the minimized rectangle, so only a window in
    // its normal state is recorded.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->rect;
  };
  switch (command) {
    case SW_HIDE:
      // A hidden window gets no messages from a second hide.
      if (!visible) return FALSE;
      SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      // Of the four commands, only SW_SHOWMINIMIZED activates the window.
      activate = command == SW_SHOWMINIMIZED && !child;
      if (!minimized) {
        saveNormal();
        {
          std::lock_guard guard(System().lock);
          // Remembered before setStyle clears WS_MAXIMIZE, so that a later SW_RESTORE can return
          // to the maximized state.
          w->restoreToMaximized = maximized;
          // An x of -1 means no position was set. A child then goes to the lower left of its
          // parent, at y = 600 - 28 = 572 in a client area 600 high; a top-level window is parked
          // off the screen.
          const POINT at = w->minPos.x != -1 ? w->minPos
                           : child ? POINT{0, ParentClientLocked(w).bottom - kMinimizedHeight}
                                   : POINT{kMinimizedPosition, kMinimizedPosition};
          target = RECT{at.x, at.y, at.x + kMinimizedWidth, at.y + kMinimizedHeight};
        }
        setStyle(WS_MINIMIZE, WS_MAXIMIZE);
        changeState = true;
      }
      break;
    }
    case SW_SHOWMAXIMIZED: {
      if (!maximized) {
        saveNormal();
        {
          std::lock_guard guard(System().lock);
          // The frame hangs off the edges, so that the client area fills the parent.
          const RECT inset = FrameInsets(w->style, w->exStyle, false, w->managerFrameKnown ? &w->managerFrame : nullptr);
          const RECT area = child ? ParentClientLocked(w) : ScreenWorkArea();
          target = RECT{area.left - inset.left, area.top - inset.left, area.right + inset.right,
                        area.bottom + inset.bottom};
          w->restoreToMaximized = false;
        }
        setStyle(WS_MAXIMIZE, WS_MINIMIZE);
        changeState = true;
      }
      break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
      activate = !child && command != SW_SHOWNOACTIVATE;
      // Only SW_RESTORE goes back to maximized; the other commands in this group restore the
      // normal rectangle. The nested call does all the work, and the visibility from before it is
      // returned.
      if (minimized && w->restoreToMaximized && command == SW_RESTORE) {
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        return visible;
      }
      if (minimized || maximized) {
        std::lock_guard guard(System().lock);
        target = w->normalRect;
        // The bits are cleared before SetWindowPos runs, so it treats the target as a normal
        // rectangle and stores it as such.
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        changeState = true;
      }
      break;
    }
    case SW_SHOW: break;
    case SW_SHOWNA: activate = false; break;
    default: return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  if (!visible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // The WM_SHOWWINDOW handler may have destroyed the window.
  if (Lookup(hwnd) != w) return visible;
  flags |= SWP_SHOWWINDOW;
  // A change of state alters the frame even if the rectangle happens to match, so the client area
  // must be computed again. Without one, the target is ignored and only visibility changes.
  flags |= changeState ? SWP_FRAMECHANGED : (SWP_NOMOVE | SWP_NOSIZE);
  if (!activate) flags |= SWP_NOACTIVATE;
  SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top, flags);
  // SetWindowPos was told to keep the Z order, so it activates only a window that has just become
  // visible; one that was visible already is activated here.
  if (activate && IsWindowVisible(hwnd)) ActivateWindow(hwnd, WA_ACTIVE);
  // Plain SW_MINIMIZE also gives up activation; the other minimizing commands leave the active
  // window alone.
  if (command == SW_MINIMIZE && GetActiveWindow() == hwnd) ActivateOtherWindow(hwnd);
  return visible;
}

// A handle that no longer exists gives FALSE without setting an error, which lets callers ask
// after sending a message that may have destroyed the window.
BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  return w != nullptr && IsVisibleLocked(w);
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  return w != nullptr && (w->style & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  return w != nullptr && (w->style & WS_MAXIMIZE) != 0;
}

// The comma drops ShowWindow's answer, which is the earlier visibility, so the result only says
// whether the handle was valid.
BOOL OpenIcon(HWND hwnd) { return LookupOrFail(hwnd) != nullptr && (ShowWindow(hwnd, SW_RESTORE), TRUE); }
// Minimizes the window; it does not destroy it.
BOOL CloseWindow(HWND hwnd) { return LookupOrFail(hwnd) != nullptr && (ShowWindow(hwnd, SW_MINIMIZE), TRUE); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  if (placement == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  placement->length = sizeof(WINDOWPLACEMENT);
  // The flag is reported only while the window is minimized, the one state in which SW_RESTORE
  // consults it.
  placement->flags = ((w->style & WS_MINIMIZE) && w->restoreToMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
  placement->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL;
  placement->ptMinPosition = w->minPos;
  placement->ptMaxPosition = w->maxPos;
  // In the normal state the live rectangle is the answer; otherwise it is the one saved before the
  // state changed.
  placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  // The length must match exactly. GetWindowPlacement fills it in, so a placement read there can
  // be passed straight back.
  if (placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT))
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  bool normal;
  {
    std::lock_guard guard(System().lock);
    w->normalRect = placement->rcNormalPosition;
    // Without the flag the old position stays, including the -1 in x that asks ShowWindow for the
    // default place.
    if (placement->flags & WPF_SETMINPOSITION) w->minPos = placement->ptMinPosition;
    w->maxPos = placement->ptMaxPosition;
    w->restoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
    normal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  const RECT& r = placement->rcNormalPosition;
  // A normal window is moved before the command runs, because minimizing or maximizing saves its
  // current rectangle and would overwrite the one just stored. In the other states the stored
  // rectangle waits for a restore.
  if (normal)
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, int(placement->showCmd));
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // Overlapped windows always have a caption.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
  // Turns a wanted client rectangle into the window rectangle around it by adding the frame on
  // each side; the menu counts only if the caller says there is one.
  const RECT inset = FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= inset.left, rect->top -= inset.top, rect->right += inset.right, rect->bottom += inset.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace {

// A null handle stands for the screen, with origin 0, 0. The callers hold the lock while this
// reads the window.
bool ScreenOrigin(HWND hwnd, POINT* origin) {
  if (hwnd == nullptr) return *origin = POINT{0, 0}, true;
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return false;
  *origin = IsRoot(IndexOf(hwnd)) ? POINT{0, 0} : ClientOriginLocked(w);
  return true;
}

}  // namespace

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a, b;
  {
    std::lock_guard guard(System().lock);
    if (!ScreenOrigin(from, &a) || !ScreenOrigin(to, &b)) return 0;
  }
  // A result of 0 can also mean that the windows share an origin, so the error is cleared to let
  // the caller tell that from failure.
  SetLastError(ERROR_SUCCESS);
  // With from at 100,50 and to at 30,20 the shift is 70,30, and point 5,5 becomes 75,35.
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) points[i].x += dx, points[i].y += dy;
  // Packs the shift with x in the low word, so 70,30 gives 0x001E0046. Each part keeps only its
  // low 16 bits, and a negative one must be read back as signed.
  return int(MAKELONG(WORD(dx), WORD(dy)));
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  if (point == nullptr) return FALSE;
  std::lock_guard guard(System().lock);
  POINT o;
  // MapWindowPoints takes null as the screen, but here null is refused with an error.
  if (hwnd == nullptr || !ScreenOrigin(hwnd, &o)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  point->x += o.x, point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  if (point == nullptr) return FALSE;
  std::lock_guard guard(System().lock);
  POINT o;
  if (hwnd == nullptr || !ScreenOrigin(hwnd, &o)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  point->x -= o.x, point->y -= o.y;
  return TRUE;
}

namespace kwin {

uint32_t WindowFromPointLocked(POINT point) {
  // Top-level windows are tried from front to back, and the first one that holds the point
  // decides: the search does not go on to windows behind it.
  for (uint32_t top = At(System().desktop)->firstChild; top != 0; top = At(top)->next) {
    Window* t = At(top);
    if (!(t->style & WS_VISIBLE)) continue;
    // A layered, transparent window (a drag picture) lets the mouse through.
    if ((t->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
    RECT r = t->rect;
    if (!PtInRect(&r, point)) continue;
    uint32_t found = top;
    // Each round goes one level deeper, into the frontmost child under the point, and stops when
    // no child takes it.
    for (bool descended = true; descended;) {
      descended = false;
      Window* f = At(found);
      const POINT origin = ClientOriginLocked(f);
      const POINT local{point.x - origin.x, point.y - origin.y};
      RECT clientArea{0, 0, f->client.right - f->client.left, f->client.bottom - f->client.top};
      // The point is on the frame and not in the client area, so the window itself is the answer
      // and its children are not tried.
      if (!PtInRect(&clientArea, local)) break;
      for (uint32_t c = f->firstChild; c != 0; c = At(c)->next) {
        Window* cw = At(c);
        RECT cr = cw->rect;
        // The child's rectangle and the local point are both in the parent's client coordinates.
        // Disabled children are passed over, so the parent is found in their place.
        if ((cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED) && PtInRect(&cr, local)) {
          found = c;
          descended = true;
          break;
        }
      }
    }
    return found;
  }
  return 0;
}

}  // namespace kwin

HWND WindowFromPoint(POINT point) {
  std::lock_guard guard(System().lock);
  return HandleOf(WindowFromPointLocked(point));
}

// Looks one level down only, with the point in the parent's client coordinates. The parent itself
// is the answer when no child is hit, and null when the point is outside its client area.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  std::lock_guard guard(System().lock);
  Window* p = LookupOrFail(parent);
  if (p == nullptr) return nullptr;
  RECT area{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (IsRoot(IndexOf(parent))) area = RECT{0, 0, ScreenWidth(), ScreenHeight()};
  if (!PtInRect(&area, point)) return nullptr;
  for (uint32_t c = p->firstChild; c != 0; c = At(c)->next) {
    Window* cw = At(c);
    if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    RECT r = cw->rect;
    if (PtInRect(&r, point)) return HandleOf(c);
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::lock_guard guard(System().lock);
  // Without a window, every top-level window and all its descendants are marked whole, and the
  // rectangle is ignored.
  if (hwnd == nullptr) {
    for (uint32_t c = At(System().desktop)->firstChild; c != 0; c = At(c)->next) {
      InvalidateLocked(At(c), c, nullptr, erase != FALSE);
      // The stack visits descendants that InvalidateLocked leaves out, namely those that are
      // hidden or inside a window with WS_CLIPCHILDREN.
      std::vector<uint32_t> stack{c};
      while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        for (uint32_t k = At(i)->firstChild; k != 0; k = At(k)->next) {
          InvalidateLocked(At(k), k, nullptr, erase != FALSE);
          stack.push_back(k);
        }
      }
    }
    return TRUE;
  }
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  if (IsRoot(IndexOf(hwnd))) return TRUE;
  InvalidateLocked(w, IndexOf(hwnd), rect, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  const uint32_t index = IndexOf(hwnd);
  if (rect == nullptr) {
    // Validating everything also withdraws a requested internal paint, unlike the path with a
    // rectangle below.
    ClearUpdateLocked(w, index);
    return TRUE;
  }
  if (!w->updatePending) return TRUE;
  RECT rest;
  // The update area must stay a rectangle: {0,0,100,100} less {0,0,100,40} leaves {0,40,100,100},
  // but less the corner {0,0,40,40} it stays as it was.
  if (!SubtractRect(&rest, &w->update, rect)) {
    const bool internal = w->internalPaint;
    ClearUpdateLocked(w, index);
    // Clearing removed the window from its queue's list, so a paint requested for its own sake has
    // to be entered again.
    if (internal) w->internalPaint = true, MarkPaintLocked(w, index);
  } else {
    w->update = rest;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  if (rect != nullptr) *rect = w->updatePending ? w->update : RECT{};
  return w->updatePending;
}

bool TakeEraseRequest(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  if (w == nullptr) return false;
  // Reads and clears the request under one lock, so it is handed out only once.
  return std::exchange(w->erasePending, false);
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  bool pending;
  {
    std::lock_guard guard(System().lock);
    // A hidden window is not painted now and keeps its update area.
    pending = (w->updatePending || w->internalPaint) && IsVisibleLocked(w);
  }
  // Sent directly to the window, with the lock released, so painting is done when the call
  // returns.
  if (pending) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (hwnd == nullptr) hwnd = GetDesktopWindow();
  if (LookupOrFail(hwnd) == nullptr) return FALSE;
  std::vector<HWND> targets{hwnd};
  if (flags & RDW_ALLCHILDREN) {
    std::lock_guard guard(System().lock);
    // The list grows while it is walked, which gathers all descendants level by level. An index is
    // used because adding to the vector can invalidate iterators.
    for (size_t i = 0; i < targets.size(); ++i)
      for (HWND c : ChildrenLocked(IndexOf(targets[i]))) targets.push_back(c);
  }
  for (size_t i = 0; i < targets.size(); ++i) {
    HWND h = targets[i];
    // The rectangle is in the first window's coordinates, so the descendants are taken whole.
    const RECT* area = i == 0 ? rect : nullptr;
    if (IndexOf(h) == System().desktop) continue;
    if (flags & RDW_INVALIDATE) InvalidateRect(h, area, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE) ValidateRect(h, area);
    std::lock_guard guard(System().lock);
    // Looked up again because the lock was not held since the list was made, and the window may be
    // gone.
    if (Window* w = Lookup(h)) {
      if (flags & RDW_INTERNALPAINT) w->internalPaint = true, MarkPaintLocked(w, IndexOf(h));
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
      if (flags & RDW_NOERASE) w->erasePending = false;
    }
  }
  // Painting starts only after all targets have been marked, so a window is not painted before its
  // own flags are applied.
  if (flags & RDW_UPDATENOW)
    for (HWND h : targets)
      if (IndexOf(h) != System().desktop) UpdateWindow(h);
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  if (w == nullptr || !(w->exStyle & WS_EX_LAYERED)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  w->layeredKey = key;
  w->layeredAlpha = alpha;
  // Only the two known flags are kept. The key and alpha are stored regardless, and the flags tell
  // which of them counts.
  w->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  std::lock_guard guard(System().lock);
  const Window* w = Lookup(hwnd);
  if (w == nullptr || !(w->exStyle & WS_EX_LAYERED)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // Each output is optional; a null pointer just leaves that value out.
  if (key != nullptr) *key = w->layeredKey;
  if (alpha != nullptr) *alpha = w->layeredAlpha;
  if (flags != nullptr) *flags = w->layeredFlags;
  return TRUE;
}
