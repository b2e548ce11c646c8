// The seam between the bitmap classes and the image library, which does the
// conversions across storage families, holds the image-library bitmap and
// starts and stops with the bitmap library.
//
// While the image library is not built into the bitmap library, every entry
// that needs it throws the system's exception (a registered CXException
// whose message names the work asked for) and writes the same text to the
// log: such work fails visibly, never with a silent null.
#pragma once

#include "bitmapqorl/bitmaps/bitmap.h"

// True when the image library is built in.
bool ImageLibraryIsAvailable();

// Starts and stops the image library (start-up and shut-down of the bitmap
// library call these once each).
void ImageLibraryStart();
void ImageLibraryStop();

// Converts bitmap to type across storage families: a new bitmap of the
// class of type filled through the image library, or the image-library
// bitmap itself for BITMAP_MAGICK; in place, bitmap is released.
Bitmap* ImageLibraryConvertToType(Bitmap* bitmap, BitmapType type, bool inPlace);

// A new black, opaque image-library bitmap of that size.
Bitmap* ImageLibraryCreateBitmap(int width, int height);

// Throws the exception of an entry that needs the image library; work names
// what was asked ("conversion from ... to ...").
[[noreturn]] void ImageLibraryUnavailable(const CXTString<wchar_t>& work);
