// Sheets whose pages share one bag, driven headless through the modal loop:
// clicks and keys, then the bag, the active page, the messages and the
// custom buttons' places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorltools/framework/custom_property_sheet.h"
#include "tests/qorltools/dialog_test_support.h"

using namespace dlgtest;

namespace {

// Looked for in the captured stderr, where each occurrence counts as one message shown.
constexpr const char* kInvalidText = "Some parameters are invalid.";
// Every page uses this same edit id, so a lookup has to start from the page's own window, not from
// the sheet.
constexpr int kValue = 201;

// The template is a function-local static because each page keeps a pointer to it, so it has to
// outlive all the sheets and pages built on it.
const DialogTemplate& PageTemplate() {
  static const DialogTemplate page = {
      DS_SETFONT | WS_CHILD | WS_CAPTION, 0, 0, 0, 180, 80, L"Page", L"MS Shell Dlg", 8,
      {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 10, 60, 12, kValue, WC_EDIT, L""}}};
  return page;
}

// One number of the bag under key, 1 to 100, on its own page.
class CNumberPage : public CCustomPropertyPage {
 public:
  CNumberPage(unsigned key, const wchar_t* caption) : CCustomPropertyPage(0, 0), key(key) {
    m_lpDialogTemplate = &PageTemplate();
    m_strCaption = caption;
    // pszTitle points into m_strCaption's buffer, so the caption must be assigned first and left
    // alone afterwards.
    m_psp.pszTitle = m_strCaption.c_str();
  }
  unsigned key;
  int value = 0;
  // Call counts, which let a test show that a page without a window was still filled and saved.
  int preInits = 0, saves = 0;
  // Fills value from the bag without touching any control, so it also works for a page whose
  // window is never made.
  void PreInitData(CCustomData& record) override {
    ++preInits;
    record.GetInt(key, value, 5);
  }
  void InitData(CCustomData& record) override { record.GetInt(key, value, 5); }
  // The limits 1 and 100 decide which typed numbers the tests treat as invalid: 0, 300 and 500 are
  // refused, while 33, 42 and 77 pass.
  void ExchangeData() override { ExchangeInt(kValue, value, 0, 0x31, 1, 100, 1); }
  void SaveData(CCustomData& record) override {
    ++saves;
    record.SetInt(key, value);
  }
};

// Records what the sheet reports through its virtual calls, and makes MakePage callable from a
// test so that a page can get its window without being activated.
class CTestSheet : public CCustomPropertySheet {
 public:
  using CCustomPropertySheet::CCustomPropertySheet;
  using CCustomPropertySheet::MakePage;
  // One entry for each OnApplyOrOK call: true for OK, false for Apply.
  std::vector<bool> applied;
  std::vector<int> pushed;
  bool keepOpen = false;
  // Returning false, when keepOpen is set, makes OK leave the sheet open; the call is recorded
  // either way.
  bool OnApplyOrOK(bool isOK) override {
    applied.push_back(isOK);
    return !keepOpen;
  }
  bool OnPushCustomButton(int index) override {
    pushed.push_back(index);
    return true;
  }
};

// GetWindowRect gives screen coordinates; mapping from the null window turns them into the sheet's
// client coordinates. The count 2 treats the RECT as its two corner points.
RECT InSheet(HWND sheet, HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void ClickOn(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Selecting everything first makes the typed text replace the old number. Without it, typing 42
// into an edit holding 10 would leave a mixture such as 4210.
void TypeInto(CWnd& page, const wchar_t* text) {
  HWND edit = ::GetDlgItem(page.m_hWnd, kValue);
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  Type(text);
}

// Resumes the search one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const char* what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The members' order matters: the sheet is given the owner's address, so the owner is declared
// first and destroyed last. The three starting numbers differ, so a value stored under the wrong
// key would show.
class SharedRecordSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // When this assertion fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 700, 500, nullptr,
                               nullptr));
    sheet.GetData().SetInt(kKeyA, 10);
    sheet.GetData().SetInt(kKeyB, 20);
    sheet.GetData().SetInt(kKeyC, 30);
    // The order of adding fixes the indices that the tests use: a is 0, b is 1, c is 2.
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
  }
  // The owner goes first, then any windows still left, and the temporary window wrappers are
  // dropped only once no window needs them.
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  // Blocks until the sheet closes, so the steps must be queued beforehand and the last one has to
  // end the dialog. Everything written to stderr meanwhile is captured and handed out through
  // said, if given.
  INT_PTR Run(std::string* said = nullptr) {
    testing::internal::CaptureStderr();
    const INT_PTR result = sheet.DoModal();
    const std::string text = testing::internal::GetCapturedStderr();
    if (said != nullptr) *said = text;
    return result;
  }
  // Reads the bag and not the pages' members, so it shows only what has really been saved.
  int Stored(unsigned key) {
    int v = 0;
    sheet.GetData().GetInt(key, v, -1);
    return v;
  }
  // Looks the button up on each call, so it is meaningful only while the sheet's window exists,
  // that is, inside a step.
  HWND Button(int id) const { return ::GetDlgItem(sheet.m_hWnd, id); }

  static constexpr unsigned kKeyA = qorl::FourCC("PGA "), kKeyB = qorl::FourCC("PGB "), kKeyC = qorl::FourCC("PGC ");
  CScriptOwner owner;
  CTestSheet sheet{L"Settings", &owner};
  CNumberPage a{kKeyA, L"First"}, b{kKeyB, L"Second"}, c{kKeyC, L"Third"};
};

