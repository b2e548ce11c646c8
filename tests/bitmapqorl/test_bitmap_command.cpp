// Image commands: run by id from code in place or into a new bitmap, with
// the command's parameters restored and failures reported; inside the
// viewer, where a failure keeps the image and a result with fewer layers
// shows layer 0; the layers a command works on; and the viewer preview
// computed from a copy of the current layer with undo recording locked.
#include <gtest/gtest.h>

#include <memory>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/bitmap_dialog.h"
#include "platform/win32/dialog_manager.h"
#include "bitmap_test_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;
using command_test::BoxAnswers;
using command_test::Pump;

constexpr unsigned int kParam = FCC("LEVL");

int Param(const CQorlCommand& command) {
  int value = 0;
  command.GetCustomData().GetInt(kParam, value, 0);
  return value;
}

// Sets the red of every layer to the parameter 'LEVL', in place or into a
// new bitmap of one layer, or fails.
class LevelCommand : public CBitmapCommand {
 public:
  enum Mode { IN_PLACE, NEW_BITMAP, FAIL };
  explicit LevelCommand(Mode mode) : m_mode(mode) { SetOptions(0); }
  CXTString<wchar_t> GetName() const override { return L"Level"; }
  CCommandID GetCommandID() const override {
    return CCommandID(FCC("TEST"), FCC("TEST"), FCC("INTE"), FCC("MODI"), FCC("LEVL"), 1);
  }
  unsigned int GetOptions() const override { return 0; }
  void SetOptions(unsigned int) {}
  CommandResult OnApplyCommand(CLayerBitmap* input, CLayerBitmap*& output) override {
    ++calls;
    undoAllowedDuringApply = GetCommandMgr() != nullptr && GetCommandMgr()->CanStoreUndoRedo();
    const uint8_t level = uint8_t(Param(*this));
    if (m_mode == FAIL) return CMD_NOT_APPLIED;
    CLayerBitmap* target = input;
    if (m_mode == NEW_BITMAP) {
      target = new CLayerBitmap;
      target->AddLayer(input->GetLayer(0)->Copy());
      output = target;
    }
    for (int n = 0; n < target->GetLayersNumber(0x0FFFFFFF); ++n) {
      auto* b = static_cast<rgbaBitmap*>(target->GetLayer(unsigned(n)));
      for (size_t i = 0; i < b->GetPixelCount(); ++i) b->GetPixels()[i].r = level;
    }
    return CMD_OK;
  }
  int calls = 0;
  bool undoAllowedDuringApply = true;

 private:
  Mode m_mode;
};

CLayerBitmap* Layers(int count) {
  auto* image = new CLayerBitmap;
  for (int n = 0; n < count; ++n) image->AddLayer(FilledBitmap<rgbaBitmap>(4, 3, rgbaPixel{9, 0, 0, 0}));
  return image;
}
uint8_t Red(const Bitmap* layer) { return static_cast<const rgbaBitmap*>(layer)->GetPixels()[0].r; }

// The command's own parameter record (its identity included) with the level.
CCustomData Level(const CQorlCommand& command, int value) {
  CCustomData data;
  command.GetParameters(data);
  data.SetInt(kParam, value);
  return data;
}

class ImageCommand : public ViewerTest {
 protected:
  // A viewer with the command registered.
  void Register(TestViewer& viewer, LevelCommand& command) {
    viewer.GetCommands()->AddCommand(&command, nullptr);
    viewer.GetCommands()->InitCommands(CXTString<wchar_t>(), CXTString<wchar_t>());
    command.GetCustomData().SetInt(kParam, 5);
  }
};

TEST_F(ImageCommand, FromCodeInPlaceOrIntoANewBitmapWithTheParametersRestored) {
  TestViewer viewer;
  struct Case {
    LevelCommand::Mode mode;
    bool same;
  };
  for (const Case& c : {Case{LevelCommand::IN_PLACE, true}, Case{LevelCommand::NEW_BITMAP, false}}) {
    LevelCommand command(c.mode);
    Register(viewer, command);
    std::unique_ptr<CLayerBitmap> image(Layers(2));
    CLayerBitmap* result = ApplyBitmapCommand(viewer.GetCommands(), FCC("LEVL"), image.get(), Level(command, 40));
    ASSERT_NE(result, nullptr) << c.mode;
    EXPECT_EQ(result == image.get(), c.same);
    EXPECT_EQ(Red(result->GetLayer(0)), 40);
    EXPECT_EQ(Red(image->GetLayer(0)), c.same ? 40 : 9);  // a new result leaves the input alone
    if (!c.same) delete result;
    EXPECT_EQ(Param(command), 5);
    EXPECT_EQ(command.GetInputData().GetPtr(BITMAP_COMMAND_IO), nullptr);
    viewer.GetCommands()->RemoveCommands();
  }
}

