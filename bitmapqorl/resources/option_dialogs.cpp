/*
 * Builds the option dialogs for palettes, image formats and the compressor choice as templates in
 * memory, in English and French. Each builder function holds one layout and takes only the texts,
 * so both languages get the same controls and ids. The first call of PaletteDialogModule builds
 * all the templates, gathers them into one resource set per language and registers both sets and a
 * small string table under one handle. The template getters go through that function, so a lookup
 * cannot run ahead of the registration. The combo box item lists stand apart and pick their
 * language on each call.
 */
#include "bitmapqorl/resources/option_dialogs.h"

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

// The translated texts of the Indexed layout. They are filled by position from a braced list, so
// the order of the fields is part of the contract: two swapped texts still compile and simply
// appear on the wrong controls.
struct Texts {
  const wchar_t* caption;
  const wchar_t* mode;
  const wchar_t* adaptive;
  const wchar_t* colors;
  const wchar_t* noDither;
  const wchar_t* dither;
  const wchar_t* cancel;
};

// Sizes are in dialog units, with a margin of 7 on each side: the Cancel button ends at 177 + 50 =
// 227 of 234 across and at 125 + 14 = 139 of 146 down. The order of the items is also the tab
// order. WS_GROUP on the first radio button opens the dithering pair and WS_GROUP on OK closes it,
// so choosing one button clears only the other. The mode list is owner-drawn, so its dialog has to
// paint the items, while CBS_HASSTRINGS keeps their texts in the control.
DialogTemplate Indexed(const Texts& t) {
  constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
  // For a drop-down list the height in the template includes the opened list, which is why such
  // boxes are given 60 or 80 units although the closed control is about as tall as an edit.
  constexpr DWORD kList = kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 234, 146, t.caption, L"MS Sans Serif",
      8,
      {
          {kShown | BS_GROUPBOX, 0, 7, 7, 220, 32, IDC_STATIC, WC_BUTTON, t.mode},
          {kList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 14, 19, 206, 60, IDC_INDEXED_MODE, WC_COMBOBOX, L""},
          {kShown | BS_GROUPBOX, 0, 7, 44, 220, 58, IDC_STATIC, WC_BUTTON, t.adaptive},
          {kList, 0, 14, 56, 90, 80, IDC_INDEXED_DEPTH, WC_COMBOBOX, L""},
          {kShown | SS_LEFT, 0, 112, 58, 30, 8, IDC_STATIC, WC_STATIC, t.colors},
          {kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0, 146, 56, 40, 12, IDC_INDEXED_COLORS, WC_EDIT,
           L""},
          {kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 76, 90, 10, IDC_INDEXED_NO_DITHER, WC_BUTTON,
           t.noDither},
          {kShown | BS_AUTORADIOBUTTON, 0, 112, 76, 90, 10, IDC_INDEXED_DITHER, WC_BUTTON, t.dither},
          {kShown | SS_LEFT, 0, 7, 108, 220, 10, IDC_INDEXED_INFO, WC_STATIC, L"Colnbr"},
          {kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 116, 125, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 177, 125, 50, 14, IDCANCEL, WC_BUTTON, t.cancel},
      }};
}

// The end labels line up with the trackbar above them: Low starts at its left edge, 46, and High
// is right-aligned to end at 110 + 40 = 150, which is also 46 + 104. Moving or widening the
// trackbar means moving both labels and the number beside it.
DialogTemplate Compression(const wchar_t* caption, const wchar_t* quality, const wchar_t* low, const wchar_t* high,
                           const wchar_t* cancel) {
  constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 186, 70, caption, L"MS Shell Dlg", 8,
      {
          {kShown | SS_LEFT, 0, 7, 9, 40, 8, IDC_STATIC, WC_STATIC, quality},
          {kShown | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS, 0, 46, 7, 104, 14, IDC_COMPRESSION_QUALITY, TRACKBAR_CLASS,
           L""},
          {kShown | SS_RIGHT, 0, 152, 9, 26, 8, IDC_COMPRESSION_NUMBER, WC_STATIC, L"100"},
          {kShown | SS_LEFT, 0, 46, 24, 40, 8, IDC_STATIC, WC_STATIC, low},
          {kShown | SS_RIGHT, 0, 110, 24, 40, 8, IDC_STATIC, WC_STATIC, high},
          {kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 72, 49, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 129, 49, 50, 14, IDCANCEL, WC_BUTTON, cancel},
      }};
}

