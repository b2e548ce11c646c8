// The pictures of the 2D viewer's commands and panel, 32 pixels square,
// drawn in code: the bitmaps of the viewer's resource module, from which its
// menus and toolbars take them.
#pragma once

#include <vector>

#include "bitmapqorl/commands/picture_canvas.h"

// The pictures and how each is drawn; the 3D viewer's commands that do what
// the viewer's do take theirs from here.
const std::vector<CommandPicture>& Viewer2DPictureList();
// The same as bitmaps of a resource set, drawn on first use.
const std::vector<BitmapResource>& Viewer2DPictures();
