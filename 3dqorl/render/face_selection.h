// Rectangle selection of faces: the faces of the shown polygon objects
// whose corners all project inside a rectangle of the view take a face flag.
#pragma once

#include "3dqorl/scene/selection_manager.h"

// Mode: the low byte is the view's selection mode (1 replace: the flag
// leaves every other face of the shown objects; 2 toggle; 4 remove; 0 add),
// and 0x100 keeps to the faces turned towards the viewer. The rectangle is
// left, top and the far corner of the drag in client coordinates, in
// either order. The faces changed; their objects are marked changed.
unsigned int SelectFacesInRect(I3DPickView& view, const CXRect& rect, unsigned int mode, unsigned int flag);
