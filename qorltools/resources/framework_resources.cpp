/*
 * Builds the framework's dialogs, combo box menu, small pictures and animation clips in code and
 * registers them under the library's resource handle. Constructors paint pixel arrays by formula,
 * and template functions lay out a dialog once and take its captions as arguments, so that English
 * and French share one layout. xFrameworkResources is where these meet: its first call builds them
 * as function-local statics, gathers them in one resource set per language and registers both
 * sets, then the clips. The sets refer to the templates and pixel arrays by address, which is why
 * these are static and are declared before the sets. Later calls only return the handle.
 */
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/math_constants.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/animation_clip.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/controls.h"
#include "platform/win32/item_views.h"
#include "platform/win32/menus.h"
#include "platform/win32/rich_edit.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

// The chevron in ButtonPicture is placed by fixed numbers that suit this size: its columns 3 to 10
// lie centred between the frame columns 0 and 13. Another size needs other numbers there.
constexpr int kButtonSize = 14;
// Pixels are B, G, R, A from the lowest byte; pure red is the transparent colour.
constexpr uint32_t kKey = 0xFFFF0000u;
constexpr uint32_t kFrame = 0xFF808080u;
constexpr uint32_t kFace = 0xFFF0F0F0u;
constexpr uint32_t kMark = 0xFF202020u;

// A framed square with a chevron pointing down (pointsUp false) or up.
struct ButtonPicture {
  uint32_t pixels[kButtonSize * kButtonSize];
  // Paints the square first and the chevron over it; the second pass relies on the first having
  // set every pixel.
  explicit ButtonPicture(bool pointsUp) {
    for (int y = 0; y < kButtonSize; ++y)
      for (int x = 0; x < kButtonSize; ++x) {
        const bool edge = x == 0 || y == 0 || x == kButtonSize - 1 || y == kButtonSize - 1;
        // The four corner pixels take the key colour instead of the frame's, which makes the
        // square look slightly rounded.
        const bool corner = (x == 0 || x == kButtonSize - 1) && (y == 0 || y == kButtonSize - 1);
        pixels[y * kButtonSize + x] = corner ? kKey : (edge ? kFrame : kFace);
      }
    // Four rows, each two pixels narrower than the one before: 8, 6, 4 and 2 wide. Pointing down,
    // they run from row 5 (columns 3 to 10) to row 8 (columns 6 and 7); pointing up, the widest is
    // row 8 and the tip is row 5.
    for (int i = 0; i < 4; ++i) {
      const int row = pointsUp ? 8 - i : 5 + i;
      for (int x = 3 + i; x <= 10 - i; ++x) pixels[row * kButtonSize + x] = kMark;
    }
  }
};

// A 12-pixel cross on the key colour: the close button of panel strips.
constexpr int kCloseSize = 12;
struct ClosePicture {
  uint32_t pixels[kCloseSize * kCloseSize];
  ClosePicture() {
    for (int y = 0; y < kCloseSize; ++y)
      for (int x = 0; x < kCloseSize; ++x) {
        // Each arm is two pixels wide, hence two tests per diagonal. In row 2 the cross covers
        // columns 2, 3, 8 and 9; in row 5 the arms meet on columns 5 and 6. Rows 0, 1, 10 and 11
        // stay in the key colour.
        const bool cross = y >= 2 && y < kCloseSize - 2 && (x == y || x == y + 1 || x == kCloseSize - 1 - y || x == kCloseSize - 2 - y);
        pixels[y * kCloseSize + x] = cross ? kMark : kKey;
      }
  }
};

// The tree's pictures, 16 x 16: closed and open folders on the mask colour
// red, an empty leaf, and the four check states side by side on white.
constexpr int kTreeImage = 16;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kFolder = 0xFFE0B040u;
constexpr uint32_t kFolderEdge = 0xFF806010u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGrey = 0xFF808080u;