// The automatic check boxes toggle themselves on a click, so the dialog only has to set and read
// them. The rows are 14 units apart, and a further one would need the buttons and the height of 76
// moved down by as much.
DialogTemplate GifSettings(const wchar_t* caption, const wchar_t* lzw, const wchar_t* progressive,
                           const wchar_t* transparency, const wchar_t* cancel) {
  constexpr DWORD kCheck = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 76, caption, L"MS Shell Dlg", 8,
      {
          {kCheck, 0, 7, 7, 186, 10, IDC_GIF_LZW, WC_BUTTON, lzw},
          {kCheck, 0, 7, 21, 186, 10, IDC_GIF_PROGRESSIVE, WC_BUTTON, progressive},
          {kCheck, 0, 7, 35, 186, 10, IDC_GIF_TRANSPARENCY, WC_BUTTON, transparency},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 86, 55, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 143, 55, 50, 14, IDCANCEL, WC_BUTTON, cancel},
      }};
}

// Filled by position like Texts, here with nineteen entries. A list that is too short still
// compiles and leaves the last pointers null, starting with cancel, so a new field needs its text
// added in both languages at the same position.
struct AnimatedTexts {
  const wchar_t* caption;
  const wchar_t* colors;
  const wchar_t* noDither;
  const wchar_t* dither;
  const wchar_t* size;
  const wchar_t* resize;
  const wchar_t* crop;
  const wchar_t* width;
  const wchar_t* height;
  const wchar_t* keep;
  const wchar_t* background;
  const wchar_t* loops;
  const wchar_t* lzw;
  const wchar_t* selected;
  const wchar_t* transparency;
  const wchar_t* transparencyColor;
  const wchar_t* delay;
  const wchar_t* disposal;
  const wchar_t* cancel;
};

