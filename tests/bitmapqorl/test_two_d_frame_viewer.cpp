// The 2D frame viewer and its view on the window layer: the settings word
// and its profile keys, loading files, layers and frames, the zoom policy
// with auto fit, the wheel and resizing, fast drawing on the virtual clock,
// transparency display, animation steps, the temporary tools held by keys,
// the status panes, the save question and the frame's command states.
#include <gtest/gtest.h>

#include <fstream>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/win32/window_input.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/profile_utils.h"
#include "bitmap_test_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;
using command_test::BoxAnswers;
using command_test::Pump;
using command_test::TestCommand;
using command_test::Text;

// A layered bitmap of that many RGBA layers of width x height.
CLayerBitmap* Layered(int layers, int width, int height) {
  // The caller owns the returned bitmap. The tests hand it straight to SetCurrentBitmap and do not
  // delete it themselves.
  auto* bitmap = new CLayerBitmap;
  for (int i = 0; i < layers; ++i) bitmap->AddLayer(FilledBitmap<rgbaBitmap>(width, height, rgbaPixel{10, 20, 30, 0}));
  return bitmap;
}

// Sends one wheel event per notch, positive for zooming in, negative for out: -3 gives three
// events of -WHEEL_DELTA. The cursor is first put over the view, at client point (100, 80) turned
// into screen coordinates. Pumping after each event lets the viewer finish one zoom step before
// the next arrives.
void Wheel(CWnd& view, int notches) {
  POINT at{100, 80};
  view.ClientToScreen(&at);
  command_test::MouseInput(at.x, at.y, 0);
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = at.x;
    in.mi.dy = at.y;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    in.mi.mouseData = DWORD(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
    SendInput(1, &in, sizeof(INPUT));
    Pump();
  }
}

// Sends a single press or release, so a test that presses a key must also release it, or the key
// stays down for what follows.
void Key(WORD vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(INPUT));
  Pump();
}

using Viewer2D = ViewerTest;

TEST_F(Viewer2D, AFreshProfileGivesSettingsThreeAndOnlyTheLowSixteenBitsAreStored) {
  TestViewer viewer;
  EXPECT_EQ(viewer.GetSettings() & 0xFFFF, 3u);
  EXPECT_EQ(C2DFrameViewer::GetDefaultSettings(), 3u);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 40, 30), 0), 0), 0xFFFFFFFFu);
  viewer.SetSettingsFlag(SETTINGS2D_FITTED, true);  // transient: nothing written
  EXPECT_EQ(viewer.Stored(), 0xFFFFFFFFu);
  // A device preview makes CanShowAlphaChannel false, so it is cleared before the question is
  // asked.
  viewer.SetPreviewNTBitmap(nullptr, false);
  ASSERT_TRUE(viewer.CanShowAlphaChannel());
  viewer.ShowAlphaChannel(true);
  EXPECT_TRUE(viewer.IsAlphaChannelShown());
  EXPECT_EQ(viewer.Stored(), 0x403u);  // without 0x40000
  viewer.SetSettingsFlag(SETTINGS2D_NO_SHIFT_ZOOM, true);
  EXPECT_EQ(viewer.Stored(), 0x403u);
  // With 1 as second argument the flag is added to the stored word: 0x403 becomes 0x407. The form
  // with one argument below replaces the whole word and keeps its low half, so 0x12345 is stored
  // as 0x2345.
  C2DFrameViewer::ModifyDefaultSettings(SETTINGS2D_ZOOM_LOCK, 1);
  EXPECT_EQ(viewer.Stored(), 0x407u);
  C2DFrameViewer::ModifyDefaultSettings(0x12345u);
  EXPECT_EQ(viewer.Stored(), 0x2345u);
}

