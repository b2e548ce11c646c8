/*
 * Draws the two button pictures pixel by pixel on the first call of SessionPictureResources and
 * registers them once. The registered set points into static Sheets objects, so the pixels must
 * stay in place.
 */
#include "3dqorl/resources/session_pictures.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win32/resources.h"

namespace {

char g_module;

constexpr int kSide = 32;
constexpr uint32_t kBack = 0xFFF0F0F0u;     // the button's face
constexpr uint32_t kPaper = 0xFFFFFFFFu;
constexpr uint32_t kOutline = 0xFF404040u;
constexpr uint32_t kMesh = 0xFF2F6FC8u;     // the product's blue

// Sheets of paper, each a step down and to the right of the one behind,
// the front one showing a triangle of a mesh.
struct Sheets {
  std::array<uint32_t, kSide * kSide> pixels{};
  explicit Sheets(int count) {
    pixels.fill(kBack);
    const int width = 20, height = 24, step = 3;
    for (int i = 0; i < count; ++i) {
      // The front sheet lands at (10, 8) whatever the count: one sheet gives 3 - 1 + 0 = 2 steps,
      // and three start at (4, 2), (7, 5) and (10, 8), painted back to front. Count must be 1 to
      // 3, as with four the rearmost sheet would start at row -1.
      const int left = 4 + (3 - count + i) * step, top = 2 + (3 - count + i) * step;
      for (int y = top; y < top + height && y < kSide; ++y)
        for (int x = left; x < left + width && x < kSide; ++x) {
          const bool edge = x == left || y == top || x == left + width - 1 || y == top + height - 1;
          pixels[size_t(y * kSide + x)] = edge ? kOutline : kPaper;
        }
    }
    // The front sheet's triangle.
    const int left = 4 + 2 * step, top = 2 + 2 * step;
    // Row 6 sets one pixel; at row 17 integer division gives 44 / 3 = 14, so 7 pixels either side
    // of the middle.
    for (int y = 6; y < 18; ++y)
      for (int x = 2; x < 18; ++x)
        if (2 * std::abs(x - 10) <= (y - 6) * 4 / 3) pixels[size_t((top + y) * kSide + left + x - 2)] = kMesh;
  }
};

HINSTANCE Register() {
  static const Sheets file(1), batch(3);
  static const ResourceSet set = {kEnglishUs, {}, {}, {}, {},
                                  {{IDB_OPTIMIZE_FILE_PICTURE, kSide, kSide, file.pixels.data()},
                                   {IDB_BATCH_PICTURE, kSide, kSide, batch.pixels.data()}}};
  static const bool registered = [] {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_module), &set);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_module);
}

}  // namespace

HINSTANCE SessionPictureResources() { return Register(); }
