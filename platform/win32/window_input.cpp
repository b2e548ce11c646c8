// Injected input, key state, cursor, focus, activation, enabling, capture.
#include "platform/win32/window_input.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

// Milliseconds. TakeInputMessage pairs two presses up to and including this gap, and
// GetDoubleClickTime reports the same value.
constexpr UINT kDoubleClickTime = 500;
// LoadCursorW adds the cursor's numeric id to this, so 32512 (0x7F00) becomes the handle value
// 0x17F00.
constexpr uintptr_t kSystemCursorBase = 0x00010000;
constexpr DWORD kResourceNameNotFound = 1814;

// Atomic, as it is read and set without the process lock. DragDetect stops waiting for input once
// it is false.
std::atomic<bool> gDisplayAttached{false};

// Scan codes of the US layout (set 1) by virtual key.
struct ScanCode {
  BYTE vk;
  BYTE scan;
  // Sets bit 24 of a key message's lParam. It also tells apart two keys that share a scan code:
  // VK_OEM_2 and VK_DIVIDE both have 0x35.
  bool extended;
};
// Shift, Ctrl and Alt stand here under their generic codes only, so a left or right code has to go
// through GenericKey before a search.
constexpr ScanCode kScanCodes[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false}, {'4', 0x05, false},
    {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false}, {'8', 0x09, false}, {'9', 0x0A, false},
    {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false}, {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false},
    {VK_TAB, 0x0F, false}, {'Q', 0x10, false}, {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},
    {'T', 0x14, false}, {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {'A', 0x1E, false}, {'S', 0x1F, false}, {'D', 0x20, false}, {'F', 0x21, false},
    {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false}, {'K', 0x25, false}, {'L', 0x26, false},
    {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false}, {VK_OEM_3, 0x29, false}, {VK_SHIFT, 0x2A, false},
    {VK_OEM_5, 0x2B, false}, {'Z', 0x2C, false}, {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false},
    {'B', 0x30, false}, {'N', 0x31, false}, {'M', 0x32, false}, {VK_OEM_COMMA, 0x33, false},
    {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false}, {VK_MULTIPLY, 0x37, false}, {VK_MENU, 0x38, false},
    {VK_SPACE, 0x39, false}, {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false}, {VK_F2, 0x3C, false},
    {VK_F3, 0x3D, false}, {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false}, {VK_F6, 0x40, false}, {VK_F7, 0x41, false},
    {VK_F8, 0x42, false}, {VK_F9, 0x43, false}, {VK_F10, 0x44, false}, {VK_NUMLOCK, 0x45, false},
    {VK_SCROLL, 0x46, false}, {VK_HOME, 0x47, true}, {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true},
    {VK_SUBTRACT, 0x4A, false}, {VK_LEFT, 0x4B, true}, {VK_RIGHT, 0x4D, true}, {VK_ADD, 0x4E, false},
    {VK_END, 0x4F, true}, {VK_DOWN, 0x50, true}, {VK_NEXT, 0x51, true}, {VK_INSERT, 0x52, true},
    {VK_DELETE, 0x53, true}, {VK_F11, 0x57, false}, {VK_F12, 0x58, false}, {VK_DIVIDE, 0x35, true},
    {VK_APPS, 0x5D, true},
};

// The result points into the constant table and stays valid; a key without an entry gives nullptr,
// which callers must handle.
const ScanCode* FindScan(UINT vk) {
  for (const ScanCode& s : kScanCodes)
    if (s.vk == vk) return &s;
  return nullptr;
}

