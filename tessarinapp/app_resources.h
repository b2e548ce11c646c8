// The stand-alone program's own resources: the main dialog's template
// (English and French), its picture, the program icon and its strings.
#pragma once

#include "platform/win32/dialog_manager.h"
#include "platform/win32/user_types.h"

inline constexpr unsigned int IDD_TESSARIN_MAIN = 1005;
inline constexpr unsigned int IDB_TESSARIN_PICTURE = 1000;
inline constexpr unsigned int IDI_TESSARIN = 1006;  // the program icon
// Controls of the main dialog.
inline constexpr int IDC_MAIN_PICTURE = 1002;
inline constexpr int IDC_OPTIMIZE_FILE = 1004;
inline constexpr int IDC_BATCH = 1003;
inline constexpr int IDC_OPTIONS = 1001;
// "About Tessarin...", "Help about command line switches".
inline constexpr unsigned int IDS_ABOUT_TESSARIN = 1007;
inline constexpr unsigned int IDS_COMMAND_LINE_HELP = 1008;

HINSTANCE TessarinAppResources();
// The main dialog's template in the current language.
const DialogTemplate* TessarinMainTemplate();
