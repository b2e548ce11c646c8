// Pictures compared with golden pictures kept with the tests (PNG files),
// within a few levels per channel. TESSARIN_WRITE_GOLDEN=1 writes the
// golden picture afresh from the picture at hand.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// picture: w x h pixels 0x00RRGGBB, row by row.
inline void ExpectGoldenPicture(const std::vector<uint32_t>& picture, int w, int h, const std::string& path) {
  ASSERT_EQ(picture.size(), size_t(w) * size_t(h));
  // Only the exact value "1" writes. The code then goes on to read the file back, so a fresh
  // golden picture passes through the same comparison.
  if (const char* write = std::getenv("TESSARIN_WRITE_GOLDEN"); write != nullptr && std::string(write) == "1") {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* rows = cairo_image_surface_get_data(out);
    // Cairo chooses the distance between rows, so row offsets are counted in bytes from the stride
    // and not as 4 * w.
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(rows + y * stride)[x] = picture[size_t(y * w + x)];
    // Cairo must be told that the pixels were changed directly before it reads them for the PNG.
    cairo_surface_mark_dirty(out);
    ASSERT_EQ(cairo_surface_write_to_png(out, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(out);
  }
  cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << path;
  ASSERT_EQ(cairo_image_surface_get_width(golden), w);
  ASSERT_EQ(cairo_image_surface_get_height(golden), h);
  const unsigned char* rows = cairo_image_surface_get_data(golden);
  const int stride = cairo_image_surface_get_stride(golden);
  int worst = 0, differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t g = reinterpret_cast<const uint32_t*>(rows + y * stride)[x], p = picture[size_t(y * w + x)];
      int d = 0;
      // d is the largest difference among the three colour channels, the top byte being left out.
      // 0x102030 against 0x122036 differs by 2 in red, 0 in green and 6 in blue, so d is 6 and the
      // pixel counts; a d of 4 still passes.
      for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((g >> shift) & 0xFF) - int((p >> shift) & 0xFF)));
      worst = std::max(worst, d);
      if (d > 4) ++differing;
    }
  cairo_surface_destroy(golden);
  EXPECT_EQ(differing, 0) << path << ": worst difference " << worst
                          << " (TESSARIN_WRITE_GOLDEN=1 writes the picture afresh)";
}

}  // namespace testsupport
