// The seam between the bitmap classes and the image library, which does the
// conversions across storage families, holds the image-library bitmap and
// starts and stops with the bitmap library.
#pragma once

#include "bitmapqorl/bitmaps/bitmap.h"

// True when the image library is built in.
bool ImageLibraryIsAvailable();

// Starts and stops the image library (start-up and shut-down of the bitmap
// library call these once each), through what the image I/O layer sets
// when the library loads; nothing before it is set.
void ImageLibraryStart();
void ImageLibraryStop();
void SetImageLibraryStartStop(void (*start)(), void (*stop)());

// Converts bitmap to type across storage families: a new bitmap of the
// class of type filled through the image library, or the image-library
// bitmap itself for BITMAP_MAGICK; in place, bitmap is released.
Bitmap* ImageLibraryConvertToType(Bitmap* bitmap, BitmapType type, bool inPlace);

// A new black, opaque image-library bitmap of that size.
Bitmap* ImageLibraryCreateBitmap(int width, int height);
