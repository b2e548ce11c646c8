// The pictures of the 3D viewer's commands, 32 pixels square, drawn in code
// and registered with the window layer on first use: the module the
// viewer's commands load their menu and toolbar pictures from.
#pragma once

#include "platform/win32/user_types.h"

HINSTANCE Command3DPictures();
