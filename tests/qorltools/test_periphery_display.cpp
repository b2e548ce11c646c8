// The splash, the tip of the day, the upgrade dialog, the support wizard
// and the format bar on a private X server: each is shown, its pixels are
// read back from the display, and a real X click closes or drives it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/win32/bars.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/resources.h"
#include "platform/win32/rich_edit.h"
#include "qorltools/controls/rich_edit_format_bar.h"
#include "qorltools/framework/start_windows.h"
#include "qorltools/framework/support_wizard.h"
#include "qorltools/framework/tip_dialog.h"
#include "qorltools/framework/upgrade_dialog.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

constexpr UINT kPicture = 3100;
constexpr UINT kTips = 4331;

const ResourceSet& Pictures() {
  static const std::vector<uint32_t> green(60 * 40, 0xFF00C000u);
  static const ResourceSet set = {kEnglishUs, {}, {}, {}, {}, {{kPicture, 60, 40, green.data()}}};
  return set;
}

const std::vector<CustomResource>& Tips() {
  static const char rtf[] = "{\\rtf1\\ansi Only tip\\par endtip}";
  static const std::vector<CustomResource> entries = {{kTips, L"TXT", kEnglishUs, rtf, DWORD(sizeof(rtf) - 1)}};
  return entries;
}

// A point of a control in the window coordinates of its top-level window.
POINT InTop(HWND control, int dx = 0, int dy = 0) {
  HWND top = ::GetAncestor(control, GA_ROOT);
  RECT c, t;
  ::GetWindowRect(control, &c);
  ::GetWindowRect(top, &t);
  return POINT{c.left - t.left + (c.right - c.left) / 2 + dx, c.top - t.top + (c.bottom - c.top) / 2 + dy};
}

void ClickOn(HWND control) {
  const POINT p = InTop(control);
  SendDisplayClick(::GetAncestor(control, GA_ROOT), p.x, p.y);
}

// What a modal window showed, looked at from a thread timer once it was up,
// then the click that ends it.
std::function<bool(HWND)> g_look;
void LookWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  HWND active = ::GetActiveWindow();
  if (active == nullptr || !g_look || !g_look(active)) return;
  ::KillTimer(nullptr, id);
  g_look = nullptr;
}

bool Shows(HWND top, POINT at, COLORREF color) { return GetDisplayedPixel(top, at.x, at.y) == color; }

// A note dialog as the 3D library's note editor makes it: a rich edit (id
// 100) with the format bar above it, which gets the dialog's commands.
struct CNote : public CDialog {
  CRichEditFormatBar bar;
  void Make() {
    static const DialogTemplate note = {
        DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 20, 20, 260, 120, L"Note", L"MS Shell Dlg", 8,
        {{WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 0, 10, 40, 240, 70, 100, RICHEDIT_CLASSW, L""}}};
    ASSERT_TRUE(CreateIndirect(&note, nullptr));
    ASSERT_EQ(bar.Create(this, 100), 1);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (bar.m_hWnd != nullptr && bar.DoToolbarCmd(LOWORD(wParam)) != 0) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
  }
};

class PeripheryDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.open()) GTEST_SKIP() << "no X server could be started";
    AddResources(AfxGetResourceHandle(), &Pictures());
    RegisterCustomResources(AfxGetResourceHandle(), &Tips());
  }
  void TearDown() override {
    RegisterCustomResources(AfxGetResourceHandle(), nullptr);
    wintest::DestroyAll();
  }
  wintest::VirtualDisplay display;
};

TEST_F(PeripheryDisplay, TheSplashShowsItsPictureAndAClickClosesIt) {
  // Input that earlier tests left waiting would reach the splash first.
  wintest::Pump();
  CSplashWnd::EnableSplashScreen(1);
  CSplashWnd::ShowSplashScreen(kPicture, 0, nullptr);
  ASSERT_NE(CSplashWnd::c_pSplashWnd, nullptr);
  HWND splash = CSplashWnd::c_pSplashWnd->m_hWnd;
  EXPECT_TRUE(wintest::PumpUntil([&] { return Shows(splash, POINT{10, 10}, RGB(0, 192, 0)); }));
  EXPECT_EQ(GetDisplayedPixel(splash, 0, 0), RGB(0, 0, 0));
  ASSERT_TRUE(SendDisplayClick(splash, 20, 20));
  EXPECT_TRUE(wintest::PumpUntil([] { return CSplashWnd::c_pSplashWnd == nullptr; }));
  CSplashWnd::EnableSplashScreen(0);
}

