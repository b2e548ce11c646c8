/*
 * Passes the crash handler's requests to callbacks that the user interface installs, and gives a
 * neutral answer when a callback is missing or the thread is silent. The dialog hook is atomic and
 * can be exchanged at any time; the other hooks are a plain structure.
 */
#include "qorltools/runtime/crash_dialog_hook.h"

#include <atomic>

#include "qorltools/runtime/thread_tree.h"

namespace {
std::atomic<CrashDialogHook> g_crashDialogHook{nullptr};
// Set when the library loads, before any report.
CrashReportHooks g_reportHooks;
}  // namespace

CrashDialogHook xSetCrashDialogHook(CrashDialogHook hook) { return g_crashDialogHook.exchange(hook); }

CrashDialogAnswer xShowCrashDialog(const CrashDialogRequest& request) {
  // Read once, so the pointer tested is the pointer called even if another thread exchanges the
  // hook meanwhile.
  const CrashDialogHook hook = g_crashDialogHook.load();
  if (hook == nullptr || IsSilentThread(0)) return {};
  return hook(request);
}

CrashReportHooks xSetCrashReportHooks(const CrashReportHooks& hooks) {
  const CrashReportHooks previous = g_reportHooks;
  g_reportHooks = hooks;
  return previous;
}

void xShowCrashNotification(const CXTString<wchar_t>& title, const CXTString<wchar_t>& text) {
  if (g_reportHooks.notify != nullptr && !IsSilentThread(0)) g_reportHooks.notify(title, text);
}

bool xChooseCrashSaveTarget(const CXTString<wchar_t>& proposed, CXTString<wchar_t>& chosen) {
  return g_reportHooks.chooseSaveTarget != nullptr && !IsSilentThread(0) &&
         g_reportHooks.chooseSaveTarget(proposed, chosen);
}

CXTString<wchar_t> xCrashSupportAddress() {
  return g_reportHooks.supportAddress != nullptr ? g_reportHooks.supportAddress() : CXTString<wchar_t>();
}
