#include "bitmapqorl/viewer2d/two_d_pictures.h"

#include <cmath>

#include "bitmapqorl/commands/picture_canvas.h"

namespace {

using Canvas = CPictureCanvas;

constexpr uint32_t kInk = 0xFF1E2630u, kSteel = 0xFF7C8894u, kPale = 0xFFDCE2E8u, kPaper = 0xFFFFFFFFu;
constexpr uint32_t kAzure = 0xFF2A6CCCu, kSkyBlue = 0xFF94C4F0u, kCrimson = 0xFFC82828u, kLeaf = 0xFF2E9A3Eu;
constexpr uint32_t kAmber = 0xFFEEBC3Au, kRust = 0xFFD87A1Cu, kShade = 0xFF3C4650u;

// A framed picture: sky, a hill and a sun, the viewer's sign for an image.
void Landscape(Canvas& c, int left, int top, int right, int bottom) {
  c.Rect(left, top, right, bottom, kSkyBlue);
  c.Triangle(left, bottom, (left + right) / 2.0, top + (bottom - top) / 2.0, right, bottom, kLeaf);
  c.Disc(right - (right - left) / 4.0, top + (bottom - top) / 4.0, (bottom - top) / 7.0 + 1, kAmber);
  c.Frame(left, top, right, bottom, 1, kShade);
}
// A magnifying glass, lens centred at (cx, cy).
void Lens(Canvas& c, double cx, double cy) {
  c.Disc(cx, cy, 9, kPaper);
  c.Ring(cx, cy, 9, 2.5, kShade);
  c.Line(cx + 6.5, cy + 6.5, cx + 14, cy + 14, 4, kRust);
}
void Sheet(Canvas& c, int left, int top, int right, int bottom) {
  c.Rect(left, top, right, bottom, kPaper);
  c.Frame(left, top, right, bottom, 1, kShade);
}

// Arrows from the corners of a frame outwards, or from the outside in.
void CornerArrows(Canvas& c, int left, int top, int right, int bottom, bool outwards) {
  const int reach = 5;
  const int corners[4][4] = {{left, top, -reach, -reach},
                             {right, top, reach, -reach},
                             {left, bottom, -reach, reach},
                             {right, bottom, reach, reach}};
  for (const auto& k : corners) {
    if (outwards) c.Arrow(k[0], k[1], k[0] + k[2], k[1] + k[3], 2, kAzure);
    else c.Arrow(k[0] + k[2] * 1.6, k[1] + k[3] * 1.6, k[0] + k[2] * 0.2, k[1] + k[3] * 0.2, 2, kAzure);
  }
}

}  // namespace