TEST_F(ImageCommand, AMissingOrFailingCommandIsReportedAndGivesNothing) {
  TestViewer viewer;
  LevelCommand command(LevelCommand::FAIL);
  Register(viewer, command);
  std::unique_ptr<CLayerBitmap> image(Layers(1));
  {
    BoxAnswers boxes(IDOK);
    EXPECT_EQ(ApplyBitmapCommand(viewer.GetCommands(), FCC("NONE"), image.get(), Level(command, 1)), nullptr);
    EXPECT_EQ(boxes.Boxes(), 1);
    EXPECT_EQ(command.calls, 0);
    EXPECT_EQ(ApplyBitmapCommand(nullptr, FCC("LEVL"), image.get(), Level(command, 1)), nullptr);
  }
  BoxAnswers boxes(IDOK);
  EXPECT_EQ(ApplyBitmapCommand(viewer.GetCommands(), FCC("LEVL"), image.get(), Level(command, 70)), nullptr);
  EXPECT_EQ(boxes.Boxes(), 1);
  EXPECT_EQ(command.calls, 1);
  EXPECT_EQ(Param(command), 5);
  EXPECT_EQ(Red(image->GetLayer(0)), 9);
  viewer.GetCommands()->RemoveCommands();
}

TEST_F(ImageCommand, InTheViewerAFailureKeepsTheImageAndFewerLayersShowLayerZero) {
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 4, 3), 0), 0), 0xFFFFFFFFu);
  viewer.SetCurrentBitmap(Layers(3), 2);
  CLayerBitmap* shown = viewer.GetCurrentBitmap();
  {
    LevelCommand failing(LevelCommand::FAIL);
    Register(viewer, failing);
    Bitmap* preview = FilledBitmap<rgbBitmap>(2, 2, rgbPixel{1, 1, 1});
    viewer.SetPreviewBitmap(preview);
    preview->Delete();
    EXPECT_EQ(failing.ApplyCommand(), CMD_NOT_APPLIED);
    EXPECT_EQ(viewer.GetCurrentBitmap(), shown);
    EXPECT_EQ(viewer.GetCurrentLayer(), 2u);
    EXPECT_EQ(viewer.GetDisplayedBitmap()->GetWidth(), 4);  // the preview is gone
    viewer.GetCommands()->RemoveCommands();
  }
  LevelCommand fresh(LevelCommand::NEW_BITMAP);
  Register(viewer, fresh);
  EXPECT_EQ(fresh.ApplyCommand(), CMD_OK);
  EXPECT_NE(viewer.GetCurrentBitmap(), shown);
  EXPECT_EQ(viewer.GetCurrentLayer(), 0u);
  EXPECT_EQ(Red(viewer.GetCurrentLayerBitmap()), 5);
  // Outside a viewer there is nothing to work on.
  LevelCommand alone(LevelCommand::IN_PLACE);
  EXPECT_EQ(alone.ApplyCommand(), CMD_NOTHING_TO_DO);
  viewer.GetCommands()->RemoveCommands();
}

