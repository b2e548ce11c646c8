// The resources of the viewer's tree panes and of the show and hide
// commands: the filter panel templates, the tree and panel pictures, the
// right menus and the texts, English and French.
#pragma once

#include "platform/win32/dialog_manager.h"
#include "platform/win32/user_types.h"

// Dialog templates of the filter panels.
inline constexpr unsigned int IDD_MATERIAL_PANEL = 9169;
inline constexpr unsigned int IDD_OBJECT_PANEL = 9171;
// The panes' toolbars.
inline constexpr unsigned int kObjectsToolbar = 59443;
inline constexpr unsigned int kMaterialsToolbar = 59445;
// Pictures: the panes' small icons, the filter button, the tree icons.
inline constexpr unsigned int IDB_PANEL_OBJECTS = 9023;
inline constexpr unsigned int IDB_FILTER_MATCH_MENU = 9024;
inline constexpr unsigned int IDB_PANEL_MATERIALS = 9025;
inline constexpr unsigned int IDB_TREE_CAMERA = 9038;
inline constexpr unsigned int IDB_TREE_CURVE = 9039;
inline constexpr unsigned int IDB_TREE_DEFAULT = 9040;
inline constexpr unsigned int IDB_TREE_INSTANCE = 9041;
inline constexpr unsigned int IDB_TREE_MATERIAL = 9042;
inline constexpr unsigned int IDB_TREE_OBJECT = 9043;
inline constexpr unsigned int IDB_TREE_TEXTURED = 9044;
// Right menus of the material and object trees.
inline constexpr unsigned int IDR_MATERIAL_TREE_MENU = 9186;
inline constexpr unsigned int IDR_OBJECT_TREE_MENU = 9187;
// Panel titles.
inline constexpr unsigned int IDS_PANEL_MATERIALS = 9487;  // "Materials list"
inline constexpr unsigned int IDS_PANEL_OBJECTS = 9526;    // "Objects list"

// Menu ids of the object tree's right menu.
enum : unsigned int {
  ID_OBJECTS_COLLAPSE_ALL = 48013,
  ID_OBJECTS_COLLAPSE_SEL = 48014,
  ID_OBJECTS_DISPLAY_ALL = 48016,
  ID_OBJECTS_DISPLAY_INVERT = 48017,
  ID_OBJECTS_DISPLAY_NONE = 48018,
  ID_OBJECTS_DISPLAY_SELECTION = 48019,
  ID_OBJECTS_EXPAND_ALL = 48020,
  ID_OBJECTS_EXPAND_SEL = 48021,
  ID_OBJECTS_HIDE = 48022,
  ID_OBJECTS_HIDE_SELECTION = 48023,
  ID_OBJECTS_SELECT_ALL = 48025,
  ID_OBJECTS_SELECT_INVERT = 48026,
  ID_OBJECTS_SELECT_NONE = 48027,
};
// Menu ids of the material tree's right menu.
enum : unsigned int {
  ID_MATERIALS_SHOW_NONE = 48009,
  ID_MATERIALS_INVERT = 48011,
  ID_MATERIALS_SHOW_ALL = 48012,
};

// The module the pane resources are registered under.
HINSTANCE PaneResources();
// The template of a filter panel, null for another id.
const DialogTemplate* FindPaneTemplate(unsigned int id);
