/*
 * Holds the layouts, combo texts and button pictures of the optimization and batch dialogs. Each
 * layout function returns a template by value; Set keeps them in static storage and gathers them
 * into one resource set, which TessorDialogModule registers on its first call. A template has no
 * place for combo items, so these stand in a table of their own, read through TessorComboItems.
 * CShortLongCombos works on dialogs that already exist and swaps the items of four combos between
 * short and long texts.
 */
#include "tessarincore/resources/tessor_dialogs.h"

#include <tuple>

#include "bitmapqorl/commands/picture_canvas.h"

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/item_views.h"
#include "platform/win32/window_styles.h"
#include "qorltools/framework/default_dialog.h"

namespace {

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
// Without WS_VISIBLE the control is created and can be found by its number, but stays unseen until
// code shows it.
constexpr DWORD kHidden = WS_CHILD;
constexpr DWORD kCheck = kShown | WS_TABSTOP | BS_AUTOCHECKBOX;
// The height given for a combo in a template includes its dropped list. That is why a combo 80
// units high can stand 17 units above the next one, as the borders and corners combos do at y 16
// and y 33.
constexpr DWORD kList = kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kGroup = kShown | BS_GROUPBOX;
constexpr DWORD kNumber = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// There is no UDS_AUTOBUDDY here, so standing next to an edit does not pair a spin with it. The
// pairing has to be made in code with UDM_SETBUDDY, and UDS_ALIGNRIGHT takes effect only then.
constexpr DWORD kSpin = kShown | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
constexpr DWORD kLabel = kShown | SS_LEFT;
// DS_CONTROL makes the page work as a child of another dialog, so that the Tab key moves between
// the controls of the parent and those of the page.
constexpr DWORD kPage = DS_SETFONT | DS_CONTROL | WS_CHILD | WS_CAPTION;

// Most groups pair a check box with a combo and a number with its spin. The combos start empty and
// get their items from kLists. Nearly all the named controls also appear in BatchOptimize under
// the same numbers, so a control number alone does not tell which dialog is meant. The three
// strength sliders have no WS_TABSTOP, so the Tab key passes over them.
DialogTemplate OptimizationPage() {
  return DialogTemplate{
      kPage, 0, 0, 0, 193, 282, L"Optimization", L"MS Sans Serif", 8,
      {
          {kGroup, 0, 4, 4, 185, 48, 30, WC_BUTTON, L"Geometry"},
          {kList, 0, 10, 16, 172, 80, IDC_BORDERS, WC_COMBOBOX, L""},
          {kList, 0, 10, 33, 172, 80, IDC_CORNERS, WC_COMBOBOX, L""},
          {kLabel, 0, 10, 50, 40, 8, IDC_STRENGTH_LABEL, WC_STATIC, L"Strength"},
          {kShown | TBS_HORZ, 0, 50, 48, 40, 12, IDC_STRENGTH_1, TRACKBAR_CLASS, L""},
          {kShown | TBS_HORZ, 0, 92, 48, 40, 12, IDC_STRENGTH_2, TRACKBAR_CLASS, L""},
          {kShown | TBS_HORZ, 0, 134, 48, 40, 12, IDC_STRENGTH_3, TRACKBAR_CLASS, L""},
          {kGroup, 0, 4, 56, 185, 84, 41, WC_BUTTON, L"Materials and UVs"},
          {kCheck, 0, 10, 70, 88, 10, IDC_KEEP_MATERIALS, WC_BUTTON, L"&Keep Material Boundaries"},
          {kList, 0, 100, 68, 82, 80, IDC_MATERIAL_BOUNDARIES, WC_COMBOBOX, L""},
          {kCheck, 0, 10, 88, 88, 10, IDC_KEEP_UV, WC_BUTTON, L"Keep UV Textures"},
          {kList, 0, 100, 86, 82, 80, IDC_UV_SEAMS, WC_COMBOBOX, L""},
          {kLabel, 0, 10, 106, 60, 8, 52, WC_STATIC, L"UV Tolerance"},
          {kNumber, 0, 100, 104, 40, 12, IDC_UV_TOLERANCE, WC_EDIT, L""},
          {kSpin, 0, 140, 104, 10, 12, IDC_UV_TOLERANCE_SPIN, UPDOWN_CLASS, L""},
          {kCheck, 0, 10, 120, 88, 10, IDC_FLIP_EDGES, WC_BUTTON, L"Flip edges (alpha)"},
          {kCheck, 0, 100, 120, 82, 10, IDC_SMALL_FACES_FIRST, WC_BUTTON, L"Small Faces First (alpha)"},
          {kCheck, 0, 10, 128, 88, 10, IDC_WEIGHT_MAP, WC_BUTTON, L"Weight Map (alpha)"},
          {kGroup, 0, 4, 144, 185, 48, 63, WC_BUTTON, L"Vertex Colors"},
          {kCheck, 0, 10, 158, 88, 10, IDC_KEEP_VERTEX_COLORS, WC_BUTTON, L"Keep &Vertex Colors"},
          {kList, 0, 100, 156, 82, 80, IDC_VC_BOUNDARIES, WC_COMBOBOX, L""},
          {kLabel, 0, 10, 176, 60, 8, 65, WC_STATIC, L"RGB Tolerance"},
          {kNumber, 0, 100, 174, 40, 12, IDC_VC_TOLERANCE, WC_EDIT, L""},
          {kSpin, 0, 140, 174, 10, 12, IDC_VC_TOLERANCE_SPIN, UPDOWN_CLASS, L""},
          {kGroup, 0, 4, 196, 185, 64, 64, WC_BUTTON, L"Normals"},
          {kCheck, 0, 10, 210, 88, 10, IDC_KEEP_NORMALS, WC_BUTTON, L"Keep Normals"},
          {kList, 0, 100, 208, 82, 80, IDC_NORMAL_BREAKS, WC_COMBOBOX, L""},
          {kLabel, 0, 10, 228, 60, 8, 66, WC_STATIC, L"Threshold Angle"},
          {kNumber, 0, 100, 226, 40, 12, IDC_NORMAL_ANGLE, WC_EDIT, L""},
          {kSpin, 0, 140, 226, 10, 12, IDC_NORMAL_ANGLE_SPIN, UPDOWN_CLASS, L""},
          {kCheck, 0, 10, 244, 88, 10, IDC_SEPARATED_CONSTRAINT, WC_BUTTON, L"Separated Constraint"},
          {kCheck, 0, 100, 244, 82, 10, IDC_BY_VERTEX, WC_BUTTON, L"By vertex (not working)"},
      }};
}

// The symmetry, quality and lock controls share their numbers with BatchOptimize; the statistics
// line exists only here. That line starts empty and is meant to be filled while the dialog runs.
DialogTemplate AdvancedPage() {
  return DialogTemplate{
      kPage, 0, 0, 0, 192, 203, L"Advanced", L"MS Sans Serif", 8,
      {
          {kGroup, 0, 4, 4, 184, 60, 30, WC_BUTTON, L"Symmetry"},
          {kList, 0, 10, 16, 172, 80, IDC_SYMMETRY, WC_COMBOBOX, L""},
          {kLabel, 0, 10, 35, 60, 8, 41, WC_STATIC, L"Tolerance"},
          {kNumber, 0, 80, 33, 40, 12, IDC_SYMMETRY_TOLERANCE, WC_EDIT, L""},
          {kSpin, 0, 120, 33, 10, 12, IDC_SYMMETRY_TOLERANCE_SPIN, UPDOWN_CLASS, L""},
          {kShown | SS_CENTER, 0, 10, 50, 172, 8, IDC_SYMMETRY_STATISTICS, WC_STATIC, L""},
          {kGroup, 0, 4, 68, 184, 54, 52, WC_BUTTON, L"Optimization quality control"},
          {kCheck, 0, 10, 80, 170, 10, IDC_COMPACT_FACES, WC_BUTTON, L"Favor Compact Faces"},
          {kCheck, 0, 10, 94, 170, 10, IDC_PREVENT_FLIP, WC_BUTTON, L"Prevent Flipped Normals"},
          {kCheck, 0, 10, 108, 170, 10, IDC_AUTO_STOP, WC_BUTTON, L"Stop Optimization Automatically"},
          {kGroup, 0, 4, 126, 184, 28, 63, WC_BUTTON, L"Other options"},
          {kCheck, 0, 10, 138, 170, 10, IDC_LOCK_POSITION, WC_BUTTON, L"Lock Vertex Position"},
      }};
}

// This bar is registered as IDD_TESSOR_VALIDATE, so a search for that number leads here. It has no
// caption and is meant to sit inside another window. Some controls are created hidden, and the
// View and Metro buttons at y 170 lie over the hint label, which covers y 154 to 182. Code that
// shows them must therefore move or hide the hint. The Faces and Vertexes buttons form one radio
// group, which ends at the WS_GROUP of the MagicTessor button.
DialogTemplate RatioBar() {
  constexpr DWORD kPush = kShown | WS_TABSTOP | BS_PUSHBUTTON;
  return DialogTemplate{
      DS_SETFONT | DS_CONTROL | WS_CHILD, 0, 0, 0, 192, 205, L"", L"MS Sans Serif", 8,
      {
          {kHidden | WS_TABSTOP | BS_PUSHBUTTON, 0, 4, 2, 184, 14, IDC_UNLOCK, WC_BUTTON, L"Unlock optimization"},
          {kPush, 0, 4, 20, 184, 16, IDC_COMPUTE, WC_BUTTON, L"Compute Optimization"},
          {kHidden | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 40, 120, 10, IDC_PROGRESSIVE, WC_BUTTON,
           L"Progressive Optimization"},
          {kCheck, 0, 4, 52, 120, 10, IDC_AUTO_CALCULATE, WC_BUTTON, L"Auto Calculate"},
          {kShown | WS_TABSTOP | TBS_AUTOTICKS | TBS_HORZ, 0, 4, 64, 184, 16, IDC_RATIO_SLIDER, TRACKBAR_CLASS, L""},
          {kNumber | ES_NUMBER, 0, 4, 84, 60, 12, IDC_RATIO_COUNT, WC_EDIT, L""},
          {kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 70, 86, 50, 10, IDC_BY_FACES, WC_BUTTON, L"&Faces"},
          {kShown | BS_AUTORADIOBUTTON, 0, 124, 86, 60, 10, IDC_BY_VERTEXES, WC_BUTTON, L"&Vertexes"},
          {kPush | WS_GROUP, 0, 4, 100, 184, 16, IDC_MAGIC_TESSOR, WC_BUTTON, L"MagicTessor"},
          {kLabel, 0, 4, 120, 184, 32, IDC_RATIO_STATISTICS, WC_STATIC, L"optimization"},
          {kLabel, 0, 4, 154, 184, 28, IDC_RATIO_HINT, WC_STATIC, L"Information"},
          {kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 4, 186, 90, 14, IDC_APPLY, WC_BUTTON, L"Apply"},
          {kPush, 0, 98, 186, 90, 14, IDC_EXIT, WC_BUTTON, L"Exit"},
          {kHidden | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 170, 40, 10, IDC_VIEW, WC_BUTTON, L"View"},
          {kHidden | WS_TABSTOP | BS_PUSHBUTTON, 0, 48, 170, 60, 12, IDC_METRO_REFERENCE, WC_BUTTON, L"Metro Ref"},
          {kHidden | WS_TABSTOP | BS_PUSHBUTTON, 0, 112, 170, 60, 12, IDC_METRO_COMPARE, WC_BUTTON, L"Metro Comp"},
      }};
}

// OK and Cancel carry the standard numbers IDOK and IDCANCEL, so the dialog manager also sends
// them for Enter and Esc. The similarity combo is owner-drawn, so the dialog's code has to answer
// WM_DRAWITEM for it. CBS_HASSTRINGS still makes the combo keep the item texts, so they can be
// read back as from a plain one. The same number in BatchOptimize belongs to a combo that draws
// itself.
DialogTemplate MagicTessor() {
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 209, 259, L"MagicTessor settings",
      L"MS Shell Dlg", 8,
      {
          {kLabel, 0, 7, 7, 195, 18, 43, WC_STATIC, L"MagicTessor defines automatically the best optimization ratio."},
          {kLabel, 0, 7, 27, 195, 26, 63, WC_STATIC,
           L"Similarity conditions the resemblance of the optimized object  compared to original object. You can "
           L"reach the selected similarity level more or less quickly."},
          {kLabel, 0, 7, 55, 195, 26, 64, WC_STATIC,
           L"For a selected similarity level, the fast mode will provide more polygons than the precise mode that "
           L"will search for the optimal solution."},
          {kGroup, 0, 7, 84, 195, 48, 30, WC_BUTTON, L"Accuracy"},
          {kLabel, 0, 14, 98, 92, 8, 41, WC_STATIC, L"Similarity to the original"},
          {kList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 110, 96, 85, 80, IDC_SIMILARITY, WC_COMBOBOX, L""},
          {kLabel, 0, 14, 114, 92, 8, 42, WC_STATIC, L"Speed of process"},
          {kList, 0, 110, 112, 85, 80, IDC_SPEED, WC_COMBOBOX, L""},
          {kGroup, 0, 7, 136, 195, 96, 31, WC_BUTTON, L"Mesh to process"},
          {kShown | SS_CENTER, 0, 14, 150, 181, 10, IDC_MESH_COUNT, WC_STATIC, L"Meshes"},
          {kCheck, 0, 14, 168, 181, 10, IDC_INCLUDE_LOCKED, WC_BUTTON, L"Include lock meshes"},
          {kCheck, 0, 14, 186, 181, 10, IDC_ONLY_SELECTED, WC_BUTTON, L"Include only selected meshes"},
          {kCheck, 0, 14, 204, 181, 10, IDC_INCLUDE_HIDDEN, WC_BUTTON, L"Include hidden meshes"},
          {kShown | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 96, 238, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 152, 238, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
}

// The list is a report view without a header, but it still needs a column inserted by code before
// its lines can be seen. SS_NOPREFIX on the file name shows an ampersand in a path as it is;
// otherwise it would vanish and underline the next letter. The only button is IDCANCEL, which Esc
// triggers too.
DialogTemplate BatchInfo() {
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 388, 238, L"Batch optimization",
      L"MS Shell Dlg", 8,
      {
          {kLabel, 0, 7, 7, 48, 8, 30, WC_STATIC, L"Current file:"},
          {kLabel | SS_NOPREFIX, 0, 58, 7, 323, 8, IDC_BATCH_CURRENT_FILE, WC_STATIC, L""},
          {kShown | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, 0, 7, 20, 374, 190,
           IDC_BATCH_LINES, WC_LISTVIEW, L""},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 169, 217, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
}

// The three source buttons are one radio group, ended by the WS_GROUP on the extension combo. The
// edits, buttons and check box between them do not break it. The "Select..." button starts hidden.
// Labels numbered IDC_STATIC share one number and cannot be looked up singly, so a label that code
// must change needs a number of its own.
DialogTemplate BatchSource() {
  // WS_TABSTOP is left out on purpose of the group: only the first button of each group adds it,
  // and the arrow keys move between the others.
  constexpr DWORD kRadio = kShown | BS_AUTORADIOBUTTON;
  // ES_AUTOHSCROLL lets a path longer than the box be typed; without it the edit would stop taking
  // text at its right border.
  constexpr DWORD kEdit = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  return DialogTemplate{
      kPage, 0, 0, 0, 300, 170, L"Source files", L"MS Shell Dlg", 8,
      {
          {kGroup, 0, 7, 7, 286, 92, IDC_SOURCE_GROUP, WC_BUTTON, L"Source files"},
          {kRadio | WS_TABSTOP | WS_GROUP, 0, 14, 20, 200, 10, IDC_SOURCE_SELECTION, WC_BUTTON, L"Current &selection"},
          {kHidden | WS_TABSTOP | BS_PUSHBUTTON, 0, 226, 18, 60, 14, IDC_SELECT_FILES, WC_BUTTON, L"Select..."},
          {kRadio, 0, 14, 36, 270, 10, IDC_SOURCE_CURRENT_FOLDER, WC_BUTTON, L"Current &directory"},
          {kRadio, 0, 14, 52, 270, 10, IDC_SOURCE_SELECTED_FOLDER, WC_BUTTON, L"S&elected directory"},
          {kEdit, 0, 24, 66, 200, 12, IDC_SOURCE_FOLDER, WC_EDIT, L""},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 230, 65, 56, 14, IDC_BROWSE_SOURCE, WC_BUTTON, L"Browse..."},
          {kCheck, 0, 24, 84, 200, 10, IDC_INCLUDE_SUBFOLDERS, WC_BUTTON, L"Include sub directories"},
          {kGroup, 0, 7, 104, 286, 58, IDC_STATIC, WC_BUTTON, L"Source directory"},
          {kList | WS_GROUP, 0, 14, 118, 150, 60, IDC_EXTENSION_FILTER, WC_COMBOBOX, L""},
          {kEdit, 0, 170, 118, 116, 12, IDC_EXTENSIONS, WC_EDIT, L""},
          {kLabel, 0, 170, 134, 116, 8, IDC_STATIC, WC_STATIC, L"ex: .3ds;.lwo;dxf"},
      }};
}

// Puts the settings of the optimization and advanced pages on one page, with the same control
// numbers, and adds the levels and the pre-processing. The three level buttons are listed first,
// although their edits stand beside them on the screen. This keeps them in one radio group, which
// the WS_GROUP of the first level edit ends, and makes the Tab key go through the buttons before
// the edits. The strength sliders and the normal and small face options of the other page have no
// counterpart here.
DialogTemplate BatchOptimize() {
  constexpr DWORD kRadio = kShown | BS_AUTORADIOBUTTON;
  // ES_NUMBER refuses typed characters other than digits, so neither a sign nor a decimal point
  // can be typed. Pasted text is not filtered by it.
  constexpr DWORD kLevel = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER;
  return DialogTemplate{
      kPage, 0, 0, 0, 389, 307, L"Optimization", L"MS Shell Dlg", 8,
      {
          {kGroup, 0, 7, 7, 375, 70, 30, WC_BUTTON, L"Optimization Level"},
          {kRadio | WS_TABSTOP | WS_GROUP, 0, 14, 20, 100, 10, IDC_PREDEFINED_LEVELS, WC_BUTTON,
           L"Predefined Vertex %"},
          {kRadio, 0, 14, 38, 100, 10, IDC_AUTOMATIC_LEVELS, WC_BUTTON, L"Automatic Vertex %"},
          {kRadio, 0, 14, 56, 100, 10, IDC_OPTIMAL_LEVEL, WC_BUTTON, L"Optimal Level"},
          {kLevel | WS_GROUP, 0, 120, 19, 30, 12, IDC_LEVEL1, WC_EDIT, L""},
          {kLevel, 0, 160, 19, 30, 12, IDC_LEVEL2, WC_EDIT, L""},
          {kLevel, 0, 200, 19, 30, 12, IDC_LEVEL3, WC_EDIT, L""},
          {kLevel, 0, 240, 19, 30, 12, IDC_LEVEL4, WC_EDIT, L""},
          {kLevel, 0, 280, 19, 30, 12, IDC_LEVEL5, WC_EDIT, L""},
          {kLabel, 0, 314, 21, 10, 8, IDC_STATIC, WC_STATIC, L"%"},
          {kLevel, 0, 120, 37, 30, 12, IDC_LEVEL_COUNT, WC_EDIT, L""},
          {kLabel, 0, 154, 39, 70, 8, IDC_STATIC, WC_STATIC, L"Optimization Levels"},
          {kLabel, 0, 226, 39, 16, 8, IDC_STATIC, WC_STATIC, L"from"},
          {kLevel, 0, 244, 37, 30, 12, IDC_START_LEVEL, WC_EDIT, L""},
          {kLabel, 0, 278, 39, 10, 8, IDC_STATIC, WC_STATIC, L"%"},
          {kLabel, 0, 120, 57, 40, 8, IDC_STATIC, WC_STATIC, L"Similarity"},
          {kList, 0, 160, 55, 90, 60, IDC_SIMILARITY, WC_COMBOBOX, L""},
          {kLabel, 0, 256, 57, 30, 8, IDC_STATIC, WC_STATIC, L"Speed"},
          {kList, 0, 288, 55, 86, 60, IDC_SPEED, WC_COMBOBOX, L""},
          {kGroup, 0, 7, 81, 186, 60, 41, WC_BUTTON, L"Optimization Options"},
          {kList, 0, 14, 93, 172, 60, IDC_BORDERS, WC_COMBOBOX, L""},
          {kList, 0, 14, 109, 172, 60, IDC_CORNERS, WC_COMBOBOX, L""},
          {kCheck, 0, 14, 126, 90, 10, IDC_PROGRESSIVE, WC_BUTTON, L"Progressive Optimization"},
          {kCheck, 0, 104, 126, 86, 10, IDC_OPTIMIZE_HIDDEN, WC_BUTTON, L"&Optimize Hidden Objects"},
          {kGroup, 0, 196, 81, 186, 60, 36, WC_BUTTON, L"Materials and UVs"},
          {kCheck, 0, 202, 94, 84, 10, IDC_KEEP_MATERIALS, WC_BUTTON, L"&Keep Material Boundaries"},
          {kList, 0, 290, 92, 86, 60, IDC_MATERIAL_BOUNDARIES, WC_COMBOBOX, L""},
          {kCheck, 0, 202, 110, 84, 10, IDC_KEEP_UV, WC_BUTTON, L"Keep UV Boundaries"},
          {kList, 0, 290, 108, 86, 60, IDC_UV_SEAMS, WC_COMBOBOX, L""},
          {kLabel, 0, 202, 126, 60, 8, IDC_STATIC, WC_STATIC, L"UV Tolerance"},
          {kNumber, 0, 290, 124, 40, 12, IDC_UV_TOLERANCE, WC_EDIT, L""},
          {kSpin, 0, 330, 124, 10, 12, IDC_UV_TOLERANCE_SPIN, UPDOWN_CLASS, L""},
          {kGroup, 0, 7, 145, 375, 46, 37, WC_BUTTON, L"Vertex Colors and Normals"},
          {kCheck, 0, 14, 158, 80, 10, IDC_KEEP_VERTEX_COLORS, WC_BUTTON, L"Keep &Vertex Colors"},
          {kList, 0, 96, 156, 90, 60, IDC_VC_BOUNDARIES, WC_COMBOBOX, L""},
          {kLabel, 0, 14, 174, 60, 8, IDC_STATIC, WC_STATIC, L"RGB Tolerance"},
          {kNumber, 0, 96, 172, 40, 12, IDC_VC_TOLERANCE, WC_EDIT, L""},
          {kSpin, 0, 136, 172, 10, 12, IDC_VC_TOLERANCE_SPIN, UPDOWN_CLASS, L""},
          {kCheck, 0, 202, 158, 80, 10, IDC_KEEP_NORMALS, WC_BUTTON, L"Keep Normals"},
          {kList, 0, 284, 156, 92, 60, IDC_NORMAL_BREAKS, WC_COMBOBOX, L""},
          {kLabel, 0, 202, 174, 60, 8, IDC_STATIC, WC_STATIC, L"Threshold Angle"},
          {kNumber, 0, 284, 172, 40, 12, IDC_NORMAL_ANGLE, WC_EDIT, L""},
          {kSpin, 0, 324, 172, 10, 12, IDC_NORMAL_ANGLE_SPIN, UPDOWN_CLASS, L""},
          {kGroup, 0, 7, 195, 186, 46, 52, WC_BUTTON, L"Symmetry Options"},
          {kList, 0, 14, 207, 172, 60, IDC_SYMMETRY, WC_COMBOBOX, L""},
          {kLabel, 0, 14, 225, 40, 8, IDC_STATIC, WC_STATIC, L"Tolerance"},
          {kNumber, 0, 60, 223, 40, 12, IDC_SYMMETRY_TOLERANCE, WC_EDIT, L""},
          {kSpin, 0, 100, 223, 10, 12, IDC_SYMMETRY_TOLERANCE_SPIN, UPDOWN_CLASS, L""},
          {kGroup, 0, 196, 195, 186, 46, 53, WC_BUTTON, L"Pre-processing"},
          {kCheck, 0, 202, 208, 70, 10, IDC_MERGE_VERTICES, WC_BUTTON, L"&Merge Vertices"},
          {kLabel, 0, 276, 208, 40, 8, IDC_STATIC, WC_STATIC, L"Threshold"},
          {kNumber, 0, 320, 206, 40, 12, IDC_MERGE_VERTICES_DISTANCE, WC_EDIT, L""},
          {kCheck, 0, 202, 224, 70, 10, IDC_MERGE_FACES, WC_BUTTON, L"Mer&ge Faces"},
          {kLabel, 0, 276, 224, 44, 8, IDC_STATIC, WC_STATIC, L"Threshold Angle"},
          {kNumber, 0, 320, 222, 40, 12, IDC_MERGE_FACES_ANGLE, WC_EDIT, L""},
          {kGroup, 0, 7, 245, 375, 54, 63, WC_BUTTON, L"Advanced Options"},
          {kCheck, 0, 14, 258, 170, 10, IDC_COMPACT_FACES, WC_BUTTON, L"Favor Compacts Faces"},
          {kCheck, 0, 14, 272, 170, 10, IDC_PREVENT_FLIP, WC_BUTTON, L"Prevent Flipped Normals"},
          {kCheck, 0, 202, 258, 170, 10, IDC_LOCK_POSITION, WC_BUTTON, L"Keep Point Position"},
          {kCheck, 0, 202, 272, 170, 10, IDC_AUTO_STOP, WC_BUTTON, L"Stop Optimization Automatically"},
      }};
}

// Holds three separate radio groups: two buttons for the names, three for the folder and two for
// the format. Each starts with WS_GROUP on its first button and ends at the next control that has
// it: the "never replace" box, the destination edit and the format combo. If one of these styles
// were lost, two groups would merge and choosing a format could clear the chosen folder. The
// format combo is not in kLists, so its items have to come from elsewhere.
DialogTemplate BatchDestination() {
  constexpr DWORD kRadio = kShown | BS_AUTORADIOBUTTON;
  constexpr DWORD kEdit = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  return DialogTemplate{
      kPage, 0, 0, 0, 300, 298, L"Optimized files", L"MS Shell Dlg", 8,
      {
          {kGroup, 0, 7, 7, 286, 76, 30, WC_BUTTON, L"File names"},
          {kRadio | WS_TABSTOP | WS_GROUP, 0, 14, 19, 270, 10, IDC_NAME_BY_ORDER, WC_BUTTON,
           L"Number by order of creation (scene1, scene2, scene3...)"},
          {kRadio, 0, 14, 31, 270, 10, IDC_NAME_BY_LEVEL, WC_BUTTON,
           L"Number par optimization level (scene25, scene50, scene75...)"},
          {kCheck | WS_GROUP, 0, 14, 43, 270, 10, IDC_NEVER_REPLACE, WC_BUTTON,
           L"&Name files in order to never replace a file of the destination directory"},
          {kLabel, 0, 14, 58, 90, 8, 41, WC_STATIC, L"Prefix to add to the name"},
          {kEdit, 0, 14, 67, 120, 12, IDC_PREFIX, WC_EDIT, L""},
          {kLabel, 0, 150, 58, 90, 8, 52, WC_STATIC, L"Suffix to add to the name"},
          {kEdit, 0, 150, 67, 120, 12, IDC_SUFFIX, WC_EDIT, L""},
          {kGroup, 0, 7, 87, 286, 100, 63, WC_BUTTON, L"Optimized files directory"},
          {kRadio | WS_TABSTOP | WS_GROUP, 0, 14, 99, 270, 10, IDC_SAME_FOLDER, WC_BUTTON,
           L"In the &same directory than the source files"},
          {kRadio, 0, 14, 111, 270, 10, IDC_SUB_FOLDER, WC_BUTTON, L"In a s&ub directory of the source files"},
          {kRadio, 0, 14, 123, 270, 10, IDC_SELECTED_FOLDER, WC_BUTTON, L"In the selected &directory"},
          {kEdit | WS_GROUP, 0, 24, 137, 200, 12, IDC_DESTINATION, WC_EDIT, L""},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 230, 136, 56, 14, IDC_BROWSE_DESTINATION, WC_BUTTON, L"Browse..."},
          {kCheck, 0, 24, 153, 200, 10, IDC_RECREATE_TREE, WC_BUTTON, L"Recreate directories tree"},
          {kLabel | SS_NOPREFIX, 0, 24, 165, 262, 18, IDC_DESTINATION_INFO, WC_STATIC, L""},
          {kGroup, 0, 7, 191, 286, 62, 64, WC_BUTTON, L"Optimized files format"},
          {kRadio | WS_TABSTOP | WS_GROUP, 0, 14, 203, 270, 10, IDC_KEEP_FORMAT, WC_BUTTON,
           L"&Keep source file format if possible, otherwise convert to selected format"},
          {kRadio, 0, 14, 215, 270, 10, IDC_CONVERT_FORMAT, WC_BUTTON, L"&Convert to the selected format"},
          {kList | WS_GROUP, 0, 24, 229, 180, 80, IDC_FORMAT, WC_COMBOBOX, L""},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 210, 228, 76, 14, IDC_FORMAT_PROPERTIES, WC_BUTTON, L"&Properties"},
          {kCheck, 0, 24, 242, 200, 10, IDC_COMMON_EXTENSIONS, WC_BUTTON, L"D&isplay only common file extensions"},
          {kGroup, 0, 7, 257, 286, 34, 65, WC_BUTTON, L"Other Settings"},
          {kLabel, 0, 14, 271, 50, 8, 66, WC_STATIC, L"Log filename"},
          {kEdit, 0, 66, 269, 158, 12, IDC_LOG, WC_EDIT, L""},
          {kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 230, 268, 56, 14, IDC_BROWSE_LOG, WC_BUTTON, L"Browse..."},
      }};
}

// The dialog and the control together are the key. The items stand in one string, separated by
// '|', in the order in which they are listed.
struct ComboList {
  UINT dialog;
  int control;
  const wchar_t* items;
};

// The dialog is part of the key because one control number can have different texts: the borders
// combo begins with "Tess Borders" on the optimization page and with "Tessor Borders" in the batch
// dialog. Code that compares texts across dialogs would trip over this; positions agree, since
// both list the same choices in the same order. A new combo with fixed items needs a line here as
// well as its place in a layout.
constexpr ComboList kLists[] = {
    {IDD_TESSOR_OPTIMIZATION, IDC_BORDERS, L"Tess Borders|Protect Borders|Exclude Borders"},
    {IDD_TESSOR_OPTIMIZATION, IDC_CORNERS, L"Ignore Corners|Preserve Corners|Protect Corners|Exclude Corners"},
    {IDD_TESSOR_OPTIMIZATION, IDC_MATERIAL_BOUNDARIES,
     L"Preserve Material Boundaries|Protect Material Boundaries|Exclude Material Boundaries"},
    {IDD_TESSOR_OPTIMIZATION, IDC_UV_SEAMS, L"Preserve UV Seams|Protect UV Seams|Exclude UV Seams"},
    {IDD_TESSOR_OPTIMIZATION, IDC_VC_BOUNDARIES, L"Preserve VC Boundaries|Protect VC Boundaries|Exclude VC Boundaries"},
    {IDD_TESSOR_OPTIMIZATION, IDC_NORMAL_BREAKS, L"Preserve Normal Breaks|Protect Normal breaks|Exclude Normal Breaks"},
    {IDD_TESSOR_ADVANCED, IDC_SYMMETRY, L"No Symmetry|XY Symmetry|YZ Symmetry|XZ Symmetry"},
    {IDD_MAGIC_TESSOR, IDC_SIMILARITY, L"Little similar|Nearly similar|Similar|Very similar"},
    {IDD_MAGIC_TESSOR, IDC_SPEED, L"Fast|Normal|Accurate"},
    {IDD_BATCH_SOURCE, IDC_EXTENSION_FILTER, L"All 3D files|Include following extensions|Exclude following extensions"},
    {IDD_BATCH_OPTIMIZE, IDC_SIMILARITY, L"Little similar|Nearly similar|Similar|Very similar"},
    {IDD_BATCH_OPTIMIZE, IDC_SPEED, L"Fast|Normal|Accurate"},
    {IDD_BATCH_OPTIMIZE, IDC_BORDERS, L"Tessor Borders|Protect Borders|Exclude Borders"},
    {IDD_BATCH_OPTIMIZE, IDC_CORNERS, L"Ignore Corners|Preserve Corners|Protect Corners|Exclude Corners"},
    {IDD_BATCH_OPTIMIZE, IDC_MATERIAL_BOUNDARIES,
     L"Preserve Material Boundaries|Protect Material Boundaries|Exclude Material Boundaries"},
    {IDD_BATCH_OPTIMIZE, IDC_UV_SEAMS, L"Preserve UV Seams|Protect UV Seams|Exclude UV Seams"},
    {IDD_BATCH_OPTIMIZE, IDC_VC_BOUNDARIES, L"Preserve VC Boundaries|Protect VC Boundaries|Exclude VC Boundaries"},
    {IDD_BATCH_OPTIMIZE, IDC_NORMAL_BREAKS, L"Preserve Normal Breaks|Protect Normal Breaks|Exclude Normal Breaks"},
    {IDD_BATCH_OPTIMIZE, IDC_SYMMETRY, L"No Symmetry|XY Symmetry|YZ Symmetry|XZ Symmetry"},
};

// The pictures of the ratio bar's buttons: MagicTessor (a wand and its
// sparks) and Unlock optimization (an open padlock).
const CPictureSet& ButtonPictures() {
  constexpr uint32_t kWand = 0xFF3C4650u, kTip = 0xFFF4F4F4u, kSpark = 0xFFEEBC3Au;
  constexpr uint32_t kBody = 0xFFD8A020u, kShackle = 0xFF7C8894u, kHole = 0xFF3C4650u;
  // Each entry joins a bitmap number to the function that draws it. The set is static, so its
  // bitmaps are still there when Set puts them into the resource set.
  static const CPictureSet set({{IDB_MAGIC_TESSOR,
                                 [=](CPictureCanvas& c) {
                                   // The light tip is drawn second, over the upper end of the
                                   // wand.
                                   c.Line(5, 27, 20, 12, 4, kWand);
                                   c.Line(17, 15, 21, 11, 4, kTip);
                                   // Each spark is a centre and a radius. Only the first one names
                                   // std::tuple; the type of the list is deduced from it, and the
                                   // others could not be read without it.
                                   for (const auto& [x, y, r] : {std::tuple{24.0, 6.0, 3.0}, {28.0, 14.0, 2.0},
                                                                 {17.0, 4.0, 2.0}, {26.0, 21.0, 1.5}})
                                     c.Disc(x, y, r, kSpark);
                                 }},
                                {IDB_UNLOCK_OPTIMIZATION, [=](CPictureCanvas& c) {
                                   c.Ring(11, 11, 7, 3, kShackle);
                                   c.Rect(2, 11, 20, 14, 0);
                                   c.Rect(3, 11, 6, 15, kShackle);
                                   // The body follows the shackle and covers the part of the ring
                                   // that falls inside it. The keyhole comes last, centred at x
                                   // 19.5, halfway between the body's edges at 10 and 29.
                                   c.Rect(10, 15, 29, 29, kBody);
                                   c.Disc(19.5, 21, 2.5, kHole);
                                   c.Rect(19, 22, 20, 26, kHole);
                                 }}});
  return set;
}

// The one resource set of these dialogs, built on the first call. A new dialog needs a layout
// function, a static template here and an entry in the list below.
const ResourceSet& Set() {
  // The set stores the addresses of these templates, so they must be static. A plain local would
  // be gone when the function returns, while the set lives on.
  static const DialogTemplate optimization = OptimizationPage();
  static const DialogTemplate advanced = AdvancedPage();
  static const DialogTemplate ratioBar = RatioBar();
  static const DialogTemplate magic = MagicTessor();
  static const DialogTemplate batchInfo = BatchInfo();
  static const DialogTemplate batchSource = BatchSource();
  static const DialogTemplate batchOptimize = BatchOptimize();
  static const DialogTemplate batchDestination = BatchDestination();
  static const ResourceSet set = {kEnglishUs,
                                  {},
                                  {},
                                  {},
                                  {{IDD_TESSOR_ADVANCED, &advanced},
                                   {IDD_MAGIC_TESSOR, &magic},
                                   {IDD_TESSOR_OPTIMIZATION, &optimization},
                                   {IDD_TESSOR_VALIDATE, &ratioBar},
                                   {IDD_BATCH_INFO, &batchInfo},
                                   {IDD_BATCH_SOURCE, &batchSource},
                                   {IDD_BATCH_OPTIMIZE, &batchOptimize},
                                   {IDD_BATCH_DESTINATION, &batchDestination}},
                                  ButtonPictures().GetBitmaps()};
  return set;
}

// Its address is the module handle of these dialogs. The name is local to this file, so the byte
// of the same name behind the slicer dialog is another object with another handle.
char g_module;

}  // namespace

