// Window classes, creation and destruction, the tree, identity, window
// values, properties and the default window procedure.
#include "platform/win32/window_tree.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include <unistd.h>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/menus.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_timers.h"

using namespace kwin;

namespace {

std::once_flag gSystemClasses;
// The system controls are registered on first need, and racing threads wait for the one doing it.
// Callers run this before taking the system lock, which registering a class takes too.
void EnsureSystemClasses() { std::call_once(gSystemClasses, [] { RegisterSystemControls(); }); }

// Matches by atom, so names compare without regard to case and an atom may stand in for the name.
// The pointer holds only while the class stays registered.
WindowClass* FindClassLocked(LPCWSTR name) {
  const ATOM atom = AtomOfNameLocked(name, false);
  if (atom == 0) return nullptr;
  for (auto& c : System().classes)
    if (c->atom == atom) return c.get();
  return nullptr;
}

thread_local bool tAltAlone = false;  // Alt is down and no other key came with it

bool IsOwnThread(const Window* w) { return w->queue.load() == CurrentQueue(); }

// The non-client default of WM_NCCALCSIZE: the frame and the scroll bars.
void DefaultClientRect(const Window* w, RECT* r) {
  // A child window's menu field takes no room for a bar. The window's own manager frame is passed
  // once it is known; until then FrameInsets falls back to the typical one.
  const RECT inset = FrameInsets(w->style, w->exStyle, w->menu != nullptr && !(w->style & WS_CHILD),
                                 w->managerFrameKnown ? &w->managerFrame : nullptr);
  r->left += inset.left, r->top += inset.top, r->right -= inset.right, r->bottom -= inset.bottom;
  if (w->style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty client area, not an inverted one: 10 wide with
  // insets of 8 gives left 8 and right 2, and right is then raised to 8.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

// The frame around the client area, outside in, as FrameInsets counts it:
// a sizing or dialog frame (raised, then the face), a thin border, a sunken
// client edge, a static edge. Caption and menu bar are left alone.
void PaintFrame(HWND hwnd, DWORD style, DWORD exStyle) {
  HDC dc = GetWindowDC(hwnd);
  if (dc == nullptr) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  // The window DC has its origin at the window's corner, so the screen rectangle is moved to start
  // at 0,0.
  OffsetRect(&r, -r.left, -r.top);
  const bool managed = IsManagedTopLevel(style) && DisplayAttached();
  if (managed) {
    // The window manager draws its frame and caption outside the X11 window.
    const RECT outer = ManagerFrameOf(hwnd);
    r.left += outer.left, r.top += outer.top, r.right -= outer.right, r.bottom -= outer.bottom;
    // With the frame bits gone only the client and static edges are left to draw below, and no
    // caption height is skipped.
    style &= ~(WS_THICKFRAME | WS_DLGFRAME | WS_BORDER | WS_CAPTION), exStyle &= ~WS_EX_DLGMODALFRAME;
  }
  auto band = [&](int width) {
    // Fills a band of the frame with the face colour, leaving r inside it.
    RECT inner = r;
    InflateRect(&inner, -width, -width);
    // The top and bottom strips take the full width and the side strips only the height between
    // them, so nothing is filled twice.
    for (const RECT& side : {RECT{r.left, r.top, r.right, inner.top}, RECT{r.left, inner.bottom, r.right, r.bottom},
                             RECT{r.left, inner.top, inner.left, inner.bottom}, RECT{inner.right, inner.top, r.right, inner.bottom}})
      FillRect(dc, &side, GetSysColorBrush(COLOR_3DFACE));
    r = inner;
  };
  int thick = 0;
  if (style & WS_THICKFRAME) thick = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) thick = GetSystemMetrics(SM_CXFIXEDFRAME);
  if (thick > 0) {
    RECT outer = r;
    DrawEdge(dc, &outer, EDGE_RAISED, BF_RECT);
    // DrawEdge ran without BF_ADJUST and left its rectangle alone, so the two pixels of the raised
    // edge are taken off here. A thickness of 4 then leaves a band of 2 in the face colour.
    InflateRect(&r, -2, -2);
    band(std::max(0, thick - 2));
  } else if (style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  // BF_ADJUST shrinks r by the edge drawn, so a static edge on the same window lands inside the
  // client edge.
  if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  PaintWindowScrollBars(hwnd, dc);
  PaintMenuBar(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

// Tests run from the inside out: the client area first, then the sizing frame, then menu bar,
// caption and scroll bars. What is left inside the window counts as border.
LRESULT DefaultHitTest(HWND hwnd, POINT pt) {
  RECT wr, cr;
  GetWindowRect(hwnd, &wr);
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  GetClientRect(hwnd, &cr);
  POINT client = pt;
  ScreenToClient(hwnd, &client);
  if (PtInRect(&cr, client)) return HTCLIENT;
  DWORD style = 0;
  {
    std::lock_guard guard(System().lock);
    if (Window* w = Lookup(hwnd)) style = w->style;
  }
  if (style & WS_THICKFRAME) {
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    const bool left = pt.x < wr.left + frame, right = pt.x >= wr.right - frame;
    const bool top = pt.y < wr.top + frame, bottom = pt.y >= wr.bottom - frame;
    // Corners come before sides, because a point in a corner also passes both side tests.
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The menu bar lies above the client area as the caption does, so it must be asked first or its
  // points would answer HTCAPTION.
  if (InMenuBar(hwnd, pt)) return HTMENU;
  if ((style & WS_CAPTION) == WS_CAPTION && pt.y < origin.y) return HTCAPTION;
  // Client coordinates at or past the right edge of the client area are where the vertical bar
  // lies; the horizontal bar is tested in the same way below.
  if ((style & WS_VSCROLL) && client.x >= cr.right) return HTVSCROLL;
  if ((style & WS_HSCROLL) && client.y >= cr.bottom) return HTHSCROLL;
  return HTBORDER;
}

// Climbs from parent to parent and ends at the first window that is not a child or has
// WS_EX_NOPARENTNOTIFY. Every ancestor on the way gets the handle of the window it started from.
void SendParentNotify(HWND hwnd, WORD event) {
  HWND child = hwnd;
  for (;;) {
    HWND parent = nullptr;
    UINT_PTR id = 0;
    {
      std::lock_guard guard(System().lock);
      Window* w = Lookup(child);
      if (w == nullptr || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
      parent = HandleOf(w->parent);
      id = w->id;
    }
    // Sent without the lock, since the parent's procedure may do anything, even destroy windows;
    // the next round looks the handle up again.
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, WORD(id)), LPARAM(hwnd));
    child = parent;
  }
}

// Pass 1 of destruction: WM_DESTROY from the window down to its children.
void SendDestroyMessages(HWND hwnd) {
  Window* w = Lookup(hwnd);
  // The flag keeps WM_DESTROY to one per window, even when a handler starts another destruction of
  // the same branch.
  if (w == nullptr || w->destroyMessageSent) return;
  w->destroyMessageSent = true;
  w->destroying = true;
  CallProcedure(w, hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard guard(System().lock);
    if (Lookup(hwnd) == nullptr) return;
    // The children are listed only after the handler ran, because it may have destroyed or added
    // some. They are kept as handles, which the recursive call checks again.
    children = ChildrenLocked(IndexOf(hwnd));
  }
  for (HWND c : children) SendDestroyMessages(c);
}

// Pass 2: WM_NCDESTROY from the deepest child up, freeing each record.
void FreeWindowTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    std::lock_guard guard(System().lock);
    if (Lookup(hwnd) == nullptr) return;
    children = ChildrenLocked(IndexOf(hwnd));
  }
  for (HWND c : children) FreeWindowTree(c);
  // Looked up afresh, because the children's procedures ran in between and may have freed this
  // window.
  Window* w = Lookup(hwnd);
  if (w == nullptr) return;
  w->destroying = true;
  ThreadQueue* q = w->queue.load();
  // Timers and input state go before the last message, so that neither can still point at the
  // window while its procedure finishes.
  KillWindowTimers(q, hwnd);
  ForgetWindowInput(hwnd);
  CallProcedure(w, hwnd, WM_NCDESTROY, 0, 0);
  ForgetWindowSurface(hwnd);
  ForgetWindowMenus(hwnd, (w->style & WS_CHILD) ? nullptr : w->menu);
  ForgetWindowScrollBars(hwnd);
  // Purged after WM_NCDESTROY, so that messages posted by that handler go as well.
  PurgeWindowMessages(q, hwnd);
  std::lock_guard guard(System().lock);
  // The handler may already have brought about the freeing of this window; a slot that no longer
  // answers to the handle must not be freed again.
  if (Lookup(hwnd) != w) return;
  const uint32_t index = IndexOf(hwnd);
  ClearUpdateLocked(w, index);
  // Windows still owned by this one (made during its destruction) lose their owner.
  // Only top-level windows have owners.
  if (IsTopLevelLocked(w))
    for (uint32_t c = At(System().desktop)->firstChild; c != 0; c = At(c)->next)
      if (At(c)->owner == index) At(c)->owner = 0;
  // Unlinking must come before FreeSlotLocked, which zeroes the parent and sibling links that it
  // reads. The class count drops here, so that UnregisterClassW can let the class go.
  UnlinkLocked(index);
  if (w->cls != nullptr) w->cls->windows--;
  FreeSlotLocked(index);
}

LONG_PTR ReadExtra(const std::vector<uint8_t>& bytes, int index, size_t width, bool* ok) {
  *ok = index >= 0 && size_t(index) + width <= bytes.size();
  // The whole value must fit: with 8 extra bytes, index 4 works for a width of 4 and fails for 8.
  // Negative indexes fail before they are turned into a size.
  if (!*ok) return SetLastError(ERROR_INVALID_INDEX), 0;
  if (width == 8) {
    int64_t v;
    std::memcpy(&v, bytes.data() + index, 8);
    return LONG_PTR(v);
  }
  // Copied bytewise because the offset may be unaligned. A 4-byte value is sign-extended, so
  // stored bytes of all ones come back as -1.
  int32_t v;
  std::memcpy(&v, bytes.data() + index, 4);
  return LONG_PTR(v);
}

// Returns the old value, and 0 both for an old value of 0 and for a bad index; only the last error
// that ReadExtra set tells them apart.
LONG_PTR WriteExtra(std::vector<uint8_t>& bytes, int index, size_t width, LONG_PTR value) {
  bool ok;
  const LONG_PTR old = ReadExtra(bytes, index, width, &ok);
  if (!ok) return 0;
  if (width == 8) {
    const int64_t v = value;
    std::memcpy(bytes.data() + index, &v, 8);
  } else {
    const int32_t v = int32_t(value);
    std::memcpy(bytes.data() + index, &v, 4);
  }
  return old;
}

LONG_PTR WindowValue(HWND hwnd, int index, size_t width) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return 0;
  switch (index) {
    // The styles pass through a signed 32-bit type, so a style with its top bit set comes back as
    // a negative number.
    case GWL_STYLE: return LONG_PTR(int32_t(w->style));
    case GWL_EXSTYLE: return LONG_PTR(int32_t(w->exStyle));
    case GWLP_WNDPROC: return LONG_PTR(w->proc.load());
    case GWLP_ID: return LONG_PTR(w->id);
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return LONG_PTR(w->instance);
    case GWLP_HWNDPARENT: return LONG_PTR(HandleOf(w->owner));
    // Any other index is taken as a byte offset into the window's extra bytes, where a negative
    // one fails.
    default: {
      bool ok;
      return ReadExtra(w->extra, index, width, &ok);
    }
  }
}

LONG_PTR SetStyleValue(HWND hwnd, int index, DWORD value) {
  DWORD old;
  {
    std::lock_guard guard(System().lock);
    Window* w = Lookup(hwnd);
    old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  // The handler of WM_STYLECHANGING gets a pointer to ss and may change styleNew; what it leaves
  // there is what is stored and what WM_STYLECHANGED reports.
  STYLESTRUCT ss{old, value};
  SendMessageW(hwnd, WM_STYLECHANGING, WPARAM(index), LPARAM(&ss));
  {
    std::lock_guard guard(System().lock);
    // Looked up again because the handler ran without the lock and may have destroyed the window.
    Window* w = Lookup(hwnd);
    if (w == nullptr) return 0;
    if (index == GWL_STYLE) {
      // WS_CHILD cannot be taken from or given to a window that has a place in the tree.
      w->style = ss.styleNew;
    } else {
      w->exStyle = ss.styleNew;
    }
  }
  SendMessageW(hwnd, WM_STYLECHANGED, WPARAM(index), LPARAM(&ss));
  return LONG_PTR(int32_t(old));
}

LONG_PTR SetWindowValue(HWND hwnd, int index, LONG_PTR value, size_t width) {
  {
    std::lock_guard guard(System().lock);
    Window* w = LookupOrFail(hwnd);
    if (w == nullptr) return 0;
    switch (index) {
      case GWL_STYLE:
      // Style changes send messages, so they leave the locked block and go on in SetStyleValue.
      case GWL_EXSTYLE: break;
      case GWLP_WNDPROC: {
        // Only the window's own thread may replace its procedure.
        if (!IsOwnThread(w)) return SetLastError(ERROR_ACCESS_DENIED), 0;
        if (value == 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
        return LONG_PTR(w->proc.exchange(reinterpret_cast<WNDPROC>(value)));
      }
      case GWLP_ID: return std::exchange(w->id, UINT_PTR(value));
      case GWLP_USERDATA: return std::exchange(w->userData, value);
      case GWLP_HINSTANCE: return LONG_PTR(std::exchange(w->instance, reinterpret_cast<HINSTANCE>(value)));
      case GWLP_HWNDPARENT: {
        const HWND old = HandleOf(w->owner);
        if (w->style & WS_CHILD) return SetLastError(ERROR_INVALID_PARAMETER), 0;
        Window* o = Lookup(reinterpret_cast<HWND>(value));
        // An owner is always a top-level window: the handle of a child is raised to its top-level
        // ancestor, and a null or dead handle leaves the window without an owner.
        w->owner = o == nullptr ? 0 : TopLevelOfLocked(IndexOf(reinterpret_cast<HWND>(value)));
        // A window that owned itself would make the owner walk of GA_ROOTOWNER run for ever.
        if (w->owner == IndexOf(hwnd)) w->owner = 0;
        return LONG_PTR(old);
      }
      default: return WriteExtra(w->extra, index, width, value);
    }
  }
  return SetStyleValue(hwnd, index, DWORD(value));
}

int CopyText(const std::wstring& text, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Cuts to what fits beside the terminator: "Window" in a buffer of 5 becomes "Wind" and 4 is
  // returned.
  const size_t n = std::min(text.size(), size_t(size - 1));
  text.copy(buffer, n);
  buffer[n] = 0;
  return int(n);
}

// A null class or title matches everything. The class is compared by atom and so without regard to
// case, the title exactly.
bool TextMatches(const Window* w, LPCWSTR className, LPCWSTR windowName, ATOM classAtom) {
  if (className != nullptr && (w->cls == nullptr || w->cls->atom != classAtom)) return false;
  if (windowName != nullptr && w->text != windowName) return false;
  return true;
}

}  // namespace

namespace kwin {

// A snapshot of the direct children from top to bottom. Callers use it to let go of the lock
// before running code that may change the sibling list.
std::vector<HWND> ChildrenLocked(uint32_t index) {
  std::vector<HWND> out;
  for (uint32_t c = At(index)->firstChild; c != 0; c = At(c)->next) out.push_back(HandleOf(c));
  return out;
}

void UnlinkLocked(uint32_t index) {
  Window* w = At(index);
  // The roots have no parent and are in no list. For others the parent field is kept, so a caller
  // that moves the window must set the new one before linking.
  if (w->parent == 0) return;
  Window* p = At(w->parent);
  if (w->prev != 0) At(w->prev)->next = w->next; else p->firstChild = w->next;
  if (w->next != 0) At(w->next)->prev = w->prev; else p->lastChild = w->prev;
  w->next = w->prev = 0;
}

// An after of 0 puts the window in front of all its siblings. The parent must be set already, and
// the window must not be in a list.
void LinkAfterLocked(uint32_t index, uint32_t after) {
  Window* w = At(index);
  Window* p = At(w->parent);
  w->prev = after;
  // Both neighbours are read before either is changed; otherwise the old successor would be lost.
  w->next = after == 0 ? p->firstChild : At(after)->next;
  if (w->prev != 0) At(w->prev)->next = index; else p->firstChild = index;
  if (w->next != 0) At(w->next)->prev = index; else p->lastChild = index;
}

// Judged by the place in the tree, not by WS_CHILD, since the two can differ after SetParent.
bool IsTopLevelLocked(const Window* w) {
  return w->parent == System().desktop || w->parent == System().messageRoot;
}

uint32_t TopLevelOfLocked(uint32_t index) {
  while (index != 0) {
    Window* w = At(index);
    // A root of the tree answers itself, as does a window directly below one.
    if (w->parent == 0 || IsTopLevelLocked(w)) return index;
    index = w->parent;
  }
  return 0;
}

// Starts at the parent, so a window does not count as its own descendant.
bool IsDescendantLocked(uint32_t ancestor, uint32_t index) {
  for (uint32_t i = At(index)->parent; i != 0; i = At(i)->parent)
    if (i == ancestor) return true;
  return false;
}

// Client rectangles are kept relative to the parent's client area, so the offsets add up: a client
// area at 10,20 inside one at 100,50 lies at 110,70 on the screen.
POINT ClientOriginLocked(const Window* w) {
  POINT p{w->client.left, w->client.top};
  for (uint32_t i = w->parent; i != 0; i = At(i)->parent) {
    p.x += At(i)->client.left;
    p.y += At(i)->client.top;
  }
  return p;
}

RECT ScreenRectLocked(const Window* w) {
  RECT r = w->rect;
  if (w->parent != 0) {
    // The window rectangle is relative to the parent's client area too, so only the origins from
    // the parent up are added, not the window's own.
    const POINT o = ClientOriginLocked(At(w->parent));
    OffsetRect(&r, o.x, o.y);
  }
  return r;
}

// A hidden ancestor hides everything below it, so a window can have WS_VISIBLE and still answer
// false.
bool IsVisibleLocked(const Window* w) {
  for (;;) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->parent == 0) return true;
    w = At(w->parent);
  }
}

namespace {
std::mutex gTypicalFrameLock;  // a leaf: nothing is called while it is held
// The frame assumed for windows whose own frame is not known yet. It has its own lock, so it can
// be read with or without the system lock.
RECT gTypicalFrame[2] = {};    // fixed, sizable
}  // namespace

RECT TypicalManagerFrame(bool sizable) {
  std::lock_guard guard(gTypicalFrameLock);
  return gTypicalFrame[sizable ? 1 : 0];
}

void SetTypicalManagerFrame(bool sizable, const RECT& frame) {
  std::lock_guard guard(gTypicalFrameLock);
  gTypicalFrame[sizable ? 1 : 0] = frame;
}

RECT ManagerFrameOf(HWND hwnd) {
  DWORD style = 0;
  {
    std::lock_guard guard(System().lock);
    const Window* w = Lookup(hwnd);
    // Windows that the window manager does not frame have no frame outside them, which the empty
    // rectangle says.
    if (w == nullptr || !IsTopLevelLocked(w) || !IsManagedTopLevel(w->style) || !DisplayAttached()) return RECT{};
    if (w->managerFrameKnown) return w->managerFrame;
    // Only the style is carried out of the lock; the typical frame is read after the window's lock
    // is released.
    style = w->style;
  }
  return TypicalManagerFrame((style & WS_THICKFRAME) != 0);
}

void ForgetManagerFrames() {
  std::lock_guard guard(System().lock);
  // Goes over all slots in use so far, free ones included, which does no harm because their frame
  // is empty already.
  for (uint32_t index = 1; index < System().slotCount; ++index) {
    Window* w = At(index);
    w->managerFrame = RECT{};
    w->managerFrameKnown = false;
  }
}

void StoreManagerFrame(HWND hwnd, const RECT& frame) {
  std::lock_guard guard(System().lock);
  if (Window* w = Lookup(hwnd)) w->managerFrame = frame, w->managerFrameKnown = true;
}

// Answers how far the client area lies inside the window rectangle on each side, scroll bars left
// out. DefaultClientRect takes these widths off, and PaintFrame draws to the same order, so the
// two must change together.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu, const RECT* manager) {
  RECT r{0, 0, 0, 0};
  auto grow = [&r](int n) { r.left += n, r.top += n, r.right += n, r.bottom += n; };
  // On a display, the window manager frames the top-level windows other than
  // pop-ups, outside their X11 window, with the frame and caption it reports:
  // the layer draws none of its own, so that the window and client
  // rectangles match what is shown.
  if (IsManagedTopLevel(style) && DisplayAttached()) {
    // The manager's frame replaces the sizing, dialog or border frame and the caption together, so
    // only edges and menu are added to it.
    r = manager != nullptr ? *manager : TypicalManagerFrame((style & WS_THICKFRAME) != 0);
    if (exStyle & WS_EX_CLIENTEDGE) grow(GetSystemMetrics(SM_CXEDGE));
    if (exStyle & WS_EX_STATICEDGE) grow(GetSystemMetrics(SM_CXBORDER));
    if (menu) r.top += GetSystemMetrics(SM_CYMENU);
    return r;
  }
  // One frame only: sizing beats dialog, and dialog beats a plain border. With a sizing width of
  // 4, padding of 4 and a caption of 23, the left inset is 8 and the top one 31.
  if (style & WS_THICKFRAME) {
    grow(GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    grow(GetSystemMetrics(SM_CXFIXEDFRAME));
  } else if (style & WS_BORDER) {
    grow(GetSystemMetrics(SM_CXBORDER));
  }
  if (exStyle & WS_EX_CLIENTEDGE) grow(GetSystemMetrics(SM_CXEDGE));
  if (exStyle & WS_EX_STATICEDGE) grow(GetSystemMetrics(SM_CXBORDER));
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a test for any of
  // them would give a caption to a window with a mere border.
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (menu) r.top += GetSystemMetrics(SM_CYMENU);
  return r;
}

ATOM RegisterClassInternal(const WNDCLASSEXW* wc, bool system) {
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpfnWndProc == nullptr ||
      wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) || *wc->lpszClassName == 0 ||
      wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || wc->cbWndExtra > 40000 || wc->cbClsExtra > 40000)
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::lock_guard guard(System().lock);
  // The check and the insertion share one hold of the lock, so two threads cannot both register
  // the same name.
  if (FindClassLocked(wc->lpszClassName) != nullptr) return SetLastError(ERROR_CLASS_ALREADY_EXISTS), 0;
  auto c = std::make_unique<WindowClass>();
  c->atom = AddAtomLocked(wc->lpszClassName);
  c->name = wc->lpszClassName;
  c->instance = wc->hInstance;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtraBytes = wc->cbWndExtra;
  c->classExtra.assign(size_t(wc->cbClsExtra), 0);
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // Kept as a bare number because it may be an integer resource. If it is a string, only the
  // pointer is kept and the caller must keep the text alive.
  c->menuName = ULONG_PTR(wc->lpszMenuName);
  c->system = system;
  const ATOM atom = c->atom;
  System().classes.push_back(std::move(c));
  return atom;
}

}  // namespace kwin

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  EnsureSystemClasses();
  return RegisterClassInternal(wc, false);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::lock_guard guard(System().lock);
  WindowClass* c = FindClassLocked(className);
  if (c == nullptr) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
  if (c->system) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  // Windows hold a plain pointer to their class, so erasing one in use would leave them pointing
  // at freed memory.
  if (c->windows > 0) return SetLastError(ERROR_CLASS_HAS_WINDOWS), FALSE;
  std::erase_if(System().classes, [c](const auto& p) { return p.get() == c; });
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
  EnsureSystemClasses();
  if (wc == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(System().lock);
  WindowClass* c = FindClassLocked(className);
  if (c == nullptr) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
  wc->cbSize = sizeof(WNDCLASSEXW);
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = int(c->classExtra.size());
  wc->cbWndExtra = c->wndExtraBytes;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hIconSm = c->iconSmall;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = reinterpret_cast<LPCWSTR>(c->menuName);
  // Points into the class record, so the text is good only until the class is unregistered.
  wc->lpszClassName = c->name.c_str();
  // The atom serves as the nonzero answer.
  return c->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr || w->cls == nullptr) return 0;
  return CopyText(w->cls->name, buffer, size);
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr || w->cls == nullptr) return 0;
  const WindowClass* c = w->cls;
  switch (index) {
    case GCL_MENUNAME: return c->menuName;
    case GCLP_HBRBACKGROUND: return ULONG_PTR(c->background);
    case GCLP_HCURSOR: return ULONG_PTR(c->cursor);
    case GCLP_HICON: return ULONG_PTR(c->icon);
    case GCLP_HICONSM: return ULONG_PTR(c->iconSmall);
    case GCLP_HMODULE: return ULONG_PTR(c->instance);
    case GCL_CBWNDEXTRA: return ULONG_PTR(c->wndExtraBytes);
    case GCL_CBCLSEXTRA: return c->classExtra.size();
    case GCLP_WNDPROC: return ULONG_PTR(c->proc);
    case GCL_STYLE: return c->style;
    case GCW_ATOM: return c->atom;
    // Indexes that name no field are byte offsets into the class's extra bytes, always read 8
    // wide.
    default: {
      bool ok;
      return ULONG_PTR(ReadExtra(c->classExtra, index, 8, &ok));
    }
  }
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr || w->cls == nullptr) return 0;
  WindowClass* c = w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND: return ULONG_PTR(std::exchange(c->background, reinterpret_cast<HBRUSH>(value)));
    case GCLP_HCURSOR: return ULONG_PTR(std::exchange(c->cursor, reinterpret_cast<HCURSOR>(value)));
    case GCLP_HICON: return ULONG_PTR(std::exchange(c->icon, reinterpret_cast<HICON>(value)));
    case GCLP_HICONSM: return ULONG_PTR(std::exchange(c->iconSmall, reinterpret_cast<HICON>(value)));
    case GCL_STYLE: return std::exchange(c->style, UINT(value));
    case GCLP_WNDPROC:
      if (value == 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
      // Windows copy the procedure when they are made, so this affects only windows created later.
      return ULONG_PTR(std::exchange(c->proc, reinterpret_cast<WNDPROC>(value)));
    default:
      if (index < 0) return SetLastError(ERROR_INVALID_INDEX), 0;
      return ULONG_PTR(WriteExtra(c->classExtra, index, 8, value));
  }
}