// Two columns, 7 to 187 and 193 to 373, in a width of 380. The palette controls carry the same
// IDC_INDEXED ids as the Indexed layout, so code that reaches them by id fits both dialogs.
// WS_GROUP separates the radio pairs: dithering runs up to the resize button, and resize and crop
// run up to the width edit. Without these marks a choice in one pair could clear the other. The
// label for the loops is 18 units high because its text has two lines.
DialogTemplate AnimatedGif(const AnimatedTexts& t) {
  constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kList = kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  // ES_NUMBER is left out here and added edit by edit, because the display delay is in seconds and
  // must accept a fraction such as 0.5, which a digits-only edit would refuse.
  constexpr DWORD kEdit = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  constexpr DWORD kCheck = kShown | WS_TABSTOP | BS_AUTOCHECKBOX;
  constexpr DWORD kPush = kShown | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kLabel = kShown | SS_LEFT;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 380, 250, t.caption,
      L"MS Shell Dlg", 8,
      {
          {kShown | BS_GROUPBOX, 0, 7, 7, 180, 80, IDC_STATIC, WC_BUTTON, t.colors},
          {kList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 14, 19, 166, 60, IDC_INDEXED_MODE, WC_COMBOBOX, L""},
          {kList, 0, 14, 37, 80, 80, IDC_INDEXED_DEPTH, WC_COMBOBOX, L""},
          {kEdit | ES_NUMBER, 0, 100, 37, 40, 12, IDC_INDEXED_COLORS, WC_EDIT, L""},
          {kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 56, 80, 10, IDC_INDEXED_NO_DITHER, WC_BUTTON,
           t.noDither},
          {kShown | BS_AUTORADIOBUTTON, 0, 100, 56, 80, 10, IDC_INDEXED_DITHER, WC_BUTTON, t.dither},
          {kShown | BS_GROUPBOX, 0, 7, 91, 180, 72, IDC_STATIC, WC_BUTTON, t.size},
          {kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 103, 80, 10, IDC_AGIF_RESIZE, WC_BUTTON,
           t.resize},
          {kShown | BS_AUTORADIOBUTTON, 0, 100, 103, 80, 10, IDC_AGIF_CROP, WC_BUTTON, t.crop},
          {kLabel, 0, 14, 119, 30, 8, IDC_STATIC, WC_STATIC, t.width},
          {kEdit | ES_NUMBER | WS_GROUP, 0, 46, 117, 40, 12, IDC_AGIF_WIDTH, WC_EDIT, L""},
          {kLabel, 0, 96, 119, 30, 8, IDC_STATIC, WC_STATIC, t.height},
          {kEdit | ES_NUMBER, 0, 128, 117, 40, 12, IDC_AGIF_HEIGHT, WC_EDIT, L""},
          {kCheck, 0, 14, 133, 100, 10, IDC_AGIF_KEEP_PROPORTIONS, WC_BUTTON, t.keep},
          {kLabel, 0, 14, 149, 60, 8, IDC_STATIC, WC_STATIC, t.background},
          {kPush, 0, 80, 147, 40, 12, IDC_AGIF_BACKGROUND, WC_BUTTON, L""},
          {kPush, 0, 124, 147, 20, 12, IDC_AGIF_PICK_BACKGROUND, WC_BUTTON, L""},
          {kLabel, 0, 7, 170, 90, 18, IDC_STATIC, WC_STATIC, t.loops},
          {kEdit | ES_NUMBER, 0, 100, 170, 40, 12, IDC_AGIF_LOOPS, WC_EDIT, L""},
          {kCheck, 0, 7, 192, 150, 10, IDC_AGIF_LZW, WC_BUTTON, t.lzw},
          {kShown | BS_GROUPBOX, 0, 193, 7, 180, 100, 31, WC_BUTTON, t.selected},
          {kCheck, 0, 200, 19, 100, 10, IDC_AGIF_TRANSPARENCY, WC_BUTTON, t.transparency},
          {kLabel, 0, 200, 35, 70, 8, IDC_AGIF_TRANSPARENCY_LABEL, WC_STATIC, t.transparencyColor},
          {kPush, 0, 274, 33, 40, 12, IDC_AGIF_TRANSPARENCY_COLOR, WC_BUTTON, L""},
          {kPush, 0, 318, 33, 20, 12, IDC_AGIF_PICK_TRANSPARENCY, WC_BUTTON, L""},
          {kLabel, 0, 200, 53, 70, 8, IDC_STATIC, WC_STATIC, t.delay},
          {kEdit, 0, 274, 51, 40, 12, IDC_AGIF_DELAY, WC_EDIT, L""},
          {kLabel, 0, 200, 71, 70, 8, IDC_STATIC, WC_STATIC, t.disposal},
          {kList, 0, 274, 69, 92, 80, IDC_AGIF_DISPOSAL, WC_COMBOBOX, L""},
          {kShown | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY, 0, 193, 112, 180, 110,
           IDC_AGIF_IMAGES, WC_LISTBOX, L""},
          {kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 266, 229, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kPush, 0, 323, 229, 50, 14, IDCANCEL, WC_BUTTON, t.cancel},
      }};
}

struct JpegTexts {
  const wchar_t* caption;
  const wchar_t* quality;
  const wchar_t* worse;
  const wchar_t* high;
  const wchar_t* progressive;
  const wchar_t* cancel;
};

// The quality text under the trackbar is written here and is not part of JpegTexts, so both
// language templates carry the same one. It holds a %d and bold tags, which a plain static control
// shows as they stand. The check box ends at 88 + 10 = 98, inside the frame that ends at 4 + 100 =
// 104.
DialogTemplate JpegSettings(const JpegTexts& t) {
  constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 220, 132, t.caption, L"MS Shell Dlg", 8,
      {
          {kShown | BS_GROUPBOX, 0, 7, 4, 206, 100, 30, WC_BUTTON, L""},
          {kShown | SS_LEFT, 0, 14, 16, 40, 8, IDC_STATIC, WC_STATIC, t.quality},
          {kShown | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS, 0, 54, 14, 124, 14, IDC_JPEG_QUALITY, TRACKBAR_CLASS, L""},
          {kShown | SS_RIGHT, 0, 180, 16, 26, 8, IDC_JPEG_NUMBER, WC_STATIC, L"100"},
          {kShown | SS_LEFT, 0, 54, 30, 40, 8, IDC_STATIC, WC_STATIC, t.worse},
          {kShown | SS_RIGHT, 0, 138, 30, 40, 8, IDC_STATIC, WC_STATIC, t.high},
          {kShown | SS_LEFT, 0, 14, 44, 192, 40, IDC_JPEG_MARKUP, WC_STATIC,
           L"<b>%d quality ratio has been retrieved from the original JPEG file.</b> Depending on the change you made "
           L"on the image, this ratio is a good choice to keep image quality without increasing the file size."},
          {kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14, 88, 150, 10, IDC_JPEG_PROGRESSIVE, WC_BUTTON, t.progressive},
          {kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 106, 111, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 111, 50, 14, IDCANCEL, WC_BUTTON, t.cancel},
      }};
}

