// The foundation library's dialog templates and pictures, registered with
// the window layer under the library's resource module on first use.
#pragma once

#include "platform/win32/resources.h"

// Pictures of the separator's toggle button: first and second state.
inline constexpr UINT IDB_SEPARATOR_BUTTON = 5008;
inline constexpr UINT IDB_SEPARATOR_BUTTON_ON = 5010;

// The log information dialog and its text box.
inline constexpr UINT IDD_LOG_INFO = 5097;
inline constexpr int IDC_LOG_TEXT = 5042;

// The options of the file dialog (check box 29, the common types only).
inline constexpr UINT IDD_FILE_OPTIONS = 5090;

// The library's resource module, its resources registered.
HINSTANCE xFrameworkResources();