TEST_F(Viewer2D, LoadingTheSameFileLayerAndFrameAgainChangesNothing) {
  TestViewer viewer;
  const String path = Image("a.png", 40, 30);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(path, 0), 0), 0xFFFFFFFFu);
  // The pointers are kept, not just the sizes, because the same objects after the second load show
  // that nothing was rebuilt.
  CLayerBitmap* shown = viewer.GetCurrentBitmap();
  NTBitmap* device = viewer.GetDisplayedBitmap();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetWidth(), 40);
  EXPECT_TRUE(viewer.LoadCurrentBitmap(path, 0, 0));
  EXPECT_EQ(viewer.GetCurrentBitmap(), shown);
  EXPECT_EQ(viewer.GetDisplayedBitmap(), device);
  // A file that cannot be read leaves the image on screen.
  EXPECT_FALSE(viewer.LoadCurrentBitmap(folder.Path("missing.png"), 0, 0));
  EXPECT_EQ(viewer.GetCurrentBitmap(), shown);
  EXPECT_EQ(Text(viewer.GetCurrentFilePath().GetFileName()), Text(path));
  // The empty path clears the image.
  EXPECT_FALSE(viewer.LoadCurrentBitmap(String(), 0, 0));
  // Both this call and the one with the missing file return false, yet only this one drops the
  // image. The return value alone does not tell whether a bitmap is still current. A layer of
  // 0xFFFFFFFF means there is none.
  EXPECT_EQ(viewer.GetCurrentBitmap(), nullptr);
  EXPECT_EQ(viewer.GetCurrentLayer(), 0xFFFFFFFFu);
}

TEST_F(Viewer2D, TheFirstImageIsFittedWithoutEnlargingAndAResizeRefitsUntilTheUserZooms) {
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("big.png", 800, 600), 0), 0), 0xFFFFFFFFu);
  const float fitted = viewer.GetZoom();
  EXPECT_LT(fitted, 1.0f);
  EXPECT_TRUE(viewer.IsSettingsFlagSet(SETTINGS2D_FITTED));
  // Without SWP_NOMOVE the window also goes to (0, 0); only the new size matters here. The pump
  // delivers the messages that the refit depends on.
  viewer.SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER);
  Pump();
  EXPECT_GT(viewer.GetZoom(), fitted);  // refitted to the larger window
  const float refitted = viewer.GetZoom();

  // A zoom by the user clears SETTINGS2D_FITTED, and that flag decides whether the next resize
  // refits. AutoZoom(0) sets it again further down.
  Wheel(*viewer.GetView(), 1);
  EXPECT_FALSE(viewer.IsSettingsFlagSet(SETTINGS2D_FITTED));
  const float wheeled = viewer.GetZoom();
  EXPECT_GT(wheeled, refitted);
  viewer.SetWindowPos(nullptr, 0, 0, 500, 400, SWP_NOZORDER);
  Pump();
  EXPECT_FLOAT_EQ(viewer.GetZoom(), wheeled);  // the user's zoom stays
  viewer.AutoZoom(0);
  EXPECT_TRUE(viewer.IsSettingsFlagSet(SETTINGS2D_FITTED));
  viewer.SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER);
  Pump();
  // Back at 700 x 500 the factor equals the earlier one, so the fit follows from the window and
  // the image and not from the zooms in between.
  EXPECT_FLOAT_EQ(viewer.GetZoom(), refitted);

  // A small image is not enlarged beyond 100 % unless the settings allow it.
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("small.png", 20, 10), 0), 0), 0xFFFFFFFFu);
  // 20 x 10 pixels would fit this window many times over, so exactly 1.0 shows that the cap is at
  // work.
  EXPECT_FLOAT_EQ(viewer.GetZoom(), 1.0f);
}

