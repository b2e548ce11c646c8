/*
 * Keeps one process-wide list of progress sources and shows on a frame's taskbar button the source
 * added last for that frame. The installed hook turns a window into its frame and button;
 * TaskbarScroller then finds the caller's entry by frame and id and adds, updates or removes it.
 * Without a hook, or when the hook finds no frame or button, a call changes nothing.
 */
#include "qorltools/services/taskbar_scroller.h"

#include "qorltools/runtime/xarray.h"

namespace {

TaskbarFrameHook g_frameHook = nullptr;

// The list is allocated on first use and not deleted, so it stays usable during static destruction
// at exit.
CXArray<_TaskBarScrollerInfo>& Sources() {
  static CXArray<_TaskBarScrollerInfo>* sources = new CXArray<_TaskBarScrollerInfo>;
  return *sources;
}

// The last source of frame (with id, unless any id), or -1.
int LastSource(const CXArray<_TaskBarScrollerInfo>& sources, CWnd* frame, const unsigned* id) {
  for (int i = sources.GetSize() - 1; i >= 0; --i)
    if (sources[i].frame == frame && (id == nullptr || sources[i].id == *id)) return i;
  return -1;
}

}  // namespace

void SetTaskbarFrameHook(TaskbarFrameHook hook) { g_frameHook = hook; }

void TaskbarScroller(_TaskBarScrollerFlags action, unsigned id, unsigned value, unsigned total, CWnd* window) {
  CWnd* frame = nullptr;
  ITaskbarProgress* button = nullptr;
  if (g_frameHook == nullptr || !g_frameHook(window, frame, button) || frame == nullptr || button == nullptr) return;
  CXArray<_TaskBarScrollerInfo>& sources = Sources();
  // Taken before the removal below. With A at 0 and B at 1 on one frame, ending A gives match 0
  // and top 1, and the button stays; ending B brings A's numbers back.
  const int top = LastSource(sources, frame, nullptr);
  int match = LastSource(sources, frame, &id);

  if (action == TASKBAR_SCROLLER_END) {
    if (match < 0) return;
    sources.RemoveAt(match);
    const int newTop = LastSource(sources, frame, nullptr);
    if (newTop < 0) {
      button->SetProgressState(frame, TBPF_NOPROGRESS);
    } else if (match == top) {
      button->SetProgressValue(frame, sources[newTop].completed, sources[newTop].total);
    }
    return;
  }
  if (match >= 0 && match != top) return;  // a covered source leaves the button alone
  if (match < 0) {
    // A source that would start out finished, as 0 of 0, is not added.
    if (value == total) return;
    sources.Add(_TaskBarScrollerInfo{frame, 0, id, 0, 0});
    match = sources.GetSize() - 1;
    button->SetProgressState(frame, TBPF_NORMAL);
  }
  _TaskBarScrollerInfo& source = sources[match];
  switch (action) {
    case TASKBAR_SCROLLER_SET_VALUE:
      source.completed = value;
      source.total = total;
      button->SetProgressValue(frame, value, total);
      break;
    case TASKBAR_SCROLLER_INDETERMINATE_ON:
      source.indeterminate = 1;
      button->SetProgressState(frame, TBPF_INDETERMINATE);
      break;
    case TASKBAR_SCROLLER_INDETERMINATE_OFF:
      source.indeterminate = 0;
      button->SetProgressState(frame, TBPF_NOPROGRESS);
      break;
    default:
      break;
  }
}
