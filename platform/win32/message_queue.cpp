// Sent, posted and notified messages, retrieval, dispatch, translation,
// registered messages and hooks.
#include "platform/win32/message_queue.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "platform/win32/kernel.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

// Upper bound in milliseconds on one sleep while a display is attached, because display events are
// fetched by PumpDisplay and a sleeping thread does not call it. A longer value delays input, a
// shorter one wakes the thread more often.
constexpr long long kDisplayPollMs = 5;

// Messages whose parameters point at data the receiver reads during the call.
bool CarriesPointer(UINT message) {
  // Posts and cross-thread notifications return before the receiver runs, by which time the
  // caller's buffer may be gone, so those functions refuse the messages listed here. A new message
  // whose parameters point at caller data belongs in this list.
  switch (message) {
    case WM_CREATE: case WM_NCCREATE: case WM_SETTEXT: case WM_GETTEXT: case WM_COPYDATA: case WM_NOTIFY:
    case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: case WM_GETMINMAXINFO: case WM_NCCALCSIZE:
    case WM_DRAWITEM: case WM_MEASUREITEM: case WM_COMPAREITEM: case WM_DELETEITEM: case WM_STYLECHANGING:
    case WM_STYLECHANGED: case WM_HELP: case WM_SIZING: case WM_MOVING: case WM_NEXTMENU: return true;
    default: return false;
  }
}

// Both ends zero means no filter. Otherwise the ends are inclusive: low 0x100 and high 0x108 let
// 0x108 through but not 0x109.
bool InRange(UINT message, UINT low, UINT high) {
  return (low == 0 && high == 0) || (low <= message && message <= high);
}

// Hands a result to the waiting sender under the sender's own queue lock, the lock SendAcross
// holds while it tests done. The first answer wins: after ReplyMessage, the second call made when
// the procedure returns changes nothing.
void Reply(const std::shared_ptr<SentPacket>& p, LRESULT result) {
  if (p->noWait || p->sender == nullptr) return;
  std::lock_guard guard(p->sender->lock);
  if (p->done) return;
  p->result = result;
  p->done = true;
  p->sender->wakeCount++;
  p->sender->wake.notify_all();
}

// Handles one message another thread sent to this one; false when there is none.
bool HandleOneSent(ThreadQueue* q) {
  std::shared_ptr<SentPacket> p;
  {
    // The lock covers only the removal from the queue. The window procedure runs without it, so it
    // can send, post and retrieve messages itself.
    std::lock_guard guard(q->lock);
    if (q->sent.empty()) return false;
    p = std::move(q->sent.front());
    q->sent.pop_front();
  }
  // Handling can nest when the procedure waits in a send of its own, so the outer packet is kept
  // and put back afterwards. InSendMessage and ReplyMessage thus refer to the innermost message
  // being handled.
  std::shared_ptr<SentPacket> outer = std::exchange(q->inSend, p);
  LRESULT result = 0;
  try {
    Window* w = Lookup(p->hwnd);
    // The window is looked up only now, since it may have been destroyed while the packet waited.
    // In that case, or if it belongs to another queue, the sender still gets an answer of 0
    // instead of waiting on.
    if (w != nullptr && w->queue.load() == q) result = CallProcedure(w, p->hwnd, p->message, p->wParam, p->lParam);
  } catch (...) {
    // Without this answer a sender with no time-out would wait forever for a procedure that threw.
    Reply(p, 0);
    q->inSend = std::move(outer);
    throw;
  }
  Reply(p, result);
  q->inSend = std::move(outer);
  return true;
}

