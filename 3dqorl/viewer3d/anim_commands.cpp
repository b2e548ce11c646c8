/*
 * Carries out the animation commands by changing the scene's current time. The step and keyframe
 * commands and the play timer all go through MoveTo, which sets the time and then tells the frame
 * window. PLAY itself only starts or stops the timer, and UpdateState shows the timer's state as a
 * check mark.
 */
#include "3dqorl/viewer3d/anim_commands.h"

#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"

void C3DAnimationCommand::MoveTo(C3DScene* scene, int time) {
  // When SetCurrentTime returns false, the frame window is not notified.
  if (!scene->SetCurrentTime(time)) return;
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->SceneChanged(0x8000, nullptr, true);
}

CommandResult C3DAnimationCommand::OnApplyCommand(C3DScene* scene) {
  if (scene == nullptr) return CMD_OK;
  const int t = scene->GetTickCount();
  switch (Id()) {
    case FCC("PLAY"):
      if (IsTimerEnabled(kPlayTimer))
        CloseTimer(kPlayTimer);
      else  // runs on after the command has closed, until played again
        SetTimer(kPlayTimer, kPlayPeriod, true);
      break;
    case FCC("NXFR"): MoveTo(scene, t + 1); break;
    case FCC("PRFR"): MoveTo(scene, t - 1); break;
    case FCC("NXKF"): MoveTo(scene, scene->GetKeyTime(t, 2, 0)); break;
    case FCC("PRKF"): MoveTo(scene, scene->GetKeyTime(t, 1, 0)); break;
    default: break;
  }
  return CMD_OK;
}

void C3DAnimationCommand::OnTimer(unsigned int id) {
  if (id != kPlayTimer) return;
  C3DView* view = GetView();
  C3DScene* scene = view != nullptr ? view->GetScene() : nullptr;
  if (scene == nullptr) return;
  const CTimeRange range = scene->GetTimeRange(0);
  const unsigned int length = range.GetLength();
  const unsigned int next = unsigned(scene->GetTickCount()) + 1;
  // With a length of 100, tick 99 moves to 100 and tick 100 moves to 0.
  MoveTo(scene, next > length ? 0 : int(next));
}

void C3DAnimationCommand::UpdateState() {
  if (Id() != FCC("PLAY")) return;
  const C3DView* view = GetView();
  Enable(view == nullptr || (view->GetViewFlags() & 0xF) != 1);
  SetState(CS_CHECKED, IsTimerEnabled(kPlayTimer));
}
