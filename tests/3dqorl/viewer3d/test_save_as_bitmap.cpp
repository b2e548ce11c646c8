// Saving the scene as an image: the render settings the parameters give,
// the images of a script run and of a turntable, and a cancelled file
// dialog after rendering.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/save_as_bitmap.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

class BitmapFrame : public C3DFrameViewer {
 public:
  BitmapFrame() {
    command_test::UseTestPreferences();
    SetViewClass(nullptr);
    Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200));
    SetViewer(&view);
    command.OnInitCommand(this);
    // Registered with the frame, the command reads the parameters an
    // earlier test left: each test starts from the defaults.
    command.GetCustomData().RemoveAll();
  }
  ~BitmapFrame() override {
    GetCommands()->RemoveCommands();
    SetViewer(nullptr);
    DestroyWindow();
  }
  void PostNcDestroy() override {}
  // The test's command takes the place of the one the frame registers.
  void AddCommands() override {
    GetCommands()->AddCommand(&command, nullptr);
    C3DFrameViewer::AddCommands();
  }
  C3DView view;
  C3DSaveAsBitmap command;
};

// A red cube with a smaller green box on its right: no quarter turn
// leaves it as it was.
C3DScene* TwoBoxes() {
  C3DScene* scene = new C3DScene;
  const auto add = [&](const wchar_t* name, const CRGBColor& colour, const C3DTPoint<float>& centre, double size) {
    C3DMaterial* material = scene->GetMaterials().CreateNewMaterial();
    material->SetDiffuseColor(0, colour);
    material->SetAmbientColor(0, colour);
    scenetest::Add(*scene, nullptr, name,
                   CreateCubeObject(centre, size, size, size, false, material->GetMaterialID(), 1));
  };
  add(L"cube", CRGBColor(220, 30, 30), {0, 0, 0}, 1);
  add(L"box", CRGBColor(30, 200, 30), {1.1f, 0, 0.2f}, 0.5);
  return scene;
}

// One image as a script gets it: image `index` of the parameters' images.
std::unique_ptr<CLayerBitmap> ScriptImage(BitmapFrame& frame, unsigned int index) {
  frame.command.GetInputData().SetUInt(SAVB_IMAGE_INDEX, index);
  frame.GetCommands()->SetScriptMode(2);
  const CommandResult result = frame.command.OnApplyCommand(frame.GetCurrentScene());
  frame.GetCommands()->SetScriptMode(0);
  EXPECT_EQ(result, CMD_OK);
  return std::unique_ptr<CLayerBitmap>(
      static_cast<CLayerBitmap*>(const_cast<void*>(frame.command.GetOutput().GetPtr(SAVB_BITMAP))));
}

// The share of pixels whose channels differ by more than the tolerance.
double DifferentShare(const Bitmap& a, const Bitmap& b, int tolerance) {
  EXPECT_EQ(a.GetWidth(), b.GetWidth());
  EXPECT_EQ(a.GetHeight(), b.GetHeight());
  EXPECT_EQ(a.GetType(), b.GetType());
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetType() != b.GetType()) return 1;
  const int channels = a.GetType() == BITMAP_RGBA ? 4 : 3;
  long long different = 0;
  for (int y = 0; y < a.GetHeight(); ++y) {
    const auto* p = static_cast<const unsigned char*>(const_cast<Bitmap&>(a).GetLine(y));
    const auto* q = static_cast<const unsigned char*>(const_cast<Bitmap&>(b).GetLine(y));
    for (int x = 0; x < a.GetWidth(); ++x) {
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs |= std::abs(int(p[x * channels + c]) - int(q[x * channels + c])) > tolerance;
      different += differs;
    }
  }
  return double(different) / double(a.GetWidth() * a.GetHeight());
}

// The share of pixels that are not the white background.
double DrawnShare(const Bitmap& image) {
  const int channels = image.GetType() == BITMAP_RGBA ? 4 : 3;
  long long drawn = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const auto* p = static_cast<const unsigned char*>(const_cast<Bitmap&>(image).GetLine(y));
    for (int x = 0; x < image.GetWidth(); ++x) drawn += p[x * channels] < 200 || p[x * channels + 1] < 200;
  }
  return double(drawn) / double(image.GetWidth() * image.GetHeight());
}

C3DRendererBase* FixedPipeline(C3DView* view, unsigned int) { return new C3DRendererOpenGL2(view); }

