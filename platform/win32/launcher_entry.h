// The program's entry in the desktop's task bar or dock: its progress,
// told over the session bus through the launcher-entry interface that
// Linux docks and task managers read (com.canonical.Unity.LauncherEntry,
// signal Update with "progress" and "progress-visible"). Nothing happens
// where no session bus runs.
#pragma once

#include <string>

// The entry's progress, 0 to 1, shown or not.
void SetLauncherProgress(double progress, bool visible);
// The application the entry names: "application://<program>.desktop".
std::string LauncherEntryUri();
