// CPictureCanvas: a small square picture drawn in code from filled shapes
// (rectangles, discs, rings, thick lines, triangles) over a transparent
// ground; the command pictures of the libraries are made with it, 32
// pixels square, and scaled by the picture cache to the sizes menus and
// toolbars ask. Pixels are 0xAARRGGBB, rows from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win32/resources.h"

class CPictureCanvas {
 public:
  explicit CPictureCanvas(int size = 32) : m_size(size), m_pixels(size_t(size) * size_t(size), 0u) {}

  int GetSize() const { return m_size; }
  const uint32_t* GetPixels() const { return m_pixels.data(); }

  void Set(int x, int y, uint32_t colour);
  // Corners inclusive.
  void Rect(int left, int top, int right, int bottom, uint32_t colour);
  void Frame(int left, int top, int right, int bottom, int width, uint32_t colour);
  void Disc(double cx, double cy, double radius, uint32_t colour);
  void Ring(double cx, double cy, double radius, double width, uint32_t colour);
  void Line(double x0, double y0, double x1, double y1, double width, uint32_t colour);
  void Triangle(double x0, double y0, double x1, double y1, double x2, double y2, uint32_t colour);
  // An arrow from (x0, y0) to (x1, y1) with its head at the end.
  void Arrow(double x0, double y0, double x1, double y1, double width, uint32_t colour);

 private:
  int m_size;
  std::vector<uint32_t> m_pixels;
};

// A picture of a resource id and how it is drawn.
struct CommandPicture {
  unsigned int id;
  std::function<void(CPictureCanvas&)> draw;
};

// Pictures drawn once, 32 pixels square, as the bitmaps of a resource set;
// the set keeps the pixels the bitmaps point at.
class CPictureSet {
 public:
  explicit CPictureSet(const std::vector<CommandPicture>& pictures);
  CPictureSet(const CPictureSet&) = delete;
  CPictureSet& operator=(const CPictureSet&) = delete;
  const std::vector<BitmapResource>& GetBitmaps() const { return m_bitmaps; }

 private:
  std::vector<CPictureCanvas> m_canvases;
  std::vector<BitmapResource> m_bitmaps;
};
