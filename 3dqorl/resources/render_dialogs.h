// The templates of the render preference pages (English).
#pragma once

#include "platform/win32/dialog_manager.h"

enum : unsigned int {
  IDD_RENDER_GENERAL = 9181,
  IDD_RENDER_COLORS = 9179,
  IDD_RENDER_TEXTURES = 9182,
  IDD_RENDER_PATHS = 9180,
};

// The template of one of the four pages; null for another id.
const DialogTemplate* FindRenderTemplate(unsigned int id);
