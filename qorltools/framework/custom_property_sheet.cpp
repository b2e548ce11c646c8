#include "qorltools/framework/custom_property_sheet.h"

#include "platform/win32/resources.h"
#include "qorltools/resources/string_table.h"

#include <algorithm>

#include "platform/win32/common_controls.h"
#include "qorltools/framework/drawing_helpers.h"

IMPLEMENT_DYNAMIC(CCustomPropertyPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CCustomPropertySheet, CPropertySheet)

namespace {

constexpr int kButtonGap = 5;

RECT ChildRect(HWND parent, HWND child) {
  RECT r{0, 0, 0, 0};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void MoveBy(HWND parent, HWND child, int dx, int dy) {
  const RECT r = ChildRect(parent, child);
  ::SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Visible once the sheet shows (the sheet itself may still be hidden).
bool HasVisibleStyle(HWND control) { return (::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

// ---- Pages ----

namespace {

// A caption id the current resource module lacks is looked for in every
// library's strings; empty when none has it.
CXTString<wchar_t> CaptionFromLibraries(unsigned captionId) {
  if (captionId == 0) return CXTString<wchar_t>();
  const wchar_t* own = nullptr;
  if (LoadStringW(AfxGetResourceHandle(), captionId, reinterpret_cast<LPWSTR>(&own), 0) > 0) return CXTString<wchar_t>();
  return xLoadString(captionId);
}

}  // namespace

CCustomPropertyPage::CCustomPropertyPage(unsigned templateId, unsigned captionId)
    : CPropertyPage(templateId, captionId) {
  const CXTString<wchar_t> caption = CaptionFromLibraries(captionId);
  if (!caption.IsEmpty()) {
    m_strCaption = static_cast<const wchar_t*>(caption);
    m_psp.pszTitle = m_strCaption.c_str();
  }
}

CCustomPropertyPage::~CCustomPropertyPage() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CCustomPropertyPage::SetPropertySheet(CCustomPropertySheet* sheet) {
  m_customSheet = sheet;
  SetDialog(this, sheet != nullptr ? &sheet->GetData() : nullptr);
}

BOOL CCustomPropertyPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CDefaultDlg::OnInitDialog();
  return TRUE;
}

BOOL CCustomPropertyPage::OnSetActive() {
  VerifyData(0, 0);
  return CPropertyPage::OnSetActive();
}

BOOL CCustomPropertyPage::OnKillActive() {
  if (!ValidateDialog(false, nullptr)) return FALSE;
  return CPropertyPage::OnKillActive();
}

BOOL CCustomPropertyPage::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_hWnd == nullptr) return FALSE;
  const bool query = pHandlerInfo != nullptr;
  if (!query && OnPreCmdMsg(nID, nCode)) return TRUE;
  if (CPropertyPage::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return !query && OnPostCmdMsg(nID, nCode);
}

BOOL CCustomPropertyPage::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_COMMAND && LOWORD(msg->wParam) == IDCANCEL) {
    // Cancel belongs to the sheet.
    if (m_customSheet != nullptr && m_customSheet->m_hWnd != nullptr)
      m_customSheet->SendMessage(WM_COMMAND, msg->wParam, msg->lParam);
    return TRUE;
  }
  if (CDefaultDlg::PreTranslateMessage(msg)) return TRUE;
  return CPropertyPage::PreTranslateMessage(msg);
}

BOOL CCustomPropertyPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CDefaultDlg::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  if (message == WM_SIZE) CDefaultDlg::OnSize(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

// ---- Sheets ----

CCustomPropertySheet::CCustomPropertySheet(unsigned captionId, CWnd* parent, unsigned selectPage)
    : CPropertySheet(UINT(captionId), parent, selectPage) {
  const CXTString<wchar_t> caption = CaptionFromLibraries(captionId);
  if (!caption.IsEmpty()) SetTitle(caption);
  Init();
}

CCustomPropertySheet::CCustomPropertySheet(const wchar_t* caption, CWnd* parent, unsigned selectPage)
    : CPropertySheet(caption, parent, selectPage) {
  Init();
}

CCustomPropertySheet::CCustomPropertySheet() { Init(); }

CCustomPropertySheet::~CCustomPropertySheet() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) ::DestroyWindow(m_hWnd);
  for (int i = 0; i < m_buttons.GetSize(); ++i) delete m_buttons[i].button;
}

void CCustomPropertySheet::AddPage(CCustomPropertyPage* page) {
  if (page == nullptr) return;
  page->SetPropertySheet(this);
  CPropertySheet::AddPage(page);
}

void CCustomPropertySheet::AddButton(const CXTString<wchar_t>& text, int width) {
  _PrintSheetCustomButton button;
  button.text = text;
  button.width = std::max(width, 0);
  m_buttons.Add(button);
}

CWnd* CCustomPropertySheet::GetCustomButton(int index) const {
  return index >= 0 && index < m_buttons.GetSize() ? m_buttons[index].button : nullptr;
}

void CCustomPropertySheet::InitPagesFromData(CCustomData& record) {
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* page = static_cast<CCustomPropertyPage*>(GetPage(i));
    page->PreInitData(record);
    page->ReinitDialog(record);
  }
}

