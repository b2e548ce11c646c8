// Saving the scene as an image: the render settings the parameters give,
// the images of a script run and of a turntable, and a cancelled file
// dialog after rendering.
#include <gtest/gtest.h>

#include "3dqorl/objects/primitives.h"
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
    GetCommands()->AddCommand(&command, nullptr);
    command.OnInitCommand(this);
  }
  ~BitmapFrame() override {
    GetCommands()->RemoveCommands();
    SetViewer(nullptr);
    DestroyWindow();
  }
  void PostNcDestroy() override {}
  C3DView view;
  C3DSaveAsBitmap command;
};

}  // namespace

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
