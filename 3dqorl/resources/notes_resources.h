// The resources of the notes pane and of the point-of-interest commands:
// the pane's dialog template, its pictures and the texts, English and
// French.
#pragma once

#include "platform/win32/dialog_manager.h"
#include "platform/win32/user_types.h"

inline constexpr unsigned int IDD_NOTE_PANEL = 9170;
inline constexpr unsigned int kNotesToolbar = 59444;
// Controls of the notes pane.
enum : unsigned int {
  IDC_NOTE_GROUP = 30,
  IDC_NOTE_LABEL = 41,
  IDC_NOTE_TOOLBAR_PLACE = 52,
  IDC_NOTE_COLOR_LABEL = 64,
  IDC_NOTE_COLOR = 9129,
  IDC_NOTE_IMPORT = 9132,
  IDC_NOTE_TAGS = 9133,
  IDC_NOTE_LIST = 9134,
  IDC_NOTE_LAYOUT = 9135,
  IDC_NOTE_TITLE = 9136,
  IDC_NOTE_TEXT = 9137,
};
// Pictures: the panel's icon, the import and tags buttons.
inline constexpr unsigned int IDB_PANEL_NOTES = 9031;
inline constexpr unsigned int IDB_NOTE_IMPORT = 9027;
inline constexpr unsigned int IDB_NOTE_TAGS = 7056;
// Texts.
inline constexpr unsigned int IDS_PANEL_NOTES = 9170;         // "Notes"
inline constexpr unsigned int IDS_NOTE_SELECTION = 9323;      // "Selection information"
inline constexpr unsigned int IDS_NOTE_HINT = 9326;           // "Edit a text or enter a path..."
inline constexpr unsigned int IDS_NOTE_IMPORT_TITLE = 9525;   // "Open an html file"
inline constexpr unsigned int IDS_POI_DEFAULT_NOTE = 9534;    // "Edit your text..."
inline constexpr unsigned int IDS_POI_NAME = 9535;            // "Point of Interest"

// The module the notes resources are registered under.
HINSTANCE NotesResources();
