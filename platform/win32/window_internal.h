// The shared state of the window layer: window records in a slot table,
// window classes, the atom table, the thread message queues and the input
// state. Only the layer's own sources include this header.
//
// Locking: one process-wide mutex (WindowSystem::lock) guards the tree, the
// window records, classes, atoms, hooks and the input state; each queue has
// its own mutex for what other threads put into it. The process lock is
// taken before a queue lock, never the other way round, and no lock is held
// while a window procedure, hook or timer procedure runs. The handle,
// procedure and queue of a record are atomics, so that a message sent to a
// window of the calling thread reaches its procedure without taking a lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/user_types.h"

struct IDropTarget;
struct IDataObject;
struct INPUT;
#include "platform/win32/window_styles.h"

// The layer's internals are not exported from the library, so that calls
// among them need no indirection.
#pragma GCC visibility push(hidden)

#include "platform/win32/display_backend.h"

namespace kwin {

struct ThreadQueue;

// A handle is (generation << kIndexBits) | slot index; generations start at
// 1, so no handle collides with the special handle values below 0x10000.
inline constexpr uint32_t kIndexBits = 18;
inline constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
inline constexpr uint32_t kGenerationMask = (1u << 13) - 1;
inline constexpr uint32_t kChunkBits = 10;
inline constexpr uint32_t kChunkSize = 1u << kChunkBits;
inline constexpr uint32_t kMaxChunks = (kIndexMask + 1) / kChunkSize;

struct WindowClass {
  ATOM atom = 0;
  std::wstring name;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtraBytes = 0;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ULONG_PTR menuName = 0;
  std::vector<uint8_t> classExtra;
  bool system = false;
  int windows = 0;
};

struct WindowProp {
  ATOM atom;
  HANDLE value;
};

struct Window {
  std::atomic<uint32_t> handle{0};
  std::atomic<WNDPROC> proc{nullptr};
  std::atomic<ThreadQueue*> queue{nullptr};

  uint32_t generation = 0;
  WindowClass* cls = nullptr;
  // Tree links as slot indexes (0: none). Siblings are in Z order, first on top.
  uint32_t parent = 0, owner = 0, firstChild = 0, lastChild = 0, next = 0, prev = 0;
  DWORD style = 0, exStyle = 0;
  UINT_PTR id = 0;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;
  RECT rect{};    // window rectangle in the parent's client coordinates
  RECT client{};  // client rectangle in the parent's client coordinates
  std::wstring text;
  HICON iconBig = nullptr, iconSmall = nullptr;
  std::vector<WindowProp> props;

  RECT normalRect{};  // the restored rectangle (parent client coordinates)
  POINT minPos{-1, -1}, maxPos{-1, -1};
  bool restoreToMaximized = false;

  RECT update{};  // the bounding box of the pending update area (client coordinates)
  bool updatePending = false;
  bool erasePending = false;
  bool internalPaint = false;

  // The frame a window manager draws around a shown top-level window, outside
  // its X11 window (left, top, right, bottom widths), once the manager said.
  RECT managerFrame{};
  bool managerFrameKnown = false;

  // A layered window's opacity (LWA_ALPHA) and colour key (LWA_COLORKEY).
  BYTE layeredAlpha = 255;
  COLORREF layeredKey = 0;
  DWORD layeredFlags = 0;

  bool destroying = false;  // DestroyWindow has begun
  bool destroyMessageSent = false;
  uint32_t lastActivePopup = 0;
};

// A message sent to a window of another thread.
struct SentPacket {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;    // the answer is there (under the sender queue's lock)
  bool noWait = false;  // SendNotifyMessage: nobody waits
  ThreadQueue* sender = nullptr;
};

// When an input event happened on the clock that stamped it: the layer's
// own (source 0) or a display connection's (its number), whose events are
// stamped by the server as they happen, however late they are read. Two
// stamps of one source are compared; of two sources, the message times.
struct InputStamp {
  uint32_t source = 0;
  DWORD time = 0;
};

// Hardware input from SendInput, waiting in the system's one input stream
// until the thread of its target takes it; the target is chosen when it is
// taken (keys: the focus; mouse: the capture or the window under the cursor).
struct InputEvent {
  UINT message;  // WM_KEYDOWN, WM_KEYUP or a client mouse message
  WPARAM wParam;  // keys: the virtual key; mouse: XBUTTON or wheel data in the high word
  LPARAM lParam;  // keys: the key flags
  DWORD time;  // the message time, on the layer's clock
  POINT pt;  // the cursor in screen coordinates
  bool mouse;
  uint64_t serial;
  InputStamp stamp;  // double clicks are measured on it
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  ULONGLONG due;
  TIMERPROC proc;
};

struct Hook {
  int kind;
  HOOKPROC proc;
  HHOOK handle;
  DWORD threadId;  // 0: every thread
};

struct ThreadQueue {
  std::mutex lock;
  std::condition_variable wake;
  DWORD threadId = 0;
  bool alive = true;