class SaveAsBitmapImages : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = TwoBoxes();
    frame.SetCurrentScene(scene, true);
    CCustomData& params = frame.command.GetCustomData();
    params.SetUInt(SAVB_POSITION, 1);
    params.SetUInt(SAVB_WIDTH, 100);
    params.SetUInt(SAVB_HEIGHT, 70);
  }
  void TearDown() override {
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
  BitmapFrame frame;
  C3DScene* scene = nullptr;
};

}  // namespace

TEST_F(SaveAsBitmapImages, AnImageBeyondTheTargetLimitIsRenderedInTilesAsInOnePiece) {
  struct Case {
    bool smooth;
    unsigned int limit;
  };
  // The OpenGL 3 renderer, then the fixed-pipeline one.
  for (const C3DRendererFactory factory : {C3DRendererFactory(nullptr), C3DRendererFactory(&FixedPipeline)})
  for (const Case& c : {Case{false, 64}, Case{false, 33}, Case{true, 64}, Case{true, 90}}) {
    SetRendererFactory(factory);
    SCOPED_TRACE(testing::Message() << "fixed pipeline " << (factory != nullptr) << " smooth " << c.smooth
                                    << " limit " << c.limit);
    frame.command.GetCustomData().SetBool(SAVB_SMOOTH, c.smooth);
    frame.command.SetTileLimit(4096);
    const std::unique_ptr<CLayerBitmap> whole = ScriptImage(frame, 0);
    frame.command.SetTileLimit(c.limit);
    const std::unique_ptr<CLayerBitmap> tiled = ScriptImage(frame, 0);
    ASSERT_TRUE(whole && tiled);
    const Bitmap& a = *whole->GetLayer(0);
    const Bitmap& b = *tiled->GetLayer(0);
    ASSERT_EQ(b.GetWidth(), 100);
    ASSERT_EQ(b.GetHeight(), 70);
    EXPECT_GT(DrawnShare(a), 0.1);
    // Only a few edge pixels may round differently.
    EXPECT_LT(DifferentShare(a, b, 24), 0.01);
    SetRendererFactory(nullptr);
  }
}

TEST_F(SaveAsBitmapImages, TheTurntableTurnsTheCameraByTheAmplitudeOverTheImageCount) {
  CCustomData& params = frame.command.GetCustomData();
  params.SetBool(SAVB_SMOOTH, 0);
  // The quarter and the half turns of the front view are the side and back views.
  std::map<unsigned int, std::unique_ptr<CLayerBitmap>> views;
  for (unsigned int position : {1u, 2u, 3u, 4u}) {
    params.SetUInt(SAVB_POSITION, position);
    views[position] = ScriptImage(frame, 0);
  }
  params.SetUInt(SAVB_POSITION, 1);
  params.SetBool(SAVB_ANIMATED, 1);
  struct Case {
    unsigned int images, amplitude, movement, index, position;
  };
  const Case cases[] = {
      // 12 images of a full turn are 30 degrees apart: the third is a
      // quarter turn, towards the right or the left.
      {12, 360, 0, 3, 4}, {12, 360, 0, 6, 2}, {12, 360, 1, 3, 3}, {12, 360, 0, 9, 3},
      {4, 180, 0, 2, 4}, {8, 360, 1, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.images << " images, image " << c.index);
    params.SetUInt(SAVB_IMAGES, c.images);
    params.SetUInt(SAVB_AMPLITUDE, c.amplitude);
    params.SetUInt(SAVB_MOVEMENT, c.movement);
    for (unsigned int limit : {4096u, 48u}) {
      frame.command.SetTileLimit(limit);
      const std::unique_ptr<CLayerBitmap> turned = ScriptImage(frame, c.index);
      ASSERT_TRUE(turned);
      EXPECT_LT(DifferentShare(*turned->GetLayer(0), *views[c.position]->GetLayer(0), 24), 0.01) << limit;
      // The neighbouring views are not it.
      for (const auto& [position, other] : views)
        if (position != c.position) {
          EXPECT_GT(DifferentShare(*turned->GetLayer(0), *other->GetLayer(0), 24), 0.02);
        }
    }
  }
}