// Sends across threads; false on time-out or when the receiver is gone.
bool SendAcross(ThreadQueue* target, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, long long timeoutMs,
                LRESULT* result, bool noWait) {
  ThreadQueue* me = CurrentQueue();
  // Both threads share ownership of the packet, so it outlives a sender that has timed out while
  // the receiver still has it queued or in hand.
  auto p = std::make_shared<SentPacket>();
  p->hwnd = hwnd, p->message = message, p->wParam = wParam, p->lParam = lParam;
  p->noWait = noWait;
  p->sender = noWait ? nullptr : me;
  {
    // The target's lock is released before the sender's own lock is taken below. Holding both
    // could deadlock two threads that send to each other.
    std::lock_guard guard(target->lock);
    if (!target->alive) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), false;
    target->sent.push_back(p);
    target->wakeCount++;
    target->wake.notify_all();
  }
  if (noWait) return true;
  // A negative timeout means wait without limit; the deadline computed from it is then not used. A
  // timeout of 0 gives a deadline of now.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0LL, timeoutMs));
  std::unique_lock lock(me->lock);
  // The condition is tested again after every wake, because the same variable also signals posts
  // and incoming sends, and waits can end spuriously.
  while (!p->done) {
    if (!me->sent.empty()) {
      // Serve what others send to us while we wait, so that two threads
      // sending to each other do not lock up.
      lock.unlock();
      // The lock must be dropped first: HandleOneSent takes the same queue lock, and the procedure
      // it calls may run for long.
      HandleOneSent(me);
      lock.lock();
      continue;
    }
    if (timeoutMs < 0) {
      me->wake.wait(lock);
    } else if (me->wake.wait_until(lock, deadline) == std::cv_status::timeout && !p->done) {
      // The packet is not withdrawn from the receiver, which may still handle the message after
      // the sender has given up.
      p->sender = nullptr;  // a late answer goes nowhere
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
  }
  *result = p->result;
  // A result of 0 is ambiguous, so the error is set when the window no longer exists. The call
  // still counts as answered and returns true.
  if (Lookup(hwnd) == nullptr && p->result == 0) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return true;
}

template <typename F>
void ForEachTopLevel(F f) {
  // The handles are copied under the process lock and visited after it is released, because f runs
  // window procedures or posts. A window may vanish in between, so f must look each handle up
  // again, as SendMessageW and PostMessageW do.
  std::vector<HWND> list;
  {
    std::lock_guard guard(System().lock);
    list = ChildrenLocked(System().desktop);
  }
  for (HWND h : list) f(h);
}

bool PostTo(ThreadQueue* q, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT pt = CursorNow();
  const DWORD time = MessageTime();
  std::lock_guard guard(q->lock);
  // Checked under the same lock as the insertion, so nothing is added to a queue already marked
  // dead.
  if (!q->alive) return SetLastError(ERROR_INVALID_THREAD_ID), false;
  q->posted.push_back(MSG{hwnd, message, wParam, lParam, time, pt});
  q->wakeCount++;
  q->wake.notify_all();
  return true;
}

// Takes the oldest matching message and leaves the order of the others alone. A filter of -1
// matches only messages without a window; a null filter matches them all.
bool TakePosted(ThreadQueue* q, HWND filter, UINT low, UINT high, bool remove, MSG* out) {
  std::lock_guard guard(q->lock);
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    if (!InRange(it->message, low, high)) continue;
    if (filter != nullptr) {
      // IsChild takes the process lock, which comes before the queue lock:
      // a window filter compares handles directly here and looks at children below.
      if (filter == reinterpret_cast<HWND>(-1) ? it->hwnd != nullptr : it->hwnd != filter) continue;
    }
    *out = *it;
    if (remove) q->posted.erase(it);
    return true;
  }
  return false;
}

bool TakePostedForDescendants(ThreadQueue* q, HWND filter, UINT low, UINT high, bool remove, MSG* out) {
  // Candidate windows are gathered under the queue lock and tested with IsChild after its release,
  // which keeps the lock order. TakePosted then searches again, and a window listed twice costs
  // only a repeated look.
  std::vector<HWND> windows;
  {
    std::lock_guard guard(q->lock);
    for (const MSG& m : q->posted)
      if (InRange(m.message, low, high) && m.hwnd != nullptr && m.hwnd != filter) windows.push_back(m.hwnd);
  }
  for (HWND h : windows)
    if (IsChild(filter, h) && TakePosted(q, h, low, high, remove, out)) return true;
  return false;
}

