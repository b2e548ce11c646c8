// Property sheets and wizards: page changes, validation, Apply and the
// wizard buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/data_exchange.h"
#include "platform/mfc/property_sheet.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/virtual_keys.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

// Both templates give their edit control this id. Ids need to be unique only within one dialog, so
// each page's GetDlgItem(kValue) finds its own field.
constexpr int kValue = 201;

// Page A is wider (160 against 120 units) but lower (80 against 100) than page B. The
// sheet-fitting test relies on B's template being the taller one.
const DialogTemplate kPageA = {DS_SETFONT | WS_CHILD, 0, 0, 0, 160, 80, L"First", L"MS Shell Dlg", 8,
                               {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 8, 8, 60, 12, kValue, WC_EDIT, L""}}};
const DialogTemplate kPageB = {DS_SETFONT | WS_CHILD, 0, 0, 0, 120, 100, L"Second", L"MS Shell Dlg", 8,
                               {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 8, 8, 60, 12, kValue, WC_EDIT, L""}}};

// Writes each callback to a shared log as "name event", for example "A apply", so a test can
// compare the order of calls across pages.
class CNumberPage : public CPropertyPage {
 public:
  // The page keeps the log pointer without owning it, so the vector must outlive the page; the
  // fixture's member does.
  CNumberPage(const DialogTemplate* t, int start, std::vector<std::string>* log, const char* name)
      : CPropertyPage(t, nullptr), value(start), log_(log), name_(name) {}
  int value;
  // -1 lies outside the accepted 0 to 100, so it can't be mistaken for a value that was applied.
  int applied = -1;
  bool refuseApply = false;
  // OnWizardNext returns this: 0 lets the wizard move on, -1 holds it on the page.
  LRESULT nextAnswer = 0;

  // The range check follows the transfer because it has to judge the number just read from the
  // field. The same routine fills the field from value when the page is set up.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kValue, value);
    DDV_MinMaxInt(dx, value, 0, 100);
  }
  BOOL OnSetActive() override {
    Log("set active");
    return CPropertyPage::OnSetActive();
  }
  // Logs before the base class validates, so the entry appears even when the page then refuses to
  // be left.
  BOOL OnKillActive() override {
    Log("kill active");
    return CPropertyPage::OnKillActive();
  }
  // Copies value without reading the field again; the transfer happened when the page was last
  // deactivated. A refusal returns before the copy, so applied keeps its earlier number.
  BOOL OnApply() override {
    Log("apply");
    if (refuseApply) return FALSE;
    applied = value;
    return TRUE;
  }
  void OnReset() override { Log("reset"); }
  LRESULT OnWizardNext() override {
    Log("next");
    return nextAnswer;
  }

 private:
  void Log(const char* what) { log_->push_back(name_ + std::string(" ") + what); }
  std::vector<std::string>* log_;
  std::string name_;
};

class Sheets : public ::testing::Test {
 protected:
  void TearDown() override {
    DestroyAll();
    AfxDeleteTempMap();
  }
  std::vector<std::string> log;
};

