// The slot table of window records, the atom table and the thread queues.
#include <cwctype>

#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_tree.h"

namespace kwin {

namespace {

// The system outlives every static destructor and thread exit: it is made
// once and never freed.
WindowSystem* NewSystem() {
  auto* s = new WindowSystem;
  s->atomNames.reserve(64);
  return s;
}

void InitialiseTree(WindowSystem& s);

// A thread-local holder, so its destructor runs as the thread ends; a thread that never asked for
// a queue leaves the pointer null and the destructor returns at once.
struct QueueHolder {
  ThreadQueue* queue = nullptr;
  ~QueueHolder();
};
thread_local QueueHolder tQueue;

// Prefers a queue left by an ended thread over a new one, and enters it in the list of queues
// under the same hold of the system lock.
ThreadQueue* MakeQueue() {
  WindowSystem& s = System();
  std::lock_guard guard(s.lock);
  ThreadQueue* q;
  if (!s.spareQueues.empty()) {
    q = s.spareQueues.back();
    s.spareQueues.pop_back();
  } else {
    q = new ThreadQueue;
  }
  q->threadId = GetCurrentThreadId();
  q->alive = true;
  s.queues.push_back(q);
  return q;
}

// Thread exit: the thread's windows are destroyed, the messages sent to it
// are answered with 0 so that no sender waits for ever, and the queue is
// kept for reuse (other threads may still hold its address).
QueueHolder::~QueueHolder() {
  if (queue == nullptr) return;
  WindowSystem& s = System();
  // One branch is destroyed per round and the scan starts again at slot 1, because destroying
  // windows runs their procedures, which can make or destroy others. The lock is let go before
  // DestroyWindow for the same reason.
  for (;;) {
    HWND victim = nullptr;
    {
      std::lock_guard guard(s.lock);
      for (uint32_t i = 1; i < s.slotCount && victim == nullptr; ++i) {
        Window* w = At(i);
        // Windows already being destroyed are passed over: DestroyWindow returns at once for them,
        // so picking one would repeat the same round for ever.
        if (w->handle.load() != 0 && w->queue.load() == queue && !w->destroying) {
          // The highest window of the thread in its branch, so that children go with it.
          uint32_t top = i;
          while (At(top)->parent != 0 && At(At(top)->parent)->queue.load() == queue) top = At(top)->parent;
          victim = HandleOf(top);
        }
      }
    }
    if (victim == nullptr) break;
    DestroyWindow(victim);
  }
  std::deque<std::shared_ptr<SentPacket>> pending;
  {
    std::lock_guard guard(s.lock);
    std::erase(s.queues, queue);
    // The queue's lock is taken inside the system lock. Marking the queue dead and taking its sent
    // messages is one step to other holders of the queue's lock.
    std::lock_guard queueGuard(queue->lock);
    queue->alive = false;
    pending.swap(queue->sent);
    queue->posted.clear();
    queue->quit = false;
  }
  for (auto& p : pending) {
    if (p->noWait || p->sender == nullptr) continue;
    std::lock_guard guard(p->sender->lock);
    p->done = true;
    p->sender->wakeCount++;
    p->sender->wake.notify_all();
  }
  {
    std::lock_guard guard(s.lock);
    // MakeQueue sets only the thread id and the alive flag, so the focus, timers and key state
    // left here would pass to the next thread if they were not cleared first.
    queue->paintPending.clear();
    queue->focus = queue->active = nullptr;
    queue->timers.clear();
    std::fill(std::begin(queue->keys), std::end(queue->keys), BYTE(0));
    queue->inSend.reset();
    queue->current = MSG{};
    s.spareQueues.push_back(queue);
  }
  queue = nullptr;
  tCurrentQueue = nullptr;
}

}  // namespace

WindowSystem* gSystem = nullptr;
Window gNoWindow;
// Constant initialisation spares each access a lazy initialisation check, and the initial-exec
// model reaches the variable at a fixed offset from the thread pointer.
constinit thread_local ThreadQueue* tCurrentQueue __attribute__((tls_model("initial-exec"))) = nullptr;

WindowSystem& MakeSystem() {
  static WindowSystem* system = [] {
    WindowSystem* s = NewSystem();
    // The tree is given the record as an argument because gSystem is set only once both roots
    // exist.
    InitialiseTree(*s);
    gSystem = s;
    return s;
  }();
  return *system;
}

ThreadQueue* MakeCurrentQueue() {
  if (tQueue.queue == nullptr) tQueue.queue = MakeQueue();
  tCurrentQueue = tQueue.queue;
  return tCurrentQueue;
}

Window* LookupOrFail(HWND hwnd) {
  Window* w = Lookup(hwnd);
  if (w == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

uint32_t AllocateSlotLocked() {
  WindowSystem& s = System();
  uint32_t index;
  // Slots are reused first in, first out, so that a stale handle stays
  // recognisable for as long as possible.
  if (s.freeSlots.size() > 64 || s.slotCount > kIndexMask) {
    // Reached with more than 64 free slots or a full table. With 65 free the oldest is taken; with
    // 64 and room left a new slot is opened. Index 0 means failure.
    if (s.freeSlots.empty()) return 0;
    index = s.freeSlots.front();
    s.freeSlots.pop_front();
  } else {
    index = s.slotCount++;
    const uint32_t chunk = index >> kChunkBits;
    // A chunk is made when the first index in it is handed out. The release store lets a reader
    // without the lock see constructed records behind the pointer.
    if (s.chunks[chunk].load() == nullptr) s.chunks[chunk].store(new Window[kChunkSize], std::memory_order_release);
  }
  Window* w = At(index);
  // Generations run from 1 to kGenerationMask and never reach 0: 0 gives 1, and kGenerationMask
  // wraps to 1. The handle of a reused slot thus differs from the previous one.
  w->generation = (w->generation % kGenerationMask) + 1;
  return index;
}

void FreeSlotLocked(uint32_t index) {
  Window* w = At(index);
  // The handle goes first, so that the slot stops naming a window before its fields are emptied.
  // The generation stays, since AllocateSlotLocked counts on from it.
  w->handle.store(0, std::memory_order_release);
  w->proc.store(nullptr);
  w->queue.store(nullptr);
  w->cls = nullptr;
  w->parent = w->owner = w->firstChild = w->lastChild = w->next = w->prev = 0;
  w->style = w->exStyle = 0;
  w->id = 0;
  w->menu = nullptr;
  w->instance = nullptr;
  w->userData = 0;
  w->extra.clear();
  w->rect = w->client = w->normalRect = w->update = RECT{};
  w->text.clear();
  w->text.shrink_to_fit();
  w->props.clear();
  w->minPos = w->maxPos = POINT{-1, -1};
  w->restoreToMaximized = false;
  w->iconBig = w->iconSmall = nullptr;
  w->updatePending = w->erasePending = w->internalPaint = false;
  // A window made later in this slot learns its own frame from the display
  // it is shown on.
  w->managerFrame = RECT{};
  w->managerFrameKnown = false;
  w->layeredAlpha = 255;
  w->layeredKey = 0;
  w->layeredFlags = 0;
  w->destroying = w->destroyMessageSent = false;
  w->lastActivePopup = 0;
  System().freeSlots.push_back(index);
}

std::wstring FoldName(const wchar_t* text) {
  std::wstring folded;
  if (text == nullptr) return folded;
  for (const wchar_t* p = text; *p != 0; ++p) folded.push_back(wchar_t(std::towupper(wint_t(*p))));
  return folded;
}

ATOM FindAtomLocked(const wchar_t* name) {
  if (name == nullptr || *name == 0) return 0;
  const auto it = System().atoms.find(FoldName(name));
  return it == System().atoms.end() ? 0 : it->second;
}

ATOM AddAtomLocked(const wchar_t* name) {
  if (name == nullptr || *name == 0) return 0;
  WindowSystem& s = System();
  std::wstring key = FoldName(name);
  const auto it = s.atoms.find(key);
  if (it != s.atoms.end()) return it->second;
  // Atoms are 16 bits wide: 0xC000 + 0x3FFF = 0xFFFF is the last that fits, so 0x4000 names fill
  // the table.
  if (s.atomNames.size() >= 0x4000) return 0;
  const ATOM atom = ATOM(0xC000 + s.atomNames.size());
  s.atomNames.emplace_back(name);
  s.atoms.emplace(std::move(key), atom);
  return atom;
}

ATOM AtomOfNameLocked(LPCWSTR name, bool add) {
  if (name == nullptr) return 0;
  // An integer in place of a string is the atom itself; whether it was ever handed out is not
  // checked.
  if (IS_INTRESOURCE(name)) return ATOM(ULONG_PTR(name));
  return add ? AddAtomLocked(name) : FindAtomLocked(name);
}

void WakeQueue(ThreadQueue* queue) {
  if (queue == nullptr) return;
  std::lock_guard guard(queue->lock);
  queue->wakeCount++;
  queue->wake.notify_all();
}

void WakeAllQueues() {
  std::vector<ThreadQueue*> queues;
  {
    std::lock_guard guard(System().lock);
    // The list is copied so that the system lock is not held while each queue is locked. The
    // pointers stay good because ended threads' queues are kept, not deleted.
    queues = System().queues;
  }
  for (ThreadQueue* q : queues) WakeQueue(q);
}

namespace {

LRESULT RootProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void InitialiseTree(WindowSystem& s) {
  // The desktop and the root of message-only windows are records without a
  // thread: messages to them are answered by the default procedure.
  for (uint32_t* root : {&s.desktop, &s.messageRoot}) {
    // Slot 0 is kept out of use because index 0 means no window in the links. From a count of 0 or
    // 1, the desktop gets slot 1 and the message root slot 2.
    s.slotCount = std::max(s.slotCount, 1u);
    const uint32_t index = s.slotCount++;
    const uint32_t chunk = index >> kChunkBits;
    if (s.chunks[chunk].load() == nullptr) s.chunks[chunk].store(new Window[kChunkSize]);
    Window* w = &s.chunks[chunk].load()[index & (kChunkSize - 1)];
    w->generation = 1;
    // The roots are marked visible because IsVisibleLocked walks up to them and wants the bit on
    // every window it passes.
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    w->proc.store(&RootProc);
    *root = index;
    w->handle.store((1u << kIndexBits) | index);
  }
}

}  // namespace

}  // namespace kwin

ATOM GlobalAddAtomW(LPCWSTR name) {
  std::lock_guard guard(kwin::System().lock);
  if (name != nullptr && IS_INTRESOURCE(name)) return ATOM(ULONG_PTR(name));
  const ATOM atom = kwin::AddAtomLocked(name);
  if (atom == 0) SetLastError(ERROR_INVALID_PARAMETER);
  return atom;
}

ATOM GlobalFindAtomW(LPCWSTR name) {
  std::lock_guard guard(kwin::System().lock);
  if (name != nullptr && IS_INTRESOURCE(name)) return ATOM(ULONG_PTR(name));
  const ATOM atom = kwin::FindAtomLocked(name);
  if (atom == 0) SetLastError(ERROR_FILE_NOT_FOUND);
  return atom;
}

UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::wstring name;
  {
    std::lock_guard guard(kwin::System().lock);
    const auto& names = kwin::System().atomNames;
    if (atom < 0xC000) {
      // Integer atoms have no stored name and read as their decimal number: atom 100 gives "#100".
      name = L"#" + std::to_wstring(atom);
    } else if (size_t(atom - 0xC000) < names.size()) {
      name = names[atom - 0xC000];
    } else {
      return SetLastError(ERROR_INVALID_PARAMETER), 0;
    }
  }
  // One place is kept for the terminator: "#100" in a buffer of 4 becomes "#10" and the call
  // returns 3.
  const size_t n = std::min(name.size(), size_t(size - 1));
  name.copy(buffer, n);
  buffer[n] = 0;
  return UINT(n);
}