bool TakePaint(ThreadQueue* q, HWND filter, UINT low, UINT high, bool remove, MSG* out) {
  if (!InRange(WM_PAINT, low, high)) return false;
  // The process lock is held for the whole search, since it reads parents, visibility and the
  // pending list together. Functions called from here must be the variants that expect it held.
  std::lock_guard guard(System().lock);
  auto pending = [q](uint32_t i) { return std::find(q->paintPending.begin(), q->paintPending.end(), i) != q->paintPending.end(); };
  for (uint32_t index : q->paintPending) {
    Window* w = At(index);
    if (w->handle.load() == 0 || !IsVisibleLocked(w)) continue;
    // Parents paint before their children, which paint over them.
    bool ancestorPending = false;
    // Walks up to the root, whose parent is 0. If a window and its grandchild are both pending,
    // the grandchild is passed over even when the window between them needs no painting.
    for (uint32_t a = w->parent; a != 0 && !ancestorPending; a = At(a)->parent) ancestorPending = pending(a);
    if (ancestorPending) continue;
    const HWND hwnd = HandleOf(index);
    if (filter != nullptr && filter != hwnd &&
        (filter == reinterpret_cast<HWND>(-1) || Lookup(filter) == nullptr || !IsDescendantLocked(IndexOf(filter), index)))
      continue;
    *out = MSG{hwnd, WM_PAINT, 0, 0, MessageTime(), System().cursorPos};
    // An internal paint request is answered once; an update area stays
    // until it is validated.
    if (remove && !w->updatePending) ClearUpdateLocked(w, index);
    return true;
  }
  return false;
}

bool Retrieve(MSG* msg, HWND filter, UINT low, UINT high, UINT flags, bool wait) {
  ThreadQueue* q = CurrentQueue();
  const bool remove = (flags & PM_REMOVE) != 0;
  // The high word of the flags selects the kinds of message to look for, and 0 there means all.
  // GetMessageW passes plain PM_REMOVE and so gets every kind.
  const UINT types = (flags >> 16) == 0 ? QS_ALLINPUT : (flags >> 16);
  bool idleHooked = false;
  for (;;) {
    if (DisplayAttached()) PumpDisplay();
    uint64_t seen;
    MSG m{};
    bool found = false;
    {
      // One look under the queue lock: news, sent messages, then posted
      // messages without a window filter.
      std::unique_lock guard(q->lock);
      // The count is read before any source is searched. Whatever arrives during the search raises
      // it, so the comparison before sleeping notices the arrival instead of losing the wake-up.
      seen = q->wakeCount;
      if ((types & QS_SENDMESSAGE) && !q->sent.empty()) {
        guard.unlock();
        // Sent messages go to their procedures here and are not returned to the caller. The search
        // then starts afresh, since those procedures may have posted messages or changed windows.
        while (HandleOneSent(q)) {
        }
        continue;
      }
      if ((types & QS_POSTMESSAGE) && filter == nullptr) {
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
          if (InRange(it->message, low, high)) {
            m = *it;
            if (remove) q->posted.erase(it);
            found = true;
            break;
          }
      }
    }
    if (types & QS_POSTMESSAGE) {
      if (!found && filter != nullptr) found = TakePosted(q, filter, low, high, remove, &m);
      if (!found && filter != nullptr && filter != reinterpret_cast<HWND>(-1))
        found = TakePostedForDescendants(q, filter, low, high, remove, &m);
      if (!found) {
        std::lock_guard guard(q->lock);
        // Quit is a flag looked at only when no posted message matches, so messages posted earlier
        // or later come out first. The window and range filters do not hold it back.
        if (q->quit) {
          m = MSG{nullptr, WM_QUIT, WPARAM(q->quitCode), 0, MessageTime(), POINT{}};
          if (remove) q->quit = false;
          found = true;
        }
      }
    }
    // The order of these steps is the priority: posted messages, quit, input, painting, then
    // timers. A steady stream of one kind therefore holds back the kinds after it.
    if (!found && (types & QS_INPUT)) found = TakeInputMessage(q, filter, low, high, remove, &m);
    if (!found && (types & QS_PAINT)) found = TakePaint(q, filter, low, high, remove, &m);
    if (!found && (types & QS_TIMER) && InRange(WM_TIMER, low, high))
      found = TakeTimerMessage(q, filter, low, high, remove, &m);
    if (found) {
      // The hook gets the local copy before it is handed out, so its changes reach the caller, and
      // GetMessageW's test for WM_QUIT sees the changed message.
      if (AnyHooks()) CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, LPARAM(&m));
      *msg = m;
      // Only a removed message becomes current, so peeking with PM_NOREMOVE leaves GetMessageTime
      // and GetMessagePos as they were.
      if (remove) q->current = m;
      return true;
    }
    if (!wait) return false;
    // The idle hook runs at most once per call, just before the first sleep. Everything is
    // searched again afterwards because the hook may have produced a message.
    if (!idleHooked && AnyHooks()) {
      idleHooked = true;
      CallHooks(WH_FOREGROUNDIDLE, HC_ACTION, 0, 0);
      continue;
    }
    // Negative means no timer is running. With a display, -1 and 40 both become 5, while 3 stays 3
    // so that the timer is not late.
    long long delay = NextTimerDelay(q);
    // With a display, its events are looked at every few milliseconds.
    if (DisplayAttached() && (delay < 0 || delay > kDisplayPollMs)) delay = kDisplayPollMs;
    std::unique_lock lock(q->lock);
    // Last check under the lock that senders also take: news since the count was read starts
    // another round instead of a sleep.
    if (q->wakeCount != seen || !q->sent.empty()) continue;
    if (delay < 0)
      q->wake.wait(lock, [&] { return q->wakeCount != seen; });
    else
      q->wake.wait_for(lock, std::chrono::milliseconds(delay), [&] { return q->wakeCount != seen; });
  }
}