TEST_F(PeripheryDisplay, TheTipShowsAndItsCloseButtonEndsIt) {
  bool drawn = false;
  g_look = [&](HWND box) {
    HWND text = ::GetDlgItem(box, IDC_TIP_TEXT);
    if (text == nullptr) return false;
    const POINT inside = InTop(text, 0, 20);
    if (!Shows(box, inside, GetSysColor(COLOR_WINDOW))) return false;  // the box's face, not painted yet
    drawn = true;
    ClickOn(::GetDlgItem(box, IDOK));
    return true;
  };
  ::SetTimer(nullptr, 0, 20, &LookWhenShown);
  ShowTipOfTheDay(kTips);
  EXPECT_TRUE(drawn);
}

TEST_F(PeripheryDisplay, TheUpgradeDialogShowsAndDoNotUpdateEndsIt) {
  std::wstring caption;
  g_look = [&](HWND box) {
    HWND skip = ::GetDlgItem(box, IDCANCEL);
    if (skip == nullptr || !Shows(box, InTop(skip, 0, -12), GetSysColor(COLOR_3DFACE))) return false;
    std::wstring title(64, L'\0');
    title.resize(size_t(::GetWindowTextW(box, title.data(), 64)));
    // The dialog's texts are set while it starts: on a busy machine the
    // timer may come before they are.
    if (title.empty()) return false;
    caption = title;
    ClickOn(skip);
    return true;
  };
  ::SetTimer(nullptr, 0, 20, &LookWhenShown);
  EXPECT_FALSE(RunDownloadUpgradeDialog(nullptr, L"Tessarin 14", L""));
  EXPECT_EQ(caption, L"Update to Tessarin 14");
}

