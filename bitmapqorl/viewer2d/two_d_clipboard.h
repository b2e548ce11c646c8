// How the 2D viewer exchanges images with the clipboard: a device-
// independent bitmap put there as one memory block, and the image formats
// read back (the version-5 and plain device-independent bitmaps as bytes,
// a device-dependent bitmap as a handle). The window layer's clipboard
// serves by default; another one can be installed in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/user_types.h"

// Clipboard format numbers of the images.
inline constexpr unsigned int VIEWER2D_CLIP_BITMAP = 2;
inline constexpr unsigned int VIEWER2D_CLIP_DIB = 8;
inline constexpr unsigned int VIEWER2D_CLIP_DIBV5 = 17;

class C2DClipboard {
 public:
  virtual ~C2DClipboard() = default;
  virtual bool IsAvailable(unsigned int format) = 0;
  // Empties the clipboard and puts the bytes there in that format.
  virtual bool Put(unsigned int format, const std::vector<uint8_t>& bytes) = 0;
  // A copy of the block held in that format; false when there is none.
  virtual bool GetBytes(unsigned int format, std::vector<uint8_t>& bytes) = 0;
  // The device-dependent bitmap held, which the clipboard keeps owning;
  // null when there is none.
  virtual HBITMAP GetBitmap() = 0;
};

// The clipboard the viewer uses; null goes back to the window layer's.
C2DClipboard& Viewer2DClipboard();
void SetViewer2DClipboard(C2DClipboard* clipboard);
