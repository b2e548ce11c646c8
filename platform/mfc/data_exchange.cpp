#include "platform/mfc/data_exchange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "platform/mfc/wnd.h"
#include "platform/win32/common_controls.h"

namespace {

std::wstring ControlText(HWND control) { return CWnd::FromHandle(control)->GetWindowText(); }

std::wstring Trimmed(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(wint_t(text[a]))) ++a;
  while (b > a && std::iswspace(wint_t(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// Replaces %1 and %2 of a message.
std::wstring Fill(const wchar_t* format, const std::wstring& one, const std::wstring& two = {}) {
  std::wstring out;
  for (const wchar_t* p = format; *p != 0; ++p) {
    if (p[0] == L'%' && (p[1] == L'1' || p[1] == L'2')) {
      out += p[1] == L'1' ? one : two;
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

[[noreturn]] void FailWith(CDataExchange* dx, const std::wstring& message) {
  AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

bool ParseSigned(const std::wstring& text, long long low, long long high, long long* out) {
  const std::wstring t = Trimmed(text);
  if (t.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  const long long v = std::wcstoll(t.c_str(), &end, 10);
  if (errno != 0 || end == t.c_str() || *end != 0 || v < low || v > high) return false;
  *out = v;
  return true;
}

bool ParseUnsigned(const std::wstring& text, unsigned long long high, unsigned long long* out) {
  const std::wstring t = Trimmed(text);
  if (t.empty() || t[0] == L'-') return false;
  wchar_t* end = nullptr;
  errno = 0;
  const unsigned long long v = std::wcstoull(t.c_str(), &end, 10);
  if (errno != 0 || end == t.c_str() || *end != 0 || v > high) return false;
  *out = v;
  return true;
}

// Numbers read and written in the "C" form, whatever the locale.
bool ParseReal(const std::wstring& text, double* out) {
  const std::wstring t = Trimmed(text);
  if (t.empty()) return false;
  std::string narrow;
  for (wchar_t c : t) {
    if (c > 0x7F) return false;
    narrow.push_back(char(c));
  }
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(narrow.c_str(), &end);
  if (errno == ERANGE || end == narrow.c_str() || *end != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::wstring RealText(double v, int digits) {
  wchar_t buffer[64];
  swprintf(buffer, 64, L"%.*g", digits, v);
  return buffer;
}

template <typename T>
void ExchangeSigned(CDataExchange* dx, int id, T& value, long long low, long long high) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseSigned(ControlText(control), low, high, &v)) FailWith(dx, AfxGetDataExchangeTexts().parseInt);
    value = T(v);
  } else {
    ::SetWindowTextW(control, std::to_wstring(static_cast<long long>(value)).c_str());
  }
}

template <typename T>
void ExchangeReal(CDataExchange* dx, int id, T& value, int digits) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseReal(ControlText(control), &v)) FailWith(dx, AfxGetDataExchangeTexts().parseReal);
    value = T(v);
  } else {
    ::SetWindowTextW(control, RealText(double(value), digits).c_str());
  }
}

}  // namespace

AfxDataExchangeTexts& AfxGetDataExchangeTexts() {
  static AfxDataExchangeTexts texts;
  return texts;
}

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
  m_idLastControl = id;
  m_bEditLastControl = FALSE;
  m_hWndLastControl = control;
  if (control == nullptr) Fail();  // a field the dialog does not have
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl != nullptr && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeSigned(dx, id, value, INT_MIN, INT_MAX); }
void DDX_Text(CDataExchange* dx, int id, long long& value) { ExchangeSigned(dx, id, value, LLONG_MIN, LLONG_MAX); }

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    unsigned long long v = 0;
    if (!ParseUnsigned(ControlText(control), UINT_MAX, &v)) FailWith(dx, AfxGetDataExchangeTexts().parseUInt);
    value = UINT(v);
  } else {
    ::SetWindowTextW(control, std::to_wstring(value).c_str());
  }
}

void DDX_Text(CDataExchange* dx, int id, float& value) { ExchangeReal(dx, id, value, 6); }
void DDX_Text(CDataExchange* dx, int id, double& value) { ExchangeReal(dx, id, value, 15); }

void DDX_Text(CDataExchange* dx, int id, std::wstring& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
  } else {
    ::SetWindowTextW(control, value.c_str());
  }
}

