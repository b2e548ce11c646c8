// The resources of the optimizer window's tree panes: the object tree's
// right menu, its padlock state pictures and the pictures of the panes,
// English and French. Registered with the window layer on first use.
#pragma once

#include "platform/win32/user_types.h"

// The padlock of a locked object (state image 1; the others are empty).
inline constexpr unsigned int IDB_TESSOR_LOCK_STATES = 3002;
// The optimization pane's picture.
inline constexpr unsigned int IDB_TESSOR_PANE = 3004;

HINSTANCE TessorPaneModule();