// A tab in rows 2 and 3 (columns 1 to 6) sits on a body in rows 4 to 13 (columns 1 to 14). What
// lies outside both stays in the key colour, so the mask can remove it.
struct FolderPicture {
  uint32_t pixels[kTreeImage * kTreeImage];
  explicit FolderPicture(bool open) {
    for (int y = 0; y < kTreeImage; ++y)
      for (int x = 0; x < kTreeImage; ++x) {
        const bool tab = y >= 2 && y < 4 && x >= 1 && x < 7;
        const bool body = y >= 4 && y < 14 && x >= 1 && x < 15;
        const bool edge = body && (y == 4 || y == 13 || x == 1 || x == 14);
        uint32_t c = kKey;
        // The condition groups as (edge || tab): the tab is painted wholly in the edge colour, the
        // body only along its outline.
        if (tab || body) c = edge || tab ? kFolderEdge : kFolder;
        // Edge pixels are left out, so the sheet fills rows 8 to 12 and columns 2 to 13 and the
        // outline remains closed.
        if (open && body && y >= 8 && !edge) c = kWhite;  // the open folder shows a sheet inside
        pixels[y * kTreeImage + x] = c;
      }
  }
};

// White on every pixel, with none in the key colour: a mask on red takes nothing away from this
// picture.
struct LeafPicture {
  uint32_t pixels[kTreeImage * kTreeImage];
  LeafPicture() {
    for (uint32_t& p : pixels) p = kWhite;
  }
};

// The pictures that follow the pointer in a drag of files, 64 x 64 with
// alpha: one sheet, or three sheets fanned out for several files; each
// sheet has a half-transparent shadow on its right and bottom.
constexpr int kDragImage = 64;
constexpr uint32_t kSheet = 0xFFF8F8F8u;
constexpr uint32_t kSheetEdge = 0xFF707070u;
constexpr uint32_t kShadow = 0x80808080u;

struct DragFilesPicture {
  // The zero start is needed: it makes the background fully transparent, and the shadow test below
  // reads an alpha of 0 as "nothing painted here yet".
  uint32_t pixels[kDragImage * kDragImage] = {};
  explicit DragFilesPicture(bool several) {
    const int sheets = several ? 3 : 1;
    // Painted from back to front: sheet 0, the upper left one, comes last and covers the others.
    for (int s = sheets - 1; s >= 0; --s) {
      // A single sheet starts at (14, 8). Three sheets start at (6, 2), (14, 8) and (22, 14), so
      // the fan is spread around the place of the single one. The last ends with its shadow at
      // column 54 and row 56, inside the 64 pixels.
      const int left = 14 + 8 * s - (several ? 8 : 0), top = 8 + 6 * s - (several ? 6 : 0);
      const int right = left + 30, bottom = top + 40;
      for (int y = top; y < bottom + 3 && y < kDragImage; ++y)
        for (int x = left; x < right + 3 && x < kDragImage; ++x) {
          uint32_t& p = pixels[y * kDragImage + x];
          const bool inside = x < right && y < bottom;
          const bool edge = inside && (x == left || x == right - 1 || y == top || y == bottom - 1);
          if (inside)
            p = edge ? kSheetEdge : kSheet;
          else if (x >= left + 3 && y >= top + 3 && (p >> 24) == 0)
            p = kShadow;
        }
    }
  }
};