// Translates by a fixed US layout and ignores the user's keyboard layout. In keys, bit 0x80 means
// held down and bit 1 means toggled on; a return of 0 means the key makes no character.
WCHAR CharOfKey(UINT vk, const BYTE* keys) {
  const bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  const bool ctrl = (keys[VK_CONTROL] & 0x80) != 0;
  const bool alt = (keys[VK_MENU] & 0x80) != 0;
  const bool caps = (keys[VK_CAPITAL] & 1) != 0;
  if (ctrl && alt) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (ctrl) return WCHAR(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other: either alone gives a capital, both together a small
    // letter.
    return (shift != caps) ? WCHAR(vk) : WCHAR(vk - 'A' + 'a');
  }
  if (ctrl) {
    if (vk == VK_RETURN) return L'\n';
    if (vk == VK_BACK) return 0x7F;
    if (vk == VK_ESCAPE) return 0x1B;
    return 0;
  }
  // The string is indexed by digit, so it starts with the character above 0: Shift+2 takes index
  // 2, '@'.
  if (vk >= '0' && vk <= '9') return shift ? WCHAR(L")!@#$%^&*("[vk - '0']) : WCHAR(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return WCHAR('0' + (vk - VK_NUMPAD0));
  struct Pair {
    UINT vk;
    wchar_t plain, shifted;
  };
  static constexpr Pair kKeys[] = {
      {VK_SPACE, L' ', L' '},     {VK_RETURN, L'\r', L'\r'},  {VK_TAB, L'\t', L'\t'},     {VK_BACK, L'\b', L'\b'},
      {VK_ESCAPE, 0x1B, 0x1B},    {VK_OEM_1, L';', L':'},     {VK_OEM_PLUS, L'=', L'+'},  {VK_OEM_COMMA, L',', L'<'},
      {VK_OEM_MINUS, L'-', L'_'}, {VK_OEM_PERIOD, L'.', L'>'}, {VK_OEM_2, L'/', L'?'},    {VK_OEM_3, L'`', L'~'},
      {VK_OEM_4, L'[', L'{'},     {VK_OEM_5, L'\\', L'|'},    {VK_OEM_6, L']', L'}'},     {VK_OEM_7, L'\'', L'"'},
      {VK_MULTIPLY, L'*', L'*'},  {VK_ADD, L'+', L'+'},       {VK_SUBTRACT, L'-', L'-'},  {VK_DECIMAL, L'.', L'.'},
      {VK_DIVIDE, L'/', L'/'},
  };
  for (const Pair& p : kKeys)
    if (p.vk == vk) return WCHAR(shift ? p.shifted : p.plain);
  return 0;
}

}  // namespace