TEST_F(ImageCommand, LayersToWorkOnAndThePreview) {
  TestViewer viewer;
  LevelCommand command(LevelCommand::IN_PLACE);
  Register(viewer, command);
  viewer.SetCurrentBitmap(Layers(3), 2);
  CXArray<unsigned int, unsigned int> layers;
  EXPECT_EQ(command.GetLayers(viewer.GetCurrentBitmap(), layers, ACTIVE_LAYER), 1);
  EXPECT_EQ(layers[0], 2u);
  std::unique_ptr<CLayerBitmap> other(Layers(3));
  EXPECT_EQ(command.GetLayers(other.get(), layers, CURRENT_LAYER), 1);
  EXPECT_EQ(layers[0], 0u);
  EXPECT_EQ(command.GetLayers(other.get(), layers, ALL_LAYERS), 3);

  EXPECT_EQ(command.Preview(0), CMD_OK);
  EXPECT_FALSE(command.undoAllowedDuringApply);
  EXPECT_TRUE(viewer.GetCommands()->CanStoreUndoRedo());
  EXPECT_EQ(Red(viewer.GetCurrentLayerBitmap()), 9);  // the image itself is untouched
  std::vector<uint8_t> rows;
  ASSERT_TRUE(viewer.GetDisplayedBitmap()->GetRows(rows));
  EXPECT_EQ(rows[2], 5);  // red of the preview on screen (blue, green, red)
  EXPECT_EQ(command.Preview(1), CMD_OK);
  ASSERT_TRUE(viewer.GetDisplayedBitmap()->GetRows(rows));
  EXPECT_EQ(rows[2], 9);
  viewer.GetCommands()->RemoveCommands();
}

TEST_F(ImageCommand, TheDialogFromCodeStartsFromTheCommandsOwnParametersForAnotherCommandsRecord) {
  TestViewer viewer;
  LevelCommand command(LevelCommand::IN_PLACE);
  Register(viewer, command);
  LevelCommand other(LevelCommand::IN_PLACE);
  CCustomData foreign;
  foreign.SetUInt(FCC("COID"), FCC("OTHR"));
  foreign.SetInt(kParam, 99);
  ASSERT_FALSE(command.AreParametersValid(foreign));
  BoxAnswers boxes(IDOK);
  ShowBitmapCommandDialog(viewer.GetCommands(), FCC("LEVL"), foreign);
  int value = 0;
  foreign.GetInt(kParam, value, 0);
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(command.AreParametersValid(foreign));
  EXPECT_EQ(Param(command), 5);
  EXPECT_EQ(command.calls, 0);  // the dialog alone: nothing applied
  CCustomData none;
  EXPECT_EQ(ShowBitmapCommandDialog(viewer.GetCommands(), FCC("NONE"), none), 0);
  viewer.GetCommands()->RemoveCommands();
}

const DialogTemplate& LevelTemplate() {
  static const DialogTemplate dialog = {
      DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 40, 40, 120, 50, L"Level", L"MS Shell Dlg", 8,
      {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 8, 30, 45, 14, IDOK, WC_BUTTON, L"OK"}}};
  return dialog;
}

class LevelDlg : public CBitmapDlg {
 public:
  explicit LevelDlg(CBitmapCommand* command) : CBitmapDlg(1, command, nullptr) {
    m_lpDialogTemplate = &LevelTemplate();
  }
  using CBitmapDlg::ParametersModified;
};

TEST_F(ImageCommand, ABurstOfChangesGivesOnePreviewAfterTheQuietTime) {
  TestViewer viewer;
  LevelCommand command(LevelCommand::IN_PLACE);
  Register(viewer, command);
  viewer.SetCurrentBitmap(Layers(1), 0);
  auto* dialog = new LevelDlg(&command);
  dialog->EnablePreview(1, 50);
  EXPECT_EQ(dialog->GetPreviewDelay(), 100u);  // never under 100 ms
  dialog->EnablePreview(1, 1000);
  ASSERT_EQ(dialog->OpenDialog(1, 0), 1);
  Advance(1000);
  const int first = command.calls;  // the preview asked for when enabled
  EXPECT_EQ(first, 1);
  for (int i = 0; i < 3; ++i) {
    dialog->InvalidatePreview();
    Advance(300);
  }
  const int before = command.calls;
  EXPECT_EQ(before, first);
  Advance(600);  // 900 ms after the last change
  EXPECT_EQ(command.calls, before);
  Advance(600);  // 1500 ms after it
  EXPECT_EQ(command.calls, before + 1);
  Advance(2000);
  EXPECT_EQ(command.calls, before + 1);  // one preview for the burst
  dialog->EnablePreview(0);
  EXPECT_EQ(dialog->GetPreviewFlags() & BITMAPDLG_PREVIEW, 0u);
  dialog->DestroyDialog();
  Pump();
  viewer.GetCommands()->RemoveCommands();
}

// A dialog whose control shows level 7: previews are computed with what
// the open dialogs show, the command's own value staying; and the viewer's
// move to another layer previews again.
class ShownLevelDlg : public LevelDlg {
 public:
  using LevelDlg::LevelDlg;
  void SaveData(CCustomData& data) override { data.SetInt(kParam, 7); }
};