const std::vector<CommandPicture>& Viewer2DPictureList() {
  static const std::vector<CommandPicture> pictures = {
      // Actual size: "1:1" over a frame.
      {7001, [](Canvas& c) {
         c.Frame(2, 4, 29, 27, 2, kShade);
         c.Rect(8, 10, 10, 21, kAzure);
         c.Rect(15, 12, 16, 13, kAzure);
         c.Rect(15, 18, 16, 19, kAzure);
         c.Rect(21, 10, 23, 21, kAzure);
       }},
      // Fit on view: arrows inwards to a frame.
      {7002, [](Canvas& c) {
         c.Frame(10, 10, 21, 21, 2, kShade);
         CornerArrows(c, 10, 10, 21, 21, false);
       }},
      // Play video: a film strip and a play sign.
      {7005, [](Canvas& c) {
         c.Rect(3, 5, 28, 26, kShade);
         for (int x = 5; x <= 25; x += 5) {
           c.Rect(x, 7, x + 2, 8, kPale);
           c.Rect(x, 23, x + 2, 24, kPale);
         }
         c.Triangle(11, 11, 22, 16, 11, 21, kLeaf);
       }},
      // Move: four arrows out from the middle.
      {7009, [](Canvas& c) {
         c.Arrow(16, 16, 16, 2, 2.5, kShade);
         c.Arrow(16, 16, 16, 30, 2.5, kShade);
         c.Arrow(16, 16, 2, 16, 2.5, kShade);
         c.Arrow(16, 16, 30, 16, 2.5, kShade);
       }},
      // The images list: a column of small pictures.
      {7010, [](Canvas& c) {
         c.Rect(2, 2, 29, 29, kPale);
         for (int top : {4, 13, 22}) {
           Landscape(c, 5, top, 13, top + 6);
           c.Rect(16, top + 2, 27, top + 3, kSteel);
         }
       }},
      // Transparency: a chequer under a half-covered picture.
      {7011, [](Canvas& c) {
         for (int y = 0; y < 4; ++y)
           for (int x = 0; x < 4; ++x)
             c.Rect(3 + x * 7, 3 + y * 7, 9 + x * 7, 9 + y * 7, (x + y) % 2 != 0 ? kPale : kPaper);
         c.Frame(3, 3, 30, 30, 1, kShade);
         c.Triangle(3, 30, 30, 3, 30, 30, kAzure);
       }},
      // Copy: two sheets.
      {7012, [](Canvas& c) {
         Sheet(c, 3, 3, 18, 22);
         Sheet(c, 12, 10, 28, 29);
         for (int y = 15; y <= 25; y += 4) c.Rect(15, y, 25, y + 1, kSteel);
       }},
      // Open: a folder with a picture coming out.
      {7017, [](Canvas& c) {
         Landscape(c, 9, 3, 26, 15);
         c.Rect(2, 10, 12, 13, kRust);
         c.Rect(2, 13, 29, 28, kAmber);
         c.Frame(2, 13, 29, 28, 1, kRust);
       }},
      // Save: a disk.
      {7018, [](Canvas& c) {
         c.Rect(3, 3, 28, 28, kAzure);
         c.Rect(8, 3, 23, 11, kPaper);
         c.Rect(18, 4, 21, 9, kShade);
         c.Rect(7, 16, 24, 28, kPale);
         c.Frame(3, 3, 28, 28, 1, kShade);
       }},
      // Full screen: a screen with corners pulled out.
      {7019, [](Canvas& c) {
         c.Rect(7, 8, 24, 23, kSkyBlue);
         c.Frame(7, 8, 24, 23, 2, kShade);
         CornerArrows(c, 7, 8, 24, 23, true);
       }},
      // Help: a question mark in a disc.
      {7020, [](Canvas& c) {
         c.Disc(16, 16, 14, kAzure);
         c.Ring(16, 12, 5.5, 3, kPaper);
         c.Rect(9, 12, 15, 18, kAzure);
         c.Rect(15, 17, 17, 21, kPaper);
         c.Disc(16, 25, 2, kPaper);
       }},
      // Options: a gear.
      {7026, [](Canvas& c) {
         // Eight teeth round a wheel.
         for (int k = 0; k < 8; ++k) {
           const double angle = k * 0.785398;
           c.Disc(16 + 11 * std::cos(angle), 16 + 11 * std::sin(angle), 3, kSteel);
         }
         c.Disc(16, 16, 10, kSteel);
         c.Disc(16, 16, 4, kPaper);
       }},
      // Paste: a sheet on a clipboard.
      {7028, [](Canvas& c) {
         c.Rect(4, 5, 22, 29, kRust);
         c.Rect(9, 2, 17, 7, kSteel);
         Sheet(c, 13, 12, 28, 29);
         for (int y = 17; y <= 25; y += 4) c.Rect(16, y, 25, y + 1, kSteel);
       }},
      // Print: a printer with a sheet.
      {7033, [](Canvas& c) {
         Sheet(c, 9, 2, 22, 12);
         c.Rect(3, 11, 28, 23, kSteel);
         c.Frame(3, 11, 28, 23, 1, kShade);
         Sheet(c, 8, 19, 23, 29);
         c.Disc(24, 15, 1.5, kLeaf);
       }},
      // Zoom tool: a lens.
      {7045, [](Canvas& c) { Lens(c, 12, 12); }},
      // Zoom in: a lens with a plus.
      {7046, [](Canvas& c) {
         Lens(c, 12, 12);
         c.Rect(7, 11, 17, 13, kCrimson);
         c.Rect(11, 7, 13, 17, kCrimson);
       }},
      // Zoom out: a lens with a minus.
      {7047, [](Canvas& c) {
         Lens(c, 12, 12);
         c.Rect(7, 11, 17, 13, kAzure);
       }},
  };
  return pictures;
}

const std::vector<BitmapResource>& Viewer2DPictures() {
  static const CPictureSet set(Viewer2DPictureList());
  return set.GetBitmaps();
}