TEST_F(Viewer2D, ThreeWheelNotchesStepTheZoomThreeStandardStepsUp) {
  TestViewer viewer;
  // Auto fit goes off before the file is opened, so that the zoom starts at 1.0, the value the
  // last check expects to come back to.
  viewer.SetSettingsFlag(SETTINGS2D_AUTO_FIT, false);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 100, 80), 0), 0), 0xFFFFFFFFu);
  // This is a copy of the view's coordinates, so stepping it leaves the view alone. The ratio is
  // asked for again after each SetZoom because it belongs to the zoom reached so far; one ratio
  // applied three times need not give the same result.
  CQorlCoord expected = viewer.GetView()->GetCoord();
  for (int i = 0; i < 3; ++i) expected.SetZoom(expected.GetDefaultRatio(TRUE), 1);
  Wheel(*viewer.GetView(), 3);
  EXPECT_FLOAT_EQ(viewer.GetZoom(), expected.GetZoom());
  EXPECT_GT(viewer.GetZoom(), 1.0f);
  Wheel(*viewer.GetView(), -3);
  EXPECT_FLOAT_EQ(viewer.GetZoom(), 1.0f);
}

TEST_F(Viewer2D, FastDrawingEndsOnTheTimerHalfASecondAfterAZoom) {
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 100, 80, "#00FF0080"), 0), 0), 0xFFFFFFFFu);
  // Opening the file may itself have started fast drawing. Letting that run out first means the
  // checks below measure only the call to Zoom.
  Advance(1100);
  EXPECT_FALSE(viewer.IsFastDrawMode());
  EXPECT_TRUE(viewer.Zoom(2.0f));
  EXPECT_TRUE(viewer.IsFastDrawMode());
  Advance(400);
  EXPECT_TRUE(viewer.IsFastDrawMode());
  // 400 + 700 puts the clock 1100 ms after the zoom. The two checks together only require the mode
  // to end somewhere between 400 and 1100 ms, which leaves room for the timer's own period.
  Advance(700);
  EXPECT_FALSE(viewer.IsFastDrawMode());
  EXPECT_FALSE(viewer.Zoom(2.0f));  // no change, no fast drawing
  EXPECT_FALSE(viewer.IsFastDrawMode());
  // An image drawn with its transparency never draws fast.
  viewer.ShowAlphaChannel(true);
  EXPECT_TRUE(viewer.IsAlphaChannelShown());
  // The factor really changes here, from 2.0 to 0.5, which would start fast drawing if the
  // transparency were not shown.
  viewer.Zoom(0.5f);
  EXPECT_FALSE(viewer.IsFastDrawMode());
}

TEST_F(Viewer2D, PreviewsReplaceTheLayerOnScreenAndGoAway) {
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 40, 30), 0), 0), 0xFFFFFFFFu);
  Bitmap* preview = FilledBitmap<rgbBitmap>(12, 8, rgbPixel{1, 2, 3});
  viewer.SetPreviewBitmap(preview);
  EXPECT_EQ(viewer.GetDisplayedBitmap()->GetWidth(), 12);
  // The viewer must let go of the preview before the test deletes it, as the bitmap still belongs
  // to the test.
  viewer.InvalidateCurrentBitmap();  // releases the preview
  EXPECT_EQ(viewer.GetDisplayedBitmap()->GetWidth(), 40);
  preview->Delete();

  auto* device = new NTBitmap;
  device->Create(16, 16, 32);
  viewer.SetPreviewNTBitmap(device, true);
  EXPECT_TRUE(viewer.IsSettingsFlagSet(SETTINGS2D_PREVIEW));
  EXPECT_FALSE(viewer.CanShowAlphaChannel());
  // The device bitmap is shown as it is, not copied: the same pointer comes back.
  EXPECT_EQ(viewer.GetDisplayedBitmap(), device);
  viewer.SetPreviewNTBitmap(nullptr, false);
  EXPECT_FALSE(viewer.IsSettingsFlagSet(SETTINGS2D_PREVIEW));
  EXPECT_EQ(viewer.GetDisplayedBitmap()->GetWidth(), 40);
}

