// The stand-alone program's main dialog on the window layer, headless: its
// controls and system menu, closing as the exit button does, a file
// optimised in a session with the dialog hidden meanwhile, the batch
// button with a cancelled sheet, and the Options menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "3dqorl/scene/scene.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "platform/win32/window_input.h"
#include "platform/win32/menus.h"
#include "platform/win32/window_timers.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_profile.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarinapp/main_dialog.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

// The open dialog of the tests: answers with the path set here, or
// cancels when it is empty.
std::wstring g_openPath;
// The path travels through a global because the hook is installed with a null context pointer.
// Returning false is the cancelled choice; the name is filled in only when true is returned.
bool ScriptedOpen(bool, CFileNameSpec& name, unsigned int, unsigned int, void*) {
  if (g_openPath.empty()) return false;
  name = CFileNameSpec(CXTString<wchar_t>(g_openPath.c_str()), 0);
  return true;
}

// What a timer saw inside a modal loop, and what it did there.
struct Inside {
  HWND dialog = nullptr;
  // Set only by a timer callback that got past its guards, so a test can tell a loop that was
  // really entered from one that never ran.
  bool ran = false;
  // Starts as true, so a check that the dialog was hidden fails unless a callback actually saw it
  // hidden.
  bool dialogVisible = true;
  std::wstring currentFile;
} g_inside;

// Inside an optimizer session: the window is closed with its close box.
void CloseTheOptimizer(HWND, UINT, UINT_PTR id, DWORD) {
  COptimizerWnd* window = COptimizerWnd::GetCurrent();
  // Ticks that arrive before the window exists or before its modal loop runs are let pass. The
  // timer stays alive, so a later tick tries again.
  if (window == nullptr || !window->IsModal()) return;
  ::KillTimer(nullptr, id);
  g_inside.ran = true;
  g_inside.dialogVisible = ::IsWindowVisible(g_inside.dialog) != FALSE;
  // Read here because the entry is wanted as it stands during the session, not as it is left
  // afterwards.
  if (CApplicationProfile* profile = GetApplicationProfile())
    g_inside.currentFile = std::wstring(profile->GetProfileString(L"settings", L"CurrentOptimizedFile", L""));
  // Posted rather than sent, so this callback returns to the loop before the close is handled.
  window->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Inside the batch sheet: the sheet is cancelled.
void CancelTheSheet(HWND, UINT, UINT_PTR id, DWORD) {
  HWND active = ::GetActiveWindow();
  // While the main dialog is still the active window, or none is, the sheet is not up yet and the
  // next tick looks again.
  if (active == nullptr || active == g_inside.dialog) return;
  ::KillTimer(nullptr, id);
  g_inside.ran = true;
  g_inside.dialogVisible = ::IsWindowVisible(g_inside.dialog) != FALSE;
  ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
}

// Each test gets a started library, a scripted open dialog and a visible main dialog. TearDown
// takes them down in the opposite order, windows before the library.
class MainDialog : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    InitTessarin(0);
    fileSetDialogAnswer(&ScriptedOpen, nullptr);
    g_openPath.clear();
    // The record is global and outlives a test, so what an earlier one saw is wiped before the new
    // window handle is stored.
    g_inside = Inside{};
    ASSERT_TRUE(dialog.Create());
    g_inside.dialog = dialog.m_hWnd;
    wintest::Pump();
  }
  void TearDown() override {
    // A failed Create in SetUp skips the test body but not TearDown, so there may be no window to
    // destroy here.
    if (dialog.m_hWnd != nullptr) dialog.DestroyWindow();
    fileSetDialogAnswer(nullptr, nullptr);
    wintest::DestroyAll();
    AfxDeleteTempMap();
    CloseTessarin(0);
    ScratchProduct::TearDown();
  }
  std::wstring Text(int id) {
    wchar_t text[128] = {};
    ::GetDlgItemTextW(dialog.m_hWnd, id, text, 128);
    return text;
  }
  // As a member it is destructed only after TearDown, which is why TearDown destroys its window
  // explicitly while the library is still open.
  CTessarinDlg dialog;
};

