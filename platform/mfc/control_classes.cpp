/*
 * Implements the longer methods of the control wrappers: replies to messages a parent hands back,
 * the menus of two button classes, item text, and date ranges and exchange. An OnChildNotify
 * override answers the messages it knows, stores the reply in result and returns TRUE; the rest
 * goes to its base class. CListBox and CComboBox share the switch in CListItemsOwner and the
 * reader ListText, to which they pass their own message numbers.
 */
#include "platform/mfc/control_classes.h"

#include <algorithm>

#include "platform/mfc/data_exchange.h"
#include "platform/win32/menus.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CSplitButton, CButton)
IMPLEMENT_DYNAMIC(CMFCButton, CButton)
IMPLEMENT_DYNAMIC(CMFCMenuButton, CMFCButton)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CMFCFontComboBox, CComboBox)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CSplitButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // lParam points to an NMHDR only for WM_NOTIFY, so the message is tested before header->code is
  // read.
  if (message == WM_NOTIFY && header != nullptr && header->code == BCN_DROPDOWN && m_menu != nullptr) {
    HMENU popup = GetSubMenu(m_menu, m_index);
    // When the sub-menu doesn't exist nothing opens, yet the notification still counts as handled.
    if (popup != nullptr) {
      RECT r;
      GetWindowRect(&r);
      // The parent receives the chosen command as if from a menu.
      ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, ::GetParent(m_hWnd), nullptr);
    }
    *result = 0;
    return TRUE;
  }
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

BEGIN_MESSAGE_MAP(CMFCMenuButton, CMFCButton)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CRect CMFCMenuButton::GetArrowRect() const {
  CRect r;
  GetClientRect(&r);
  // The max keeps the arrow inside the button: one narrower than the arrow width is all arrow.
  r.left = std::max<LONG>(r.left, r.right - kSplitButtonArrowWidth);
  return r;
}

void CMFCMenuButton::OnLButtonDown(UINT flags, CPoint point) {
  // An open menu runs its own message loop, so a second press can arrive before the first call
  // returns; it is dropped.
  if (m_bMenuIsActive) return;
  if (!m_bDefaultClick || GetArrowRect().PtInRect(point)) {
    SetFocus();
    // Cleared first, so that a menu closed without a choice doesn't leave the previous choice
    // behind.
    m_nMenuResult = 0;
    m_bMenuIsActive = TRUE;
    if (m_bStayPressed) SetState(TRUE);
    OnShowMenu();
    // A command handler run from OnShowMenu may have destroyed the window, hence the test. The
    // object itself must still exist, as its members are used afterwards.
    if (m_hWnd != nullptr) SetState(FALSE);
    m_bMenuIsActive = FALSE;
    return;
  }
  CMFCButton::OnLButtonDown(flags, point);
}

void CMFCMenuButton::OnShowMenu() {
  if (m_hMenu == nullptr) return;
  CRect r;
  GetWindowRect(&r);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 for no choice, instead of sending it.
  // BOOL is an int, so the id survives whole.
  const BOOL chosen = ::TrackPopupMenu(m_hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                       r.left, r.bottom, 0, m_hWnd, nullptr);
  m_nMenuResult = int(chosen);
  // The parent hears of the button, not of the item: for item 205 of button 10 it gets WM_COMMAND
  // for 10 and can read 205 from m_nMenuResult, which is set before the send.
  if (m_nMenuResult != 0 && ::GetParent(m_hWnd) != nullptr)
    ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), BN_CLICKED), LPARAM(m_hWnd));
}

BOOL CListItemsOwner::ReflectItemMessage(UINT message, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_DRAWITEM: DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); *result = TRUE; return TRUE;
    case WM_MEASUREITEM: MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); *result = TRUE; return TRUE;
    // The reply here is the ordering itself, not TRUE.
    case WM_COMPAREITEM: *result = CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DELETEITEM: DeleteItem(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)); *result = TRUE; return TRUE;
    default: return FALSE;
  }
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (ReflectItemMessage(message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (ReflectItemMessage(message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

namespace {
int ListText(const CWnd* list, UINT lengthMessage, UINT textMessage, int index, std::wstring& text) {
  text.clear();
  const LRESULT length = list->SendMessage(lengthMessage, WPARAM(index));
  // A bad index gives a negative code, which is returned with text left empty.
  if (length < 0) return int(length);
  // The length leaves out the terminating null, but the message writes it, so the buffer is one
  // longer. For a three-letter item: length 3, buffer 4, copied 3, and the resize drops the null.
  text.assign(size_t(length) + 1, L'\0');
  const LRESULT copied = list->SendMessage(textMessage, WPARAM(index), LPARAM(text.data()));
  text.resize(copied > 0 ? size_t(copied) : 0);
  return int(copied);
}
}  // namespace

int CListBox::GetText(int index, std::wstring& text) const { return ListText(this, LB_GETTEXTLEN, LB_GETTEXT, index, text); }

int CComboBox::GetLBText(int index, std::wstring& text) const {
  return ListText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text);
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* low, const SYSTEMTIME* high) {
  SYSTEMTIME range[2] = {};
  WPARAM which = 0;
  // which names the halves of range that hold a limit; a null argument leaves its half zeroed and
  // unflagged. With only low given, which is GDTR_MIN and range[1] is ignored.
  if (low != nullptr) range[0] = *low, which |= GDTR_MIN;
  if (high != nullptr) range[1] = *high, which |= GDTR_MAX;
  return BOOL(SendMessage(DTM_SETRANGE, which, LPARAM(range)));
}

void DDX_DateTimeCtrl(CDataExchange* dx, int id, SYSTEMTIME& value) {
  HWND control = dx->PrepareCtrl(id);
  // Saving reads the control into value; otherwise value is shown in the control, with GDT_VALID
  // marking it as a real date.
  if (dx->m_bSaveAndValidate) ::SendMessageW(control, DTM_GETSYSTEMTIME, 0, LPARAM(&value));
  else ::SendMessageW(control, DTM_SETSYSTEMTIME, WPARAM(GDT_VALID), LPARAM(&value));
}
