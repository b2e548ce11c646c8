// The start-up and shut-down of the anti-aliased drawing service (GDI+),
// which the bitmap library brings up once per process. Drawing itself goes
// through the cairo-backed drawing layer, so the service has nothing to
// start: it hands out tokens, and when asked to suppress its background
// thread it gives the notification hook pair, as the original does, whose
// tokens it also keeps. The counts say what is running.
#pragma once

#include "platform/win32/windows_types.h"

namespace Gdiplus {

enum Status : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  UnsupportedGdiplusVersion = 17,
};

using NotificationHookProc = Status (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);

struct GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook = nullptr;
  NotificationUnhookProc NotificationUnhook = nullptr;
};

// Version 1 only; the output is required when the background thread is
// suppressed, and then receives the hook pair.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// Ends the start-up of that token; unknown tokens are ignored.
void GdiplusShutdown(ULONG_PTR token);

// Start-ups not shut down yet, and notification hooks not unhooked yet.
int GdiplusActiveStartups();
int GdiplusActiveHooks();

}  // namespace Gdiplus