  // Under `lock`.
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentPacket>> sent;
  bool quit = false;
  int quitCode = 0;
  uint64_t wakeCount = 0;  // bumped by every wake, so that a waiter sees news

  // Under the process lock.
  std::vector<uint32_t> paintPending;  // windows of this thread with an update area
  HWND focus = nullptr, active = nullptr;

  // Touched only by the owning thread.
  std::vector<Timer> timers;
  BYTE keys[256] = {};
  MSG current{};
  std::shared_ptr<SentPacket> inSend;  // the cross-thread message being handled
  UINT_PTR nextThreadTimerId = 0x7FFF;
  UINT lastClickMessage = 0;
  HWND lastClickWindow = nullptr;
  DWORD lastClickTime = 0;
  InputStamp lastClickStamp;
  POINT lastClickPoint{};
  HWND leaveTracked = nullptr;  // TrackMouseEvent(TME_LEAVE)
};

struct WindowSystem {
  std::mutex lock;
  std::atomic<Window*> chunks[kMaxChunks] = {};
  uint32_t slotCount = 1;  // slot 0 is never used
  std::deque<uint32_t> freeSlots;
  uint32_t desktop = 0;
  uint32_t messageRoot = 0;

  std::vector<std::unique_ptr<WindowClass>> classes;
  std::unordered_map<std::wstring, ATOM> atoms;  // folded name to atom
  std::vector<std::wstring> atomNames;           // atom - 0xC000 to name

  std::vector<ThreadQueue*> queues;  // live queues
  std::vector<ThreadQueue*> spareQueues;

  HWND foreground = nullptr;
  HWND capture = nullptr;
  POINT cursorPos{0, 0};  // written through StoreCursorLocked
  std::atomic<uint64_t> cursorPacked{0};
  BYTE asyncKeys[256] = {};
  HCURSOR cursor = nullptr;
  int cursorShowCount = 0;
  std::deque<InputEvent> input;
  uint64_t inputSerial = 0;
  int defaultPositions = 0;

  std::vector<Hook> hooks;
  std::atomic<int> hookCount{0};
  uintptr_t nextHook = 1;