void DDX_Text(CDataExchange* dx, int id, LPWSTR buffer, int size) {
  HWND control = dx->PrepareEditCtrl(id);
  if (buffer == nullptr || size <= 0) return;
  if (dx->m_bSaveAndValidate) {
    ::GetWindowTextW(control, buffer, size);
  } else {
    ::SendMessageW(control, EM_LIMITTEXT, WPARAM(size - 1), 0);
    ::SetWindowTextW(control, buffer);
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = int(::SendMessageW(control, BM_GETCHECK, 0, 0));
  } else {
    if (value < 0 || value > 2) value = 0;
    ::SendMessageW(control, BM_SETCHECK, WPARAM(value), 0);
  }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND first = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  // The group runs from the first button to the next item with WS_GROUP.
  for (HWND c = first; c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (c != first && (::GetWindowLongPtrW(c, GWL_STYLE) & WS_GROUP)) break;
    if (!(::SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (::SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageW(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = int(::SendMessageW(control, CB_GETCURSEL, 0, 0));
  else ::SendMessageW(control, CB_SETCURSEL, WPARAM(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, std::wstring& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
    return;
  }
  // The first item that starts with the value is selected, else the text is set.
  if (::SendMessageW(control, CB_SELECTSTRING, WPARAM(-1), LPARAM(value.c_str())) == CB_ERR)
    ::SetWindowTextW(control, value.c_str());
}

void DDX_CBStringExact(CDataExchange* dx, int id, std::wstring& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
    return;
  }
  const LRESULT at = ::SendMessageW(control, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(value.c_str()));
  if (at == CB_ERR) ::SetWindowTextW(control, value.c_str());
  else ::SendMessageW(control, CB_SETCURSEL, WPARAM(at), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = int(::SendMessageW(control, LB_GETCURSEL, 0, 0));
  else ::SendMessageW(control, LB_SETCURSEL, WPARAM(index), 0);
}

void DDX_LBString(CDataExchange* dx, int id, std::wstring& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    const LRESULT at = ::SendMessageW(control, LB_GETCURSEL, 0, 0);
    value.clear();
    if (at == LB_ERR) return;
    const LRESULT length = ::SendMessageW(control, LB_GETTEXTLEN, WPARAM(at), 0);
    if (length <= 0) return;
    value.assign(size_t(length) + 1, L'\0');
    value.resize(size_t(::SendMessageW(control, LB_GETTEXT, WPARAM(at), LPARAM(value.data()))));
  } else {
    ::SendMessageW(control, LB_SELECTSTRING, WPARAM(-1), LPARAM(value.c_str()));
  }
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = int(::SendMessageW(control, TBM_GETPOS, 0, 0));
  else ::SendMessageW(control, TBM_SETPOS, TRUE, LPARAM(value));
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  HWND hwnd = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(hwnd)) dx->Fail();
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  FailWith(dx, Fill(AfxGetDataExchangeTexts().intRange, std::to_wstring(minValue), std::to_wstring(maxValue)));
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  FailWith(dx, Fill(AfxGetDataExchangeTexts().intRange, std::to_wstring(minValue), std::to_wstring(maxValue)));
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  FailWith(dx, Fill(AfxGetDataExchangeTexts().realRange, RealText(minValue, 15), RealText(maxValue, 15)));
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  FailWith(dx, Fill(AfxGetDataExchangeTexts().realRange, RealText(minValue, 6), RealText(maxValue, 6)));
}

void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int count) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_hWndLastControl != nullptr && dx->m_bEditLastControl)
      ::SendMessageW(dx->m_hWndLastControl, EM_LIMITTEXT, WPARAM(count), 0);
    return;
  }
  if (int(value.size()) > count) FailWith(dx, Fill(AfxGetDataExchangeTexts().maxChars, std::to_wstring(count)));
}