TEST_F(Sheets, ModelessSheetsChangePagesValidateAndApply) {
  CNumberPage a(&kPageA, 5, &log, "A"), b(&kPageB, 50, &log, "B");
  CPropertySheet sheet(L"Options");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_EQ(b.m_hWnd, nullptr);  // made when first shown
  ASSERT_NE(sheet.GetTabControl(), nullptr);
  EXPECT_EQ(sheet.GetTabControl()->SendMessage(TCM_GETITEMCOUNT), 2);
  CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->IsWindowEnabled());
  a.SetModified();
  EXPECT_TRUE(apply->IsWindowEnabled());
  // Every page fits inside the tab control.
  RECT tab, page;
  sheet.GetTabControl()->GetWindowRect(&tab);
  a.GetWindowRect(&page);
  EXPECT_GE(page.left, tab.left);
  EXPECT_LE(page.right, tab.right);
  EXPECT_LE(page.bottom, tab.bottom);
  // The page lies above the tab control: a point on one of its controls
  // finds that control.
  RECT field;
  a.GetDlgItem(kValue)->GetWindowRect(&field);
  EXPECT_EQ(::WindowFromPoint(POINT{field.left + 2, field.top + 2}), a.GetDlgItem(kValue)->m_hWnd);

  // A page whose data does not pass stays.
  a.SetDlgItemText(kValue, L"500");
  // Leaving page A runs its validation, and 500 is above the limit of 100, so the switch fails
  // before page B is shown.
  EXPECT_FALSE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  a.SetDlgItemText(kValue, L"7");
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_TRUE(b.IsWindowVisible());
  EXPECT_FALSE(a.IsWindowVisible());
  EXPECT_EQ(sheet.GetTabControl()->SendMessage(TCM_GETCURSEL), 1);
  EXPECT_EQ(b.GetDlgItem(kValue)->GetWindowText(), L"50");

  // Ctrl+Tab goes round the tabs.
  Key(VK_CONTROL, true);
  Pump();
  // The message is addressed to the edit inside the page, and the walk climbs its parents up to
  // the sheet, which handles the key. From index 1 of two pages, Ctrl+Tab wraps to 0.
  MSG next{b.GetDlgItem(kValue)->m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(sheet.m_hWnd, &next));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  // Ctrl+Page Down is the other way forward, here from 0 to 1. Control is still held from the step
  // before.
  MSG again{a.GetDlgItem(kValue)->m_hWnd, WM_KEYDOWN, VK_NEXT, 0, 0, {}};
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(sheet.m_hWnd, &again));
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  Key(VK_CONTROL, false);
  Pump();

  // Apply asks every page made so far and keeps the sheet open.
  log.clear();
  sheet.PressButton(PSBTN_APPLYNOW);
  // Only the active page B is asked to give up its data; A did so when it was left, which is why
  // its 7 is ready. Then the pages apply in the order they were added.
  EXPECT_EQ(log, (std::vector<std::string>{"B kill active", "A apply", "B apply"}));
  EXPECT_EQ(a.applied, 7);
  EXPECT_EQ(b.applied, 50);
  EXPECT_FALSE(apply->IsWindowEnabled());
  EXPECT_TRUE(IsWindow(sheet.m_hWnd));

  // A page that refuses to apply is shown and the sheet stays.
  a.refuseApply = true;
  sheet.PressButton(PSBTN_OK);
  EXPECT_TRUE(IsWindow(sheet.m_hWnd));
  // Page B was active when OK was pressed, so index 0 shows that the sheet switched to the page
  // that refused.
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  a.refuseApply = false;
  // The refused OK logged calls of its own, which would spoil the comparison below.
  log.clear();
  sheet.PressButton(PSBTN_CANCEL);
  // Cancel resets both pages and logs no "kill active", so unsaved input is not validated on the
  // way out.
  EXPECT_EQ(log, (std::vector<std::string>{"A reset", "B reset"}));
  EXPECT_EQ(sheet.m_hWnd, nullptr);
}

TEST_F(Sheets, APointOfTheShownPageHitsThePageNotTheTabsAroundIt) {
  CNumberPage a(&kPageA, 5, &log, "A"), b(&kPageB, 50, &log, "B");
  CPropertySheet sheet(L"Options");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  ASSERT_TRUE(sheet.Create());
  // The first pass selects the page that is already active, which must succeed too. The second
  // creates B's window, later than the tab control and A, and checks its stacking as well.
  for (CNumberPage* page : {&a, &b}) {
    ASSERT_TRUE(sheet.SetActivePage(page));
    RECT r;
    page->GetDlgItem(kValue)->GetWindowRect(&r);
    EXPECT_EQ(::WindowFromPoint(POINT{r.left + 2, r.top + 2}), page->GetDlgItem(kValue)->m_hWnd);
  }
  sheet.DestroyWindow();
}