// The generic key that a left or right key also sets.
UINT GenericKey(UINT vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// Bit 0x80 means down and bit 1 is the toggle. The toggle flips only when a key goes from up to
// down, so auto-repeat leaves it alone: 0x00, press 0x81, release 0x01, press 0x80, release 0x00.
void SetKey(BYTE* keys, UINT vk, bool down) {
  // For a key without sides both entries are the same. The second pass then finds the key already
  // down and doesn't flip the toggle back.
  for (UINT k : {vk, GenericKey(vk)}) {
    if (k > 255) continue;
    if (down) {
      if (!(keys[k] & 0x80)) keys[k] ^= 1;
      keys[k] |= 0x80;
    } else {
      keys[k] &= BYTE(~0x80);
    }
  }
}

// Reads the state as it is now, so TakeInputMessage calls SetKey first: a WM_LBUTTONDOWN then
// carries MK_LBUTTON and the matching WM_LBUTTONUP doesn't.
WPARAM MouseKeyFlags(const BYTE* keys) {
  WPARAM f = 0;
  if (keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (keys[VK_XBUTTON1] & 0x80) f |= MK_XBUTTON1;
  if (keys[VK_XBUTTON2] & 0x80) f |= MK_XBUTTON2;
  if (keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// The button key a mouse message changes, and whether it presses it.
UINT ButtonOf(UINT message, WPARAM wParam, bool* down) {
  *down = false;
  // Each press case sets the flag and falls into its release case for the key. Moves and wheel
  // turns give 0, which callers read as no button. The X buttons share their messages, so the high
  // word of wParam tells which one it is.
  switch (message) {
    case WM_LBUTTONDOWN: *down = true; [[fallthrough]];
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN: *down = true; [[fallthrough]];
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN: *down = true; [[fallthrough]];
    case WM_MBUTTONUP: return VK_MBUTTON;
    case WM_XBUTTONDOWN: *down = true; [[fallthrough]];
    case WM_XBUTTONUP: return HIWORD(wParam) == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
    default: return 0;
  }
}

bool IsButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_XBUTTONDOWN;
}

// A range of 0 to 0 means no filter at all, as with PeekMessageW.
bool InRange(UINT message, UINT low, UINT high) {
  return (low == 0 && high == 0) || (low <= message && message <= high);
}

// The window a head event goes to, by the state now (process lock held).
HWND InputTargetLocked(const InputEvent& ev) {
  WindowSystem& s = System();
  // Keys and wheel turns are settled in this branch; moves and buttons go to the capture window or
  // to what lies under the pointer.
  if (!ev.mouse || ev.message == WM_MOUSEWHEEL || ev.message == WM_MOUSEHWHEEL) {
    if (ev.mouse && s.capture != nullptr && Lookup(s.capture) != nullptr) return s.capture;
    // The wheel turns what is under the pointer, as on the desktops of
    // today, when that window takes input; the focus otherwise.
    if (ev.mouse) {
      const uint32_t under = WindowFromPointLocked(ev.pt);
      if (under != 0) {
        // Climbs through the child windows to the one that holds them all. If that one is
        // disabled, the wheel goes on to the focus; otherwise it goes to the window under the
        // pointer itself, not to the one climbed to.
        uint32_t top = under;
        while (At(top)->parent != 0 && At(top)->parent != s.desktop && (At(top)->style & WS_CHILD)) top = At(top)->parent;
        if (!(At(top)->style & WS_DISABLED)) return HandleOf(under);
      }
    }
    // Keys follow the foreground window's thread: first its focus window, then its active window.
    // Stale handles are passed over, and with neither left the event has no target.
    Window* f = Lookup(s.foreground);
    if (f == nullptr) return nullptr;
    ThreadQueue* q = f->queue.load();
    if (q == nullptr) return nullptr;
    if (Lookup(q->focus) != nullptr) return q->focus;
    return Lookup(q->active) != nullptr ? q->active : nullptr;
  }
  if (s.capture != nullptr && Lookup(s.capture) != nullptr) return s.capture;
  return HandleOf(WindowFromPointLocked(ev.pt));
}

UINT NonClientMessage(UINT m) {
  if (m == WM_MOUSEMOVE) return WM_NCMOUSEMOVE;
  // The non-client messages keep the order of the client ones, so a fixed offset converts them:
  // WM_RBUTTONUP 0x205 - 0x201 + 0xA1 gives 0xA5, WM_NCRBUTTONUP. Double-click messages convert
  // the same way.
  return m - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
}

// The new focus is stored before any message goes out, so a WM_KILLFOCUS handler that asks
// GetFocus already sees it. The lock is let go before each SendMessageW, because handlers may call
// functions that take it.
void SendFocusChange(HWND old, HWND now) {
  ThreadQueue* q = CurrentQueue();
  {
    std::lock_guard guard(System().lock);
    q->focus = now;
  }
  if (old != nullptr && Lookup(old) != nullptr) SendMessageW(old, WM_KILLFOCUS, WPARAM(now), 0);
  bool still;
  {
    std::lock_guard guard(System().lock);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS would then reach a
    // window that no longer has it.
    still = q->focus == now;
  }
  if (now != nullptr && still && Lookup(now) != nullptr) SendMessageW(now, WM_SETFOCUS, WPARAM(old), 0);
}

}  // namespace

namespace kwin {

// Needs no lock: both coordinates come from one 64-bit load, so an old x never pairs with a new y.
POINT CursorNow() {
  const uint64_t v = System().cursorPacked.load(std::memory_order_relaxed);
  return POINT{LONG(uint32_t(v)), LONG(uint32_t(v >> 32))};
}

// Keeps the plain and the packed position equal, so a cursor move has to end here. The casts
// through uint32_t stop a negative x from spilling its sign into y: x 3 and y 2 pack to
// 0x0000000200000003.
void StoreCursorLocked(POINT pt) {
  System().cursorPos = pt;
  System().cursorPacked.store(uint64_t(uint32_t(pt.x)) | (uint64_t(uint32_t(pt.y)) << 32), std::memory_order_relaxed);
}

bool DisplayAttached() { return gDisplayAttached.load(); }
void SetDisplayAttached(bool attached) { gDisplayAttached.store(attached); }

// Only the head event counts. Input for this queue that stands behind another thread's event isn't
// pending yet, which keeps the order of input across threads.
bool InputPendingFor(ThreadQueue* q) {
  std::lock_guard guard(System().lock);
  if (System().input.empty()) return false;
  Window* w = Lookup(InputTargetLocked(System().input.front()));
  return w != nullptr && w->queue.load() == q;
}

// Turns the head event into a message in stages: find the target, hit-test it, take the event off
// the list, then update key state, activation, cursor and double-click record. The lock is free
// during each SendMessageW, so state is checked again afterwards. A continue means that the event
// is gone and the next one gets its turn; false means that nothing at the head is for this caller.
bool TakeInputMessage(ThreadQueue* q, HWND filter, UINT low, UINT high, bool remove, MSG* out) {
  WindowSystem& s = System();
  for (;;) {
    InputEvent ev;
    HWND target;
    {
      std::unique_lock guard(s.lock);
      if (s.input.empty()) return false;
      // A copy, because the lock is dropped before the event is removed and the list may change by
      // then.
      ev = s.input.front();
      target = InputTargetLocked(ev);
      Window* t = Lookup(target);
      if (t == nullptr) {
        // Nobody takes it; the key state still follows it, so that no key stays down.
        s.input.pop_front();
        bool down;
        if (!ev.mouse && ev.message != WM_CHAR)
          SetKey(q->keys, UINT(ev.wParam), ev.message == WM_KEYDOWN || ev.message == WM_SYSKEYDOWN);
        else if (const UINT button = ButtonOf(ev.message, ev.wParam, &down); button != 0)
          SetKey(q->keys, button, down);
        continue;
      }
      ThreadQueue* owner = t->queue.load();
      // The head belongs to another thread. It stays queued and its owner is woken; events behind
      // it may not overtake it, so this caller gets nothing.
      if (owner != q) {
        guard.unlock();
        WakeQueue(owner);
        return false;
      }
    }
    MSG m{target, ev.message, ev.wParam, ev.lParam, ev.time, ev.pt};
    // A key message names the key, not its side: the side stays in the key
    // state (GetKeyState of VK_RSHIFT, VK_RCONTROL...).
    if (!ev.mouse && ev.message != WM_CHAR) m.wParam = GenericKey(UINT(ev.wParam));
    // Captured mouse input and wheel turns skip the hit test and count as client area.
    LRESULT hit = HTCLIENT;
    const bool captured = GetCapture() == target;
    if (ev.mouse && ev.message != WM_MOUSEWHEEL && ev.message != WM_MOUSEHWHEEL && !captured) {
      // Hit-testing: a transparent answer hands the point to the parent.
      for (;;) {
        // The point goes out in screen coordinates, and again at every step up, until a window
        // gives an answer other than HTTRANSPARENT or its parent is the desktop.
        hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(WORD(ev.pt.x), WORD(ev.pt.y)));
        if (hit != HTTRANSPARENT) break;
        HWND parent = GetAncestor(target, GA_PARENT);
        if (parent == nullptr || parent == GetDesktopWindow()) break;
        target = parent;
      }
      m.hwnd = target;
    }
    {
      // The hit-test handlers ran without the lock and may have read input themselves. The serial
      // shows whether the head is still the event that was tested.
      std::lock_guard guard(s.lock);
      if (s.input.empty() || s.input.front().serial != ev.serial) continue;  // taken meanwhile
      if (!InRange(m.message, low, high)) return false;
      // A window filter also lets its descendants through. On a mismatch the event stays at the
      // head for a later call.
      if (filter != nullptr && filter != target && !IsDescendantLocked(IndexOf(filter), IndexOf(target))) return false;
      // A peek ends here, before key state, activation or the click record change, so the same
      // event can be looked at again.
      if (!remove) {
        *out = m;
        return true;
      }
      // From here on the event belongs to this call, and every later continue drops it for good.
      s.input.pop_front();
    }
    if (!ev.mouse) {
      SetKey(q->keys, UINT(ev.wParam), ev.message == WM_KEYDOWN || ev.message == WM_SYSKEYDOWN);
      if (ev.message == WM_CHAR) {
        *out = m;
        return true;
      }
      // Keys without a focus window go to the active window as system keys.
      if (target != q->focus && (m.message == WM_KEYDOWN || m.message == WM_KEYUP))
        m.message = m.message == WM_KEYDOWN ? WM_SYSKEYDOWN : WM_SYSKEYUP;
      *out = m;
      return true;
    }
    bool down;
    const UINT button = ButtonOf(ev.message, ev.wParam, &down);
    if (button != 0) SetKey(q->keys, button, down);
    if (ev.message == WM_MOUSEWHEEL || ev.message == WM_MOUSEHWHEEL) {
      // The high word keeps the wheel delta and the low word gets the held keys: one notch of 120
      // with Ctrl down gives 0x00780008. Unlike client mouse messages, the point stays in screen
      // coordinates.
      m.wParam = (ev.wParam & 0xFFFF0000) | MouseKeyFlags(q->keys);
      m.lParam = MAKELPARAM(WORD(ev.pt.x), WORD(ev.pt.y));
      *out = m;
      return true;
    }
    HWND top = GetAncestor(target, GA_ROOT);
    if (!IsWindowEnabled(top) && !captured) continue;  // a disabled window takes no clicks
    // Only a press outside capture, on a window tree that isn't active, asks WM_MOUSEACTIVATE. It
    // goes to the window that was hit and names the top-level window that would become active.
    if (IsButtonDown(ev.message) && top != nullptr && top != q->active && !captured) {
      const LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(WORD(hit), WORD(ev.message)));
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) ActivateWindow(top, WA_CLICKACTIVE);
      // The two "eat" answers swallow the press, whether or not it activated the window.
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) continue;
    }
    if (!captured && Lookup(target) != nullptr)
      SendMessageW(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(WORD(hit), WORD(ev.message)));
    // The activation and cursor handlers may have destroyed the target, and the click then goes
    // nowhere.
    if (Lookup(target) == nullptr) continue;
    UINT message = ev.message;
    if (IsButtonDown(message)) {
      const bool dblclks = (GetClassLongPtrW(target, GCL_STYLE) & CS_DBLCLKS) != 0;
      // The double-click size is a full width and height centred on the first press, hence the
      // halves: a width of 4 allows 2 pixels to either side.
      const bool close = std::abs(ev.pt.x - q->lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                         std::abs(ev.pt.y - q->lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      // Measured on the clock that stamped both presses when one did: the
      // server's times of its events, however late the thread read them.
      const DWORD since = ev.stamp.source == q->lastClickStamp.source ? ev.stamp.time - q->lastClickStamp.time
                                                                      : ev.time - q->lastClickTime;
      if (dblclks && q->lastClickMessage == message && q->lastClickWindow == target && since <= kDoubleClickTime &&
          close) {
        // The distance from press to double-click is 2 for every button, so the left button's pair
        // serves them all: WM_RBUTTONDOWN 0x204 becomes 0x206.
        message = message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
        // Clearing the record makes a third quick press a plain press again, which can start a new
        // pair.
        q->lastClickMessage = 0;
      } else {
        q->lastClickMessage = message, q->lastClickWindow = target, q->lastClickTime = ev.time;
        q->lastClickStamp = ev.stamp, q->lastClickPoint = ev.pt;
      }
    }
    if (q->leaveTracked != nullptr && (q->leaveTracked != target || hit != HTCLIENT)) {
      // The mouse left the tracked window: it hears of it once.
      PostMessageW(q->leaveTracked, WM_MOUSELEAVE, 0, 0);
      q->leaveTracked = nullptr;
    }
    // Outside the client area wParam carries the hit code and lParam the screen point; inside it,
    // wParam carries the held keys and lParam the point relative to the window.
    if (hit != HTCLIENT) {
      m.message = NonClientMessage(message);
      m.wParam = WPARAM(hit);
      m.lParam = MAKELPARAM(WORD(ev.pt.x), WORD(ev.pt.y));
    } else {
      POINT local = ev.pt;
      ScreenToClient(target, &local);
      m.message = message;
      // The high word is kept because it names the button of an X button message.
      m.wParam = (ev.wParam & 0xFFFF0000) | MouseKeyFlags(q->keys);
      m.lParam = MAKELPARAM(WORD(local.x), WORD(local.y));
    }
    *out = m;
    return true;
  }
}

// Drops every reference that input handling holds to the window, in the queues of all threads and
// not just the caller's. It sends no messages; ActivateOtherWindow is what passes focus and
// activation on.
void ForgetWindowInput(HWND hwnd) {
  std::lock_guard guard(System().lock);
  WindowSystem& s = System();
  for (ThreadQueue* q : s.queues) {
    if (q->focus == hwnd) q->focus = nullptr;
    if (q->active == hwnd) q->active = nullptr;
    if (q->lastClickWindow == hwnd) q->lastClickWindow = nullptr;
    if (q->leaveTracked == hwnd) q->leaveTracked = nullptr;
  }
  if (s.foreground == hwnd) s.foreground = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
}

// Works on the top-level window that holds hwnd, so a child may be passed. The order is hook, new
// active window, messages to the old one, messages to the new one, then the focus. It gives the
// focus to no window itself and only takes it from one outside the new active window.
void ActivateWindow(HWND hwnd, WORD how) {
  ThreadQueue* q = CurrentQueue();
  HWND old;
  {
    std::lock_guard guard(System().lock);
    Window* w = Lookup(hwnd);
    if (w == nullptr) return;
    const uint32_t top = TopLevelOfLocked(IndexOf(hwnd));
    hwnd = HandleOf(top);
    w = At(top);
    // Message-only windows have no place on the desktop and are never activated.
    if (w->parent == System().messageRoot) return;
    // Another thread's active window isn't changed from here; the window only becomes the
    // foreground one, and no message is sent.
    if (w->queue.load() != q) {
      System().foreground = hwnd;
      return;
    }
    old = q->active;
    System().foreground = hwnd;
    if (old == hwnd) return;
  }
  // A non-zero answer from a hook vetoes the activation before the queue's active window changes
  // or a message goes out.
  if (AnyHooks() && CallHooks(WH_CBT, HCBT_ACTIVATE, WPARAM(hwnd), 0) != 0) return;
  {
    std::lock_guard guard(System().lock);
    q->active = hwnd;
    Window* w = Lookup(hwnd);
    // The owner remembers which of its popups was active last.
    if (w != nullptr && w->owner != 0) At(w->owner)->lastActivePopup = IndexOf(hwnd);
  }
  if (old != nullptr && Lookup(old) != nullptr) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    // The high word tells whether the window is minimized, and lParam names the other window of
    // the change.
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, WORD(IsIconic(old))), LPARAM(hwnd));
  }
  // The handlers of the old window may have activated something else or destroyed this one; the
  // new window then hears nothing.
  if (GetActiveWindow() != hwnd || Lookup(hwnd) == nullptr) return;
  SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, WORD(IsIconic(hwnd))), LPARAM(old));
  // The focus leaves a window that is no longer active.
  HWND focus = GetFocus();
  if (focus != nullptr && focus != hwnd && !IsChild(hwnd, focus) && GetActiveWindow() == hwnd)
    SendFocusChange(focus, nullptr);
}

