// Scripted mouse drags: the window layer's test helpers.
#pragma once

#include "tests/platform/win32/drag_input_support.h"
