// Progress of image-library operations: one process-wide dispatcher is
// installed on every image, and each thread chooses who receives its
// progress through its own stack of callbacks. Pushing a callback redirects
// progress (and the right to cancel) to it; pushing null mutes progress for
// a nested operation; popping restores the previous receiver. Pushes and
// pops are paired by the caller: the pop is positional.
#pragma once

// The library's headers take in <assert.h> inside a namespace of their own:
// it comes in first here, so that assert stays the standard one.
#include <cassert>

#include <Magick++.h>

using MagickProgressCallback = MagickCore::MagickProgressMonitor;

// Pushes the callback (null allowed) on the calling thread's stack.
void AddMagickHandler(MagickProgressCallback callback);
// Pops the top of the calling thread's stack, whatever it holds (the
// argument is not compared); nothing when the thread has no stack.
void RemoveMagickHandler(MagickProgressCallback callback);
// The dispatcher: calls the top callback of the calling thread's stack and
// returns its answer; continue (true) when there is none or it is null.
MagickCore::MagickBooleanType DispatchMagickProgress(const char* text, MagickCore::MagickOffsetType offset,
                                                     MagickCore::MagickSizeType span, void* clientData);
// How many callbacks the calling thread has pushed.
int GetMagickHandlerDepth();

// The cancel check of image reads: stops when the calling thread is marked
// for cancellation. The scope pushes it and pops it on every exit.
MagickCore::MagickBooleanType MagickReadCancelCheck(const char* text, MagickCore::MagickOffsetType offset,
                                                    MagickCore::MagickSizeType span, void* clientData);
class CMagickReadCancelScope {
 public:
  CMagickReadCancelScope() { AddMagickHandler(MagickReadCancelCheck); }
  ~CMagickReadCancelScope() { RemoveMagickHandler(MagickReadCancelCheck); }
  CMagickReadCancelScope(const CMagickReadCancelScope&) = delete;
  CMagickReadCancelScope& operator=(const CMagickReadCancelScope&) = delete;
};

// The progress monitor of a running command: a percentage, a status text
// and cancellation. The window it shows is the caller's through the view
// hooks; the logic is here so that it runs (and is tested) without one.
struct MagickCommandMonitorView {
  // Shows the percentage and the status text; null: nothing shown.
  void (*show)(void* context, int percent, const wchar_t* status) = nullptr;
  // Shows the window's title; null: none.
  void (*title)(void* context, const wchar_t* title) = nullptr;
  // Switches the bar to the indeterminate style and back; null: none.
  void (*marquee)(void* context, int on) = nullptr;
  void* context = nullptr;
  // The monitor's window: its frame's taskbar button shows the percentage
  // (null: the main window's).
  class CWnd* window = nullptr;
};
// Opens the monitor for a command of that name (nothing when one is open)
// and pushes its progress callback on the calling thread.
void OpenMagickCommandMonitor(const wchar_t* commandName, const MagickCommandMonitorView& view);
// Pops its callback and closes it; nothing when none is open.
void CloseMagickCommandMonitor();
bool IsMagickCommandMonitorOpen();
// The layer index shown in the status text (-1: none).
void SetMagickCommandMonitorBitmap(int layer, class Bitmap* bitmap);
// The indeterminate bar (and taskbar state) for an operation of unknown
// length; nothing when no monitor is open or the state is already so.
void SetMagickCommandMonitorMarquee(int on);
// The cancel command of the monitor: the next progress report answers false.
void CancelMagickCommandMonitor();
MagickCore::MagickBooleanType MagickCommandMonitorProgress(const char* text, MagickCore::MagickOffsetType offset,
                                                           MagickCore::MagickSizeType span, void* clientData);