// The record is built and linked under one hold of the lock; the creation messages follow without
// it. A procedure may destroy the window in any of them, so the handle is looked up again before
// the later steps rely on it.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  EnsureSystemClasses();
  ThreadQueue* q = CurrentQueue();
  WindowSystem& s = System();
  HWND hwnd;
  Window* w;
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
  {
    std::lock_guard guard(s.lock);
    WindowClass* cls = FindClassLocked(className);
    if (cls == nullptr) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    uint32_t parentIndex = s.desktop, ownerIndex = 0;
    const bool messageOnly = parent == HWND(HWND_MESSAGE);
    if (messageOnly) {
      parentIndex = s.messageRoot;
    } else if (parent != nullptr) {
      // For a WS_CHILD window the handle names its place in the tree. For any other it names the
      // owner, raised to its top-level ancestor, and the window itself hangs below the desktop.
      if (Lookup(parent) == nullptr) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
      if (style & WS_CHILD)
        parentIndex = IndexOf(parent);
      else
        ownerIndex = TopLevelOfLocked(IndexOf(parent));
    } else if (style & WS_CHILD) {
      return SetLastError(ERROR_TLW_WITH_WSCHILD), nullptr;
    }
    const bool topLevel = !(style & WS_CHILD) || messageOnly;
    if (topLevel && !(style & WS_POPUP)) {
      // Overlapped windows always have a caption.
      if (!messageOnly) style |= WS_CLIPSIBLINGS | WS_CAPTION;
    }
    if (width == CW_USEDEFAULT) {
      // A default width sets the height too, whatever was passed: on a screen of 1920 x 1080 a
      // top-level window becomes 1440 x 810, and a child becomes 0 x 0.
      width = topLevel ? ScreenWidth() * 3 / 4 : 0;
      height = topLevel ? ScreenHeight() * 3 / 4 : 0;
    }
    if (topLevel && x == CW_USEDEFAULT && ownerIndex != 0 && (At(ownerIndex)->style & WS_VISIBLE)) {
      // A window of another's opens centred on it, inside the work area.
      const POINT at = CentredOver(At(ownerIndex)->rect, SIZE{width, height});
      x = at.x, y = at.y;
    } else if (topLevel && x == CW_USEDEFAULT) {
      // Default positions step down the diagonal and start over after ten: the first window is at
      // 0, the second at 26, the tenth at 234, the eleventh at 0 again. The y passed in is
      // replaced as well.
      const int step = 26 * (s.defaultPositions++ % 10);
      x = y = step;
    } else if (x == CW_USEDEFAULT) {
      x = y = 0;
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    const uint32_t index = AllocateSlotLocked();
    if (index == 0) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    w = At(index);
    w->cls = cls;
    cls->windows++;
    w->parent = parentIndex;
    w->owner = ownerIndex;
    // Visibility is held back until the creation messages are through; ShowWindow sets it at the
    // end, with its own messages.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // The menu argument has two meanings: for a child it is the control id, for other windows the
    // menu itself.
    w->id = (style & WS_CHILD) ? UINT_PTR(menu) : 0;
    w->menu = (style & WS_CHILD) ? nullptr : menu;
    w->instance = instance;
    w->extra.assign(size_t(cls->wndExtraBytes), 0);
    w->rect = RECT{x, y, x + width, y + height};
    // Until WM_NCCALCSIZE is answered the client area equals the whole window.
    w->client = w->rect;
    w->normalRect = w->rect;
    w->queue.store(q);
    w->proc.store(cls->proc);
    // New top-level windows go on top (below the topmost ones unless topmost
    // themselves); new children go last.
    if (topLevel) {
      // Stays 0 when there is no topmost window or the new one is topmost, which puts it in front;
      // otherwise it ends on the last window of the topmost run.
      uint32_t after = 0;
      if (!(exStyle & WS_EX_TOPMOST))
        for (uint32_t c = At(parentIndex)->firstChild; c != 0 && (At(c)->exStyle & WS_EX_TOPMOST); c = At(c)->next)
          after = c;
      LinkAfterLocked(index, after);
    } else {
      LinkAfterLocked(index, At(parentIndex)->lastChild);
    }
    // The handle is published last and with release order, so that a thread looking it up without
    // the lock finds the fields filled in.
    w->handle.store((w->generation << kIndexBits) | index, std::memory_order_release);
    hwnd = HandleOf(index);
    // The procedure is to see the resolved numbers in WM_NCCREATE and WM_CREATE, not
    // CW_USEDEFAULT.
    cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
  }
  if (AnyHooks()) {
    CBT_CREATEWNDW cbt{&cs, nullptr};
    // A nonzero answer from a hook refuses the window. It is freed before WM_NCCREATE was sent, so
    // its procedure gets WM_NCDESTROY but no WM_DESTROY.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, WPARAM(hwnd), LPARAM(&cbt)) != 0) {
      FreeWindowTree(hwnd);
      return nullptr;
    }
  }
  // Undoes a refused creation. WM_DESTROY is sent only when WM_CREATE was reached, so it pairs
  // with a WM_CREATE that the procedure has seen.
  auto fail = [&](bool destroyMessage) -> HWND {
    if (Lookup(hwnd) != nullptr) {
      if (destroyMessage) SendDestroyMessages(hwnd);
      FreeWindowTree(hwnd);
    }
    return nullptr;
  };
  if (!(style & WS_CHILD)) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{ScreenWidth(), ScreenHeight()};
    mmi.ptMaxPosition = POINT{0, 0};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    CallProcedure(w, hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    if (Lookup(hwnd) == nullptr) return nullptr;
  }
  if (CallProcedure(w, hwnd, WM_NCCREATE, 0, LPARAM(&cs)) == 0) return fail(false);
  if (Lookup(hwnd) == nullptr) return nullptr;
  // Goes in as the window rectangle in the parent's coordinates and comes back as the client
  // rectangle in the same coordinates.
  RECT client = w->rect;
  CallProcedure(w, hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&client));
  {
    std::lock_guard guard(s.lock);
    if (Lookup(hwnd) == nullptr) return nullptr;
    w->client = client;
  }
  // Only -1 refuses here, while WM_NCCREATE refuses with 0.
  if (CallProcedure(w, hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) return fail(true);
  if (Lookup(hwnd) == nullptr) return nullptr;
  // Read before WM_SIZE is sent, since its handler may move the window.
  const POINT origin{w->client.left, w->client.top};
  CallProcedure(w, hwnd, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
  CallProcedure(w, hwnd, WM_MOVE, 0, MAKELPARAM(WORD(origin.x), WORD(origin.y)));
  if (Lookup(hwnd) == nullptr) return nullptr;
  if (style & WS_VISIBLE) {
    if (style & WS_MAXIMIZE)
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE)
      ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else
      ShowWindow(hwnd, SW_SHOW);
  }
  if (Lookup(hwnd) == nullptr) return nullptr;
  // The parent hears of the child only after it is complete and shown; for a window without
  // WS_CHILD the call does nothing.
  SendParentNotify(hwnd, WORD(WM_CREATE));
  return Lookup(hwnd) != nullptr ? hwnd : nullptr;
}

