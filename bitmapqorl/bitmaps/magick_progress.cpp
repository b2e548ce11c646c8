// The per-thread progress stacks of the image library and the command
// progress monitor.
#include "bitmapqorl/bitmaps/magick_progress.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/services/taskbar_scroller.h"
#include "qorltools/runtime/xstring.h"

namespace {

using Stack = std::vector<MagickProgressCallback>;

// One lock covers the stacks of all threads, since a push or pop can insert or erase map entries
// while another thread looks up its own.
struct HandlerRegistry {
  std::mutex lock;
  std::unordered_map<std::thread::id, Stack> stacks;  // only non-empty stacks
};

// Built on first use, which C++ makes thread-safe, so a push does not depend on the order of
// static initialisation.
HandlerRegistry& Registry() {
  static HandlerRegistry registry;
  return registry;
}

}  // namespace

void AddMagickHandler(MagickProgressCallback callback) {
  HandlerRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // The index operator creates the thread's stack on its first push; a null callback takes a slot
  // like any other.
  r.stacks[std::this_thread::get_id()].push_back(callback);
}

void RemoveMagickHandler(MagickProgressCallback) {
  HandlerRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // A lookup with find, unlike the index operator, leaves no empty stack behind when there is
  // nothing to pop.
  auto it = r.stacks.find(std::this_thread::get_id());
  if (it == r.stacks.end()) return;
  it->second.pop_back();
  // Erasing the emptied stack is what lets the dispatcher call back() without a size check. It
  // also keeps a later thread that gets the same id from finding a stale entry.
  if (it->second.empty()) r.stacks.erase(it);
}

// Null entries count too, so a muted thread still has a depth above 0.
int GetMagickHandlerDepth() {
  HandlerRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.stacks.find(std::this_thread::get_id());
  return it == r.stacks.end() ? 0 : int(it->second.size());
}

MagickCore::MagickBooleanType DispatchMagickProgress(const char* text, MagickCore::MagickOffsetType offset,
                                                     MagickCore::MagickSizeType span, void* clientData) {
  // Stays null both for a thread without a stack and for one muted by a null entry; either way the
  // operation continues.
  MagickProgressCallback top = nullptr;
  {
    HandlerRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.stacks.find(std::this_thread::get_id());
    if (it != r.stacks.end()) top = it->second.back();
  }
  // Called without the lock: the callback may push or pop itself.
  return top == nullptr ? MagickCore::MagickTrue : top(text, offset, span, clientData);
}

MagickCore::MagickBooleanType MagickReadCancelCheck(const char*, MagickCore::MagickOffsetType,
                                                    MagickCore::MagickSizeType, void*) {
  return ShouldCancelThread(0) ? MagickCore::MagickFalse : MagickCore::MagickTrue;
}

// --- command monitor -----------------------------------------------------------

namespace {

// String ids of the monitor's texts.
constexpr unsigned int kProgressText = 7281;
constexpr unsigned int kProgressLayerText = 7282;
constexpr unsigned int kTitleText = 7283;
// The taskbar sources of the monitor's percentage and of its marquee.
constexpr unsigned int kProgressSource = 0x4D474844;  // 'MGHD'
constexpr unsigned int kMarqueeSource = 0x5047444C;   // 'PGDL'

// The view is held by value, but its context and window are plain pointers that must stay valid
// until the monitor is closed.
struct CommandMonitor {
  CXTString<wchar_t> name;
  MagickCommandMonitorView view;
  int layer = -1;
  Bitmap* bitmap = nullptr;
  bool cancelled = false;
  bool marquee = false;
};

// A UI-thread object: opened, updated and closed by the thread that runs
// the command.
CommandMonitor* g_monitor = nullptr;

// Needs an open monitor, as g_monitor is used unchecked. Layer 0 counts as a layer: with the
// fallback texts, 40, "Blur" and layer 2 give "40 % computed (Blur on layer 2)", and a negative
// layer gives "40 % computed (Blur)". Resource texts must keep the same order of arguments.
void ShowMonitor(int percent, const CXTString<wchar_t>& text) {
  CXTString<wchar_t> status;
  if (g_monitor->layer < 0)
    status.Format(LoadResourceString(kProgressText, L"%d %% computed (%s)"), percent,
                  static_cast<const wchar_t*>(text));
  else
    status.Format(LoadResourceString(kProgressLayerText, L"%d %% computed (%s on layer %d)"), percent,
                  static_cast<const wchar_t*>(text), g_monitor->layer);
  if (g_monitor->view.show != nullptr) g_monitor->view.show(g_monitor->view.context, percent, status);
}

}  // namespace

