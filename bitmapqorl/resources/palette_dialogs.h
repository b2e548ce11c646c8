// The palette conversion dialog's template ("Indexed Color", English and
// French) with the items of its lists and its texts, registered with the
// window layer on first use.
#pragma once

#include "platform/win32/resources.h"
#include "qorltools/runtime/xstring.h"

inline constexpr UINT IDD_CONVERT_INDEXED = 7179;
inline constexpr int IDC_INDEXED_MODE = 7105;
inline constexpr int IDC_INDEXED_DEPTH = 7083;
inline constexpr int IDC_INDEXED_COLORS = 7089;
inline constexpr int IDC_INDEXED_NO_DITHER = 7096;
inline constexpr int IDC_INDEXED_DITHER = 7097;
inline constexpr int IDC_INDEXED_INFO = 7086;

// Texts of the information line and of the refused colour count.
inline constexpr UINT IDS_INDEXED_COLORS_RANGE = 7269;
inline constexpr UINT IDS_INDEXED_IMAGE_COLORS = 7280;
inline constexpr UINT IDS_INDEXED_TOO_MANY = 7394;
inline constexpr UINT IDS_INDEXED_MACRO = 7428;

// The module of the template and its texts.
HINSTANCE PaletteDialogModule();
const DialogTemplate* PaletteDialogTemplate();
// The items of the mode list and of the colour-depth list, '|' between
// them, in the thread's language.
CXTString<wchar_t> PaletteModeItems();
CXTString<wchar_t> PaletteDepthItems();
