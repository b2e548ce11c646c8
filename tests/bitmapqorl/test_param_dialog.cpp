// The filter parameter dialog and its preview control on the window layer:
// the layout for the parameters a filter uses, slider positions and values,
// refused values, the caption, the preview computed once a moment after
// the last change (on the visible part, or in fit mode on the shrunk image
// with the full size given), a dialog without an image, and a filter
// applied through its dialog giving what the filter gives called directly,
// undone back to the original bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/image_undo.h"
#include "bitmapqorl/viewer2d/param_dialog.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/resources.h"
#include "bitmap_test_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;
using command_test::BoxAnswers;
using command_test::Pump;
using command_test::Text;

constexpr unsigned int kLabel = IDS_2D_ZOOM;  // any text of the library


// Sets the red of layer 0 to 'PAR1' x 255; records what it saw and its own
// undo step when applied for real.
class RedLevel : public CBitmapCommand {
 public:
  // The ampersand and the dots are menu marks; the dialog's caption has to drop them and read
  // "Settings of Red Level".
  CXTString<wchar_t> GetName() const override { return L"&Red Level..."; }
  CCommandID GetCommandID() const override {
    return CCommandID(FCC("TEST"), FCC("TEST"), COMMAND_DIALOG, FCC("FTCL"), FCC("REDL"), 1);
  }
  int HasDialog() override { return 1; }
  // The parameters are set up before OpenDialog because the layout depends on which of them are in
  // use. AddDialog comes first too, so that the command knows its dialog and UserValidateDialog
  // can reach it. The pointer kept in opened is not cleared when the dialog closes, so tests use
  // it just while the dialog is up.
  int OnOpenDialog(CLayerBitmap* bitmap) override {
    auto* dialog = new C2DParamDlg(this, bitmap);
    configure(*dialog);
    AddDialog(dialog, 1, 0);
    opened = dialog;
    return dialog->OpenDialog(1, 0);
  }
  // Runs for previews as well as for real, and calls counts both. The layer is changed in place
  // and the second argument is left alone. A missing 'PAR1' counts as 0.
  CommandResult OnApplyCommand(CLayerBitmap* input, CLayerBitmap*&) override {
    ++calls;
    float level = 0;
    GetCustomData().GetFloat(FCC("PAR1"), level, 0.0f);
    // Reset first, so a call without the full width in its parameters leaves 0 and not the number
    // of an earlier run.
    sawWidth = 0;
    GetCustomData().GetUInt(PREVIEW_FULL_WIDTH, sawWidth, 0);
    Bitmap* layer = input->GetLayer(0);
    inputWidth = layer->GetWidth();
    CCommandMgr* manager = GetCommandMgr();
    // The undo step has to be taken before the red is changed and the redo step after it, or both
    // would hold the same picture. Without a manager, or when it cannot store steps, there is no
    // undo object and the redo is skipped with it.
    CLayerUndo* undo = manager != nullptr && manager->CanStoreUndoRedo() ? CLayerUndo::CreateUndoLayer(this, input, 0, 0)
                                                                         : nullptr;
    // Adding 0.5 rounds to the nearest level: 0.37 * 255 = 94.35 gives 94, and 0.8 gives 204.
    SetRed(layer, uint8_t(level * 255.0f + 0.5f));
    if (undo != nullptr) manager->AddUndoRedo(undo, CLayerUndo::CreateRedoLayer(this, input, 0, 0));
    return CMD_OK;
  }
  // Run on a dialog before it is opened; a test replaces it to get another layout. Parameter
  // numbers start at 1, and the last argument is the number of decimals.
  std::function<void(C2DParamDlg&)> configure = [](C2DParamDlg& d) {
    d.InitParamInfo(1, PARAM_FLOAT | PARAM_PERCENT, 0.0, 1.0, 0.5, kLabel, 2);
  };
  C2DParamDlg* opened = nullptr;
  int calls = 0;
  unsigned int sawWidth = 0;
  int inputWidth = 0;
};

