// Message dispatch of the window layer against plain references: a direct
// call through a function pointer for SendMessage, a locked std::deque of
// messages for PostMessage with GetMessage and DispatchMessage, a
// condition-variable hand-off for a send to another thread; and creating and
// destroying ten thousand child windows against allocating as many records.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/message_queue.h"
#include "platform/win32/window_tree.h"

namespace {

// Measures the window layer in pairs: each benchmark that uses window calls has a reference doing
// the same number of operations by plain C++ means. The handler's work is one addition, so the
// time is nearly all delivery. Helper threads, containers and the windows that receive messages
// are set up before the loop over the state, which is the part that is timed. Both halves of a
// pair report the same item count per iteration, so their rates compare directly.
constexpr int kMessages = 1000000;

// The answer depends on wParam, so a caller can use the result and the call keeps a visible
// effect: wParam 4 gives 5. Other messages, such as those sent during creation, need the default
// handling.
LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) return LRESULT(wParam) + 1;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The static initializer runs the registration once, on the first call, and C++ makes that safe
// across threads. This matters because BM_SendAcrossThreads reaches it from its helper thread.
const wchar_t* BenchClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CountingProc;
    wc.lpszClassName = L"BenchCounter";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return L"BenchCounter";
}

// A child style needs a parent, so the style follows from whether one is given; without one the
// window is a popup.
HWND MakeWindow(HWND parent = nullptr) {
  return CreateWindowExW(0, BenchClass(), L"", parent != nullptr ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, parent,
                         nullptr, nullptr, nullptr);
}

