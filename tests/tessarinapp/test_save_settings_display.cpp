// The save settings sheet the optimizer window's Save... shows, on an X11
// display, driven by real X clicks: it opens for a ".3dif" and for a ".mr"
// file, titled for the format, it is no taller than the choices it shows,
// and the choices a user made come back at the next save and after the
// program was started again. The sheet is installed by the program's
// start-up (the 3D library's), so the window is made through it here: a
// session made by the optimizer's library alone saves with the options
// as they are, showing no sheet.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef DestroyAll

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "3dqorl/scene/export_sheet.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/display_x11.h"
#include "qorltools/files/file_hooks.h"
#include "samples/sample_scene.h"
#include "tessarinapp/tessarin_app.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarinapp/sample_file_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

using apptest::ChosenFile;
using apptest::g_chosen;

// The check boxes a user can change and the sheet keeps between saves.
constexpr UINT kKept[] = {IDC_EXPORT_GLOBAL_COORDINATES, IDC_EXPORT_DISCONNECT, IDC_EXPORT_MOVE_TEXTURES,
                          IDC_EXPORT_IGNORE_UV,          IDC_EXPORT_IGNORE_COLORS, IDC_EXPORT_IGNORE_NORMALS,
                          IDC_EXPORT_HIDDEN};

// What one showing of the sheet gave.
struct Showing {
  bool shown = false;
  std::wstring title;
  int emptyBelow = 0;  // pixels between the page's last shown control and the sheet's buttons
  std::map<UINT, bool> checked;  // the shown check boxes of kKept and their state
  bool triangulate = false;      // "T&riangulate" chosen
  std::wstring folder;           // the texture folder
};

struct Drive {
  bool toggle = false;  // click every shown check box of kKept before OK
  Showing seen;
} g_drive;

HWND ShownControl(HWND page, UINT id) {
  HWND control = ::GetDlgItem(page, int(id));
  return control != nullptr && ::IsWindowVisible(control) ? control : nullptr;
}

BOOL LowestShown(HWND child, LPARAM bottom) {
  RECT r;
  if (::IsWindowVisible(child) && ::GetWindowRect(child, &r) && r.bottom > *reinterpret_cast<LONG*>(bottom))
    *reinterpret_cast<LONG*>(bottom) = r.bottom;
  return TRUE;
}

