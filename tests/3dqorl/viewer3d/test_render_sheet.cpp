// The render preference sheet run through its modal loop headless: the
// viewer frame plays the user at each idle moment (clicks, typed text),
// then the profile keys written, the view's flags and the stored folders
// are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "3dqorl/viewer3d/render_sheet.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/common_controls.h"
#include "qorltools/controls/select_folder_dialog.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

using String = CXTString<wchar_t>;
namespace fs = std::filesystem;

std::wstring W(const String& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

// A view whose texturing the test decides.
class TestView : public C3DView {
 public:
  // The sheet's pages depend on this answer: with false it is built with three pages only, so a
  // test has to set the field before it runs the sheet.
  bool IsTextureEnabled() const override { return textures; }
  bool textures = true;
};

// Drives a modal sheet from inside its own loop. While DoModal blocks the test, the dialog sends
// WM_ENTERIDLE to this frame whenever its queue runs empty, and each such message runs one queued
// step. A step that opens a dialog with a loop of its own puts the follow-up in the posted slot
// and posts kPostedStep, which that inner loop then delivers.
class SheetFrame : public C3DFrameViewer {
 public:
  SheetFrame() {
    command_test::UseTestPreferences();
    SetViewClass(nullptr);
    Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
    SetViewer(&view);
  }
  ~SheetFrame() override {
    // The view is a member of this frame, so it is detached before the window goes and before the
    // member itself is destroyed.
    SetViewer(nullptr);
    DestroyWindow();
  }
  // An MFC frame deletes itself here by default. This one is a member of the fixture and must not
  // be deleted that way.
  void PostNcDestroy() override {}
  // The sheet's frame needs no panes; their tooltips would keep the
  // headless message boxes from being answered.
  BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) override {
    return CCommandFrameWnd::OnCreateClient(cs, context);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A step posted for a dialog that runs a loop of its own.
    if (message == kPostedStep && posted) {
      // Moved out and cleared before the call, so that the step may fill the slot again without
      // replacing the function that is running.
      auto step = std::move(posted);
      posted = nullptr;
      step();
      return 0;
    }
    if (message == WM_ENTERIDLE && !steps.empty()) {
      auto step = std::move(steps.front());
      // Removed from the queue before it runs: a step may open a message box whose loop goes idle
      // in turn, and that idle moment must get the next step and not this one again.
      steps.pop_front();
      step();
      return 0;
    }
    return C3DFrameViewer::WindowProc(message, wParam, lParam);
  }
  TestView view;
  std::deque<std::function<void()>> steps;
  // Taken from the WM_APP range, which Windows leaves to applications, so no control or system
  // message can be mistaken for it.
  static constexpr UINT kPostedStep = WM_APP + 11;
  std::function<void()> posted;
};

struct FolderAnswer {
  std::wstring folder;
};

// Stands in for the folder dialog: it hands back the folder the test prepared, and true means that
// the user confirmed.
bool AnswerFolder(const String&, String& chosen, void* user) {
  chosen = String(static_cast<FolderAnswer*>(user)->folder.c_str());
  return true;
}

class RenderSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("rendersheet_" + std::to_string(getpid()));
    fs::create_directories(dir);
    profile.SetProfileFile(String((dir / "profile.ini").c_str()));
    SetApplicationProfile(&profile);
  }
  void TearDown() override {
    // The picker answer and the profile are registered globally by pointer. They are withdrawn
    // here because what they point to goes away with the test.
    SetFolderPickerAnswer(nullptr, nullptr);
    SetApplicationProfile(nullptr);
    // Taking an error code keeps remove_all from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // The fallback comes back when the entry was never written, so callers pass a value the sheet
  // would not store and can tell "not written" from "written".
  int Key(const wchar_t* entry, int fallback) { return int(profile.GetProfileInt(L"Render", entry, fallback)); }
  // Runs the sheet; each idle moment takes the next step.
  INT_PTR Run() {
    CRenderSheet made(&frame, &frame.view);
    // The steps reach the sheet through this pointer. It is valid only while DoModal runs, since
    // the sheet lives on this stack frame, and it is null again afterwards.
    sheet = &made;
    const INT_PTR result = made.DoModal();
    sheet = nullptr;
    return result;
  }
  HWND PageItem(CWnd& page, unsigned int id) const { return ::GetDlgItem(page.m_hWnd, int(id)); }
  void Click(HWND control) const {
    RECT r;
    ::GetWindowRect(control, &r);
    // Screen coordinates, four pixels in from the left edge and halfway down, which is where a
    // check box draws its box.
    wintest::Click(POINT{r.left + 4, (r.top + r.bottom) / 2});
  }
  void ClickSheet(int id) const { Click(::GetDlgItem(sheet->m_hWnd, id)); }
  // The sheet asks the current page before it switches, so a page with a bad value can refuse and
  // stay in front.
  void ShowPage(int index) const { ::SendMessageW(sheet->m_hWnd, PSM_SETCURSEL, WPARAM(index), 0); }

  fs::path dir;
  CApplicationProfile profile;
  SheetFrame frame;
  CRenderSheet* sheet = nullptr;
};

}  // namespace