// A page that lays itself out to a height of its own while it initialises,
// as one that takes out the controls it has no use for.
class CShrinkingPage : public CPropertyPage {
 public:
  CShrinkingPage(const DialogTemplate* t, int height) : CPropertyPage(t, nullptr), height_(height) {}
  BOOL OnInitDialog() override {
    // The base call comes first, so the page is already set up when its size is read and changed.
    CPropertyPage::OnInitDialog();
    RECT r;
    GetWindowRect(&r);
    // SWP_NOMOVE makes the two zeros meaningless; the width is passed back unchanged, so only the
    // height differs.
    SetWindowPos(nullptr, 0, 0, r.right - r.left, height_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }

 private:
  int height_;
};

TEST_F(Sheets, TheSheetFitsAFirstPageThatShrankAndThePagesToCome) {
  // Alone, the shrunk page gives the sheet its height; beside a page not
  // made yet, that page's template keeps its room.
  const struct {
    // The cases are a shrunken page alone, the same page beside one not created yet, and a page
    // that grew beyond its template.
    bool second;
    int pageHeight;
  } cases[] = {{false, 40}, {true, 40}, {false, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.second << " " << c.pageHeight);
    CShrinkingPage a(&kPageA, c.pageHeight);
    CNumberPage b(&kPageB, 50, &log, "B");
    CPropertySheet sheet(L"Options");
    sheet.AddPage(&a);
    if (c.second) sheet.AddPage(&b);
    ASSERT_TRUE(sheet.Create());
    RECT area, page, ok, outer;
    // GetWindowRect yields the whole tab control in screen coordinates; TCM_ADJUSTRECT with FALSE
    // then narrows that rectangle in place to the area left for pages.
    sheet.GetTabControl()->GetWindowRect(&area);
    ::SendMessageW(sheet.GetTabControl()->m_hWnd, TCM_ADJUSTRECT, FALSE, LPARAM(&area));
    a.GetWindowRect(&page);
    sheet.GetDlgItem(IDOK)->GetWindowRect(&ok);
    sheet.GetWindowRect(&outer);
    // Template sizes are in dialog units. MapDialogRect turns them into pixels by the sheet's
    // font, so they can be compared with window rectangles.
    RECT templateB{0, 0, kPageB.cx, kPageB.cy}, templateA{0, 0, kPageA.cx, kPageA.cy};
    ::MapDialogRect(sheet.m_hWnd, &templateB);
    ::MapDialogRect(sheet.m_hWnd, &templateA);
    if (c.pageHeight > templateA.bottom) {
      // A page that grew is not given less than its template's room.
      EXPECT_GE(area.bottom - area.top, templateA.bottom);
    } else {
      EXPECT_EQ(area.bottom - area.top, c.second ? int(templateB.bottom) : c.pageHeight);
    }
    const int wanted = area.bottom - area.top;
    // With the second page present, the 40-pixel page is stretched again to the taller area that
    // B's template reserved.
    EXPECT_EQ(page.bottom - page.top, wanted) << "the page fills the area";
    EXPECT_GT(ok.top, area.bottom);
    EXPECT_LT(ok.top - area.bottom, 30) << "the buttons follow the area's bottom";
    EXPECT_GT(outer.bottom, ok.bottom);
    EXPECT_LT(outer.bottom - ok.bottom, 30) << "the sheet ends below its buttons";
    sheet.DestroyWindow();
  }
}

TEST_F(Sheets, ModalSheetsTakeKeysAndEndWithOk) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  CNumberPage a(&kPageA, 1, &log, "A");
  CPropertySheet sheet(L"Modal", &owner);
  sheet.AddPage(&a);
  // Nobody scripts the sheet: the idle answer presses Enter, which is OK.
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(a.applied, 1);
  // A modal sheet disables its owner while it runs, so the owner must be usable again afterwards.
  EXPECT_TRUE(owner.IsWindowEnabled());
  CPropertySheet empty(L"Nothing");
  // Without pages there is nothing to show, and DoModal reports -1 instead of a button id.
  EXPECT_EQ(empty.DoModal(), -1);
  owner.DestroyWindow();
}

TEST_F(Sheets, WizardsMoveWithNextAndBackAndFinish) {
  CNumberPage a(&kPageA, 1, &log, "A"), b(&kPageB, 2, &log, "B");
  CPropertySheet sheet(L"Wizard");
  // Set before Create, since the mode decides whether a tab control is made at all.
  sheet.SetWizardMode();
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(sheet.GetTabControl(), nullptr);
  sheet.SetWizardButtons(PSWIZB_NEXT);
  EXPECT_FALSE(sheet.GetDlgItem(ID_WIZBACK)->IsWindowEnabled());
  a.nextAnswer = -1;  // the page keeps the wizard where it is
  sheet.PressButton(PSBTN_NEXT);
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  a.nextAnswer = 0;
  sheet.PressButton(PSBTN_NEXT);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  // Asking for Finish puts that button in place of Next; the two are not shown together.
  sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  EXPECT_TRUE(sheet.GetDlgItem(ID_WIZFINISH)->IsWindowVisible());
  EXPECT_FALSE(sheet.GetDlgItem(ID_WIZNEXT)->IsWindowVisible());
  sheet.PressButton(PSBTN_BACK);
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  // Back left the wizard on the first page, so it returns to the last one before finishing.
  sheet.SetActivePage(1);
  sheet.PressButton(PSBTN_FINISH);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  // The result is a member of the sheet object, so it can still be read after the window is gone,
  // even though DoModal was not used.
  EXPECT_EQ(sheet.m_nModalResult, int(ID_WIZFINISH));
}

}  // namespace
