// Timers per window and per thread, on the layer's clock.
//
// The clock is the system tick count, or a manual clock that tests drive:
// with the manual clock a timer set with an elapse of 200 at tick t is due at
// tick t + 200 and fires when the clock reaches it, never before. A due timer
// yields one WM_TIMER (low priority: after posted messages, input and
// painting); the next is due one elapse after it was taken. Message times
// (GetMessageTime, MSG::time) come from the same clock.
#pragma once

#include "platform/win32/user_types.h"

inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// A timer of a window of the calling thread (the id given), or of the
// thread when hwnd is null (a new id, or the id given when it names one of
// the thread's timers). Setting an existing timer restarts it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The manual clock: from now on the layer's time is `start` milliseconds and
// moves only through AdvanceManualClock, which wakes every waiting queue.
void UseManualClock(ULONGLONG start);
void AdvanceManualClock(ULONGLONG milliseconds);
void UseSystemClock();
// The layer's clock in milliseconds.
ULONGLONG LayerTickCount();