// Looks at the control's own style bit. IsWindowVisible would also depend on the parent windows. A
// control that does not exist counts as not visible.
bool Visible(HWND dialog, int id) {
  HWND control = ::GetDlgItem(dialog, id);
  return control != nullptr && (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The outer height of the window, frame included, which is enough to compare two layouts.
int Height(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return int(r.bottom - r.top);
}


// The tests share one path: Open gives the viewer an image and the filter, Show opens the dialog,
// and Slide or Type change a value as a user would. The dialog is cancelled or accepted before the
// test ends, while filter and viewer still exist.
class ParamDialog : public ViewerTest {
 protected:
  // A viewer on an image with the filter registered.
  void Open(TestViewer& viewer, RedLevel& filter, int width = 40, int height = 30) {
    // The viewer takes over the filter, so tests create it with new and never delete it.
    viewer.AddOwnedCommand(&filter, nullptr);  // deleted with the viewer
    // A small file opened, then the picture the test wants in its place.
    ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 4, 4), 0), 0), 0xFFFFFFFFu);
    auto* image = new CLayerBitmap;
    // Red starts at 0x20, a level the sliders in these tests do not produce, so a change of the
    // picture cannot go unnoticed.
    image->AddLayer(FilledBitmap<rgbaBitmap>(width, height, rgbaPixel{0x20, 0x40, 0x60, 0}));
    viewer.SetCurrentBitmap(image, 0);
  }
  // Opens the filter's dialog as the manager does.
  C2DParamDlg* Show(TestViewer& viewer, RedLevel& filter) {
    // EXPECT and not ASSERT, because a fatal assertion can stand only in a function returning
    // void. Tests check the returned pointer themselves.
    EXPECT_EQ(viewer.RunCommand(&filter, RUN_OPEN_DIALOG, nullptr), 1);
    Pump();
    return filter.opened;
  }
  // Setting a trackbar's position by message does not notify its parent, so the scroll message a
  // user's drag would cause is sent by hand.
  static void Slide(C2DParamDlg* dialog, int id, int position) {
    HWND slider = ::GetDlgItem(dialog->m_hWnd, id);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, position);
    ::SendMessageW(dialog->m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), LPARAM(slider));
  }
  // Puts the text in place first and then tells the dialog, which reads the field when it handles
  // the change.
  static void Type(C2DParamDlg* dialog, int id, const wchar_t* text) {
    ::SetDlgItemTextW(dialog->m_hWnd, id, text);
    ::SendMessageW(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), LPARAM(::GetDlgItem(dialog->m_hWnd, id)));
  }
};

TEST_F(ParamDialog, OneFloatSliderShowsOneRowAndMapsPositionsToValues) {
  TestViewer viewer;
  // The viewer owns its commands and deletes them with its window.
  RedLevel& filter = *new RedLevel;
  Open(viewer, filter);
  C2DParamDlg* dialog = Show(viewer, filter);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->m_hWnd, nullptr);
  const HWND hwnd = dialog->m_hWnd;
  EXPECT_TRUE(Visible(hwnd, IDC_PARAM_SLIDER1));
  EXPECT_TRUE(Visible(hwnd, IDC_PARAM_EDIT1));
  // The control ids of the rows follow each other, so adding 1 to 3 reaches the rows this filter
  // does not use.
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(Visible(hwnd, IDC_PARAM_SLIDER1 + i)) << i;
    EXPECT_FALSE(Visible(hwnd, IDC_PARAM_EDIT1 + i)) << i;
  }
  EXPECT_FALSE(Visible(hwnd, IDC_PARAM_CHECK1));
  EXPECT_FALSE(Visible(hwnd, IDC_PARAM_SWATCH1));
  EXPECT_FALSE(Visible(hwnd, IDC_PARAM_HELP));
  EXPECT_TRUE(Visible(hwnd, IDC_PARAM_PREVIEW));
  HWND slider = ::GetDlgItem(hwnd, IDC_PARAM_SLIDER1);
  EXPECT_EQ(::SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 0);
  // Two decimals make 10 * 10 = 100 steps per unit, so the range 0 to 1 becomes 0 to 100 and the
  // default of 0.5 stands at 50. Position 37 gives 37 / 100 = 0.37.
  EXPECT_EQ(::SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(::SendMessageW(slider, TBM_GETPOS, 0, 0), 50);
  wchar_t text[32] = {};
  ::GetDlgItemTextW(hwnd, IDC_PARAM_UNIT1, text, 32);
  // The percent flag adds the unit beside the field; value and text remain the fraction, 0.37 and
  // not 37.
  EXPECT_EQ(std::wstring(text), L"%");
  Slide(dialog, IDC_PARAM_SLIDER1, 37);
  EXPECT_NEAR(dialog->GetValue(1), 0.37, 1e-6);
  ::GetDlgItemTextW(hwnd, IDC_PARAM_EDIT1, text, 32);
  EXPECT_EQ(std::wstring(text), L"0.37");
  CCustomData saved;
  // Only parameters in use are written. GetFloat tells by its result whether the record had the
  // value, which is how the missing 'PAR2' shows.
  dialog->SaveData(saved);
  float value = 0;
  EXPECT_TRUE(saved.GetFloat(FCC("PAR1"), value, 0));
  EXPECT_FLOAT_EQ(value, 0.37f);
  EXPECT_FALSE(saved.GetFloat(FCC("PAR2"), value, 0));  // unused: not written
  // The caption names the command without its marks.
  ::GetWindowTextW(hwnd, text, 32);
  EXPECT_EQ(std::wstring(text), L"Settings of Red Level");
  filter.UserValidateDialog(DIALOG_CANCEL, 1);
  Pump();
}