void BM_SendMessage(benchmark::State& state) {
  HWND hwnd = MakeWindow();
  for (auto _ : state) {
    LRESULT sum = 0;
    for (int i = 0; i < kMessages; ++i) sum += SendMessageW(hwnd, WM_USER, WPARAM(i), 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_SendMessage)->Unit(benchmark::kMillisecond);

void BM_DirectCall(benchmark::State& state) {
  HWND hwnd = MakeWindow();
  // The volatile pointer is loaded again for each call, which keeps the compiler from inlining the
  // procedure and removing the call being measured.
  WNDPROC volatile proc = &CountingProc;
  for (auto _ : state) {
    LRESULT sum = 0;
    for (int i = 0; i < kMessages; ++i) sum += proc(hwnd, WM_USER, WPARAM(i), 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_DirectCall)->Unit(benchmark::kMillisecond);

// Posting a batch, then taking and dispatching it.
constexpr int kBatch = 1000;

void BM_PostGetDispatch(benchmark::State& state) {
  HWND hwnd = MakeWindow();
  for (auto _ : state) {
    // 1,000 batches of 1,000 messages make up the million. kMessages must stay a multiple of
    // kBatch, or the last batch would overshoot the reported item count.
    for (int n = 0; n < kMessages; n += kBatch) {
      for (int i = 0; i < kBatch; ++i) PostMessageW(hwnd, WM_USER, WPARAM(i), 0);
      MSG msg;
      // Takes exactly as many messages as were posted, because GetMessageW blocks on an empty
      // queue.
      for (int i = 0; i < kBatch; ++i) {
        GetMessageW(&msg, nullptr, 0, 0);
        DispatchMessageW(&msg);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_PostGetDispatch)->Unit(benchmark::kMillisecond);

void BM_LockedDequeReference(benchmark::State& state) {
  HWND hwnd = MakeWindow();
  std::mutex lock;
  std::deque<MSG> queue;
  WNDPROC volatile proc = &CountingProc;
  for (auto _ : state) {
    for (int n = 0; n < kMessages; n += kBatch) {
      for (int i = 0; i < kBatch; ++i) {
        std::lock_guard guard(lock);
        queue.push_back(MSG{hwnd, WM_USER, WPARAM(i), 0, 0, {}});
      }
      for (int i = 0; i < kBatch; ++i) {
        MSG msg;
        {
          // The lock covers only the removal; the procedure runs after it is released.
          std::lock_guard guard(lock);
          msg = queue.front();
          queue.pop_front();
        }
        benchmark::DoNotOptimize(proc(msg.hwnd, msg.message, msg.wParam, msg.lParam));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_LockedDequeReference)->Unit(benchmark::kMillisecond);

// A send to a window of another thread: a round trip per message.
constexpr int kCrossMessages = 20000;

void BM_SendAcrossThreads(benchmark::State& state) {
  std::atomic<HWND> remote{nullptr};
  std::thread t([&] {
    // A window belongs to the thread that creates it, so it is made here and not by the sender.
    // Storing the handle also tells the sender that it may start.
    remote = MakeWindow();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  while (remote.load() == nullptr) std::this_thread::yield();
  // Sent messages are handled while the other thread waits inside GetMessageW, and each send
  // returns only after the answer is back.
  for (auto _ : state)
    for (int i = 0; i < kCrossMessages; ++i) benchmark::DoNotOptimize(SendMessageW(remote, WM_USER, WPARAM(i), 0));
  state.SetItemsProcessed(state.iterations() * kCrossMessages);
  // GetMessageW returns 0 for WM_QUIT, which ends the other thread's loop; without it the join
  // would never return.
  PostMessageW(remote, WM_QUIT, 0, 0);
  t.join();
}
BENCHMARK(BM_SendAcrossThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConditionHandOffReference(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable wake;
  // -1 means empty in both slots. Real values start at 0, so the sign alone tells the waiting side
  // whether there is something to take.
  int request = -1, answer = -1;
  bool stop = false;
  std::thread t([&] {
    std::unique_lock guard(lock);
    for (;;) {
      wake.wait(guard, [&] { return request >= 0 || stop; });
      if (stop) return;
      answer = request + 1;
      // Clearing the request stops the next wait from answering it twice.
      request = -1;
      wake.notify_all();
    }
  });
  for (auto _ : state)
    for (int i = 0; i < kCrossMessages; ++i) {
      std::unique_lock guard(lock);
      // The old answer is cleared along with the new request, or the wait below would return at
      // once with the previous result. For i = 7 the thread sets answer to 8 and request back to
      // -1.
      request = i, answer = -1;
      wake.notify_all();
      wake.wait(guard, [&] { return answer >= 0; });
      benchmark::DoNotOptimize(answer);
    }
  {
    std::lock_guard guard(lock);
    // Set under the lock, so the change cannot fall between the thread's test of the condition and
    // its going to sleep.
    stop = true;
  }
  wake.notify_all();
  t.join();
  state.SetItemsProcessed(state.iterations() * kCrossMessages);
}
BENCHMARK(BM_ConditionHandOffReference)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kWindows = 10000;

void BM_CreateDestroyWindows(benchmark::State& state) {
  HWND parent = MakeWindow();
  std::vector<HWND> windows(kWindows);
  for (auto _ : state) {
    // All 10,000 children exist under one parent before the first is destroyed, so the cost of a
    // long sibling list is included.
    for (HWND& h : windows) h = MakeWindow(parent);
    for (HWND h : windows) DestroyWindow(h);
  }
  state.SetItemsProcessed(state.iterations() * kWindows);
  DestroyWindow(parent);
}
BENCHMARK(BM_CreateDestroyWindows)->Unit(benchmark::kMillisecond);

struct PlainRecord {
  RECT rect;
  std::wstring text;
  std::vector<uint8_t> extra;
};

void BM_AllocateRecordsReference(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainRecord>> records(kWindows);
  for (auto _ : state) {
    for (auto& r : records) r = std::make_unique<PlainRecord>(PlainRecord{{0, 0, 10, 10}, L"", {}});
    // Freed in a second pass, so that all records are alive at once, as the windows are.
    for (auto& r : records) r.reset();
  }
  state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_AllocateRecordsReference)->Unit(benchmark::kMillisecond);

}  // namespace
