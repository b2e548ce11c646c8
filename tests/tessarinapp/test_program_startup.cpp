// The stand-alone program as its start-up builds it, on a private X server
// and driven with X events: the settings changed in one run are there in
// the next, the main dialog is unmapped while the optimizer window runs,
// the help pages open at the topic asked, and the help commands of the
// Options menu reach the about box and the upgrade check.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "tests/support/screen_picture.h"
#undef DestroyAll
#undef Status

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_tags.h"
#include "3dqorl/scene/smooth_preferences.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "3dqorl/viewer3d/render_sheet.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "qorltools/runtime/fourcc.h"
#include "platform/net/wininet.h"
#include "platform/win32/colour_dialog.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/controls.h"
#include "platform/win32/desktop_file_chooser.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/shell.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/framework/notify_dialog.h"
#include "qorltools/framework/upgrade_dialog.h"
#include "qorltools/framework/start_windows.h"
#include "qorltools/services/mail.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/online_upgrade.h"
#include "qorltools/services/profile_utils.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarinapp/app_resources.h"
#include "tessarinapp/main_dialog.h"
#include "tessarinapp/tessarin_app.h"
#include "tessarincore/decimation/optimize_mode.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/program_notices.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/frontend/tessor_validate.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/platform/net/local_http_server.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/portal_back_end.h"
#include "tests/support/print_server.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/window_manager.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/optimizer_test_support.h"

// A step of the save tests (below): the format's save settings taken.
void TakeTheSaveSettings(bool& layerDialog, bool& shown);

namespace {

// Every file dialog is cancelled, as a user closing it would; how many
// were opened.
int g_fileDialogs = 0;
bool CancelDialog(bool, CWnd*, CFileNameSpec&, unsigned int, unsigned int, bool) {
  ++g_fileDialogs;
  return false;
}
bool CancelAnswer(bool, CFileNameSpec&, unsigned int, unsigned int, void*) {
  ++g_fileDialogs;
  return false;
}

// The server's own key input (XTest; its header's macros would clash with
// the libraries' names).
extern "C" int XTestFakeKeyEvent(Display* display, unsigned int keycode, int press, unsigned long delay);

// Keys as a user's hand gives them, through the server: a chord pressed in
// order and let go in reverse, or a text typed (printable ASCII, Shift held
// for what a US keyboard, the server's own, gives shifted).
struct ServerKeys {
  explicit ServerKeys(const std::string& display) : x(XOpenDisplay(display.c_str())) {}
  ~ServerKeys() {
    if (x != nullptr) XCloseDisplay(x);
  }
  ServerKeys(const ServerKeys&) = delete;
  ServerKeys& operator=(const ServerKeys&) = delete;
  void Chord(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), True, CurrentTime);
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
      XTestFakeKeyEvent(x, XKeysymToKeycode(x, *k), False, CurrentTime);
    XFlush(x);
  }
  void Type(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
    for (const char c : text) {
      const KeyCode code = XKeysymToKeycode(x, KeySym(static_cast<unsigned char>(c)));
      if (code == 0) continue;
      const bool shifted = (c >= 'A' && c <= 'Z') || std::string("~!@#$%^&*()_+{}|:\"<>?").find(c) != std::string::npos;
      if (shifted) XTestFakeKeyEvent(x, shift, True, CurrentTime);
      XTestFakeKeyEvent(x, code, True, CurrentTime);
      XTestFakeKeyEvent(x, code, False, CurrentTime);
      if (shifted) XTestFakeKeyEvent(x, shift, False, CurrentTime);
    }
    XFlush(x);
  }
  Display* x;
};

// The file layer's dialogs as the program has them: the controls' dialogs.
bool ThroughTheDialogs(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                       bool flag) {
  return saving ? fileSaveFile(parent, name, kinds, classFilter, flag) : fileOpenFile(parent, name, kinds, classFilter);
}

// What the desktop was asked to open.
std::vector<std::string> g_opened;
bool RecordOpen(const char* const* argv) {
  if (argv[1] != nullptr) g_opened.emplace_back(argv[1]);
  return true;
}

// A step of the test run from a timer inside the program's loops; each
// returns true when it is done and the next may start.
// A step that waits longer than a minute fails the run: the steps that
// close the windows (from g_closing on) follow at once.
std::vector<std::function<bool()>> g_steps;
size_t g_step = 0;
size_t g_closing = 0;
size_t g_failed = 0;  // the step that failed, plus one
std::chrono::steady_clock::time_point g_stepStart;
void RunSteps(HWND, UINT, UINT_PTR, DWORD) {
  if (g_step >= g_steps.size()) return;
  if (g_steps[g_step]()) {
    ++g_step;
    g_stepStart = std::chrono::steady_clock::now();
  } else if (std::chrono::steady_clock::now() - g_stepStart > std::chrono::seconds(60)) {
    if (g_failed == 0) g_failed = g_step + 1;
    g_step = std::max(g_step + 1, g_closing);
    g_stepStart = std::chrono::steady_clock::now();
  }
}

// The main dialog (the optimizer window has the same caption).
HWND MainDialog() { return ::FindWindowW(WC_DIALOG, L"Tessarin"); }

// The size the tests give the optimizer window, as a window manager
// would, through a connection of their own to the server.
constexpr int kWidth = 1100, kHeight = 1000;
bool ResizeOnTheServer(const std::string& display, HWND window, int width, int height) {
  const unsigned long id = GetDisplayWindow(window);
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr || id == 0) return false;
  XMoveResizeWindow(x, id, 0, 0, unsigned(width), unsigned(height));
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}
bool HasSize(HWND window, int width, int height) {
  RECT r;
  return ::GetWindowRect(window, &r) && r.right - r.left == width && r.bottom - r.top == height;
}

// Steps that wait for the optimizer window and bring it to the tests' size.
void SizeTheOptimizer(std::vector<std::function<bool()>>& steps, const std::string& display) {
  steps.push_back([] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    return window != nullptr && window->IsModal() && GetDisplayWindow(window->m_hWnd) != 0;
  });
  steps.push_back([display] { return ResizeOnTheServer(display, COptimizerWnd::GetCurrent()->m_hWnd, kWidth, kHeight); });
  steps.push_back([] { return HasSize(COptimizerWnd::GetCurrent()->m_hWnd, kWidth, kHeight); });
}

// The optimizer window once it runs and shows its settings.
COptimizerWnd* RunningOptimizer() {
  COptimizerWnd* window = COptimizerWnd::GetCurrent();
  if (window == nullptr || !window->IsModal() || window->GetTessorSheet() == nullptr) return nullptr;
  HWND keep = ::GetDlgItem(window->GetTessorSheet()->GetOptimizationPage().m_hWnd, IDC_KEEP_MATERIALS);
  if (keep == nullptr || !::IsWindowVisible(keep)) return nullptr;
  RECT f, r;
  ::GetWindowRect(window->m_hWnd, &f);
  ::GetWindowRect(keep, &r);
  return GetDisplayedPixel(window->m_hWnd, r.left + 2 - f.left, r.top + 2 - f.top) != CLR_INVALID ? window : nullptr;
}

// Preferences, as the optimizer window's menu entry sends them.
void OpenPreferences() {
  COptimizerWnd* window = COptimizerWnd::GetCurrent();
  CCommandMgr* commands = window->GetCommands();
  window->PostMessage(WM_COMMAND, commands->GetWindowsId(commands->GetCommandById(FCC("PREF"))), 0);
}

// The preference sheet once it is the active window and on the screen.
CRenderSheet* ShownPreferences() {
  auto* sheet = dynamic_cast<CRenderSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  return sheet != nullptr && IsMappedOnDisplay(sheet->m_hWnd) ? sheet : nullptr;
}

class ProgramStartUp : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    // The program's current folder is its own (a folder an earlier test
    // left may be gone), put back when the test ends.
    std::error_code unchanged;
    m_folderBefore = std::filesystem::current_path(unchanged);
    std::filesystem::current_path(m_root, unchanged);
    m_sample = m_root + "/sample.3dif";
    C3DScene* sample = sample::CreateSampleScene(sample::kMinDetail);
    std::string error;
    ASSERT_TRUE(sample::SaveSampleScene(*sample, m_sample, error)) << error;
    DeleteMe(sample);
    // The maker's server is one that answers nothing, here.
    CApplicationProfile user;
    user.SetRegistryKey(L"Kelvane", L"Tessarin 13");
    ASSERT_TRUE(user.WriteProfileString(L"settings", TESSARIN_UPGRADE_SERVER_KEY, L"https://127.0.0.1:9"));
    fileSetDialogHook(&CancelDialog);
    fileSetDialogAnswer(&CancelAnswer, nullptr);
    SHSetOpener(&RecordOpen);
    g_opened.clear();
    g_steps.clear();
    g_step = 0;
  }
  void TearDown() override {
    SHSetOpener(nullptr);
    fileSetDialogHook(nullptr);
    fileSetDialogAnswer(nullptr, nullptr);
    wintest::DestroyAll();
    AfxDeleteTempMap();
    std::error_code unchanged;
    if (!m_folderBefore.empty()) std::filesystem::current_path(m_folderBefore, unchanged);
    ScratchProduct::TearDown();
  }
  // One run of the interactive program with these arguments, the steps
  // driving it; true when every step ran.
  // With plugins, the program's plug-ins folder is that one.
  bool Run(std::vector<std::wstring> args, const std::string& plugins = std::string()) {
    CTessarinApp app;
    app.StartUp();
    if (!plugins.empty()) SetPluginsDirectory(frontendtest::Wide(plugins), false);
    frontendtest::Arguments arguments(std::move(args));
    g_step = 0;
    g_failed = 0;
    g_stepStart = std::chrono::steady_clock::now();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &RunSteps);
    app.RunInteractive(arguments.argc(), arguments.argv());
    ::KillTimer(nullptr, timer);
    app.ShutDown();
    return g_failed == 0 && g_step == g_steps.size();
  }
  // Steps: wait, with a limit, for a condition.
  static std::function<bool()> Until(std::function<bool()> done) { return done; }
  static std::function<bool()> Do(std::function<void()> action) {
    return [action] {
      action();
      return true;
    };
  }
  // The last steps of a save through a file dialog: the format's save
  // settings taken as they are, the file written, the windows closed; the
  // user met no dialog of the window layer's own.
  void SaveAndClose(const std::string& saved, bool& layerDialog) {
    bool settingsShown = false;
    TakeTheSaveSettings(layerDialog, settingsShown);
    g_steps.push_back(Until([saved] { return std::filesystem::exists(saved); }));
    CloseEverything();
    ASSERT_TRUE(Run({})) << "failed at step " << g_failed;
    EXPECT_FALSE(layerDialog) << "the window layer's own dialog was shown";
    EXPECT_TRUE(settingsShown);
    EXPECT_GT(std::filesystem::file_size(saved), 100u);
  }
  // The last steps of a run: the optimizer window closed with its close
  // box, then the main dialog's exit button.
  void CloseEverything() {
    g_closing = g_steps.size();
    g_steps.push_back(Do([] {
      if (COptimizerWnd* window = COptimizerWnd::GetCurrent()) window->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }));
    // A result not saved: the question is answered "Yes".
    g_steps.push_back(Until([] {
      COptimizerWnd* window = COptimizerWnd::GetCurrent();
      HWND active = ::GetActiveWindow();
      if (window != nullptr && active != nullptr && active != window->m_hWnd && active != MainDialog())
        ::PostMessageW(active, WM_COMMAND, IDYES, 0);
      return window == nullptr && ::IsWindowVisible(MainDialog());
    }));
    g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0); }));
  }
  std::string m_sample;
  std::filesystem::path m_folderBefore;
};

