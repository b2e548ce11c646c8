// Templates of the bitmap library's option dialogs: the palette conversion
// dialog ("Indexed Color", English and French) with the items of its lists
// and its texts, and the compression settings; registered with the window
// layer on first use.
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

// The compression settings: the quality slider and the number beside it.
inline constexpr UINT IDD_COMPRESSION = 7176;
inline constexpr int IDC_COMPRESSION_QUALITY = 7165;
inline constexpr int IDC_COMPRESSION_NUMBER = 7166;

// The GIF settings of a single picture.
inline constexpr UINT IDD_GIF_SETTINGS = 7178;
inline constexpr int IDC_GIF_LZW = 7104;
inline constexpr int IDC_GIF_PROGRESSIVE = 7163;
inline constexpr int IDC_GIF_TRANSPARENCY = 7073;

// The animated GIF settings.
inline constexpr UINT IDD_ANIMATED_GIF = 7173;
inline constexpr int IDC_AGIF_RESIZE = 7069;
inline constexpr int IDC_AGIF_CROP = 7070;
inline constexpr int IDC_AGIF_WIDTH = 7072;
inline constexpr int IDC_AGIF_HEIGHT = 7062;
inline constexpr int IDC_AGIF_KEEP_PROPORTIONS = 7065;
inline constexpr int IDC_AGIF_BACKGROUND = 7058;
inline constexpr int IDC_AGIF_PICK_BACKGROUND = 7067;
inline constexpr int IDC_AGIF_LOOPS = 7064;
inline constexpr int IDC_AGIF_LZW = 7066;
inline constexpr int IDC_AGIF_TRANSPARENCY = 7071;
inline constexpr int IDC_AGIF_TRANSPARENCY_COLOR = 7059;
inline constexpr int IDC_AGIF_PICK_TRANSPARENCY = 7068;
inline constexpr int IDC_AGIF_TRANSPARENCY_LABEL = 64;
inline constexpr int IDC_AGIF_DELAY = 7060;
inline constexpr int IDC_AGIF_DISPOSAL = 7061;
inline constexpr int IDC_AGIF_IMAGES = 7063;

// The JPEG settings: quality slider, its number, the markup text under it
// and the progressive check box.
inline constexpr UINT IDD_JPEG_SETTINGS = 7180;
inline constexpr int IDC_JPEG_PROGRESSIVE = 7164;
inline constexpr int IDC_JPEG_QUALITY = 7165;
inline constexpr int IDC_JPEG_NUMBER = 7166;
inline constexpr int IDC_JPEG_MARKUP = 41;

// The AVI settings.
inline constexpr UINT IDD_AVI_SETTINGS = 7174;
inline constexpr int IDC_AVI_DEPTH24 = 7075;
inline constexpr int IDC_AVI_DEPTH8 = 7076;
inline constexpr int IDC_AVI_SETTINGS = 7057;
inline constexpr int IDC_AVI_RATE = 7079;
inline constexpr int IDC_AVI_WIDTH = 7082;
inline constexpr int IDC_AVI_HEIGHT = 7077;
inline constexpr int IDC_AVI_KEEP_PROPORTIONS = 7103;
inline constexpr int IDC_AVI_RESIZE = 7080;
inline constexpr int IDC_AVI_CROP = 7081;
inline constexpr int IDC_AVI_BACKGROUND = 7074;
inline constexpr int IDC_AVI_PICK_BACKGROUND = 7078;

// The movie compressor chooser: the compressors ("Full frames" first), the
// quality, the key frame rate and the data rate.
inline constexpr UINT IDD_COMPRESSOR_CHOOSER = 7177;
inline constexpr int IDC_CHOOSER_LIST = 7190;
inline constexpr int IDC_CHOOSER_QUALITY = 7191;
inline constexpr int IDC_CHOOSER_NUMBER = 7194;
inline constexpr int IDC_CHOOSER_KEY_CHECK = 7195;
inline constexpr int IDC_CHOOSER_KEY_RATE = 7196;
inline constexpr int IDC_CHOOSER_DATA_CHECK = 7197;
inline constexpr int IDC_CHOOSER_DATA_RATE = 7198;

// The module of the templates and their texts.
HINSTANCE PaletteDialogModule();
const DialogTemplate* PaletteDialogTemplate();
const DialogTemplate* CompressionDialogTemplate();
const DialogTemplate* GifSettingsTemplate();
const DialogTemplate* AnimatedGifTemplate();
const DialogTemplate* JpegSettingsTemplate();
const DialogTemplate* AviSettingsTemplate();
const DialogTemplate* CompressorChooserTemplate();
CXTString<wchar_t> AnimatedGifDisposalItems();
// The items of the mode list and of the colour-depth list, '|' between
// them, in the thread's language.
CXTString<wchar_t> PaletteModeItems();
CXTString<wchar_t> PaletteDepthItems();
