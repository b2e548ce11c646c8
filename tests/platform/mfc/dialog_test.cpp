// Dialogs from templates: data exchange, scripted keys through the modal
// loop, validation failures, and the same dialog on an X11 display.
#include <gtest/gtest.h>

#include <cwctype>
#include <deque>
#include <functional>
#include <string>

#include "platform/mfc/control_classes.h"
#include "platform/mfc/data_exchange.h"
#include "platform/mfc/dialog.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/virtual_keys.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

enum : int { kCount = 101, kName = 102, kCheck = 103, kRadioA = 104, kRadioB = 105, kMode = 106, kLevel = 107, kList = 108 };

const DialogTemplate kSettings = {
    DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0, 10, 10, 200, 150, L"Settings", L"MS Shell Dlg", 8,
    {
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 8, 60, 12, kCount, WC_EDIT, L""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 24, 100, 12, kName, WC_EDIT, L""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 8, 40, 80, 10, kCheck, WC_BUTTON, L"&Smooth"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 8, 54, 60, 10, kRadioA, WC_BUTTON, L"Fast"},
        {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 8, 66, 60, 10, kRadioB, WC_BUTTON, L"Fine"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST, 0, 80, 54, 80, 60, kMode, WC_COMBOBOX, L""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ, 0, 8, 82, 120, 14, kLevel, TRACKBAR_CLASS, L""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 0, 140, 82, 50, 30, kList, WC_LISTBOX, L""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 88, 128, 50, 14, IDOK, WC_BUTTON, L"OK"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 144, 128, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
    }};

class CSettingsDlg : public CDialog {
 public:
  CSettingsDlg(CWnd* parent = nullptr) : CDialog(0, parent) { m_lpDialogTemplate = &kSettings; }
  int count = 7;
  std::wstring name = L"mesh";
  int smooth = 0;
  int quality = 0;
  int mode = 0;
  int level = 10;
  int picked = 1;
  int initCalls = 0;
  bool missingField = false;
  CComboBox modeBox;
  CSliderCtrl levelBar;
  CListBox list;

  BOOL OnInitDialog() override {
    ++initCalls;
    DDX_Control_Setup();
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kCount, count);
    DDV_MinMaxInt(dx, count, 1, 1000);
    DDX_Text(dx, kName, name);
    DDV_MaxChars(dx, name, 8);
    DDX_Check(dx, kCheck, smooth);
    DDX_Radio(dx, kRadioA, quality);
    DDX_CBIndex(dx, kMode, mode);
    DDX_Slider(dx, kLevel, level);
    DDX_LBIndex(dx, kList, picked);
    if (missingField) DDX_Text(dx, 999, count);
  }

 private:
  void DDX_Control_Setup() {
    modeBox.SubclassDlgItem(kMode, this);
    levelBar.SubclassDlgItem(kLevel, this);
    list.SubclassDlgItem(kList, this);
    for (const wchar_t* m : {L"Ratio", L"Count", L"Error"}) modeBox.AddString(m);
    levelBar.SetRange(0, 20);
    for (const wchar_t* m : {L"one", L"two", L"three"}) list.AddString(m);
  }
};

// An owner window that runs a script of user actions, one step each time a
// modal loop it owns runs out of messages.
class CScriptOwner : public CWnd {
 public:
  std::deque<std::function<void()>> steps;
  int idleCalls = 0;

 protected:
  void OnEnterIdle(UINT, CWnd*) {
    ++idleCalls;
    if (steps.empty()) return;
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CScriptOwner, CWnd)
  ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

void Type(const wchar_t* text) {
  for (const wchar_t* c = text; *c != 0; ++c) {
    const wchar_t upper = wchar_t(std::towupper(wint_t(*c)));
    Tap(UINT(upper));
  }
}

class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                               nullptr));
  }
  void TearDown() override {
    owner.DestroyWindow();
    DestroyAll();
    AfxDeleteTempMap();
  }
  CScriptOwner owner;
};