TEST_F(ProgramStartUp, ASettingChangedInOneRunIsThereInTheNext) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  unsigned long long before = 0, clicked = 0, stored = 0;
  bool dialogMapped = true;
  // First run: the window sized, "Keep Material Boundaries" clicked, then
  // "Apply" (its save dialog cancelled).
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([&] {
    COptimizerWnd* window = RunningOptimizer();
    dialogMapped = IsMappedOnDisplay(MainDialog());
    before = window->GetTessorSheet()->GetOptimizer().GetOptimizeMode();
    optwintest::ClickOn(window->m_hWnd,
                        ::GetDlgItem(window->GetTessorSheet()->GetOptimizationPage().m_hWnd, IDC_KEEP_MATERIALS));
  }));
  g_steps.push_back(Until([&] {
    clicked = COptimizerWnd::GetCurrent()->GetTessorSheet()->GetOptimizer().GetOptimizeMode();
    return clicked != before;
  }));
  // "Apply" waits for a computed result.
  for (const int button : {int(IDC_COMPUTE), int(IDC_APPLY)}) {
    g_steps.push_back(Until([button] {
      COptimizerWnd* window = COptimizerWnd::GetCurrent();
      HWND control = ::GetDlgItem(window->GetTessorSheet()->GetRatioBar().m_hWnd, button);
      return ::IsWindowEnabled(control) && optwintest::ClickOn(window->m_hWnd, control);
    }));
  }
  g_steps.push_back(Until([&] {
    return GetProfileLongUInt(CTessorSheet::kSection, L"optimizationMode", stored, 0) != 0 && stored == clicked;
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_FALSE(dialogMapped) << "the main dialog is unmapped while the optimizer window runs";
  EXPECT_EQ(clicked & OPTIMIZE_MATERIAL_KEEP, ~before & OPTIMIZE_MATERIAL_KEEP);
  // The profile is the user's, under the company and the product.
  // The user's hive is UTF-16LE text.
  const std::string hive = testsupport::ReadAll(m_root + "/config/Kelvane/user.reg");
  std::string key;
  for (const char c : std::string("[HKEY_CURRENT_USER\\Software\\Kelvane\\Tessarin 13\\settings]")) key += {c, '\0'};
  EXPECT_NE(hive.find(key), std::string::npos);
  EXPECT_EQ(GetApplicationProfile(), &m_profile) << "the program's profile goes with it";

  // Second run: the window starts with the mode of the first.
  unsigned long long restored = 0;
  g_steps.clear();
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([&] {
    COptimizerWnd* window = RunningOptimizer();
    if (window != nullptr) restored = window->GetTessorSheet()->GetOptimizer().GetOptimizeMode();
    return window != nullptr;
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_EQ(restored, clicked);
}

// The optimizer window, a 3D viewer, takes the commands of the 3D viewer's
// command plug-ins from the program's plug-ins folder, only those of its
// group, and of them those it recognises by id ('TRIA'); the command runs.
TEST_F(ProgramStartUp, TheOptimizerWindowTakesTheViewersPluginCommands) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const std::string plugins = m_root + "/plugins/";
  std::filesystem::create_directories(plugins);
  std::filesystem::copy_file(std::string(TESSARIN_TEST_COMMAND_PLUGIN_DIR) + "/libtest_commands_viewer3d.so",
                             plugins + "viewer3d.so");
  bool found = false, other = true, unknown = true;
  int ran = 0;
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([&] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    found = window->FindCommand(FCC("TRIA")) != nullptr;
    unknown = window->FindCommand(FCC("P3DC")) != nullptr;
    other = window->FindCommand(FCC("POT3")) != nullptr;
    ran = window->RunCommand(FCC("TRIA"), 0, nullptr);
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))}, plugins)) << "failed at step " << g_failed;
  EXPECT_TRUE(found);
  EXPECT_FALSE(unknown);
  EXPECT_FALSE(other);
  EXPECT_EQ(ran, 1);
}

// Shift+F1 in the optimizer window, then a click on a toolbar button: the
// help page opens at the button's command, and the command does not run.
TEST_F(ProgramStartUp, HelpModeOpensTheHelpOfTheToolbarButtonClicked) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  POINT click{};
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    ::SetForegroundWindow(window->m_hWnd);
    const unsigned long chord[] = {XK_Shift_L, XK_F1};
    SendDisplayKeys(window->m_hWnd, chord, 2);
  }));
  g_steps.push_back(Until([] { return COptimizerWnd::GetCurrent()->IsInHelpMode() != FALSE; }));
  g_steps.push_back(Do([&click] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    CCustomToolbar& bar = window->GetViewToolbar();
    const unsigned int full = window->GetCommands()->GetWindowsId(window->FindCommand(FCC("FULL")));
    RECT r{}, f{};
    bar.GetItemRect(bar.CommandToIndex(full), &r);
    ::MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ::GetWindowRect(window->m_hWnd, &f);
    click = POINT{(r.left + r.right) / 2 - f.left, (r.top + r.bottom) / 2 - f.top};
    SendDisplayClick(window->m_hWnd, int(click.x), int(click.y));
  }));
  g_steps.push_back(Until([] { return !g_opened.empty(); }));
  bool fullScreen = true, helpModeLeft = false;
  g_steps.push_back(Do([&] {
    fullScreen = COptimizerWnd::GetCurrent()->IsFullScreen();
    helpModeLeft = COptimizerWnd::GetCurrent()->IsInHelpMode() == FALSE;
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_NE(g_opened[0].find("/help/optimizer.html#FULL"), std::string::npos) << g_opened[0];
  EXPECT_FALSE(fullScreen) << "the button's command did not run";
  EXPECT_TRUE(helpModeLeft);
}

// A toolbar dragged by its gripper to another side of the optimizer window
// docks there, and is there again when the program opens it next.
TEST_F(ProgramStartUp, AToolbarDraggedToAnotherSideIsThereInTheNextRun) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  // The Tools toolbar, down the left side, dragged by its gripper to the
  // middle of the window's bottom edge.
  DWORD sideAfterDrag = 0;
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    CCustomToolbar& tools = window->GetToolsToolbar();
    RECT grip = tools.GetGripperRect(), f{}, client{};
    ::MapWindowPoints(tools.m_hWnd, nullptr, reinterpret_cast<POINT*>(&grip), 2);
    ::GetWindowRect(window->m_hWnd, &f);
    ::GetClientRect(window->m_hWnd, &client);
    POINT bottom{client.right / 2, client.bottom - 4};
    ::ClientToScreen(window->m_hWnd, &bottom);
    SendDisplayDrag(window->m_hWnd, int(grip.left + 3 - f.left), int(grip.top + 20 - f.top), int(bottom.x - f.left),
                    int(bottom.y - f.top));
  }));
  g_steps.push_back(Until([] {
    CCustomToolbar& tools = COptimizerWnd::GetCurrent()->GetToolsToolbar();
    return tools.GetDockRow() >= 0 && (tools.GetBarStyle() & CBRS_ALIGN_ANY) == CBRS_ALIGN_BOTTOM;
  }));
  g_steps.push_back(Do([&] { sideAfterDrag = COptimizerWnd::GetCurrent()->GetToolsToolbar().GetBarStyle() & CBRS_ALIGN_ANY; }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_EQ(sideAfterDrag, CBRS_ALIGN_BOTTOM);

  // The next run opens with it at the bottom, laid along it.
  DWORD side = 0;
  bool horizontal = false, belowTheView = false;
  g_steps.clear();
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([&] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    CCustomToolbar& tools = window->GetToolsToolbar();
    side = tools.GetBarStyle() & CBRS_ALIGN_ANY;
    horizontal = (tools.CWnd::GetStyle() & CCS_VERT) == 0;
    RECT bar{}, view{};
    ::GetWindowRect(tools.m_hWnd, &bar);
    ::GetWindowRect(::GetDlgItem(window->m_hWnd, int(AFX_IDW_PANE_FIRST)), &view);
    belowTheView = bar.top >= view.bottom;
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_EQ(side, CBRS_ALIGN_BOTTOM);
  EXPECT_TRUE(horizontal);
  EXPECT_TRUE(belowTheView);
}

// A toolbar dragged out of the optimizer window floats in a small window
// of its own, and floats there again in the next run.
TEST_F(ProgramStartUp, AToolbarDraggedOutOfTheWindowFloatsThereInTheNextRun) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const auto floatingFrame = [] { return COptimizerWnd::GetCurrent()->GetViewToolbar().GetFloatingFrame(); };
  RECT placed{};
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    CCustomToolbar& view = window->GetViewToolbar();
    RECT grip = view.GetGripperRect(), f{};
    ::MapWindowPoints(view.m_hWnd, nullptr, reinterpret_cast<POINT*>(&grip), 2);
    ::GetWindowRect(window->m_hWnd, &f);
    SendDisplayDrag(window->m_hWnd, int(grip.left + 3 - f.left), int(grip.top + 8 - f.top), int(f.right - f.left) + 60,
                    200);
  }));
  g_steps.push_back(Until([&] { return floatingFrame() != nullptr && floatingFrame()->IsWindowVisible(); }));
  g_steps.push_back(Do([&] { floatingFrame()->GetWindowRect(&placed); }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_GT(placed.left, 1000) << "beside the window, where it was let go";

  RECT again{};
  bool floating = false;
  g_steps.clear();
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([&] {
    floating = COptimizerWnd::GetCurrent()->GetViewToolbar().IsFloating() != FALSE;
    if (CFrameWnd* frame = floatingFrame()) frame->GetWindowRect(&again);
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_TRUE(floating);
  EXPECT_EQ(again.left, placed.left);
  EXPECT_EQ(again.top, placed.top);
}

// What the window manager's maximise and restore buttons do, asked of the
// manager through a connection of the test's own, as a pager would.
bool AskTheManagerToMaximise(const std::string& display, HWND window, bool maximise) {
  const unsigned long id = GetDisplayWindow(window);
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr || id == 0) return false;
  testsupport::AskManagerToMaximise(x, id, maximise);
  XCloseDisplay(x);
  return true;
}

// The size of a window's X11 window on the server, as the user sees it.
bool ServerSize(const std::string& display, HWND window, int& width, int& height) {
  const unsigned long id = GetDisplayWindow(window);
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr || id == 0) return false;
  ::Window root;
  int px = 0, py = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  const bool got = XGetGeometry(x, id, &root, &px, &py, &w, &h, &border, &depth) != 0;
  XCloseDisplay(x);
  width = int(w), height = int(h);
  return got;
}

// What a modal window's loop runs once, from a timer.
std::function<void()> g_once;
void RunOnce(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (g_once) std::exchange(g_once, nullptr)();
}

// The texts of a window and of its children, one after the other.
std::wstring TextsOf(HWND window) {
  std::wstring texts;
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  texts = text;
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM all) {
        wchar_t t[512] = {};
        ::GetWindowTextW(child, t, 512);
        *reinterpret_cast<std::wstring*>(all) += std::wstring(L"|") + t;
        return TRUE;
      },
      LPARAM(&texts));
  return texts;
}