TEST_F(ParamDialog, TheColourRowGoesWhenUnusedAndStaysForOneColour) {
  TestViewer viewer;
  RedLevel& filter = *new RedLevel;
  Open(viewer, filter);
  int heights[2] = {0, 0};
  for (int colours = 0; colours < 2; ++colours) {
    // The counter is captured by value, since the function is stored in the filter and outlives
    // this pass of the loop.
    filter.configure = [colours](C2DParamDlg& d) {
      d.InitParamInfo(1, PARAM_INT, 0, 200, 10, kLabel, 0);
      if (colours > 0) d.InitColor(1, RGB(1, 2, 3), kLabel);
    };
    C2DParamDlg* dialog = Show(viewer, filter);
    ASSERT_NE(dialog, nullptr);
    // Measured while the dialog is open; it is cancelled at the end of the pass, before the next
    // one opens with the other layout.
    heights[colours] = Height(dialog->m_hWnd);
    EXPECT_EQ(Visible(dialog->m_hWnd, IDC_PARAM_SWATCH1), colours > 0);
    EXPECT_EQ(Visible(dialog->m_hWnd, IDC_PARAM_PICKER1), colours > 0);
    EXPECT_FALSE(Visible(dialog->m_hWnd, IDC_PARAM_SWATCH1 + 1));
    EXPECT_FALSE(Visible(dialog->m_hWnd, IDC_PARAM_COLOR_LABEL1 + 1));
    if (colours > 0) {
      EXPECT_EQ(dialog->GetColor(1), RGB(1, 2, 3));
    }
    filter.UserValidateDialog(DIALOG_CANCEL, 1);
    Pump();
  }
  EXPECT_LT(heights[0], heights[1]);  // without colours the dialog closes up
}

TEST_F(ParamDialog, AValueOutOfRangeIsRefusedAndNotPreviewed) {
  TestViewer viewer;
  RedLevel& filter = *new RedLevel;
  Open(viewer, filter);
  filter.configure = [](C2DParamDlg& d) {
    d.InitParamInfo(1, PARAM_INT, 0, 200, 10, kLabel, 0);
    d.InitParamInfo(2, PARAM_INT, 0, 50, 7, kLabel, 0);
  };
  // A record without 'PAR2' leaves slider 2 at its default.
  filter.GetCustomData().SetInt(FCC("PAR1"), 120);
  C2DParamDlg* dialog = Show(viewer, filter);
  ASSERT_NE(dialog, nullptr);
  EXPECT_DOUBLE_EQ(dialog->GetValue(1), 120);
  EXPECT_DOUBLE_EQ(dialog->GetValue(2), 7);
  // Lets the preview made on opening run first, so that it is not counted as one caused by the
  // typing below.
  Advance(2000);
  const int before = filter.calls;
  // Answers a message box with OK, so a refusal that shows one does not stop the test.
  BoxAnswers boxes(IDOK);
  Type(dialog, IDC_PARAM_EDIT1, L"250");
  Advance(2000);
  EXPECT_EQ(filter.calls, before);
  // The refused 250 lies above the maximum of 200 and leaves the slider on the last good value.
  // The 150 typed next is in range and moves it, so a refusal does not block the field.
  EXPECT_EQ(::SendDlgItemMessageW(dialog->m_hWnd, IDC_PARAM_SLIDER1, TBM_GETPOS, 0, 0), 120);
  Type(dialog, IDC_PARAM_EDIT1, L"150");
  EXPECT_EQ(::SendDlgItemMessageW(dialog->m_hWnd, IDC_PARAM_SLIDER1, TBM_GETPOS, 0, 0), 150);
  filter.UserValidateDialog(DIALOG_CANCEL, 1);
  Pump();
}