TEST_F(Viewer2D, LayersAndTheLayerPane) {
  TestViewer viewer;
  CXArray<unsigned int, unsigned int> layers;
  EXPECT_EQ(viewer.GetLayers(layers, ALL_LAYERS), 0);
  viewer.SetCurrentBitmap(Layered(3, 640, 480), 2);
  EXPECT_EQ(viewer.GetLayers(layers, ALL_LAYERS), 3);
  // Packs the three indices into one number to check their order at once: 0 + 1 * 10 + 2 * 100 =
  // 210.
  EXPECT_EQ(layers[0] + layers[1] * 10 + layers[2] * 100, 210u);
  // The array is refilled, not appended to. Otherwise layers[0] would still be 0 from the call
  // before.
  EXPECT_EQ(viewer.GetLayers(layers, CURRENT_LAYER), 1);
  EXPECT_EQ(layers[0], 2u);
  ASSERT_NE(viewer.GetStatusBar(), nullptr);
  const std::wstring text = Text(viewer.GetStatusBar()->GetPaneText(0));
  // Compares the first line with its line break. If there were no break, find would give npos,
  // npos + 1 wraps to 0, and the empty string would fail the comparison.
  EXPECT_EQ(text.substr(0, text.find(L'\n') + 1), L"Layer 2 : 640 x 480 pixels\n");
  EXPECT_GT(text.size(), text.find(L'\n') + 1);  // the layer's kind follows
  // Fewer layers: layer 0.
  viewer.SetCurrentBitmap(Layered(1, 20, 10), 0xFFFFFFFFu);
  EXPECT_EQ(viewer.GetCurrentLayer(), 0u);
  EXPECT_EQ(Text(viewer.GetStatusBar()->GetPaneText(0)).substr(0, 9), L"Layer 0 :");
  // A null bitmap is ignored and the previous one stays. Clearing the image goes through
  // LoadCurrentBitmap with an empty path.
  viewer.SetCurrentBitmap(nullptr, 0);  // nothing
  EXPECT_NE(viewer.GetCurrentBitmap(), nullptr);
}

TEST_F(Viewer2D, TheZoomPaneShowsTheFactorAndTheLockBeforeTheFit) {
  TestViewer viewer;
  viewer.SetSettingsFlag(SETTINGS2D_AUTO_FIT, false);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 100, 80), 0), 0), 0xFFFFFFFFu);
  // With 0 as second argument the value is the zoom itself, so 1.5 must read as 150 %, whereas the
  // wheel test passes 1 along with a ratio.
  viewer.GetView()->GetCoord().SetZoom(1.5f, 0);  // between two steps
  C2DViewerStatusBar& bar = *viewer.GetStatusBar();
  EXPECT_EQ(Text(bar.GetZoomText()), L"Zoom 150 %");
  struct Case {
    unsigned int settings;
    unsigned int icon;
  };
  for (const Case& c : {Case{0, 0u}, Case{SETTINGS2D_AUTO_FIT, 7184u}, Case{SETTINGS2D_ZOOM_LOCK, 7185u},
                        Case{SETTINGS2D_AUTO_FIT | SETTINGS2D_ZOOM_LOCK, 7185u}}) {
    // Both flags are cleared first because setting one leaves the other as the previous case had
    // it. The first case then sets nothing and expects no icon.
    viewer.SetSettingsFlag(SETTINGS2D_AUTO_FIT | SETTINGS2D_ZOOM_LOCK, false);
    viewer.SetSettingsFlag(c.settings, true);
    EXPECT_EQ(bar.GetZoomIcon(), c.icon) << c.settings;
  }
  ASSERT_EQ(bar.GetPaneCount(), 4);
  EXPECT_EQ(bar.GetPaneWidth(0), 160);
  EXPECT_EQ(bar.GetPaneStyle(1), SBPS_OWNERDRAW);
  EXPECT_EQ(bar.GetPaneWidth(1), 85);
}

