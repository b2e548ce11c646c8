/*
 * Builds a dialog template in memory around a list of pages and runs it as a tabbed sheet or a
 * wizard, modal or modeless. CreateSheetWindow makes the window, OnInitDialog fills the tabs, and
 * ShowPage makes a page's window the first time that page is shown. Input arrives through OnWndMsg
 * and OnCommand, which consult the active page before they switch, apply or close through Finish.
 * m_active is the index of the page shown and is negative while there is none. The sheet does not
 * delete the pages in m_pages, and it cannot open without at least one.
 */
#include "platform/mfc/property_sheet.h"

#include <algorithm>

#include "platform/mfc/win_app.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/virtual_keys.h"

namespace {

// The sheet's messages are handled in OnWndMsg. FALSE leaves a message to the default dialog
// handling.
INT_PTR SheetDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

std::wstring LoadText(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
  // need not end in a null, so the returned length decides how much is copied.
  const int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, size_t(length)) : std::wstring();
}

constexpr short kMargin = 4, kButtonWidth = 50, kButtonHeight = 14, kGap = 4, kTabExtraWidth = 6, kTabExtraHeight = 22;

}  // namespace

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ---- Pages ----

CPropertyPage::CPropertyPage(UINT idTemplate, UINT idCaption) : CDialog(idTemplate) {
  // The caption string comes first, then the template's title. If neither is found the caption
  // stays empty and OnInitDialog tries the template again.
  if (idCaption != 0) m_strCaption = LoadText(idCaption);
  if (m_strCaption.empty()) {
    const DialogTemplate* t = GetTemplate();
    if (t != nullptr && t->title != nullptr) m_strCaption = t->title;
  }
  // Points into m_strCaption, so it must be set again whenever that string changes.
  m_psp.pszTitle = m_strCaption.c_str();
}

CPropertyPage::CPropertyPage(const DialogTemplate* dialog, const wchar_t* caption) {
  m_lpDialogTemplate = dialog;
  m_strCaption = caption != nullptr ? caption : (dialog != nullptr && dialog->title != nullptr ? dialog->title : L"");
  m_psp.pszTitle = m_strCaption.c_str();
}

BOOL CPropertyPage::OnSetActive() {
  // The first activation leaves the controls as they are; each later one refreshes them from the
  // page's members.
  if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
  else UpdateData(FALSE);
  return TRUE;
}

// Reads the controls into the members. A failed check returns FALSE, which keeps the user on this
// page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

