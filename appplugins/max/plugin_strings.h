// The plug-ins' own strings: the utility's and the modifier's string
// tables, English, keyed by their resource ids.
#pragma once

#include "platform/win32/resources.h"

namespace maxplugin {

enum class PluginKind { Utility, Modifier };

enum : unsigned int {
  IDS_NOTICE_MODIFIER = 112,
  IDS_NOTICE_CANT_TRIANGULATE = 113,
  IDC_PANEL_CLOSE = 103,
  IDS_CLOSE_TOOL_WINDOWS = 116,
  IDS_CONVERT_SCENE = 117,
  IDS_SELECT_BUTTON = 132,
  IDS_PANEL_TITLE = 134,
  IDS_SELECT_TITLE = 135,
  IDS_PRODUCT_TITLE = 0xE000,
  IDS_UTILITY_CATEGORY = 114,
  IDS_UTILITY_CLASS_NAME = 115,
  IDS_UTILITY_FOLDER_MISSING = 118,
  IDS_NOTICE_TOPOLOGY = 119,
  IDS_UTILITY_DESCRIPTION = 129,
  IDS_NOTICE_TRIANGULATED = 131,
  IDS_NOTICE_THE_MODIFIER = 136,
  IDS_TITLE_TRIANGULATED = 138,
  IDS_TITLE_TOPOLOGY = 139,
  IDS_TITLE_CANT_TRIANGULATE = 140,
  IDS_NODE_MATERIAL = 141,
  IDS_MODIFIER_CATEGORY = 158,
  IDS_MODIFIER_FOLDER_MISSING = 161,
  IDS_MODIFIER_DESCRIPTION = 162,
};

// The string table of one plug-in, and its French resources (null for a
// plug-in without; both plug-ins have them).
const ResourceSet& PluginResources(PluginKind kind);
const ResourceSet* PluginFrenchResources(PluginKind kind);
// The string of the plug-in's description and of its missing-folder
// message.
unsigned int DescriptionStringId(PluginKind kind);
unsigned int FolderMissingStringId(PluginKind kind);

}  // namespace maxplugin