TEST_F(DialogFixture, ScriptedKeysFillTheFieldsAndOkReadsThemBack) {
  CSettingsDlg dlg(&owner);
  HWND seen = nullptr;
  bool ownerDisabledDuringDialog = false;
  owner.steps.push_back([&] {
    seen = dlg.m_hWnd;
    ownerDisabledDuringDialog = !IsWindowEnabled(owner.m_hWnd);
    // The first field has the focus with its text selected: typing replaces it.
    Type(L"42");
    Tap(VK_TAB);
    Type(L"bob");
    Tap(VK_TAB);
    Tap(VK_SPACE);  // the check box
    Tap(VK_TAB);
    Tap(VK_DOWN);  // the second radio button
    Tap(VK_TAB);
    Tap(VK_DOWN);  // the next mode
    Tap(VK_DOWN);
    Tap(VK_TAB);
    Tap(VK_RIGHT);  // the slider, two lines up
    Tap(VK_RIGHT);
    Tap(VK_TAB);
    Tap(VK_UP);  // the list, one item up
    Tap(VK_RETURN);
  });
  const INT_PTR result = dlg.DoModal();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.initCalls, 1);
  EXPECT_NE(seen, nullptr);
  EXPECT_TRUE(ownerDisabledDuringDialog);
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.count, 42);
  EXPECT_EQ(dlg.name, L"bob");
  EXPECT_EQ(dlg.smooth, 1);
  EXPECT_EQ(dlg.quality, 1);
  EXPECT_EQ(dlg.mode, 2);
  EXPECT_EQ(dlg.level, 12);
  EXPECT_EQ(dlg.picked, 0);
}

