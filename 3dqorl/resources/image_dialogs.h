// The template of the "Save Scene As Image" dialog, English and French.
#pragma once

#include "platform/win32/dialog_manager.h"

inline constexpr unsigned int IDD_SAVE_SCENE_IMAGE = 9183;

// The template in the calling thread's language.
const DialogTemplate* FindSaveImageTemplate();
