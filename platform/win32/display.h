// The display the window layer shows its windows on: opened once by a
// program that has windows, closed at its end. Without an open display the
// layer runs headless (message boxes take their default answers, modal
// loops that run idle end as dialog_manager.h says).
#pragma once

// Opens the display (null: $DISPLAY); false when none can be reached.
bool OpenDisplay(const char* name);
void CloseDisplay();
bool IsDisplayOpen();