struct AviTexts {
  const wchar_t* caption;
  const wchar_t* format;
  const wchar_t* depth24;
  const wchar_t* depth8;
  const wchar_t* settings;
  const wchar_t* options;
  const wchar_t* rate;
  const wchar_t* size;
  const wchar_t* width;
  const wchar_t* height;
  const wchar_t* keep;
  const wchar_t* resize;
  const wchar_t* crop;
  const wchar_t* background;
  const wchar_t* cancel;
};

// Here every edit takes whole numbers, so ES_NUMBER is part of kEdit, unlike in AnimatedGif. It
// limits typing to digits but sets no range, so zero or an empty field can still come back. The
// settings button has WS_GROUP to end the depth pair, and the background button has it to end the
// resize and crop pair; this keeps the arrow keys within each pair.
DialogTemplate AviSettings(const AviTexts& t) {
  constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kEdit = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER;
  constexpr DWORD kPush = kShown | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kLabel = kShown | SS_LEFT;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 250, 176, t.caption, L"MS Shell Dlg", 8,
      {
          {kShown | BS_GROUPBOX, 0, 7, 7, 236, 30, IDC_STATIC, WC_BUTTON, t.format},
          {kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 19, 70, 10, IDC_AVI_DEPTH24, WC_BUTTON,
           t.depth24},
          {kShown | BS_AUTORADIOBUTTON, 0, 90, 19, 60, 10, IDC_AVI_DEPTH8, WC_BUTTON, t.depth8},
          {kPush | WS_GROUP, 0, 176, 17, 60, 14, IDC_AVI_SETTINGS, WC_BUTTON, t.settings},
          {kShown | BS_GROUPBOX, 0, 7, 42, 236, 104, IDC_STATIC, WC_BUTTON, t.options},
          {kLabel, 0, 14, 56, 60, 8, IDC_STATIC, WC_STATIC, t.rate},
          {kEdit, 0, 80, 54, 40, 12, IDC_AVI_RATE, WC_EDIT, L""},
          {kLabel, 0, 14, 74, 60, 8, IDC_STATIC, WC_STATIC, t.size},
          {kLabel, 0, 80, 74, 26, 8, IDC_STATIC, WC_STATIC, t.width},
          {kEdit, 0, 108, 72, 40, 12, IDC_AVI_WIDTH, WC_EDIT, L""},
          {kLabel, 0, 156, 74, 30, 8, IDC_STATIC, WC_STATIC, t.height},
          {kEdit, 0, 188, 72, 40, 12, IDC_AVI_HEIGHT, WC_EDIT, L""},
          {kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 80, 88, 120, 10, IDC_AVI_KEEP_PROPORTIONS, WC_BUTTON, t.keep},
          {kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 104, 80, 10, IDC_AVI_RESIZE, WC_BUTTON,
           t.resize},
          {kShown | BS_AUTORADIOBUTTON, 0, 100, 104, 80, 10, IDC_AVI_CROP, WC_BUTTON, t.crop},
          {kLabel, 0, 14, 124, 64, 8, IDC_STATIC, WC_STATIC, t.background},
          {kPush | WS_GROUP, 0, 80, 122, 40, 12, IDC_AVI_BACKGROUND, WC_BUTTON, L""},
          {kPush, 0, 124, 122, 20, 12, IDC_AVI_PICK_BACKGROUND, WC_BUTTON, L""},
          {kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 136, 155, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kPush, 0, 193, 155, 50, 14, IDCANCEL, WC_BUTTON, t.cancel},
      }};
}

