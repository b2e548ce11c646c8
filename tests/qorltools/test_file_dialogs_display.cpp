// The sheet, the open dialog, the file choice and the search window on an
// X11 display: each opened once, driven by real X events (key presses to
// the focused window, button clicks), its pixels read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/display_x11.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_io.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/framework/custom_property_sheet.h"
#include "qorltools/framework/file_choice_dialogs.h"
#include "qorltools/resources/framework_resources.h"
#include "tests/qorltools/dialog_test_support.h"
#include "tests/platform/win32/x11_key_events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace {

// Steps played from a timer, each until it says it is done.
struct Script {
  Display* x = nullptr;
  std::deque<std::function<bool()>> steps;
  int ticks = 0, waitedSince = -1;
  bool finished = false;
};
Script* g_script = nullptr;

void Tick(HWND, UINT, UINT_PTR id, DWORD) {
  Script& s = *g_script;
  if (++s.ticks > 500) {
    // The events never arrived, or the window never closed: whatever is
    // open is closed.
    KillTimer(nullptr, id);
    if (HWND active = GetActiveWindow()) PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The last step's keys or click may still be on their way through the
  // server: the window closes by itself once they arrive.
  if (!s.steps.empty() && s.steps.front()()) s.steps.pop_front();
  s.finished = s.steps.empty();
}

std::string FocusName(Display* x, ::Window& focus) {
  int revert = 0;
  focus = 0;
  XGetInputFocus(x, &focus, &revert);
  char* name = nullptr;
  std::string out;
  if (focus != 0 && XFetchName(x, focus, &name) && name != nullptr) {
    out = name;
    XFree(name);
  }
  return out;
}

class OnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.open()) GTEST_SKIP() << "no X server";
    script.x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(script.x, nullptr);
    g_script = &script;
  }
  void TearDown() override {
    g_script = nullptr;
    if (script.x != nullptr) XCloseDisplay(script.x);
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  UINT_PTR Start() { return SetTimer(nullptr, 0, 20, &Tick); }

  // Waits until the window titled title has the X focus and a few ticks
  // have painted it.
  std::function<bool()> Shown(const char* title, HWND* out) {
    return [this, title, out] {
      ::Window focus;
      if (FocusName(script.x, focus) != title) return false;
      if (script.waitedSince < 0) script.waitedSince = script.ticks;
      if (script.ticks < script.waitedSince + 5) return false;
      script.waitedSince = -1;
      xFocus = focus;
      *out = ::GetActiveWindow();
      return *out != nullptr;
    };
  }
  // A click at the middle of a control, sent through the X server.
  static bool Click(HWND top, HWND control) {
    RECT frame, r;
    ::GetWindowRect(top, &frame);
    ::GetWindowRect(control, &r);
    return SendDisplayClick(top, (r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top);
  }
  // Dark pixels the display shows in the top left of a control, where its
  // first text line stands (each pixel is read back from the server).
  static int Ink(HWND top, HWND control) {
    RECT frame, r;
    ::GetWindowRect(top, &frame);
    ::GetWindowRect(control, &r);
    int dark = 0;
    for (int y = r.top + 1; y < std::min<LONG>(r.bottom - 1, r.top + 20); ++y)
      for (int x = r.left + 1; x < std::min<LONG>(r.right - 1, r.left + 80); ++x) {
        const COLORREF c = GetDisplayedPixel(top, x - frame.left, y - frame.top);
        dark += c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100;
      }
    return dark;
  }
  void Keys(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) wintest::SendXKey(script.x, xFocus, k);
  }

  wintest::VirtualDisplay display;
  Script script;
  ::Window xFocus = 0;
};

// ---- the sheet ----

constexpr int kValue = 201;

const DialogTemplate& PageTemplate() {
  static const DialogTemplate page = {
      DS_SETFONT | WS_CHILD | WS_CAPTION, 0, 0, 0, 160, 60, L"Page", L"MS Shell Dlg", 8,
      {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 10, 60, 12, kValue, WC_EDIT, L""}}};
  return page;
}