TEST_F(ImageCommand, PreviewsUseTheOpenDialogsValuesAndFollowTheCurrentLayer) {
  TestViewer viewer;
  LevelCommand command(LevelCommand::IN_PLACE);
  Register(viewer, command);
  viewer.SetCurrentBitmap(Layers(2), 0);
  auto* dialog = new ShownLevelDlg(&command);
  dialog->EnablePreview(1, 100);
  ASSERT_EQ(dialog->OpenDialog(1, 0), 1);
  Advance(300);
  ASSERT_EQ(command.calls, 1);
  std::vector<uint8_t> rows;
  ASSERT_TRUE(viewer.GetDisplayedBitmap()->GetRows(rows));
  EXPECT_EQ(rows[2], 7) << "the preview has the dialog's value";
  EXPECT_EQ(Param(command), 5) << "the command's own value is kept";
  // Another layer on screen: the preview is computed again after the
  // quiet time, and only then.
  Advance(500);
  EXPECT_EQ(command.calls, 1);
  command.OnSetCurrentLayer(viewer.GetCurrentBitmap(), 1);
  EXPECT_NE(dialog->GetPreviewFlags() & BITMAPDLG_PENDING, 0u);
  Advance(300);
  EXPECT_EQ(command.calls, 2);
  dialog->DestroyDialog();
  Pump();
  viewer.GetCommands()->RemoveCommands();
}

}  // namespace

// ---- the progress window of a command in the viewer

#include <chrono>
#include <thread>

#include "bitmapqorl/viewer2d/command_progress.h"
#include "platform/win32/display_x11.h"
#include "tests/support/virtual_display.h"

namespace {

// Reports its progress until it is told to stop (at most ten seconds),
// pressing Escape on the progress window after its first report, as the
// user would; what it saw of the window.
class SlowCommand : public CBitmapCommand {
 public:
  CXTString<wchar_t> GetName() const override { return L"&Slow"; }
  CCommandID GetCommandID() const override {
    return CCommandID(FCC("TEST"), FCC("TEST"), FCC("INTE"), FCC("MODI"), FCC("SLOW"), 1);
  }
  CommandResult OnApplyCommand(CLayerBitmap*, CLayerBitmap*&) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int step = 0; std::chrono::steady_clock::now() < end; ++step) {
      if (!MagickCommandMonitorProgress("Slow/Image", step % 100, 100, nullptr)) return CMD_CANCELLED;
      HWND window = ::FindWindowW(nullptr, L"Computing Slow");
      if (window == nullptr || GetDisplayWindow(window) == 0) continue;
      if (!pressed) {
        shown = true;
        wchar_t status[128] = {};
        ::GetDlgItemTextW(window, IDC_COMMAND_PROGRESS_TEXT, status, 128);
        firstStatus = status;
        viewerEnabled = ::IsWindowEnabled(GetCommandFrameWnd()->m_hWnd) != FALSE;
        pressed = SendDisplayKey(window, VK_ESCAPE);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return CMD_OK;
  }
  bool shown = false;
  bool pressed = false;
  bool viewerEnabled = true;
  std::wstring firstStatus;
};

}  // namespace

TEST_F(ImageCommand, InTheViewerACommandShowsItsProgressWindowWhoseEscapeCancelsIt) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 4, 3), 0), 0), 0xFFFFFFFFu);
  SlowCommand slow;
  viewer.GetCommands()->AddCommand(&slow, nullptr);
  viewer.GetCommands()->InitCommands(CXTString<wchar_t>(), CXTString<wchar_t>());
  EXPECT_EQ(slow.ApplyCommand(), CMD_CANCELLED);
  EXPECT_TRUE(slow.shown) << "\"Computing Slow\" was shown";
  EXPECT_TRUE(slow.pressed);
  EXPECT_NE(slow.firstStatus.find(L"% computed (Slow/Image)"), std::wstring::npos);
  EXPECT_FALSE(slow.viewerEnabled) << "the viewer takes no input meanwhile";
  EXPECT_TRUE(::IsWindowEnabled(viewer.m_hWnd));
  EXPECT_EQ(::FindWindowW(nullptr, L"Computing Slow"), nullptr) << "closed with the command";
  viewer.GetCommands()->RemoveCommands();
}