TEST_F(ParamDialog, TheControlPreviewsOnceAfterAQuietTimeOnTheVisiblePart) {
  TestViewer viewer;
  RedLevel& filter = *new RedLevel;
  // Larger than the preview control, so that the part shown differs from the whole image.
  Open(viewer, filter, 300, 200);
  C2DParamDlg* dialog = Show(viewer, filter);
  ASSERT_NE(dialog, nullptr);
  CPreviewBitmapControl& preview = dialog->GetPreview();
  EXPECT_NE(preview.GetFlags() & PREVIEW_ENABLED, 0);
  Advance(2000);
  ASSERT_EQ(filter.calls, 1);  // the first preview
  // Only the visible part, at screen size: not the whole image.
  EXPECT_LT(filter.inputWidth, 300);
  EXPECT_GT(filter.inputWidth, 0);
  // Two changes within a second: one preview, 1.2 to 1.7 s after the last.
  Slide(dialog, IDC_PARAM_SLIDER1, 20);
  Advance(500);
  Slide(dialog, IDC_PARAM_SLIDER1, 80);
  Advance(1100);
  EXPECT_EQ(filter.calls, 1);
  Advance(700);
  EXPECT_EQ(filter.calls, 2);
  Advance(2000);
  EXPECT_EQ(filter.calls, 2);
  // The preview shows the filter's result: red 0.8 x 255.
  std::vector<uint8_t> rows;
  ASSERT_TRUE(preview.GetResultView().GetRows(rows));
  // The view's rows hold blue, green, red, so index 2 is the red of the first pixel. In the
  // image's own bytes red comes first, hence index 0 below.
  EXPECT_EQ(rows[2], 204);
  EXPECT_EQ(Bytes(viewer.GetCurrentLayerBitmap())[0], 0x20);  // the image itself is untouched
  // Recording is possible again after the previews, so the missing undo step is not explained by
  // recording having been left off.
  EXPECT_TRUE(viewer.GetCommands()->CanStoreUndoRedo());
  EXPECT_EQ(viewer.GetCommands()->GetUndo(0), nullptr);  // previews record no undo

  // Panning computes it again for the new part.
  HWND control = preview.m_hWnd;
  const CSize scrolled = preview.GetCoord().GetScrollPos();
  ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  ::SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 30));
  ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
  // The mouse goes from x = 10 to x = 30. The picture follows it to the right, which lowers the
  // scroll position by the same 20.
  EXPECT_EQ(preview.GetCoord().GetScrollPos().cx, scrolled.cx - 20);
  Advance(2000);
  EXPECT_EQ(filter.calls, 3);
  // And zooming with its icon.
  const CRect in = preview.GetZoomInRect();
  const float zoom = preview.GetCoord().GetZoom();
  ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.left + 2, in.top + 2));
  ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(in.left + 2, in.top + 2));
  // The press and the release both fall two pixels inside the icon's corner. The new zoom shows at
  // once, while the preview for it again waits for the quiet time.
  EXPECT_GT(preview.GetCoord().GetZoom(), zoom);
  Advance(2000);
  EXPECT_EQ(filter.calls, 4);
  filter.UserValidateDialog(DIALOG_CANCEL, 1);
  Pump();
}

TEST_F(ParamDialog, InFitModeTheFilterSeesTheFullImageSize) {
  TestViewer viewer;
  RedLevel& filter = *new RedLevel;
  Open(viewer, filter, 320, 150);
  filter.configure = [](C2DParamDlg& d) {
    d.InitParamInfo(1, PARAM_FLOAT, 0.0, 1.0, 0.5, kLabel, 2);
    // Set in configure, thus before the dialog opens and the first preview is computed.
    d.GetPreview().SetFlag(PREVIEW_FIT, 1);
  };
  C2DParamDlg* dialog = Show(viewer, filter);
  ASSERT_NE(dialog, nullptr);
  Advance(2000);
  ASSERT_EQ(filter.calls, 1);
  // The filter works on a shrunk copy here. The full width in its parameters lets a filter whose
  // effect depends on size scale it to the copy. There is no zoom in this mode, so the icon's
  // rectangle is empty.
  EXPECT_EQ(filter.sawWidth, 320u);
  EXPECT_LT(filter.inputWidth, 320);
  EXPECT_TRUE(dialog->GetPreview().GetZoomInRect().IsRectEmpty());
  filter.UserValidateDialog(DIALOG_CANCEL, 1);
  Pump();
}