namespace kwin {

// Every delivery in this file ends here except timer procedures. The hook sees a copy of the
// parameters, so it can watch but not alter what the procedure receives.
LRESULT CallProcedure(Window* w, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (AnyHooks()) {
    CWPSTRUCT cwp{lParam, wParam, message, hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, 0, LPARAM(&cwp));
  }
  const WNDPROC proc = w->proc.load(std::memory_order_acquire);
  return proc == nullptr ? 0 : proc(hwnd, message, wParam, lParam);
}

void PurgeWindowMessages(ThreadQueue* queue, HWND hwnd) {
  if (queue == nullptr) return;
  std::lock_guard guard(queue->lock);
  // Removes only posted messages for exactly this handle. Messages for its children and packets in
  // the sent list stay.
  std::erase_if(queue->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam) {
  const DWORD me = GetCurrentThreadId();
  HOOKPROC proc = nullptr;
  {
    std::lock_guard guard(System().lock);
    const auto& hooks = System().hooks;
    // Hooks are appended when installed, so the backward search finds the newest one that applies
    // to this thread. Only that one is called; older ones run if it calls CallNextHookEx.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
      if (it->kind == kind && (it->threadId == 0 || it->threadId == me)) {
        proc = it->proc;
        break;
      }
  }
  // Called after the lock is released, since a hook procedure usually calls CallNextHookEx, which
  // takes the same lock.
  return proc == nullptr ? 0 : proc(code, wParam, lParam);
}

}  // namespace kwin

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND(HWND_BROADCAST)) {
    ForEachTopLevel([&](HWND h) { SendMessageW(h, message, wParam, lParam); });
    return 0;
  }
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return 0;
  ThreadQueue* target = w->queue.load(std::memory_order_acquire);
  // A window of the calling thread is called directly, ahead of anything posted. Queueing the
  // message would make the thread wait for itself.
  if (target == nullptr || target == CurrentQueue()) return CallProcedure(w, hwnd, message, wParam, lParam);
  LRESULT result = 0;
  SendAcross(target, hwnd, message, wParam, lParam, -1, &result, false);
  return result;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            DWORD_PTR* result) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return 0;
  ThreadQueue* target = w->queue.load();
  LRESULT r = 0;
  if (target == nullptr || target == CurrentQueue()) {
    r = CallProcedure(w, hwnd, message, wParam, lParam);
  } else if (!SendAcross(target, hwnd, message, wParam, lParam, timeoutMs, &r, false)) {
    return 0;
  }
  if (result != nullptr) *result = DWORD_PTR(r);
  return 1;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  ThreadQueue* target = w->queue.load();
  if (target == nullptr || target == CurrentQueue()) {
    CallProcedure(w, hwnd, message, wParam, lParam);
    return TRUE;
  }
  // Refused only across threads: the branch above has finished with the data by the time it
  // returns.
  if (CarriesPointer(message)) return SetLastError(ERROR_MESSAGE_SYNC_ONLY), FALSE;
  LRESULT ignored;
  return SendAcross(target, hwnd, message, wParam, lParam, 0, &ignored, true);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Refused even for the caller's own windows, because a posted message is always read after this
  // call has returned.
  if (CarriesPointer(message)) return SetLastError(ERROR_MESSAGE_SYNC_ONLY), FALSE;
  if (hwnd == nullptr) return PostTo(CurrentQueue(), nullptr, message, wParam, lParam);
  if (hwnd == HWND(HWND_BROADCAST)) {
    ForEachTopLevel([&](HWND h) { PostMessageW(h, message, wParam, lParam); });
    return TRUE;
  }
  Window* w = LookupOrFail(hwnd);
  if (w == nullptr) return FALSE;
  ThreadQueue* q = w->queue.load();
  if (q == nullptr) return TRUE;  // the desktop takes and drops what is posted to it
  return PostTo(q, hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CarriesPointer(message)) return SetLastError(ERROR_MESSAGE_SYNC_ONLY), FALSE;
  ThreadQueue* q = nullptr;
  // The own queue is taken directly; other threads are found by searching the list of queues under
  // the process lock.
  if (threadId == GetCurrentThreadId()) {
    q = CurrentQueue();
  } else {
    std::lock_guard guard(System().lock);
    for (ThreadQueue* c : System().queues)
      if (c->threadId == threadId) q = c;
  }
  if (q == nullptr) return SetLastError(ERROR_INVALID_THREAD_ID), FALSE;
  return PostTo(q, nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  ThreadQueue* q = CurrentQueue();
  std::lock_guard guard(q->lock);
  // Stored as a flag, not as a queue entry, so a second call before retrieval just replaces the
  // exit code.
  q->quit = true;
  q->quitCode = exitCode;
  q->wakeCount++;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  // The error value -1 is non-zero, so a loop that tests only for non-zero would go on with an
  // unfilled message.
  if (msg == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(-1) && LookupOrFail(hwnd) == nullptr) return -1;
  Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(-1) && LookupOrFail(hwnd) == nullptr) return FALSE;
  return Retrieve(msg, hwnd, filterMin, filterMax, removeFlags, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  ThreadQueue* q = CurrentQueue();
  MSG m;
  // Looks without removing, so a message found here is still there for the caller's next
  // retrieval. Messages sent by other threads are handled along the way.
  if (Retrieve(&m, nullptr, 0, 0, PM_NOREMOVE, false)) return TRUE;
  uint64_t seen;
  {
    std::lock_guard guard(q->lock);
    seen = q->wakeCount;
  }
  long long delay = NextTimerDelay(q);
  if (DisplayAttached() && (delay < 0 || delay > kDisplayPollMs)) delay = kDisplayPollMs;
  std::unique_lock lock(q->lock);
  if (delay < 0)
    q->wake.wait(lock, [&] { return q->wakeCount != seen || !q->sent.empty(); });
  else
    q->wake.wait_for(lock, std::chrono::milliseconds(delay), [&] { return q->wakeCount != seen || !q->sent.empty(); });
  // Also reached when the delay runs out with nothing new, so callers must look for a message
  // again and be ready to wait again, as NextModalMessage does.
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a timer procedure that was registered with SetTimer is called:
    // a posted WM_TIMER cannot name a function to run.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (!TimerProcRegistered(CurrentQueue(), msg->hwnd, msg->wParam, proc)) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  Window* w = LookupOrFail(msg->hwnd);
  if (w == nullptr) return 0;
  ThreadQueue* q = w->queue.load();
  // A window procedure runs only on the thread that owns the window, so a message copied to
  // another thread is not dispatched there.
  if (q != nullptr && q != CurrentQueue()) return SetLastError(ERROR_WINDOW_OF_OTHER_THREAD), 0;
  return CallProcedure(w, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  const UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
  // A key release is reported as translated but posts no character; only the key press does.
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  const WCHAR c = CharOfKey(UINT(msg->wParam), CurrentQueue()->keys);
  if (c == 0) return TRUE;
  // The character goes to the end of the queue and arrives after messages already posted there. It
  // keeps the key's lParam.
  PostTo(CurrentQueue(), msg->hwnd, m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, WPARAM(c), msg->lParam);
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  ThreadQueue* q = CurrentQueue();
  UINT status = 0;
  {
    std::lock_guard guard(q->lock);
    if (!q->posted.empty() || q->quit) status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q->sent.empty()) status |= QS_SENDMESSAGE;
  }
  if (InputPendingFor(q)) status |= QS_KEY | QS_MOUSEBUTTON;
  {
    std::lock_guard guard(System().lock);
    if (!q->paintPending.empty()) status |= QS_PAINT;
  }
  MSG m;
  // Asks without removing, so checking the status does not use up a timer message.
  if (TakeTimerMessage(q, nullptr, 0, 0, false, &m)) status |= QS_TIMER;
  status &= flags;
  return MAKELONG(WORD(status), WORD(status));
}

