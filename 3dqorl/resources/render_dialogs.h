// The templates of the render preference pages (English) and the
// information pages (English and French).
#pragma once

#include "platform/win32/dialog_manager.h"

enum : unsigned int {
  IDD_RENDER_GENERAL = 9181,
  IDD_RENDER_COLORS = 9179,
  IDD_RENDER_TEXTURES = 9182,
  IDD_RENDER_PATHS = 9180,
  IDD_SMOOTH_ANGLE = 9184,  // the custom smoothing angle
};

// The template of one of these pages; null for another id.
const DialogTemplate* FindRenderTemplate(unsigned int id);

enum : unsigned int {
  IDD_MATERIAL_SETTINGS = 9174,
  IDD_NODE_ADDITIONAL_DATA = 9175,
};

enum : unsigned int {
  IDD_NODE_GENERAL = 9178,
  IDD_NODE_MATERIALS = 9177,
  IDD_NODE_CHANNELS = 9176,
};