TEST_F(ParamDialog, WithoutAnImageThePreviewStaysEmptyAndTheDialogWorks) {
  TestViewer viewer;
  RedLevel& filter = *new RedLevel;
  // The filter is registered without going through Open, so the viewer has no image.
  viewer.AddOwnedCommand(&filter, nullptr);
  CCustomData parameters;
  filter.configure = [](C2DParamDlg& d) {
    d.InitParamInfo(1, PARAM_FLOAT, 0.0, 1.0, 0.25, kLabel, 2);
    d.SetHelp(L"Sets the red");
  };
  // The dialog from code, outside the viewer: on an empty bitmap.
  CLayerBitmap empty;
  auto* dialog = new C2DParamDlg(&filter, &empty);
  // Show and OnOpenDialog are bypassed here, so their steps are done by hand in the same order:
  // set up, add, open.
  filter.configure(*dialog);
  filter.AddDialog(dialog, 1, 0);
  ASSERT_EQ(dialog->OpenDialog(1, 0), 1);
  EXPECT_TRUE(Visible(dialog->m_hWnd, IDC_PARAM_HELP));
  Advance(2000);
  EXPECT_EQ(filter.calls, 0);
  // No image, no preview: the control switches itself off and the filter is not called, while the
  // sliders still change the values.
  EXPECT_EQ(dialog->GetPreview().GetFlags() & PREVIEW_ENABLED, 0);
  Slide(dialog, IDC_PARAM_SLIDER1, 60);
  EXPECT_NEAR(dialog->GetValue(1), 0.6, 1e-6);
  filter.UserValidateDialog(DIALOG_CANCEL, 1);
  Pump();
}

TEST_F(ParamDialog, AppliedThroughItsDialogTheFilterGivesWhatItGivesDirectlyAndUndoes) {
  TestViewer viewer;
  RedLevel& filter = *new RedLevel;
  Open(viewer, filter, 8, 6);
  const std::vector<uint8_t> original = Bytes(viewer.GetCurrentLayerBitmap());
  // Directly, from code.
  CCustomData parameters;
  // Starts from the filter's own parameters and replaces the one value, so the rest matches what
  // the dialog run uses.
  filter.GetParameters(parameters);
  parameters.SetFloat(FCC("PAR1"), 0.37f);
  // The direct run works on a copy; the viewer's image must still be the original when the dialog
  // is applied to it.
  std::unique_ptr<CLayerBitmap> copy(viewer.GetCurrentBitmap()->Copy(0x0FFFFFFF));
  CLayerBitmap* direct = ApplyBitmapCommand(viewer.GetCommands(), FCC("REDL"), copy.get(), parameters);
  ASSERT_NE(direct, nullptr);
  const std::vector<uint8_t> expected = Bytes(direct->GetLayer(0));
  // A command may hand back the bitmap it was given. That one belongs to copy, and deleting it
  // here too would free it twice.
  if (direct != copy.get()) delete direct;
  // Through the dialog: slider at 37, then OK.
  C2DParamDlg* dialog = Show(viewer, filter);
  ASSERT_NE(dialog, nullptr);
  // No time passes between the slider and OK, so the new value must be applied without waiting for
  // its preview.
  Slide(dialog, IDC_PARAM_SLIDER1, 37);
  ::SendMessageW(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(::GetDlgItem(dialog->m_hWnd, IDOK)));
  Pump();
  EXPECT_EQ(Bytes(viewer.GetCurrentLayerBitmap()), expected);
  // The undo step was recorded by the real run alone, so a single undo leads back to the first
  // bytes.
  ASSERT_EQ(viewer.FindCommand(FCC("UNDO"))->ApplyCommand(), CMD_OK);
  EXPECT_EQ(Bytes(viewer.GetCurrentLayerBitmap()), original);
}