TEST(RenderPixelFormat, DescriptionNamesTheFlagsInOrderAndEveryField) {
  PIXELFORMATDESCRIPTOR f{};
  f.nSize = sizeof f;
  f.nVersion = 1;
  // The expected text lists the flags in the function's own order and not by bit value:
  // PFD_DOUBLEBUFFER is 1, the lowest of the three, and comes last. Fields not set here are
  // printed as 0, not left out.
  f.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  f.iPixelType = PFD_TYPE_RGBA;
  f.cColorBits = 32;
  f.cRedBits = 8;
  f.cRedShift = 16;
  f.cGreenBits = 8;
  f.cGreenShift = 8;
  f.cBlueBits = 8;
  f.cAlphaBits = 8;
  f.cAlphaShift = 24;
  f.cDepthBits = 24;
  f.cStencilBits = 8;
  EXPECT_EQ(W(DescribePixelFormatText(f)),
            L"dwFlags PFD_DRAW_TO_WINDOW|PFD_SUPPORT_OPENGL|PFD_DOUBLEBUFFER\r\n"
            L"iPixelType PFD_TYPE_RGBA\r\n"
            L"cColorBits 32\r\n"
            L"cRedBits 8 cRedShift 16 cGreenBits 8 cGreenShift 8 cBlueBits 8 cBlueShift 0 cAlphaBits 8 cAlphaShift "
            L"24\r\n"
            L"cAccumBits 0 cAccumRedBits 0 cAccumGreenBits 0 cAccumBlueBits 0 cAccumAlphaBits 0\r\n"
            L"cDepthBits 24\r\ncStencilBits 8\r\ncAuxBuffers 0\r\niLayerType 0\r\nbReserved 0\r\n"
            L"dwLayerMask 0\r\ndwVisibleMask 0\r\ndwDamageMask 0\r\n");
  // A colour-index format with the flags of the later groups.
  f.dwFlags = 0x1000 | 0x200 | 0x2;
  // 1 is PFD_TYPE_COLORINDEX. Only the first line of the text is compared exactly, as the other
  // fields keep the values from above.
  f.iPixelType = 1;
  const std::wstring text = W(DescribePixelFormatText(f));
  EXPECT_EQ(text.substr(0, text.find(L"\r\n")), L"dwFlags PFD_GENERIC_ACCELERATED|PFD_STEREO|PFD_SWAP_EXCHANGE");
  EXPECT_NE(text.find(L"iPixelType PFD_TYPE_COLORINDEX\r\n"), std::wstring::npos);
}

TEST_F(RenderSheetTest, TogglingTheRendererWritesItsKeysAndTellsOnce) {
  // Has to be written before Run, because the sheet takes its starting state from the profile:
  // this 0 is why the box with id 9166 opens checked.
  profile.WriteProfileInt(L"Render", L"GLExtMSBuf", 0);  // the fixed pipeline was forced
  std::wstring described;
  bool ghostEnabledBefore = false, ghostEnabledAfter = false;
  frame.steps.push_back([&] {
    CWnd& page = sheet->GetGeneralPage();
    ghostEnabledBefore = ::IsWindowEnabled(PageItem(page, 9165)) != 0;
    wchar_t text[2048] = {};
    ::GetWindowTextW(PageItem(page, 9106), text, 2048);
    described = text;
    Click(PageItem(page, 9166));  // checked (forced) -> unchecked
  });
  // A separate step, so the effect of the click on the other control is read only after the sheet
  // has handled it.
  frame.steps.push_back([&] {
    ghostEnabledAfter = ::IsWindowEnabled(PageItem(sheet->GetGeneralPage(), 9165)) != 0;
    Click(PageItem(sheet->GetGeneralPage(), 9093));  // alpha cut off: a second reason for the notice
  });
  frame.steps.push_back([&] { ClickSheet(IDOK); });
  // Headless message boxes write their text to stderr, so capturing it is how the notice can be
  // counted.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), IDOK);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ghostEnabledBefore);
  EXPECT_FALSE(ghostEnabledAfter);
  EXPECT_EQ(described.rfind(L"dwFlags ", 0), 0u) << described;
  EXPECT_EQ(Key(L"GL2", -1), 0);
  // The forced state stored 0 here; unchecking the box turns it into 1.
  EXPECT_EQ(Key(L"GLExtMSBuf", -1), 1);
  EXPECT_EQ(Key(L"GLExtPBuf", -1), 1);
  EXPECT_EQ(Key(L"alphacut", -1), 0);
  // The notice once, though two things asked for it.
  size_t notices = 0;
  // Each search starts one character past the last hit, so every occurrence is counted once.
  for (size_t at = said.find("next time you'll open the viewer"); at != std::string::npos;
       at = said.find("next time you'll open the viewer", at + 1))
    ++notices;
  EXPECT_EQ(notices, 1u) << said;
  // A pixel format chosen while the alternative mode is off is not stored.
  EXPECT_EQ(Key(L"glpixelformat", -7), -7);
}