TEST_F(SharedRecordSheet, OkSavesEveryPageIntoTheRecordIncludingPagesNeverOpened) {
  owner.steps.push_back([&] {
    TypeInto(a, L"42");
    ClickOn(Button(IDOK));
  });
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(a.preInits, 1);
  EXPECT_EQ(b.preInits, 1);
  EXPECT_EQ(Stored(kKeyA), 42);
  // Never opened: saved from the members PreInitData filled, unvalidated.
  EXPECT_EQ(b.m_hWnd, nullptr);
  EXPECT_EQ(b.saves, 1);
  // Had PreInitData not run for b, its value would still be 0 and OK would have replaced the 20
  // with it.
  EXPECT_EQ(Stored(kKeyB), 20);
  EXPECT_EQ(Stored(kKeyC), 30);
  EXPECT_EQ(sheet.applied, std::vector<bool>{true});
}

TEST_F(SharedRecordSheet, LeavingAPageWithAnInvalidValueIsRefused) {
  int active = -1;
  owner.steps.push_back([&] { TypeInto(a, L"500"); });
  owner.steps.push_back([&] {
    // The refusal comes from 500 lying above the limit of 100. The active index is read here,
    // inside the step, because the window is gone once the modal loop returns.
    EXPECT_FALSE(sheet.SetActivePage(1));
    active = sheet.GetActiveIndex();
    ClickOn(Button(IDCANCEL));
  });
  std::string said;
  EXPECT_EQ(Run(&said), IDCANCEL);
  EXPECT_EQ(active, 0);
  // The one message belongs to the refused page change; Cancel, pressed with 500 still in the
  // edit, adds none.
  EXPECT_EQ(Count(said, kInvalidText), 1) << said;
  EXPECT_EQ(Stored(kKeyA), 10) << "Cancel writes nothing";
}