TEST_F(PeripheryDisplay, TheSupportWizardShowsAndCancelEndsIt) {
  g_look = [&](HWND box) {
    HWND cancel = ::GetDlgItem(box, IDCANCEL);
    HWND page = HWND(::SendMessageW(box, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (cancel == nullptr || page == nullptr || !Shows(box, InTop(cancel, 0, -14), GetSysColor(COLOR_3DFACE))) return false;
    ClickOn(cancel);
    return true;
  };
  ::SetTimer(nullptr, 0, 20, &LookWhenShown);
  CTechnicalSupport wizard(nullptr);
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}

TEST_F(PeripheryDisplay, AClickOnTheFormatBarMakesTheSelectionBold) {
  CNote dialog;
  ASSERT_NO_FATAL_FAILURE(dialog.Make());
  HWND text = ::GetDlgItem(dialog.m_hWnd, 100);
  ::SetWindowTextW(text, L"words");
  ::SendMessageW(text, EM_SETSEL, 0, -1);
  RECT button;
  ::SendMessageW(dialog.bar.m_hWnd, TB_GETRECT, ID_FORMAT_BOLD, LPARAM(&button));
  ::MapWindowPoints(dialog.bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  RECT top;
  ::GetWindowRect(dialog.m_hWnd, &top);
  const POINT at{(button.left + button.right) / 2 - top.left, (button.top + button.bottom) / 2 - top.top};
  // The bar's face shows beside its buttons.
  RECT bar;
  ::GetWindowRect(dialog.bar.m_hWnd, &bar);
  EXPECT_TRUE(wintest::PumpUntil(
      [&] { return Shows(dialog.m_hWnd, POINT{bar.right - top.left - 4, bar.top - top.top + 4}, GetSysColor(COLOR_3DFACE)); }));
  ASSERT_TRUE(SendDisplayClick(dialog.m_hWnd, at.x, at.y));
  CHARFORMATW f{};
  f.cbSize = sizeof(f);
  EXPECT_TRUE(wintest::PumpUntil([&] {
    ::SendMessageW(text, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    return (f.dwEffects & CFE_BOLD) != 0;
  }));
  dialog.DestroyWindow();
}

// Whether the display shows a dark pixel in a rectangle of a top-level
// window's coordinates.
bool DarkIn(HWND top, const RECT& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetDisplayedPixel(top, x, y);
      if (c != CLR_INVALID && GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) return true;
    }
  return false;
}

TEST_F(PeripheryDisplay, TheBulletButtonPutsABulletBeforeTheChosenParagraphOnly) {
  CNote dialog;
  ASSERT_NO_FATAL_FAILURE(dialog.Make());
  HWND text = ::GetDlgItem(dialog.m_hWnd, 100);
  ::SetWindowTextW(text, L"MMMMMM\r\nMMMMMM\r\nMMMMMM");
  ::SendMessageW(text, EM_SETSEL, 9, 9);  // inside the second paragraph
  RECT button, top, edit;
  ::SendMessageW(dialog.bar.m_hWnd, TB_GETRECT, ID_FORMAT_BULLET, LPARAM(&button));
  ::MapWindowPoints(dialog.bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  ::GetWindowRect(dialog.m_hWnd, &top);
  ::GetWindowRect(text, &edit);
  OffsetRect(&edit, -top.left, -top.top);
  InflateRect(&edit, -2, -2);
  // The rows of each line of text, as the display shows them.
  auto lines = [&] {
    std::vector<std::pair<int, int>> bands;
    for (int y = edit.top; y < edit.bottom; ++y) {
      const bool dark = DarkIn(dialog.m_hWnd, RECT{edit.left, y, edit.left + 60, y + 1});
      if (dark && (bands.empty() || bands.back().second != y)) bands.emplace_back(y, y + 1);
      else if (dark) bands.back().second = y + 1;
    }
    return bands;
  };
  ASSERT_TRUE(wintest::PumpUntil([&] { return lines().size() == 3; }));
  const POINT at{(button.left + button.right) / 2 - top.left, (button.top + button.bottom) / 2 - top.top};
  ASSERT_TRUE(SendDisplayClick(dialog.m_hWnd, at.x, at.y));
  PARAFORMAT para{};
  para.cbSize = sizeof(para);
  ASSERT_TRUE(wintest::PumpUntil([&] {
    ::SendMessageW(text, EM_GETPARAFORMAT, 0, LPARAM(&para));
    return para.wNumbering == PFN_BULLET;
  }));
  EXPECT_EQ(para.dxOffset, 360);
  // The bullet stands at the paragraph's start and its text a quarter inch
  // in; the paragraphs around it start at the edge.
  const int quarter = 96 / 4;
  std::vector<std::pair<int, int>> shown;
  ASSERT_TRUE(wintest::PumpUntil([&] {
    shown = lines();
    return shown.size() == 3 &&
           !DarkIn(dialog.m_hWnd, RECT{edit.left + quarter / 2 + 2, shown[1].first, edit.left + quarter - 2, shown[1].second});
  }));
  for (int k : {0, 2})
    EXPECT_TRUE(DarkIn(dialog.m_hWnd, RECT{edit.left + quarter / 2 + 2, shown[k].first, edit.left + quarter - 2, shown[k].second}));
  EXPECT_TRUE(DarkIn(dialog.m_hWnd, RECT{edit.left, shown[1].first, edit.left + quarter / 2, shown[1].second}));
  EXPECT_TRUE(DarkIn(dialog.m_hWnd, RECT{edit.left + quarter, shown[1].first, edit.left + 2 * quarter, shown[1].second}));
  // The other paragraphs keep no numbering.
  for (LPARAM inside : {2, 16}) {
    ::SendMessageW(text, EM_SETSEL, WPARAM(inside), inside);
    ::SendMessageW(text, EM_GETPARAFORMAT, 0, LPARAM(&para));
    EXPECT_EQ(para.wNumbering, 0) << inside;
  }
  dialog.DestroyWindow();
}

}  // namespace
