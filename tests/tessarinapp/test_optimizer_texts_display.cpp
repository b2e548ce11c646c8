// The texts of the program's optimizer window on an X11 display: its title
// names the file it shows, a failed save's red message in the status bar
// reads as a sentence and goes once a save succeeds, and its help page
// names only what the window has.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef DestroyAll

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "3dqorl/viewer3d/render_status_bar.h"
#include "bitmapqorl/commands/command_status_bar.h"
#include "platform/win32/display_x11.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/runtime/fourcc.h"
#include "samples/sample_scene.h"
#include "tessarinapp/tessarin_app.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarinapp/sample_file_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/modal_loop_support.h"

namespace {

using apptest::ChosenFile;
using apptest::g_chosen;

// Every dialog box shown (the format's save settings) is taken as it is.
class TakeEveryBox {
 public:
  TakeEveryBox() { m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId()); }
  ~TakeEveryBox() { UnhookWindowsHookEx(m_hook); }
  TakeEveryBox(const TakeEveryBox&) = delete;
  TakeEveryBox& operator=(const TakeEveryBox&) = delete;

 private:
  static LRESULT Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      wchar_t name[16] = {};
      GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
      if (std::wstring(name) == L"#32770") PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK m_hook;
};

// The optimizer window of the program on the sample scene read from a
// file, on a display of its own.
class OptimizerTexts : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    if (!display.open()) return;
    x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    app.StartUp();
    started = true;
    info = apptest::OpenSampleSession(m_root);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(frontendtest::LoopUntil(top(), [&] { return GetDisplayWindow(top()) != 0; }));
  }
  void TearDown() override {
    fileSetDialogHook(nullptr);
    if (info != nullptr) StopOptimizer(info, nullptr);
    if (started) {
      wintest::DestroyAll();
      app.ShutDown();
    }
    if (x != nullptr) XCloseDisplay(x);
    ScratchProduct::TearDown();
  }
  HWND top() const { return info->window->m_hWnd; }
  // The title the display shows for the window.
  std::string ShownTitle() const { return wintest::XWindowName(x, GetDisplayWindow(top())); }

  wintest::VirtualDisplay display;
  Display* x = nullptr;
  CTessarinApp app;
  bool started = false;
  _TessorInfo* info = nullptr;
};

}  // namespace

TEST_F(OptimizerTexts, TheTitleNamesTheSceneFileThatIsOpen) {
  if (info == nullptr) GTEST_SKIP() << "no X server";
  std::string title;
  EXPECT_TRUE(frontendtest::LoopUntil(top(), [&] { return (title = ShownTitle()).rfind("sample.3dif - Tessarin", 0) == 0; }))
      << title;
}

TEST_F(OptimizerTexts, AFailedSavesMessageReadsAsASentenceAndGoesWithTheNextSave) {
  if (info == nullptr) GTEST_SKIP() << "no X server";
  CCommandStatusBar* bar = info->window->GetStatusBarControl();
  ASSERT_NE(bar, nullptr);
  const int pane = bar->CommandToIndex(STATUSBAR_COMMAND_PANE);
  ASSERT_GE(pane, 0);
  const auto shown = [&] { return std::wstring(static_cast<const wchar_t*>(bar->GetPaneText(pane))); };
  // The pixels of red text in the command pane, read from the display.
  const auto redInk = [&] {
    RECT f, b;
    ::GetWindowRect(top(), &f);
    ::GetWindowRect(bar->m_hWnd, &b);
    const CRect r = bar->GetPaneRect(pane);
    int red = 0;
    for (int py = r.top; py < r.bottom; ++py)
      for (int px = r.left; px < r.right; px += 1) {
        const COLORREF c = GetDisplayedPixel(top(), b.left - f.left + px, b.top - f.top + py);
        if (c != CLR_INVALID && GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90) ++red;
      }
    return red;
  };
  fileSetDialogHook(&ChosenFile);
  TakeEveryBox boxes;
  const UINT save = info->window->GetCommands()->GetWindowsId(info->window->FindCommand(FCC("TSSA")));
  ASSERT_NE(save, 0u);
  // Into a folder that does not exist: the save fails and says so.
  g_chosen = static_cast<const wchar_t*>(frontendtest::Wide(m_root + "/no such folder/out.3dif"));
  ::PostMessageW(top(), WM_COMMAND, save, 0);
  ASSERT_TRUE(frontendtest::LoopUntil(top(), [&] { return shown().find(L"error occurred") != std::wstring::npos; }));
  EXPECT_NE(shown().find(L"scene. <b>The scene has not been saved."), std::wstring::npos)
      << frontendtest::Narrow(CXTString<wchar_t>(shown().c_str()));
  EXPECT_TRUE(frontendtest::LoopUntil(top(), [&] { return redInk() > 20; })) << "the message is drawn in red";
  // The next save succeeds: the message goes.
  g_chosen = static_cast<const wchar_t*>(frontendtest::Wide(m_root + "/out.3dif"));
  ::PostMessageW(top(), WM_COMMAND, save, 0);
  ASSERT_TRUE(frontendtest::LoopUntil(top(), [&] { return std::filesystem::exists(m_root + "/out.3dif"); }));
  // Gone with the save that succeeded, not some time later.
  EXPECT_EQ(shown().find(L"error occurred"), std::wstring::npos) << frontendtest::Narrow(CXTString<wchar_t>(shown().c_str()));
  EXPECT_TRUE(frontendtest::LoopUntil(top(), [&] { return redInk() == 0; })) << "no red text is left";
}