// One strip of four 16-pixel cells: cell 0 blank, 1 checked in black, 2 an empty box, 3 checked in
// grey. The position in the strip is the state number, so the cells cannot be reordered freely.
struct CheckPictures {
  static constexpr int kWidth = 4 * kTreeImage;
  uint32_t pixels[kWidth * kTreeImage];
  CheckPictures() {
    for (uint32_t& p : pixels) p = kWhite;
    // Starts at 1 because cell 0 stays blank: a tree view takes state image 0 to mean that there
    // is none.
    for (int box = 1; box < 4; ++box) {
      const int left = box * kTreeImage;
      for (int y = 2; y < 15; ++y)
        for (int x = 2; x < 15; ++x) {
          const bool frame = y == 2 || y == 14 || x == 2 || x == 14;
          // A check mark three pixels thick: down from (4, 7) to (6, 9),
          // then up to (11, 4).
          const int markTop = x <= 6 ? 7 + (x - 4) : 9 - (x - 6);
          // At column 4 the mark covers rows 7 to 9, at column 6 rows 9 to 11 and at column 11
          // rows 4 to 6, so it never touches the frame in rows and columns 2 and 14.
          const bool mark = x >= 4 && x <= 11 && y >= markTop && y < markTop + 3;
          uint32_t c = kWhite;
          if (frame) c = kBlack;
          else if (mark && box == 1) c = kBlack;
          else if (mark && box == 3) c = kGrey;
          // A row spans all four cells, so the step is kWidth and not the cell size: pixel (2, 2)
          // of cell 3 is at 2 * 64 + 48 + 2 = 178.
          pixels[y * kWidth + left + x] = c;
        }
    }
  }
};

// Filled by position at the two calls below, so a new or moved member must be matched in both
// languages. It holds bare pointers; the callers pass string literals, which live as long as the
// program.
struct ComboMenuTexts {
  const wchar_t* add;
  const wchar_t* remove;
  const wchar_t* setDefault;
  const wchar_t* noDefault;
  const wchar_t* cut;
  const wchar_t* copy;
  const wchar_t* paste;
};

// The context menu of a settings combo box.
MenuResource ComboSettingsMenu(const ComboMenuTexts& t) {
  // The entries sit inside one popup, the form needed to show them as a context menu. The command
  // numbers do not follow the order of the entries, so an entry is to be known by its number and
  // not by its position.
  return MenuResource{IDR_COMBO_SETTINGS_MENU,
                      {{MF_POPUP, 0, L"Settings",
                        {{MF_STRING, 44005, t.add, {}},
                         {MF_STRING, 44008, t.remove, {}},
                         {MF_SEPARATOR, 0, nullptr, {}},
                         {MF_STRING, 44011, t.setDefault, {}},
                         {MF_STRING, 44010, t.noDefault, {}},
                         {MF_SEPARATOR, 0, nullptr, {}},
                         {MF_STRING, 44007, t.cut, {}},
                         {MF_STRING, 44006, t.copy, {}},
                         {MF_STRING, 44009, t.paste, {}}}}}};
}

// The text field is a rich edit control, a window class that exists only once the rich edit
// library is loaded; creating the dialog before that fails. Sizes are in dialog units, which scale
// with the font named here.
DialogTemplate LogInfoTemplate(const wchar_t* caption) {
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 332, 169, caption, L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 148, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_HSCROLL | ES_MULTILINE | ES_AUTOHSCROLL, 0, 7, 7, 318,
           135, IDC_LOG_TEXT, RICHEDIT_CLASSW, L""},
      }};
}

struct NotifyTexts {
  const wchar_t* check;
  const wchar_t* first;
  const wchar_t* second;
  const wchar_t* hint;
};

// The order of the rows is the tab order: check box, first button, second button, although the
// second stands to the left of the first. The buttons have ids of their own, so Escape sends an
// IDCANCEL that belongs to no control here.
DialogTemplate NotifyTemplate(const NotifyTexts& t) {
  // Leaves out WS_TABSTOP, which the rows add for controls that take the focus.
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_BORDER,
      0, 0, 0, 305, 129, L"", L"MS Shell Dlg", 8,
      {
          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 110, 180, 10, IDC_NOTIFY_CHECK, WC_BUTTON, t.check},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 248, 108, 50, 14, IDC_NOTIFY_FIRST, WC_BUTTON, t.first},
          {kChild | WS_TABSTOP, 0, 194, 108, 50, 14, IDC_NOTIFY_SECOND, WC_BUTTON, t.second},
          {kChild, 0, 7, 22, 291, 56, IDC_NOTIFY_TEXT, WC_STATIC, L""},
          {kChild, 0, 2, 2, 8, 8, IDC_NOTIFY_CORNER, WC_BUTTON, L""},
          {kChild | SS_CENTER, 0, 7, 7, 291, 10, IDC_NOTIFY_TITLE, WC_STATIC, L""},
          {kChild, 0, 7, 84, 291, 18, IDC_NOTIFY_HINT, WC_STATIC, t.hint},
      }};
}