  std::atomic<bool> manualClock{false};
  std::atomic<ULONGLONG> manualNow{0};
};

// The one system, made on first use.
extern WindowSystem* gSystem;
WindowSystem& MakeSystem();
inline WindowSystem& System() { return gSystem != nullptr ? *gSystem : MakeSystem(); }

// The calling thread's queue, made on first use.
extern constinit thread_local ThreadQueue* tCurrentQueue __attribute__((tls_model("initial-exec")));
ThreadQueue* MakeCurrentQueue();
inline ThreadQueue* CurrentQueue() {
  ThreadQueue* q = tCurrentQueue;
  return q != nullptr ? q : MakeCurrentQueue();
}

// Handle and record conversions. Lookup reads atomics only and is safe from
// any thread; the record may be destroyed right after unless the caller holds
// the process lock or owns the window's thread.
inline HWND HandleValue(uint32_t handle) { return reinterpret_cast<HWND>(uintptr_t(handle)); }
// The record of a slot; slot 0 and slots never used give an empty record
// (handle 0) that no lookup accepts, so that no index is ever followed into
// nothing.
extern Window gNoWindow;
inline Window* At(uint32_t index) {
  if (index == 0 || index > kIndexMask) return &gNoWindow;
  Window* chunk = System().chunks[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk == nullptr ? &gNoWindow : &chunk[index & (kChunkSize - 1)];
}
inline Window* Lookup(HWND hwnd) {
  const uintptr_t value = uintptr_t(hwnd);
  if (value == 0 || value > 0xFFFFFFFFu) return nullptr;
  Window* w = At(uint32_t(value) & kIndexMask);
  if (w->handle.load(std::memory_order_acquire) != uint32_t(value) || w == &gNoWindow) return nullptr;
  return w;
}
// Lookup that records ERROR_INVALID_WINDOW_HANDLE when the handle is bad.
Window* LookupOrFail(HWND hwnd);
inline uint32_t IndexOf(HWND hwnd) { return uint32_t(uintptr_t(hwnd)) & kIndexMask; }
inline HWND HandleOf(uint32_t index) {
  return HandleValue(At(index)->handle.load(std::memory_order_acquire));
}
// Takes a free slot (process lock held).
uint32_t AllocateSlotLocked();
void FreeSlotLocked(uint32_t index);

// Case-folded key of a name compared without case.
std::wstring FoldName(const wchar_t* text);
// The atom of a name (added when missing), 0 for an empty name.
ATOM AddAtomLocked(const wchar_t* name);
ATOM FindAtomLocked(const wchar_t* name);
// The atom of a name or an integer atom (MAKEINTATOM), 0 when there is none.
ATOM AtomOfNameLocked(LPCWSTR name, bool add);

// Calls the window procedure of a window of the calling thread, with the
// hooks that watch sent messages.
LRESULT CallProcedure(Window* w, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the hooks of a kind for the calling thread: the first answer of the
// chain (each hook passes on with CallNextHookEx).
LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam);
inline bool AnyHooks() { return System().hookCount.load(std::memory_order_relaxed) != 0; }

// Tree helpers (process lock held).
POINT ClientOriginLocked(const Window* w);  // screen position of the client origin
RECT ScreenRectLocked(const Window* w);
bool IsVisibleLocked(const Window* w);  // the window and every ancestor visible
bool IsDescendantLocked(uint32_t ancestor, uint32_t index);
uint32_t TopLevelOfLocked(uint32_t index);
bool IsTopLevelLocked(const Window* w);
void UnlinkLocked(uint32_t index);
// Links index among its parent's children after `after` (0: first).
void LinkAfterLocked(uint32_t index, uint32_t after);
std::vector<HWND> ChildrenLocked(uint32_t index);
// The deepest visible, enabled window under a screen point (0: none).
uint32_t WindowFromPointLocked(POINT point);

// The non-client insets of a window with these styles; a managed top-level
// window on a display has the window manager's frame (`manager`, or the one
// it gives windows of the kind) outside its X11 window.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu, const RECT* manager = nullptr);
// The frame the running window manager gives managed windows that can be
// sized or not, as it last reported one (empty without a display or a
// manager), and its record by the display back end.
RECT TypicalManagerFrame(bool sizable);
void SetTypicalManagerFrame(bool sizable, const RECT& frame);
// The window manager's frame around a window: the one it reported for the
// window, else the typical one for a managed top-level window (empty for
// every other window and without a display); and the record of a report.
RECT ManagerFrameOf(HWND hwnd);
void StoreManagerFrame(HWND hwnd, const RECT& frame);
// The display ended: the frames its manager drew are no window's any more.
void ForgetManagerFrames();
// Top-level windows other than pop-ups (menus, drop lists, tooltips, a
// splash: WS_POPUP without a caption) are the window manager's to frame.
inline bool IsManagedTopLevel(DWORD style) {
  return !(style & WS_CHILD) && (!(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION);
}

// State changes that other parts of the layer trigger.
void SetScreenGeometry(int width, int height, const RECT& work);  // the display's screen and work area
void ForgetWindowInput(HWND hwnd);           // destruction of hwnd
void ActivateOtherWindow(HWND hwnd);         // hwnd is hidden or destroyed while active
void ActivateWindow(HWND hwnd, WORD how);    // activation of a shown or clicked window
// The keyboard came back to the process: the modifier keys (Shift, Ctrl,
// Alt, Windows) held[] does not name as held are up again, without key
// messages, their releases having gone to another client meanwhile.
void ReleaseModifiersNotHeld(const bool held[256]);
void MarkPaintLocked(Window* w, uint32_t index);
void ClearUpdateLocked(Window* w, uint32_t index);
// A window that does not clip its children is about to paint an area of its
// client area over them: the visible windows inside it there are drawn
// again after it, even those that painted since the area became invalid.
void InvalidateChildrenUnder(HWND hwnd, const RECT& area);
void WakeQueue(ThreadQueue* queue);
void WakeAllQueues();
void KillWindowTimers(ThreadQueue* queue, HWND hwnd);
ULONGLONG ClockNow();
DWORD MessageTime();
void PurgeWindowMessages(ThreadQueue* queue, HWND hwnd);
// The first due timer message for the filter, made and rescheduled when
// `remove`; false when none is due.
bool TakeTimerMessage(ThreadQueue* q, HWND filter, UINT low, UINT high, bool remove, MSG* out);
// Milliseconds until the next timer of the queue is due (real clock), or -1.
long long NextTimerDelay(ThreadQueue* q);
bool TimerProcRegistered(ThreadQueue* q, HWND hwnd, UINT_PTR id, TIMERPROC proc);
// Takes the next input event meant for the calling thread's windows.
bool TakeInputMessage(ThreadQueue* q, HWND filter, UINT low, UINT high, bool remove, MSG* out);
bool InputPendingFor(ThreadQueue* q);
// SendInput for input whose time is known (a display server's event): its
// messages carry `time` (the layer's clock) and are stamped `stamp`.
UINT QueueStampedInput(UINT count, const INPUT* inputs, DWORD time, InputStamp stamp);

// True while a display back end shows the windows; without one, a modal loop
// that runs idle is answered as described in dialog_manager.h.
// The cursor position, readable without the process lock.
POINT CursorNow();
void StoreCursorLocked(POINT pt);

bool DisplayAttached();
void SetDisplayAttached(bool attached);

// Frees the backing image of a top-level window (its destruction).
void ForgetWindowSurface(HWND hwnd);

// Forgets a window's scroll-bar state (its destruction).
void ForgetWindowScrollBars(HWND hwnd);
// The window's scroll bars drawn into a DC of the whole window, and a
// press on one of them (HTVSCROLL or HTHSCROLL at a screen point) followed
// as the user drags, sending WM_VSCROLL or WM_HSCROLL.
// The next message of a modal loop that runs inside the caller (a dragged
// thumb, a selected menu bar); false when the loop must end: WM_QUIT came
// (and is posted again for the outer loop), or without a display no input
// or timer is left to come.
bool NextModalMessage(MSG* msg);
void PaintWindowScrollBars(HWND hwnd, HDC windowDc);
// The menu bar of a top-level window: drawn into a DC of the whole window,
// whether a screen point lies on it, and its modal loop, opened by the
// mouse on an item (-1: the one under `screen`) or by the keyboard.
void PaintMenuBar(HWND hwnd, HDC windowDc);
bool InMenuBar(HWND hwnd, POINT screen);
void TrackMenuBar(HWND hwnd, POINT screen, bool keyboard);
void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen);
// The same for a bar (SB_HORZ, SB_VERT, or SB_CTL for a scroll-bar control,
// which tells its parent), and the painting of a scroll-bar control.
void TrackScrollBar(HWND hwnd, int which, POINT screen);
void PaintScrollBarControl(HWND hwnd, HDC dc);

// Destroys a window's system menu and its menu bar (its destruction).
void ForgetWindowMenus(HWND hwnd, HMENU bar);

// The backing image of a top-level window (a cairo surface), made on demand.
void* WindowSurfaceOf(HWND top);

// The shape SetWindowRgn gave a window, as rectangles; false for none.
bool WindowShapeOf(HWND hwnd, std::vector<RECT>* spans);
void ForgetWindowShape(HWND hwnd);

// Another client took the selection: what the clipboard held of ours goes.
void ClipboardTakenElsewhere();

// The drop target of the window under a screen point (its nearest
// ancestor with one), with a reference, and that window; null for none.
IDropTarget* DropTargetAt(POINT screen, HWND* window);

// A drag another program runs over our windows: the targets under the
// points it passes are entered, passed over and left as in our own drags.
struct DropTracking;
DropTracking* StartDropTracking(IDataObject* data, DWORD allowed);
// The effect the target under the point chose (kept to the allowed ones).
DWORD TrackDropOver(DropTracking* tracking, POINT screen, DWORD keys);
// Drops (or with drop false leaves) and ends the tracking; the effect of
// the drop.
DWORD FinishDropTracking(DropTracking* tracking, POINT screen, DWORD keys, bool drop);

// Registers the system control classes (called once at start), with the
// list and common controls.
void RegisterSystemControls();
void RegisterListControls();
void RegisterCommonControls();
// The header, list view, tree view, status bar, toolbar, tooltip, rebar,
// scroll-bar and rich edit classes.
void RegisterItemViewsAndBars();
// Registers a class; a system class is never unregistered.
ATOM RegisterClassInternal(const WNDCLASSEXW* wc, bool system);

}  // namespace kwin

#pragma GCC visibility pop
