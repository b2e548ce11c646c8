// The foundation library's dialog templates and pictures, registered with
// the window layer under the library's resource module on first use.
#pragma once

#include "platform/win32/resources.h"

// Pictures of the separator's toggle button: first and second state.
inline constexpr UINT IDB_SEPARATOR_BUTTON = 5008;
inline constexpr UINT IDB_SEPARATOR_BUTTON_ON = 5010;

// The close button of a frame panel's name strip, and its tooltip.
inline constexpr UINT IDB_PANEL_CLOSE = 5001;
inline constexpr UINT IDS_CLOSE_PANEL = 5183;
// Pictures of the tree control: the check states (four 16 x 16 images side
// by side: blank, checked, unchecked, mixed), the closed folder, the leaf
// and the open folder.
inline constexpr UINT IDB_TREE_CHECK_STATES = 5000;
inline constexpr UINT IDB_TREE_CLOSED_FOLDER = 5002;
inline constexpr UINT IDB_TREE_LEAF = 5003;
inline constexpr UINT IDB_TREE_OPEN_FOLDER = 5004;

// The pictures of a drag of files: one file, several files (64 x 64, 32
// bits with alpha).
inline constexpr UINT IDB_DRAG_ONE_FILE = 5006;
inline constexpr UINT IDB_DRAG_SEVERAL_FILES = 5007;

// The context menu of the settings combo box.
inline constexpr UINT IDR_COMBO_SETTINGS_MENU = 5120;

// The log information dialog and its text box.
inline constexpr UINT IDD_LOG_INFO = 5097;
inline constexpr int IDC_LOG_TEXT = 5042;

// The notification box and its controls.
inline constexpr UINT IDD_NOTIFY = 5100;
inline constexpr int IDC_NOTIFY_CHECK = 5047;
inline constexpr int IDC_NOTIFY_HINT = 5048;
inline constexpr int IDC_NOTIFY_TITLE = 5049;
inline constexpr int IDC_NOTIFY_TEXT = 5050;
inline constexpr int IDC_NOTIFY_CORNER = 5046;
inline constexpr int IDC_NOTIFY_FIRST = 44017;
inline constexpr int IDC_NOTIFY_SECOND = 44016;

// The information box and the progress window.
inline constexpr UINT IDD_INFO_BOX = 5096;
inline constexpr int IDC_INFO_TEXT = 5038;
inline constexpr UINT IDD_PROGRESS = 5102;
inline constexpr int IDC_PROGRESS_HIDE = 5057;
inline constexpr int IDC_PROGRESS_LABEL1 = 5058;
inline constexpr int IDC_PROGRESS_LABEL2 = 5059;
inline constexpr int IDC_PROGRESS_BAR1 = 5060;
inline constexpr int IDC_PROGRESS_BAR2 = 5061;
inline constexpr int IDC_PROGRESS_STATUS = 5062;
inline constexpr int IDC_PROGRESS_TITLE = 5063;
inline constexpr int IDC_PROGRESS_TEXT2 = 5064;

// The printing status box: its animation (played from resource 5124, a
// strip of square frames), text and progress bar.
inline constexpr UINT IDD_PRINT_STATUS = 5101;
inline constexpr int IDC_PRINT_ANIMATION = 5054;
inline constexpr int IDC_PRINT_TEXT = 5055;
inline constexpr int IDC_PRINT_BAR = 5056;
inline constexpr UINT IDR_PRINT_ANIMATION = 5124;

// The options of the file dialog (check box 29, the common types only).
inline constexpr UINT IDD_FILE_OPTIONS = 5090;

// The file choice ("Select files") and search progress ("Searching
// files...") dialogs.
inline constexpr UINT IDD_SEARCH_FILES = 5103;
inline constexpr UINT IDD_MULTIPLE_FILES = 5104;
// The folder picker "Browse".
inline constexpr UINT IDD_SELECT_FOLDER = 5105;
inline constexpr int IDC_SELFOLDER_TREE = 5018;
inline constexpr int IDC_SELFOLDER_PATH_LABEL = 30;
inline constexpr int IDC_SELFOLDER_INFO = 5069;
inline constexpr int IDC_SELFOLDER_PATH = 5070;
inline constexpr int IDC_SELFOLDER_NOTE = 5071;
inline constexpr int IDC_SELFOLDER_SUBDIRS = 5072;
inline constexpr int IDC_SELFOLDER_NEW = 44018;
inline constexpr int IDC_MULTIPLE_FILES_TEXT = 5033;
inline constexpr int IDC_MULTIPLE_FILES_LIST = 5041;
inline constexpr int IDC_MULTIPLE_FILES_ALL = 5068;
inline constexpr int IDC_MULTIPLE_FILES_NONE = 5084;
inline constexpr int IDC_SEARCH_TEXT = 5031;
inline constexpr int IDC_SEARCH_ANIMATION = 5067;
// The search animations (resources of type "AVI").
inline constexpr UINT IDR_SEARCH_ANIMATION = 5125;
inline constexpr UINT IDR_SEARCH_ANIMATION_ALT = 5126;

// Registers the search animations (again, should something have cleared
// the module's own resources).
void xRegisterSearchAnimations();
// The library's resource module, its resources registered.
HINSTANCE xFrameworkResources();