TEST_F(MainDialog, TheDialogHasItsButtonsAndTheAboutEntryInItsSystemMenu) {
  EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
  EXPECT_EQ(dialog.GetWindowText(), L"Tessarin");
  EXPECT_EQ(Text(1004), L"Optimize a &File...");
  EXPECT_EQ(Text(1003), L"&Batch Optimization...");
  EXPECT_EQ(Text(1001), L"Options");
  EXPECT_EQ(Text(IDOK), L"E&xit");
  HMENU system = ::GetSystemMenu(dialog.m_hWnd, FALSE);
  ASSERT_NE(system, nullptr);
  wchar_t about[64] = {};
  // The entry is looked up by its command id, not its position. The low four bits of 0x10 are
  // clear, as system menu commands need, since Windows uses those bits itself in WM_SYSCOMMAND.
  EXPECT_GT(::GetMenuStringW(system, 0x10, about, 64, MF_BYCOMMAND), 0);
  EXPECT_EQ(std::wstring(about), L"About Tessarin...");
}

TEST_F(MainDialog, TheCloseRequestEndsTheDialogAsTheExitButtonDoes) {
  for (UINT message : {UINT(WM_SYSCOMMAND), UINT(WM_COMMAND)}) {
    // Each message gets a dialog of its own, because closing ends it; the fixture's dialog stays
    // open behind it.
    CTessarinDlg other;
    ASSERT_TRUE(other.Create());
    if (message == WM_SYSCOMMAND)
      other.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    else
      other.SendMessage(WM_COMMAND, IDOK, 0);
    wintest::Pump();
    EXPECT_TRUE(other.IsClosed()) << message;
    EXPECT_EQ(other.m_hWnd, nullptr) << message;
  }
}

TEST_F(MainDialog, OptimizingAFileRunsASessionWithTheDialogHiddenAndRemembersItsFolder) {
  // A cancelled choice and an unreadable file leave the dialog as it was.
  EXPECT_EQ(dialog.OnOptimizeFile(), 0);
  // Nothing creates this file, so the choice succeeds and it is the reading that fails.
  g_openPath = std::wstring(frontendtest::Wide(m_root + "/missing.3dif"));
  EXPECT_EQ(dialog.OnOptimizeFile(), 0);
  EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
  // A scene file: a session, closed from inside its loop.
  std::filesystem::create_directories(m_root + "/scenes");
  C3DScene* sample = sample::CreateSampleScene(1);
  std::string error;
  ASSERT_TRUE(sample::SaveSampleScene(*sample, m_root + "/scenes/sample.3dif", error)) << error;
  DeleteMe(sample);
  g_openPath = std::wstring(frontendtest::Wide(m_root + "/scenes/sample.3dif"));
  ASSERT_TRUE(std::filesystem::exists(m_root + "/scenes/sample.3dif"));
  // The timer must be set before the call below, which returns only when the session has ended.
  // With no window given, its callback is run by whichever loop dispatches messages, here the
  // session's own.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &CloseTheOptimizer);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(dialog.OnOptimizeFile(), 1);
  ::KillTimer(nullptr, timer);
  ASSERT_TRUE(g_inside.ran) << "the optimizer window ran";
  EXPECT_FALSE(g_inside.dialogVisible) << "hidden during the session";
  EXPECT_EQ(g_inside.currentFile, g_openPath);
  EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd)) << "shown again after it";
  EXPECT_EQ(COptimizerWnd::GetCurrent(), nullptr) << "the session is stopped";
  const std::wstring folder(GetApplicationProfile()->GetProfileString(L"settings", L"curdir", L""));
  EXPECT_EQ(folder, std::wstring(frontendtest::Wide(m_root + "/scenes/")));
  // The stored folder ends in a slash, the working directory does not, and paths compare by their
  // text, so the two expectations are spelled differently.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(m_root + "/scenes"));
}

TEST_F(MainDialog, AnEmptySceneOpensOnlyFromDde) {
  EXPECT_FALSE(TessarinRunSession(&dialog, new C3DScene, false)) << "refused, and released";
  // Only the accepted scene needs the timer: the refused call returns without entering a loop,
  // while this one would wait for a close that nobody sends.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &CloseTheOptimizer);
  EXPECT_TRUE(TessarinRunSession(&dialog, new C3DScene, true));
  ::KillTimer(nullptr, timer);
  EXPECT_TRUE(g_inside.ran);
  EXPECT_FALSE(g_inside.dialogVisible);
  EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
}