TEST(SaveAsBitmap, ThePointOfViewAndRenderModeChooseTheViewSettings) {
  struct Case {
    unsigned int position;
    unsigned int direction;
    unsigned int mode;
    unsigned long long flags;
  };
  const Case cases[] = {
      {0, 7, 0, 0x1}, {1, 5, 1, 0x2}, {2, 6, 2, 0x200002}, {3, 1, 3, 0x100002},
      {4, 2, 4, 0x300002}, {5, 3, 9, 0x100002}, {6, 4, 3, 0x100002}, {7, 7, 3, 0x100002}, {8, 5, 3, 0x100002},
  };
  C3DSaveAsBitmap command;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    command.GetCustomData().SetUInt(SAVB_POSITION, c.position);
    command.GetCustomData().SetUInt(SAVB_RENDER_MODE, c.mode);
    const GlViewSettings settings = command.BuildSettings(nullptr);
    EXPECT_EQ(unsigned(settings.direction), c.direction);
    EXPECT_EQ(settings.viewFlags & 0x30000F, c.flags);
    // The current camera is taken as it is, another direction is applied.
    const bool keep = c.direction == 7;
    EXPECT_EQ((settings.changeMask & 1) != 0, keep);
    EXPECT_EQ((settings.changeMask & 8) != 0, !keep);
    EXPECT_EQ(settings.changeMask & 0x414, 0x414u);
  }
}

TEST(SaveAsBitmap, AScriptGetsOneImageOfTheTurntableAndTheCountToAskFor) {
  BitmapFrame frame;
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"cube", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, 0, 1));
  frame.SetCurrentScene(scene, true);
  CCustomData& params = frame.command.GetCustomData();
  params.SetBool(SAVB_ANIMATED, 1);
  params.SetUInt(SAVB_WIDTH, 64);
  params.SetUInt(SAVB_HEIGHT, 48);
  frame.command.GetInputData().SetUInt(SAVB_IMAGE_INDEX, 3);
  frame.GetCommands()->SetScriptMode(2);
  EXPECT_EQ(frame.command.OnApplyCommand(scene), CMD_OK);
  frame.GetCommands()->SetScriptMode(0);
  unsigned int count = 0;
  EXPECT_TRUE(frame.command.GetOutput().GetUInt(SAVB_IMAGE_COUNT, count));
  EXPECT_EQ(count, 12u);
  auto* image = static_cast<CLayerBitmap*>(const_cast<void*>(frame.command.GetOutput().GetPtr(SAVB_BITMAP)));
  ASSERT_NE(image, nullptr);
  // Rendered at twice the size and halved.
  EXPECT_EQ(image->GetLayer(0)->GetWidth(), 64);
  EXPECT_EQ(image->GetLayer(0)->GetHeight(), 48);
  delete image;
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(SaveAsBitmap, CancellingTheFileDialogAfterRenderingReturnsCancelled) {
  BitmapFrame frame;
  C3DScene* scene = new C3DScene;
  frame.SetCurrentScene(scene, true);
  frame.command.GetCustomData().SetUInt(SAVB_WIDTH, 32);
  frame.command.GetCustomData().SetUInt(SAVB_HEIGHT, 24);
  EXPECT_EQ(frame.command.OnApplyCommand(scene), CMD_CANCELLED);
  // A size no writer takes is refused before any rendering.
  frame.command.GetCustomData().SetUInt(SAVB_WIDTH, 0);
  EXPECT_EQ(frame.command.OnApplyCommand(scene), CMD_NOT_APPLIED);
  // So is an image too large to hold, however it would be tiled.
  for (const auto& [width, height] : {std::pair{32769u, 16u}, std::pair{16384u, 8192u}, std::pair{8193u, 8192u}}) {
    frame.command.GetCustomData().SetUInt(SAVB_WIDTH, width);
    frame.command.GetCustomData().SetUInt(SAVB_HEIGHT, height);
    EXPECT_EQ(frame.command.OnApplyCommand(scene), CMD_NOT_APPLIED) << width << " x " << height;
  }
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(SaveAsBitmap, TheSummaryListsTheParameters) {
  C3DSaveAsBitmap command;
  String text;
  EXPECT_EQ(command.OnGetHelp(HELP_NO_PARAMETERS, text), 1);
  EXPECT_EQ(std::wstring(text), L"Color: 255 255 255\nAnti-aliasing: Yes\nRender mode: Smooth\nPoint of view: Current\n"
                                L"Image size: 720 568\nAnimated: No\n");
  command.GetCustomData().SetBool(SAVB_ANIMATED, 1);
  command.GetCustomData().SetUInt(SAVB_MOVEMENT, 2);
  command.GetCustomData().SetULongInt(SAVB_BACKGROUND, 0x0000FF);
  command.OnGetHelp(HELP_NO_PARAMETERS, text);
  EXPECT_EQ(std::wstring(text).substr(0, 19), L"Color: 255 0 0\nAnti");
  EXPECT_NE(std::wstring(text).find(L"12 images\nDirection: Vertical (towards the top)\nAmplitude: 360"),
            std::wstring::npos);
}
