#include "qorltools/services/progress.h"

#include <mutex>

namespace {

struct ProcessStackInfo {
  ProgressCallback callback = nullptr;
  void* user = nullptr;
  bool cancel = false;
};

CXArray<ProcessStackInfo, const ProcessStackInfo&>& Stack() {
  static auto* stack = new CXArray<ProcessStackInfo, const ProcessStackInfo&>;
  return *stack;
}

// The stack is shared by every thread that reports progress; it is only
// touched under this lock, and never while a callback runs.
std::mutex& StackLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

ProcessStackInfo* Top() {
  auto& stack = Stack();
  return stack.GetSize() == 0 ? nullptr : &stack[stack.GetSize() - 1];
}

}  // namespace

ProcessProgressInfo::~ProcessProgressInfo() { progressCallCallback(PROGRESS_END, *this); }

void progressPushCallback(ProgressCallback callback, void* user) {
  if (callback == nullptr) return;
  std::lock_guard<std::mutex> guard(StackLock());
  Stack().Add(ProcessStackInfo{callback, user, false});
}

bool progressPopCallback() {
  std::lock_guard<std::mutex> guard(StackLock());
  const ProcessStackInfo* top = Top();
  if (top == nullptr) return false;
  const bool cancel = top->cancel;
  Stack().RemoveAt(Stack().GetSize() - 1);
  return cancel;
}

ProgressCallback progressGetCallback(void*& user) {
  std::lock_guard<std::mutex> guard(StackLock());
  const ProcessStackInfo* top = Top();
  user = top != nullptr ? top->user : nullptr;
  return top != nullptr ? top->callback : nullptr;
}

bool progressCallCallback(unsigned int flags, const ProcessProgressInfo& info) {
  auto& stack = Stack();
  int index;
  ProcessStackInfo entry;
  {
    std::lock_guard<std::mutex> guard(StackLock());
    index = stack.GetSize() - 1;
    if (index < 0) return false;
    entry = stack[index];
  }
  const bool answer = entry.callback(flags, info, entry.user);
  // The entry is found again by its index: the callback may have pushed
  // (moving the array) or popped.
  if (flags & PROGRESS_CANCEL) {
    std::lock_guard<std::mutex> guard(StackLock());
    if (index < stack.GetSize()) stack[index].cancel = answer;
  }
  return answer;
}

bool progressUserCancel() {
  std::lock_guard<std::mutex> guard(StackLock());
  const ProcessStackInfo* top = Top();
  return top != nullptr && top->cancel;
}
