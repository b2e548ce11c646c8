// Resources of printing: the templates of the printer settings page and of
// the image page (English and French), the items of their lists, the
// sheet's texts and the pictures of its zoom buttons.
#pragma once

#include "platform/win32/resources.h"
#include "qorltools/runtime/xstring.h"

// The print setup sheet.
inline constexpr UINT IDS_PRINT_SETUP = 5295;
inline constexpr UINT IDS_PRINT_PAGE_LABEL = 7412;
inline constexpr UINT IDS_PRINT_BUTTON = 7413;
inline constexpr UINT IDB_PRINT_ZOOM_FIT = 7002;
inline constexpr UINT IDB_PRINT_ZOOM_IN = 7046;
inline constexpr UINT IDB_PRINT_ZOOM_OUT = 7047;
inline constexpr int IDC_PRINT_PREVIEW = 53271;
inline constexpr int IDC_PRINT_ZOOM_IN = 53272;
inline constexpr int IDC_PRINT_ZOOM_OUT = 53273;
inline constexpr int IDC_PRINT_ZOOM_FIT = 53274;
inline constexpr int IDC_PRINT_CLIP_AREA = 53275;
inline constexpr int IDC_PRINT_PAGE_LABEL = 53276;
inline constexpr int IDC_PRINT_PAGE_NUMBER = 53277;
inline constexpr int IDC_PRINT_PAGE_SPIN = 53278;
inline constexpr int IDC_PRINT_UNIT = 53279;

// The printer settings page.
inline constexpr UINT IDD_PRINT_PAGE_SETUP = 7183;
inline constexpr int IDC_PS_PAPER = 7150;
inline constexpr int IDC_PS_PRINTER = 7151;
inline constexpr int IDC_PS_PROPERTIES = 7152;
inline constexpr int IDC_PS_ALL = 7146;
inline constexpr int IDC_PS_CURRENT = 7147;
inline constexpr int IDC_PS_RANGE = 7148;
inline constexpr int IDC_PS_SELECTION = 7149;
inline constexpr int IDC_PS_FROM = 7139;
inline constexpr int IDC_PS_FROM_SPIN = 7140;
inline constexpr int IDC_PS_TO = 7159;
inline constexpr int IDC_PS_TO_SPIN = 7160;
inline constexpr int IDC_PS_COPIES = 7134;
inline constexpr int IDC_PS_COPIES_SPIN = 7135;
inline constexpr int IDC_PS_FIRST_PAGE_ON = 7136;
inline constexpr int IDC_PS_FIRST_PAGE = 7137;
inline constexpr int IDC_PS_FIRST_PAGE_SPIN = 7138;
inline constexpr int IDC_PS_TWO_SIDED = 7161;
inline constexpr int IDC_PS_TWO_SIDE_MODE = 7162;
inline constexpr int IDC_PS_MARGINS = 7155;
inline constexpr int IDC_PS_LEFT = 7141;
inline constexpr int IDC_PS_LEFT_SPIN = 7142;
inline constexpr int IDC_PS_TOP = 7157;
inline constexpr int IDC_PS_TOP_SPIN = 7158;
inline constexpr int IDC_PS_RIGHT = 7153;
inline constexpr int IDC_PS_RIGHT_SPIN = 7154;
inline constexpr int IDC_PS_BOTTOM = 7132;
inline constexpr int IDC_PS_BOTTOM_SPIN = 7133;
inline constexpr int IDC_PS_ADJUST = 7120;
inline constexpr int IDC_PS_MIRROR = 7143;
inline constexpr int IDC_PS_PORTRAIT = 7144;
inline constexpr int IDC_PS_LANDSCAPE = 7145;

// The image page.
inline constexpr UINT IDD_PRINT_BITMAP_PAGE = 7182;
inline constexpr UINT IDS_PRINT_BITMAP_INFO = 7410;
inline constexpr UINT IDS_PRINT_UNKNOWN = 7262;
inline constexpr int IDC_PB_DIMENSIONS = 7156;
inline constexpr int IDC_PB_WIDTH = 7129;
inline constexpr int IDC_PB_WIDTH_SPIN = 7130;
inline constexpr int IDC_PB_HEIGHT = 7123;
inline constexpr int IDC_PB_HEIGHT_SPIN = 7131;
inline constexpr int IDC_PB_KEEP_PROPORTIONS = 7126;
inline constexpr int IDC_PB_INFORMATION = 7124;
inline constexpr int IDC_PB_POSITION = 7125;
inline constexpr int IDC_PB_FULL_PAGE = 7122;
inline constexpr int IDC_PB_REAL_SIZE = 7127;
inline constexpr int IDC_PB_ROTATE = 7128;
inline constexpr int IDC_PB_ACTION = 7121;

// The module of the print resources, registered on first use.
HINSTANCE PrintResourceModule();
const DialogTemplate* PrintPageSetupTemplate();
const DialogTemplate* PrintBitmapPageTemplate();
// A text of the print resources in the thread's language.
CXTString<wchar_t> PrintString(UINT id);
// The items of the two-side list and of the open-action list, '|' between
// them, in the thread's language.
CXTString<wchar_t> PrintTwoSideItems();
CXTString<wchar_t> PrintActionItems();