// Passes on what hwnd holds: the focus if it lies in hwnd or below it, and activation if hwnd is
// the active window. Everything is picked under the lock first, and the messages go out after it
// is released.
void ActivateOtherWindow(HWND hwnd) {
  ThreadQueue* q = CurrentQueue();
  HWND next = nullptr;
  HWND focus = nullptr;
  bool wasActive;
  {
    std::lock_guard guard(System().lock);
    Window* w = Lookup(hwnd);
    if (w == nullptr) return;
    const uint32_t index = IndexOf(hwnd);
    if (q->focus != nullptr && (q->focus == hwnd || (Lookup(q->focus) && IsDescendantLocked(index, IndexOf(q->focus)))))
      focus = q->focus;
    wasActive = q->active == hwnd;
    if (wasActive) {
      // A successor must be a live, visible, enabled window of the same thread that isn't being
      // destroyed. hwnd is excluded because it may still pass all the other tests.
      auto usable = [&](uint32_t c) {
        const Window* o = At(c);
        return c != index && o->handle.load() != 0 && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) &&
               !o->destroying && o->queue.load() == q;
      };
      // The owner comes first; otherwise the first usable top-level window in the desktop's child
      // list is taken.
      if (w->owner != 0 && usable(w->owner)) next = HandleOf(w->owner);
      for (uint32_t c = At(System().desktop)->firstChild; c != 0 && next == nullptr; c = At(c)->next)
        if (usable(c)) next = HandleOf(c);
    }
  }
  if (focus != nullptr) {
    HWND parent = nullptr;
    {
      // The focus moves to the parent only when hwnd is a true child window. For a top-level
      // window, or when the parent is itself being destroyed, it becomes null.
      std::lock_guard guard(System().lock);
      Window* f = Lookup(focus);
      if (f != nullptr && focus != hwnd && (f->style & WS_CHILD)) {
        Window* w = Lookup(hwnd);
        if (w != nullptr && (w->style & WS_CHILD) && !IsTopLevelLocked(w)) parent = HandleOf(w->parent);
      } else if (focus == hwnd && (Lookup(hwnd)->style & WS_CHILD) && !IsTopLevelLocked(Lookup(hwnd))) {
        parent = HandleOf(Lookup(hwnd)->parent);
      }
      if (parent != nullptr && Lookup(parent) != nullptr && Lookup(parent)->destroying) parent = nullptr;
    }
    SendFocusChange(focus, parent);
  }
  if (!wasActive) return;
  if (next != nullptr) {
    // ActivateWindow sends the deactivation messages to hwnd as the old active window, so they
    // aren't sent here.
    ActivateWindow(next, WA_ACTIVE);
    return;
  }
  {
    // With no successor the thread ends up without an active window, and hwnd gets its
    // deactivation messages from here, with no other window named in lParam.
    std::lock_guard guard(System().lock);
    q->active = nullptr;
    if (System().foreground == hwnd) System().foreground = nullptr;
  }
  SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0);
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
}

