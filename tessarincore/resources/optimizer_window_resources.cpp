/*
 * Draws the optimizer window's splash, icon and constraint picture in code and registers them, so
 * no image files are needed. OptimizerWindowModule calls Register, whose first call builds the
 * pictures, puts their pixel pointers into the resource tables and registers these. Later calls
 * only return the same handle.
 */
#include "tessarincore/resources/optimizer_window_resources.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bitmapqorl/commands/picture_canvas.h"
#include "platform/win32/resources.h"

namespace {

// Only the address of this byte is used: it is unique in the program and so serves as the module
// handle.
char g_windowModule;

// A picture of the engine's subject: a dense triangle mesh on the left that
// thins out to a coarse one on the right, light lines over a blue ground.
struct MeshPicture {
  int width, height;
  std::vector<uint32_t> pixels;
  MeshPicture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {
    for (int y = 0; y < h; ++y) {
      // The shade runs from 40 in the top row to 100 in the bottom one. The test on h avoids a
      // division by zero for a picture one row high.
      const uint32_t shade = uint32_t(40 + 60 * y / (h > 1 ? h - 1 : 1));
      for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | (shade / 3) << 16 | (shade / 2) << 8 | shade;
    }
    // Columns of cells that widen from left to right, each split by a
    // diagonal.
    const int rows = 4;
    // At width 400 the first step is 16 and the columns start at 0, 16, 40, 76, 130, 211 and 332.
    // At width 32 the division gives 1, so the step is 2.
    int left = 0, step = w / 24 > 1 ? w / 24 : 2;
    while (left < w) {
      const int right = left + step < w ? left + step : w - 1;
      for (int r = 0; r <= rows; ++r) Line(left, r * (h - 1) / rows, right, r * (h - 1) / rows);
      Line(left, 0, left, h - 1);
      for (int r = 0; r < rows; ++r) Line(left, r * (h - 1) / rows, right, (r + 1) * (h - 1) / rows);
      if (right >= w - 1) break;
      left = right;
      // Growing by at least 1 keeps the columns widening even when half the step rounds down to 0.
      step += step / 2 > 0 ? step / 2 : 1;
    }
    Line(w - 1, 0, w - 1, h - 1);
  }
  // Bresenham's line in whole numbers, for any direction and with both ends drawn. Points outside
  // the picture are skipped one by one, so the ends may lie outside.
  void Line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
      if (x0 >= 0 && y0 >= 0 && x0 < width && y0 < height) pixels[size_t(y0) * size_t(width) + size_t(x0)] = 0xFFE8F0FFu;
      if (x0 == x1 && y0 == y1) return;
      const int twice = 2 * error;
      if (twice >= dy) error += dy, x0 += sx;
      if (twice <= dx) error += dx, y0 += sy;
    }
  }
};

// The constraint display's picture: a mesh whose points are marked in the
// colours of their constraints.
CPictureCanvas ConstraintsPicture() {
  CPictureCanvas c(32);
  for (int i = 0; i <= 2; ++i) {
    c.Line(4, 4 + i * 12, 28, 4 + i * 12, 1.5, 0xFF404850u);
    c.Line(4 + i * 12, 4, 4 + i * 12, 28, 1.5, 0xFF404850u);
  }
  c.Line(4, 16, 16, 4, 1.5, 0xFF404850u);
  c.Line(4, 28, 28, 4, 1.5, 0xFF404850u);
  c.Line(16, 28, 28, 16, 1.5, 0xFF404850u);
  const uint32_t colours[] = {0xFFD03030u, 0xFF30A040u, 0xFF2F6FD0u, 0xFFF0C040u};
  for (int y = 0; y <= 2; ++y)
    for (int x = 0; x <= 2; ++x) c.Disc(4 + x * 12, 4 + y * 12, 3.5, colours[(x + 2 * y) % 4]);
  return c;
}

HINSTANCE Register() {
  // The tables below hold plain pointers to these pixels, so the pictures are static and are built
  // before them.
  static const MeshPicture splash(400, 240);
  static const MeshPicture icon(32, 32);
  static const CPictureCanvas constraints = ConstraintsPicture();
  static const ResourceSet english = {kEnglishUs,
                                      {},
                                      {},
                                      {},
                                      {},
                                      {{IDB_OPTIMIZER_SPLASH, splash.width, splash.height, splash.pixels.data()},
                                       {IDB_SHOW_CONSTRAINTS, 32, 32, constraints.GetPixels()}}};
  static const std::vector<BitmapResource> icons = {{IDI_OPTIMIZER, icon.width, icon.height, icon.pixels.data()}};
  static const bool registered = [] {
    RegisterResources(&g_windowModule, &english);
    RegisterIcons(&g_windowModule, &icons);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_windowModule);
}

}  // namespace

HINSTANCE OptimizerWindowModule() { return Register(); }
