// The animation commands of the 3D viewer: play and stop (a 40 ms command
// timer, 25 ticks a second, wrapping to the start), one tick forward or
// back, and the next or previous keyframe of the scene.
#pragma once

#include "3dqorl/viewer3d/command_table_3d.h"

// PLAY, NXFR, PRFR, NXKF, PRKF.
class C3DAnimationCommand : public C3DTableCommand {
 public:
  static constexpr unsigned int kPlayTimer = 1;
  static constexpr unsigned int kPlayPeriod = 40;
  explicit C3DAnimationCommand(unsigned int id) : C3DTableCommand(id) {}
  CommandResult OnApplyCommand(C3DScene* scene) override;
  void OnTimer(unsigned int id) override;
  void UpdateState() override;

 private:
  void MoveTo(C3DScene* scene, int time);
};