// Lets go of modifiers that held, indexed by virtual key, doesn't show as down. It only clears
// down bits: it never presses a key, leaves the toggles alone and queues no messages.
void ReleaseModifiersNotHeld(const bool held[256]) {
  static constexpr UINT kModifiers[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN};
  bool keep[256] = {};
  // A held side also keeps its generic key: with only VK_RSHIFT held, VK_RSHIFT and VK_SHIFT stay
  // while VK_LSHIFT is released.
  for (UINT vk = 0; vk < 256; ++vk)
    if (held[vk]) keep[vk] = keep[GenericKey(vk)] = true;
  WindowSystem& s = System();
  std::lock_guard guard(s.lock);
  auto release = [&](BYTE* keys) {
    for (UINT vk : kModifiers)
      if (!keep[vk]) keys[vk] &= BYTE(~0x80);
    for (UINT vk : {UINT(VK_SHIFT), UINT(VK_CONTROL), UINT(VK_MENU)})
      if (!keep[vk]) keys[vk] &= BYTE(~0x80);
  };
  release(s.asyncKeys);
  // The queues keep key states of their own, so clearing only the asynchronous one would leave
  // GetKeyState reporting a stuck modifier.
  for (ThreadQueue* q : s.queues) release(q->keys);
}

}  // namespace kwin

