// The bitmap library's resources: the ids of its string table (English and
// French) and the module under which the table joins the resource chain.
#pragma once

#include "platform/win32/windows_types.h"

enum BitmapQorlStringId : unsigned int {
  // Channel kinds.
  IDS_BITMAP_CMYK = 7278,
  IDS_BITMAP_G8 = 7294,
  IDS_BITMAP_INDEXED = 7320,
  IDS_BITMAP_MONOCHROME = 7393,
  IDS_BITMAP_RGB = 7421,
  IDS_BITMAP_UNKNOWN = 7468,
  IDS_BITMAP_BACKGROUND = 7600,
  IDS_BITMAP_MATERIALCOLOR = 7601,
  IDS_BITMAP_TRANSPARENCY = 7602,
  IDS_BITMAP_WEIGHT = 7603,
  IDS_BITMAP_RGBA = 7604,
  IDS_BITMAP_NONCLAMPED = 7605,
  IDS_BITMAP_ALPHA = 7606,
  IDS_BITMAP_COVERAGE = 7607,
  IDS_BITMAP_MATERIAL = 7608,
  IDS_BITMAP_GA = 7609,
  IDS_BITMAP_G16 = 7610,
  IDS_BITMAP_OBJECT = 7611,
  IDS_BITMAP_COVERAGE16 = 7612,
  IDS_BITMAP_RGBSHORT = 7613,
  IDS_BITMAP_Z = 7614,
  IDS_BITMAP_NORMAL = 7615,
  IDS_BITMAP_UV = 7616,
  IDS_BITMAP_VELOCITY = 7617,
  // Work that needs the image library while none is built in.
  IDS_NO_IMAGE_LIBRARY = 7620,
  // The command group and categories of the library.
  IDS_GROUP_BITMAP = 7630,
  IDS_CATEGORY_MODIFY = 7631,
  IDS_CATEGORY_FILE = 7632,
  IDS_CATEGORY_VIEW = 7633,
  IDS_CATEGORY_FILTERS = 7634,
  IDS_CATEGORY_MODES_COLORS = 7635,
  IDS_CATEGORY_GEOMETRY = 7636,
  IDS_CATEGORY_SPECIAL_EFFECTS = 7637,
  IDS_CATEGORY_COLORS = 7638,
  IDS_CATEGORY_NOISE = 7639,
  IDS_CATEGORY_BLUR_SHARPEN = 7640,
  // The 2D I/O driver.
  IDS_NO_PARAMETERS = 7429,
  IDS_IMAGE_MUST_BE_CONVERTED = 7474,
  IDS_EXPORT_CANT_SAVE = 7476,
  IDS_SAVE_IMAGE_FAILED = 7479,
  // The JPEG options.
  IDS_JPEG_QUALITY_HIGH = 7326,
  IDS_JPEG_QUALITY_LOW = 7327,
  IDS_JPEG_QUALITY_BEST = 7328,
  IDS_JPEG_QUALITY_MEDIUM = 7329,
};

// The module of the library's string table.
HINSTANCE BitmapQorlStringModule();
// Puts the table into the resource chain when it is not there; true when it
// had to be added.
bool JoinBitmapQorlResources();