TEST_F(Viewer2D, TheZoomLockRestoresTheSavedZoomOnFirstDisplay) {
  // This replaces the whole stored word, leaving the lock as the only default flag.
  C2DFrameViewer::ModifyDefaultSettings(SETTINGS2D_ZOOM_LOCK);
  // The saved factor has to be in the profile before OnFirstDisplay, which reads it. No file is
  // opened in this test, so the restore does not need an image.
  EXPECT_EQ(WriteProfileFloat(VIEWER2D_SECTION, VIEWER2D_ZOOMLOCK, 2.0f), 1);
  TestViewer viewer;
  viewer.SetSettingsFlag(SETTINGS2D_ZOOM_LOCK, true);
  viewer.OnFirstDisplay();
  EXPECT_FLOAT_EQ(viewer.GetZoom(), 2.0f);
  viewer.Zoom(0.5f);
  viewer.SaveZoom();
  float stored = 0;
  // The fallback of 1.0 differs from 0.5, so a missing entry could not pass for the saved zoom.
  EXPECT_EQ(GetProfileFloat(VIEWER2D_SECTION, VIEWER2D_ZOOMLOCK, stored, 1.0f), 1);
  EXPECT_FLOAT_EQ(stored, 0.5f);
}

TEST_F(Viewer2D, HeldKeysRunTheZoomOrTheMoveToolUntilReleased) {
  TestViewer viewer;
  // The viewer's own tools.
  CQorlCommand* zoom = viewer.FindCommand(FCC("ZOOM"));
  CQorlCommand* move = viewer.FindCommand(FCC("MOVE"));
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(move, nullptr);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 100, 80), 0), 0), 0xFFFFFFFFu);
  // The move tool runs first so that the switch to the zoom tool can be seen. On release the
  // viewer returns to the command that was running before the key went down.
  ASSERT_EQ(viewer.RunCommand(move, 0, nullptr), 1);
  // Keyboard input goes to the window with the focus, so the view must have it before the first
  // key is sent.
  viewer.SetActiveWindow();
  viewer.GetView()->SetFocus();

  Key(VK_SHIFT, true);
  Advance(200);
  EXPECT_EQ(viewer.GetCurrentCommand(), zoom);
  Key(VK_SHIFT, false);
  Advance(200);
  EXPECT_EQ(viewer.GetCurrentCommand(), move);

  // The roles are swapped for the space key, which brings in the move tool while the zoom tool is
  // running.
  ASSERT_EQ(viewer.RunCommand(zoom, 0, nullptr), 1);
  Key(VK_SPACE, true);
  Advance(200);
  EXPECT_EQ(viewer.GetCurrentCommand(), move);
  Key(VK_SPACE, false);
  Advance(200);
  EXPECT_EQ(viewer.GetCurrentCommand(), zoom);

  ASSERT_EQ(viewer.RunCommand(move, 0, nullptr), 1);
  viewer.SetSettingsFlag(SETTINGS2D_NO_SHIFT_ZOOM, true);
  Key(VK_SHIFT, true);
  Advance(200);
  EXPECT_EQ(viewer.GetCurrentCommand(), move);
  // Releases the key although nothing is checked afterwards, so that Shift is not left held.
  Key(VK_SHIFT, false);
}

TEST_F(Viewer2D, WithoutAnImageEveryCommandIsDisabledByTheFrame) {
  TestViewer viewer;
  TestCommand tool("VIEW", 77, L"Tool");
  // Enabled beforehand, so that the disabled state below can only come from the frame. A result of
  // 1 goes with the frame disabling the command, 0 with an image being present.
  tool.Enable(true);
  EXPECT_EQ(viewer.UpdateState(&tool), 1);
  EXPECT_FALSE(tool.IsEnabled());
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 10, 10), 0), 0), 0xFFFFFFFFu);
  EXPECT_EQ(viewer.UpdateState(&tool), 0);
  EXPECT_TRUE(tool.IsEnabled());
  // The zoom tool runs on an image that fits: no hint of the Shift key,
  // which would only run the zoom tool again.
  String idle;
  ASSERT_NE(viewer.GetCurrentCommand(), nullptr);
  EXPECT_EQ(viewer.GetCurrentCommand()->GetID(), FCC("ZOOM"));
  viewer.GetIdleMessage(idle);
  EXPECT_EQ(Text(idle), L"");
}