UINT SendInput(UINT count, const INPUT* inputs, int size) {
  // The size guards against a caller built with another INPUT layout.
  if (inputs == nullptr || size != int(sizeof(INPUT))) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const DWORD time = MessageTime();
  // Events from here carry stamp source 0 and the same time in both clocks.
  return QueueStampedInput(count, inputs, time, InputStamp{0, time});
}

// Adds the whole batch under one lock, so no other thread's input lands in between. Messages are
// built from the asynchronous key state, which moves on here at once, while each thread's own
// state follows when TakeInputMessage removes the event.
UINT kwin::QueueStampedInput(UINT count, const INPUT* inputs, DWORD time, InputStamp stamp) {
  WindowSystem& s = System();
  {
    std::lock_guard guard(s.lock);
    auto push = [&](UINT message, WPARAM wParam, LPARAM lParam, bool mouse) {
      // Each event keeps the cursor position of its own moment, and the serial by which
      // TakeInputMessage recognises it later.
      s.input.push_back(InputEvent{message, wParam, lParam, time, s.cursorPos, mouse, ++s.inputSerial, stamp});
    };
    for (UINT i = 0; i < count; ++i) {
      const INPUT& in = inputs[i];
      if (in.type == INPUT_KEYBOARD) {
        const KEYBDINPUT& k = in.ki;
        // A Unicode input is a finished character: its press becomes one WM_CHAR, its release
        // nothing, and no key state changes here.
        if (k.dwFlags & KEYEVENTF_UNICODE) {
          if (!(k.dwFlags & KEYEVENTF_KEYUP)) push(WM_CHAR, k.wScan, 1, false);
          continue;
        }
        const UINT vk = k.wVk;
        const bool up = (k.dwFlags & KEYEVENTF_KEYUP) != 0;
        // Has to be read before SetKey below, or every press would look like a repeat.
        const bool wasDown = (s.asyncKeys[GenericKey(vk) & 0xFF] & 0x80) != 0;
        const ScanCode* sc = FindScan(GenericKey(vk));
        // The Alt key itself counts as Alt, since its press isn't in the key state yet at this
        // point.
        const bool alt = (s.asyncKeys[VK_MENU] & 0x80) != 0 || GenericKey(vk) == VK_MENU;
        const bool ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
        // The lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
        // then extended (24), Alt (29), down before (30) and release (31). Releasing A, scan 0x1E,
        // without Alt gives 0xC01E0001.
        LPARAM l = 1 | (LPARAM(sc != nullptr ? sc->scan : k.wScan) << 16);
        if ((sc != nullptr && sc->extended) || (k.dwFlags & KEYEVENTF_EXTENDEDKEY)) l |= LPARAM(1) << 24;
        if (alt && !ctrl) l |= LPARAM(1) << 29;
        if (wasDown || up) l |= LPARAM(1) << 30;
        if (up) l |= LPARAM(1) << 31;
        // Alt makes a key a system key, but not together with Ctrl; F10 is one even alone.
        const bool system = (alt && !ctrl) || GenericKey(vk) == VK_F10;
        const UINT message = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
        SetKey(s.asyncKeys, vk, !up);
        // The left or right code is queued as it came, so the thread's key state can record the
        // side; TakeInputMessage puts the generic code in the message.
        push(message, vk, LPARAM(DWORD(l)), false);
      } else if (in.type == INPUT_MOUSE) {
        const MOUSEINPUT& mi = in.mi;
        // The move is handled first, so a button in the same input is queued at the new position.
        // Absolute coordinates are taken as pixels, and the result is clamped to the screen.
        if (mi.dwFlags & MOUSEEVENTF_MOVE) {
          if (mi.dwFlags & MOUSEEVENTF_ABSOLUTE)
            s.cursorPos = POINT{mi.dx, mi.dy};
          else
            s.cursorPos = POINT{s.cursorPos.x + mi.dx, s.cursorPos.y + mi.dy};
          StoreCursorLocked(POINT{std::clamp(s.cursorPos.x, LONG(0), LONG(ScreenWidth() - 1)),
                                  std::clamp(s.cursorPos.y, LONG(0), LONG(ScreenHeight() - 1))});
          push(WM_MOUSEMOVE, 0, 0, true);
        }
        struct Button {
          DWORD flag;
          UINT message;
          UINT vk;
        };
        // The order counts when one input carries several flags: a left press and release together
        // are queued as press, then release.
        static constexpr Button kButtons[] = {
            {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN, VK_LBUTTON},  {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP, VK_LBUTTON},
            {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN, VK_RBUTTON}, {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP, VK_RBUTTON},
            {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN, VK_MBUTTON}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP, VK_MBUTTON},
        };
        for (const Button& b : kButtons)
          if (mi.dwFlags & b.flag) {
            SetKey(s.asyncKeys, b.vk, b.message == WM_LBUTTONDOWN || b.message == WM_RBUTTONDOWN ||
                                          b.message == WM_MBUTTONDOWN);
            push(b.message, 0, 0, true);
          }
        if (mi.dwFlags & (MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP)) {
          const WORD which = WORD(mi.mouseData) == XBUTTON2 ? XBUTTON2 : XBUTTON1;
          const bool pressed = (mi.dwFlags & MOUSEEVENTF_XDOWN) != 0;
          SetKey(s.asyncKeys, which == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1, pressed);
          // The high word names the button, where ButtonOf looks for it.
          push(pressed ? WM_XBUTTONDOWN : WM_XBUTTONUP, MAKEWPARAM(0, which), 0, true);
        }
        // WORD keeps the sign pattern of the delta: -120 becomes 0xFF88, which
        // GET_WHEEL_DELTA_WPARAM reads back as -120.
        if (mi.dwFlags & MOUSEEVENTF_WHEEL) push(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(mi.mouseData)), 0, true);
        if (mi.dwFlags & MOUSEEVENTF_HWHEEL) push(WM_MOUSEHWHEEL, MAKEWPARAM(0, WORD(mi.mouseData)), 0, true);
      } else {
        return SetLastError(ERROR_INVALID_PARAMETER), i;
      }
    }
  }
  // The target is worked out only when an event is taken, so every queue is woken to look, after
  // the lock is released.
  WakeAllQueues();
  return count;
}