// Takes no captions because it contains no text, so one instance serves both languages.
// SS_CENTERIMAGE centres a single line vertically in the 32 units of the field.
DialogTemplate InfoBoxTemplate() {
  return DialogTemplate{DS_SETFONT | WS_POPUP | WS_BORDER, 0, 0, 0, 209, 46, L"", L"MS Shell Dlg", 8,
                        {{WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, 0, 7, 7, 195, 32, IDC_INFO_TEXT, WC_STATIC,
                          L""}}};
}

// Enter presses the hide button, which is the default, while Escape reaches the cancel button
// through IDCANCEL. Without WS_SYSMENU the caption has no close button. Both percentage labels
// start at the text for zero.
DialogTemplate ProgressTemplate(const wchar_t* hide, const wchar_t* cancel) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 229, 165, L"", L"MS Shell Dlg", 8,
      {
          {kChild | SS_CENTER | SS_SUNKEN, 0, 7, 7, 215, 12, IDC_PROGRESS_TITLE, WC_STATIC, L""},
          {kChild | SS_CENTER | SS_SUNKEN, 0, 7, 23, 215, 39, IDC_PROGRESS_STATUS, WC_STATIC, L""},
          {kChild, 0, 7, 67, 215, 10, IDC_PROGRESS_LABEL1, WC_STATIC, L" 0 %"},
          {kChild, 0, 7, 79, 215, 10, IDC_PROGRESS_BAR1, PROGRESS_CLASS, L""},
          {kChild, 0, 7, 95, 215, 10, IDC_PROGRESS_TEXT2, WC_STATIC, L""},
          {kChild, 0, 7, 107, 215, 10, IDC_PROGRESS_LABEL2, WC_STATIC, L" 0 %"},
          {kChild, 0, 7, 119, 215, 10, IDC_PROGRESS_BAR2, PROGRESS_CLASS, L""},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 142, 144, 80, 14, IDC_PROGRESS_HIDE, WC_BUTTON, hide},
          {kChild | WS_TABSTOP, 0, 7, 144, 50, 14, IDCANCEL, WC_BUTTON, cancel},
      }};
}

// The only button is both the default and IDCANCEL, so Enter and Escape both cancel. SS_NOPREFIX
// shows an ampersand in the text as it is instead of underlining the next letter.
DialogTemplate PrintStatusTemplate(const wchar_t* caption, const wchar_t* text, const wchar_t* cancel) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 0, 0, 180, 84, caption,
      L"MS Shell Dlg", 8,
      {
          {kChild | ACS_TRANSPARENT | ACS_CENTER, 0, 7, 7, 166, 24, IDC_PRINT_ANIMATION, ANIMATE_CLASS, L""},
          {kChild | SS_CENTER | SS_NOPREFIX, 0, 7, 34, 166, 10, IDC_PRINT_TEXT, WC_STATIC, text},
          {kChild, 0, 7, 47, 166, 10, IDC_PRINT_BAR, PROGRESS_CLASS, L""},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 65, 63, 50, 14, IDCANCEL, WC_BUTTON, cancel},
      }};
}

