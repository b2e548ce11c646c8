// A scene file dropped on the viewer frame on an X11 display and looked at
// through the scene's camera: the picture the window shows is the picture a
// view renders off screen of the same file, at the same size and with the
// same settings, but for the smoothing of edges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/native_scene_io.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "platform/win32/display_x11.h"
#include "tests/3dqorl/scene/scene_archive_support.h"
#include "tests/platform/win32/xdnd_drag_source.h"
#include "tests/support/virtual_display.h"
#include "shown_viewer_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode

namespace {

using namespace viewertest;
namespace fs = std::filesystem;
using Vec = C3DTVector<float>;

// A channel differing by more than this makes a pixel differ.
constexpr int kChannelTolerance = 40;
// The share of the view's pixels that may differ: the edges of the shapes,
// smoothed in one picture and not in the other, and the tripod and the
// camera's name that only the window draws (about half a percent). A
// missing or recoloured shape is over 2 percent, a camera 10 percent
// further away near 4.
constexpr double kDifferingShare = 0.01;

Vec Cross(const Vec& a, const Vec& b) {
  return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
Vec Unit(const Vec& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return Vec(v.x / length, v.y / length, v.z / length);
}

// The camera's transform: at eye, its Z axis pointing back from target,
// its Y axis as close to +Z as that leaves.
C4x4TMatrix<float> LookAt(const Vec& eye, const Vec& target) {
  const Vec back = Unit(Vec(eye.x - target.x, eye.y - target.y, eye.z - target.z));
  const Vec right = Unit(Cross(Vec(0, 0, 1), back));
  const Vec up = Cross(back, right);
  C4x4TMatrix<float> tm;
  const Vec axes[3] = {right, up, back};
  for (int c = 0; c < 3; ++c) {
    tm[0][c] = axes[c].x, tm[1][c] = axes[c].y, tm[2][c] = axes[c].z;
    tm[c][3] = eye[c];
  }
  return tm;
}

struct Shape {
  const wchar_t* name;
  C3DTPoint<float> centre;
  float size;
  CRGBColor colour;
};
const Shape kShapes[] = {
    {L"red", {-1.6f, 0, 0}, 1.4f, CRGBColor(230, 30, 30)},
    {L"green", {1.4f, 0.4f, 0}, 1.0f, CRGBColor(30, 200, 40)},
    {L"yellow", {0, 1.2f, 1.1f}, 0.8f, CRGBColor(240, 220, 20)},
};
const Vec kEye(4.5f, -7.0f, 3.5f);

// The scene file: the shapes, each of its own material, and the camera.
void WriteScene(const fs::path& path) {
  C3DScene* scene = new C3DScene;
  for (const Shape& s : kShapes) {
    C3DMaterial* m = scene->GetMaterials().CreateNewMaterial();
    m->SetDiffuseColor(0, s.colour);
    m->SetAmbientColor(0, s.colour);
    scenetest::Add(*scene, nullptr, s.name,
                   CreateCubeObject(s.centre, s.size, s.size, s.size, false, m->GetMaterialID(), 1));
  }
  C3DSceneNode* camera = scenetest::Add(*scene, nullptr, L"camera", new C3DCamera);
  static_cast<C3DMatrixKey*>(camera->CreateKey(0, kKeyIDMatrix))->SetMatrix(LookAt(kEye, Vec(0, 0.3f, 0.3f)));
  C3DIo io(CFileNameSpec(CXTString<wchar_t>(path.c_str()), C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
  EXPECT_TRUE(io.Save(scene));
  DeleteMe(scene);
}

C3DSceneNode* CameraOf(C3DScene* scene) {
  C3DNodePos pos = scene->GetFirstNode(OBJECT_KIND_CAMERA, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (node->GetBaseObject() != nullptr && node->GetBaseObject()->GetKindOf() == OBJECT_KIND_CAMERA) return node;
  return nullptr;
}

// A picture of w x h pixels 0x00RRGGBB, row by row from the top.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
};

// The view's pixels as the display shows them, through the test's own
// connection to the frame's X11 window.
Picture Shown(Display* x, ::Window frameWindow, ShownViewer& frame) {
  POINT origin{0, 0};
  frame.view.ClientToScreen(&origin);
  RECT outer, client{};
  frame.GetWindowRect(&outer);
  frame.view.GetClientRect(&client);
  Picture p{int(client.right), int(client.bottom), {}};
  XImage* image = XGetImage(x, frameWindow, int(origin.x - outer.left), int(origin.y - outer.top), unsigned(p.w),
                            unsigned(p.h), AllPlanes, ZPixmap);
  if (image == nullptr) return Picture{};
  for (int r = 0; r < p.h; ++r)
    for (int c = 0; c < p.w; ++c) p.pixels.push_back(uint32_t(XGetPixel(image, c, r) & 0xFFFFFF));
  XDestroyImage(image);
  return p;
}

// The file read afresh and rendered off screen at the size of the shown
// view, with its settings but the camera, then looking through the file's
// camera.
Picture OffScreen(const fs::path& path, const C3DView& shown, int w, int h) {
  C3DIo io(CFileNameSpec(CXTString<wchar_t>(path.c_str()), C3DIFIo::kFileClass),
           FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = io.Read();
  if (scene == nullptr) return Picture{};
  C3DView view;
  Picture p;
  if (view.CreateMemoryRendering(w, h, 24) == 1) {
    view.SetScene(scene, GLUPDATE_FRAME);
    GlViewSettings s = shown.GetViewSettings();
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS | GlViewSettings::GLVS_APPLY_BACKGROUND |
                   GlViewSettings::GLVS_APPLY_WIRE_COLOR | GlViewSettings::GLVS_APPLY_SELECTION_COLOR |
                   GlViewSettings::GLVS_APPLY_LIGHT_COLOR;
    view.SetViewSettings(s);
    view.LoadCamera(CameraOf(scene), 1.0f);
    view.UpdateView(GLUPDATE_FLUSH_ALL);
    if (Bitmap* picture = view.CreateBitmapFromScene()) {
      p.w = picture->GetWidth(), p.h = picture->GetHeight();
      for (int r = 0; r < p.h; ++r)
        for (int c = 0; c < p.w; ++c) {
          const rgbPixel& px = static_cast<const rgbPixel*>(picture->GetLine(r))[c];
          p.pixels.push_back(uint32_t(px.r) << 16 | uint32_t(px.g) << 8 | px.b);
        }
      DeleteMe(picture);
    }
    view.SetScene(nullptr, 0);
    view.DeleteMemoryRendering();
  }
  DeleteMe(scene);
  return p;
}

struct Difference {
  int worst = 255;
  double share = 1.0;  // of the pixels differing by more than the tolerance
};
Difference Compare(const Picture& a, const Picture& b) {
  Difference d;
  if (a.w != b.w || a.h != b.h || a.pixels.empty() || a.pixels.size() != b.pixels.size()) return d;
  int worst = 0, differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    int pixel = 0;
    for (int shift : {0, 8, 16})
      pixel = std::max(pixel, std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)));
    worst = std::max(worst, pixel);
    if (pixel > kChannelTolerance) ++differing;
  }
  d.worst = worst;
  d.share = double(differing) / double(a.pixels.size());
  return d;
}

// Pixels of a hue near the colour's, to tell a shape is there at all: lit
// faces are darker or lighter than the material, in proportion.
int CountOfHue(const Picture& p, const CRGBColor& colour) {
  const int want[3] = {colour.r, colour.g, colour.b};
  const int peak = std::max({want[0], want[1], want[2]});
  int n = 0;
  for (uint32_t px : p.pixels) {
    const int c[3] = {int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
    const int top = std::max({c[0], c[1], c[2]});
    if (top < 40) continue;
    bool near = true;
    for (int k = 0; k < 3; ++k) near = near && std::abs(c[k] * 255 / top - want[k] * 255 / peak) < 50;
    if (near) ++n;
  }
  return n;
}

}  // namespace

TEST(ViewerScreenshotDisplay, TheWindowShowsTheSceneFileAsItRendersOffScreen) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  SetRendererFactory(nullptr);
  const fs::path dir = fs::temp_directory_path() / ("viewer_shot_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "shapes.3dif";
  WriteScene(file);
  {
    ShownViewer frame;
    ASSERT_NE(frame.view.m_hWnd, nullptr);
    ::Window xFrame = 0;
    frame.SetFocus();
    ASSERT_TRUE(LoopUntil(frame, [&] { return (xFrame = FocusNamed(x, "Viewer")) != 0; }));
    RECT client{};
    frame.view.GetClientRect(&client);
    ASSERT_GT(client.right, 100);
    ASSERT_GT(client.bottom, 100);

    // The file dragged from another client, as from a file manager, and
    // dropped in the middle of the view.
    wintest::DragSourceClient source(display.name(), "file://" + file.string() + "\r\n");
    ASSERT_TRUE(source.ok());
    ::Window aware = 0;
    ASSERT_TRUE(LoopUntil(frame, [&] { return (aware = source.FindAware()) != 0; }));
    POINT middle{client.right / 2, client.bottom / 2};
    frame.view.ClientToScreen(&middle);
    source.Start(aware, int(middle.x), int(middle.y));
    ASSERT_TRUE(LoopUntil(frame, [&] { return source.done.load(); }));
    EXPECT_EQ(source.finishedOk, 1);
    ASSERT_EQ(frame.GetFileNbr(), 1u);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(frame.GetCurrentFile().GetFileName())), file.wstring());
    C3DScene* scene = frame.GetCurrentScene();
    ASSERT_NE(scene, nullptr);
    C3DSceneNode* camera = CameraOf(scene);
    ASSERT_NE(camera, nullptr);

    // Numeric-pad * moves the view to the scene's camera.
    SetFocus(frame.view.m_hWnd);
    wintest::SendXKey(x, xFrame, XK_KP_Multiply);
    ASSERT_TRUE(LoopUntil(frame, [&] {
      const GlViewSettings& s = frame.view.GetViewSettings();
      const Vec& eye = s.camera.GetEye();
      return s.cameraNode == (long long)camera->GetNodeID() &&
             std::abs(eye.x - kEye.x) + std::abs(eye.y - kEye.y) + std::abs(eye.z - kEye.z) < 1e-3f;
    }));

    // The view's size now that the scene is laid out in the frame.
    frame.view.GetClientRect(&client);
    const Picture off = OffScreen(file, frame.view, int(client.right), int(client.bottom));
    ASSERT_EQ(off.w, int(client.right));
    for (const Shape& s : kShapes) EXPECT_GT(CountOfHue(off, s.colour), 200) << "off screen, no " << s.name;

    Picture shown;
    Difference d;
    const bool same = LoopUntil(frame, [&] {
      shown = Shown(x, xFrame, frame);
      d = Compare(shown, off);
      return d.share <= kDifferingShare;
    });
    EXPECT_TRUE(same) << "share " << d.share << ", worst " << d.worst;
  }
  XCloseDisplay(x);
  fs::remove_all(dir);
}