// The state as of the last input this thread took, not the newest; GetAsyncKeyState gives that
// one. Down sets the top bit, so the result is negative, and the toggle is the lowest bit: 0x81
// gives 0x8001.
SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  const BYTE k = CurrentQueue()->keys[vk];
  return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

BOOL GetKeyboardState(BYTE* keys) {
  if (keys == nullptr) return FALSE;
  // The caller's buffer must hold the whole table, one byte for each virtual key, in the raw form
  // that SetKey writes.
  std::copy(std::begin(CurrentQueue()->keys), std::end(CurrentQueue()->keys), keys);
  return TRUE;
}

// This state changes as soon as input is queued, even if no thread has read it. Only the down bit
// is reported, without the toggle.
SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard guard(System().lock);
  return SHORT((System().asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
  if (mapType == 0) {
    const ScanCode* s = FindScan(GenericKey(code));
    return s != nullptr ? s->scan : 0;
  }
  if (mapType == 1) {
    // Extended entries are passed over, so 0x35 gives VK_OEM_2 and not VK_DIVIDE, and 0x47, which
    // only VK_HOME has, gives 0.
    for (const ScanCode& s : kScanCodes)
      if (s.scan == code && !s.extended) return s.vk;
  }
  return 0;
}

// The low byte is the virtual key, the high byte the modifiers that type the character with it:
// 'a' gives 0x41 and 'A' gives 0x141.
SHORT VkKeyScanW(WCHAR ch) {
  constexpr int kShift = 0x100, kCtrl = 0x200;
  if (ch >= L'a' && ch <= L'z') return SHORT(ch - L'a' + 'A');
  if (ch >= L'A' && ch <= L'Z') return SHORT(kShift | ch);
  if (ch >= L'0' && ch <= L'9') return SHORT(ch);
  // Control characters typed with Ctrl and a letter, save those of keys
  // of their own below.
  const bool ownKey = ch == L'\b' || ch == L'\t' || ch == L'\r' || ch == 0x1B;
  // Character 3 gives 0x243, Ctrl with 'C'. Backspace, Tab, Return and Escape go on to the table,
  // where they need no modifier.
  if (ch >= 1 && ch <= 26 && !ownKey) return SHORT(kCtrl | ('A' + ch - 1));
  struct Pair {
    UINT vk;
    wchar_t plain, shifted;
  };
  static constexpr Pair kKeys[] = {
      {VK_OEM_1, L';', L':'},     {VK_OEM_PLUS, L'=', L'+'},   {VK_OEM_COMMA, L',', L'<'}, {VK_OEM_MINUS, L'-', L'_'},
      {VK_OEM_PERIOD, L'.', L'>'}, {VK_OEM_2, L'/', L'?'},     {VK_OEM_3, L'`', L'~'},     {VK_OEM_4, L'[', L'{'},
      {VK_OEM_5, L'\\', L'|'},    {VK_OEM_6, L']', L'}'},      {VK_OEM_7, L'\'', L'"'},    {VK_SPACE, L' ', 0},
      {VK_RETURN, L'\r', 0},      {VK_TAB, L'\t', 0},          {VK_BACK, L'\b', 0},         {VK_ESCAPE, 0x1B, 0},
  };
  for (const Pair& p : kKeys) {
    if (p.plain == ch) return SHORT(p.vk);
    if (p.shifted == ch) return SHORT(kShift | p.vk);
  }
  // The position in the string is the digit whose key types the character: '@' stands at 2 and
  // gives 0x132.
  static constexpr wchar_t kShiftedDigits[] = L")!@#$%^&*(";
  for (int i = 0; i < 10; ++i)
    if (kShiftedDigits[i] == ch) return SHORT(kShift | ('0' + i));
  // Both bytes are then 0xFF, the mark for a character that no key types.
  return -1;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard guard(System().lock);
  // Only the position is stored; no WM_MOUSEMOVE is queued, unlike a move through
  // QueueStampedInput.
  StoreCursorLocked(POINT{std::clamp(x, 0, ScreenWidth() - 1), std::clamp(y, 0, ScreenHeight() - 1)});
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(System().lock);
  *point = System().cursorPos;
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard guard(System().lock);
  return std::exchange(System().cursor, cursor);
}

HCURSOR GetCursor() {
  std::lock_guard guard(System().lock);
  return System().cursor;
}

int ShowCursor(BOOL show) {
  std::lock_guard guard(System().lock);
  // Returns the count after the change, so calls that show and hide have to balance.
  return show ? ++System().cursorShowCount : --System().cursorShowCount;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance == nullptr && name != nullptr && IS_INTRESOURCE(name)) {
    const ULONG_PTR id = ULONG_PTR(name);
    // The predefined cursors need no module. Their handle is just a number made from the id, and
    // ids outside these ranges fall through to the error below.
    if ((id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32651 && id != 32647))
      return reinterpret_cast<HCURSOR>(kSystemCursorBase + id);
  }
  // A module's own cursors, under numeric ids.
  if (instance != nullptr && name != nullptr && IS_INTRESOURCE(name))
    return LoadModuleCursor(instance, UINT(ULONG_PTR(name)));
  SetLastError(kResourceNameNotFound);
  return nullptr;
}

