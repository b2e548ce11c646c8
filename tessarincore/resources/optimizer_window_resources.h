// The pictures of the optimizer window: the splash shown while a session
// builds its window, and the window's icon. Registered with the window
// layer on first use.
#pragma once

#include "platform/win32/user_types.h"

// The splash and about picture of the engine library.
inline constexpr unsigned int IDB_OPTIMIZER_SPLASH = 3000;
// The picture of the constraint display command.
inline constexpr unsigned int IDB_SHOW_CONSTRAINTS = 3001;
// The optimizer window's icon.
inline constexpr unsigned int IDI_OPTIMIZER = 3135;

HINSTANCE OptimizerWindowModule();