// Works in order: ask the hooks, tell the parent, hide, pass activation on, deal with owned
// windows, then send WM_DESTROY through the whole branch before any record is freed.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  if (IndexOf(hwnd) == System().desktop || IndexOf(hwnd) == System().messageRoot)
    return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (!IsOwnThread(w)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  // A handler that destroys its window again gets TRUE at once, and the destruction under way
  // carries on.
  if (w->destroying) return TRUE;
  if (AnyHooks() && CallHooks(WH_CBT, HCBT_DESTROYWND, WPARAM(hwnd), 0) != 0) return FALSE;
  // Set before the first message goes out, so that nested calls see it.
  w->destroying = true;
  SendParentNotify(hwnd, WORD(WM_DESTROY));
  if (Lookup(hwnd) == nullptr) return TRUE;
  bool visible;
  {
    std::lock_guard guard(System().lock);
    visible = (w->style & WS_VISIBLE) != 0;
  }
  if (visible)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ActivateOtherWindow(hwnd);
  // Owned windows go first.
  for (;;) {
    HWND owned = nullptr;
    {
      std::lock_guard guard(System().lock);
      if (Lookup(hwnd) == nullptr) return TRUE;
      const uint32_t index = IndexOf(hwnd);
      for (uint32_t c = At(System().desktop)->firstChild; c != 0 && owned == nullptr; c = At(c)->next)
        if (At(c)->owner == index && !At(c)->destroying) owned = HandleOf(c);
    }
    if (owned == nullptr) break;
    Window* o = Lookup(owned);
    // Only the owning thread may destroy a window. One that belongs to another thread is cut loose
    // instead, which also keeps the next round from finding it again.
    if (o != nullptr && o->queue.load() == CurrentQueue()) {
      DestroyWindow(owned);
    } else {
      std::lock_guard guard(System().lock);
      if (o != nullptr) o->owner = 0;
    }
  }
  // Two passes: WM_DESTROY runs from the top down while all children still exist, and WM_NCDESTROY
  // then runs from the deepest child up.
  SendDestroyMessages(hwnd);
  FreeWindowTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Lookup(hwnd) != nullptr; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return 0;
  if (processId != nullptr) *processId = DWORD(getpid());
  ThreadQueue* q = w->queue.load();
  // The two roots have no queue and answer thread 0.
  return q == nullptr ? 0 : q->threadId;
}