// The visible top-level window whose texts hold the fragment, its texts
// in texts; null when none shows it.
HWND WindowShowing(const std::wstring& fragment, std::wstring* texts = nullptr) {
  struct Search {
    const std::wstring* fragment;
    std::wstring texts;
    HWND found = nullptr;
  } search{&fragment, {}};
  ::EnumWindows(
      [](HWND top, LPARAM param) {
        auto& s = *reinterpret_cast<Search*>(param);
        const std::wstring all = TextsOf(top);
        if (!::IsWindowVisible(top) || all.find(*s.fragment) == std::wstring::npos) return TRUE;
        s.texts = all;
        s.found = top;
        return FALSE;
      },
      LPARAM(&search));
  if (texts != nullptr) *texts = search.texts;
  return search.found;
}

// Keys of the optimizer window: F1 opens its help page (beside the
// program), F starts the face selection.
TEST_F(ProgramStartUp, KeysInTheOptimizerWindowReachItsHelpAndTheFaceSelection) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const auto helpPageOpened = [] {
    if (g_opened.empty()) return false;
    const std::string& page = g_opened[0];
    return page.rfind("file://", 0) == 0 && page.find("/help/optimizer.html") != std::string::npos &&
           std::filesystem::exists(page.substr(7));
  };
  const auto faceSelection = [] {
    CQorlCommand* current = COptimizerWnd::GetCurrent()->GetCommands()->GetCurrentCommand();
    return current != nullptr && current->GetID() == FCC("SLFC");
  };
  const struct {
    UINT key;
    std::function<bool()> done;
  } cases[] = {{VK_F1, helpPageOpened}, {'F', faceSelection}};
  for (const auto& c : cases) {
    g_steps.clear();
    g_opened.clear();
    SizeTheOptimizer(g_steps, display.name());
    g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
    g_steps.push_back(Do([&c] {
      COptimizerWnd* window = COptimizerWnd::GetCurrent();
      ::SetForegroundWindow(window->m_hWnd);
      SendDisplayKey(window->m_hWnd, c.key);
    }));
    g_steps.push_back(Until(c.done));
    CloseEverything();
    EXPECT_TRUE(Run({L"-dde"})) << "key " << c.key << " failed at step " << g_failed;
  }
}

// F1 in the main dialog opens the help page beside the program; without a
// program that opens web pages (no xdg-open on the path) a box says so in
// words and names the page to open in a browser.
TEST_F(ProgramStartUp, F1InTheMainDialogOpensItsHelpOrSaysWhyItCannot) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const auto pressF1 = [] {
    g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
    g_steps.push_back(Do([] {
      ::SetForegroundWindow(MainDialog());
      SendDisplayKey(MainDialog(), VK_F1);
    }));
  };
  {
    SCOPED_TRACE("with a program for web pages");
    g_steps.clear();
    g_opened.clear();
    pressF1();
    g_steps.push_back(Until([] {
      return !g_opened.empty() && g_opened[0].rfind("file://", 0) == 0 &&
             g_opened[0].find("/help/index.html") != std::string::npos && std::filesystem::exists(g_opened[0].substr(7));
    }));
    g_closing = g_steps.size();
    g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0); }));
    EXPECT_TRUE(Run({})) << "failed at step " << g_failed;
    EXPECT_EQ(g_opened.size(), 1u);
  }
  {
    SCOPED_TRACE("without one");
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    std::filesystem::create_directories(m_root + "/bin");
    setenv("PATH", (m_root + "/bin").c_str(), 1);
    SHSetOpener(nullptr);  // the desktop's own opener, which is not there
    g_steps.clear();
    pressF1();
    std::wstring texts;
    g_steps.push_back(Until([&] { return WindowShowing(L"xdg-open", &texts) != nullptr; }));
    g_closing = g_steps.size();
    g_steps.push_back(Do([] { ::PostMessageW(WindowShowing(L"xdg-open"), WM_COMMAND, IDOK, 0); }));
    g_steps.push_back(Until([] { return WindowShowing(L"xdg-open") == nullptr; }));
    g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0); }));
    const bool ran = Run({});
    setenv("PATH", saved.c_str(), 1);
    SHSetOpener(&RecordOpen);
    EXPECT_TRUE(ran) << "failed at step " << g_failed;
    EXPECT_NE(texts.find(L"web browser"), std::wstring::npos) << frontendtest::Narrow(CXTString<wchar_t>(texts.c_str()));
    EXPECT_NE(texts.find(L"help/index.html"), std::wstring::npos) << frontendtest::Narrow(CXTString<wchar_t>(texts.c_str()));
  }
}

// The first button pressed or let go, or the pointer moved with it held,
// at a point of the window.
void SendXPointer(Display* x, HWND window, int px, int py, int type) {
  wintest::SendXPointer(x, GetDisplayWindow(window), px, py, type, type == MotionNotify ? 0 : Button1,
                        type == MotionNotify ? Button1Mask : 0);
}

// The faces of the window's scene that carry the selected mark.
int SelectedFacesOfTheScene() {
  C3DScene* scene = COptimizerWnd::GetCurrent()->GetCurrentScene();
  int n = 0;
  C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (C3DGeomObject* object = C3DBaseObject::ToGeomObject(node->GetBaseObject()))
      if (object->GetFaceList() != nullptr) n += object->GetFaceList()->CountFacesWithFlags(FACE_SELECTED, FACE_SELECTED);
  return n;
}

// The sample scene in the optimizer window: F gives the face selection, and
// a rectangle dragged over the view selects the faces inside.
TEST_F(ProgramStartUp, ARectangleDraggedWithTheFaceSelectionSelectsTheFacesInside) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  const auto manager = [] { return COptimizerWnd::GetCurrent()->GetCommands(); };
  // Corners of the drag in the view, and in the window.
  CPoint from, to;
  const auto inWindow = [](const CPoint& p) {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    POINT at = p;
    ::ClientToScreen(window->GetViewer()->m_hWnd, &at);
    RECT outer;
    ::GetWindowRect(window->m_hWnd, &outer);
    return CPoint(at.x - outer.left, at.y - outer.top);
  };
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([&] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    RECT view{};
    ::GetClientRect(window->GetViewer()->m_hWnd, &view);
    from = CPoint(4, 4);
    to = CPoint(view.right - 4, view.bottom - 4);
    ::SetForegroundWindow(window->m_hWnd);
    SendDisplayKey(window->m_hWnd, 'F');
  }));
  g_steps.push_back(Until([&] {
    const CQorlCommand* current = manager()->GetCurrentCommand();
    return current != nullptr && current->GetID() == FCC("SLFC") && SelectedFacesOfTheScene() == 0;
  }));
  g_steps.push_back(Do([&] {
    const CPoint at = inWindow(from);
    SendXPointer(x, COptimizerWnd::GetCurrent()->m_hWnd, at.x, at.y, ButtonPress);
  }));
  g_steps.push_back(Until([&] { return manager()->IsClick(); }));
  for (int k = 1; k <= 2; ++k) {
    g_steps.push_back(Do([&, k] {
      const CPoint at = inWindow(CPoint(from.x + (to.x - from.x) * k / 2, from.y + (to.y - from.y) * k / 2));
      SendXPointer(x, COptimizerWnd::GetCurrent()->m_hWnd, at.x, at.y, MotionNotify);
    }));
    g_steps.push_back(Until([&, k] {
      return manager()->GetPrevMousePos() == CPoint(from.x + (to.x - from.x) * k / 2, from.y + (to.y - from.y) * k / 2);
    }));
  }
  g_steps.push_back(Do([&] {
    const CPoint at = inWindow(to);
    SendXPointer(x, COptimizerWnd::GetCurrent()->m_hWnd, at.x, at.y, ButtonRelease);
  }));
  int selected = 0;
  g_steps.push_back(Until([&] { return (selected = SelectedFacesOfTheScene()) > 0; }));
  CloseEverything();
  EXPECT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_GT(selected, 0);
  XCloseDisplay(x);
}

TEST_F(ProgramStartUp, TheOptionsMenuReachesTheHelpPagesTheAboutBoxTheSupportPageAndTheUpgradeCheck) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CTessarinApp app;
  app.StartUp();
  CTessarinDlg dialog;
  ASSERT_TRUE(dialog.Create());
  CMenuOptimizerWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, nullptr, WS_DISABLED, CRect(0, 0, 0, 0)));
  // "Help about command line switches": its page; "Help...": the contents.
  EXPECT_TRUE(CTessarinDlg::RunOptionsChoice(frame, 1));
  const UINT help = FCC("STHL");
  EXPECT_TRUE(CTessarinDlg::RunOptionsChoice(frame, help));
  ASSERT_EQ(g_opened.size(), 2u);
  EXPECT_NE(g_opened[0].find("/help/commandline.html"), std::string::npos) << g_opened[0];
  EXPECT_NE(g_opened[1].find("/help/index.html"), std::string::npos) << g_opened[1];
  // "About": the about picture.
  EXPECT_TRUE(CTessarinDlg::RunOptionsChoice(frame, FCC("STAB")));
  EXPECT_NE(CSplashWnd::c_pSplashWnd, nullptr) << "the about box is shown";
  CSplashWnd::HideSplashScreen();
  // "Technical Support..." on a system without mail: the support page of
  // the maker's server.
  struct NoMail : CMailBackend {
    bool IsAvailable() override { return false; }
    int Send(const MailMessage&) override { return 0; }
  } noMail;
  SetMailBackend(&noMail);
  std::vector<std::wstring> addresses;
  static std::vector<std::wstring>* s_addresses;
  s_addresses = &addresses;
  SetUpgradeLaunchers(nullptr, [](const CXTString<wchar_t>& url, bool) {
    s_addresses->emplace_back(static_cast<const wchar_t*>(url));
    return true;
  });
  EXPECT_TRUE(CTessarinDlg::RunOptionsChoice(frame, FCC("STTS")));
  SetUpgradeLaunchers(nullptr, nullptr);
  SetMailBackend(nullptr);
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0].find(L"https://127.0.0.1:9/plugins/support.aspx"), 0u) << frontendtest::Narrow(addresses[0].c_str());
  // "Check for Update" with no server answering says so.
  std::wstring message;
  g_steps.push_back(Until([&] {
    HWND box = WindowShowing(L"upgrade", &message);
    if (box != nullptr) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    return box != nullptr;
  }));
  g_closing = g_steps.size();
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &RunSteps);
  CTessarinDlg::RunOptionsChoice(frame, FCC("STUG"));
  ::KillTimer(nullptr, timer);
  EXPECT_NE(message.find(L"cannot be reached"), std::wstring::npos) << frontendtest::Narrow(message.c_str());
  EXPECT_NE(message.find(L"https://127.0.0.1:9"), std::wstring::npos) << "the server of the profile";
  EXPECT_EQ(g_opened.size(), 2u) << "no page opens without an answer";
  frame.DestroyWindow();
  dialog.DestroyWindow();
  app.ShutDown();
}