TEST_F(RenderSheetTest, TheSizeBoxKeepsThePageUntilItsValueIsInRange) {
  frame.SetViewFlags(GLVIEW_TEXTURE | GLVIEW_LOWRES_TEXTURES, 1);
  // The size box is only worth testing with low resolution textures on, so the test stops here if
  // the flag did not reach the view.
  ASSERT_TRUE(frame.view.GetViewSettings().viewFlags & GLVIEW_LOWRES_TEXTURES);
  bool stayed = false;
  frame.steps.push_back([&] { ShowPage(2); });
  frame.steps.push_back([&] {
    CRenderTexturePrefs* page = sheet->GetTexturePage();
    ::SendMessageW(PageItem(*page, 9109), WM_SETTEXT, 0, LPARAM(L"100"));
    // 100 is out of range, so this switch is expected to fail; the next step checks which page is
    // still in front.
    ShowPage(0);
  });
  frame.steps.push_back([&] {
    stayed = ::SendMessageW(sheet->m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) == LRESULT(sheet->GetTexturePage()->m_hWnd);
    ::SendMessageW(PageItem(*sheet->GetTexturePage(), 9109), WM_SETTEXT, 0, LPARAM(L"8192"));
    // With 8192 in the box the page lets go and the sheet closes. OK stores the value under
    // "lowres".
    ClickSheet(IDOK);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), IDOK);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Key(L"lowres", -1), 8192);
}

TEST_F(RenderSheetTest, FoldersAreAddedOnceWhateverTheirCaseAndRemovalSelectsTheNewLast) {
  C3DPreferences* prefs = C3DPreferences::Get3DPreferences();
  C3DPreferences::StringArray five;
  for (const wchar_t* path : {L"/a", L"/b", L"/c", L"/d", L"/e"}) five.Add(String(path));
  prefs->SetLWPaths(five);
  // Differs from the stored "/c" only in case.
  FolderAnswer answer{L"/C"};
  SetFolderPickerAnswer(&AnswerFolder, &answer);
  int selectedAfter = -2;
  frame.steps.push_back([&] { ShowPage(4); });
  frame.steps.push_back([&] {
    CRenderPath& page = sheet->GetLWPathPage();
    Click(PageItem(page, 9142));  // "/C" is "/c": nothing added
  });
  frame.steps.push_back([&] {
    CRenderPath& page = sheet->GetLWPathPage();
    // LB_SETSEL changes the selection without notifying the parent, so the LBN_SELCHANGE that a
    // user's click would cause is sent by hand before the button is pressed.
    HWND list = PageItem(page, 9143);
    ::SendMessageW(list, LB_SETSEL, TRUE, 3);
    ::SendMessageW(list, LB_SETSEL, TRUE, 4);
    ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(9143, LBN_SELCHANGE), LPARAM(list));
    Click(PageItem(page, 9145));
  });
  frame.steps.push_back([&] {
    HWND list = PageItem(sheet->GetLWPathPage(), 9143);
    int selected[8] = {};
    const LRESULT count = ::SendMessageW(list, LB_GETSELITEMS, 8, LPARAM(selected));
    // One selected line gives its index; any larger count is turned negative, so two selected
    // lines give -2 and cannot pass for an index. With "/d" and "/e" gone the last line is "/c",
    // index 2.
    selectedAfter = count == 1 ? selected[0] : -int(count);
    ClickSheet(IDOK);
  });
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(selectedAfter, 2);
  const C3DPreferences::StringArray& stored = prefs->GetLWPaths();
  std::vector<std::wstring> names;
  for (int i = 0; i < stored.GetSize(); ++i) names.push_back(W(stored[i]));
  // The stored spelling "/c" is kept, and the picked "/C" neither replaces it nor joins the list.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"/a", L"/b", L"/c"}));
}