HWND GetDesktopWindow() { return HandleOf(System().desktop); }

HWND GetParent(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return nullptr;
  // A child gives its parent, or null when it sits directly below a root; a pop-up gives its
  // owner; an overlapped window gives null even when it has an owner.
  if (w->style & WS_CHILD) return IsTopLevelLocked(w) ? nullptr : HandleOf(w->parent);
  if (w->style & WS_POPUP) return HandleOf(w->owner);
  return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(child);
  if (w == nullptr) return nullptr;
  const uint32_t index = IndexOf(child);
  uint32_t target = System().desktop;
  if (newParent == HWND(HWND_MESSAGE)) {
    target = System().messageRoot;
  } else if (newParent != nullptr) {
    if (Lookup(newParent) == nullptr) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    target = IndexOf(newParent);
    // A window put below itself or its own descendant would close a ring, and every walk up the
    // parents would then run for ever.
    if (target == index || IsDescendantLocked(index, target)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  if (index == System().desktop || index == System().messageRoot) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  const HWND old = HandleOf(w->parent);
  // The order matters: unlinking reads the old parent and linking the new one. The window lands in
  // front of its new siblings, and its styles and rectangles stay as they were.
  UnlinkLocked(index);
  w->parent = target;
  LinkAfterLocked(index, 0);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::unique_lock guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return nullptr;
  const uint32_t index = IndexOf(hwnd);
  if (index == System().desktop) return nullptr;
  switch (flags) {
    case GA_PARENT: return HandleOf(w->parent);
    case GA_ROOT: return HandleOf(TopLevelOfLocked(index));
    case GA_ROOTOWNER: {
      // Climbs to the top-level window, then to its owner, and repeats until a top-level window
      // has no owner: a button in a dialog owned by a main window leads to the main window.
      uint32_t i = TopLevelOfLocked(index);
      while (At(i)->owner != 0) i = TopLevelOfLocked(At(i)->owner);
      return HandleOf(i);
    }
    default: return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT command) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return nullptr;
  const Window* p = w->parent != 0 ? At(w->parent) : nullptr;
  switch (command) {
    // The roots have no siblings, so a root is its own first and last.
    case GW_HWNDFIRST: return p != nullptr ? HandleOf(p->firstChild) : hwnd;
    case GW_HWNDLAST: return p != nullptr ? HandleOf(p->lastChild) : hwnd;
    case GW_HWNDNEXT: return HandleOf(w->next);
    case GW_HWNDPREV: return HandleOf(w->prev);
    case GW_OWNER: return HandleOf(w->owner);
    case GW_CHILD: return HandleOf(w->firstChild);
    case GW_ENABLEDPOPUP: {
      const uint32_t index = IndexOf(hwnd);
      // Owned windows are direct children of the desktop, so walking that one list from the top
      // finds the highest that is visible and enabled.
      for (uint32_t c = At(System().desktop)->firstChild; c != 0; c = At(c)->next)
        if (At(c)->owner == index && (At(c)->style & WS_VISIBLE) && !(At(c)->style & WS_DISABLED)) return HandleOf(c);
      return nullptr;
    }
    default: return SetLastError(ERROR_INVALID_GW_COMMAND), nullptr;
  }
}

// Null means the desktop, whose first child is the highest top-level window.
HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd == nullptr ? GetDesktopWindow() : hwnd, GW_CHILD); }
HWND GetNextWindow(HWND hwnd, UINT command) { return GetWindow(hwnd, command); }