// The upgrade dialog of the optimizer window's "Download Upgrade" shows the
// page of the server the profile names, drawn: a red block and a blue
// picture; a real click on the page's link opens the link's address in the
// desktop's browser, and "Do Not Update" ends it with nothing downloaded.
TEST_F(ProgramStartUp, TheUpgradeDialogDrawsTheServersPageAndItsLinkOpensInTheBrowser) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  // The page renderer draws on the display the program was started on.
  const char* savedDisplay = std::getenv("DISPLAY");
  const std::string previousDisplay = savedDisplay != nullptr ? savedDisplay : "";
  setenv("DISPLAY", display.name().c_str(), 1);
  ResetOnlineUpgradeState();
  InternetOverrideConnectedState(1);
  // The upgrade's records are kept in the product's preference file.
  const std::filesystem::path prefs(std::wstring(static_cast<const wchar_t*>(GetPreferencesFile())));
  const bool madeFolder = std::filesystem::create_directories(prefs.parent_path());

  testnet::LocalHttpServer server;
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
  server.Serve("/plugins/checkupgrade.aspx",
               testnet::Resource::Of("<version>14.00</version><link>" + origin + "/dl/setup.exe</link><news>" +
                                     origin + "/news</news><name>Tessarin 14</name><signature>-</signature>"));
  std::string bitmap = "BM";  // a 4 x 4 blue picture in the Windows bitmap form
  auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bitmap += char(v >> (8 * i)); };
  auto le16 = [&](uint16_t v) { bitmap += char(v), bitmap += char(v >> 8); };
  le32(54 + 48), le32(0), le32(54);
  le32(40), le32(4), le32(4), le16(1), le16(24), le32(0), le32(48), le32(2835), le32(2835), le32(0), le32(0);
  for (int i = 0; i < 16; ++i) bitmap += std::string("\xff\x00\x00", 3);
  testnet::Resource blue = testnet::Resource::Of(bitmap);
  blue.contentType = "image/bmp";
  server.Serve("/blue.bmp", blue);
  testnet::Resource page = testnet::Resource::Of(
      "<html><body style='margin:0;background:#ffffff'>"
      "<div style='position:absolute;left:10px;top:20px;width:100px;height:50px;background:#ff0000'></div>"
      "<img src='/blue.bmp' style='position:absolute;left:150px;top:20px;width:40px;height:40px'>"
      "<a href='/notes?v=14' style='position:absolute;left:220px;top:30px;width:80px;height:20px;display:block'>"
      "Notes</a></body></html>");
  page.contentType = "text/html";
  server.Serve("/news", page);
  CApplicationProfile user;
  user.SetRegistryKey(L"Kelvane", L"Tessarin 13");
  ASSERT_TRUE(user.WriteProfileString(L"settings", TESSARIN_UPGRADE_SERVER_KEY, frontendtest::Wide(origin)));

  // The dialog once it shows its page drawn; the point of its window at a
  // point of the page.
  struct Shown {
    HWND box = nullptr;
    CWebPageView* view = nullptr;
    POINT At(int x, int y) const {
      POINT p{x, y};
      ::MapWindowPoints(view->m_hWnd, nullptr, &p, 1);
      RECT frame;
      ::GetWindowRect(box, &frame);
      return POINT{p.x - frame.left, p.y - frame.top};
    }
  } shown;
  const auto isRed = [](COLORREF c) { return GetRValue(c) > 240 && GetGValue(c) < 16 && GetBValue(c) < 16; };
  const auto isBlue = [](COLORREF c) { return GetBValue(c) > 240 && GetRValue(c) < 16 && GetGValue(c) < 16; };
  bool red = false, picture = false;
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do([] { COptimizerWnd::GetCurrent()->PostRunCommand(FCC("STDW"), 0); }));
  g_steps.push_back(Until([&] {
    HWND box = ::GetActiveWindow();
    auto* dialog = dynamic_cast<CDownloadUpgradeDlg*>(CWnd::FromHandlePermanent(box));
    CWebPageView* view = dialog != nullptr ? dialog->GetBrowser() : nullptr;
    if (view == nullptr || !view->IsDrawn()) return false;
    shown = Shown{box, view};
    const POINT block = shown.At(60, 45), image = shown.At(170, 40);
    red = isRed(GetDisplayedPixel(box, block.x, block.y));
    picture = isBlue(GetDisplayedPixel(box, image.x, image.y));
    return red && picture;
  }));
  g_steps.push_back(Do([&] {
    const POINT link = shown.At(260, 40);
    SendDisplayClick(shown.box, link.x, link.y);
  }));
  g_steps.push_back(Until([] { return !g_opened.empty(); }));
  g_steps.push_back(Do([&] {
    RECT skip, frame;
    ::GetWindowRect(::GetDlgItem(shown.box, IDCANCEL), &skip);
    ::GetWindowRect(shown.box, &frame);
    SendDisplayClick(shown.box, (skip.left + skip.right) / 2 - frame.left, (skip.top + skip.bottom) / 2 - frame.top);
  }));
  g_steps.push_back(Until([&] { return !::IsWindow(shown.box); }));
  CloseEverything();
  const bool ran = Run({L"-dde"});
  const bool noneLeft = WaitForUpgradeDownload(5000);
  const auto requests = server.Requests();
  const bool noDownload =
      noneLeft && std::none_of(requests.begin(), requests.end(), [](const auto& r) { return r.target == "/dl/setup.exe"; });
  ResetOnlineUpgradeState();
  InternetOverrideConnectedState(-1);
  std::filesystem::remove(prefs);
  if (madeFolder) std::filesystem::remove_all(prefs.parent_path());
  if (savedDisplay != nullptr)
    setenv("DISPLAY", previousDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
  EXPECT_TRUE(ran) << "failed at step " << g_failed;
  EXPECT_TRUE(red) << "the page's block is drawn";
  EXPECT_TRUE(picture) << "the page's picture is drawn";
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], origin + "/notes?v=14");
  EXPECT_TRUE(noDownload) << "Do Not Update downloads nothing";
}

TEST_F(ProgramStartUp, ThePrintCommandOfTheImageViewerIsEnabledWhenAPrinterIsThere) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::PrintServer server;
  if (!server.open() || !server.AddPrinter("office", false, true)) GTEST_SKIP() << "no print server";
  CTessarinApp app;
  app.StartUp();
  // A 2 x 2 texture, a 24-bit BMP file.
  const std::string texture = m_root + "/texture.bmp";
  {
    const unsigned char bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                                 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    std::ofstream out(texture, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  }
  // The image viewer the program's 3D frames open for a texture.
  auto* viewer = new C2DFrameViewer;
  ASSERT_TRUE(viewer->Create(nullptr, L"texture", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                             CRect(0, 0, 400, 400), nullptr));
  ASSERT_NE(viewer->OpenFile(CFileNameSpec(frontendtest::Wide(texture), 0), 0), 0xFFFFFFFFu);
  wintest::Pump();
  EXPECT_TRUE(viewer->GetCommands()->IsEnabled(FCC("PRNT"), true)) << "File > Print";
  viewer->DestroyWindow();
  app.ShutDown();
}

TEST_F(ProgramStartUp, TheSceneModelReadsThe3DPreferences) {
  CTessarinApp app;
  app.StartUp();
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  // A texture found in a folder of the preferences, far from any scene.
  std::filesystem::create_directories(m_root + "/textures");
  std::ofstream(m_root + "/textures/wood.png") << "picture";
  C3DPreferences::StringArray folders;
  folders.Add(frontendtest::Wide(m_root + "/textures"));
  preferences->SetTexturePaths(folders);
  CMaterialMap* map =
      CMaterialMap::Create(nullptr, L"wood.png", 0, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  EXPECT_EQ(frontendtest::Narrow(map->GetBitmapPath(false, true)), m_root + "/textures/wood.png");
  delete map;
  // The patch level of scenes read from now on.
  preferences->SetPatchLevel(3);
  EXPECT_EQ(C3DPatch::GetLevelPreference(), 3u);
  // A smoothing default the scene model stores is the preferences', in
  // their file at once.
  Set3DPreferencesSmoothAngle(0.25f);
  Set3DPreferencesSmoothMode(3);
  EXPECT_FLOAT_EQ(preferences->GetSmoothAngle(), 0.25f);
  EXPECT_EQ(preferences->GetSmoothMode(), 3u);
  bool written = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root))
    written = written || entry.path().filename() == "3dprefs.prefs";
  EXPECT_TRUE(written);
  app.ShutDown();
  EXPECT_EQ(C3DPatch::GetLevelPreference(), 1u) << "the default again once the program has ended";
}

// Every box the test's read opens is closed as it shows; their texts.
std::vector<std::wstring> g_closed;
void CloseEveryBox(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumWindows(
      [](HWND top, LPARAM) {
        if (!::IsWindowVisible(top)) return TRUE;
        g_closed.push_back(TextsOf(top));
        // The notification box's first button, a message box's OK.
        ::PostMessageW(top, WM_COMMAND, CNotifyDlg::kFirst, 0);
        ::PostMessageW(top, WM_COMMAND, IDOK, 0);
        return TRUE;
      },
      0);
}

TEST_F(ProgramStartUp, TheReadersNoticesShowOutsideABatchOnly) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CTessarinApp app;
  app.StartUp();
  for (const char* name : {"scene.max", "scene.xsi", "scene.ma"}) std::ofstream(m_root + "/" + name) << "scene";
  // The texts of the boxes a read showed.
  const auto read = [&](const char* name) {
    g_closed.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CloseEveryBox);
    C3DScene* scene = TessarinReadScene(frontendtest::Wide(m_root + "/" + name));
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(scene, nullptr) << name;
    if (scene != nullptr) DeleteMe(scene);
    std::wstring captions;
    for (const std::wstring& c : g_closed) captions += c + L"|";
    return captions;
  };
  const std::wstring maxNotice = L"Exchange data to/from Autodesk 3ds Max";
  // In a batch the readers only fail, and ask nothing.
  g_fileDialogs = 0;
  {
    CQuietProgramNotices batch;
    EXPECT_EQ(read("scene.max").find(maxNotice), std::wstring::npos);
    read("scene.ma");
  }
  EXPECT_EQ(g_fileDialogs, 0);
  // Otherwise a box tells why: the notification box for 3ds Max, the
  // read's failure for XSI and, once the user was asked for the bridge's
  // program, for Maya.
  EXPECT_NE(read("scene.max").find(maxNotice), std::wstring::npos);
  EXPECT_NE(read("scene.xsi").find(L"scene.xsi"), std::wstring::npos);
  EXPECT_NE(read("scene.ma").find(L"scene.ma"), std::wstring::npos);
  EXPECT_EQ(g_fileDialogs, 1) << "the bridge program's open dialog";
  app.ShutDown();
}

