// The display the window layer shows its windows on: opened once by a
// program that has windows, closed at its end. Without an open display the
// layer runs headless (message boxes take their default answers, modal
// loops that run idle end as dialog_manager.h says).
#pragma once

#include "platform/win32/user_types.h"

// Opens the display (null: $DISPLAY); false when none can be reached.
bool OpenDisplay(const char* name);
void CloseDisplay();
bool IsDisplayOpen();
// True while a top-level window is shown on the display (its window is
// mapped on the server), so that a box meant to be read can wait for it.
bool IsMappedOnDisplay(HWND hwnd);