// The printing animation: a sheet going through a printer, in frames of
// kPrintFrame pixels side by side.
constexpr int kPrintFrame = 32, kPrintFrames = 8;
// The frames form one strip of 256 x 32 pixels. It is used twice: as a bitmap resource in its own
// right and, cut into frames by PrintClip, as the source of a clip. The colours here have a zero
// top byte, unlike the opaque ones above.
struct PrintAnimationPicture {
  uint32_t pixels[kPrintFrame * kPrintFrame * kPrintFrames];
  PrintAnimationPicture() {
    constexpr uint32_t kBack = 0x00C0C0C0, kBody = 0x00505860, kSlot = 0x00202020, kPaper = 0x00FFFFFF,
                       kInk = 0x00303080;
    constexpr int kWidth = kPrintFrame * kPrintFrames;
    for (int f = 0; f < kPrintFrames; ++f)
      for (int y = 0; y < kPrintFrame; ++y)
        for (int x = 0; x < kPrintFrame; ++x) {
          uint32_t c = kBack;
          const bool body = x >= 3 && x < 29 && y >= 12 && y < 24;
          if (body) c = y == 17 ? kSlot : kBody;
          // The sheet comes out of the slot as the frames go on.
          const int out = 2 + f * 2;
          // Rows still in front of the printer's body are left out, so the body hides that part of
          // the sheet.
          if (x >= 8 && x < 24 && y >= 17 + 1 && y < 18 + out && !(y < 24 && body && y != 17)) c = kPaper;
          // Below the body the sheet is visible. It first shows in frame 3, where out is 8 and
          // rows 24 and 25 are paper; in frame 7 the limit is 34 and the picture's edge cuts it at
          // row 31. Rows divisible by 3 carry a line of ink in columns 10 to 21.
          if (x >= 8 && x < 24 && y >= 24 && y < 18 + out) c = (y % 3 == 0 && x > 9 && x < 22) ? kInk : kPaper;
          pixels[y * kWidth + f * kPrintFrame + x] = c;
        }
  }
};

// The options below the file dialog's own controls.
DialogTemplate FileOptionsTemplate(const wchar_t* text) {
  // WS_CHILD with DS_CONTROL lets this dialog sit inside the file dialog and take part in its
  // keyboard navigation. The check box is known by the literal id 29, which code that reads it has
  // to use too.
  return DialogTemplate{
      DS_SETFONT | WS_CHILD | DS_CONTROL, 0, 0, 0, 284, 16, L"", L"MS Shell Dlg", 8,
      {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 62, 2, 200, 10, 29, WC_BUTTON, text}}};
}

DialogTemplate MultipleFilesTemplate(const wchar_t* caption, const wchar_t* text, const wchar_t* all,
                                     const wchar_t* none) {
  // LBS_EXTENDEDSEL allows ranges and single additions with Shift and Ctrl; LBS_NOINTEGRALHEIGHT
  // keeps the list at its exact height instead of shrinking it to whole lines. There is no cancel
  // button, but Escape and the close button still send IDCANCEL.
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 262, 172, caption, L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 7, 248, 18, 5033, WC_STATIC, text},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, 0, 7,
           28, 248, 116, 5041, WC_LISTBOX, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 151, 60, 14, 5068, WC_BUTTON, all},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 73, 151, 60, 14, 5084, WC_BUTTON, none},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 205, 151, 50, 14, IDOK, WC_BUTTON, L"&Ok"},
      }};
}

DialogTemplate SearchFilesTemplate(const wchar_t* caption, const wchar_t* cancel) {
  // Without a system menu the user leaves by the cancel button or Escape. SS_NOPREFIX matters for
  // file names, in which an ampersand is legal.
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION,
      0, 0, 0, 220, 74, caption, L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT | ACS_CENTER, 0, 7, 7, 206, 28, 5067, ANIMATE_CLASS, L""},
          {WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 38, 206, 10, 5031, WC_STATIC, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 85, 54, 50, 14, IDCANCEL, WC_BUTTON, cancel},
      }};
}