// Returns the window that had the focus before, or null on failure as well as when there was none.
// The window must belong to the calling thread, and its top-level window becomes active before it
// gets the focus.
HWND SetFocus(HWND hwnd) {
  ThreadQueue* q = CurrentQueue();
  HWND old;
  {
    std::lock_guard guard(System().lock);
    old = q->focus;
  }
  if (hwnd == nullptr) {
    if (old != nullptr) SendFocusChange(old, nullptr);
    return old;
  }
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return nullptr;
  if (w->queue.load() != q) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  if (hwnd == old) return old;
  // A hook can veto the change, and nothing has been altered by then.
  if (AnyHooks() && CallHooks(WH_CBT, HCBT_SETFOCUS, WPARAM(hwnd), LPARAM(old)) != 0) return nullptr;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (top != nullptr && top != GetActiveWindow()) {
    ActivateWindow(top, WA_ACTIVE);
    // Activation may have been vetoed or redirected by a handler; the focus then stays out of this
    // window.
    if (GetActiveWindow() != top) return nullptr;
    std::lock_guard guard(System().lock);
    // The handlers that ran during activation may have moved the focus, so the old value is read
    // again. If they already gave it to hwnd, no second change is sent.
    old = q->focus;
  }
  if (Lookup(hwnd) == nullptr) return nullptr;
  if (old != hwnd) SendFocusChange(old, hwnd);
  return old;
}