TEST_F(MainDialog, ACancelledBatchSheetSavesNeitherTheBatchSettingsNorTheDialogsRecord) {
  const std::filesystem::path prefs(frontendtest::Narrow(GetPreferencesFile()));
  std::error_code ignored;
  // With the file gone beforehand, finding it afterwards can only mean that this run stored it.
  // The error code overload keeps a file that was never there from throwing.
  std::filesystem::remove(prefs, ignored);
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &CancelTheSheet);
  EXPECT_EQ(dialog.OnBatch(), 1);
  ::KillTimer(nullptr, timer);
  ASSERT_TRUE(g_inside.ran) << "the sheet was shown";
  EXPECT_FALSE(g_inside.dialogVisible) << "hidden while the sheet is shown";
  EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
  EXPECT_FALSE(std::filesystem::exists(prefs)) << "nothing stored";
  // The folder is tested first because iterating a missing one throws; if it is absent, nothing
  // was stored and the flag stays false.
  bool batchPrefs = false;
  if (std::filesystem::exists(m_root + "/common"))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root + "/common"))
      batchPrefs = batchPrefs || entry.path().filename() == "batch.prefs";
  EXPECT_FALSE(batchPrefs);
}

TEST_F(MainDialog, TheOptionsMenuHoldsTheHelpCommandsAndTheCommandLineHelp) {
  CMenuOptimizerWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, nullptr, WS_DISABLED, CRect(0, 0, 0, 0)));
  CCommandMenu* menu = CTessarinDlg::BuildOptionsMenu(frame);
  ASSERT_NE(menu, nullptr);
  std::wstring items;
  for (int i = 0; i < ::GetMenuItemCount(menu->m_hMenu); ++i) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu->m_hMenu, UINT(i), text, 128, MF_BYPOSITION);
    // Each entry adds exactly one bar, so counting bars counts entries; one without text, a
    // separator, becomes a dash.
    items += std::wstring(text[0] != 0 ? text : L"-") + L"|";
  }
  // The built menu belongs to the caller: first the menu handle goes, then the object around it.
  menu->DestroyMenu();
  delete menu;
  // Help, the command-line entry, then the upgrade, support, forum, maker
  // and about entries between their separators.
  EXPECT_EQ(std::count(items.begin(), items.end(), L'|'), 10) << frontendtest::Narrow(items.c_str());
  EXPECT_EQ(items.find(L"&Help...\tF1|Help about command line switches|-|Check "), 0u)
      << frontendtest::Narrow(items.c_str());
  EXPECT_NE(items.find(L"|-|&About "), std::wstring::npos) << frontendtest::Narrow(items.c_str());
  EXPECT_EQ(CMenuOptimizerWnd::GetWindowHelpContext(1), 3000u);
  EXPECT_EQ(CMenuOptimizerWnd::GetWindowHelpContext(2), 0u);
  EXPECT_FALSE(CTessarinDlg::RunOptionsChoice(frame, 0)) << "no choice runs nothing";
  frame.DestroyWindow();
}

// A counter rather than a flag, so that a choice run twice fails the test as well.
int g_aboutShown = 0;
void RecordAbout(unsigned int) { ++g_aboutShown; }

void Tap(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  // Both events carry the same key; the first, with its flags left at zero, is the press.
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

TEST_F(MainDialog, AClickOnOptionsOpensTheMenuAndItsChoiceRuns) {
  // The help services are shared by the whole process, so they are put back before the
  // expectations.
  const StockHelpServices saved = GetStockHelpServices();
  StockHelpServices services = saved;
  services.showAbout = &RecordAbout;
  SetStockHelpServices(services);
  g_aboutShown = 0;
  RECT r;
  ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, 1001), &r);
  ::SetForegroundWindow(dialog.m_hWnd);
  // The press opens the menu; its seventh entry, "About", is then picked
  // from the keyboard.
  wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  // The first Down lands on the first entry and later ones pass over separators, so seven taps
  // reach the seventh command although the menu has ten positions.
  for (int i = 0; i < 7; ++i) Tap(VK_DOWN);
  Tap(VK_RETURN);
  wintest::Pump();
  SetStockHelpServices(saved);
  EXPECT_EQ(g_aboutShown, 1);
  EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
}

}  // namespace