HWND GetLastActivePopup(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return nullptr;
  const uint32_t popup = w->lastActivePopup;
  // Only a slot index is remembered, and that slot may since have been freed or reused, so it
  // counts only while it holds a visible window owned by this one. Otherwise the window itself is
  // the answer.
  if (popup != 0 && At(popup)->handle.load() != 0 && At(popup)->owner == IndexOf(hwnd) &&
      (At(popup)->style & WS_VISIBLE))
    return HandleOf(popup);
  return hwnd;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard guard(System().lock);
  // A window is not its own child, and a top-level window without WS_CHILD is no child of the
  // desktop.
  if (Lookup(parent) == nullptr || Lookup(hwnd) == nullptr) return FALSE;
  // A child chain: every window up to the parent has WS_CHILD.
  for (uint32_t i = IndexOf(hwnd); i != 0 && (At(i)->style & WS_CHILD); i = At(i)->parent)
    if (At(i)->parent == IndexOf(parent)) return TRUE;
  return FALSE;
}

namespace {

// Lists each window before its own children, and siblings from top to bottom.
void CollectDescendantsLocked(uint32_t index, std::vector<HWND>& out) {
  for (uint32_t c = At(index)->firstChild; c != 0; c = At(c)->next) {
    out.push_back(HandleOf(c));
    CollectDescendantsLocked(c, out);
  }
}

// Runs over a snapshot without the lock, so the callback may create and destroy windows. Those
// gone by their turn are skipped, and a callback that answers FALSE ends the walk with FALSE.
BOOL EnumList(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM param) {
  if (proc == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  for (HWND h : list)
    if (Lookup(h) != nullptr && !proc(h, param)) return FALSE;
  return TRUE;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    std::lock_guard guard(System().lock);
    list = ChildrenLocked(System().desktop);
  }
  return EnumList(list, proc, param);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    std::lock_guard guard(System().lock);
    if (parent == nullptr) {
      list = ChildrenLocked(System().desktop);
    } else {
      if (LookupOrFail(parent) == nullptr) return FALSE;
      CollectDescendantsLocked(IndexOf(parent), list);
    }
  }
  return EnumList(list, proc, param);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    std::lock_guard guard(System().lock);
    for (uint32_t c = At(System().desktop)->firstChild; c != 0; c = At(c)->next) {
      ThreadQueue* q = At(c)->queue.load();
      if (q != nullptr && q->threadId == threadId) list.push_back(HandleOf(c));
    }
  }
  // A thread without top-level windows answers FALSE and the callback is never run.
  if (list.empty()) return FALSE;
  return EnumList(list, proc, param);
}

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  std::lock_guard guard(System().lock);
  uint32_t p = System().desktop;
  if (parent == HWND(HWND_MESSAGE)) {
    p = System().messageRoot;
  } else if (parent != nullptr) {
    if (LookupOrFail(parent) == nullptr) return nullptr;
    p = IndexOf(parent);
  }
  ATOM atom = 0;
  if (className != nullptr) {
    atom = AtomOfNameLocked(className, false);
    // An unknown class name ends the search here; left at 0 the atom could match no class anyway.
    if (atom == 0) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
  }
  uint32_t c = At(p)->firstChild;
  if (childAfter != nullptr) {
    Window* a = Lookup(childAfter);
    // The start must be a direct child of the window searched. The search begins behind it, so
    // passing each result back in walks through all matches.
    if (a == nullptr || a->parent != p) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    c = a->next;
  }
  for (; c != 0; c = At(c)->next)
    if (TextMatches(At(c), className, windowName, atom)) return HandleOf(c);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return 0;
  if (!(w->style & WS_CHILD)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return int(w->id);
}

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard guard(System().lock);
  Window* d = LookupOrFail(dialog);
  if (d == nullptr) return nullptr;
  // Looks at direct children only; when several share an id, the highest one answers.
  for (uint32_t c = d->firstChild; c != 0; c = At(c)->next)
    if (int(At(c)->id) == id) return HandleOf(c);
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (LookupOrFail(hwnd) == nullptr) return FALSE;
  return BOOL(SendMessageW(hwnd, WM_SETTEXT, 0, LPARAM(text)));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr || buffer == nullptr || size <= 0) return 0;
  // On its own thread the window is asked by message, so its procedure can supply the text. For
  // another thread's window the stored text is read directly, and the caller never waits for that
  // thread.
  if (IsOwnThread(w)) return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
  std::lock_guard guard(System().lock);
  // The window may have been destroyed between the first lookup and taking the lock.
  if (Lookup(hwnd) != w) return 0;
  return CopyText(w->text, buffer, size);
}