// Inside the tag menu: the first entry of its first list, from the keys.
void ChooseTheFirstTag(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  for (UINT key : {UINT(VK_DOWN), UINT(VK_RIGHT), UINT(VK_DOWN), UINT(VK_RETURN)}) wintest::Tap(key);
}

TEST_F(ProgramStartUp, NotesFillInTheScenesTagsAndTheTagMenuIsAMenu) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CTessarinApp app;
  app.StartUp();
  CTags& tags = CTags::GetApplicationTags();
  ASSERT_NE(dynamic_cast<C3DTags*>(&tags), nullptr) << "the 3D library's catalogue";
  C3DScene* scene = TessarinReadScene(frontendtest::Wide(m_sample));
  ASSERT_NE(scene, nullptr);
  CTags::CTagContext context;
  context.data.SetPtr(CTags::kTagContextScene, scene);
  CXTString<wchar_t> text(L"<scenefacenbr> faces");
  tags.ProcessText(context, text);
  DeleteMe(scene);
  EXPECT_EQ(std::wstring(text).find(L"<"), std::wstring::npos) << frontendtest::Narrow(text);
  EXPECT_NE(std::wstring(text).find(L" faces"), std::wstring::npos);
  // "Insert tag": a pop-up menu whose choice is a tag.
  HWND owner = wintest::MakeTopLevel(L"notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ::SetForegroundWindow(owner);
  ::SetFocus(owner);
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 200, &ChooseTheFirstTag);
  int cancelled = 0;
  const CXTString<wchar_t> chosen = tags.DoPopupMenu(POINT{200, 200}, 0, nullptr, nullptr, nullptr, &cancelled);
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(std::wstring(chosen).rfind(L"<", 0), 0u) << frontendtest::Narrow(chosen);
  ::DestroyWindow(owner);
  app.ShutDown();
}

TEST_F(ProgramStartUp, TheRenderPreferencesColourIsChosenInTheColourDialog) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CRenderSheet* sheet = nullptr;
  const auto colourDialog = [] {
    HWND dialog = ::FindWindowW(WC_DIALOG, L"Color");
    return dialog != nullptr && GetDisplayWindow(dialog) != 0 ? dialog : nullptr;
  };
  SizeTheOptimizer(g_steps, display.name());
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do(OpenPreferences));
  // The colour page, its wireframe colour button.
  g_steps.push_back(Until([&] {
    sheet = dynamic_cast<CRenderSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    if (sheet == nullptr || GetDisplayWindow(sheet->m_hWnd) == 0) return false;
    sheet->SetActivePage(&sheet->GetColorPage());
    return true;
  }));
  g_steps.push_back(Until([&] {
    HWND button = ::GetDlgItem(sheet->GetColorPage().m_hWnd, 9168);
    return button != nullptr && ::IsWindowVisible(button) && wintest::ClickOnDisplay(sheet->m_hWnd, button);
  }));
  // Yellow, the second basic colour of the second row, then OK twice.
  g_steps.push_back(Until([&] {
    HWND dialog = colourDialog();
    return dialog != nullptr && wintest::ClickOnDisplay(dialog, ::GetDlgItem(dialog, IDC_COLOUR_BASIC), 9, 6);
  }));
  g_steps.push_back(Until([&] {
    HWND dialog = colourDialog();
    wchar_t blue[8] = {};
    ::GetDlgItemTextW(dialog, IDC_COLOUR_BLUE, blue, 8);
    return std::wstring(blue) == L"0" && wintest::ClickOnDisplay(dialog, ::GetDlgItem(dialog, IDOK));
  }));
  g_steps.push_back(Until([&] {
    return colourDialog() == nullptr && wintest::ClickOnDisplay(sheet->m_hWnd, ::GetDlgItem(sheet->m_hWnd, IDOK));
  }));
  g_steps.push_back(Until([&] { return dynamic_cast<CRenderSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow())) == nullptr; }));
  // Read while the program still runs.
  unsigned int stored = 0;
  g_steps.push_back(Do([&] { stored = GetApplicationProfile()->GetProfileInt(L"Render", L"wireframecolor", -1); }));
  CloseEverything();
  ASSERT_TRUE(Run({L"-dde"})) << "failed at step " << g_failed;
  EXPECT_EQ(stored, unsigned(RGB(255, 255, 0)));
}

}  // namespace

// ---- What the sheets show

namespace {

// Whether the screen shows a label whole in its box: its ink stops short
// of the box's right edge and covers at least six tenths of the text's own
// width in the font.
bool ShownWhole(const testsupport::ScreenPicture& screen, HWND c, HFONT font, const wchar_t* text, const RECT& box) {
  HDC dc = ::GetDC(c);
  HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(font));
  RECT extent{0, 0, 0, 0};
  ::DrawTextW(dc, text, -1, &extent, DT_SINGLELINE | DT_CALCRECT);
  ::SelectObject(dc, old);
  ::ReleaseDC(c, dc);
  int first = 0, last = 0;
  screen.InkColumns(box.left, box.top, box.right, box.bottom, first, last);
  return last < box.right - 1 && (last - first + 1) * 10 >= (extent.right - extent.left) * 6;
}

// The labels of a tab control's tabs that the screen does not show whole,
// or that stand outside the control.
void CutTabLabels(const testsupport::ScreenPicture& screen, HWND tabs, std::vector<std::string>& cut) {
  RECT client;
  ::GetClientRect(tabs, &client);
  const HFONT font = HFONT(::SendMessageW(tabs, WM_GETFONT, 0, 0));
  for (int i = 0; i < int(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)); ++i) {
    wchar_t text[256] = {};
    TCITEMW item{TCIF_TEXT, 0, 0, text, 256, -1, 0};
    RECT r{};
    if (!::SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), LPARAM(&item)) ||
        !::SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(i), LPARAM(&r)))
      continue;
    const bool inside = r.left >= client.left && r.right <= client.right;
    // The label between the tab's edges, on the screen.
    RECT box{r.left + 3, r.top + 4, r.right - 2, r.bottom - 2};
    ::MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&box), 2);
    if (!inside || !ShownWhole(screen, tabs, font, text, box)) cut.push_back(frontendtest::Narrow(text));
  }
}

// The labels of a window's visible check boxes, radio buttons, one-line
// left-aligned statics and tabs that the screen does not show whole (see
// ShownWhole).
std::vector<std::string> CutLabels(const testsupport::ScreenPicture& screen, HWND window) {
  std::vector<std::string> cut;
  for (HWND c = ::GetWindow(window, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = {}, text[256] = {};
    ::GetClassNameW(c, name, 64);
    ::GetWindowTextW(c, text, 256);
    if (std::wstring(name) == WC_TABCONTROL && ::IsWindowVisible(c)) {
      CutTabLabels(screen, c, cut);
      continue;
    }
    const DWORD style = DWORD(::GetWindowLongPtrW(c, GWL_STYLE)), type = style & BS_TYPEMASK;
    const bool check = std::wstring(name) == WC_BUTTON &&
                       (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                        type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
    const bool label = std::wstring(name) == WC_STATIC &&
                       ((style & SS_TYPEMASK) == SS_LEFT || (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP);
    if (!::IsWindowVisible(c) || text[0] == 0 || (!check && !label)) continue;
    RECT r;
    ::GetWindowRect(c, &r);
    const HFONT font = HFONT(::SendMessageW(c, WM_GETFONT, 0, 0));
    HDC dc = ::GetDC(c);
    HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(font));
    SIZE line{0, 0};
    ::GetTextExtentPoint32W(dc, L"Ag", 2, &line);
    ::SelectObject(dc, old);
    ::ReleaseDC(c, dc);
    if (label && r.bottom - r.top >= 2 * line.cy) continue;  // room to wrap
    if (!ShownWhole(screen, c, font, text, RECT{r.left + (check ? 17 : 0), r.top, r.right, r.bottom}))
      cut.push_back(frontendtest::Narrow(text));
  }
  return cut;
}

}  // namespace

TEST_F(ProgramStartUp, EveryLabelOfTheOptimizerPaneThePreferencesAndTheBatchSheetShowsWhole) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const std::string name = display.name();
  std::vector<std::string> cut;
  int checked = 0;
  const auto check = [&](HWND window) {
    const testsupport::ScreenPicture screen(name);
    const std::vector<std::string> seen = CutLabels(screen, window);
    cut.insert(cut.end(), seen.begin(), seen.end());
    ++checked;
  };
  // A few rounds of the loop for the last paints.
  int rounds = 0;
  const auto settled = [&rounds] { return ++rounds % 10 == 0; };
  SizeTheOptimizer(g_steps, name);
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Until(settled));
  g_steps.push_back(Do([&] {
    CTessorSheet* sheet = COptimizerWnd::GetCurrent()->GetTessorSheet();
    check(sheet->GetOptimizationPage().m_hWnd);
    check(sheet->GetRatioBar().m_hWnd);
    sheet->SetActivePage(&sheet->GetAdvancedPage());
  }));
  g_steps.push_back(Until(settled));
  g_steps.push_back(Do([&] { check(COptimizerWnd::GetCurrent()->GetTessorSheet()->GetAdvancedPage().m_hWnd); }));
  g_steps.push_back(Do(OpenPreferences));
  g_steps.push_back(Until([] { return ShownPreferences() != nullptr; }));
  g_steps.push_back(Until(settled));
  g_steps.push_back(Do([&] {
    auto* sheet = dynamic_cast<CRenderSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    check(sheet->GetGeneralPage().m_hWnd);
    check(sheet->m_hWnd);  // its tabs
    ::PostMessageW(sheet->m_hWnd, WM_COMMAND, IDCANCEL, 0);
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_EQ(checked, 5);
  EXPECT_EQ(cut, std::vector<std::string>{});

  // The main dialog's batch sheet, each of its pages.
  g_steps.clear();
  cut.clear();
  checked = 0;
  const auto batchSheet = [] {
    HWND active = ::GetActiveWindow();
    auto* sheet = active != MainDialog() ? dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(active)) : nullptr;
    return sheet != nullptr && IsMappedOnDisplay(sheet->m_hWnd) ? sheet : nullptr;
  };
  g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDC_BATCH, 0); }));
  g_steps.push_back(Until([&] { return batchSheet() != nullptr; }));
  for (int page = 0; page < 3; ++page) {
    g_steps.push_back(Do([&, page] { batchSheet()->SetActivePage(page); }));
    g_steps.push_back(Until(settled));
    g_steps.push_back(Do([&, page] { check(batchSheet()->GetPage(page)->m_hWnd); }));
  }
  g_steps.push_back(Do([&] { ::PostMessageW(batchSheet()->m_hWnd, WM_COMMAND, IDCANCEL, 0); }));
  g_steps.push_back(Until([&] { return batchSheet() == nullptr && ::IsWindowVisible(MainDialog()); }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0); }));
  ASSERT_TRUE(Run({})) << "failed at step " << g_failed;
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(cut, std::vector<std::string>{});
}

