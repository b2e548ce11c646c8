// The 2D viewer's own resources: the names, help texts and messages of its
// commands and the filter parameter dialog's template, English and French,
// joined to the resource chain on first use.
#pragma once

#include "platform/win32/dialog_manager.h"
#include "platform/win32/windows_types.h"

enum Viewer2DStringId : unsigned int {
  IDS_2D_OPEN = 7400,
  IDS_2D_OPEN_HELP = 7399,
  IDS_2D_SAVE_GROUP = 7425,
  IDS_2D_SAVE_GROUP_HELP = 7424,
  IDS_2D_SAVE = 7427,
  IDS_2D_SAVE_HELP = 7426,
  IDS_2D_SAVE_AS = 7423,
  IDS_2D_SAVE_AS_HELP = 7422,
  IDS_2D_CLOSE = 7277,
  IDS_2D_CLOSE_HELP = 7276,
  IDS_2D_MOVE = 7462,
  IDS_2D_MOVE_HELP = 7463,
  IDS_2D_ZOOM = 7482,
  IDS_2D_ZOOM_HELP = 7483,
  IDS_2D_ZOOM_KEYS = 7484,
  IDS_2D_ZOOM_IN = 7485,
  IDS_2D_ZOOM_IN_HELP = 7486,
  IDS_2D_ZOOM_OUT = 7489,
  IDS_2D_ZOOM_OUT_HELP = 7490,
  IDS_2D_FIT = 7190,
  IDS_2D_FIT_HELP = 7191,
  IDS_2D_LOCK_ZOOM = 7487,
  IDS_2D_LOCK_ZOOM_HELP = 7488,
  IDS_2D_ACTUAL_SIZE = 7219,
  IDS_2D_ACTUAL_SIZE_HELP = 7220,
  IDS_2D_FULL_SCREEN = 7203,
  IDS_2D_FULL_SCREEN_HELP = 7204,
  IDS_2D_IMAGES_LIST = 7197,
  IDS_2D_IMAGES_LIST_HELP = 7198,
  IDS_2D_AUTO_FIT = 7188,
  IDS_2D_AUTO_FIT_HELP = 7189,
  IDS_2D_UNDO = 7221,
  IDS_2D_UNDO_HELP = 7222,
  IDS_2D_REDO = 7217,
  IDS_2D_REDO_HELP = 7218,
  IDS_2D_COPY = 7194,
  IDS_2D_COPY_HELP = 7195,
  IDS_2D_PASTE = 7215,
  IDS_2D_PASTE_HELP = 7216,
  IDS_2D_OPTIONS_NAME = 7212,
  IDS_2D_NO_OPTIONS = 7213,
  IDS_2D_OPTIONS_HELP = 7214,
  IDS_2D_PRINT = 7416,
  IDS_2D_PRINT_HELP = 7415,
  IDS_2D_HELP = 7210,
  IDS_2D_HELP_HELP = 7207,
  IDS_2D_HELP_ON = 7206,
  IDS_2D_HELP_ON_HELP = 7205,
  IDS_2D_PLAY_VIDEO = 7409,
  IDS_2D_PLAY_VIDEO_HELP = 7408,
  IDS_2D_SHOW_ALPHA = 7286,
  IDS_2D_SHOW_ALPHA_HELP = 7287,
  IDS_2D_SAVED = 7288,
  IDS_2D_SAVE_FAILED = 7291,
  IDS_2D_SAVED_NOT_OPENED = 7274,
  IDS_2D_COPY_PASTE = 7187,
  IDS_2D_SETTINGS_OF = 7406,
};

// The filter parameter dialog and its controls.
inline constexpr UINT IDD_2D_PARAMETERS = 7181;
inline constexpr int IDC_PARAM_EDIT1 = 7098;      // to 7101
inline constexpr int IDC_PARAM_SLIDER1 = 7106;    // to 7109
inline constexpr int IDC_PARAM_LABEL1 = 7111;     // to 7114
inline constexpr int IDC_PARAM_UNIT1 = 7115;      // to 7118
inline constexpr int IDC_PARAM_CHECK1 = 7084;     // and 7085
inline constexpr int IDC_PARAM_COLOR_LABEL1 = 7087;  // and 7088
inline constexpr int IDC_PARAM_PICKER1 = 7090;    // and 7091
inline constexpr int IDC_PARAM_SWATCH1 = 7092;    // and 7093
inline constexpr int IDC_PARAM_HELP = 7110;
inline constexpr int IDC_PARAM_PREVIEW = 7119;

// Cursors of the tools and of the preview control.
inline constexpr unsigned int IDC_2D_MOVE_CURSOR = 7102;
inline constexpr unsigned int IDC_2D_ZOOM_CURSOR = 7170;
inline constexpr unsigned int IDC_2D_ZOOM_IN_CURSOR = 7171;
inline constexpr unsigned int IDC_2D_ZOOM_OUT_CURSOR = 7172;

// The module under which the texts and the template are registered.
HINSTANCE Viewer2DResourceModule();
// The parameter dialog's template in the thread's language.
const DialogTemplate* ParamDialogTemplate();
