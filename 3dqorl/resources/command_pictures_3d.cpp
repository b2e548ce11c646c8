/*
 * Draws the pictures of the 3D commands in code and registers them as bitmap resources under a
 * module handle of their own. A table pairs each command id with a function that paints on a
 * canvas, built from plain shapes and a few shared pieces such as the cube, the camera and the
 * pin. The first request builds the table, turns it into a picture set and registers its bitmaps;
 * later requests just return the same handle. Shapes are painted in call order, so backgrounds
 * come first and badges last.
 */
#include "3dqorl/resources/command_pictures_3d.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "bitmapqorl/commands/picture_canvas.h"
#include "bitmapqorl/viewer2d/two_d_pictures.h"
#include "platform/win32/resources.h"

namespace {

// Its address serves as the module handle, unique within the process; the value of the variable is
// not used.
char g_picturesModule;

using Canvas = CPictureCanvas;

// Colours are written as 0xAARRGGBB: kRed has its large byte in bits 16 to 23 and kBlue in the
// lowest byte.
constexpr uint32_t kInk = 0xFF202830u, kGrey = 0xFF808890u, kLight = 0xFFD8DCE0u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlue = 0xFF2F6FD0u, kSky = 0xFF8FC0F0u, kRed = 0xFFD03030u, kGreen = 0xFF30A040u;
constexpr uint32_t kYellow = 0xFFF0C040u, kOrange = 0xFFE08020u, kPurple = 0xFF8060C0u, kDark = 0xFF404850u;

// Shared pieces.
void Folder(Canvas& c, uint32_t colour) {
  c.Rect(3, 8, 13, 11, colour);
  c.Rect(3, 11, 28, 26, colour);
  c.Frame(3, 11, 28, 26, 1, kOrange);
}
// The front is a square from (5, 12) to (20, 27), and the back edges are shifted by 7 right and 7
// up. Top and side are therefore parallelograms, each made of two triangles that share a diagonal;
// moving a corner means changing it in both triangles and in the neighbouring face.
void Cube(Canvas& c, uint32_t face, uint32_t top, uint32_t side) {
  c.Rect(5, 12, 20, 27, face);
  c.Triangle(5, 12, 12, 5, 27, 5, top);
  c.Triangle(5, 12, 27, 5, 20, 12, top);
  c.Triangle(20, 12, 27, 5, 27, 20, side);
  c.Triangle(20, 12, 27, 20, 20, 27, side);
}
void Sphere(Canvas& c, uint32_t colour, uint32_t light) {
  c.Disc(16, 16, 12, colour);
  c.Disc(12, 12, 5, light);
}
void Camera(Canvas& c) {
  c.Rect(3, 11, 22, 25, kDark);
  c.Triangle(22, 18, 29, 12, 29, 24, kDark);
  c.Disc(9, 8, 4, kGrey);
  c.Disc(17, 8, 4, kGrey);
}
// The stem is drawn before the head, which covers its upper end, and the white highlight goes on
// top of both.
void Pin(Canvas& c, uint32_t colour) {
  c.Line(14, 14, 14, 29, 2, kInk);
  c.Disc(14, 10, 7, colour);
  c.Disc(12, 8, 2, kWhite);
}
void Eye(Canvas& c) {
  c.Triangle(2, 16, 16, 7, 30, 16, kWhite);
  c.Triangle(2, 16, 30, 16, 16, 25, kWhite);
  c.Line(2, 16, 16, 7, 2, kInk);
  c.Line(16, 7, 30, 16, 2, kInk);
  c.Line(2, 16, 16, 25, 2, kInk);
  c.Line(16, 25, 30, 16, 2, kInk);
  c.Disc(16, 16, 5, kBlue);
  c.Disc(16, 16, 2, kInk);
}
// Here x and y are the top left corner of the cross, whereas Plus takes its centre.
void Cross(Canvas& c, int x, int y, int size, uint32_t colour) {
  c.Line(x, y, x + size, y + size, 3, colour);
  c.Line(x + size, y, x, y + size, 3, colour);
}
void Plus(Canvas& c, int x, int y, uint32_t colour) {
  c.Rect(x - 5, y - 1, x + 5, y + 1, colour);
  c.Rect(x - 1, y - 5, x + 1, y + 5, colour);
}
// Marks start every 4 pixels and are 2 long, as the right and bottom bounds of Rect are inclusive.
// The std::min calls cut a mark that would start on the last pixel and run past the frame. With
// bounds 4 to 27 the last mark starts at 24 and covers 24 and 25, so nothing is cut.
void Dashed(Canvas& c, int left, int top, int right, int bottom) {
  for (int x = left; x <= right; x += 4) {
    c.Rect(x, top, std::min(x + 1, right), top + 1, kInk);
    c.Rect(x, bottom - 1, std::min(x + 1, right), bottom, kInk);
  }
  for (int y = top; y <= bottom; y += 4) {
    c.Rect(left, y, left + 1, std::min(y + 1, bottom), kInk);
    c.Rect(right - 1, y, right, std::min(y + 1, bottom), kInk);
  }
}
void Mesh(Canvas& c, uint32_t colour) {
  // Four lines each way, at 4, 12, 20 and 28, make a grid of three by three cells, each 8 wide.
  for (int i = 0; i <= 3; ++i) {
    c.Line(4, 4 + i * 8, 28, 4 + i * 8, 1.5, colour);
    c.Line(4 + i * 8, 4, 4 + i * 8, 28, 1.5, colour);
  }
  // The diagonals run from the left edge up to the top edge, the longest from (4, 28) to (28, 4).
  // The two lines after the loop continue them from the bottom to the right edge, so that each of
  // the nine cells is split into two triangles.
  for (int i = 0; i < 3; ++i) c.Line(4, 12 + i * 8, 12 + i * 8, 4, 1.5, colour);
  c.Line(12, 28, 28, 12, 1.5, colour);
  c.Line(20, 28, 28, 20, 1.5, colour);
}
// A slanted parallelogram made of two triangles that meet along the line from (3, 24) to (29, 10).
void Plane(Canvas& c, uint32_t colour) {
  c.Triangle(3, 24, 11, 10, 29, 10, colour);
  c.Triangle(3, 24, 29, 10, 21, 24, colour);
}

// The list is built once, on the first call, and the returned reference stays valid because the
// list is static. Each entry is a command id and a lambda without captures, which gets all it
// draws with from the canvas and the constants above. A new picture needs an id not yet in the
// list, including the two taken over at the end.
const std::vector<CommandPicture>& Pictures() {
  static const std::vector<CommandPicture> pictures = [] {
    std::vector<CommandPicture> list = {
      {7015, [](Canvas& c) { Cross(c, 6, 6, 20, kRed); }},
      {7017, [](Canvas& c) {
         Folder(c, kYellow);
         c.Triangle(8, 16, 31, 16, 26, 26, 0xFFF8D870u);
       }},
      {7018, [](Canvas& c) {
         c.Rect(4, 4, 27, 27, kBlue);
         c.Rect(9, 4, 22, 12, kWhite);
         c.Rect(18, 5, 20, 10, kDark);
         c.Rect(8, 17, 23, 27, kLight);
       }},
      {7022, [](Canvas& c) {
         c.Rect(6, 3, 25, 28, kWhite);
         c.Frame(6, 3, 25, 28, 1, kDark);
         for (int y = 8; y <= 23; y += 5) c.Rect(9, y, 22, y + 1, kGrey);
       }},
      {7029, [](Canvas& c) {
         c.Rect(14, 2, 17, 29, kGrey);
         c.Rect(2, 14, 29, 17, kGrey);
         c.Line(6, 6, 25, 25, 4, kGrey);
         c.Line(25, 6, 6, 25, 4, kGrey);
         c.Disc(16, 16, 10, kGrey);
         c.Disc(16, 16, 4, 0x00000000u);
       }},
      {7040, [](Canvas& c) {
         c.Rect(6, 6, 25, 25, kSky);
         Dashed(c, 4, 4, 27, 27);
       }},
      {7041, [](Canvas& c) {
         // The fill ends at 15 instead of 25, half the width of the one in the entry before; the
         // dashed frame is the same.
         c.Rect(6, 6, 15, 25, kSky);
         Dashed(c, 4, 4, 27, 27);
       }},
      {7042, [](Canvas& c) { Dashed(c, 4, 4, 27, 27); }},
      {9002, [](Canvas& c) { Camera(c); }},
      {9003, [](Canvas& c) {
         Camera(c);
         Plus(c, 24, 26, kGreen);
       }},
      {9004, [](Canvas& c) {
         Camera(c);
         c.Arrow(14, 29, 30, 29, 3, kGreen);
       }},
      {9005, [](Canvas& c) {
         Camera(c);
         c.Arrow(30, 29, 14, 29, 3, kGreen);
       }},
      {9010, [](Canvas& c) { Eye(c); }},
      {9012, [](Canvas& c) {
         // The stroke must follow the eye, or the pupil would cover its middle.
         Eye(c);
         c.Line(5, 27, 27, 5, 3, kRed);
       }},
      {9013, [](Canvas& c) {
         c.Triangle(3, 26, 13, 6, 13, 26, kBlue);
         c.Triangle(19, 6, 29, 26, 19, 26, kSky);
         c.Rect(15, 2, 16, 29, kDark);
       }},
      {9014, [](Canvas& c) {
         c.Rect(3, 24, 28, 28, kGrey);
         c.Arrow(8, 23, 8, 6, 2, kBlue);
         c.Arrow(16, 23, 16, 3, 2, kBlue);
         c.Arrow(24, 23, 24, 6, 2, kBlue);
       }},
      {9016, [](Canvas& c) {
         c.Triangle(4, 28, 16, 22, 30, 28, kDark);
         c.Disc(15, 13, 10, kOrange);
         c.Disc(12, 10, 3, kYellow);
       }},
      {9017, [](Canvas& c) {
         for (int y = 0; y < 4; ++y)
           for (int x = 0; x < 4; ++x) c.Rect(4 + x * 6, 4 + y * 6, 9 + x * 6, 9 + y * 6, (x + y) % 2 ? kWhite : kDark);
         // Cells are 6 pixels wide, so four of them span 4 to 27, exactly the frame; drawn last,
         // it stays visible over the outer cells.
         c.Frame(4, 4, 27, 27, 1, kInk);
       }},
      {9018, [](Canvas& c) {
         c.Triangle(16, 4, 28, 27, 4, 27, kLight);
         c.Disc(16, 7, 4, kRed);
         c.Disc(26, 25, 4, kGreen);
         c.Disc(6, 25, 4, kBlue);
       }},
      {9019, [](Canvas& c) {
         c.Rect(2, 4, 29, 27, kInk);
         c.Disc(16, 16, 11, kGrey);
         c.Disc(16, 16, 7, kLight);
       }},
      {9020, [](Canvas& c) {
         c.Rect(3, 3, 15, 15, kSky);
         c.Frame(3, 3, 15, 15, 1, kBlue);
         c.Rect(10, 10, 22, 22, kLight);
         c.Frame(10, 10, 22, 22, 1, kDark);
         Plus(c, 24, 24, kGreen);
       }},
      {9021, [](Canvas& c) {
         Folder(c, kYellow);
         Plus(c, 22, 20, kGreen);
       }},
      {9022, [](Canvas& c) {
         c.Rect(3, 5, 28, 26, kSky);
         c.Frame(3, 5, 28, 26, 2, kDark);
         c.Triangle(5, 24, 13, 12, 21, 24, kGreen);
         c.Triangle(14, 24, 20, 16, 27, 24, 0xFF208030u);
         c.Disc(22, 11, 3, kYellow);
       }},
      {9023, [](Canvas& c) { Cube(c, kSky, kWhite, kBlue); }},
      {9025, [](Canvas& c) { Sphere(c, kRed, 0xFFF0A0A0u); }},
      {9026, [](Canvas& c) {
         Pin(c, kRed);
         Plus(c, 24, 24, kGreen);
       }},
      {9028, [](Canvas& c) { Pin(c, kRed); }},
      {9029, [](Canvas& c) {
         Pin(c, kRed);
         c.Arrow(31, 26, 18, 26, 3, kGreen);
       }},
      {9030, [](Canvas& c) {
         Pin(c, kRed);
         Cross(c, 18, 18, 10, kInk);
       }},
      {9031, [](Canvas& c) {
         c.Rect(4, 4, 27, 27, 0xFFF8E880u);
         c.Triangle(20, 27, 27, 20, 27, 27, kOrange);
         for (int y = 9; y <= 19; y += 5) c.Rect(8, y, 23, y + 1, kGrey);
       }},
      {9035, [](Canvas& c) {
         Plane(c, 0x80F08040u);
         c.Arrow(16, 17, 16, 2, 2, kRed);
       }},
      {9036, [](Canvas& c) {
         Cube(c, kLight, kWhite, kGrey);
         // The plane comes after the cube so that it lies across it.
         Plane(c, 0xA0F08040u);
       }},
      {9037, [](Canvas& c) {
         c.Triangle(8, 3, 8, 25, 24, 19, kWhite);
         c.Line(8, 3, 8, 25, 2, kInk);
         c.Line(8, 25, 24, 19, 2, kInk);
         c.Line(24, 19, 8, 3, 2, kInk);
         c.Line(15, 21, 19, 29, 3, kInk);
       }},
      {9045, [](Canvas& c) {
         c.Triangle(16, 3, 29, 12, 16, 16, kLight);
         c.Triangle(16, 3, 16, 16, 3, 12, kWhite);
         c.Triangle(3, 12, 16, 16, 16, 29, kGrey);
         c.Triangle(16, 16, 29, 12, 16, 29, kDark);
       }},
      {9047, [](Canvas& c) {
         c.Disc(16, 16, 13, 0xFF806040u);
         c.Disc(14, 14, 9, 0xFFC09060u);
         c.Disc(11, 11, 4, 0xFFF8E0C0u);
       }},
      {9048, [](Canvas& c) {
         c.Disc(16, 16, 13, 0xFF8080F0u);
         c.Disc(11, 12, 6, 0xFF80C0FFu);
         c.Disc(21, 21, 5, kPurple);
       }},
      {9049, [](Canvas& c) {
         // Seven discs with radii 13 down to 1 form a shaded ball, each smaller one painted over
         // the last and moved up and left by 0.3 per unit of lost radius. The largest must come
         // first, or it would hide the others.
         for (int r = 13; r > 0; r -= 2) {
           // Red and green share this value while blue stays at 0xF0. It rises from 64 at radius
           // 13 to 64 + 12 * 14 = 232 at radius 1; above 255 it would spill into the neighbouring
           // colour bytes.
           const uint32_t shade = uint32_t(0x40 + (13 - r) * 14);
           c.Disc(16 - (13 - r) * 0.3, 16 - (13 - r) * 0.3, r, 0xFF000000u | shade << 16 | shade << 8 | 0xF0u);
         }
       }},
      {9050, [](Canvas& c) {
         // The background covers 4 to 28, the same extent as the grid lines that Mesh draws over
         // it.
         c.Rect(4, 4, 28, 28, kSky);
         Mesh(c, kInk);
       }},
      {9051, [](Canvas& c) { Cube(c, kGrey, kLight, kDark); }},
      {9052, [](Canvas& c) { Mesh(c, kBlue); }},
    };
    // Full screen and help look as the image viewer's.
    for (const CommandPicture& picture : Viewer2DPictureList())
      if (picture.id == 7019 || picture.id == 7020) list.push_back(picture);
    // Pictures taken from the image viewer stand after 9052, so the list is not in order of id.
    return list;
  }();
  return pictures;
}

HINSTANCE Register() {
  // These objects are static because registration is given a pointer to the resource set, which
  // has to outlive this call. Each is built from the one before, so their order matters.
  static const CPictureSet set(Pictures());
  static const std::vector<BitmapResource>& bitmaps = set.GetBitmaps();
  static const ResourceSet pictures = {kEnglishUs, {}, {}, {}, {}, bitmaps};
  // The initializer of a static runs once, so repeated calls to Register do not register the set
  // again.
  static const bool registered = [] {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_picturesModule), &pictures);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_picturesModule);
}

}  // namespace

// Calling this is what triggers the registration, so the handle should be obtained here before
// pictures are looked up under it.
HINSTANCE Command3DPictures() { return Register(); }