// The Preferences' pixel-format box, a read-only text of many lines: with
// the focus, Ctrl+A selects it all and it shows the selection on every
// line.
TEST_F(ProgramStartUp, AMultiLineFieldDrawsItsSelectionOnEachLine) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const std::string name = display.name();
  constexpr int kPixelFormat = 9106;
  int highlightedLines = 0, lines = 0;
  DWORD from = 1, to = 0;
  const auto preferences = ShownPreferences;
  const auto box = [&] { return ::GetDlgItem(preferences()->GetGeneralPage().m_hWnd, kPixelFormat); };
  SizeTheOptimizer(g_steps, name);
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do(OpenPreferences));
  g_steps.push_back(Until([&] { return preferences() != nullptr && ::IsWindowVisible(box()); }));
  g_steps.push_back(Do([&] { ::SetFocus(box()); }));
  g_steps.push_back(Until([&] { return ::GetFocus() == box(); }));
  g_steps.push_back(Do([&] {
    Display* x = XOpenDisplay(name.c_str());
    wintest::SendXKey(x, ::Window(GetDisplayWindow(preferences()->m_hWnd)), XK_a, true);
    XCloseDisplay(x);
  }));
  g_steps.push_back(Until([&] {
    ::SendMessageW(box(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
    return from == 0 && to == DWORD(::GetWindowTextLengthW(box())) && to > 0;
  }));
  // Each text line of the box's view, counted where the highlight shows.
  g_steps.push_back(Until([&] {
    const testsupport::ScreenPicture screen(name);
    const COLORREF c = ::GetSysColor(COLOR_HIGHLIGHT);
    const uint32_t highlight = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    HWND edit = box();
    HDC dc = ::GetDC(edit);
    HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(::SendMessageW(edit, WM_GETFONT, 0, 0)));
    SIZE line{0, 0};
    ::GetTextExtentPoint32W(dc, L"Ag", 2, &line);
    ::SelectObject(dc, old);
    ::ReleaseDC(edit, dc);
    RECT r;
    ::GetWindowRect(edit, &r);
    highlightedLines = lines = 0;
    for (int y = r.top + 3 + line.cy / 2; y + line.cy / 2 < r.bottom - 2; y += line.cy, ++lines) {
      bool shown = false;
      for (int px = r.left + 4; px < r.left + 40 && !shown; ++px) shown = screen.At(px, y) == highlight;
      highlightedLines += shown ? 1 : 0;
    }
    return lines >= 3 && highlightedLines == lines;
  }));
  g_steps.push_back(Do([&] { ::PostMessageW(preferences()->m_hWnd, WM_COMMAND, IDCANCEL, 0); }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  EXPECT_GE(lines, 3);
  EXPECT_EQ(highlightedLines, lines);
}

// The Preferences opened from the optimizer window describe the pixel
// format chosen in their list field by field, in the descriptor's own
// terms: the flags the list asks of its formats, then one line a field.
TEST_F(ProgramStartUp, ThePreferencesDescribeThePixelFormatTheirListShows) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const std::string name = display.name();
  std::wstring described, chosen, expected;
  const auto preferences = ShownPreferences;
  const auto text = [&](int id) {
    wchar_t buffer[4096] = {};
    ::GetWindowTextW(::GetDlgItem(preferences()->GetGeneralPage().m_hWnd, id), buffer, 4096);
    return std::wstring(buffer);
  };
  SizeTheOptimizer(g_steps, name);
  g_steps.push_back(Until([] { return RunningOptimizer() != nullptr; }));
  g_steps.push_back(Do(OpenPreferences));
  g_steps.push_back(Until([&] { return preferences() != nullptr && !text(9106).empty(); }));
  g_steps.push_back(Do([&] {
    described = text(9106);
    chosen = text(9105);
    PIXELFORMATDESCRIPTOR format{};
    HDC screen = ::CreateCompatibleDC(nullptr);
    if (::DescribePixelFormat(screen, int(std::wcstol(chosen.c_str(), nullptr, 10)), sizeof format, &format) != 0)
      expected = static_cast<const wchar_t*>(DescribePixelFormatText(format));
    ::DeleteDC(screen);
    ::PostMessageW(preferences()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
  }));
  CloseEverything();
  ASSERT_TRUE(Run({std::wstring(frontendtest::Wide(m_sample))})) << "failed at step " << g_failed;
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(described, expected);
  std::vector<std::wstring> lines;
  for (size_t at = 0, end; (end = described.find(L"\r\n", at)) != std::wstring::npos; at = end + 2)
    lines.push_back(described.substr(at, end - at));
  const std::vector<std::wstring> fields = {L"dwFlags",      L"iPixelType",  L"cColorBits",  L"cRedBits",
                                            L"cAccumBits",   L"cDepthBits",  L"cStencilBits", L"cAuxBuffers",
                                            L"iLayerType",   L"bReserved",   L"dwLayerMask", L"dwVisibleMask",
                                            L"dwDamageMask"};
  ASSERT_EQ(lines.size(), fields.size()) << frontendtest::Narrow(described.c_str());
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find(L' ')), fields[i]);
  EXPECT_NE(lines[0].find(L"PFD_DRAW_TO_WINDOW|"), std::wstring::npos) << frontendtest::Narrow(lines[0].c_str());
  EXPECT_NE(lines[0].find(L"PFD_SUPPORT_OPENGL"), std::wstring::npos) << frontendtest::Narrow(lines[0].c_str());
  EXPECT_NE(lines[0].back(), L'|');
  EXPECT_EQ(lines[1], L"iPixelType PFD_TYPE_RGBA");
}

// The main dialog's "Optimize a File...": the open dialog's type list,
// dropped by a click, shows every type whole on the screen, the widest
// one included.
TEST_F(ProgramStartUp, TheFileDialogsTypeListShowsEveryTypeWhole) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  fileSetDialogHook(nullptr);
  fileSetDialogAnswer(nullptr, nullptr);
  int count = 0, itemHeight = 0, widest = 0, boxWidth = 0;
  XWindowAttributes shown{}, screen{};
  const auto dialog = [] {
    HWND active = ::GetActiveWindow();
    return active != nullptr && active != MainDialog() && ::GetDlgItem(active, IDC_FILE_TYPE) != nullptr &&
                   IsMappedOnDisplay(active)
               ? active
               : nullptr;
  };
  g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDC_OPTIMIZE_FILE, 0); }));
  g_steps.push_back(Until([&] { return dialog() != nullptr; }));
  g_steps.push_back(Until([&] { return wintest::ClickOnDisplay(dialog(), ::GetDlgItem(dialog(), IDC_FILE_TYPE)); }));
  g_steps.push_back(Until([&] {
    HWND list = ::FindWindowW(L"ComboLBox", nullptr);
    if (list == nullptr || GetDisplayWindow(list) == 0) return false;
    HWND combo = ::GetDlgItem(dialog(), IDC_FILE_TYPE);
    count = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    itemHeight = int(::SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    RECT box;
    ::GetWindowRect(combo, &box);
    boxWidth = int(box.right - box.left);
    HDC dc = ::GetDC(combo);
    HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(::SendMessageW(combo, WM_GETFONT, 0, 0)));
    widest = 0;
    for (int i = 0; i < count; ++i) {
      wchar_t name[512] = {};
      ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(name));
      SIZE extent{0, 0};
      ::GetTextExtentPoint32W(dc, name, int(std::wcslen(name)), &extent);
      widest = std::max<int>(widest, extent.cx);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(combo, dc);
    // The list as the X server shows it.
    Display* x = XOpenDisplay(display.name().c_str());
    const bool read = x != nullptr && XGetWindowAttributes(x, ::Window(GetDisplayWindow(list)), &shown) &&
                      XGetWindowAttributes(x, DefaultRootWindow(x), &screen);
    if (x != nullptr) XCloseDisplay(x);
    ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return read;
  }));
  g_steps.push_back(Do([&] { ::PostMessageW(dialog(), WM_COMMAND, IDCANCEL, 0); }));
  g_steps.push_back(Until([&] { return dialog() == nullptr; }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0); }));
  ASSERT_TRUE(Run({})) << "failed at step " << g_failed;
  ASSERT_GT(count, 5);
  EXPECT_GT(widest, boxWidth) << "a type is wider than the box";
  EXPECT_GE(shown.width, widest + 4);
  EXPECT_GE(shown.height, count * itemHeight);
  EXPECT_GE(shown.x, 0);
  EXPECT_LE(shown.x + shown.width, screen.width);
  EXPECT_LE(shown.y + shown.height, screen.height);
}

// The open dialog the main dialog's "Optimize a File..." shows, and any
// file dialog of the program, while a file dialog is up.
HWND ShownFileDialog() {
  HWND active = ::GetActiveWindow();
  return active != nullptr && active != MainDialog() && ::GetDlgItem(active, IDC_FILE_TYPE) != nullptr &&
                 IsMappedOnDisplay(active)
             ? active
             : nullptr;
}

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}

// The desktop's portal on a private session bus, the program's session
// bus while the object lives.
class PortalSession {
 public:
  using Kind = testsupport::PortalFileChooser::Kind;
  explicit PortalSession(const std::string& folder, Kind kind = Kind::kOwnBackEnd,
                         const std::string& display = std::string())
      : bus(folder), chooser(folder, bus.address(), kind, display),
        m_session("DBUS_SESSION_BUS_ADDRESS", bus.address()) {}
  // False, with the reason, when the test cannot have a portal here.
  bool Start(std::string& why) {
    if (!bus.ready()) return why = "dbus-daemon did not start", false;
    if (!chooser.Installed()) return why = "xdg-desktop-portal is not installed", false;
    for (int i = 0; i < 600 && !chooser.Ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return chooser.Ready() || (why = "the portal did not come up", false);
  }
  testsupport::PrivateSessionBus bus;
  testsupport::PortalFileChooser chooser;

 private:
  testsupport::ScopedVariable m_session;
};

std::string FileUri(const std::string& path) { return "file://" + path; }

// Steps: the optimizer window, once the open dialog opened the scene in
// it, asked to "Save..."; the layer's own dialog noted if it shows.
void OpenThenSave(bool& layerDialog) {
  g_steps.push_back([&layerDialog] {
    layerDialog = layerDialog || ShownFileDialog() != nullptr;
    return RunningOptimizer() != nullptr;
  });
  g_steps.push_back([] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    window->PostMessage(WM_COMMAND, window->GetCommands()->GetWindowsId(window->FindCommand(FCC("TSSA"))), 0);
    return true;
  });
}