class CValuePage : public CCustomPropertyPage {
 public:
  explicit CValuePage(unsigned key) : CCustomPropertyPage(0, 0), key(key) {
    m_lpDialogTemplate = &PageTemplate();
    m_strCaption = L"Values";
    m_psp.pszTitle = m_strCaption.c_str();
  }
  unsigned key;
  int value = 0;
  void PreInitData(CCustomData& record) override { record.GetInt(key, value, 5); }
  void InitData(CCustomData& record) override { record.GetInt(key, value, 5); }
  void ExchangeData() override { ExchangeInt(kValue, value, 0, 0x31, 1, 100, 1); }
  void SaveData(CCustomData& record) override { record.SetInt(key, value); }
};

int CountPush(int, void* user) { return ++*static_cast<int*>(user); }

TEST_F(OnDisplay, SheetCustomButtonAndOkWithRealClicks) {
  constexpr unsigned kKey = qorl::FourCC("VALU");
  CCustomPropertySheet sheet(L"Sheet on display");
  CValuePage page(kKey);
  sheet.GetData().SetInt(kKey, 7);
  sheet.AddPage(&page);
  sheet.AddButton(L"Print", 0);
  int pushed = 0, buttonInk = 0;
  sheet.SetCustomButtonCallback(&CountPush, &pushed);
  HWND top = nullptr;
  script.steps.push_back(Shown("Sheet on display", &top));
  script.steps.push_back([&] {
    buttonInk = Ink(top, ::GetDlgItem(top, 53280));
    ::SetFocus(::GetDlgItem(page.m_hWnd, kValue));
    ::SendDlgItemMessageW(page.m_hWnd, kValue, EM_SETSEL, 0, -1);
    Keys({XK_4, XK_2});
    return true;
  });
  // The keys and the clicks travel by different ways to the server: the
  // click waits until the typed value has arrived.
  script.steps.push_back([&] {
    wchar_t typed[8] = {};
    ::GetDlgItemTextW(page.m_hWnd, kValue, typed, 8);
    return std::wstring(typed) == L"42" && Click(top, ::GetDlgItem(top, 53280));
  });
  script.steps.push_back([&] { return pushed > 0 && Click(top, ::GetDlgItem(top, IDOK)); });
  const UINT_PTR timer = Start();
  const INT_PTR result = sheet.DoModal();
  KillTimer(nullptr, timer);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(pushed, 1);
  EXPECT_GT(buttonInk, 0) << "the custom button shows its text";
  int stored = 0;
  EXPECT_TRUE(sheet.GetData().GetInt(kKey, stored, 0));
  EXPECT_EQ(stored, 42);
}

// ---- the open dialog ----

TEST_F(OnDisplay, OpenDialogListsTheFolderAndTakesATypedName) {
  char name[] = "/tmp/xfiledispXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string dir = name;
  for (const char* file : {"b.bmp", "c.bmp", "d.txt"}) std::ofstream(dir + "/" + file) << "x";
  fileCloseRegisteredFiles();
  CFileNameSpec chosen(CXTString<wchar_t>(std::wstring(dir.begin(), dir.end()).c_str()), 0);
  int listInk = 0, entries = 0;
  HWND top = nullptr;
  script.steps.push_back(Shown("Open", &top));
  script.steps.push_back([&] {
    HWND list = ::GetDlgItem(top, IDC_FILE_LIST);
    listInk = Ink(top, list);
    entries = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // On a loaded machine the list may not be filled and drawn yet.
    if (entries != 3 || listInk == 0) return false;
    Keys({XK_c, XK_period, XK_b, XK_m, XK_p, XK_Return});
    return true;
  });
  const UINT_PTR timer = Start();
  const bool ok = fileOpenFile(nullptr, chosen, 0x1000, FCC("ALLF"));
  KillTimer(nullptr, timer);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(chosen.GetFileName())),
            std::wstring(dir.begin(), dir.end()) + L"/c.bmp");
  EXPECT_EQ(entries, 3) << "the parent entry and the two pictures";
  EXPECT_GT(listInk, 0);
}