BOOL GetInputState() { return InputPendingFor(CurrentQueue()) ? TRUE : FALSE; }

DWORD GetMessageTime() { return CurrentQueue()->current.time; }

DWORD GetMessagePos() {
  const POINT pt = CurrentQueue()->current.pt;
  // Each coordinate is cut to 16 bits: x = -5 is stored as 0xFFFB, so readers must sign-extend it
  // to support screens left of or above the origin.
  return MAKELONG(WORD(pt.x), WORD(pt.y));
}

BOOL InSendMessage() { return CurrentQueue()->inSend != nullptr; }

DWORD InSendMessageEx(void*) {
  const auto& p = CurrentQueue()->inSend;
  if (p == nullptr) return ISMEX_NOSEND;
  DWORD r = p->noWait ? ISMEX_NOTIFY : ISMEX_SEND;
  if (p->done) r |= ISMEX_REPLIED;
  return r;
}

BOOL ReplyMessage(LRESULT result) {
  const auto& p = CurrentQueue()->inSend;
  if (p == nullptr || p->noWait || p->done) return FALSE;
  // Releases the sender at once while the procedure carries on. The value the procedure returns
  // later is then ignored.
  Reply(p, result);
  return TRUE;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  // IS_INTRESOURCE has to come before *name: such a value is a small number in place of a pointer
  // and cannot be read through.
  if (name == nullptr || IS_INTRESOURCE(name) || *name == 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::lock_guard guard(System().lock);
  return AddAtomLocked(name);
}

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (kind != WH_MSGFILTER && kind != WH_GETMESSAGE && kind != WH_CALLWNDPROC && kind != WH_CBT &&
      kind != WH_FOREGROUNDIDLE)
    return SetLastError(ERROR_INVALID_HOOK_FILTER), nullptr;
  if (proc == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::lock_guard guard(System().lock);
  // Thread 0 means every thread. The calling thread is accepted without a search, while any other
  // must already have a queue in the list.
  if (threadId != 0 && threadId != GetCurrentThreadId()) {
    bool known = false;
    for (ThreadQueue* q : System().queues) known = known || q->threadId == threadId;
    if (!known) return SetLastError(ERROR_INVALID_THREAD_ID), nullptr;
  }
  // The handle is a running number and not an address, so it must never be dereferenced.
  const HHOOK handle = reinterpret_cast<HHOOK>(System().nextHook++);
  System().hooks.push_back(Hook{kind, proc, handle, threadId});
  System().hookCount.fetch_add(1);
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard guard(System().lock);
  auto& hooks = System().hooks;
  const auto it = std::find_if(hooks.begin(), hooks.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) return SetLastError(ERROR_INVALID_HOOK_HANDLE), FALSE;
  hooks.erase(it);
  // Changed under the same lock as the list, so the count and the list stay in step.
  System().hookCount.fetch_sub(1);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  const DWORD me = GetCurrentThreadId();
  HOOKPROC proc = nullptr;
  {
    std::lock_guard guard(System().lock);
    const auto& hooks = System().hooks;
    const auto it = std::find_if(hooks.begin(), hooks.end(), [hook](const Hook& h) { return h.handle == hook; });
    // The calling hook may have been removed while it was running; its place in the chain is then
    // unknown and the chain ends with 0.
    if (it == hooks.end()) return 0;
    // The reverse iterator starts at the element before the current hook. With A, B and C
    // installed in that order, a call from C reaches B, provided B has the same kind and applies
    // to this thread.
    for (auto k = std::make_reverse_iterator(it); k != hooks.rend(); ++k)
      if (k->kind == it->kind && (k->threadId == 0 || k->threadId == me)) {
        proc = k->proc;
        break;
      }
  }
  return proc == nullptr ? 0 : proc(code, wParam, lParam);
}

BOOL CallMsgFilterW(MSG* msg, int code) {
  if (msg == nullptr || !AnyHooks()) return FALSE;
  // TRUE means a hook took the message, and the loop that asked should not process it further.
  return CallHooks(WH_MSGFILTER, code, 0, LPARAM(msg)) != 0 ? TRUE : FALSE;
}

namespace kwin {

bool NextModalMessage(MSG* msg) {
  while (!PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE)) {
    // With no display and no running timer the loop reports the end of input instead of waiting,
    // which lets a modal loop cancel itself rather than hang.
    if (!DisplayAttached() && NextTimerDelay(CurrentQueue()) < 0) return false;
    WaitMessage();
  }
  if (msg->message != WM_QUIT) return true;
  // The quit was consumed by the peek above, so it is raised again with the same exit code. Each
  // enclosing loop then sees it and ends too.
  PostQuitMessage(int(msg->wParam));
  return false;
}

}  // namespace kwin