namespace {

// The texts a user reads in a window: its controls' and its menus', the
// access marks taken out.
void AddText(std::set<std::wstring>& texts, std::wstring text) {
  text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
  if (const size_t tab = text.find(L'\t'); tab != std::wstring::npos) text.resize(tab);
  if (!text.empty()) texts.insert(text);
}
void AddMenuTexts(std::set<std::wstring>& texts, HMENU menu) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
    AddText(texts, text);
    if (HMENU sub = ::GetSubMenu(menu, i)) AddMenuTexts(texts, sub);
  }
}

}  // namespace

TEST_F(OptimizerTexts, TheHelpPageNamesOnlyWhatTheWindowHas) {
  if (info == nullptr) GTEST_SKIP() << "no X server";
  // Every control of the window, those of the ratio bar's two layouts
  // too, but the sheet's own buttons, which the ratio bar stands in for.
  struct Gather {
    std::set<std::wstring> texts;
    HWND sheet;
  } gather{{}, info->sheet->m_hWnd};
  ::EnumChildWindows(
      top(),
      [](HWND child, LPARAM param) {
        auto& g = *reinterpret_cast<Gather*>(param);
        const int id = ::GetDlgCtrlID(child);
        if (::GetParent(child) == g.sheet && (id == IDOK || id == IDCANCEL || id == int(ID_APPLY_NOW))) return TRUE;
        wchar_t text[256] = {};
        ::GetWindowTextW(child, text, 256);
        AddText(g.texts, text);
        return TRUE;
      },
      LPARAM(&gather));
  std::set<std::wstring>& texts = gather.texts;
  HMENU bar = info->window->GetMainMenu()->m_hMenu;
  for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
    if (HMENU menu = ::GetSubMenu(bar, i)) ::SendMessageW(top(), WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(i, FALSE));
  AddMenuTexts(texts, bar);
  // The page the program opens for the window; what it names in quotes
  // after its first paragraph (which names the main window's button).
  std::ifstream in(std::string(TESSARIN_BIN_DIR) + "/help/optimizer.html");
  ASSERT_TRUE(in.good());
  std::stringstream page;
  page << in.rdbuf();
  std::string body = page.str();
  body = body.substr(body.find("</p>"));
  // Its text: the tags out, every run of white space one blank.
  body = std::regex_replace(std::regex_replace(body, std::regex("<[^>]*>"), " "), std::regex("\\s+"), " ");
  std::vector<std::string> named;
  const std::regex quoted("\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), quoted); it != std::sregex_iterator(); ++it)
    named.push_back((*it)[1]);
  // Menu paths ("File > Print"): each step is a menu's item.
  body = std::regex_replace(body, std::regex("&gt;"), ">");
  const std::regex path("(\\w+) > (\\w+)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), path); it != std::sregex_iterator(); ++it)
    named.insert(named.end(), {(*it)[1], (*it)[2]});
  EXPECT_GE(named.size(), 5u);
  for (const std::string& name : named)
    EXPECT_EQ(texts.count(std::wstring(frontendtest::Wide(name))), 1u) << "the page names \"" << name << "\"";
}