// The static initialiser runs once, even when several threads make the first call together, so the
// set is registered a single time. Later calls only return the handle.
HINSTANCE TessorDialogModule() {
  static const bool registered = [] {
    RegisterResources(&g_module, &Set());
    return true;
  }();
  (void)registered;
  return &g_module;
}

// Asking for the module first makes sure that the set is registered before the search. The number
// is cut to 16 bits, as MAKEINTRESOURCEW requires: 65537 would search for 1.
const DialogTemplate* TessorDialogTemplate(UINT id) {
  return FindDialogResource(TessorDialogModule(), MAKEINTRESOURCEW(WORD(id)));
}

// Gives the items of a combo as one string separated by '|', or an empty string when the pair is
// not in the table. The format combo of the destination page is such a case, so an empty answer
// does not mean that the control is missing.
CXTString<wchar_t> TessorComboItems(UINT dialogId, int controlId) {
  for (const ComboList& list : kLists)
    if (list.dialog == dialogId && list.control == controlId) return CXTString<wchar_t>(list.items);
  return CXTString<wchar_t>();
}

namespace {

// Links a combo to the string resource that holds its short items. The long items are not named
// here, since Init reads them from the dialog.
struct ShortTexts {
  unsigned int id;
  unsigned int stringId;
};
// The position in this table is also the index into m_long, so Init and Swap must go through it
// alike. Both loops and the array size are fixed at 4, and a further combo has to change all of
// them together with m_long.
constexpr ShortTexts kShortTexts[4] = {
    {IDC_MATERIAL_BOUNDARIES, 3181}, {IDC_UV_SEAMS, 3231}, {IDC_VC_BOUNDARIES, 3233}, {IDC_NORMAL_BREAKS, 3187}};
constexpr unsigned int kDropDown = 7;  // CBN_DROPDOWN
constexpr unsigned int kCloseUp = 8;   // CBN_CLOSEUP

}  // namespace

