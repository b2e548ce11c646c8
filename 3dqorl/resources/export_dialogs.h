// The export options page's template and texts, English and French.
#pragma once

#include "platform/win32/dialog_manager.h"

// Strings of the export options sheet.
inline constexpr unsigned int IDS_EXPORT_SHEET_TITLE = 9379;          // "%s Saving Settings"
inline constexpr unsigned int IDS_EXPORT_THE_FILE = 9428;             // "The file"
inline constexpr unsigned int IDS_EXPORT_COPY_TEXTURES_BESIDE = 9253;  // "Copy textures to the exported scene folder"

// The template of dialog 9172 in the calling thread's language.
const DialogTemplate* Find3DExportTemplate();