DialogTemplate SelectFolderTemplate(const wchar_t* caption, const wchar_t* path, const wchar_t* subdirs,
                                    const wchar_t* newFolder, const wchar_t* cancel, const wchar_t* note) {
  // The path label must stay directly before the edit field: its mnemonic passes the focus to the
  // next control that can take it. TVS_SHOWSELALWAYS keeps the chosen folder marked while the user
  // types in that field, and TVS_EDITLABELS permits renaming in place.
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 230, 250, caption, L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 7, 216, 20, IDC_SELFOLDER_INFO, WC_STATIC, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
               TVS_EDITLABELS | TVS_SHOWSELALWAYS,
           0, 7, 30, 216, 140, IDC_SELFOLDER_TREE, WC_TREEVIEW, L""},
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 176, 30, 10, IDC_SELFOLDER_PATH_LABEL, WC_STATIC, path},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 40, 174, 183, 12, IDC_SELFOLDER_PATH,
           WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 190, 216, 18, IDC_SELFOLDER_NOTE, WC_STATIC, note},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 210, 150, 10, IDC_SELFOLDER_SUBDIRS, WC_BUTTON,
           subdirs},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 229, 50, 14, IDC_SELFOLDER_NEW, WC_BUTTON,
           newFolder},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 117, 229, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 173, 229, 50, 14, IDCANCEL, WC_BUTTON, cancel},
      }};
}

}  // namespace

namespace {

// A search clip: a magnifying glass going round over a row of files
// (alternate: over a row of pictures), twelve frames a second.
std::string SearchClip(bool alternate) {
  AnimationClip clip;
  clip.width = 64, clip.height = 24;
  // Twelve frames of 83333 microseconds make 999996, close to one second for a full round.
  clip.frameMicroseconds = 83333;
  const uint32_t face = 0xF0F0F0, paper = alternate ? 0x80C0FF : 0xFFFFFF, ink = 0x000000, glass = 0xC8E8FF;
  for (int f = 0; f < 12; ++f) {
    std::vector<uint32_t> frame(size_t(clip.width) * size_t(clip.height), face);
    // Refers to the frame of this pass and checks no bounds; the callers have to stay inside 64 x
    // 24.
    auto at = [&](int x, int y) -> uint32_t& { return frame[size_t(y) * size_t(clip.width) + size_t(x)]; };
    for (int k = 0; k < 4; ++k)  // the files
      for (int y = 6; y < 20; ++y)
        for (int x = 4 + 15 * k; x < 14 + 15 * k; ++x) at(x, y) = (y == 6 || y == 19 || x == 4 + 15 * k || x == 13 + 15 * k) ? ink : paper;
    const double angle = f * 2.0 * kPi / 12.0;
    // The lens follows a flat ellipse, 30 degrees a frame: centre (56, 11) in frame 0, (32, 15) in
    // frame 3, (8, 11) in frame 6.
    const int cx = 32 + int(24 * std::cos(angle)), cy = 11 + int(4 * std::sin(angle));
    for (int y = 0; y < clip.height; ++y)
      for (int x = 0; x < clip.width; ++x) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Squared distances avoid a root: glass up to radius 4, then a ring of ink up to about
        // 5.5.
        if (d2 <= 16) at(x, y) = glass;
        else if (d2 <= 30) at(x, y) = ink;
      }
    for (int s = 0; s < 5; ++s) {  // the handle
      const int x = cx + 4 + s, y = cy + 4 + s;
      // The test is needed: in frame 0 the centre is at column 56, so the handle's last step falls
      // on column 64, one past the edge. The low side needs no test, since the handle only runs
      // right and down.
      if (x < clip.width && y < clip.height) at(x, y) = ink;
    }
    clip.frames.push_back(std::move(frame));
  }
  return WriteAnimationClip(clip);
}

}  // namespace

// The printing clip: the frames of the printing animation's strip.
std::string PrintClip() {
  // Static, so the strip is painted once however often the function is called.
  static const PrintAnimationPicture strip;
  AnimationClip clip;
  clip.width = kPrintFrame, clip.height = kPrintFrame;
  clip.frameMicroseconds = 125000;
  for (int f = 0; f < kPrintFrames; ++f) {
    std::vector<uint32_t> frame(size_t(kPrintFrame) * size_t(kPrintFrame));
    for (int y = 0; y < kPrintFrame; ++y)
      for (int x = 0; x < kPrintFrame; ++x)
        frame[size_t(y) * kPrintFrame + size_t(x)] = strip.pixels[y * kPrintFrame * kPrintFrames + f * kPrintFrame + x];
    clip.frames.push_back(std::move(frame));
  }
  return WriteAnimationClip(clip);
}