// Saves the long items of the four combos and then fills the combos with the short ones. The long
// items must already be in the combos at the first call, because they are read from there and not
// from kLists.
void CShortLongCombos::Init(CDefaultDlg& dialog) {
  for (int i = 0; i < 4; ++i) {
    // On a later call the combos already show short items. Texts saved before are therefore kept;
    // reading again would store the short items as the long ones.
    if (m_long[i].IsEmpty()) {
      int count = 0;
      m_long[i] = dialog.ExtractStringFromCombo(kShortTexts[i].id, count);
    }
    dialog.ComboFromExtractString(kShortTexts[i].id, xLoadString(kShortTexts[i].stringId), -1);
  }
}

// Shows the long items while a combo is dropped down and the short ones once it closes. For
// example, 7 with IDC_UV_SEAMS finds index 1 and fills in m_long[1], and 8 puts string 3231 back.
// True means that the notification belonged to one of the four combos and was handled. Init has to
// run first, since m_long is empty until then.
bool CShortLongCombos::Swap(CDefaultDlg& dialog, unsigned int id, unsigned int notification) {
  // Other notifications, such as a changed selection, are left to the caller even when they come
  // from one of the four combos.
  if (notification != kDropDown && notification != kCloseUp) return false;
  for (int i = 0; i < 4; ++i) {
    if (kShortTexts[i].id != id) continue;
    dialog.ComboFromExtractString(id, notification == kDropDown ? m_long[i] : xLoadString(kShortTexts[i].stringId), -1);
    return true;
  }
  // The control is none of the four, so its items stay as they are and the caller can go on with
  // its own handling.
  return false;
}