// A step: the scene format's save settings, once shown, taken as they are.
void TakeTheSaveSettings(bool& layerDialog, bool& shown) {
  g_steps.push_back([&layerDialog, &shown] {
    layerDialog = layerDialog || ShownFileDialog() != nullptr;
    HWND active = ::GetActiveWindow();
    wchar_t title[256] = {};
    if (active != nullptr) ::GetWindowTextW(active, title, 256);
    if (std::wstring(title).find(L"Saving Settings") == std::wstring::npos || !IsMappedOnDisplay(active)) return false;
    shown = true;
    ::PostMessageW(active, WM_COMMAND, IDOK, 0);
    return true;
  });
}

const testsupport::PortalFileChooser::Filter* FilterNamed(const std::vector<testsupport::PortalFileChooser::Filter>& lines,
                                                         const std::string& prefix) {
  for (const auto& line : lines)
    if (line.name.rfind(prefix, 0) == 0) return &line;
  return nullptr;
}

// The program with the desktop's portal (Debian's, with the test's own
// file chooser back end) answering on a private session bus, on a private
// display; the file layer's dialogs are the controls' own, as the
// program has them.
class DesktopChooser : public ProgramStartUp {
 protected:
  void SetUp() override {
    ProgramStartUp::SetUp();
    if (HasFatalFailure()) return;
    if (!m_display.open()) GTEST_SKIP() << "no X server";
    m_portal = std::make_unique<PortalSession>(m_root + "/session");
    std::string why;
    if (!m_portal->Start(why)) GTEST_SKIP() << why;
    fileSetDialogHook(&ThroughTheDialogs);
    fileSetDialogAnswer(nullptr, nullptr);
  }
  void TearDown() override {
    ProgramStartUp::TearDown();
    m_portal.reset();
  }
  wintest::VirtualDisplay m_display;
  std::unique_ptr<PortalSession> m_portal;
};

// Where the desktop's portal answers on the session bus, "Optimize a
// File..." and the optimizer window's "Save..." ask the desktop's file
// chooser: its filters are the registered types (the 3D types, all of them
// and every file in the open dialog, the writable ones in the save
// dialog), it opens over the program's window in the scene's folder with
// the scene's name, and the type chosen in it completes a name typed
// without an extension; the format's save settings follow as ever.
TEST_F(DesktopChooser, TheFileDialogsAreTheDesktopsChooserWhereAPortalAnswers) {
  const std::string saved = m_root + "/saved";
  m_portal->chooser.Queue({0, {FileUri(m_sample)}, "3DIF - ", false});
  m_portal->chooser.Queue({0, {FileUri(saved)}, "3DIF - ", false});
  bool layerDialog = false;
  g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDC_OPTIMIZE_FILE, 0); }));
  OpenThenSave(layerDialog);
  SaveAndClose(saved + ".3dif", layerDialog);
  if (HasFatalFailure()) return;
  const auto questions = m_portal->chooser.Questions();
  ASSERT_EQ(questions.size(), 2u);
  const auto& open = questions[0];
  EXPECT_EQ(open.method, "OpenFile");
  EXPECT_EQ(open.parent.rfind("x11:", 0), 0u) << open.parent;
  EXPECT_GT(open.parent.size(), 4u);
  const auto* scenes = FilterNamed(open.filters, "3DIF - Kelvane 3D Format files (*.3dif)");
  ASSERT_NE(scenes, nullptr);
  EXPECT_EQ(scenes->patterns, std::vector<std::string>{"*.3[dD][iI][fF]"});
  ASSERT_GE(open.filters.size(), 4u);
  EXPECT_EQ(open.filters.back().name, "All files (*.*)");
  EXPECT_EQ(open.filters.back().patterns, std::vector<std::string>{"*"});
  EXPECT_EQ(open.currentFilter, open.filters[open.filters.size() - 2].name);
  EXPECT_EQ(open.currentFilter.rfind("All kind of files (", 0), 0u) << open.currentFilter;
  const auto& save = questions[1];
  EXPECT_EQ(save.method, "SaveFile");
  EXPECT_EQ(save.parent.rfind("x11:", 0), 0u);
  EXPECT_EQ(save.currentFolder, m_root);
  EXPECT_EQ(save.currentName.rfind("sample", 0), 0u) << save.currentName;
  EXPECT_NE(FilterNamed(save.filters, "3DIF - "), nullptr);
  EXPECT_EQ(FilterNamed(save.filters, "All files"), nullptr);
  EXPECT_FALSE(save.currentFilter.empty());
}

// Debian's own file chooser (xdg-desktop-portal-gtk behind the portal), on
// a display under a window manager and driven by the server's own keys: the
// sample typed into the open dialog opens in the optimizer window, and a
// name typed without extension into the save dialog is saved in the type
// the dialog offered, after the format's save settings.
TEST_F(ProgramStartUp, DebiansOwnFileChooserOpensAndSavesWhatTheUserTypes) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  ServerKeys input(display.name());
  ASSERT_NE(input.x, nullptr);
  PortalSession portal(m_root + "/session", PortalSession::Kind::kGtkBackEnd, display.name());
  std::string why;
  if (!portal.Start(why)) GTEST_SKIP() << why;
  fileSetDialogHook(&ThroughTheDialogs);
  fileSetDialogAnswer(nullptr, nullptr);
  const std::string saved = m_root + "/typed";
  // The chooser has the keyboard: the focus is on a window not ours, for
  // a few ticks in a row.
  int focusedTicks = 0;
  const auto chooserFocused = [&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(input.x, &focus, &revert);
    const HWND mine[] = {MainDialog(), COptimizerWnd::GetCurrent() != nullptr ? COptimizerWnd::GetCurrent()->m_hWnd : nullptr};
    bool ours = focus == 0 || focus == PointerRoot;
    for (HWND w : mine) ours = ours || (w != nullptr && GetDisplayWindow(w) == focus);
    focusedTicks = ours || ShownFileDialog() != nullptr ? 0 : focusedTicks + 1;
    return focusedTicks > 25;
  };
  // The chooser's own events take their turn between the keys.
  int paused = 0;
  const auto pause = [&] { return ++paused % 25 == 0; };
  // Steps: once the chooser has the keyboard, Ctrl with a key, the text, Return.
  const auto typeInTheChooser = [&](KeySym withControl, const std::string& text) {
    g_steps.push_back(Until(chooserFocused));
    g_steps.push_back(Do([&input, withControl] { input.Chord({XK_Control_L, withControl}); }));
    g_steps.push_back(Until(pause));
    g_steps.push_back(Do([&input, text] { input.Type(text); }));
    g_steps.push_back(Until(pause));
    g_steps.push_back(Do([&input] { input.Chord({XK_Return}); }));
  };
  bool layerDialog = false;
  g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDC_OPTIMIZE_FILE, 0); }));
  typeInTheChooser(XK_l, m_sample);  // Ctrl+L: the location
  OpenThenSave(layerDialog);
  typeInTheChooser(XK_a, saved);  // Ctrl+A: over the proposed name
  SaveAndClose(saved + ".3dif", layerDialog);
}

// Several files chosen in the desktop's chooser, from two folders (its
// recent files give such a choice), come back each with its own folder.
TEST_F(DesktopChooser, FilesChosenFromTwoFoldersOfTheDesktopsChooserKeepTheirFolders) {
  std::vector<std::string> chosen = {m_root + "/a/one.3dif", m_root + "/a/two.3dif", m_root + "/b/three.3dif"};
  for (const std::string& file : chosen) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::copy_file(m_sample, file);
  }
  m_portal->chooser.Queue({0, {FileUri(chosen[0]), FileUri(chosen[1]), FileUri(chosen[2])}, "", false});
  // A box that says a file is not there is answered, and the chooser
  // shown again is cancelled.
  m_portal->chooser.Queue({1, {}, "", false});
  static int boxes;
  boxes = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
    if (HWND box = ::GetActiveWindow(); box != nullptr && IsMappedOnDisplay(box)) {
      ++boxes;
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  });
  CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&> files;
  const int count = fileOpenFiles(nullptr, CXTString<wchar_t>(frontendtest::Wide(m_root + "/")), files, 0x4000, FCC("ALLF"));
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(boxes, 0);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frontendtest::Narrow(files[i]), chosen[size_t(i)]);
  EXPECT_TRUE(m_portal->chooser.Questions().at(0).multiple);
}

// A file chooser cancelled is a cancel: no other dialog follows, and the
// main dialog is there to use again.
TEST_F(DesktopChooser, ACancelledDesktopChooserIsACancel) {
  m_portal->chooser.Queue({1, {}, "", false});
  bool otherWindow = false;
  g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDC_OPTIMIZE_FILE, 0); }));
  g_steps.push_back(Until([&] {
    if (m_portal->chooser.Questions().empty()) return false;
    otherWindow = ::GetActiveWindow() != nullptr && ::GetActiveWindow() != MainDialog();
    return ::IsWindowEnabled(MainDialog()) != FALSE;
  }));
  g_steps.push_back(Do([&] {
    otherWindow = otherWindow || ShownFileDialog() != nullptr || COptimizerWnd::GetCurrent() != nullptr;
    ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0);
  }));
  ASSERT_TRUE(Run({})) << "failed at step " << g_failed;
  EXPECT_FALSE(otherWindow);
  EXPECT_EQ(m_portal->chooser.Questions().size(), 1u);
}

// A portal that does not take the question in time, and a session bus
// that goes away while the chooser is open, leave the program its own
// dialog: the open dialog of the window layer shows, and works.
TEST_F(ProgramStartUp, AHangingPortalOrALostBusGiveTheLayersOwnDialog) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  fileSetDialogHook(nullptr);
  fileSetDialogAnswer(nullptr, nullptr);
  struct Restore {
    unsigned int timeout = GetDesktopChooserTimeout();
    ~Restore() { SetDesktopChooserTimeout(timeout); }
  } restore;
  SetDesktopChooserTimeout(1500);
  struct Case {
    const char* what;
    bool silent;
  };
  for (const Case& c : {Case{"a portal that takes no question", true}, Case{"the bus stopped", false}}) {
    SCOPED_TRACE(c.what);
    PortalSession portal(m_root + "/session-" + std::to_string(c.silent),
                         c.silent ? PortalSession::Kind::kSilentPortal : PortalSession::Kind::kOwnBackEnd);
    std::string why;
    if (!portal.Start(why)) GTEST_SKIP() << why;
    portal.chooser.Queue({0, {}, "", true});  // the user never answers
    bool shown = false;
    g_steps.clear();
    g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
    g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDC_OPTIMIZE_FILE, 0); }));
    g_steps.push_back(Until([&] { return !portal.chooser.Questions().empty(); }));
    if (!c.silent) g_steps.push_back(Do([&] { portal.bus.Stop(); }));
    g_steps.push_back(Until([&] {
      HWND dialog = ShownFileDialog();
      if (dialog == nullptr) return false;
      shown = true;
      ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    }));
    g_steps.push_back(Until([] { return ShownFileDialog() == nullptr && ::IsWindowEnabled(MainDialog()); }));
    g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0); }));
    EXPECT_TRUE(Run({})) << "failed at step " << g_failed;
    EXPECT_TRUE(shown);
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
}

