/*
 * Fills a combo box with TrueType faces and paints each entry in its own face. Creation posts a
 * message back to the control, and handling it runs the enumeration, so the list is filled only
 * once messages are pumped. Each entry's item data owns a heap LOGFONTW, which selection and
 * drawing read and which must be freed before the entries go. With a style other than 0 no filling
 * is posted and painting is left to the base class.
 */
#include "qorltools/controls/font_combo.h"

#include <cwctype>

#include "platform/win32/common_controls.h"

namespace {

int AddFont(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if ((type & TRUETYPE_FONTTYPE) == 0 || font->lfCharSet == SYMBOL_CHARSET) return 1;
  auto* combo = reinterpret_cast<CCustomFontCombo*>(data);
  const int index = int(combo->SendMessage(CB_ADDSTRING, 0, LPARAM(font->lfFaceName)));
  // The enumerated structure is only lent for the callback, hence the copy; a negative index means
  // nothing was added, so none is made.
  if (index >= 0) combo->SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(new LOGFONTW(*font)));
  return 1;
}

bool SameFace(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  // Both must end together: "Arial" against "Arial Black" leaves the loop after five characters
  // and fails here.
  return i == a.size() && b[i] == 0;
}

}  // namespace

CCustomFontCombo::~CCustomFontCombo() {
  // Destroying the window while this class's overrides still apply lets WM_DESTROY reach
  // FreeFonts; from the base destructor it would not.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CCustomFontCombo::FreeFonts() {
  if (m_style != 0 || m_hWnd == nullptr) return;
  const int count = int(SendMessage(CB_GETCOUNT));
  for (int i = 0; i < count; ++i) {
    auto* font = reinterpret_cast<LOGFONTW*>(SendMessage(CB_GETITEMDATA, WPARAM(i)));
    // CB_ERR is -1 and would pass as a non-null pointer, so both values are ruled out.
    if (font != nullptr && LRESULT(font) != CB_ERR) delete font;
    // Cleared so that a repeated call does not delete the copy twice.
    SendMessage(CB_SETITEMDATA, WPARAM(i), 0);
  }
}

void CCustomFontCombo::InitFonts() {
  if (m_hWnd == nullptr) return;
  // Must precede the reset, which drops the entries and with them the only pointers to the copies.
  FreeFonts();
  SendMessage(CB_RESETCONTENT);
  HDC dc = ::GetDC(m_hWnd);
  EnumFontsW(dc, nullptr, &AddFont, LPARAM(this));
  ::ReleaseDC(m_hWnd, dc);
  m_listed = true;
}

int CCustomFontCombo::GetSelFont(LOGFONTW& font) const {
  const int index = int(SendMessage(CB_GETCURSEL));
  if (index < 0) return -1;
  const auto* copy = reinterpret_cast<const LOGFONTW*>(SendMessage(CB_GETITEMDATA, WPARAM(index)));
  if (copy != nullptr && LRESULT(copy) != CB_ERR) font = *copy;
  return index;
}

void CCustomFontCombo::SetSelFont(const CXTString<wchar_t>& face) {
  const std::wstring wanted = static_cast<const wchar_t*>(face);
  // CB_FINDSTRING matches beginnings and wraps round, so "Arial" may stop at "Arial Black" first;
  // the loop continues until a whole name matches or the first hit returns.
  const int first = int(SendMessage(CB_FINDSTRING, WPARAM(-1), LPARAM(wanted.c_str())));
  for (int at = first; at >= 0;) {
    const int length = int(SendMessage(CB_GETLBTEXTLEN, WPARAM(at)));
    std::wstring text(size_t(std::max(length, 0)) + 1, L'\0');
    SendMessage(CB_GETLBTEXT, WPARAM(at), LPARAM(text.data()));
    if (SameFace(wanted, text.c_str())) {
      if (int(SendMessage(CB_GETCURSEL)) != at) SendMessage(CB_SETCURSEL, WPARAM(at));
      return;
    }
    at = int(SendMessage(CB_FINDSTRING, WPARAM(at), LPARAM(wanted.c_str())));
    if (at == first) break;  // the search came round
  }
  ::SetWindowTextW(m_hWnd, wanted.c_str());
}

void CCustomFontCombo::MeasureItem(MEASUREITEMSTRUCT* item) { item->itemHeight = kItemHeight; }

void CCustomFontCombo::DrawItem(DRAWITEMSTRUCT* item) {
  if (m_style != 0) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  HBRUSH brush = ::CreateSolidBrush(selected ? m_selectedBackground : m_normalBackground);
  ::FillRect(item->hDC, &item->rcItem, brush);
  ::DeleteObject(brush);
  // An empty box can ask for item -1; it gets the background only.
  if (int(item->itemID) < 0 || int(item->itemID) >= int(SendMessage(CB_GETCOUNT))) return;
  const auto* source = reinterpret_cast<const LOGFONTW*>(SendMessage(CB_GETITEMDATA, WPARAM(item->itemID)));
  const int length = int(SendMessage(CB_GETLBTEXTLEN, WPARAM(item->itemID)));
  std::wstring text(size_t(std::max(length, 0)) + 1, L'\0');
  SendMessage(CB_GETLBTEXT, WPARAM(item->itemID), LPARAM(text.data()));
  text.resize(size_t(std::max(length, 0)));
  LOGFONTW lf = source != nullptr && LRESULT(source) != CB_ERR ? *source : LOGFONTW{};
  // 9 points in the entry's face.
  lf.lfHeight = -(90 * ::GetDeviceCaps(item->hDC, LOGPIXELSY) + 360) / 720;
  // At 96 pixels per inch the height above is -(8640 + 360) / 720 = -12; the minus sign asks for
  // character height, and width 0 keeps the face's own proportions.
  lf.lfWidth = 0;
  HFONT font = ::CreateFontIndirectW(&lf);
  HGDIOBJ old = ::SelectObject(item->hDC, font);
  ::SetBkMode(item->hDC, TRANSPARENT);
  ::SetTextColor(item->hDC, selected ? m_selectedText : m_normalText);
  RECT r = item->rcItem;
  ::DrawTextW(item->hDC, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(item->hDC, old);
  ::DeleteObject(font);
}

BOOL CCustomFontCombo::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CREATE: {
      const BOOL handled = CComboBox::OnWndMsg(message, wParam, lParam, result);
      if (!handled) *result = Default();
      if (m_style == 0) PostMessage(kInitFontsMessage);
      return TRUE;
    }
    case kInitFontsMessage:
      InitFonts();
      *result = 0;
      return TRUE;
    case WM_DESTROY: FreeFonts(); break;
    default: break;
  }
  return CComboBox::OnWndMsg(message, wParam, lParam, result);
}

BOOL CCustomFontCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (m_style == 0 && message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return TRUE;
  }
  if (m_style == 0 && message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CComboBox::OnChildNotify(message, wParam, lParam, result);
}
