// The slicer dialog's template, English and French.
#pragma once

#include "platform/win32/dialog_manager.h"

inline constexpr unsigned int IDD_MR_SLICER = 3129;
inline constexpr int IDC_SLICER_AUTOMATIC = 3029;
inline constexpr int IDC_SLICER_XYZ = 3030;
inline constexpr int IDC_SLICER_VERTEX_LIMIT = 3027;
inline constexpr int IDC_SLICER_VERTEX_SPIN = 3028;
inline constexpr int IDC_SLICER_X = 3031;
inline constexpr int IDC_SLICER_X_SPIN = 3032;
inline constexpr int IDC_SLICER_Y = 3033;
inline constexpr int IDC_SLICER_Y_SPIN = 3034;
inline constexpr int IDC_SLICER_Z = 3035;
inline constexpr int IDC_SLICER_Z_SPIN = 3036;

// The template in the calling thread's language.
const DialogTemplate* FindSlicerTemplate();