// The fields frames and rate are the unit labels to the right of the two edits, while keyFrames
// and dataRate caption the check boxes to the left of them.
struct ChooserTexts {
  const wchar_t* compressor;
  const wchar_t* quality;
  const wchar_t* keyFrames;
  const wchar_t* frames;
  const wchar_t* dataRate;
  const wchar_t* rate;
  const wchar_t* cancel;
};

// Each limit is a row of a check box, a number and its unit. The template does not tie the edit to
// the check box, so enabling one by the other is up to the dialog's code. The labels sit 2 units
// lower than the edits so that the texts line up.
DialogTemplate CompressorChooser(const ChooserTexts& t) {
  constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kEdit = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER;
  constexpr DWORD kCheck = kShown | WS_TABSTOP | BS_AUTOCHECKBOX;
  constexpr DWORD kLabel = kShown | SS_LEFT;
  // The caption comes from the caller.
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 220, 112, L"", L"MS Shell Dlg", 8,
      {
          {kLabel, 0, 7, 9, 56, 8, IDC_STATIC, WC_STATIC, t.compressor},
          {kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 66, 7, 147, 80, IDC_CHOOSER_LIST, WC_COMBOBOX, L""},
          {kLabel, 0, 7, 29, 56, 8, IDC_STATIC, WC_STATIC, t.quality},
          {kShown | WS_TABSTOP | TBS_HORZ, 0, 66, 27, 120, 14, IDC_CHOOSER_QUALITY, TRACKBAR_CLASS, L""},
          {kShown | SS_RIGHT, 0, 188, 29, 25, 8, IDC_CHOOSER_NUMBER, WC_STATIC, L""},
          {kCheck, 0, 7, 49, 60, 10, IDC_CHOOSER_KEY_CHECK, WC_BUTTON, t.keyFrames},
          {kEdit, 0, 70, 48, 36, 12, IDC_CHOOSER_KEY_RATE, WC_EDIT, L""},
          {kLabel, 0, 110, 50, 50, 8, IDC_STATIC, WC_STATIC, t.frames},
          {kCheck, 0, 7, 67, 60, 10, IDC_CHOOSER_DATA_CHECK, WC_BUTTON, t.dataRate},
          {kEdit, 0, 70, 66, 36, 12, IDC_CHOOSER_DATA_RATE, WC_EDIT, L""},
          {kLabel, 0, 110, 68, 50, 8, IDC_STATIC, WC_STATIC, t.rate},
          {kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 106, 91, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 163, 91, 50, 14, IDCANCEL, WC_BUTTON, t.cancel},
      }};
}

// These ids lie in the same number range as the table in bitmapqorl_strings.cpp and fill gaps in
// it: 7394 follows IDS_BITMAP_MONOCHROME at 7393, and 7428 precedes IDS_NO_PARAMETERS at 7429.
// Check both tables before adding a number.
const XStringResource kStrings[] = {
    {7269, L"Colors number must be between 2 and 256", L"Le nombre de couleurs doit être compris entre 2 et 256"},
    {7280, L"The image has %d colors", L"L'image a %d couleurs"},
    {7394, L"One of the layer has more than 256 colors", L"Un des calques a plus de 256 couleurs"},
    {7428, L"Macro command mode", L"Mode macro commande"},
};

// Its address is the handle for these dialogs and strings, distinct from the one that
// BitmapQorlStringModule returns.
char g_module;

}  // namespace