TEST_F(SharedRecordSheet, InvalidValuesOnPagesNotActiveGiveOneMessageEachAndTheLaterPageStaysActive) {
  int active = -1;
  bool open = false;
  std::string said;
  // Pages b and c have their windows but were never shown; a program
  // puts invalid values into them, the user types into a.
  owner.steps.push_back([&] {
    sheet.MakePage(1);
    sheet.MakePage(2);
    ::SetWindowTextW(::GetDlgItem(b.m_hWnd, kValue), L"0");
    ::SetWindowTextW(::GetDlgItem(c.m_hWnd, kValue), L"300");
    TypeInto(a, L"77");
  });
  owner.steps.push_back([&] {
    // Only one stderr capture can be active at a time, so this test captures around the OK press
    // alone and calls DoModal directly instead of Run.
    testing::internal::CaptureStderr();
    sheet.PressButton(PSBTN_OK);
    said = testing::internal::GetCapturedStderr();
    open = ::IsWindow(sheet.m_hWnd) != 0;
    active = sheet.GetActiveIndex();
    sheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(open);
  // OK goes on past a failure: a stores 77, b refuses 0, c refuses 300. That makes two messages
  // and leaves index 2 active.
  EXPECT_EQ(active, 2);
  // OnApplyOrOK is not reached when any page has refused its value.
  EXPECT_TRUE(sheet.applied.empty());
  EXPECT_EQ(Count(said, kInvalidText), 2) << said;
  EXPECT_EQ(Stored(kKeyA), 77) << "valid pages are saved even when another fails";
  EXPECT_EQ(Stored(kKeyB), 20) << "a refused value is never stored";
  EXPECT_EQ(Stored(kKeyC), 30);
}

TEST_F(SharedRecordSheet, ApplyKeepsTheSheetOpenAndOnApplyOrOkMayRefuseOk) {
  sheet.keepOpen = true;
  bool openAfterApply = false, openAfterOk = false;
  owner.steps.push_back([&] {
    TypeInto(a, L"33");
    ::EnableWindow(Button(ID_APPLY_NOW), TRUE);
    // Apply is enabled by hand above, because a disabled button would not react to the click.
    ClickOn(Button(ID_APPLY_NOW));
  });
  // Each step first looks at the result of the click that ended the step before it.
  owner.steps.push_back([&] {
    openAfterApply = ::IsWindow(sheet.m_hWnd) != 0;
    ClickOn(Button(IDOK));
  });
  owner.steps.push_back([&] {
    openAfterOk = ::IsWindow(sheet.m_hWnd) != 0;
    ClickOn(Button(IDCANCEL));
  });
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(openAfterApply);
  EXPECT_TRUE(openAfterOk);
  // Apply reports false, the refused OK reports true, and Cancel reports nothing.
  EXPECT_EQ(sheet.applied, (std::vector<bool>{false, true}));
  // The 33 was written by Apply, and the later Cancel does not take it back.
  EXPECT_EQ(Stored(kKeyA), 33);
}

struct ButtonCase {
  const char* name;
  bool removeApply;
  // Zero means that the first custom button takes the width of its anchor.
  int width;
};

class CustomButtons : public SharedRecordSheet, public ::testing::WithParamInterface<ButtonCase> {};

// The user pointer is the vector given to SetCustomButtonCallback, which must stay alive for as
// long as buttons can be pressed.
int PushedCallback(int index, void* user) {
  static_cast<std::vector<int>*>(user)->push_back(index);
  return 0;
}

TEST_P(CustomButtons, StandRightOfTheAnchorWithItsWidthAndCallBack) {
  const ButtonCase& bc = GetParam();
  sheet.AddButton(L"Print", bc.width);
  sheet.AddButton(L"Preview", 80);
  std::vector<int> called;
  sheet.SetCustomButtonCallback(&PushedCallback, &called);
  RECT anchor{}, first{}, second{}, cancel{}, cancelBefore{};
  bool applyVisible = true;
  owner.steps.push_back([&] {
    cancelBefore = InSheet(sheet.m_hWnd, Button(IDCANCEL));
    if (bc.removeApply) {
      const RECT apply = InSheet(sheet.m_hWnd, Button(ID_APPLY_NOW));
      sheet.RemoveApplyButton();
      // Removing Apply moves Cancel into its place, so Cancel's right edge must now be where
      // Apply's was.
      EXPECT_EQ(InSheet(sheet.m_hWnd, Button(IDCANCEL)).right, apply.right);
      // The buttons are made again on the new anchor.
      for (int i = 0; i < sheet.GetCustomButtonCount(); ++i) sheet.GetCustomButton(i)->DestroyWindow();
      // The existing buttons still stand beside the old anchor. They are destroyed first because
      // the new ones are made under the same ids.
      sheet.CreateCustomButtons();
    }
    applyVisible = ::IsWindowVisible(Button(ID_APPLY_NOW)) != 0;
    anchor = InSheet(sheet.m_hWnd, Button(bc.removeApply ? IDCANCEL : ID_APPLY_NOW));
    cancel = InSheet(sheet.m_hWnd, Button(IDCANCEL));
    // Custom ids count up from 53280, so a button's index is its id minus 53280.
    first = InSheet(sheet.m_hWnd, Button(53280));
    second = InSheet(sheet.m_hWnd, Button(53281));
    // The second button is pressed first, so the expected order {1, 0} shows that the button's own
    // index is passed on and not a running count.
    ClickOn(Button(53281));
    ClickOn(Button(53280));
    ClickOn(Button(IDCANCEL));
  });
  Run();
  EXPECT_EQ(applyVisible, !bc.removeApply);
  // With width 60 and the anchor's right edge at x, the first button spans x + 5 to x + 65 and the
  // second, 80 wide, x + 70 to x + 150.
  EXPECT_EQ(first.left, anchor.right + 5);
  EXPECT_EQ(first.top, anchor.top);
  EXPECT_EQ(first.bottom, anchor.bottom);
  EXPECT_EQ(first.right - first.left, bc.width > 0 ? bc.width : anchor.right - anchor.left);
  EXPECT_EQ(second.left, first.right + 5);
  EXPECT_EQ(second.right - second.left, 80);
  if (bc.removeApply) {
    EXPECT_GT(cancel.left, cancelBefore.left);
  }
  EXPECT_EQ(sheet.pushed, (std::vector<int>{1, 0}));
  // The callback receives the same indices as the virtual method, although that returned true.
  EXPECT_EQ(called, (std::vector<int>{1, 0}));
  EXPECT_EQ(CCustomPropertySheet::GetFirstCustomID(), 53280u);
}

const ButtonCase kButtonCases[] = {
    {"WidthZeroTakesApplysWidth", false, 0},
    {"GivenWidth", false, 60},
    {"WithoutApplyAnchoredOnCancel", true, 0},
};

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, CustomButtons, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