// A name typed with the extension of another type than the one "Files of
// type" shows is saved as the type of its extension, as desktop save
// dialogs do.
TEST_F(OnDisplay, SaveDialogSavesATypedExtensionAsItsType) {
  char name[] = "/tmp/xfilesaveXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string dir = name;
  fileCloseRegisteredFiles();
  CApplicationProfile profile;
  profile.SetProfileFile(CXTString<wchar_t>(std::wstring(dir.begin(), dir.end()).c_str()) + L"/profile.ini");
  CApplicationProfile* previous = GetApplicationProfile();
  SetApplicationProfile(&profile);
  profile.WriteProfileInt(L"settings", fileLastTypeKey(FILEDLG_3D), int(FCC("3DIF")));
  const struct {
    std::vector<KeySym> typed;
    const wchar_t* file;
    unsigned int fileClass;
  } cases[] = {
      {{XK_x, XK_period, XK_m, XK_a}, L"/x.ma", FCC("MAYA")},
      {{XK_y, XK_period, XK_x, XK_s, XK_i}, L"/y.xsi", FCC("XSI ")},
      {{XK_z, XK_period, XK_3, XK_d, XK_i, XK_f}, L"/z.3dif", FCC("3DIF")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.file).size());
    profile.WriteProfileInt(L"settings", fileLastTypeKey(FILEDLG_3D), int(FCC("3DIF")));
    CFileIo io(CFileNameSpec(CXTString<wchar_t>(std::wstring(dir.begin(), dir.end()).c_str()) + L"/scene.3dif", 0), 0,
               nullptr);
    HWND top = nullptr;
    std::wstring typeShown;
    script.steps.clear();
    script.ticks = 0;
    script.waitedSince = -1;
    script.finished = false;
    script.steps.push_back(Shown("Save As", &top));
    script.steps.push_back([&] {
      wchar_t text[256] = {};
      ::GetDlgItemTextW(top, IDC_FILE_TYPE, text, 256);
      typeShown = text;
      wintest::SendXKeyEdge(script.x, xFocus, XK_Control_L, true);
      wintest::SendXKey(script.x, xFocus, XK_a);
      wintest::SendXKeyEdge(script.x, xFocus, XK_Control_L, false);
      for (KeySym k : c.typed) wintest::SendXKey(script.x, xFocus, k);
      wintest::SendXKey(script.x, xFocus, XK_Return);
      return true;
    });
    const UINT_PTR timer = Start();
    const bool ok = io.FileDialogBox(FILEDLG_3D, false);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(ok);
    EXPECT_NE(typeShown.find(L"Kelvane 3D Format"), std::wstring::npos) << "the type offered is 3DIF";
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(io.GetCompleteName())),
              std::wstring(dir.begin(), dir.end()) + c.file);
    EXPECT_EQ(io.GetClass(), c.fileClass);
    EXPECT_EQ(unsigned(profile.GetProfileInt(L"settings", fileLastTypeKey(FILEDLG_3D), 0)), c.fileClass)
        << "the next dialog shows the type the extension picked";
  }
  SetApplicationProfile(previous);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// ---- the file choice ----

TEST_F(OnDisplay, FileChoiceButtonsWithRealClicks) {
  CFileNameArrayW files, chosen;
  for (const wchar_t* n : {L"a.obj", L"b.obj"}) files.Add(CXTString<wchar_t>(n));
  int listInk = 0;
  HWND top = nullptr;
  script.steps.push_back(Shown("Select files", &top));
  script.steps.push_back([&] {
    listInk = Ink(top, ::GetDlgItem(top, IDC_MULTIPLE_FILES_LIST));
    return Click(top, ::GetDlgItem(top, IDC_MULTIPLE_FILES_NONE));
  });
  script.steps.push_back([&] {
    if (::SendDlgItemMessageW(top, IDC_MULTIPLE_FILES_LIST, LB_GETSELCOUNT, 0, 0) != 0) return false;
    return Click(top, ::GetDlgItem(top, IDC_MULTIPLE_FILES_ALL));
  });
  script.steps.push_back([&] {
    if (::SendDlgItemMessageW(top, IDC_MULTIPLE_FILES_LIST, LB_GETSELCOUNT, 0, 0) != 2) return false;
    return Click(top, ::GetDlgItem(top, IDOK));
  });
  const UINT_PTR timer = Start();
  const bool ok = fileMultipleFilesDialog(chosen, files, L"b.obj");
  KillTimer(nullptr, timer);
  EXPECT_TRUE(ok);
  EXPECT_EQ(chosen.GetSize(), 2);
  EXPECT_GT(listInk, 0);
}

