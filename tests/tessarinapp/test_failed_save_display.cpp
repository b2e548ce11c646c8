// The optimizer window of the program, on an X11 display: a Save... that
// cannot write its file (Maya without a bridge, XSI, which nothing writes)
// says so at once, in one box that says what to do, and the next Save...
// opens its dialog as always.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef DestroyAll

#include <filesystem>
#include <string>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/framework/notify_dialog.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarinapp/tessarin_app.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarinapp/sample_file_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

// The file the save dialog answers with, and how often it was asked.
std::wstring g_chosen;
int g_dialogs = 0;
bool ChosenFile(bool, CWnd*, CFileNameSpec& name, unsigned int, unsigned int, bool) {
  ++g_dialogs;
  name = CFileNameSpec(CXTString<wchar_t>(g_chosen.c_str()), 0);
  return true;
}

// Every dialog box the program shows while it lives: its title and texts,
// in the order shown, the format's save settings excepted, which are
// taken as they are; every other box is cancelled.
class ShownBoxes {
 public:
  ShownBoxes() {
    s_seen.clear();
    m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~ShownBoxes() { UnhookWindowsHookEx(m_hook); }
  ShownBoxes(const ShownBoxes&) = delete;
  ShownBoxes& operator=(const ShownBoxes&) = delete;
  static const std::vector<std::wstring>& Seen() { return s_seen; }

 private:
  static BOOL AddText(HWND child, LPARAM text) {
    wchar_t buffer[2048] = {};
    ::GetWindowTextW(child, buffer, 2048);
    *reinterpret_cast<std::wstring*>(text) += std::wstring(L" | ") + buffer;
    return TRUE;
  }
  static LRESULT Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      HWND box = reinterpret_cast<HWND>(wParam);
      wchar_t name[16] = {};
      GetClassNameW(box, name, 16);
      if (std::wstring(name) == L"#32770") {
        wchar_t title[256] = {};
        ::GetWindowTextW(box, title, 256);
        std::wstring text = title;
        ::EnumChildWindows(box, &AddText, LPARAM(&text));
        // The format's save settings are taken as they are; the rest is
        // recorded.
        const bool settings = std::wstring(title).find(L"Saving Settings") != std::wstring::npos;
        if (!settings) s_seen.push_back(text);
        // A box without a cancel button closes on the OK, or the
        // notification box's first button, that follows.
        PostMessageW(box, WM_COMMAND, settings ? IDOK : IDCANCEL, 0);
        if (!settings) {
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          PostMessageW(box, WM_COMMAND, CNotifyDlg::kFirst, 0);
        }
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline std::vector<std::wstring> s_seen;
  HHOOK m_hook;
};

class FailedSaveDisplay : public frontendtest::ScratchProduct {};

TEST_F(FailedSaveDisplay, AFailedSaveSaysWhyAtOnceInOneBox) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  CTessarinApp app;
  app.StartUp();
  {
    _TessorInfo* info = apptest::OpenSampleSession(m_root);
    ASSERT_NE(info, nullptr);
    wintest::Pump();
    fileSetDialogHook(&ChosenFile);
    // "Save..." as its menu item and its tool button give it.
    const UINT save = info->window->GetCommands()->GetWindowsId(info->window->FindCommand(FCC("TSSA")));
    ASSERT_NE(save, 0u);
    // Maya without a bridge, XSI, and Maya once more: each save is answered
    // by one box that says what to do, the bridge's program being asked for
    // in an open dialog beside it.
    const struct {
      const char* name;
      const wchar_t* says;
    } cases[] = {
        {"x.ma", L"Give its path once with: TessarinApp -conf-maya"},
        {"x.xsi", L"Save the scene in another format"},
        {"y.ma", L"Give its path once with: TessarinApp -conf-maya"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      g_chosen = static_cast<const wchar_t*>(frontendtest::Wide(m_root + "/" + c.name));
      g_dialogs = 0;
      ShownBoxes boxes;
      ::PostMessageW(info->window->m_hWnd, WM_COMMAND, WPARAM(save), 0);
      std::vector<std::wstring> messages;
      const auto collect = [&] {
        messages.clear();
        for (const std::wstring& seen : ShownBoxes::Seen())
          if (seen.rfind(L"Select the plugin Maya2Kelvane", 0) != 0) messages.push_back(seen);
        return g_dialogs > 0 && !messages.empty();
      };
      EXPECT_TRUE(wintest::PumpUntil(collect, 10)) << "the failure is told when the save fails";
      wintest::Pump();
      collect();
      EXPECT_EQ(g_dialogs, 1) << "the save dialog opens for every Save...";
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(c.says), std::wstring::npos) << frontendtest::Narrow(messages[0].c_str());
      EXPECT_FALSE(std::filesystem::exists(m_root + "/" + c.name));
    }
    fileSetDialogHook(nullptr);
    StopOptimizer(info, nullptr);
  }
  wintest::DestroyAll();
  app.ShutDown();
}

}  // namespace
