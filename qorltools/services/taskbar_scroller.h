// Progress on the taskbar button of a frame window. Several sources (the
// progress dialog, a download, ...) may report on one frame; the button
// shows the source added last, and the others wait below it until it ends.
#pragma once

#include <cstdint>

class CWnd;

enum _TaskBarScrollerFlags : unsigned {
  TASKBAR_SCROLLER_SET_VALUE = 2,
  TASKBAR_SCROLLER_END = 4,
  TASKBAR_SCROLLER_INDETERMINATE_ON = 8,
  TASKBAR_SCROLLER_INDETERMINATE_OFF = 16,
};

// The states of a taskbar button's progress bar.
enum TBPFLAG : int {
  TBPF_NOPROGRESS = 0,
  TBPF_INDETERMINATE = 0x1,
  TBPF_NORMAL = 0x2,
  TBPF_ERROR = 0x4,
  TBPF_PAUSED = 0x8,
};

// The progress part of a frame's taskbar button.
class ITaskbarProgress {
 public:
  virtual ~ITaskbarProgress() = default;
  virtual void SetProgressValue(CWnd* frame, unsigned long long completed, unsigned long long total) = 0;
  virtual void SetProgressState(CWnd* frame, TBPFLAG state) = 0;
};

// What the taskbar progress needs of the window framework, installed by it:
// for window (null: the main window of the calling thread) the first frame
// window at or above it and that frame's taskbar button. False when there
// is no such frame or its button does not exist yet.
using TaskbarFrameHook = bool (*)(CWnd* window, CWnd*& frame, ITaskbarProgress*& button);
// Left uninstalled by the programs: the desktops of this system have no
// taskbar button with a progress of its own, so the progress shows in the
// programs' windows only; the tests install one with a recording button.
void SetTaskbarFrameHook(TaskbarFrameHook hook);

// One progress source on one frame's button.
struct _TaskBarScrollerInfo {
  CWnd* frame;
  int32_t indeterminate;
  uint32_t id;  // by convention a four-character code, as 'PGDL'
  uint32_t completed;
  uint32_t total;
};

// Sets, ends or marks the source id on the button of window's frame.
// Called on the user-interface thread; the list of sources has no lock.
void TaskbarScroller(_TaskBarScrollerFlags action, unsigned id, unsigned value, unsigned total, CWnd* window);