// The file manager's choice among several files: the dialog opens with
// the manager's own file ticked, and OK gives that file.
TEST_F(OnDisplay, FileManagerChoiceAmongSeveralFiles) {
  CFileIo manager(CFileNameSpec(CXTString<wchar_t>(L"/models/b.obj"), 0), 0, nullptr);
  CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&> files, chosen;
  for (const wchar_t* n : {L"/models/a.obj", L"/models/b.obj", L"/models/c.obj"}) files.Add(CXTString<wchar_t>(n));
  HWND top = nullptr;
  int ticked = -1, first = -1;
  script.steps.push_back(Shown("Select files", &top));
  script.steps.push_back([&] {
    ticked = int(::SendDlgItemMessageW(top, IDC_MULTIPLE_FILES_LIST, LB_GETSELCOUNT, 0, 0));
    ::SendDlgItemMessageW(top, IDC_MULTIPLE_FILES_LIST, LB_GETSELITEMS, 1, LPARAM(&first));
    return Click(top, ::GetDlgItem(top, IDOK));
  });
  const UINT_PTR timer = Start();
  const bool ok = manager.SelectFilesFromList(chosen, files);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ticked, 1);
  EXPECT_EQ(first, 1);
  ASSERT_EQ(chosen.GetSize(), 1);
  EXPECT_EQ(chosen[0], CXTString<wchar_t>(L"/models/b.obj"));
  // A silent manager asks nobody.
  manager.SetFlag(FILE_PARSER_SILENT, true);
  EXPECT_FALSE(manager.SelectFilesFromList(chosen, files));
}

// ---- the search window ----

TEST_F(OnDisplay, SearchWindowCancelWithARealClick) {
  CSearchFileInfo info;
  info.SetSearchInformation(1, L"Searching files...", L"Looking in <b>models</b>", 0);
  ASSERT_TRUE(info.Create());
  info.ShowWindow(SW_SHOW);
  int textInk = 0;
  HWND top = nullptr;
  // The clip plays: the picture in the middle of the animation changes
  // from one look to the next.
  auto clipLook = [&] {
    RECT frame, r;
    ::GetWindowRect(top, &frame);
    ::GetWindowRect(::GetDlgItem(top, IDC_SEARCH_ANIMATION), &r);
    const int cx = (r.left + r.right) / 2 - frame.left, cy = (r.top + r.bottom) / 2 - frame.top;
    std::vector<bool> dark;
    for (int y = cy - 12; y < cy + 12; y += 2)
      for (int x = cx - 32; x < cx + 32; x += 2) {
        const COLORREF c = GetDisplayedPixel(top, x, y);
        dark.push_back(c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100);
      }
    return dark;
  };
  std::vector<bool> firstLook;
  int looks = 0;
  script.steps.push_back(Shown("Searching files...", &top));
  script.steps.push_back([&] {
    firstLook = clipLook();
    return std::count(firstLook.begin(), firstLook.end(), true) > 10;
  });
  script.steps.push_back([&] {
    if (clipLook() == firstLook) return false;
    ++looks;
    return true;
  });
  script.steps.push_back([&] {
    textInk = Ink(top, ::GetDlgItem(top, IDC_SEARCH_TEXT));
    return Click(top, ::GetDlgItem(top, IDCANCEL));
  });
  const UINT_PTR timer = Start();
  // The search's own loop: a step of work, then the messages.
  for (int i = 0; i < 2000 && !info.UserCancel() && info.m_hWnd != nullptr; ++i) {
    info.PumpMessages();
    WaitMessage();
  }
  KillTimer(nullptr, timer);
  EXPECT_EQ(info.UserCancel(), 1);
  EXPECT_EQ(info.m_hWnd, nullptr);
  EXPECT_GT(textInk, 0);
  EXPECT_EQ(looks, 1);
}

}  // namespace
