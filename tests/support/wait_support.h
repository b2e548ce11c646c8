// Waiting in tests for work that other threads finish.
#pragma once

#include <chrono>
#include <thread>

// Polls until the condition holds or a generous limit passes; false when the
// limit passed first.
template <class Condition>
bool WaitFor(Condition condition) {
  using namespace std::chrono_literals;
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}