// All the work happens in static locals, so it is done once, on the first call, and the language
// guards it against two threads arriving together. Later calls only return the handle. The order
// matters: the resource sets hold pointers to the templates, so these come first and must be
// static to outlive the call. The strings of kStrings are registered here as well, so they cannot
// be found under this handle until something has called this function.
HINSTANCE PaletteDialogModule() {
  static const DialogTemplate english =
      Indexed({L"Indexed Color", L"Mode", L"Adaptive palette", L"Colors", L"No dithering", L"Dithering", L"Cancel"});
  static const DialogTemplate french = Indexed({L"Couleur indexée", L"Mode", L"Palette adaptative", L"Couleurs",
                                                L"Pas de tramage", L"Tramage", L"Annuler"});
  static const DialogTemplate compression = Compression(L"Compression Settings", L"Quality:", L"Low", L"High", L"Cancel");
  static const DialogTemplate compressionFrench =
      Compression(L"Paramètres de compression", L"Qualité :", L"Basse", L"Haute", L"Annuler");
  static const DialogTemplate gif = GifSettings(L"GIF Settings", L"&LZW Compression", L"&Progressive Gif",
                                                L"&Transparency determined from the alpha channel", L"Cancel");
  static const DialogTemplate gifFrench =
      GifSettings(L"Paramètres GIF", L"Compression &LZW", L"Gif &progressif",
                  L"&Transparence déterminée par le canal alpha", L"Annuler");
  static const DialogTemplate animated = AnimatedGif({L"Create Animated GIF", L"Colors", L"No dithering", L"Dithering", L"Images size", L"&Resize source", L"&Crop source", L"Width", L"Height", L"&Keep proportions", L"Background color", L"Animation loops\n0 for infinite loops", L"C&ompressed Gif (LZW)", L"Settings for the selected images", L"&Transparency", L"Transparency color", L"Display delay (in sec)", L"Disposal mode", L"Cancel"});
  static const DialogTemplate animatedFrench = AnimatedGif({L"Créer un GIF animé", L"Couleurs", L"Pas de tramage", L"Tramage", L"Taille des images", L"&Redimensionner la source", L"Re&cadrer la source", L"Largeur", L"Hauteur", L"&Garder les proportions", L"Couleur de fond", L"Boucles de l'animation\n0 pour une boucle infinie", L"Gif c&ompressé (LZW)", L"Réglages des images sélectionnées", L"&Transparence", L"Couleur de transparence", L"Durée d'affichage (en s)", L"Mode de disposition", L"Annuler"});
  static const DialogTemplate jpeg =
      JpegSettings({L"JPEG Settings", L"Quality:", L"Worse", L"High", L"Progressive JPEG", L"Cancel"});
  static const DialogTemplate jpegFrench =
      JpegSettings({L"Paramètres JPEG", L"Qualité :", L"Moindre", L"Haute", L"JPEG progressif", L"Annuler"});
  static const DialogTemplate avi =
      AviSettings({L"AVI Settings", L"Image format", L"&16 or 24 bits", L"&8 bits", L"&Settings", L"Options",
                   L"Images / sec", L"Movie size", L"Width", L"Height", L"&Keep proportions", L"&Resize source",
                   L"&Crop source", L"Background color", L"Cancel"});
  static const DialogTemplate aviFrench =
      AviSettings({L"Paramètres AVI", L"Format d'image", L"&16 ou 24 bits", L"&8 bits", L"&Réglages", L"Options",
                   L"Images / s", L"Taille du film", L"Largeur", L"Hauteur", L"&Garder les proportions",
                   L"&Redimensionner la source", L"Re&cadrer la source", L"Couleur de fond", L"Annuler"});
  static const DialogTemplate chooser = CompressorChooser(
      {L"&Compressor:", L"Compression &quality:", L"&Key frame every", L"frames", L"&Data rate", L"KB/sec", L"Cancel"});
  static const DialogTemplate chooserFrench =
      CompressorChooser({L"&Compresseur :", L"&Qualité :", L"Image &clé toutes les", L"images", L"&Débit",
                         L"Ko/s", L"Annuler"});
  // Both sets must list the same seven dialog ids. A new dialog needs a template in each language
  // and a row in each set, or it would exist in one language only.
  static const ResourceSet englishSet = {
      kEnglishUs,
      {},
      {},
      {},
      {{IDD_CONVERT_INDEXED, &english},
       {IDD_COMPRESSION, &compression},
       {IDD_GIF_SETTINGS, &gif},
       {IDD_ANIMATED_GIF, &animated},
       {IDD_JPEG_SETTINGS, &jpeg},
       {IDD_AVI_SETTINGS, &avi},
       {IDD_COMPRESSOR_CHOOSER, &chooser}},
      {}};
  static const ResourceSet frenchSet = {
      kFrench,
      {},
      {},
      {},
      {{IDD_CONVERT_INDEXED, &french},
       {IDD_COMPRESSION, &compressionFrench},
       {IDD_GIF_SETTINGS, &gifFrench},
       {IDD_ANIMATED_GIF, &animatedFrench},
       {IDD_JPEG_SETTINGS, &jpegFrench},
       {IDD_AVI_SETTINGS, &aviFrench},
       {IDD_COMPRESSOR_CHOOSER, &chooserFrench}},
      {}};
  // Being static makes the lambda run a single time; as a plain local it would register everything
  // again on each call.
  static const bool registered = [] {
    RegisterResources(&g_module, &englishSet);
    RegisterResources(&g_module, &frenchSet);
    xRegisterStringTable(&g_module, kStrings, sizeof kStrings / sizeof kStrings[0]);
    return true;
  }();
  (void)registered;
  return &g_module;
}

