#include "qorltools/runtime/crash_dialog_hook.h"

#include <atomic>

#include "qorltools/runtime/thread_tree.h"

namespace {
std::atomic<CrashDialogHook> g_crashDialogHook{nullptr};
}  // namespace

void xSetCrashDialogHook(CrashDialogHook hook) { g_crashDialogHook.store(hook); }

CrashDialogAnswer xShowCrashDialog(const CrashDialogRequest& request) {
  const CrashDialogHook hook = g_crashDialogHook.load();
  if (hook == nullptr || IsSilentThread(0)) return {};
  return hook(request);
}
