#include "3dqorl/viewer3d/frame_viewer.h"

IMPLEMENT_DYNCREATE(C3DFrameViewer, CCommandFrameWnd)