// The entries point into the strings' buffers, and the vector is passed by address, so both are
// static and the strings come first. The clips are built once, but the registration runs on each
// call; xFrameworkResources calls this only once. The clips are registered for English only.
void xRegisterSearchAnimations() {
  static const std::string search = SearchClip(false), alternate = SearchClip(true), print = PrintClip();
  static const std::vector<CustomResource> clips = {
      {IDR_SEARCH_ANIMATION, L"AVI", kEnglishUs, search.data(), DWORD(search.size())},
      {IDR_SEARCH_ANIMATION_ALT, L"AVI", kEnglishUs, alternate.data(), DWORD(alternate.size())},
      {IDR_PRINT_ANIMATION, L"AVI", kEnglishUs, print.data(), DWORD(print.size())}};
  RegisterCustomResources(xGetQorlToolsResourceHandle(), &clips);
}

HINSTANCE xFrameworkResources() {
  static const DialogTemplate logInfo = LogInfoTemplate(L"Log information");
  static const DialogTemplate logInfoFrench = LogInfoTemplate(L"Journal d'information");
  // The texts go by position: check box, first button, second button, hint.
  static const DialogTemplate notify = NotifyTemplate(
      {L"Do not display this dialog again", L"OK", L"Cancel",
       L"The preferences allow you to adjust this setting later if you choose 'Always answer...'"});
  static const DialogTemplate notifyFrench = NotifyTemplate(
      {L"Ne plus afficher ce dialogue", L"OK", L"Annuler",
       L"Les préférences vous permettent de modifier ce réglage plus tard si vous choisissez 'Toujours répondre...'"});
  static const DialogTemplate infoBox = InfoBoxTemplate();
  static const DialogTemplate progress = ProgressTemplate(L"Hide and continue", L"Cancel");
  static const DialogTemplate progressFrench = ProgressTemplate(L"Masquer et continuer", L"Annuler");
  static const DialogTemplate fileOptions = FileOptionsTemplate(L"Display only common file extensions");
  static const DialogTemplate fileOptionsFrench = FileOptionsTemplate(L"N'afficher que les extensions courantes");
  static const DialogTemplate multipleFiles = MultipleFilesTemplate(
      L"Select files",
      L"Several files have been found. Select the files on which you would like to apply depth of field effects:",
      L"&Select all", L"&Unselect All");
  static const DialogTemplate multipleFilesFrench = MultipleFilesTemplate(
      L"Sélectionner des fichiers",
      L"Plusieurs fichiers ont été trouvés. Sélectionnez les fichiers auxquels appliquer les effets de profondeur "
      L"de champ :",
      L"&Tout sélectionner", L"&Tout désélectionner");
  static const DialogTemplate searchFiles = SearchFilesTemplate(L"Searching files...", L"Cancel");
  static const DialogTemplate searchFilesFrench = SearchFilesTemplate(L"Recherche de fichiers...", L"Annuler");
  // The doubled backslashes are C++ escapes; the user sees ..\images and .\samples.
  static const DialogTemplate selectFolder =
      SelectFolderTemplate(L"Browse", L"&Path:", L"&Include subdirectories", L"&New...", L"&Cancel",
                           L"You can also enter a relative path (ie. : ..\\images, .\\samples...)");
  static const DialogTemplate selectFolderFrench =
      SelectFolderTemplate(L"Parcourir", L"&Chemin :", L"&Inclure les sous-répertoires", L"&Nouveau...",
                           L"&Annuler", L"Vous pouvez aussi entrer un chemin relatif (ex. : ..\\images, .\\samples...)");
  static const DialogTemplate printStatus = PrintStatusTemplate(L"Printing", L"Printing...", L"Cancel");
  static const DialogTemplate printStatusFrench = PrintStatusTemplate(L"Impression", L"Impression...", L"Annuler");
  static const PrintAnimationPicture printAnimation;
  static const ButtonPicture folded(false);
  static const ButtonPicture unfolded(true);
  static const ClosePicture close;
  static const FolderPicture closedFolder(false);
  static const FolderPicture openFolder(true);
  static const LeafPicture leaf;
  static const CheckPictures checks;
  static const DragFilesPicture dragOne(false);
  static const DragFilesPicture dragSeveral(true);
  // The members go by position, and an empty pair of braces holds the place of a kind of resource
  // that is not supplied; removing one would shift the rest. Each picture's width and height must
  // match its pixel array, because only a bare pointer is handed over.
  static const ResourceSet set = {
      kEnglishUs,
      {},
      {ComboSettingsMenu({L"&Add To List", L"&Delete From List", L"&Set As Default Choice", L"&Remove Default Choice",
                          L"Cu&t", L"&Copy", L"&Paste"})},
      {},
      {{IDD_LOG_INFO, &logInfo},
       {IDD_NOTIFY, &notify},
       {IDD_INFO_BOX, &infoBox},
       {IDD_PROGRESS, &progress},
       {IDD_FILE_OPTIONS, &fileOptions},
       {IDD_MULTIPLE_FILES, &multipleFiles},
       {IDD_SEARCH_FILES, &searchFiles},
       {IDD_SELECT_FOLDER, &selectFolder},
       {IDD_PRINT_STATUS, &printStatus}},
      {{IDB_SEPARATOR_BUTTON, kButtonSize, kButtonSize, folded.pixels},
       {IDB_SEPARATOR_BUTTON_ON, kButtonSize, kButtonSize, unfolded.pixels},
       {IDB_PANEL_CLOSE, kCloseSize, kCloseSize, close.pixels},
       {IDB_TREE_CHECK_STATES, CheckPictures::kWidth, kTreeImage, checks.pixels},
       {IDB_TREE_CLOSED_FOLDER, kTreeImage, kTreeImage, closedFolder.pixels},
       {IDB_TREE_LEAF, kTreeImage, kTreeImage, leaf.pixels},
       {IDB_TREE_OPEN_FOLDER, kTreeImage, kTreeImage, openFolder.pixels},
       {IDB_DRAG_ONE_FILE, kDragImage, kDragImage, dragOne.pixels},
       {IDB_DRAG_SEVERAL_FILES, kDragImage, kDragImage, dragSeveral.pixels},
       {IDR_PRINT_ANIMATION, kPrintFrame * kPrintFrames, kPrintFrame, printAnimation.pixels}},
  };
  // Repeats the menu and the dialog ids of the English set with French texts, so a dialog added
  // there needs its entry here. The pictures carry no text and are listed in the English set
  // alone; infoBox is shared.
  static const ResourceSet french = {kFrench,
                                     {},
                                     {ComboSettingsMenu({L"&Ajouter à la liste", L"&Supprimer de la liste",
                                                         L"C&hoix par défaut", L"A&ucun choix par défaut", L"Cou&per",
                                                         L"&Copier", L"C&oller"})},
                                     {},
                                     {{IDD_LOG_INFO, &logInfoFrench},
                                      {IDD_NOTIFY, &notifyFrench},
                                      {IDD_INFO_BOX, &infoBox},
                                      {IDD_PROGRESS, &progressFrench},
                                      {IDD_FILE_OPTIONS, &fileOptionsFrench},
                                      {IDD_MULTIPLE_FILES, &multipleFilesFrench},
                                      {IDD_SEARCH_FILES, &searchFilesFrench},
                                      {IDD_SELECT_FOLDER, &selectFolderFrench},
                                      {IDD_PRINT_STATUS, &printStatusFrench}},
                                     {}};
  // The static flag makes this run once, even when several threads make the first call. Nothing
  // called from here may enter xFrameworkResources again, since re-entering a static's
  // initialisation is undefined behaviour.
  static const bool registered = [] {
    RegisterResources(xGetQorlToolsResourceHandle(), &set);
    RegisterResources(xGetQorlToolsResourceHandle(), &french);
    xRegisterSearchAnimations();
    return true;
  }();
  (void)registered;
  return xGetQorlToolsResourceHandle();
}