// Inside the sheet's modal loop: what it shows is read, the check boxes
// clicked as asked, and the sheet closed by a click on OK.
void DriveTheSheet(HWND, UINT, UINT_PTR id, DWORD) {
  HWND sheet = ::GetActiveWindow();
  wchar_t title[256] = {};
  if (sheet != nullptr) ::GetWindowTextW(sheet, title, 256);
  if (std::wstring(title).find(L"Saving Settings") == std::wstring::npos) return;
  ::KillTimer(nullptr, id);
  Showing& seen = g_drive.seen;
  seen.title = title;
  HWND page = ::GetDlgItem(sheet, IDC_EXPORT_GLOBAL_COORDINATES) != nullptr ? sheet : nullptr;
  for (HWND child = ::GetWindow(sheet, GW_CHILD); page == nullptr && child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    if (::GetDlgItem(child, IDC_EXPORT_GLOBAL_COORDINATES) != nullptr) page = child;
  HWND ok = ::GetDlgItem(sheet, IDOK);
  seen.shown = page != nullptr && ok != nullptr &&
               wintest::PumpUntil([&] { return GetDisplayedPixel(sheet, 4, 4) != CLR_INVALID; }, 10);
  if (seen.shown) {
    LONG bottom = 0;
    ::EnumChildWindows(page, &LowestShown, LPARAM(&bottom));
    RECT okRect;
    ::GetWindowRect(ok, &okRect);
    seen.emptyBelow = int(okRect.top - bottom);
    for (UINT box : kKept)
      if (HWND control = ShownControl(page, box))
        seen.checked[box] = ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    HWND triangulate = ShownControl(page, IDC_EXPORT_TRIANGULATE);
    seen.triangulate = triangulate != nullptr && ::SendMessageW(triangulate, BM_GETCHECK, 0, 0) == BST_CHECKED;
    HWND folder = ::GetDlgItem(page, IDC_EXPORT_TEXTURE_FOLDER);
    wchar_t text[256] = {};
    ::GetWindowTextW(folder, text, 256);
    seen.folder = text;
    if (g_drive.toggle) {
      if (triangulate != nullptr) {
        wintest::ClickOnDisplay(sheet, triangulate);
        wintest::PumpUntil([&] { return ::SendMessageW(triangulate, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5);
      }
      for (const auto& [box, on] : seen.checked) {
        HWND control = ShownControl(page, box);
        if (control == nullptr || !::IsWindowEnabled(control)) continue;
        wintest::ClickOnDisplay(sheet, control);
        const bool wanted = !on;
        wintest::PumpUntil([&] { return (::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == wanted; }, 5);
      }
      // A folder typed into its box, which moving the textures enables.
      if (::IsWindowEnabled(folder)) {
        wintest::ClickOnDisplay(sheet, folder);
        wintest::PumpUntil([&] { return ::GetFocus() == folder; }, 5);
        for (UINT key : {UINT('M'), UINT('A'), UINT('P'), UINT('S')}) SendDisplayKey(sheet, key);
        wintest::PumpUntil([&] { return ::GetWindowTextLengthW(folder) >= 4; }, 5);
      }
    }
    wintest::ClickOnDisplay(sheet, ok);
    if (wintest::PumpUntil([&] { return !::IsWindow(sheet) || !::IsWindowVisible(sheet); }, 5)) return;
  }
  ::PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
}

class SaveSettingsDisplay : public frontendtest::ScratchProduct {
 protected:
  // One Save... of the optimizer window as the given file, the sheet driven
  // as asked; what the sheet showed.
  Showing SaveAs(_TessorInfo* info, const std::string& file, bool toggle) {
    g_chosen = static_cast<const wchar_t*>(frontendtest::Wide(m_root + "/" + file));
    g_drive = Drive{toggle, {}};
    const UINT save = info->window->GetCommands()->GetWindowsId(info->window->FindCommand(FCC("TSSA")));
    EXPECT_NE(save, 0u);
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &DriveTheSheet);
    ::PostMessageW(info->window->m_hWnd, WM_COMMAND, WPARAM(save), 0);
    EXPECT_TRUE(wintest::PumpUntil([&] { return std::filesystem::exists(m_root + "/" + file); }, 20)) << file;
    ::KillTimer(nullptr, timer);
    wintest::Pump();
    return g_drive.seen;
  }

  // The program started, a session opened on the sample scene and the
  // save dialog answered; all closed again at the end of the scope.
  struct Program {
    explicit Program(const std::string& root) {
      app.StartUp();
      C3DScene* scene = sample::CreateSampleScene(1);
      CFileNameSpec file(frontendtest::Wide(root + "/sample.3dif"), 0);
      info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
      if (info != nullptr) {
        info->window->UnlockWindow();
        wintest::Pump();
      }
      fileSetDialogHook(&ChosenFile);
    }
    ~Program() {
      fileSetDialogHook(nullptr);
      if (info != nullptr) StopOptimizer(info, nullptr);
      wintest::DestroyAll();
      app.ShutDown();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    CTessarinApp app;
    _TessorInfo* info = nullptr;
  };
};

}  // namespace

TEST_F(SaveSettingsDisplay, TheSheetShowsForEachFormatFitsItsChoicesAndKeepsThem) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  std::map<UINT, bool> toggled;
  {
    Program program(m_root);
    _TessorInfo* info = program.info;
    ASSERT_NE(info, nullptr);
    const Showing first = SaveAs(info, "first.3dif", true);
    ASSERT_TRUE(first.shown) << "Save... as .3dif shows the save settings";
    EXPECT_EQ(first.title, L".3dif Saving Settings");
    EXPECT_FALSE(first.checked.empty());
    EXPECT_LT(first.emptyBelow, 40) << "the sheet ends below the last choice it shows";
    for (const auto& [box, on] : first.checked) toggled[box] = !on;
    EXPECT_FALSE(first.triangulate);
    EXPECT_TRUE(first.folder.empty());

    const Showing second = SaveAs(info, "second.3dif", false);
    ASSERT_TRUE(second.shown);
    EXPECT_EQ(second.checked, toggled) << "the choices made at the last save come back";
    EXPECT_TRUE(second.triangulate);
    EXPECT_EQ(second.folder, L"maps");

    const Showing multiresolution = SaveAs(info, "sample.mr", false);
    ASSERT_TRUE(multiresolution.shown) << "Save... as .mr shows the save settings";
    EXPECT_EQ(multiresolution.title, L".mr Saving Settings");
    EXPECT_LT(multiresolution.emptyBelow, 40);
  }
  {
    // The program started again with the same profile.
    Program program(m_root);
    _TessorInfo* info = program.info;
    ASSERT_NE(info, nullptr);
    const Showing again = SaveAs(info, "third.3dif", false);
    ASSERT_TRUE(again.shown);
    EXPECT_EQ(again.checked, toggled) << "the choices are kept in the profile";
    EXPECT_TRUE(again.triangulate);
    EXPECT_EQ(again.folder, L"maps");
  }
}