void CPropertyPage::SetModified(BOOL changed) {
  // The flag is kept even while the sheet has no window. Once it has one, the message lets the
  // sheet work out the Apply button from the flags of all its pages.
  m_bModified = changed;
  if (m_pSheet != nullptr && m_pSheet->m_hWnd != nullptr)
    m_pSheet->SendMessage(changed ? PSM_CHANGED : PSM_UNCHANGED, WPARAM(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
  if (m_pSheet != nullptr && m_pSheet->m_hWnd != nullptr) m_pSheet->SendMessage(PSM_CANCELTOCLOSE, 0, 0);
}

// ---- Sheets ----

CPropertySheet::CPropertySheet(const wchar_t* caption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_strCaption(caption != nullptr ? caption : L"") {
  m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(UINT idCaption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_strCaption(LoadText(idCaption)) {
  m_psh.nStartPage = selectPage;
}

CPropertyPage::~CPropertyPage() {
  if (m_pSheet == nullptr) return;
  std::vector<CPropertyPage*>& pages = m_pSheet->m_pages;
  // The page takes itself off the sheet's list, and the sheet's destructor clears m_pSheet in its
  // pages, so neither is left pointing at a destroyed object.
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  m_pSheet = nullptr;
}

CPropertySheet::~CPropertySheet() {
  // The window is destroyed only while the permanent map still gives it to this object. It happens
  // here, while the members its message handlers use still exist.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) ::DestroyWindow(m_hWnd);
  for (CPropertyPage* page : m_pages) page->m_pSheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  // Adding the same page twice has no effect.
  if (page == nullptr || GetPageIndex(page) >= 0) return;
  page->m_pSheet = this;
  m_pages.push_back(page);
  // An open tabbed sheet needs the new tab at once; otherwise OnInitDialog inserts the tabs. A
  // wizard has no tab control.
  if (m_hWnd != nullptr && !IsWizard()) {
    TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(page->GetCaption().c_str()), 0, -1, 0};
    ::SendDlgItemMessageW(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_INSERTITEMW, WPARAM(m_pages.size() - 1), LPARAM(&item));
  }
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = m_pages[size_t(index)];
  // Noted before the list changes, because afterwards the same index names the following page.
  const bool wasActive = index == m_active;
  if (page->m_hWnd != nullptr) page->DestroyWindow();
  page->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + index);
  if (m_hWnd == nullptr) return;
  if (!IsWizard()) ::SendDlgItemMessageW(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_DELETEITEM, WPARAM(index), 0);
  // With page 3 active, removing page 1 moves the active page to index 2.
  if (m_active > index) --m_active;
  if (wasActive) {
    // No page is active now, so ShowPage does not try to hide the removed one. The page that moved
    // into its place is shown, or the last one if the end was removed.
    m_active = -1;
    if (!m_pages.empty()) ShowPage(std::min(index, GetPageCount() - 1));
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[size_t(i)] == page) return i;
  return -1;
}

void CPropertySheet::BuildTemplate() {
  // The page area is as large as the largest page in each direction, and at least 100 x 50 dialog
  // units. Pages without a template do not count.
  short pageW = 100, pageH = 50;
  for (CPropertyPage* page : m_pages) {
    const DialogTemplate* t = page->GetTemplate();
    if (t == nullptr) continue;
    pageW = std::max(pageW, t->cx);
    pageH = std::max(pageH, t->cy);
  }
  auto t = std::make_unique<DialogTemplate>();
  t->style = DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CONTEXTHELP;
  t->exStyle = WS_EX_CONTROLPARENT;
  // The template keeps only a pointer to the caption, so m_strCaption must not change between here
  // and the creation of the window.
  t->title = m_strCaption.c_str();
  t->fontFace = L"MS Shell Dlg";
  t->pointSize = 8;
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  const bool help = (m_psh.dwFlags & PSH_HASHELP) != 0;
  std::vector<std::pair<int, const wchar_t*>> buttons;
  short top, width;
  if (IsWizard()) {
    width = pageW;
    t->items.push_back({WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, short(pageH + 2), pageW, 1, IDC_STATIC, WC_STATIC, L""});
    top = short(pageH + 8);
    buttons = {{ID_WIZBACK, L"< &Back"}, {ID_WIZNEXT, L"&Next >"}, {ID_WIZFINISH, L"Finish"}, {IDCANCEL, L"Cancel"}};
  } else {
    width = short(kMargin + pageW + kTabExtraWidth + kMargin);
    t->items.push_back({WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS | TCS_MULTILINE, 0, kMargin, kMargin,
                        short(pageW + kTabExtraWidth), short(pageH + kTabExtraHeight), AFX_IDC_TAB_CONTROL,
                        WC_TABCONTROL, L""});
    // For 200 x 100 pages the sheet is 214 wide and the buttons start at 130, below the margin,
    // the tab control and the gap. The total height becomes 150.
    top = short(kMargin + pageH + kTabExtraHeight + kGap);
    buttons = {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, L"&Apply"});
  }
  if (help) buttons.push_back({IDHELP, L"Help"});
  // The buttons stand in a row at the bottom right; Next and Finish share a place.
  int slots = int(buttons.size());
  if (IsWizard()) --slots;
  // The row is laid out from its right end. At width 214, three buttons start at 52, 106 and 160,
  // and the last ends at 210, one margin short of the edge.
  short x = short(width - kMargin - slots * kButtonWidth - (slots - 1) * kGap);
  for (const auto& [id, text] : buttons) {
    DWORD style = button | ((id == IDOK || id == ID_WIZNEXT) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (id == ID_WIZFINISH) {
      // Next has already moved x on by one place, so stepping back puts Finish exactly on it and
      // Cancel still gets the following place. Finish starts hidden; UpdateButtons decides which
      // of the two shows.
      x = short(x - kButtonWidth - kGap);  // over Next
      style &= ~WS_VISIBLE;
    }
    t->items.push_back({style, 0, x, top, kButtonWidth, kButtonHeight, id, WC_BUTTON, text});
    x = short(x + kButtonWidth + kGap);
  }
  t->cx = width;
  t->cy = short(top + kButtonHeight + kMargin + 2);
  m_template = std::move(t);
}

BOOL CPropertySheet::CreateSheetWindow(HWND owner, bool modal, bool centred) {
  // A sheet opens once at a time and never empty. OnInitDialog relies on this when it works out
  // the last page index.
  if (m_hWnd != nullptr || m_pages.empty()) return FALSE;
  m_modal = modal;
  BuildTemplate();
  // A sheet opens centred on its owner, modeless ones too (a sheet that
  // remembers its place moves there afterwards).
  if (centred) m_template->style |= DS_CENTER;
  // The hook ties the new window to this object while it is being created. WM_INITDIALOG is sent
  // inside the create call, so OnInitDialog has run before that call returns. The hook must be
  // removed whether or not creation worked.
  HookWindowCreate(this);
  HWND hwnd = CreateDialogIndirectParamW(AfxGetResourceHandle(), m_template.get(), owner, &SheetDialogProc, 0);
  UnhookWindowCreate();
  if (hwnd == nullptr) {
    m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  // -1 reports that the dialog could not run and cannot be mistaken for a button's id.
  if (m_hWnd != nullptr || m_pages.empty()) return -1;
  return AfxRunModalWindow(this, AfxModalOwner(m_pParentWnd), [](CWnd* wnd, HWND owner, void*) {
    return static_cast<CPropertySheet*>(wnd)->CreateSheetWindow(owner, true) != FALSE;
  }, nullptr);
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  m_pParentWnd = parent;
  // A style of -1 means that the style built in BuildTemplate is kept. A child sheet is not
  // centred, since its parent decides where it goes.
  const bool child = style != DWORD(-1) && (style & WS_CHILD) != 0;
  if (!CreateSheetWindow(parent != nullptr ? parent->m_hWnd : nullptr, false, !child)) return FALSE;
  if (style != DWORD(-1)) ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR(style));
  // A sheet inside another window has no dialog frame around it: its
  // client area is all of it.
  ModifyStyleEx(child ? WS_EX_DLGMODALFRAME : 0, exStyle, child ? SWP_FRAMECHANGED : 0);
  ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CPropertySheet::OnInitDialog() {
  // A page whose caption was not found when it was made (its library's
  // template came later) takes its template's title for its tab.
  for (CPropertyPage* page : m_pages) {
    // The title pointer is set again below because assigning the caption can move its text.
    if (!page->m_strCaption.empty()) continue;
    const DialogTemplate* t = page->GetTemplate();
    if (t != nullptr && t->title != nullptr) page->m_strCaption = t->title;
    page->m_psp.pszTitle = page->m_strCaption.c_str();
  }
  if (!IsWizard()) {
    for (int i = 0; i < GetPageCount(); ++i) {
      TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(m_pages[size_t(i)]->GetCaption().c_str()), 0, -1, 0};
      ::SendDlgItemMessageW(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_INSERTITEMW, WPARAM(i), LPARAM(&item));
    }
    // Nothing has been changed yet. SetModified turns the button on through PSM_CHANGED.
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, FALSE);
    // Has to follow the insertion of all tabs, as the number of rows is known only then, and
    // precede ShowPage, which sizes the page to the tab control.
    MakeRoomForTabRows();
  }
  // A start page past the end falls back to the last one: 7 with three pages gives 2.
  const int start = int(std::min<UINT>(m_psh.nStartPage, UINT(GetPageCount() - 1)));
  ShowPage(start);
  if (m_active < 0) {
    // No page could be shown: the sheet ends at once.
    Finish(IDCANCEL);
    return FALSE;
  }
  CPropertyPage* page = GetActivePage();
  // Focus goes to the first control of the page, not to the tabs or the sheet's buttons.
  HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE);
  if (first != nullptr) ::SetFocus(first);
  return FALSE;  // the focus is set
}

void CPropertySheet::MakeRoomForTabRows() {
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  const int rows = int(::SendMessageW(tab, TCM_GETROWCOUNT, 0, 0));
  RECT item{};
  if (rows < 2 || !::SendMessageW(tab, TCM_GETITEMRECT, 0, LPARAM(&item))) return;
  // The pages keep their size: the tabs, the buttons below them and the
  // sheet grow by the rows added.
  const int extra = (rows - 1) * (item.bottom - item.top);
  RECT t;
  ::GetWindowRect(tab, &t);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&t), 2);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT c;
    ::GetWindowRect(child, &c);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&c), 2);
    // Compared with the tab control's old bottom edge, which was read before anything moved.
    if (child != tab && c.top >= t.bottom)
      ::SetWindowPos(child, nullptr, c.left, c.top + extra, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::SetWindowPos(tab, nullptr, 0, 0, t.right - t.left, t.bottom - t.top + extra, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT sheet;
  ::GetWindowRect(m_hWnd, &sheet);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, sheet.right - sheet.left, sheet.bottom - sheet.top + extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT CPropertySheet::PageRect() const {
  RECT r{0, 0, 0, 0};
  if (IsWizard()) {
    const DialogTemplate* t = m_template.get();
    // Takes off again what BuildTemplate added below the page. For a page 50 units high the
    // template is 78 high, and 78 - 14 - 4 - 10 gives 50.
    r = RECT{0, 0, t->cx, short(t->cy - kButtonHeight - kMargin - 10)};
    ::MapDialogRect(m_hWnd, &r);
    return r;
  }
  // TCM_ADJUSTRECT with FALSE turns the control's rectangle into the area left below its tabs, so
  // the page follows the real number of tab rows.
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  ::GetWindowRect(tab, &r);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, LPARAM(&r));
  return r;
}

BOOL CPropertySheet::MakePage(int index) {
  CPropertyPage* page = GetPage(index);
  if (page == nullptr) return FALSE;
  // A window is made once and then kept, hidden when another page shows, so its controls hold
  // their contents.
  if (page->m_hWnd != nullptr) return TRUE;
  const DialogTemplate* source = page->GetTemplate();
  if (source == nullptr) return FALSE;
  // The page becomes a hidden child of the sheet, inside the page area.
  DialogTemplate child = *source;
  // Works on a copy, leaving the page's own template as it was. Frame, caption and popup styles
  // would make the page a window of its own; DS_CONTROL lets the Tab key move between the page's
  // controls and the sheet's.
  child.style = (source->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE |
                                   WS_BORDER | DS_CENTER)) |
                WS_CHILD | DS_CONTROL;
  child.x = child.y = 0;
  if (!page->CreateFromTemplate(&child, m_hWnd)) return FALSE;
  // The first page made, while the sheet opens, may have laid itself out
  // smaller than its template (controls it has no use for taken out): the
  // sheet is fitted to it, and to the templates of the pages not made yet.
  if (m_active < 0 && !IsWizard()) {
    RECT own{};
    ::GetWindowRect(page->m_hWnd, &own);
    // If the page area is 300 pixels high, this page 220 and the tallest other template 250, the
    // sheet shrinks by 50.
    int needed = own.bottom - own.top;
    for (CPropertyPage* other : m_pages) {
      const DialogTemplate* t = other != page ? other->GetTemplate() : nullptr;
      if (t == nullptr) continue;
      // Template sizes are in dialog units and must become pixels before they are compared with a
      // window's height.
      RECT units{0, 0, t->cx, t->cy};
      ::MapDialogRect(m_hWnd, &units);
      needed = std::max(needed, int(units.bottom));
    }
    ShrinkPageArea(PageRect().bottom - PageRect().top - needed);
  }
  const RECT r = PageRect();
  ::SetWindowPos(page->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CPropertySheet::ShrinkPageArea(int by) {
  // Zero or less means that the pages need all the room there is; the sheet is never enlarged
  // here.
  if (by <= 0) return;
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  RECT area{};
  ::GetWindowRect(tab, &area);
  // The controls below the page area (the buttons) move up with its bottom.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT screen{};
    ::GetWindowRect(child, &screen);
    // Positions are compared in screen coordinates but set in the sheet's client coordinates, so
    // both rectangles are kept.
    RECT r = screen;
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (child == tab)
      ::SetWindowPos(tab, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - by, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else if (screen.top >= area.bottom)
      ::SetWindowPos(child, nullptr, r.left, r.top - by, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT outer{};
  ::GetWindowRect(m_hWnd, &outer);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top - by,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropertySheet::ShowPage(int index) {
  // The window is made before OnSetActive, so the page can already reach its controls there. The
  // page being left must have agreed beforehand through OnKillActive; this method does not ask it.
  if (index < 0 || index >= GetPageCount() || !MakePage(index)) return;
  CPropertyPage* page = m_pages[size_t(index)];
  if (!page->OnSetActive()) {
    // The page declined: the tabs go back to the page still shown.
    if (!IsWizard() && m_active >= 0) ::SendDlgItemMessageW(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_SETCURSEL, WPARAM(m_active), 0);
    return;
  }
  // The old page is hidden only after the new one has accepted, so a refusal leaves the old page
  // showing.
  CPropertyPage* old = GetActivePage();
  if (old != nullptr && old != page && old->m_hWnd != nullptr) old->ShowWindow(SW_HIDE);
  m_active = index;
  // Above the tab control, which spans the page area.
  ::SetWindowPos(page->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  page->ShowWindow(SW_SHOW);
  // TCM_SETCURSEL sends no selection notification, so this does not lead back into ShowPage.
  if (!IsWizard()) ::SendDlgItemMessageW(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_SETCURSEL, WPARAM(index), 0);
  UpdateButtons();
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (m_hWnd == nullptr) {
    // Before the sheet opens, the choice is just remembered as the start page.
    m_psh.nStartPage = UINT(index);
    return TRUE;
  }
  if (index == m_active) return TRUE;
  CPropertyPage* old = GetActivePage();
  // The old page may refuse to be left, for example when its input fails the check in UpdateData.
  if (old != nullptr && !old->OnKillActive()) return FALSE;
  ShowPage(index);
  // ShowPage returns nothing, so comparing m_active tells whether the new page could be made and
  // accepted.
  return m_active == index;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  m_wizardButtons = flags;
  UpdateButtons();
}

void CPropertySheet::SetFinishText(const wchar_t* text) {
  m_finishText = text != nullptr ? text : L"";
  // Setting the text also brings up and enables Finish in place of Next.
  m_wizardButtons |= PSWIZB_FINISH;
  UpdateButtons();
}

void CPropertySheet::UpdateButtons() {
  if (m_hWnd == nullptr || !IsWizard()) return;
  HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK), next = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
  HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
  // PSWIZB_DISABLEDFINISH shows Finish too, but greyed. Either flag hides Next, since the two
  // buttons share one place, and makes Finish the default button.
  const bool finishing = (m_wizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  ::EnableWindow(back, (m_wizardButtons & PSWIZB_BACK) != 0);
  ::EnableWindow(next, (m_wizardButtons & PSWIZB_NEXT) != 0);
  ::ShowWindow(next, finishing ? SW_HIDE : SW_SHOW);
  ::ShowWindow(finish, finishing ? SW_SHOW : SW_HIDE);
  ::EnableWindow(finish, (m_wizardButtons & PSWIZB_FINISH) != 0);
  if (!m_finishText.empty()) ::SetWindowTextW(finish, m_finishText.c_str());
  ::SendMessageW(m_hWnd, DM_SETDEFID, finishing ? ID_WIZFINISH : ID_WIZNEXT, 0);
}

BOOL CPropertySheet::ApplyAll() {
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = m_pages[size_t(i)];
    if (page->m_hWnd == nullptr) continue;  // a page never shown has nothing to apply
    if (!page->OnApply()) {
      // The page that refused is brought to the front so the user can see what to correct. Pages
      // before it have already applied their changes, and the modified flags stay set.
      if (i != m_active) ShowPage(i);
      return FALSE;
    }
  }
  for (CPropertyPage* page : m_pages) page->m_bModified = FALSE;
  if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, FALSE);
  return TRUE;
}

void CPropertySheet::Finish(int result) {
  if (m_modal) {
    // A modal sheet must end its message loop as well as its dialog.
    EndModalLoop(result);
    m_nModalResult = result;
    ::EndDialog(m_hWnd, result);
  } else {
    // The result is stored first, and nothing of the object is used after DestroyWindow.
    m_nModalResult = result;
    DestroyWindow();
  }
}

void CPropertySheet::EndDialog(int result) { Finish(result); }

void CPropertySheet::PressButton(int button) {
  // The order follows the PSBTN_ values, which serve as the index: PSBTN_OK is 3 and gives IDOK.
  static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
  if (button < 0 || button >= int(std::size(ids)) || m_hWnd == nullptr) return;
  HWND control = ::GetDlgItem(m_hWnd, ids[button]);
  // A disabled button cannot be pressed from code either. A button the sheet does not have still
  // sends its command, with a null control.
  if (control != nullptr && !::IsWindowEnabled(control)) return;
  SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ids[button]), BN_CLICKED), LPARAM(control));
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  CPropertyPage* page = GetActivePage();
  switch (id) {
    case IDOK:
      // The active page's controls are read first, so that ApplyAll works with current values. A
      // refusal from any page keeps the sheet open.
      if (page != nullptr && !page->OnKillActive()) return TRUE;
      if (ApplyAll()) Finish(IDOK);
      return TRUE;
    case ID_APPLY_NOW:
      if (page != nullptr && page->OnKillActive()) ApplyAll();
      return TRUE;
    case IDCANCEL:
      // The active page can veto the cancel. After that, only pages that have a window are reset.
      if (page != nullptr && !page->OnQueryCancel()) return TRUE;
      for (CPropertyPage* p : m_pages)
        if (p->m_hWnd != nullptr) p->OnReset();
      Finish(IDCANCEL);
      return TRUE;
    case ID_WIZBACK:
    case ID_WIZNEXT: {
      if (page == nullptr) return TRUE;
      const LRESULT answer = id == ID_WIZBACK ? page->OnWizardBack() : page->OnWizardNext();
      // The page's answer picks the target: -1 stays, 0 moves one page, and any other value is the
      // template id of the page to go to.
      if (answer == -1) return TRUE;
      int target = m_active + (id == ID_WIZBACK ? -1 : 1);
      if (answer != 0) {
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i)
          if (m_pages[size_t(i)]->m_nIDTemplate == UINT(answer)) target = i;
      }
      // An impossible target is rejected in SetActivePage, so Back on the first page (-1), Next on
      // the last one or an unknown template id leaves the page as it is.
      SetActivePage(target);
      return TRUE;
    }
    case ID_WIZFINISH:
      // The sheet closes with ID_WIZFINISH when the page agrees. ApplyAll is not called on this
      // path.
      if (page != nullptr && page->OnWizardFinish()) Finish(ID_WIZFINISH);
      return TRUE;
    default: break;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG: *result = OnInitDialog(); return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr || header->idFrom != UINT_PTR(AFX_IDC_TAB_CONTROL)) break;
      // The click on a tab comes in two steps. This one, before the change, asks the old page
      // whether it may be left.
      if (header->code == TCN_SELCHANGING) {
        CPropertyPage* page = GetActivePage();
        *result = page != nullptr && !page->OnKillActive();  // TRUE keeps the page
        return TRUE;
      }
      if (header->code == TCN_SELCHANGE) {
        // The control has already switched its tab and the old page has agreed, so the page is
        // shown without going through SetActivePage, which would ask it again.
        ShowPage(int(::SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        *result = 0;
        return TRUE;
      }
      break;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      // Apply stays enabled while any page is modified, so one page going back to unchanged does
      // not disable it for the others.
      bool any = false;
      for (CPropertyPage* page : m_pages) {
        if (page->m_hWnd == HWND(wParam)) page->m_bModified = message == PSM_CHANGED;
        any = any || page->m_bModified;
      }
      if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, any);
      *result = 0;
      return TRUE;
    }
    case PSM_SETWIZBUTTONS: SetWizardButtons(DWORD(lParam)); *result = 0; return TRUE;
    case PSM_PRESSBUTTON: PressButton(int(wParam)); *result = 0; return TRUE;
    case PSM_SETCURSEL: *result = SetActivePage(int(wParam)); return TRUE;
    case PSM_GETCURRENTPAGEHWND: {
      CPropertyPage* page = GetActivePage();
      *result = LRESULT(page != nullptr ? page->m_hWnd : nullptr);
      return TRUE;
    }
    case PSM_CANCELTOCLOSE:
      // The changes can no longer be undone, so Cancel is greyed and OK becomes Close. m_closeOnly
      // makes WM_CLOSE press OK, as PressButton ignores the disabled Cancel.
      if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL)) ::EnableWindow(cancel, FALSE);
      if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::SetWindowTextW(ok, L"Close");
      m_closeOnly = true;
      *result = 0;
      return TRUE;
    case WM_CLOSE:
      // Closing the window is Cancel, unless only Close is left.
      PressButton(m_closeOnly ? PSBTN_OK : PSBTN_CANCEL);
      *result = 0;
      return TRUE;
    default: break;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
  // Only keyboard messages matter here; all others go on untouched.
  if (msg == nullptr || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  // Ctrl+Tab and Ctrl+PageDown move to the next tab, with Shift or
  // PageUp to the one before.
  if (msg->message == WM_KEYDOWN && !IsWizard() && (::GetKeyState(VK_CONTROL) & 0x8000) &&
      (msg->wParam == VK_TAB || msg->wParam == VK_NEXT || msg->wParam == VK_PRIOR) && GetPageCount() > 1) {
    const bool back = msg->wParam == VK_PRIOR || (msg->wParam == VK_TAB && (::GetKeyState(VK_SHIFT) & 0x8000));
    // Going back adds the count less one instead of subtracting, so the remainder never turns
    // negative. With three pages, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 0.
    SetActivePage((m_active + (back ? GetPageCount() - 1 : 1)) % GetPageCount());
    return TRUE;
  }
  if (m_modal) return FALSE;
  // A modeless sheet gets its Tab, Enter and Escape handling from this call.
  return ::IsDialogMessageW(m_hWnd, msg);
}