int CCustomPropertySheet::SaveDataFromPages(CCustomData& record) {
  bool all = true;
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* page = static_cast<CCustomPropertyPage*>(GetPage(i));
    if (page->m_hWnd == nullptr) {
      page->SaveData(record);
      continue;
    }
    if (page->ValidateDialog(true, &record)) continue;
    // Shown without asking the page being left: it may be invalid too.
    if (i != GetActiveIndex()) ShowPage(i);
    all = false;
  }
  return all ? 1 : 0;
}

void CCustomPropertySheet::CreateCustomButtons() {
  if (m_hWnd == nullptr || m_buttons.GetSize() == 0) return;
  HWND anchor = ::GetDlgItem(m_hWnd, ID_APPLY_NOW);
  if (anchor == nullptr || !HasVisibleStyle(anchor)) anchor = ::GetDlgItem(m_hWnd, IDCANCEL);
  if (anchor == nullptr) return;
  const RECT a = ChildRect(m_hWnd, anchor);
  CFont* font = GetNormalFont();
  int left = a.right + kButtonGap;
  for (int i = 0; i < m_buttons.GetSize(); ++i) {
    _PrintSheetCustomButton& entry = m_buttons[i];
    const int width = entry.width > 0 ? entry.width : a.right - a.left;
    if (entry.button == nullptr) entry.button = new CWnd;
    const RECT r{left, a.top, left + width, a.bottom};
    entry.button->Create(WC_BUTTON, static_cast<const wchar_t*>(entry.text), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r,
                         this, UINT(kFirstCustomId + unsigned(i)));
    if (font != nullptr) entry.button->SendMessage(WM_SETFONT, WPARAM(HFONT(*font)), TRUE);
    left = r.right + kButtonGap;
  }
  // The sheet widens when the row no longer fits.
  RECT client, frame;
  ::GetClientRect(m_hWnd, &client);
  const int missing = left - client.right;
  if (missing > 0 && ::GetWindowRect(m_hWnd, &frame))
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left + missing, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCustomPropertySheet::RemoveApplyButton() {
  if (m_hWnd == nullptr) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    return;
  }
  HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW), cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
  if (apply == nullptr || cancel == nullptr || !HasVisibleStyle(apply)) return;
  const int dx = ChildRect(m_hWnd, apply).right - ChildRect(m_hWnd, cancel).right;
  ::ShowWindow(apply, SW_HIDE);
  MoveBy(m_hWnd, cancel, dx, 0);
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) MoveBy(m_hWnd, ok, dx, 0);
}

BOOL CCustomPropertySheet::OnInitDialog() {
  InitPagesFromData(m_record);
  const BOOL result = CPropertySheet::OnInitDialog();
  if (m_hWnd != nullptr) CreateCustomButtons();
  return result;
}

BOOL CCustomPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const unsigned id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
    if (id == IDOK || id == ID_APPLY_NOW) {
      CPropertyPage* page = GetActivePage();
      if (page != nullptr && !page->OnKillActive()) return TRUE;
      if (ApplyAll() && SaveDataFromPages(m_record) && OnApplyOrOK(id == IDOK) && id == IDOK) Finish(IDOK);
      return TRUE;
    }
    if (id >= kFirstCustomId && id < kFirstCustomId + unsigned(m_buttons.GetSize())) {
      const int index = int(id - kFirstCustomId);
      OnPushCustomButton(index);
      if (m_callback != nullptr) m_callback(index, m_user);
      return TRUE;
    }
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

void CCustomPropertySheet::UpdateSheetSize() {
  if (m_hWnd == nullptr) return;
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  if (tab == nullptr) return;
  SIZE largest{0, 0};
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = GetPage(i);
    RECT r{0, 0, 0, 0};
    if (page->m_hWnd != nullptr) {
      ::GetWindowRect(page->m_hWnd, &r);
    } else if (const DialogTemplate* t = page->GetTemplate()) {
      r = RECT{0, 0, t->cx, t->cy};
      ::MapDialogRect(m_hWnd, &r);
    }
    largest.cx = std::max<LONG>(largest.cx, r.right - r.left);
    largest.cy = std::max<LONG>(largest.cy, r.bottom - r.top);
  }
  RECT wanted{0, 0, largest.cx, largest.cy};
  ::SendMessageW(tab, TCM_ADJUSTRECT, TRUE, LPARAM(&wanted));
  const RECT now = ChildRect(m_hWnd, tab);
  const int dx = (wanted.right - wanted.left) - (now.right - now.left);
  const int dy = (wanted.bottom - wanted.top) - (now.bottom - now.top);
  if (dx == 0 && dy == 0) return;
  ::SetWindowPos(tab, nullptr, 0, 0, wanted.right - wanted.left, wanted.bottom - wanted.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (child == tab) continue;
    bool isPage = false;
    for (int i = 0; i < GetPageCount(); ++i) isPage = isPage || GetPage(i)->m_hWnd == child;
    if (!isPage) MoveBy(m_hWnd, child, dx, dy);
  }
  RECT frame;
  ::GetWindowRect(m_hWnd, &frame);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
