// Lossless JPEG transforms: flips, rotations, transposition, crops and
// re-encoding done on the compressed coefficients of a file, which is then
// replaced by the result; after a geometric change the EXIF orientation
// of the result is reset to normal.
#pragma once

#include "platform/mfc/geometry_types.h"
#include "qorltools/runtime/xstring.h"

enum JpegTransformResult : int {
  JPEG_TRANSFORM_DONE = 0,
  JPEG_TRANSFORM_CANNOT_OPEN = 1,
  JPEG_TRANSFORM_CANNOT_CREATE = 2,
  JPEG_TRANSFORM_CANNOT_REPLACE = 3,
  JPEG_TRANSFORM_LIBRARY_ERROR = 4,
};

// Flags (combined): markers 0x1 none, 0x2 comments only, 0x4 all (none of
// the three: comments); 0x8 progressive; 0x10 greyscale; 0x20 trim the
// partial edge blocks; one geometric change, the first present of 0x100
// flip horizontally, 0x200 flip vertically, 0x1000 rotate 270, 0x800
// rotate 180, 0x400 rotate 90, 0x2000 transpose, 0x4000 transverse; 0x8000
// crop to the rectangle.
enum : unsigned int {
  JPEG_COPY_NONE = 0x1,
  JPEG_COPY_COMMENTS = 0x2,
  JPEG_COPY_ALL = 0x4,
  JPEG_PROGRESSIVE = 0x8,
  JPEG_GREYSCALE = 0x10,
  JPEG_TRIM = 0x20,
  JPEG_FLIP_H = 0x100,
  JPEG_FLIP_V = 0x200,
  JPEG_ROTATE_90 = 0x400,
  JPEG_ROTATE_180 = 0x800,
  JPEG_ROTATE_270 = 0x1000,
  JPEG_TRANSPOSE = 0x2000,
  JPEG_TRANSVERSE = 0x4000,
  JPEG_CROP = 0x8000,
  JPEG_GEOMETRY = 0x7F00,
};

// Transforms the file in place. The result is written to a new file of its
// own beside the source and moved over it only when complete: on any
// failure the source is left as it was and the new file removed.
JpegTransformResult JpegTransform(const CXTString<wchar_t>& path, unsigned int flags, const CRect& crop);