TEST_F(ParamDialog, TheSwatchTakesTheColourChosenInTheColourDialog) {
  TestViewer viewer;
  RedLevel& filter = *new RedLevel;
  Open(viewer, filter);
  filter.configure = [](C2DParamDlg& d) {
    d.InitParamInfo(1, PARAM_FLOAT, 0.0, 1.0, 0.5, kLabel, 2);
    d.InitColor(1, RGB(1, 2, 3), kLabel);
    d.InitCheck(1, 1, kLabel);
  };
  // The record's colour has to win over the one given in InitColor, and the colour dialog must
  // then start from it. The check has no entry in the record and keeps its default.
  filter.GetCustomData().SetULong(FCC("COL1"), RGB(4, 5, 6));
  C2DParamDlg* dialog = Show(viewer, filter);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetColor(1), RGB(4, 5, 6));  // the record's colour
  EXPECT_EQ(::SendDlgItemMessageW(dialog->m_hWnd, IDC_PARAM_CHECK1, BM_GETCHECK, 0, 0), BST_CHECKED);
  Advance(2000);
  const int before = filter.calls;
  // Takes the place of the modal colour dialog, which would otherwise wait for a user. It has to
  // be set before the click and is taken away right after it, because it would answer later colour
  // dialogs too.
  SetColourDialogAnswer(
      [](CHOOSECOLORW& record, void*) {
        EXPECT_EQ(record.rgbResult, RGB(4, 5, 6));
        // Both flags are needed: CC_RGBINIT makes the system dialog start from rgbResult, and
        // CC_FULLOPEN shows the part for custom colours.
        EXPECT_EQ(record.Flags & (CC_RGBINIT | CC_FULLOPEN), CC_RGBINIT | CC_FULLOPEN);
        record.rgbResult = RGB(90, 80, 70);
        return true;
      },
      nullptr);
  HWND swatch = ::GetDlgItem(dialog->m_hWnd, IDC_PARAM_SWATCH1);
  ::SendMessageW(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PARAM_SWATCH1, BN_CLICKED), LPARAM(swatch));
  SetColourDialogAnswer(nullptr, nullptr);
  EXPECT_EQ(dialog->GetColor(1), RGB(90, 80, 70));
  // Gives the CWnd attached to the handle, or null, and never a temporary wrapper, so the cast
  // reaches the dialog's real button object.
  auto* button = dynamic_cast<CCustomButton*>(CWnd::FromHandlePermanent(swatch));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetBackgroundColor(), RGB(90, 80, 70));
  CCustomData saved;
  dialog->SaveData(saved);
  unsigned long colour = 0;
  EXPECT_TRUE(saved.GetULong(FCC("COL1"), colour));
  EXPECT_EQ(colour, RGB(90, 80, 70));
  Advance(2000);
  EXPECT_EQ(filter.calls, before + 1);  // a new colour is previewed
  filter.UserValidateDialog(DIALOG_CANCEL, 1);
  Pump();
}

// Every dialog of the library exists in French with the English layout.
TEST(DialogTemplates, FrenchTemplatesKeepTheEnglishLayout) {
  // Each getter picks its template by the thread's interface language, so the same function is
  // called once per language.
  struct Case {
    const char* what;
    const DialogTemplate* (*get)();
    const wchar_t* frenchCancel;
  };
  const Case cases[] = {{"parameters", &ParamDialogTemplate, L"Annuler"},
                        {"indexed colour", &PaletteDialogTemplate, L"Annuler"},
                        {"compression", &CompressionDialogTemplate, L"Annuler"},
                        {"GIF", &GifSettingsTemplate, L"Annuler"},
                        {"animated GIF", &AnimatedGifTemplate, L"Annuler"}};
  const LANGID before = GetThreadUILanguage();
  for (const Case& c : cases) {
    SetThreadUILanguage(kEnglishUs);
    const DialogTemplate* english = c.get();
    SetThreadUILanguage(kFrench);
    const DialogTemplate* french = c.get();
    // Put back before the assertions: a failing ASSERT leaves the test at once and would otherwise
    // leave the thread in French for the tests after it.
    SetThreadUILanguage(before);
    ASSERT_NE(english, nullptr) << c.what;
    ASSERT_NE(french, nullptr) << c.what;
    // Two equal pointers would mean that the French template is missing and the English one is
    // given in its place.
    EXPECT_NE(english, french) << c.what;
    EXPECT_EQ(english->cx, french->cx) << c.what;
    EXPECT_EQ(english->cy, french->cy) << c.what;
    // Fatal on purpose, since the loop below uses one index for both lists.
    ASSERT_EQ(english->items.size(), french->items.size()) << c.what;
    // Stays false when the French template has no cancel button at all, so a missing button fails
    // as well as an untranslated one.
    bool cancel = false;
    for (size_t i = 0; i < english->items.size(); ++i) {
      EXPECT_EQ(english->items[i].id, french->items[i].id) << c.what << " " << i;
      EXPECT_EQ(english->items[i].x, french->items[i].x) << c.what << " " << i;
      EXPECT_EQ(english->items[i].y, french->items[i].y) << c.what << " " << i;
      if (french->items[i].id == IDCANCEL) cancel = std::wstring(french->items[i].text) == c.frenchCancel;
    }
    EXPECT_TRUE(cancel) << c.what;
  }
}

}  // namespace