TEST_F(RenderSheetTest, WithoutTexturingTheSheetHasThreePages) {
  frame.view.textures = false;
  int pages = 0;
  frame.steps.push_back([&] {
    pages = sheet->GetPageCount();
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(sheet, nullptr);
}

namespace {
// Notes the colour the dialog was opened with, then answers blue, so one run checks both what the
// sheet offers and what it takes back.
bool PickBlue(CHOOSECOLORW& record, void* user) {
  *static_cast<COLORREF*>(user) = record.rgbResult;
  record.rgbResult = RGB(0, 0, 255);
  return true;
}
}  // namespace

TEST_F(RenderSheetTest, AChosenBackgroundIsStoredAsAWindowsColourAndReachesTheView) {
  COLORREF initial = 0;
  SetColourDialogAnswer(&PickBlue, &initial);
  frame.steps.push_back([&] { ShowPage(1); });
  frame.steps.push_back([&] {
    Click(PageItem(sheet->GetColorPage(), 9097));
  });
  frame.steps.push_back([&] { ClickSheet(IDOK); });
  EXPECT_EQ(Run(), IDOK);
  SetColourDialogAnswer(nullptr, nullptr);
  // 8421504 is 0x808080, that is 128 for red, green and blue.
  EXPECT_EQ(initial, COLORREF(8421504));  // the default grey
  // A COLORREF keeps red in the low byte and blue in the third, so RGB(0, 0, 255) is 255 * 65536 =
  // 0xFF0000.
  EXPECT_EQ(Key(L"backgroundcolor", -1), 0xFF0000);
  EXPECT_EQ(frame.view.GetViewSettings().background.GetRGB(), 0xFF0000u);
}

namespace {

// The file dialog that is up: the active window of the thread.
void ChooseInFileDialog(const std::wstring& path) {
  // Works only when called from within the file dialog's own loop, on the same thread, while that
  // dialog is the active window.
  HWND dialog = ::GetActiveWindow();
  ::SetWindowTextW(::GetDlgItem(dialog, IDC_FILE_NAME), path.c_str());
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(::GetDlgItem(dialog, IDOK)));
}

}  // namespace

TEST_F(RenderSheetTest, BrowseFillsTheBridgePathAndOnlyAProgramIsStored) {
  const fs::path program = dir / "bridge";
  const fs::path text = dir / "notes.txt";
  { std::ofstream(program) << "#!/bin/sh\n"; }
  { std::ofstream(text) << "not a program\n"; }
  // The execute permission is what sets this file apart from notes.txt, which does not get it.
  fs::permissions(program, fs::perms::owner_all);
  C3DPreferences::Get3DPreferences()->SetMayaPath(String(), true, true);
  struct Case {
    fs::path chosen;
    fs::path kept;
  };
  // A file that is no program leaves the stored bridge as it was.
  for (const Case& c : {Case{program, program}, Case{text, program}}) {
    // The order of the cases matters: the second expects to find the program that the first one
    // stored.
    SCOPED_TRACE(c.chosen.string());
    std::wstring field, title;
    frame.steps.push_back([&] {
      CWnd& page = sheet->GetGeneralPage();
      // Prepared and posted before the button is pressed, because the WM_COMMAND sent below does
      // not return until the file dialog has closed. The dialog's loop delivers the posted message
      // and so runs this step.
      frame.posted = [&] {
        wchar_t caption[256] = {};
        ::GetWindowTextW(::GetActiveWindow(), caption, 256);
        title = caption;
        ChooseInFileDialog(c.chosen.wstring());
      };
      ::PostMessageW(frame.m_hWnd, SheetFrame::kPostedStep, 0, 0);
      ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(9053, BN_CLICKED), LPARAM(PageItem(page, 9053)));
      // Reached once the file dialog is closed, so the field already holds the chosen path.
      wchar_t shown[512] = {};
      ::GetWindowTextW(PageItem(page, 9054), shown, 512);
      field = shown;
      ClickSheet(IDOK);
    });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(title, L"Select the plugin Maya2Kelvane[_Maya Version][_x64].exe");
    // The field shows whatever was picked, program or not. The choice between them is made when OK
    // stores the path, which is why the field and the stored path differ in the second case.
    EXPECT_EQ(field, c.chosen.wstring());
    bool found = false;
    const String stored = C3DPreferences::Get3DPreferences()->GetMayaPath(found, false);
    EXPECT_EQ(W(stored), c.kept.wstring());
  }
}