TEST_F(DialogFixture, CancelKeepsTheMembersAndEscapeCancels) {
  CSettingsDlg dlg(&owner);
  owner.steps.push_back([] {
    Type(L"99");
    Tap(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.count, 7);
  EXPECT_EQ(dlg.name, L"mesh");
}

TEST_F(DialogFixture, AFieldThatFailsKeepsTheDialogOpenWithTheFocusOnIt) {
  CSettingsDlg dlg(&owner);
  int focusAfterFailure = 0;
  bool openAfterFailure = false;
  owner.steps.push_back([] {
    Type(L"abc");  // not a number
    Tap(VK_RETURN);
  });
  owner.steps.push_back([&] {
    // The message box has been answered; the dialog is still there.
    openAfterFailure = IsWindow(dlg.m_hWnd) && IsWindowVisible(dlg.m_hWnd);
    focusAfterFailure = GetDlgCtrlID(GetFocus());
    Type(L"5000");  // out of range
    Tap(VK_RETURN);
  });
  owner.steps.push_back([] {
    Type(L"12");
    Tap(VK_RETURN);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(openAfterFailure);
  EXPECT_EQ(focusAfterFailure, kCount);
  EXPECT_EQ(dlg.count, 12);
}

TEST_F(DialogFixture, ModelessDialogsExchangeDataAndRefuseMissingFields) {
  CSettingsDlg dlg(&owner);
  ASSERT_TRUE(dlg.CreateIndirect(&kSettings, &owner));
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.initCalls, 1);
  EXPECT_EQ(dlg.GetDlgItem(kCount)->GetWindowText(), L"7");
  EXPECT_EQ(dlg.GetDlgItem(kName)->GetWindowText(), L"mesh");
  EXPECT_EQ(dlg.levelBar.GetPos(), 10);
  EXPECT_EQ(dlg.modeBox.GetCurSel(), 0);
  EXPECT_EQ(dlg.list.GetCurSel(), 1);
  dlg.SetDlgItemText(kName, L"far too long");
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName);
  dlg.SetDlgItemText(kName, L"short");
  dlg.missingField = true;
  EXPECT_FALSE(dlg.UpdateData(TRUE));  // a control the dialog does not have
  dlg.missingField = false;
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.name, L"short");
  // A template that cannot be found makes no dialog.
  CDialog none(4242);
  EXPECT_EQ(none.DoModal(), -1);
  EXPECT_FALSE(none.Create(4242));
  dlg.DestroyWindow();
}

TEST_F(DialogFixture, NumbersParseStrictlyAndFailWithoutTouchingTheMember) {
  CSettingsDlg dlg(&owner);
  ASSERT_TRUE(dlg.CreateIndirect(&kSettings, &owner));
  const struct {
    const wchar_t* text;
    bool ok;
    long long value;
  } ints[] = {{L"42", true, 42},           {L"  -7 ", true, -7},  {L"2147483647", true, 2147483647},
              {L"2147483648", false, 0},  {L"", false, 0},       {L"12abc", false, 0},
              {L"0x10", false, 0},        {L"- 3", false, 0}};
  for (const auto& c : ints) {
    dlg.SetDlgItemText(kCount, c.text);
    int value = -99;
    CDataExchange dx(&dlg, TRUE);
    bool ok = true;
    try {
      DDX_Text(&dx, kCount, value);
    } catch (const CUserException&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? int(c.value) : -99) << c.text;
  }
  const struct {
    const wchar_t* text;
    bool ok;
  } unsigneds[] = {{L"4294967295", true}, {L"4294967296", false}, {L"-1", false}};
  for (const auto& c : unsigneds) {
    dlg.SetDlgItemText(kCount, c.text);
    UINT value = 5;
    CDataExchange dx(&dlg, TRUE);
    bool ok = true;
    try {
      DDX_Text(&dx, kCount, value);
    } catch (const CUserException&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  // Reals are read and written in the C form, whatever the locale.
  double real = 0.125;
  CDataExchange out(&dlg, FALSE);
  DDX_Text(&out, kCount, real);
  EXPECT_EQ(dlg.GetDlgItem(kCount)->GetWindowText(), L"0.125");
  for (const wchar_t* bad : {L"1,5", L"nan", L"1e999"}) {
    dlg.SetDlgItemText(kCount, bad);
    CDataExchange in(&dlg, TRUE);
    EXPECT_THROW(DDX_Text(&in, kCount, real), CUserException) << bad;
  }
  EXPECT_EQ(real, 0.125);
  // Out-of-range check states and a radio value of no button clear them all.
  int check = 7, radio = -1;
  CDataExchange toControls(&dlg, FALSE);
  DDX_Check(&toControls, kCheck, check);
  DDX_Radio(&toControls, kRadioA, radio);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), 0u);
  EXPECT_EQ(dlg.GetCheckedRadioButton(kRadioA, kRadioB), 0);
  CDataExchange back(&dlg, TRUE);
  DDX_Radio(&back, kRadioA, radio);
  EXPECT_EQ(radio, -1);
  dlg.DestroyWindow();
}

// A string class of the kind the libraries above bring.
class WideText {
 public:
  operator const wchar_t*() const { return text_.c_str(); }
  WideText& operator=(const wchar_t* p) {
    text_ = p != nullptr ? p : L"";
    return *this;
  }

 private:
  std::wstring text_;
};

TEST_F(DialogFixture, OtherStringClassesExchangeThroughText) {
  CSettingsDlg dlg(&owner);
  ASSERT_TRUE(dlg.CreateIndirect(&kSettings, &owner));
  WideText text;
  text = L"abc";
  CDataExchange toControls(&dlg, FALSE);
  DDX_Text(&toControls, kName, text);
  EXPECT_EQ(dlg.GetDlgItem(kName)->GetWindowText(), L"abc");
  dlg.SetDlgItemText(kName, L"xyz");
  CDataExchange fromControls(&dlg, TRUE);
  DDX_Text(&fromControls, kName, text);
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"xyz");
  EXPECT_THROW(DDV_MaxChars(&fromControls, text, 2), CUserException);
  WideText mode;
  DDX_CBString(&fromControls, kMode, mode);
  EXPECT_STREQ(static_cast<const wchar_t*>(mode), L"Ratio");
  dlg.DestroyWindow();
}

TEST_F(DialogFixture, TheDialogShowsOnAnX11Display) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  CSettingsDlg dlg(&owner);
  ASSERT_TRUE(dlg.CreateIndirect(&kSettings, &owner));
  dlg.ShowWindow(SW_SHOW);
  // The dialog face shows around its controls.
  RECT frame, client;
  dlg.GetWindowRect(&frame);
  dlg.GetClientRect(&client);
  POINT origin{0, 0};
  dlg.ClientToScreen(&origin);
  const int x = origin.x - frame.left + 4, y = origin.y - frame.top + client.bottom - 4;
  EXPECT_TRUE(PumpUntil([&] { return GetDisplayedPixel(dlg.m_hWnd, x, y) == GetSysColor(COLOR_3DFACE); }))
      << std::hex << GetDisplayedPixel(dlg.m_hWnd, x, y) << " at " << std::dec << x << "," << y;
  dlg.DestroyWindow();
}

}  // namespace