// While a monitor is open, a second call changes nothing and pushes nothing, so it must not be
// paired with a close of its own. g_monitor is filled before ShowMonitor reads it, and the
// callback is pushed last.
void OpenMagickCommandMonitor(const wchar_t* commandName, const MagickCommandMonitorView& view) {
  if (g_monitor != nullptr) return;
  g_monitor = new CommandMonitor;
  g_monitor->name = commandName == nullptr ? L"" : commandName;
  g_monitor->view = view;
  if (view.title != nullptr) {
    CXTString<wchar_t> title;
    title.Format(LoadResourceString(kTitleText, L"Computing %s"), static_cast<const wchar_t*>(CleanText(g_monitor->name)));
    view.title(view.context, title);
  }
  ShowMonitor(0, CleanText(g_monitor->name));
  AddMagickHandler(MagickCommandMonitorProgress);
}

// Must run on the thread that opened the monitor, after later pushes have been popped, because the
// pop takes whatever is on top of the calling thread's stack. The taskbar call reads the view's
// window, so it comes before the delete.
void CloseMagickCommandMonitor() {
  if (g_monitor == nullptr) return;
  RemoveMagickHandler(MagickCommandMonitorProgress);
  TaskbarScroller(TASKBAR_SCROLLER_END, kProgressSource, 0, 0, g_monitor->view.window);
  delete g_monitor;
  g_monitor = nullptr;
}

bool IsMagickCommandMonitorOpen() { return g_monitor != nullptr; }

void SetMagickCommandMonitorBitmap(int layer, Bitmap* bitmap) {
  if (g_monitor == nullptr) return;
  g_monitor->layer = layer;
  g_monitor->bitmap = bitmap;
}

void SetMagickCommandMonitorMarquee(int on) {
  // Comparing with on != 0 treats every non-zero value as the same state, so 1 followed by 2
  // switches nothing.
  if (g_monitor == nullptr || g_monitor->marquee == (on != 0)) return;
  g_monitor->marquee = on != 0;
  if (g_monitor->view.marquee != nullptr) g_monitor->view.marquee(g_monitor->view.context, on != 0);
  TaskbarScroller(on != 0 ? TASKBAR_SCROLLER_INDETERMINATE_ON : TASKBAR_SCROLLER_INDETERMINATE_OFF, kMarqueeSource, 0, 0,
                  nullptr);
}

void CancelMagickCommandMonitor() {
  // Only a flag is set here; it stays set until the monitor closes, so each later report also
  // answers false.
  if (g_monitor != nullptr) g_monitor->cancelled = true;
}

MagickCore::MagickBooleanType MagickCommandMonitorProgress(const char* text, MagickCore::MagickOffsetType offset,
                                                           MagickCore::MagickSizeType span, void*) {
  if (g_monitor == nullptr) return MagickCore::MagickTrue;
  // A span of 0 is replaced by 1 to avoid dividing by zero. The percentage is truncated: offset 1
  // of span 3 gives 33.
  const double whole = span == 0 ? 1.0 : double(span);
  const int percent = int(double(offset) / whole * 100.0);
  CXTString<wchar_t> status;
  if (text != nullptr) {
    // Each byte is widened through unsigned char, so that values from 0x80 up are not
    // sign-extended into unrelated wide characters.
    for (const char* c = text; *c != 0; ++c) status += wchar_t(static_cast<unsigned char>(*c));
    status.Trim();
  }
  ShowMonitor(percent, status);
  // A negative percentage is raised to 0 before the cast, which would otherwise turn it into a
  // huge unsigned value.
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, kProgressSource, unsigned(std::max(percent, 0)), 100, g_monitor->view.window);
  return g_monitor->cancelled ? MagickCore::MagickFalse : MagickCore::MagickTrue;
}
