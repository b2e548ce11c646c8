// Timers on the layer's clock.
#include "platform/win32/window_timers.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/kernel.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

// A null filter takes every timer and -1 only the thread's own timers; a window takes its own
// timers and those of its child windows.
bool TimerWindowMatches(HWND timerWindow, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return timerWindow == nullptr;
  return timerWindow == filter || IsChild(filter, timerWindow);
}

}  // namespace

namespace kwin {

ULONGLONG ClockNow() {
  WindowSystem& s = System();
  // The acquire load pairs with the release store in UseManualClock, so a thread that sees the
  // manual clock on also sees its start time.
  return s.manualClock.load(std::memory_order_acquire) ? s.manualNow.load() : GetTickCount64();
}

DWORD MessageTime() { return DWORD(ClockNow()); }

bool TakeTimerMessage(ThreadQueue* q, HWND filter, UINT, UINT, bool remove, MSG* out) {
  const ULONGLONG now = ClockNow();
  Timer* best = nullptr;
  // Among the due timers that pass the filter the earliest wins, and of two due at the same tick
  // the one listed first.
  for (Timer& t : q->timers)
    if (t.due <= now && (best == nullptr || t.due < best->due) && TimerWindowMatches(t.hwnd, filter)) best = &t;
  if (best == nullptr) return false;
  const POINT pt = CursorNow();
  *out = MSG{best->hwnd, WM_TIMER, best->id, LPARAM(best->proc), DWORD(now), pt};
  // Counted from now, not from the old due time, so missed periods collapse into one message: with
  // an elapse of 200, a timer due at 1000 and taken at 1750 is next due at 1950.
  if (remove) best->due = now + best->elapse;
  return true;
}

long long NextTimerDelay(ThreadQueue* q) {
  // -1 means that no time limit applies. The manual clock moves only by a call that wakes the
  // queues, so waiting for real time would be pointless.
  if (q->timers.empty() || System().manualClock.load()) return -1;
  const ULONGLONG now = ClockNow();
  ULONGLONG next = ~0ULL;
  for (const Timer& t : q->timers) next = std::min(next, t.due);
  return next <= now ? 0 : (long long)(next - now);
}

bool TimerProcRegistered(ThreadQueue* q, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  return std::any_of(q->timers.begin(), q->timers.end(),
                     [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

void KillWindowTimers(ThreadQueue* queue, HWND hwnd) {
  // The timer list is changed without a lock, so only the thread that owns the queue may touch it.
  if (queue == nullptr || queue != CurrentQueue()) return;
  std::erase_if(queue->timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace kwin

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  ThreadQueue* q = CurrentQueue();
  if (hwnd != nullptr) {
    Window* w = LookupOrFail(hwnd);
    if (w == nullptr) return 0;
    if (w->queue.load() != q) return SetLastError(ERROR_ACCESS_DENIED), 0;
  }
  // An elapse of 0 becomes 10, the minimum.
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  if (hwnd == nullptr) {
    const bool known = id != 0 && std::any_of(q->timers.begin(), q->timers.end(),
                                              [&](const Timer& t) { return t.hwnd == nullptr && t.id == id; });
    if (!known) {
      do {
        // The counter steps past ids that the thread's timers still use, and past any that a wrap
        // would bring round again.
        id = ++q->nextThreadTimerId;
      } while (std::any_of(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == nullptr && t.id == id; }));
    }
  }
  const ULONGLONG due = ClockNow() + elapse;
  for (Timer& t : q->timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse, t.due = due, t.proc = proc;
      // A window timer with id 0 answers 1, because 0 would read as failure; it stays stored under
      // 0, and KillTimer finds it by that id.
      return hwnd == nullptr ? id : (id != 0 ? id : 1);
    }
  q->timers.push_back(Timer{hwnd, id, elapse, due, proc});
  return hwnd == nullptr ? id : (id != 0 ? id : 1);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  ThreadQueue* q = CurrentQueue();
  if (hwnd != nullptr && LookupOrFail(hwnd) == nullptr) return FALSE;
  const auto it =
      std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q->timers.end()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  q->timers.erase(it);
  return TRUE;
}

void UseManualClock(ULONGLONG start) {
  // The start time is stored before the flag is raised, so no reader can take the manual clock
  // with an old time.
  System().manualNow.store(start);
  System().manualClock.store(true, std::memory_order_release);
  WakeAllQueues();
}

void AdvanceManualClock(ULONGLONG milliseconds) {
  System().manualNow.fetch_add(milliseconds);
  WakeAllQueues();
}

void UseSystemClock() {
  System().manualClock.store(false, std::memory_order_release);
  WakeAllQueues();
}

ULONGLONG LayerTickCount() { return ClockNow(); }
