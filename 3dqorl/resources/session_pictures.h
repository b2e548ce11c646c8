// The pictures of the stand-alone program's two large buttons, kept with
// the 3D library's resources: one scene file, and a pile of them for a
// batch.
#pragma once

#include "platform/win32/user_types.h"

inline constexpr unsigned int IDB_OPTIMIZE_FILE_PICTURE = 9008;
inline constexpr unsigned int IDB_BATCH_PICTURE = 9009;

// The module the pictures are registered under.
HINSTANCE SessionPictureResources();
