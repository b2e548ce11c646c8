// What a private X server shows, read once from the root window: the
// pixels by screen position, and the ink of the text drawn over a plain
// face.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef DestroyAll
#undef Status

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class ScreenPicture {
 public:
  explicit ScreenPicture(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return;
    XWindowAttributes a;
    if (XGetWindowAttributes(x, DefaultRootWindow(x), &a)) {
      if (XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                                    ZPixmap)) {
        width_ = a.width, height_ = a.height;
        pixels_.resize(size_t(width_) * size_t(height_));
        for (int y = 0; y < height_; ++y)
          for (int px = 0; px < width_; ++px)
            pixels_[size_t(y) * size_t(width_) + size_t(px)] = uint32_t(XGetPixel(image, px, y)) & 0xFFFFFFu;
        XDestroyImage(image);
      }
    }
    XCloseDisplay(x);
  }
  bool ok() const { return !pixels_.empty(); }
  // 0xRRGGBB; 0 outside the screen.
  uint32_t At(int x, int y) const {
    return x < 0 || y < 0 || x >= width_ || y >= height_ ? 0u : pixels_[size_t(y) * size_t(width_) + size_t(x)];
  }
  // Whether a pixel is text ink (dark, or the grey of disabled text) and
  // not the light face around it.
  bool Ink(int x, int y) const {
    const uint32_t p = At(x, y);
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0xB0;
  }
  // The first and last columns of the rectangle [left, right) x [top, bottom)
  // that hold ink; first > last when none does.
  void InkColumns(int left, int top, int right, int bottom, int& first, int& last) const {
    first = right, last = left - 1;
    for (int px = left; px < right; ++px)
      for (int y = top; y < bottom; ++y)
        if (Ink(px, y)) {
          first = std::min(first, px), last = std::max(last, px);
          break;
        }
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace testsupport
