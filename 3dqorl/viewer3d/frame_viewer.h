// The 3D viewer frame: a command frame whose viewer is a 3D view. Only its
// type and its view are here so far; the frame's panes, events and
// commands come with the viewer frame itself.
#pragma once

#include "3dqorl/render/view_3d.h"
#include "bitmapqorl/commands/command_frame.h"

class C3DFrameViewer : public CCommandFrameWnd {
  DECLARE_DYNCREATE(C3DFrameViewer)
 public:
  C3DFrameViewer() = default;
  ~C3DFrameViewer() override = default;

  // The frame's current 3D view; null when its viewer is not one.
  C3DView* Get3DView() const { return dynamic_cast<C3DView*>(GetViewer()); }
};