int GetWindowTextLengthW(HWND hwnd) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return 0;
  if (IsOwnThread(w)) return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::lock_guard guard(System().lock);
  return Lookup(hwnd) == w ? int(w->text.size()) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return WindowValue(hwnd, index, 8); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return SetWindowValue(hwnd, index, value, 8); }
LONG GetWindowLongW(HWND hwnd, int index) { return LONG(WindowValue(hwnd, index, 4)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return LONG(SetWindowValue(hwnd, index, index == GWL_STYLE || index == GWL_EXSTYLE ? LONG_PTR(DWORD(value)) : value, 4));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(hwnd, message, wParam, lParam);
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE value) {
  std::lock_guard guard(System().lock);
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  const ATOM atom = AtomOfNameLocked(name, true);
  if (atom == 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  for (auto& p : w->props)
    if (p.atom == atom) return p.value = value, TRUE;
  w->props.push_back(WindowProp{atom, value});
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  if (w == nullptr) return nullptr;
  const ATOM atom = AtomOfNameLocked(name, false);
  // A name that is unknown, null or empty has atom 0, which the loop refuses to match.
  for (auto& p : w->props)
    if (p.atom == atom && atom != 0) return p.value;
  return nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  if (w == nullptr) return nullptr;
  const ATOM atom = AtomOfNameLocked(name, false);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->atom == atom && atom != 0) {
      HANDLE v = it->value;
      w->props.erase(it);
      return v;
    }
  return nullptr;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Lookup(hwnd);
  if (w == nullptr) return 0;
  switch (message) {
    // Creation goes on only with a nonzero answer, so a procedure that handles this message itself
    // must return TRUE, and must set the text too if it wants the title kept.
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
        std::lock_guard guard(System().lock);
        w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // With wParam set, lParam points to a larger record whose first rectangle is the one to
      // change; without it, as during creation, lParam is the rectangle itself.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (r != nullptr) {
        std::lock_guard guard(System().lock);
        DefaultClientRect(w, r);
      }
      return 0;
    }
    case WM_NCHITTEST: return DefaultHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:  // quick presses on a bar's arrows each scroll
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        TrackWindowScrollBar(hwnd, int(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (wParam == HTMENU && message == WM_NCLBUTTONDOWN)
        TrackMenuBar(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
      return 0;
    case WM_NCPAINT: {
      DWORD style, exStyle;
      {
        std::lock_guard guard(System().lock);
        // Copied under the lock and painted without it, since painting takes the lock again
        // through other calls.
        style = w->style, exStyle = w->exStyle;
      }
      PaintFrame(hwnd, style, exStyle);
      return 0;
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      std::lock_guard guard(System().lock);
      w->text = text != nullptr ? text : L"";
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard guard(System().lock);
      return CopyText(w->text, reinterpret_cast<LPWSTR>(lParam), int(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard guard(System().lock);
      return LRESULT(w->text.size());
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits are for the platform's own use and are masked off before comparing.
      switch (wParam & 0xFFF0) {
        case SC_KEYMENU: {
          // Alt or F10: the menu bar of the top-level window, selected from the keyboard.
          HWND top = GetAncestor(hwnd, GA_ROOT);
          if (top != nullptr && GetMenu(top) != nullptr) TrackMenuBar(top, POINT{0, 0}, true);
          break;
        }
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 says that Alt was held. The command is posted, not sent, so the window is closed
      // only after this key message is finished.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      if (wParam == VK_F10) SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      // Any other key clears the flag: Alt down sets it, F4 down clears it, and letting Alt go
      // then opens no menu.
      tAltAlone = wParam == VK_MENU;
      return 0;
    case WM_SYSKEYUP:
      // Alt pressed and let go with no other key between selects the menu bar.
      if (wParam == VK_MENU && std::exchange(tAltAlone, false)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (pos == nullptr) return 0;
      RECT client;
      DWORD style;
      {
        std::lock_guard guard(System().lock);
        client = w->client;
        style = w->style;
      }
      // WM_MOVE and WM_SIZE come from here alone after a position change, so a procedure that
      // handles WM_WINDOWPOSCHANGED without passing it on does not get them.
      if (!(pos->flags & SWP_NOCLIENTMOVE))
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(client.left), WORD(client.top)));
      if (!(pos->flags & SWP_NOCLIENTSIZE)) {
        // Minimised is tested first, because a window can carry both state bits at once.
        const WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageW(hwnd, WM_SIZE, kind,
                     MAKELPARAM(WORD(client.right - client.left), WORD(client.bottom - client.top)));
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Painting nothing still matters: the BeginPaint and EndPaint pair validates the update
      // area, without which WM_PAINT would keep coming.
      if (BeginPaint(hwnd, &ps) != nullptr) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        std::lock_guard guard(System().lock);
        brush = w->cls != nullptr ? w->cls->background : nullptr;
      }
      // 0 tells the sender that the background was not erased, which is so when the class has no
      // brush.
      if (brush == nullptr || wParam == 0) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_SETCURSOR: {
      HWND parent = (w->style & WS_CHILD) ? GetParent(hwnd) : nullptr;
      // The parent is asked before the child's own cursor is used, and through its own default
      // handling so are the windows above it. The first that answers nonzero has settled the
      // cursor.
      if (parent != nullptr && SendMessageW(parent, WM_SETCURSOR, wParam, lParam) != 0) return TRUE;
      if (LOWORD(lParam) == HTCLIENT) {
        HCURSOR c;
        {
          std::lock_guard guard(System().lock);
          c = w->cls != nullptr ? w->cls->cursor : nullptr;
        }
        if (c != nullptr) {
          SetCursor(c);
          return TRUE;
        }
        return FALSE;
      }
      // Over the frame, and wherever else is not client area, the arrow is shown whatever the
      // class cursor is.
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent = (w->style & WS_CHILD) ? GetParent(hwnd) : nullptr;
      if (parent != nullptr) {
        const LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
        // An answer from a parent wins; the default to activate applies only when none gave one.
        if (r != 0) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      // A minimised window has no client area to type into, so it does not take the focus.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_CONTEXTMENU:
    case WM_HELP:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (w->style & WS_CHILD) {
        HWND parent = GetParent(hwnd);
        // Passed to the parent with the same parameters, so an unhandled message climbs from child
        // to parent until a procedure handles it or a window without WS_CHILD is reached.
        if (parent != nullptr) return SendMessageW(parent, message, wParam, lParam);
      }
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_NOTIFYFORMAT: return NFR_UNICODE;
    case WM_SETICON: {
      std::lock_guard guard(System().lock);
      HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      // The previous icon is returned and not destroyed here.
      return LRESULT(std::exchange(slot, reinterpret_cast<HICON>(lParam)));
    }
    case WM_GETICON: {
      std::lock_guard guard(System().lock);
      return LRESULT(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    default: return 0;
  }
}