// Calling PaletteDialogModule for the handle is also what triggers the registration, so this works
// as the first call of all. No language is passed: choosing between the English and French sets is
// left to the lookup. The id travels as a 16-bit number inside a pointer, hence the WORD cast. The
// getters below work the same way.
const DialogTemplate* PaletteDialogTemplate() {
  return FindDialogResource(PaletteDialogModule(), MAKEINTRESOURCEW(WORD(IDD_CONVERT_INDEXED)));
}

const DialogTemplate* CompressionDialogTemplate() {
  return FindDialogResource(PaletteDialogModule(), MAKEINTRESOURCEW(WORD(IDD_COMPRESSION)));
}

const DialogTemplate* GifSettingsTemplate() {
  return FindDialogResource(PaletteDialogModule(), MAKEINTRESOURCEW(WORD(IDD_GIF_SETTINGS)));
}

const DialogTemplate* AnimatedGifTemplate() {
  return FindDialogResource(PaletteDialogModule(), MAKEINTRESOURCEW(WORD(IDD_ANIMATED_GIF)));
}

const DialogTemplate* JpegSettingsTemplate() {
  return FindDialogResource(PaletteDialogModule(), MAKEINTRESOURCEW(WORD(IDD_JPEG_SETTINGS)));
}

const DialogTemplate* AviSettingsTemplate() {
  return FindDialogResource(PaletteDialogModule(), MAKEINTRESOURCEW(WORD(IDD_AVI_SETTINGS)));
}

const DialogTemplate* CompressorChooserTemplate() {
  return FindDialogResource(PaletteDialogModule(), MAKEINTRESOURCEW(WORD(IDD_COMPRESSOR_CHOOSER)));
}

namespace {
// PRIMARYLANGID drops the regional part, so French of France (0x040C) and of Canada (0x0C0C) both
// reduce to 0x0C. The language is read on each call, so a change of the thread's language shows in
// the next list that is asked for.
bool French() { return PRIMARYLANGID(GetThreadUILanguage()) == LANG_FRENCH; }
}  // namespace

// The four items follow the GIF disposal values 0 to 3, from unspecified to restoring the previous
// image. Keep that order, and keep it equal in both languages, as a selected position would
// otherwise change its meaning.
CXTString<wchar_t> AnimatedGifDisposalItems() {
  if (French())
    return L"Par défaut du navigateur|Laisser en place et recouvrir par l'image suivante|Restaurer le fond à "
           L"l'affichage de l'image|Restaurer l'état précédent à l'affichage de l'image suivante";
  return L"Browser default|Leave in place and overlap by the next image|Restore background when displaying the "
         L"image|Restore previous state when displaying next image";
}

// Both languages list the same three choices in the same order, so a selected position does not
// depend on the language.
CXTString<wchar_t> PaletteModeItems() {
  return French() ? L"Palette exacte, palette adaptative sinon|Palette exacte, pas de conversion sinon|Palette adaptative"
                  : L"Exact palette, adaptive palette otherwise|Exact palette, no conversion otherwise|Adaptive palette";
}

// Position i stands for i + 1 bits, which is 2 to the power of i + 1 colors: position 3 gives 4
// bits and 16 colors, position 7 gives 8 bits and 256. The last item, at position 8, is for a
// count that fits none of these.
CXTString<wchar_t> PaletteDepthItems() {
  // The explicit string object is needed because two plain literals cannot be joined with a plus.
  // The bar at the end of the shared part keeps the last, translated word an item of its own.
  return CXTString<wchar_t>(L"1 bit / pixel|2 bits / pixel|3 bits / pixel|4 bits / pixel|5 bits / pixel|"
                            L"6 bits / pixel|7 bits / pixel|8 bits / pixel|") +
         (French() ? L"Autre" : L"Other");
}