HWND GetFocus() {
  ThreadQueue* q = CurrentQueue();
  std::lock_guard guard(System().lock);
  // A handle whose window is gone is reported as null.
  return Lookup(q->focus) != nullptr ? q->focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  if (LookupOrFail(hwnd) == nullptr) return nullptr;
  HWND old = GetActiveWindow();
  ActivateWindow(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  ThreadQueue* q = CurrentQueue();
  std::lock_guard guard(System().lock);
  return Lookup(q->active) != nullptr ? q->active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (LookupOrFail(hwnd) == nullptr) return FALSE;
  ActivateWindow(hwnd, WA_ACTIVE);
  // TRUE says that the handle was valid, not that the window became active, since a hook may have
  // refused it.
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard guard(System().lock);
  return Lookup(System().foreground) != nullptr ? System().foreground : nullptr;
}

// Returns whether the window was disabled before the call, not whether the call succeeded. The
// style changes before any message goes out, so handlers already see the new state.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard guard(System().lock);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // No change means no messages either.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
  }
  if (!enable) {
    // A disabled window must not hold on to input, so its modes are cancelled first, then the
    // focus in it or below it and its capture are given up.
    SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
    HWND focus = GetFocus();
    if (focus != nullptr && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(hwnd);
  // Looks at this window's own style only; a disabled parent doesn't show here.
  return w != nullptr && !(w->style & WS_DISABLED);
}

// One capture serves the whole window system. The new holder is stored first, then the former one
// is told who took it; setting the same window again sends nothing.
HWND SetCapture(HWND hwnd) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return nullptr;
  HWND old;
  {
    std::lock_guard guard(System().lock);
    old = System().capture;
    System().capture = hwnd;
  }
  if (old != nullptr && old != hwnd && Lookup(old) != nullptr) SendMessageW(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard guard(System().lock);
    // Cleared before the message, so a WM_CAPTURECHANGED handler already finds no capture.
    old = std::exchange(System().capture, nullptr);
  }
  if (old != nullptr && Lookup(old) != nullptr) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard guard(System().lock);
  Window* w = Lookup(System().capture);
  // Capture held by another thread's window is reported as null.
  return w != nullptr && w->queue.load() == CurrentQueue() ? System().capture : nullptr;
}

UINT GetDoubleClickTime() { return kDoubleClickTime; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* request) {
  if (request == nullptr || request->cbSize != sizeof(TRACKMOUSEEVENT)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  ThreadQueue* q = CurrentQueue();
  if (request->dwFlags & TME_QUERY) {
    // A query changes nothing but the request, which comes back with the window this thread
    // tracks, if there is one.
    request->dwFlags = q->leaveTracked != nullptr ? TME_LEAVE : 0;
    request->hwndTrack = q->leaveTracked;
    return TRUE;
  }
  // Leave tracking is the only kind offered; a request without it, such as hover alone, fails.
  if (!(request->dwFlags & TME_LEAVE)) return SetLastError(ERROR_INVALID_FLAGS), FALSE;
  if (request->dwFlags & TME_CANCEL) {
    // Cancelling for a window that isn't the tracked one has no effect.
    if (q->leaveTracked == request->hwndTrack) q->leaveTracked = nullptr;
    return TRUE;
  }
  Window* w = LookupOrFail(request->hwndTrack);
  if (w == nullptr) return FALSE;
  if (w->queue.load() != q) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  // A window the mouse is not over hears at once that it has left.
  POINT cursor = CursorNow();
  if (WindowFromPoint(cursor) != request->hwndTrack) {
    PostMessageW(request->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  // Each thread tracks one window, and a new request replaces it. TakeInputMessage clears it when
  // it posts WM_MOUSELEAVE, so it has to be asked for again.
  q->leaveTracked = request->hwndTrack;
  return TRUE;
}

// Runs its own message loop until the pointer leaves the drag rectangle (TRUE) or something else
// ends the wait (FALSE). The capture brings moves outside the window here too.
BOOL DragDetect(HWND hwnd, POINT point) {
  if (LookupOrFail(hwnd) == nullptr) return FALSE;
  RECT drag{point.x, point.y, point.x, point.y};
  InflateRect(&drag, GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG));
  SetCapture(hwnd);
  BOOL result = FALSE;
  for (;;) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!DisplayAttached()) break;  // no more input will come
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message was removed from the queue, so it is posted again for the outer loop to
      // end on.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      // The move is relative to its window, while the rectangle lies in screen coordinates around
      // the given point.
      ClientToScreen(msg.hwnd, &pt);
      if (!PtInRect(&drag, pt)) {
        result = TRUE;
        break;
      }
      continue;
    }
    // Letting go of the left button, pressing the right one or pressing any key means that this is
    // no drag.
    if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN || msg.message == WM_KEYDOWN ||
        msg.message == WM_SYSKEYDOWN)
      break;
    // Other mouse and key messages are swallowed while waiting; everything else is dispatched
    // below, so painting and timers go on.
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
      continue;
    DispatchMessageW(&msg);
    // A dispatched handler may have taken the capture away, which ends the wait.
    if (GetCapture() != hwnd) break;
  }
  // Capture that has passed to another window in the meantime is left alone.
  if (GetCapture() == hwnd) ReleaseCapture();
  return result;
}