// Without a session bus the window layer's own open dialog shows: a click
// on a place beside its list shows that folder (the desktop), a click on
// Up its parent (the home folder, which the places then mark).
TEST_F(ProgramStartUp, TheLayersOwnDialogGoesToAPlaceAndUpByClicks) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const std::string home = m_root + "/home", run = m_root + "/run";
  std::filesystem::create_directories(home + "/Desktop/scenes");
  std::filesystem::create_directories(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  testsupport::ScopedVariable noBus("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR", run),
      ownHome("HOME", home);
  fileSetDialogHook(nullptr);
  fileSetDialogAnswer(nullptr, nullptr);
  std::wstring atPlace, afterUp;
  LRESULT markedAfterUp = -1;
  bool listedScenes = false;
  const auto placeRow = [](HWND dialog, int row) {
    HWND places = ::GetDlgItem(dialog, IDC_FILE_PLACES);
    RECT item{}, top{}, list{};
    ::SendMessageW(places, LB_GETITEMRECT, WPARAM(row), LPARAM(&item));
    ::GetWindowRect(dialog, &top);
    ::GetWindowRect(places, &list);
    return SendDisplayClick(dialog, list.left - top.left + 2 + (item.left + item.right) / 2,
                            list.top - top.top + 2 + (item.top + item.bottom) / 2);
  };
  g_steps.push_back(Until([] { return MainDialog() != nullptr && IsMappedOnDisplay(MainDialog()); }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDC_OPTIMIZE_FILE, 0); }));
  g_steps.push_back(Until([] { return ShownFileDialog() != nullptr; }));
  g_steps.push_back(Until([&] {
    auto* dialog = dynamic_cast<CFileDialog*>(CWnd::FromHandlePermanent(ShownFileDialog()));
    if (dialog == nullptr) return false;
    const auto& places = dialog->GetPlaces();
    return places.size() >= 3 && places[1].name == L"Desktop" && placeRow(dialog->m_hWnd, 1);
  }));
  g_steps.push_back(Until([&] {
    auto* dialog = dynamic_cast<CFileDialog*>(CWnd::FromHandlePermanent(ShownFileDialog()));
    if (dialog == nullptr) return false;
    atPlace = ControlText(dialog->m_hWnd, IDC_FILE_FOLDER);
    listedScenes = false;
    for (int i = 0; i < int(::SendMessageW(dialog->GetFileList(), LVM_GETITEMCOUNT, 0, 0)); ++i)
      listedScenes = listedScenes || dialog->GetItemPath(i) == std::wstring(frontendtest::Wide(home + "/Desktop/scenes"));
    return atPlace == std::wstring(frontendtest::Wide(home + "/Desktop")) && listedScenes;
  }));
  g_steps.push_back(Until([&] { return wintest::ClickOnDisplay(ShownFileDialog(), ::GetDlgItem(ShownFileDialog(), IDC_FILE_UP)); }));
  g_steps.push_back(Until([&] {
    HWND dialog = ShownFileDialog();
    afterUp = ControlText(dialog, IDC_FILE_FOLDER);
    markedAfterUp = ::SendDlgItemMessageW(dialog, IDC_FILE_PLACES, LB_GETCURSEL, 0, 0);
    return afterUp == std::wstring(frontendtest::Wide(home));
  }));
  g_steps.push_back(Do([] { ::PostMessageW(ShownFileDialog(), WM_COMMAND, IDCANCEL, 0); }));
  g_steps.push_back(Until([] { return ShownFileDialog() == nullptr; }));
  g_steps.push_back(Do([] { ::PostMessageW(MainDialog(), WM_COMMAND, IDOK, 0); }));
  ASSERT_TRUE(Run({})) << "failed at step " << g_failed << " (folder " << frontendtest::Narrow(atPlace.c_str()) << ", "
                       << frontendtest::Narrow(afterUp.c_str()) << ")";
  EXPECT_TRUE(listedScenes);
  EXPECT_EQ(markedAfterUp, 0);  // "Home"
}

// The program under a window manager, each window's placement kept from one
// run to the next. These run after the suite above: once the program has run
// under a manager, the display tests of this process that size the
// optimizer window without one may find it otherwise.
class ProgramWindowPlacement : public ProgramStartUp {};

// The optimizer window keeps its size, and whether it was maximised, from
// one run to the next: the user restores it with the window manager's
// button and gives it a size, and it opens at that size; maximised with the
// manager's button, it opens maximised.
TEST_F(ProgramWindowPlacement, TheOptimizerWindowOpensAgainAtTheSizeAndTheStateTheUserLeftItIn) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  const auto shown = [] {
    COptimizerWnd* window = COptimizerWnd::GetCurrent();
    return window != nullptr && window->IsModal() && IsMappedOnDisplay(window->m_hWnd) ? window->m_hWnd : nullptr;
  };
  const std::string name = display.name();
  constexpr int kLeftWidth = 900, kLeftHeight = 650;
  // First run: it opens maximised; restored, then sized by the user.
  bool firstMaximised = false;
  RECT left{};
  g_steps.clear();
  g_steps.push_back(Until([&] { return shown() != nullptr; }));
  g_steps.push_back(Do([&] {
    firstMaximised = ::IsZoomed(shown());
    AskTheManagerToMaximise(name, shown(), false);
  }));
  g_steps.push_back(Until([&] { return !::IsZoomed(shown()); }));
  g_steps.push_back(Do([&] { ResizeOnTheServer(name, shown(), kLeftWidth, kLeftHeight); }));
  g_steps.push_back(Until([&] {
    int w = 0, h = 0;
    return ServerSize(name, shown(), w, h) && w == kLeftWidth && h == kLeftHeight && ::GetWindowRect(shown(), &left);
  }));
  CloseEverything();
  ASSERT_TRUE(Run({L"-dde"})) << "failed at step " << g_failed;
  EXPECT_TRUE(firstMaximised) << "a first run opens maximised";

  // Second run: at that size, not maximised; then maximised by the user.
  bool secondMaximised = true;
  RECT second{};
  int serverWidth = 0, serverHeight = 0;
  g_steps.clear();
  g_steps.push_back(Until([&] {
    return shown() != nullptr && ServerSize(name, shown(), serverWidth, serverHeight) &&
           ::GetWindowRect(shown(), &second);
  }));
  g_steps.push_back(Do([&] {
    secondMaximised = ::IsZoomed(shown());
    AskTheManagerToMaximise(name, shown(), true);
  }));
  g_steps.push_back(Until([&] { return ::IsZoomed(shown()); }));
  CloseEverything();
  ASSERT_TRUE(Run({L"-dde"})) << "failed at step " << g_failed;
  EXPECT_FALSE(secondMaximised);
  EXPECT_EQ(serverWidth, kLeftWidth);
  EXPECT_EQ(serverHeight, kLeftHeight);
  EXPECT_EQ(second.right - second.left, left.right - left.left);
  EXPECT_EQ(second.bottom - second.top, left.bottom - left.top);

  // Third run: maximised, inside the screen.
  bool thirdMaximised = false;
  RECT third{};
  g_steps.clear();
  g_steps.push_back(Until([&] {
    if (shown() == nullptr) return false;
    thirdMaximised = ::IsZoomed(shown());
    int w = 0, h = 0;
    return ServerSize(name, shown(), w, h) && w > 1500 && ::GetWindowRect(shown(), &third);
  }));
  CloseEverything();
  ASSERT_TRUE(Run({L"-dde"})) << "failed at step " << g_failed;
  EXPECT_TRUE(thirdMaximised);
  EXPECT_GT(third.right - third.left, kLeftWidth);
}

// The image viewer a material's "Open bitmap" opens keeps its size between
// runs too: the first opens at 400 x 400 in the corner; sized by the user
// and closed with the window manager's close box, the next opens at that
// size.
TEST_F(ProgramWindowPlacement, TheImageViewerOfAMaterialOpensAgainAtTheSizeItWasLeft) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  const std::string name = display.name();
  CTessarinApp app;
  app.StartUp();
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 700, 600, nullptr, nullptr));
  app.m_pMainWnd = &owner;
  C3DScene scene;
  C3DMaterial* material = scene.GetMaterials().CreateNewMaterial();
  material->SetName(L"steel");
  material->AddMaterialMap(L"" TESSARIN_SOURCE_DIR "/tests/bitmapqorl/fixtures/custom-button-normal.png", 100,
                           CMaterialMap::MAP_DIFFUSE, static_cast<CMaterialMap::MapProjection>(1));
  constexpr int kLeftWidth = 700, kLeftHeight = 500;
  struct Opened {
    bool shown = false, maximised = true, closed = false;
    int width = 0, height = 0;  // the X11 window's, as the user sees it
  };
  // Opens the viewer from the material's sheet; resize, when set, is the
  // size the user gives it before closing it with the manager's close box.
  const auto open = [&](bool resize) {
    Opened seen;
    CMaterialInfoSheet sheet(&scene, material->GetMaterialID(), nullptr, &owner);
    ::SetTimer(nullptr, 0, 100, &RunOnce);
    g_once = [&] {
      CWnd* viewer = sheet.GetSettingsPage().OpenBitmap();
      const HWND window = viewer != nullptr ? viewer->m_hWnd : nullptr;
      seen.shown = window != nullptr && wintest::PumpUntil([&] { return IsMappedOnDisplay(window); });
      if (seen.shown) {
        seen.maximised = ::IsZoomed(window);
        if (resize) {
          ResizeOnTheServer(name, window, kLeftWidth, kLeftHeight);
          wintest::PumpUntil([&] {
            int w = 0, h = 0;
            return ServerSize(name, window, w, h) && w == kLeftWidth && h == kLeftHeight;
          });
        }
        ServerSize(name, window, seen.width, seen.height);
        Display* x = XOpenDisplay(name.c_str());
        testsupport::AskManagerToClose(x, GetDisplayWindow(window));
        XCloseDisplay(x);
        seen.closed = wintest::PumpUntil([&] { return !::IsWindow(window); });
      }
      ::PostMessageW(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    sheet.DoModal();
    return seen;
  };
  const Opened first = open(true);
  EXPECT_TRUE(first.shown);
  EXPECT_FALSE(first.maximised);
  EXPECT_EQ(first.width, kLeftWidth);
  EXPECT_TRUE(first.closed);
  const Opened second = open(false);
  EXPECT_TRUE(second.shown);
  EXPECT_FALSE(second.maximised);
  EXPECT_EQ(second.width, kLeftWidth);
  EXPECT_EQ(second.height, kLeftHeight);
  app.m_pMainWnd = nullptr;
  owner.DestroyWindow();
  app.ShutDown();
}