TEST_F(Viewer2D, TheSaveQuestion) {
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 10, 10), 0), 0), 0xFFFFFFFFu);
  EXPECT_EQ(viewer.AskForSave(0, 0), CMD_OK);  // not modified: no question
  struct Case {
    int answer;
    CommandResult result;
    bool modifiedAfter;
  };
  // Yes saves through the viewer's save command.
  for (const Case& c : {Case{IDCANCEL, CMD_CANCELLED, true}, Case{IDYES, CMD_OK, false},
                        Case{IDNO, CMD_OK, false}}) {
    // Set again in each round, because the answers Yes and No both clear the flag. After No the
    // changes count as settled even though nothing was saved.
    viewer.SetModifiedFlag(true);
    BoxAnswers boxes(c.answer);
    EXPECT_EQ(viewer.AskForSave(0, 0), c.result) << c.answer;
    // Exactly one box also means that saving after Yes asks nothing further.
    EXPECT_EQ(boxes.Boxes(), 1);
    EXPECT_EQ(viewer.IsModified(), c.modifiedAfter) << c.answer;
  }
}

TEST_F(Viewer2D, DroppedFilesOpenOnlyWhenTheyAreImages) {
  TestViewer viewer;
  std::ofstream(folder.Host("notes.txt")) << "text";
  CXArray<String> paths;
  paths.Add(folder.Path("notes.txt"));
  viewer.OnDropFiles(paths);
  EXPECT_EQ(viewer.GetFileNbr(), 0u);
  // The text file is still first in the list, so this drop holds three paths and must add two
  // files, skipping the first.
  paths.Add(Image("a.png", 8, 6));
  paths.Add(Image("b.png", 8, 6));
  viewer.OnDropFiles(paths);
  EXPECT_EQ(viewer.GetFileNbr(), 2u);
  EXPECT_EQ(Text(viewer.GetCurrentFileName()), L"a.png");  // the first image becomes current
  EXPECT_EQ(viewer.GetPreferredDropType(3), 2u);
  EXPECT_EQ(viewer.GetPreferredDropType(5), 5u);
}

TEST_F(Viewer2D, AnAnimationWithoutADelayStepsEveryHundredMillisecondsAndWraps) {
  std::list<Magick::Image> frames;
  for (const char* colour : {"red", "green", "blue"}) {
    Magick::Image frame(Magick::Geometry(8, 6), Magick::Color(colour));
    frame.animationDelay(0);
    frames.push_back(frame);
  }
  Magick::writeImages(frames.begin(), frames.end(), folder.Host("anim.gif"));
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(folder.Path("anim.gif"), 0), 0), 0xFFFFFFFFu);
  ASSERT_EQ(viewer.GetCurrentFrameNbr(), 3u);
  if (!viewer.CanPlayVideo()) GTEST_SKIP() << "GIF is not registered as animated";
  // Without this attribute the bitmap carries no delay, and OpenVideo falls back to 100 ms. It has
  // to be removed before the call, since the delay is checked right after it.
  viewer.GetCurrentBitmap()->RemoveAttribute(FCC("ANDE"));
  ASSERT_EQ(viewer.OpenVideo(viewer.GetCurrentBitmap()), 1);
  EXPECT_EQ(viewer.GetAnimationDelay(), 100u);
  // At exactly 100 ms the first frame is still shown; the 10 ms after that bring the step. Each
  // later advance of 110 ms covers one step and no more, so the index goes 1, 2 and then back to
  // 0, as there are three frames.
  Advance(100);
  EXPECT_EQ(viewer.GetCurrentFrame(), 0u);
  Advance(10);
  EXPECT_EQ(viewer.GetCurrentFrame(), 1u);
  Advance(110);
  EXPECT_EQ(viewer.GetCurrentFrame(), 2u);
  Advance(110);
  EXPECT_EQ(viewer.GetCurrentFrame(), 0u);
  EXPECT_TRUE(viewer.IsAnimationPlaying());
  EXPECT_EQ(viewer.CloseVideo(0, 0), 1);
  EXPECT_FALSE(viewer.IsAnimationPlaying());
}

}  // namespace
