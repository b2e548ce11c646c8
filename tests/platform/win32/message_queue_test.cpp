/*
 * Drives the message API from the test thread and checks what comes out: posted messages, timers,
 * sends between threads, hooks, and simulated keys and mouse. Input and timer tests queue
 * something, pump, then read the recorded traffic through Messages, often after Log().clear() so
 * that set-up messages do not count. Timer tests switch to a manual clock and move it by hand, so
 * due times are exact and nothing sleeps. Threaded tests spin on an atomic flag until the other
 * thread has made its window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win32/kernel.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// TearDown runs even when a failed ASSERT ends a test early, so neither a manual clock nor a
// leftover window reaches the next test.
class MessageQueue : public ::testing::Test {
 protected:
  void TearDown() override {
    UseSystemClock();
    DestroyAll();
  }
};

TEST_F(MessageQueue, PostedMessagesComeInOrderWithFilters) {
  HWND a = MakeTopLevel(L"a");
  HWND b = MakeTopLevel(L"b");
  PostMessageW(a, WM_USER + 1, 1, 0);
  PostMessageW(b, WM_USER + 2, 2, 0);
  PostMessageW(a, WM_USER + 3, 3, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 4, 4, 0);
  MSG m;
  // The queue holds a+1, b+2, a+3 and the thread's +4. Filtering on b passes over the older
  // message for a and leaves it queued.
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));  // window filter
  EXPECT_EQ(m.message, WM_USER + 2);
  // PM_NOREMOVE only looks: WM_USER + 3 stays queued and is retrieved again by the second
  // GetMessageW below.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 4, PM_NOREMOVE));  // range filter
  EXPECT_EQ(m.message, WM_USER + 3);
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
  EXPECT_EQ(m.message, WM_USER + 4);
  EXPECT_EQ(m.hwnd, nullptr);
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // The quit request makes GetMessageW return FALSE, which ends an ordinary loop, and the exit
  // code travels in wParam.
  PostQuitMessage(5);
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 5u);
  // A bad window handle gives -1, which is not FALSE. That is why the loops in this file test for
  // > 0 instead of truth.
  EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(0x7777), 0, 0), -1);
}

// These messages carry pointers to the sender's memory, which may be gone by the time a posted
// message is handled, so posting them fails at once.
TEST_F(MessageQueue, PointerMessagesCannotBePosted) {
  HWND a = MakeTopLevel();
  EXPECT_FALSE(PostMessageW(a, WM_SETTEXT, 0, LPARAM(L"x")));
  EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
  // The message number alone decides: it is refused even with a null lParam.
  EXPECT_FALSE(PostMessageW(a, WM_COPYDATA, 0, 0));
}

// A procedure in the lParam of WM_TIMER is called only if SetTimer registered it. The forged
// message comes first, while no timer 9 exists; then the same id and procedure are set properly
// and the call goes through.
TEST_F(MessageQueue, PostedTimerMessagesCannotCallArbitraryCode) {
  // Static because a lambda that converts to TIMERPROC cannot capture locals.
  static int calls = 0;
  TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
  HWND a = MakeTopLevel();
  PostMessageW(a, WM_TIMER, 9, LPARAM(proc));
  Pump();
  EXPECT_EQ(calls, 0);
  UseManualClock(1000);
  SetTimer(a, 9, 50, proc);
  AdvanceManualClock(50);
  Pump();
  EXPECT_EQ(calls, 1);
}

// Trace: the timer starts at 10000 with a period of 200, so 10199 gives nothing and 10200 gives
// one message. The jump to 11200 passes five more periods and still adds only one.
TEST_F(MessageQueue, TimersFireOnTheDrivenClockNotBefore) {
  UseManualClock(10000);
  HWND a = MakeTopLevel();
  ASSERT_EQ(SetTimer(a, 7, 200, nullptr), 7u);
  AdvanceManualClock(199);
  Pump();
  EXPECT_TRUE(Messages(WM_TIMER).empty());
  AdvanceManualClock(1);
  Pump();
  ASSERT_EQ(Messages(WM_TIMER).size(), 1u);
  EXPECT_EQ(Messages(WM_TIMER)[0].wParam, 7u);
  Pump();
  EXPECT_EQ(Messages(WM_TIMER).size(), 1u);  // one message per due time
  AdvanceManualClock(1000);
  Pump();
  EXPECT_EQ(Messages(WM_TIMER).size(), 2u);  // late timers do not pile up
  // Without a window the id passed in does not count; the returned id is the one that KillTimer
  // needs.
  const UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, nullptr);
  EXPECT_NE(threadTimer, 0u);
  EXPECT_TRUE(KillTimer(a, 7));
  EXPECT_FALSE(KillTimer(a, 7));
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  // A window's timers die with it.
  SetTimer(a, 8, 10, nullptr);
  // The thread timer is already killed, so a WM_TIMER found after this could come only from timer
  // 8, whose period has long passed.
  DestroyWindow(a);
  AdvanceManualClock(100);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(MessageQueue, SentMessagesAreHandledByTheTargetThread) {
  HWND remote = nullptr;
  DWORD remoteThread = 0;
  std::atomic<bool> ready{false}, stop{false};
  // A plain class: the thread's windows outlive its other thread-local data.
  RegisterTestClass(L"TestPlain", &DefWindowProcW);
  std::thread t([&] {
    remote = CreateWindowExW(0, L"TestPlain", L"remote", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    remoteThread = GetCurrentThreadId();
    // Stored last: the atomic write publishes remote and remoteThread, which are plain variables,
    // to the waiting test thread.
    ready = true;
    MSG m;
    while (!stop && GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  });
  while (!ready) std::this_thread::yield();
  EXPECT_EQ(GetWindowThreadProcessId(remote, nullptr), remoteThread);
  // The remote procedure records in its own thread's log; what we see is the answer.
  SendMessageW(remote, WM_SETTEXT, 0, LPARAM(L"changed"));
  wchar_t text[16];
  GetWindowTextW(remote, text, 16);
  EXPECT_STREQ(text, L"changed");
  EXPECT_EQ(SendMessageW(remote, WM_GETTEXTLENGTH, 0, 0), 7);
  EXPECT_FALSE(DestroyWindow(remote));  // only its own thread may
  // The flag must be set before the post. The message wakes GetMessageW and the loop then tests
  // stop; in the other order the thread could use up the message, still see false, and wait for
  // good.
  stop = true;
  PostMessageW(remote, WM_NULL, 0, 0);
  t.join();
  EXPECT_FALSE(IsWindow(remote));  // the thread's windows went with it
}

// The remote window sends back to the sender's window while the sender
// waits: the sender serves it, so neither blocks.
HWND gLocal = nullptr;
// With wParam 4 the remote window asks gLocal, gets 4 * 10 = 40, and answers 41. The inner request
// runs on the test thread, which is itself waiting inside SendMessageW.
LRESULT EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) return SendMessageW(gLocal, WM_USER + 2, wParam, 0) + 1;
  if (message == WM_USER + 2) return LRESULT(wParam) * 10;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(MessageQueue, NestedSendsAcrossThreadsDoNotLockUp) {
  RegisterTestClass(L"TestEcho", &EchoProc);
  // Assigned before the thread starts, so EchoProc can read this plain global there without a
  // lock.
  gLocal = CreateWindowExW(0, L"TestEcho", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND remote = nullptr;
  std::atomic<bool> ready{false};
  std::thread t([&] {
    remote = CreateWindowExW(0, L"TestEcho", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ready = true;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  });
  while (!ready) std::this_thread::yield();
  EXPECT_EQ(SendMessageW(remote, WM_USER + 1, 4, 0), 41);
  DWORD_PTR answer = 0;
  // This request needs no nested send: 3 * 10 = 30. The return value only tells that the call was
  // answered in time; the result itself comes through the last argument.
  EXPECT_TRUE(SendMessageTimeoutW(remote, WM_USER + 2, 3, 0, SMTO_NORMAL, 1000, &answer));
  EXPECT_EQ(answer, 30u);
  // WM_QUIT goes to the thread, not to a window, and ends its loop without a stop flag.
  PostThreadMessageW(GetWindowThreadProcessId(remote, nullptr), WM_QUIT, 0, 0);
  t.join();
  // A class with live windows cannot be unregistered, so the last window goes first.
  DestroyWindow(gLocal);
  UnregisterClassW(L"TestEcho", nullptr);
}

TEST_F(MessageQueue, SendToAThreadThatNeverAnswersTimesOut) {
  HWND remote = nullptr;
  std::atomic<bool> ready{false}, release{false};
  std::thread t([&] {
    remote = MakeTopLevel(L"busy");
    ready = true;
    while (!release) std::this_thread::yield();  // never retrieves messages
    // The thread destroys the window itself, as another thread may not. It does so only after
    // release, so the window exists for the whole timed send.
    DestroyWindow(remote);
  });
  while (!ready) std::this_thread::yield();
  DWORD_PTR answer = 99;
  EXPECT_FALSE(SendMessageTimeoutW(remote, WM_USER, 0, 0, SMTO_NORMAL, 20, &answer));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  release = true;
  t.join();
}

TEST_F(MessageQueue, HooksSeeCreationAndCanRefuseIt) {
  static int created = 0;
  static bool refuse = false;
  HHOOK hook = SetWindowsHookExW(
      WH_CBT,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code == HCBT_CREATEWND) {
          ++created;
          // A nonzero answer to HCBT_CREATEWND stops the creation, and CreateWindowExW then yields
          // null.
          if (refuse) return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  EXPECT_NE(MakeTopLevel(), nullptr);
  refuse = true;
  EXPECT_EQ(MakeTopLevel(), nullptr);
  // The refused window counts too, because the counter goes up before the refusal.
  EXPECT_EQ(created, 2);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(SetWindowsHookExW(99, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr, 0), nullptr);
}

TEST_F(MessageQueue, KeysBecomeKeyAndCharacterMessagesForTheFocus) {
  HWND top = MakeTopLevel(L"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = MakeChild(top, 1);
  SetFocus(child);
  Log().clear();
  Key(VK_SHIFT, true);
  Tap('A');
  Key(VK_SHIFT, false);
  Tap('B');
  Tap('1');
  Pump();
  const auto chars = Messages(WM_CHAR, child);
  // Shift itself makes no character. The key code is 'A' or 'B' either way; the Shift state at
  // that moment picks the case, hence 'A' and then 'b'.
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].wParam, WPARAM(L'A'));
  EXPECT_EQ(chars[1].wParam, WPARAM(L'b'));
  EXPECT_EQ(chars[2].wParam, WPARAM(L'1'));
  const auto downs = Messages(WM_KEYDOWN, child);
  // Shift, A, B and 1 each go down once, so index 1 is the A key.
  ASSERT_EQ(downs.size(), 4u);
  EXPECT_EQ((downs[1].lParam >> 16) & 0xFF, 0x1E);  // the scan code of A
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  Log().clear();
  // While Alt is held, keys arrive as WM_SYSKEYDOWN: one for Alt and one for F4.
  Key(VK_MENU, true);
  Tap(VK_F4);
  Key(VK_MENU, false);
  Pump();
  EXPECT_EQ(Messages(WM_SYSKEYDOWN, child).size(), 2u);
  EXPECT_FALSE(IsWindow(top));  // Alt+F4 closes the frame
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);  // Alt's release found no window, yet Alt is up
}

TEST_F(MessageQueue, ClicksActivateFocusAndDoubleClick) {
  HWND back = MakeTopLevel(L"back", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND front = MakeTopLevel(L"front", WS_POPUP | WS_VISIBLE, RECT{200, 200, 300, 300});
  EXPECT_EQ(GetActiveWindow(), front);
  Log().clear();
  Click(POINT{10, 20});
  Pump();
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_EQ(Messages(WM_MOUSEACTIVATE, back).size(), 1u);
  auto downs = Messages(WM_LBUTTONDOWN, back);
  ASSERT_EQ(downs.size(), 1u);
  // The window is a frameless popup at the screen origin, so client and screen coordinates agree.
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 20);
  EXPECT_EQ(downs[0].wParam, MK_LBUTTON);
  // One pixel off and straight after the first click, this press still counts as the second half
  // of a double click.
  Click(POINT{11, 20});
  Pump();
  EXPECT_EQ(Messages(WM_LBUTTONDBLCLK, back).size(), 1u);
  // A disabled window takes no clicks.
  EnableWindow(front, FALSE);
  Log().clear();
  Click(POINT{250, 250});
  Pump();
  EXPECT_TRUE(Messages(WM_LBUTTONDOWN, front).empty());
}

TEST_F(MessageQueue, CaptureRoutesTheMouseAndReportsItsLoss) {
  HWND a = MakeTopLevel(L"a", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND b = MakeTopLevel(L"b", WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
  SetCapture(a);
  Log().clear();
  // The point lies over b, but a holds the capture and gets the move.
  MoveMouse(POINT{250, 50});
  Pump();
  auto moves = Messages(WM_MOUSEMOVE, a);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 250);  // outside the window, in its coordinates
  // The old owner is told during the call, not through the queue, so no Pump is needed. Its lParam
  // names the new owner.
  SetCapture(b);
  auto lost = Messages(WM_CAPTURECHANGED, a);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(HWND(lost[0].lParam), b);
  ReleaseCapture();
  EXPECT_EQ(Messages(WM_CAPTURECHANGED, b).size(), 1u);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MessageQueue, LeaveTrackingReportsOnce) {
  HWND a = MakeTopLevel(L"a", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND b = MakeTopLevel(L"b", WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
  // The pointer must already be over a when tracking is requested, or the leave would be reported
  // at once.
  MoveMouse(POINT{50, 50});
  Pump();
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, a, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  Log().clear();
  MoveMouse(POINT{60, 50});
  MoveMouse(POINT{250, 50});
  // Coming back to a does not renew the request: one request gives one leave message. Leaving b
  // gives none, as b never asked.
  MoveMouse(POINT{60, 50});
  Pump();
  EXPECT_EQ(Messages(WM_MOUSELEAVE, a).size(), 1u);
  EXPECT_TRUE(Messages(WM_MOUSELEAVE, b).empty());
  track.dwFlags = TME_HOVER;
  EXPECT_FALSE(TrackMouseEvent(&track));
}

// DragDetect reads the queue itself until the drag is decided, so the moves are queued before each
// call and it need not wait. The first call ends on (60, 50), ten pixels from the start; in the
// second, (61, 50) is one pixel away and the button release ends it with FALSE.
TEST_F(MessageQueue, DragDetectFollowsTheMouse) {
  HWND a = MakeTopLevel(L"a", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  MoveMouse(POINT{50, 50});
  Pump();
  MoveMouse(POINT{51, 51});
  MoveMouse(POINT{60, 50});
  EXPECT_TRUE(DragDetect(a, POINT{50, 50}));
  MoveMouse(POINT{61, 50});
  INPUT up{};
  up.type = INPUT_MOUSE;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &up, sizeof(INPUT));
  EXPECT_FALSE(DragDetect(a, POINT{60, 50}));
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
