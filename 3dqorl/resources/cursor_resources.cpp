#include "3dqorl/resources/cursor_resources.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/win32/window_input.h"

namespace {

constexpr int kSide = 32;
constexpr uint32_t kInk = 0xFF000000u;      // opaque black
constexpr uint32_t kOutline = 0xFFFFFFFFu;  // opaque white
using Picture = std::array<uint32_t, kSide * kSide>;

// What each cursor draws around its centre.
enum class Shape { Wheel, Hand, Ring, ArrowsX, Cross, ArrowsY, Arc };

void Plot(Picture& p, int x, int y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= kSide || y >= kSide) return;
  p[size_t(y * kSide + x)] = colour;
}

// A line one pixel wide in ink with a white pixel either side.
void Line(Picture& p, int x0, int y0, int x1, int y1) {
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i <= steps; ++i) {
      const int x = x0 + (steps == 0 ? 0 : (x1 - x0) * i / steps);
      const int y = y0 + (steps == 0 ? 0 : (y1 - y0) * i / steps);
      if (pass == 0) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) Plot(p, x + dx, y + dy, kOutline);
      } else {
        Plot(p, x, y, kInk);
      }
    }
}

void Circle(Picture& p, int radius, double from = 0, double to = 6.2832) {
  const int steps = 64;
  int px = -1, py = -1;
  for (int i = 0; i <= steps; ++i) {
    const double a = from + (to - from) * i / steps;
    const int x = 16 + int(std::lround(radius * std::cos(a))), y = 16 + int(std::lround(radius * std::sin(a)));
    if (px >= 0) Line(p, px, py, x, y);
    px = x, py = y;
  }
}

// A line across the middle with a head at both ends, along x or along y.
void DoubleArrow(Picture& p, bool horizontal) {
  const auto line = [&](int a0, int b0, int a1, int b1) {
    if (horizontal)
      Line(p, a0, b0, a1, b1);
    else
      Line(p, b0, a0, b1, a1);
  };
  line(4, 16, 28, 16);
  line(4, 16, 9, 11), line(4, 16, 9, 21), line(28, 16, 23, 11), line(28, 16, 23, 21);
}

Picture Draw(Shape shape) {
  Picture p{};  // transparent
  switch (shape) {
    case Shape::Wheel:  // a magnifier: a ring and its handle
      Circle(p, 7);
      Line(p, 21, 21, 28, 28);
      break;
    case Shape::Hand:  // four arrows: the view moves with the pointer
      Line(p, 16, 3, 16, 29);
      Line(p, 3, 16, 29, 16);
      Line(p, 16, 3, 12, 7), Line(p, 16, 3, 20, 7), Line(p, 16, 29, 12, 25), Line(p, 16, 29, 20, 25);
      Line(p, 3, 16, 7, 12), Line(p, 3, 16, 7, 20), Line(p, 29, 16, 25, 12), Line(p, 29, 16, 25, 20);
      break;
    case Shape::Ring:  // orbit: a ring round a dot
      Circle(p, 10);
      Line(p, 16, 16, 16, 16);
      break;
    case Shape::ArrowsX:
      DoubleArrow(p, true);
      break;
    case Shape::Cross:  // free rotation: a ring crossed
      Circle(p, 9);
      Line(p, 16, 5, 16, 27);
      Line(p, 5, 16, 27, 16);
      break;
    case Shape::ArrowsY:
      DoubleArrow(p, false);
      break;
    case Shape::Arc:  // roll: an arc with its arrow head
      Circle(p, 10, 3.6, 8.6);
      Line(p, 26, 19, 27, 13), Line(p, 26, 19, 21, 16);
      break;
  }
  return p;
}

struct Entry {
  unsigned int id;
  Shape shape;
  int hotX, hotY;
};
// The magnifier points with its ring's centre; the others with their middle.
constexpr Entry kEntries[] = {
    {IDC_VIEWER_WHEEL, Shape::Wheel, 16, 16},         {IDC_VIEWER_PAN, Shape::Hand, 16, 16},
    {IDC_VIEWER_ORBIT, Shape::Ring, 16, 16},          {IDC_VIEWER_HORIZONTAL, Shape::ArrowsX, 16, 16},
    {IDC_VIEWER_FREE, Shape::Cross, 16, 16},          {IDC_VIEWER_VERTICAL, Shape::ArrowsY, 16, 16},
    {IDC_VIEWER_ROLL, Shape::Arc, 16, 16},
};

char g_cursorModule;

}  // namespace

HINSTANCE ViewerCursorResources() {
  static std::vector<Picture> pictures;
  static std::vector<CursorResource> cursors;
  static const bool registered = [] {
    pictures.reserve(std::size(kEntries));
    for (const Entry& e : kEntries) pictures.push_back(Draw(e.shape));
    for (size_t i = 0; i < std::size(kEntries); ++i)
      cursors.push_back(CursorResource{BitmapResource{kEntries[i].id, kSide, kSide, pictures[i].data()},
                                       kEntries[i].hotX, kEntries[i].hotY});
    RegisterCursors(reinterpret_cast<HINSTANCE>(&g_cursorModule), &cursors);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_cursorModule);
}

HCURSOR LoadViewerCursor(unsigned int id) {
  return LoadCursorW(ViewerCursorResources(), MAKEINTRESOURCEW(static_cast<WORD>(id)));
}
